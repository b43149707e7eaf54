#pragma once
// Campaign files ("campaign.cam" and the files listed by "Campaigns.ini"):
// their little-endian layout, the records they hold and their parsed form.
//
// File layout: a 160-byte header, the body (chapters, levels, chapter-extra
// records, factions, slots, text records, extended-text records, then the
// text byte region, back to back), a language table of 16-byte records, the
// language blocks (NUL-terminated UTF-16LE texts: one per text record, then
// one per extended-text record), the first-image block and one extra block
// per level (previews). Every CRC is CrcBuffer with seed 0 over the bytes.
//
// Records that link to other records hold indexes into the target array; the
// parser checks every count, index and offset against its array, the body
// and the file before anything is used, and refuses a damaged file with a
// reason. Parsed records carry a pointer to the CampaignData that owns them
// so that their look-ups can reach the arrays they index.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CRawFile;
class CampaignData;
// Random access to the bytes of a campaign file (file or memory).
class CampaignByteSource;

inline constexpr uint32_t kCampaignHeaderSize = 160;
inline constexpr uint32_t kChapterRecordSize = 340;
inline constexpr uint32_t kLevelRecordSize = 212;
inline constexpr uint32_t kChapterExtraRecordSize = 56;
inline constexpr uint32_t kFactionRecordSize = 36;
inline constexpr uint32_t kSlotRecordSize = 16;
inline constexpr uint32_t kCampaignTextSize = 8;
inline constexpr uint32_t kCampaignTextExSize = 12;
inline constexpr uint32_t kLanguageRecordSize = 16;
inline constexpr uint32_t kCampaignFileNameSize = 64;
inline constexpr uint32_t kLevelNameSize = 128;
inline constexpr uint32_t kCampaignPathCapacity = 260;
// Body size of the one-level campaign.
inline constexpr uint32_t kSingleLevelBodySize = 612;

// LevelRecord flag bits.
inline constexpr uint32_t kLevelFlagUnavailable = 1u << 0;
inline constexpr uint32_t kLevelFlagChapterSpeech = 1u << 1;
inline constexpr uint32_t kLevelFlagCampaignWaveBank = 1u << 2;

// Language names by language number (0 is "Error"); the language table keys
// are the CrcString of these names.
const char* CampaignLanguageName(uint32_t languageNumber);

struct CampaignFileHeader {
  uint32_t word0 = 0;  // not interpreted
  uint32_t bodySize = 0;
  uint32_t headerCrc = 0;
  uint32_t body1Crc = 0;
  uint32_t campaignId = 0;
  char fileName[kCampaignFileNameSize] = {};
  uint32_t word84 = 0;  // not interpreted
  uint32_t languageTableOffset = 0;
  uint32_t languageCount = 0;
  uint32_t languageTableCrc = 0;
  uint32_t textCount = 0;
  uint32_t textExCount = 0;
  uint32_t textRegionSize = 0;
  uint32_t body2Crc = 0;
  uint32_t chapterCount = 0;
  uint32_t levelCount = 0;
  uint32_t chapterExtraCount = 0;
  uint32_t factionCount = 0;
  uint32_t slotCount = 0;
  uint32_t mainLevelCount = 0;
  uint32_t separateChapterCount = 0;
  uint32_t previewWidth = 0;
  uint32_t previewHeight = 0;
  uint32_t firstImageOffset = 0;
  uint32_t firstImageCrc = 0;

  void Decode(const uint8_t* bytes);  // kCampaignHeaderSize bytes
  void Encode(uint8_t* bytes) const;
  // The CRC of the encoded header with the header CRC field set to 0.
  uint32_t ComputeCrc() const;
  // Bytes of one preview image: width x height / 2 (0 on overflow).
  uint64_t PreviewImageSize() const;
};

struct ChapterRecord {
  uint32_t id = 0;
  uint32_t firstLevel = 0;
  uint32_t levelCount = 0;
  uint32_t firstExtra = 0;
  uint32_t extraCount = 0;
  uint8_t rest[320] = {};  // carried, not read
  CampaignData* owner = nullptr;

  void Decode(const uint8_t* bytes);
  void Encode(uint8_t* bytes) const;
};

// Chapter-extra records: a 32-bit kind and a 32-bit value, then 48 bytes
// carried as they are.
struct ChapterExtraRecord {
  int32_t kind = 0;
  uint32_t value = 0;
  uint8_t rest[48] = {};

  void Decode(const uint8_t* bytes);
  void Encode(uint8_t* bytes) const;
};

