/*
 * Fills a feat table from comma-separated text and answers questions about it. Both loaders reset
 * the table and pass the text line by line to the same parser, which finds the feat by its name
 * and overwrites that entry. The place of a name in the name list is the index that ties table
 * entries and a player's counts together, and the total by kind walks both side by side.
 */
#include "rules/feats.h"

#include <strings.h>

#include <cstring>

#include "core/debug/log.h"
#include "core/files/file_stream.h"
#include "core/text/crc_string.h"
#include "core/text/text_fields.h"

namespace {

// The order is binding: a name's position is its feat index, so moving one would attach its entry
// and counts to another feat.
constexpr const char* kFeatNames[kFeatCount] = {
    "finish_authentic",
    "half_kills_with_precision",
    "level_won_authentic_no_losses",
    "tank_kill_grenades",
    "multikill_8",
    "killstreak_10",
    "half_characters_never_fire",
    "level_won_no_loads",
    "kill_tank_solo",
    "multiplayer_ownage",
    "finish_sgtmajor",
    "multikill_4",
    "killstreak_6",
    "casevac_all_wounded",
    "tank_kill_rpg",
    "finish_sgt",
    "level_won_single_survivor",
    "multikill_3",
    "killstreak_4",
    "no_civ_deaths",
    "level_won_no_special",
    "tank_kill_airstrike",
    "enemy_kill_crush",
    "level_won",
    "own_kvl1",
    "win_ldr",
    "multikill_2",
    "killstreak_2",
    "civ_overkill",
    "teamkill",
    "level_lost_no_kills",
};

// The kind keywords of the file, kinds 0 to 4, and the icon of each kind.
constexpr uint32_t kKindKeywords[kFeatKinds] = {
    CrcStringConst("MEDAL_A"), CrcStringConst("MEDAL_B"), CrcStringConst("MEDAL_C"), CrcStringConst("MEDAL_D"),
    CrcStringConst("REPRIMAND"),
};
// Parallel to kKindKeywords: the same position must mean the same kind in both.
constexpr uint32_t kKindIcons[kFeatKinds] = {
    CrcStringConst("SHL_Medal_A"), CrcStringConst("SHL_Medal_B"), CrcStringConst("SHL_Medal_C"),
    CrcStringConst("SHL_Medal_D"), CrcStringConst("SHL_Reprimand"),
};

// A colour number as atoi reads it; the number is taken modulo 2^32, which
// keeps its low 8 bits exact without overflowing.
uint32_t ColourNumber(const char* field) {
  // A line that ends before its colours therefore leaves the entry opaque white.
  if (field == nullptr) return 255;
  const char* p = field;
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  uint32_t value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) value = value * 10u + static_cast<uint32_t>(*p - '0');
  // Negation is done unsigned, so "-1" gives 255, and "300" gives 44.
  return (negative ? 0u - value : value) & 0xFFu;
}

}  // namespace

const char* FeatName(int index) { return index >= 0 && index < kFeatCount ? kFeatNames[index] : "none"; }

int FindFeatIndex(const char* name) {
  if (name == nullptr) return kNoFeat;
  for (int i = 0; i < kFeatCount; ++i)
    if (strcasecmp(name, kFeatNames[i]) == 0) return i;
  return kNoFeat;
}

bool ApplyFeatLine(FeatTable& table, char* line) {
  if (line == nullptr || line[0] == '#') return false;
  char* cursor = line;
  // Each call moves the cursor past one field, so the reads below must keep the order of the
  // columns.
  const int index = FindFeatIndex(NextTextField(&cursor, " \n,"));
  if (index == kNoFeat) return false;
  uint32_t hashes[3] = {};
  for (uint32_t& hash : hashes) {
    const char* field = NextTextField(&cursor, ",");
    // A missing key is stored as 0 and does not keep the entry's earlier value.
    hash = field != nullptr ? CrcString(0, field) : 0;
  }
  uint32_t rgb[3] = {};
  for (uint32_t& part : rgb) part = ColourNumber(NextTextField(&cursor, ","));
  FeatInfo& entry = table.entries[index];
  entry.name_key = hashes[0];
  entry.image_key = hashes[1];
  // Alpha is fixed at 0xFF; 255, 128, 0 becomes 0xFFFF8000.
  entry.colour = 0xFF000000u | rgb[0] << 16 | rgb[1] << 8 | rgb[2];
  for (int kind = 0; kind < kFeatKinds; ++kind)
    if (hashes[2] == kKindKeywords[kind]) entry.kind = kind;
  return true;
}

int ParseFeatsText(FeatTable& table, const char* text, size_t size) {
  table.Reset();
  if (text == nullptr) return 0;
  char line[kFeatLineBytes];
  int feats = 0;
  size_t at = 0;
  while (at < size) {
    // Copying stops at a line feed or a full buffer. The line feed is stepped over only when it is
    // really there, so the rest of an overlong line starts the next pass. A last line without a
    // line feed is still applied.
    size_t length = 0;
    while (at < size && length < sizeof line - 1 && text[at] != '\n') line[length++] = text[at++];
    if (at < size && text[at] == '\n') ++at;
    line[length] = '\0';
    if (ApplyFeatLine(table, line)) ++feats;
  }
  return feats;
}

bool LoadFeatTable(FeatTable& table, const char* file_name) {
  table.Reset();
  CFileStream stream(file_name, "rt");
  if (!stream.IsOpen()) {
    stream.Close();
    LOG_INFO("rules", "%s is not there: every feat keeps its default entry", file_name);
    return false;
  }
  char line[kFeatLineBytes];
  int feats = 0;
  while (!stream.IsEOF()) {
    // A line the stream cannot finish with a line feed (a last line without
    // one) comes back as null and ends the reading.
    if (stream.ReadLine(line, sizeof line) == nullptr) break;
    const size_t length = std::strlen(line);
    // The later fields end only at a comma, so a line feed left here would join the last one and,
    // on a line ending at its kind, change the keyword's hash.
    if (length > 0 && line[length - 1] == '\n') line[length - 1] = '\0';
    if (ApplyFeatLine(table, line)) ++feats;
  }
  stream.Close();
  LOG_INFO("rules", "%s: %d feat line(s)", file_name, feats);
  return true;
}

const FeatInfo& GetFeatInfo(uint32_t index, const FeatTable& table) {
  // The index is unsigned, so a negative number converted to it also ends at the shared entry.
  if (index < kFeatTableSize) return table.entries[index];
  static FeatInfo shared;
  shared.name_key = 0;
  shared.image_key = 0;
  shared.kind = 0;
  return shared;
}

uint32_t GetFeatKindNameHash(const FeatInfo& feat) {
  return feat.kind >= 0 && feat.kind < kFeatKinds ? kKindIcons[feat.kind] : 0;
}

int32_t CountFeatsOfKind(const uint8_t (&counts)[kFeatTableSize], const FeatTable& table, int32_t kind) {
  int32_t total = 0;
  // An entry that no line has set keeps kind 0, so its count goes into the total of kind 0.
  for (uint32_t i = 0; i < kFeatTableSize; ++i)
    if (GetFeatInfo(i, table).kind == kind) total += counts[i];
  return total;
}

int32_t CountRibbonSlotsSet(const uint32_t (&ribbons)[kRibbonSlots]) {
  int32_t set = 0;
  for (uint32_t ribbon : ribbons) set += ribbon != 0 ? 1 : 0;
  return set;
}
