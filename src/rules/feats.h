#pragma once
// Feats: the 31 named achievements of a mission, their display table read
// from "feats.csv" (a name text, an optional image, a kind and a colour),
// and the counts of a player's feats by kind.
//
// "feats.csv" holds one line a feat: name, text key, image key, kind
// keyword, red, green, blue. A line starting with '#' is a comment; the
// first field ends at a space, line feed or comma, every later one at the
// next comma, and a run of commas is one separator. An unknown feat name
// skips the line; an unknown kind keyword keeps the kind; a missing colour
// number is 255 and only its low 8 bits count.
#include <cstddef>
#include <cstdint>

inline constexpr int kFeatCount = 31;
inline constexpr int kFeatTableSize = 32;
inline constexpr int kNoFeat = 31;
inline constexpr int kFeatKinds = 5;
inline constexpr int kFeatReprimand = 4;
inline constexpr int kRibbonSlots = 8;
// Lines are read up to 1023 characters; the rest comes as the next line.
inline constexpr int kFeatLineBytes = 1024;

struct FeatInfo {
  uint32_t name_key = 0;
  uint32_t image_key = 0;
  int32_t kind = 0;
  uint32_t colour = 0xFFFFFFFFu;
};

struct FeatTable {
  FeatInfo entries[kFeatTableSize];
  void Reset() { *this = FeatTable{}; }
};

// The feat index of a name (without regard to case); kNoFeat when none.
int FindFeatIndex(const char* name);
// The name of a feat index; "none" for an index that names no feat.
const char* FeatName(int index);
// Applies one line (without its line feed) to the table; false when the line
// names no feat.
bool ApplyFeatLine(FeatTable& table, char* line);
// Resets the table and applies every line of a whole file's text. The
// number of lines that named a feat.
int ParseFeatsText(FeatTable& table, const char* text, size_t size);
// Resets the table and reads the file of that name; false (the table at its
// defaults) when it cannot be opened.
bool LoadFeatTable(FeatTable& table, const char* file_name);
// The entry of an index below 32; for any other, a shared entry whose keys
// and kind are cleared on every call.
const FeatInfo& GetFeatInfo(uint32_t index, const FeatTable& table);
// The icon image name hash of the entry's kind; 0 for a kind outside 0-4.
uint32_t GetFeatKindNameHash(const FeatInfo& feat);
// The sum of the counts over the feats of the table that have the kind.
int32_t CountFeatsOfKind(const uint8_t (&counts)[kFeatTableSize], const FeatTable& table, int32_t kind);
// The ribbon slots that are set (0 to 8).
int32_t CountRibbonSlotsSet(const uint32_t (&ribbons)[kRibbonSlots]);