struct SlotRecord {
  uint32_t hash = 0;
  uint32_t valueA = 0;
  uint32_t valueB = 0;
  uint8_t closed = 0;  // 0 for an open slot

  void Decode(const uint8_t* bytes);
  void Encode(uint8_t* bytes) const;
};

struct FactionRecord {
  uint32_t hash = 0;
  uint32_t word1 = 0;  // the one-level campaign stores its level id here
  uint8_t rest[20] = {};
  uint32_t firstSlot = 0;
  uint32_t slotCount = 0;
  CampaignData* owner = nullptr;

  void Decode(const uint8_t* bytes);
  void Encode(uint8_t* bytes) const;

  const SlotRecord* Slot(uint32_t index) const;
  uint32_t CountOpenSlots() const;
  // The faction's colour: the u32 after the name key (bytes 8 to 11 of the
  // record, least significant first).
  uint32_t Colour() const {
    return rest[0] | static_cast<uint32_t>(rest[1]) << 8 | static_cast<uint32_t>(rest[2]) << 16 |
           static_cast<uint32_t>(rest[3]) << 24;
  }
  void SetColour(uint32_t colour) {
    for (int i = 0; i < 4; ++i) rest[i] = static_cast<uint8_t>(colour >> (8 * i));
  }
};

struct LevelRecord {
  uint32_t id = 0;
  uint32_t defaultFaction = 0;
  char name[kLevelNameSize] = {};
  uint32_t chapterNumber = 0;
  uint32_t contentIndex = 0;
  uint8_t reserved[32] = {};  // carried, not read
  uint32_t firstFaction = 0;
  uint32_t factionCount = 0;
  uint32_t extraOffset = 0;
  uint32_t extraSize = 0;
  uint32_t extraCrc = 0;
  uint32_t imageCount = 0;
  uint32_t flags = 0;
  uint32_t soundPart1Size = 0;
  uint32_t soundPart2Size = 0;
  CampaignData* owner = nullptr;

  void Decode(const uint8_t* bytes);
  void Encode(uint8_t* bytes) const;

  // The level's intro and ending movie names: 16 bytes each at the start of
  // the reserved bytes, zero-padded (a name of 16 characters has no
  // terminator); empty when the level has none.
  static constexpr size_t kMovieNameSize = 16;
  std::string IntroMovie() const;
  std::string EndingMovie() const;
  // Stores both names, each cut to 16 characters.
  void SetMovies(const std::string& intro, const std::string& ending);

  // Faction `index` of this level, null outside the level's factions.
  const FactionRecord* Faction(uint32_t index) const;
  // The faction with the hash; the first faction when absent (null when the
  // level has none).
  const FactionRecord* FindFaction(uint32_t hash) const;
  // Position of the faction with the hash, -1 when absent.
  int32_t GetFactionIndex(uint32_t hash) const;
  const FactionRecord* GetDefaultFaction() const;
  // Hash of the faction holding the slot, 0 when none does.
  uint32_t GetFactionOfSlot(uint32_t slotHash) const;
  // Value A or B of the slot; of the first slot of the first faction when
  // absent (0 when the level has no slot at all).
  uint32_t GetSlotValueA(uint32_t slotHash) const;
  uint32_t GetSlotValueB(uint32_t slotHash) const;
  bool IsSlotClosed(uint32_t slotHash) const;
  // Slots of all factions, at most 8.
  uint32_t CountSlots() const;
  uint32_t CountOpenSlots() const;
  bool IsAvailable() const { return (flags & kLevelFlagUnavailable) == 0; }

 private:
  const SlotRecord* FindSlot(uint32_t slotHash, const FactionRecord** holder) const;
  const SlotRecord* FirstSlot() const;
};

// A text record: key hash and its text in the chosen language (null when the
// file gave none).
struct CampaignText {
  uint32_t key = 0;
  const char16_t* text = nullptr;
};

// An extended-text record: key hash, an offset into the text byte region and
// its text in the chosen language.
struct CampaignTextEx {
  uint32_t key = 0;
  uint32_t regionOffset = 0;
  const char16_t* text = nullptr;
};

struct CampaignLanguageRecord {
  uint32_t nameHash = 0;
  uint32_t offset = 0;
  uint32_t size = 0;
  uint32_t crc = 0;

  void Decode(const uint8_t* bytes);
  void Encode(uint8_t* bytes) const;
};

// -1, 0 or 1 comparing two keys as unsigned values (the order of the text
// records and of their binary searches).
int CompareKeys(uint32_t a, uint32_t b);

// One parsed campaign file, shared by reference count between the campaign
// entries it yields.
class CampaignData {
 public:
  // A new data object with reference count 1, no body and no language block.
  static CampaignData* Create();
  // The one-level campaign of a level package that no campaign file lists.
  static CampaignData* BuildSingleLevel(const char* levelName);

  CampaignData(const CampaignData&) = delete;
  CampaignData& operator=(const CampaignData&) = delete;

  void AddRef() { ++refs_; }
  // Drops a reference; at 0 the data is destroyed.
  void Release();
  uint32_t ReferenceCount() const { return refs_; }

  // Reads and checks a whole campaign file from its current start. False
  // (with the reason in `error` when given) for a damaged file; the data is
  // then emptied.
  bool Parse(CRawFile& file, const char* path, std::string* error = nullptr);
  // The same checks over a file held in memory.
  bool ParseMemory(const uint8_t* bytes, size_t size, const char* path, std::string* error = nullptr);
  void FreeBuffers();

  const CampaignFileHeader& Header() const { return header_; }
  const char* Path() const { return path_; }

  uint32_t ChapterCount() const { return static_cast<uint32_t>(chapters_.size()); }
  uint32_t LevelCount() const { return static_cast<uint32_t>(levels_.size()); }
  uint32_t ChapterExtraCount() const { return static_cast<uint32_t>(extras_.size()); }
  uint32_t FactionCount() const { return static_cast<uint32_t>(factions_.size()); }
  uint32_t SlotCount() const { return static_cast<uint32_t>(slots_.size()); }
  uint32_t TextCount() const { return static_cast<uint32_t>(texts_.size()); }
  uint32_t TextExCount() const { return static_cast<uint32_t>(textsEx_.size()); }

  // Records by index; null outside their arrays.
  const ChapterRecord* Chapter(uint32_t index) const { return index < chapters_.size() ? &chapters_[index] : nullptr; }
  ChapterRecord* Chapter(uint32_t index) { return index < chapters_.size() ? &chapters_[index] : nullptr; }
  const LevelRecord* Level(uint32_t index) const { return index < levels_.size() ? &levels_[index] : nullptr; }
  LevelRecord* Level(uint32_t index) { return index < levels_.size() ? &levels_[index] : nullptr; }
  const ChapterExtraRecord* ChapterExtra(uint32_t index) const {
    return index < extras_.size() ? &extras_[index] : nullptr;
  }
  const FactionRecord* Faction(uint32_t index) const { return index < factions_.size() ? &factions_[index] : nullptr; }
  const SlotRecord* Slot(uint32_t index) const { return index < slots_.size() ? &slots_[index] : nullptr; }
  const CampaignText* Text(uint32_t index) const { return index < texts_.size() ? &texts_[index] : nullptr; }
  const CampaignTextEx* TextEx(uint32_t index) const { return index < textsEx_.size() ? &textsEx_[index] : nullptr; }

  // Binary searches of the text and extended-text records; null when absent.
  const CampaignText* FindText(uint32_t key) const;
  const CampaignTextEx* FindTextEx(uint32_t key) const;
  // Bytes of the text byte region from an extended record's offset to the
  // end of the region (null for a null record).
  const uint8_t* RegionBytes(const CampaignTextEx* record, uint32_t* size) const;

 private:
  CampaignData() = default;
  ~CampaignData() = default;

  bool ParseFrom(CampaignByteSource& source, const char* path, std::string* error);
  bool ParseBody(const std::vector<uint8_t>& body, std::string* error);
  bool ParseLanguage(CampaignByteSource& source, std::string* error);
  void LinkOwners();

  CampaignFileHeader header_;
  std::vector<ChapterRecord> chapters_;
  std::vector<LevelRecord> levels_;
  std::vector<ChapterExtraRecord> extras_;
  std::vector<FactionRecord> factions_;
  std::vector<SlotRecord> slots_;
  std::vector<CampaignText> texts_;
  std::vector<CampaignTextEx> textsEx_;
  std::vector<uint8_t> region_;
  std::vector<char16_t> languageBlock_;  // the chosen language's texts
  char path_[kCampaignPathCapacity] = {};
  uint32_t refs_ = 1;
};

// Whether a level name can become part of a file path ("%s\%s.pak"): 1 to
// 127 characters, printable, without '\', '/' or ':', and neither "." nor "..".
bool IsPlainLevelName(const char* name, size_t capacity);
