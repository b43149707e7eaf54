/*
 * Reads a campaign file into linked records and answers look-ups on them. ParseFrom takes bytes
 * from a file or from memory through CampaignByteSource and checks the header, then the body, then
 * the texts of one language, with a CRC for each stage. Records refer to one another by index
 * ranges into vectors that CampaignData holds. LinkOwners sets the owner pointers that the level
 * and faction look-ups go through, so it must run once the vectors are filled. BuildSingleLevel
 * fills the same structures for a lone level without reading a file.
 */
#include "foundation/profile/campaign_file.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "core/files/raw_file.h"
#include "core/locale/language.h"
#include "core/text/crc_string.h"

namespace {

uint32_t Get32(const uint8_t* p) {
  return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

void Put32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

constexpr const char* kLanguageNames[10] = {"Error",   "English", "Japanese", "German",  "French",
                                            "Spanish", "Italian", "Korean",   "Chinese", "Portuguese"};

// Returns false so that a failing check can report and leave in one statement; `error` may be
// null.
bool Fail(std::string* error, const char* path, const char* reason) {
  if (error) *error = std::string(path ? path : "(campaign)") + ": " + reason;
  return false;
}

bool IsTerminated(const char* text, size_t capacity) { return std::memchr(text, 0, capacity) != nullptr; }

// Clearing the whole buffer first leaves the last byte zero, so a path that is too long is cut but
// still terminated. A null path gives an empty one.
void CopyPath(char* dest, const char* path) {
  std::memset(dest, 0, kCampaignPathCapacity);
  if (!path) return;
  std::strncpy(dest, path, kCampaignPathCapacity - 1);
}

}  // namespace

// Numbers of 10 and above share the name of entry 0.
const char* CampaignLanguageName(uint32_t languageNumber) {
  return languageNumber < 10 ? kLanguageNames[languageNumber] : kLanguageNames[0];
}

// Compares rather than subtracts, because an unsigned difference wraps: 1 - 0xFFFFFFFF is 2, which
// would rank the smaller key higher.
int CompareKeys(uint32_t a, uint32_t b) { return a < b ? -1 : (a > b ? 1 : 0); }

// Looks for the terminator within `capacity` first; only then may strcmp run on a name that comes
// straight from a file record.
bool IsPlainLevelName(const char* name, size_t capacity) {
  if (!name || capacity == 0) return false;
  const void* end = std::memchr(name, 0, capacity);
  if (!end) return false;
  const size_t length = static_cast<size_t>(static_cast<const char*>(end) - name);
  if (length == 0) return false;
  // Only the exact names "." and ".." are refused here; a name such as "..a" passes.
  if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return false;
  for (size_t i = 0; i < length; ++i) {
    // Without the unsigned type, bytes from 0x80 up could be negative and be refused as control
    // characters.
    const unsigned char c = static_cast<unsigned char>(name[i]);
    if (c < 0x20 || c == 0x7F || c == '\\' || c == '/' || c == ':') return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Record codecs

void CampaignFileHeader::Decode(const uint8_t* b) {
  // Copies fields from fixed offsets and judges none of them; the file name takes bytes 20 to 83
  // and may arrive without a terminator, which ParseBody checks. Encode must use the same offsets.
  word0 = Get32(b + 0);
  bodySize = Get32(b + 4);
  headerCrc = Get32(b + 8);
  body1Crc = Get32(b + 12);
  campaignId = Get32(b + 16);
  std::memcpy(fileName, b + 20, kCampaignFileNameSize);
  word84 = Get32(b + 84);
  languageTableOffset = Get32(b + 88);
  languageCount = Get32(b + 92);
  languageTableCrc = Get32(b + 96);
  textCount = Get32(b + 100);
  textExCount = Get32(b + 104);
  textRegionSize = Get32(b + 108);
  body2Crc = Get32(b + 112);
  chapterCount = Get32(b + 116);
  levelCount = Get32(b + 120);
  chapterExtraCount = Get32(b + 124);
  factionCount = Get32(b + 128);
  slotCount = Get32(b + 132);
  mainLevelCount = Get32(b + 136);
  separateChapterCount = Get32(b + 140);
  previewWidth = Get32(b + 144);
  previewHeight = Get32(b + 148);
  firstImageOffset = Get32(b + 152);
  firstImageCrc = Get32(b + 156);
}

void CampaignFileHeader::Encode(uint8_t* b) const {
  Put32(b + 0, word0);
  Put32(b + 4, bodySize);
  Put32(b + 8, headerCrc);
  Put32(b + 12, body1Crc);
  Put32(b + 16, campaignId);
  std::memcpy(b + 20, fileName, kCampaignFileNameSize);
  Put32(b + 84, word84);
  Put32(b + 88, languageTableOffset);
  Put32(b + 92, languageCount);
  Put32(b + 96, languageTableCrc);
  Put32(b + 100, textCount);
  Put32(b + 104, textExCount);
  Put32(b + 108, textRegionSize);
  Put32(b + 112, body2Crc);
  Put32(b + 116, chapterCount);
  Put32(b + 120, levelCount);
  Put32(b + 124, chapterExtraCount);
  Put32(b + 128, factionCount);
  Put32(b + 132, slotCount);
  Put32(b + 136, mainLevelCount);
  Put32(b + 140, separateChapterCount);
  Put32(b + 144, previewWidth);
  Put32(b + 148, previewHeight);
  Put32(b + 152, firstImageOffset);
  Put32(b + 156, firstImageCrc);
}

// Encodes the fields again and zeroes bytes 8 to 11, where the CRC itself is stored, so the result
// does not depend on headerCrc. Decode and Encode must therefore agree on every field, or
// ParseFrom would refuse good headers.
uint32_t CampaignFileHeader::ComputeCrc() const {
  uint8_t bytes[kCampaignHeaderSize];
  Encode(bytes);
  Put32(bytes + 8, 0);
  return CrcBuffer(0, sizeof bytes, bytes);
}

// Half a byte per pixel, rounded down: 256 x 128 gives 16384. Widening before the multiplication
// keeps large dimensions from wrapping.
uint64_t CampaignFileHeader::PreviewImageSize() const { return uint64_t{previewWidth} * previewHeight / 2; }

void ChapterRecord::Decode(const uint8_t* b) {
  id = Get32(b);
  firstLevel = Get32(b + 4);
  levelCount = Get32(b + 8);
  firstExtra = Get32(b + 12);
  extraCount = Get32(b + 16);
  std::memcpy(rest, b + 20, sizeof rest);
}

void ChapterRecord::Encode(uint8_t* b) const {
  Put32(b, id);
  Put32(b + 4, firstLevel);
  Put32(b + 8, levelCount);
  Put32(b + 12, firstExtra);
  Put32(b + 16, extraCount);
  std::memcpy(b + 20, rest, sizeof rest);
}

void ChapterExtraRecord::Decode(const uint8_t* b) {
  kind = static_cast<int32_t>(Get32(b));
  value = Get32(b + 4);
  std::memcpy(rest, b + 8, sizeof rest);
}

void ChapterExtraRecord::Encode(uint8_t* b) const {
  Put32(b, static_cast<uint32_t>(kind));
  Put32(b + 4, value);
  std::memcpy(b + 8, rest, sizeof rest);
}

void SlotRecord::Decode(const uint8_t* b) {
  hash = Get32(b);
  valueA = Get32(b + 4);
  valueB = Get32(b + 8);
  closed = b[12];
}

// Bytes 13 to 15 carry no field: Decode skips them and they are written as zeros, so the output
// does not depend on stale memory.
void SlotRecord::Encode(uint8_t* b) const {
  Put32(b, hash);
  Put32(b + 4, valueA);
  Put32(b + 8, valueB);
  b[12] = closed;
  b[13] = b[14] = b[15] = 0;
}

// The range firstSlot and slotCount comes after the raw bytes 8 to 27, which are carried through
// unchanged so that Encode can give them back.
void FactionRecord::Decode(const uint8_t* b) {
  hash = Get32(b);
  word1 = Get32(b + 4);
  std::memcpy(rest, b + 8, sizeof rest);
  firstSlot = Get32(b + 28);
  slotCount = Get32(b + 32);
}

void FactionRecord::Encode(uint8_t* b) const {
  Put32(b, hash);
  Put32(b + 4, word1);
  std::memcpy(b + 8, rest, sizeof rest);
  Put32(b + 28, firstSlot);
  Put32(b + 32, slotCount);
}

// The 212-byte record keeps its name in bytes 8 to 135 and the two movie names in bytes 144 to
// 175, the `reserved` block that IntroMovie and EndingMovie read.
void LevelRecord::Decode(const uint8_t* b) {
  id = Get32(b);
  defaultFaction = Get32(b + 4);
  std::memcpy(name, b + 8, kLevelNameSize);
  chapterNumber = Get32(b + 136);
  contentIndex = Get32(b + 140);
  std::memcpy(reserved, b + 144, sizeof reserved);
  firstFaction = Get32(b + 176);
  factionCount = Get32(b + 180);
  extraOffset = Get32(b + 184);
  extraSize = Get32(b + 188);
  extraCrc = Get32(b + 192);
  imageCount = Get32(b + 196);
  flags = Get32(b + 200);
  soundPart1Size = Get32(b + 204);
  soundPart2Size = Get32(b + 208);
}

namespace {
// A movie name that fills its whole field has no terminator, so the scan stops at the field size
// as well as at a zero byte.
std::string MovieNameAt(const uint8_t* bytes) {
  size_t n = 0;
  while (n < LevelRecord::kMovieNameSize && bytes[n] != 0) ++n;
  return std::string(reinterpret_cast<const char*>(bytes), n);
}
}  // namespace

std::string LevelRecord::IntroMovie() const { return MovieNameAt(reserved); }
std::string LevelRecord::EndingMovie() const { return MovieNameAt(reserved + kMovieNameSize); }

// Clears both fields first so that a shorter name leaves no tail of the old one. Longer names are
// cut to the field size, and one that fills the field is stored without a terminator, as
// MovieNameAt expects.
void LevelRecord::SetMovies(const std::string& intro, const std::string& ending) {
  std::memset(reserved, 0, 2 * kMovieNameSize);
  std::memcpy(reserved, intro.data(), std::min(intro.size(), kMovieNameSize));
  std::memcpy(reserved + kMovieNameSize, ending.data(), std::min(ending.size(), kMovieNameSize));
}

void LevelRecord::Encode(uint8_t* b) const {
  Put32(b, id);
  Put32(b + 4, defaultFaction);
  std::memcpy(b + 8, name, kLevelNameSize);
  Put32(b + 136, chapterNumber);
  Put32(b + 140, contentIndex);
  std::memcpy(b + 144, reserved, sizeof reserved);
  Put32(b + 176, firstFaction);
  Put32(b + 180, factionCount);
  Put32(b + 184, extraOffset);
  Put32(b + 188, extraSize);
  Put32(b + 192, extraCrc);
  Put32(b + 196, imageCount);
  Put32(b + 200, flags);
  Put32(b + 204, soundPart1Size);
  Put32(b + 208, soundPart2Size);
}

void CampaignLanguageRecord::Decode(const uint8_t* b) {
  nameHash = Get32(b);
  offset = Get32(b + 4);
  size = Get32(b + 8);
  crc = Get32(b + 12);
}

void CampaignLanguageRecord::Encode(uint8_t* b) const {
  Put32(b, nameHash);
  Put32(b + 4, offset);
  Put32(b + 8, size);
  Put32(b + 12, crc);
}

// ---------------------------------------------------------------------------
// Record look-ups

const SlotRecord* FactionRecord::Slot(uint32_t index) const {
  // `index` counts within this faction: with firstSlot 6, index 2 is slot 8 of the campaign. A
  // record that LinkOwners has not reached has no owner and finds nothing.
  if (!owner || index >= slotCount) return nullptr;
  return owner->Slot(firstSlot + index);
}

uint32_t FactionRecord::CountOpenSlots() const {
  uint32_t open = 0;
  for (uint32_t i = 0; i < slotCount; ++i) {
    const SlotRecord* slot = Slot(i);
    if (slot && slot->closed == 0) ++open;
  }
  return open;
}

const FactionRecord* LevelRecord::Faction(uint32_t index) const {
  // Turns an index within this level into an index into the campaign's factions, and gives null
  // before LinkOwners has run.
  if (!owner || index >= factionCount) return nullptr;
  return owner->Faction(firstFaction + index);
}

// An unknown hash falls back to the level's first faction, so the result is null only when that
// one cannot be had either. Use GetFactionIndex to tell a real match from the fallback.
const FactionRecord* LevelRecord::FindFaction(uint32_t hash) const {
  const int32_t index = GetFactionIndex(hash);
  return Faction(index < 0 ? 0u : static_cast<uint32_t>(index));
}

// Returns the index within this level, not within the campaign; the first of several equal hashes
// wins and -1 means no match.
int32_t LevelRecord::GetFactionIndex(uint32_t hash) const {
  for (uint32_t i = 0; i < factionCount; ++i) {
    const FactionRecord* faction = Faction(i);
    if (faction && faction->hash == hash) return static_cast<int32_t>(i);
  }
  return -1;
}

const FactionRecord* LevelRecord::GetDefaultFaction() const { return FindFaction(defaultFaction); }

// Searches the factions in order and returns the first match. `holder` may be null and is written
// only on a match, so a caller that passes it must set it beforehand.
const SlotRecord* LevelRecord::FindSlot(uint32_t slotHash, const FactionRecord** holder) const {
  for (uint32_t f = 0; f < factionCount; ++f) {
    const FactionRecord* faction = Faction(f);
    if (!faction) continue;
    for (uint32_t s = 0; s < faction->slotCount; ++s) {
      const SlotRecord* slot = faction->Slot(s);
      if (slot && slot->hash == slotHash) {
        if (holder) *holder = faction;
        return slot;
      }
    }
  }
  return nullptr;
}

// The fallback for the slot value getters: slot 0 of faction 0, or null when that faction is
// absent or has no slots.
const SlotRecord* LevelRecord::FirstSlot() const {
  const FactionRecord* faction = Faction(0);
  return faction ? faction->Slot(0) : nullptr;
}

// Gives 0 for a slot that no faction of the level holds; there is no fallback to the first slot
// here.
uint32_t LevelRecord::GetFactionOfSlot(uint32_t slotHash) const {
  const FactionRecord* holder = nullptr;
  return FindSlot(slotHash, &holder) && holder ? holder->hash : 0;
}

// An unknown slot hash yields the first slot's value, and 0 is left for a level without a first
// slot.
uint32_t LevelRecord::GetSlotValueA(uint32_t slotHash) const {
  const SlotRecord* slot = FindSlot(slotHash, nullptr);
  if (!slot) slot = FirstSlot();
  return slot ? slot->valueA : 0;
}

uint32_t LevelRecord::GetSlotValueB(uint32_t slotHash) const {
  const SlotRecord* slot = FindSlot(slotHash, nullptr);
  if (!slot) slot = FirstSlot();
  return slot ? slot->valueB : 0;
}

// An unknown slot counts as not closed, and the first slot is not consulted as it is for the slot
// values.
bool LevelRecord::IsSlotClosed(uint32_t slotHash) const {
  const SlotRecord* slot = FindSlot(slotHash, nullptr);
  return slot && slot->closed != 0;
}

// Sums in 64 bits so that large counts cannot wrap below the limit, then caps the result at 8:
// three factions of 4 slots give 12, reported as 8.
uint32_t LevelRecord::CountSlots() const {
  uint64_t total = 0;
  for (uint32_t f = 0; f < factionCount; ++f) {
    const FactionRecord* faction = Faction(f);
    if (faction) total += faction->slotCount;
  }
  return total > 8 ? 8u : static_cast<uint32_t>(total);
}

// A slot that lies in the ranges of two factions is counted once for each of them.
uint32_t LevelRecord::CountOpenSlots() const {
  uint32_t open = 0;
  for (uint32_t f = 0; f < factionCount; ++f) {
    const FactionRecord* faction = Faction(f);
    if (faction) open += faction->CountOpenSlots();
  }
  return open;
}

// ---------------------------------------------------------------------------
// CampaignData

// Random access to the bytes of a campaign file.
class CampaignByteSource {
 public:
  virtual ~CampaignByteSource() = default;
  virtual uint64_t Size() = 0;
  // Reads exactly `count` bytes at `offset`; false when they are not there.
  virtual bool ReadAt(uint64_t offset, void* buffer, size_t count) = 0;
};

namespace {

// Keeps a reference to the file, which must outlive the source, and takes the size once at
// construction.
class RawFileSource final : public CampaignByteSource {
 public:
  explicit RawFileSource(CRawFile& file) : file_(file), size_(file.GetSize()) {}
  uint64_t Size() override { return size_; }
  bool ReadAt(uint64_t offset, void* buffer, size_t count) override {
    // Testing the offset first keeps the subtraction from wrapping. With 100 bytes, 20 at offset
    // 90 are refused because only 10 remain.
    if (offset > size_ || count > size_ - offset) return false;
    // An empty read succeeds without touching the file, which an empty body or language table
    // relies on.
    if (count == 0) return true;
    if (file_.Seek(static_cast<uint32_t>(offset)) != offset) return false;
    return file_.Read(buffer, static_cast<uint32_t>(count)) == count;
  }

 private:
  CRawFile& file_;
  uint64_t size_;
};

class MemorySource final : public CampaignByteSource {
 public:
  // A null pointer is treated as zero bytes, so parsing it ends with a truncated header instead of
  // a read through null.
  MemorySource(const uint8_t* bytes, size_t size) : bytes_(bytes), size_(bytes ? size : 0) {}
  uint64_t Size() override { return size_; }
  bool ReadAt(uint64_t offset, void* buffer, size_t count) override {
    if (offset > size_ || count > size_ - offset) return false;
    // An empty vector may hand over a null buffer, which memcpy must not be given even for 0
    // bytes.
    if (count > 0) std::memcpy(buffer, bytes_ + offset, count);
    return true;
  }

 private:
  const uint8_t* bytes_;
  uint64_t size_;
};

}  // namespace

CampaignData* CampaignData::Create() { return new CampaignData(); }

// The last reference deletes the object, so it must live on the heap, as Create makes it, and must
// not be touched after that call. A count already at 0 is left alone rather than wrapped.
void CampaignData::Release() {
  if (refs_ == 0) return;
  if (--refs_ == 0) {
    FreeBuffers();
    delete this;
  }
}

// Empties the records together with the language block and byte region they refer to, so no text
// pointer outlives its block. The header and path stay.
void CampaignData::FreeBuffers() {
  chapters_.clear();
  levels_.clear();
  extras_.clear();
  factions_.clear();
  slots_.clear();
  texts_.clear();
  textsEx_.clear();
  region_.clear();
  languageBlock_.clear();
}

bool CampaignData::Parse(CRawFile& file, const char* path, std::string* error) {
  if (!file.IsOpen()) {
    CopyPath(path_, path);
    return Fail(error, path, "file not open");
  }
  RawFileSource source(file);
  return ParseFrom(source, path, error);
}

bool CampaignData::ParseMemory(const uint8_t* bytes, size_t size, const char* path, std::string* error) {
  MemorySource source(bytes, size);
  return ParseFrom(source, path, error);
}

// Drops the old records before reading, and drops partly read ones when a later stage fails, so a
// failed parse leaves no records. The header may still hold the counts of the refused file; do not
// use them to index the vectors.
bool CampaignData::ParseFrom(CampaignByteSource& source, const char* path, std::string* error) {
  FreeBuffers();
  CopyPath(path_, path);
  header_ = CampaignFileHeader{};
  uint8_t headerBytes[kCampaignHeaderSize] = {};
  if (!source.ReadAt(0, headerBytes, sizeof headerBytes)) return Fail(error, path, "header truncated");
  header_.Decode(headerBytes);
  // Checked before any count is used, since the sizes below are all computed from header fields.
  if (header_.ComputeCrc() != header_.headerCrc) return Fail(error, path, "header CRC mismatch");

  // Counts against the body, and the body against the file.
  const CampaignFileHeader& h = header_;
  // The body is two consecutive parts with a CRC each: fixed records first, then texts and the
  // byte region. The products are widened to 64 bits so that huge counts cannot wrap to a small
  // size.
  const uint64_t part1 = uint64_t{h.chapterCount} * kChapterRecordSize + uint64_t{h.levelCount} * kLevelRecordSize +
                         uint64_t{h.chapterExtraCount} * kChapterExtraRecordSize +
                         uint64_t{h.factionCount} * kFactionRecordSize + uint64_t{h.slotCount} * kSlotRecordSize;
  const uint64_t part2 = uint64_t{h.textCount} * kCampaignTextSize + uint64_t{h.textExCount} * kCampaignTextExSize +
                         h.textRegionSize;
  if (part1 + part2 > h.bodySize) return Fail(error, path, "record counts exceed the body size");
  // The subtraction cannot wrap, because the header has already been read from this source. The
  // check also limits the allocation below to what the source really holds.
  if (uint64_t{h.bodySize} > source.Size() - kCampaignHeaderSize)
    return Fail(error, path, "body size exceeds the file");

  std::vector<uint8_t> body(h.bodySize);
  if (!source.ReadAt(kCampaignHeaderSize, body.data(), body.size())) return Fail(error, path, "body truncated");
  if (CrcBuffer(0, static_cast<size_t>(part1), body.data()) != h.body1Crc) {
    return Fail(error, path, "body part 1 CRC mismatch");
  }
  if (CrcBuffer(0, static_cast<size_t>(part2), body.data() + part1) != h.body2Crc) {
    return Fail(error, path, "body part 2 CRC mismatch");
  }
  if (!ParseBody(body, error) || !ParseLanguage(source, error)) {
    FreeBuffers();
    return false;
  }
  // Comes after every stage has succeeded, when the record vectors no longer change.
  LinkOwners();
  return true;
}

// Walks one cursor through the record arrays in file order, so the loops must keep their order and
// step sizes. The cursor is not tested against the end because ParseFrom has already shown that
// the counts fit the body.
bool CampaignData::ParseBody(const std::vector<uint8_t>& body, std::string* error) {
  const CampaignFileHeader& h = header_;
  const char* path = path_;
  if (!IsTerminated(h.fileName, sizeof h.fileName)) return Fail(error, path, "campaign file name not terminated");
  if (h.mainLevelCount > h.levelCount) return Fail(error, path, "main-campaign level count exceeds the levels");
  if (h.separateChapterCount > h.chapterCount) return Fail(error, path, "separate chapters exceed the chapters");

  const uint8_t* p = body.data();
  chapters_.resize(h.chapterCount);
  for (ChapterRecord& r : chapters_) {
    r.Decode(p);
    p += kChapterRecordSize;
    // The sum is taken in 64 bits: firstLevel 0xFFFFFFFF with one level would wrap to 0 and pass.
    // With 8 levels, first 6 and count 2 are accepted, while count 3 is refused.
    if (uint64_t{r.firstLevel} + r.levelCount > h.levelCount) return Fail(error, path, "chapter level range");
    if (uint64_t{r.firstExtra} + r.extraCount > h.chapterExtraCount) return Fail(error, path, "chapter extra range");
  }
  levels_.resize(h.levelCount);
  for (LevelRecord& r : levels_) {
    r.Decode(p);
    p += kLevelRecordSize;
    // An empty name is kept: that level fails when it is loaded. A name that
    // could reach outside the package folder refuses the file.
    if (r.name[0] != '\0' && !IsPlainLevelName(r.name, sizeof r.name))
      return Fail(error, path, "level name is not a plain name");
    if (uint64_t{r.firstFaction} + r.factionCount > h.factionCount) return Fail(error, path, "level faction range");
  }
  extras_.resize(h.chapterExtraCount);
  for (ChapterExtraRecord& r : extras_) {
    r.Decode(p);
    p += kChapterExtraRecordSize;
  }
  factions_.resize(h.factionCount);
  for (FactionRecord& r : factions_) {
    r.Decode(p);
    p += kFactionRecordSize;
    if (uint64_t{r.firstSlot} + r.slotCount > h.slotCount) return Fail(error, path, "faction slot range");
  }
  slots_.resize(h.slotCount);
  for (SlotRecord& r : slots_) {
    r.Decode(p);
    p += kSlotRecordSize;
  }
  // Only the keys come from the body; the text pointers stay null until ParseLanguage assigns
  // them, and remain null when there is no language block.
  texts_.resize(h.textCount);
  for (CampaignText& r : texts_) {
    r.key = Get32(p);
    r.text = nullptr;
    p += kCampaignTextSize;
  }
  textsEx_.resize(h.textExCount);
  for (CampaignTextEx& r : textsEx_) {
    r.key = Get32(p);
    r.regionOffset = Get32(p + 4);
    r.text = nullptr;
    p += kCampaignTextExSize;
    // An offset equal to the region size is allowed and stands for an empty tail, which
    // RegionBytes reports as size 0.
    if (r.regionOffset > h.textRegionSize) return Fail(error, path, "extended text offset outside the byte region");
  }
  region_.assign(p, p + h.textRegionSize);
  return true;
}

// Picks one language record by the hash of its name, loads that block and hands its strings out to
// the text records in order. The order is the only link between a string and its key.
bool CampaignData::ParseLanguage(CampaignByteSource& source, std::string* error) {
  const CampaignFileHeader& h = header_;
  const char* path = path_;
  const uint64_t tableSize = uint64_t{h.languageCount} * kLanguageRecordSize;
  // The table size is compared first so that the subtraction cannot wrap.
  if (tableSize > source.Size() || h.languageTableOffset > source.Size() - tableSize) {
    return Fail(error, path, "language table outside the file");
  }
  std::vector<uint8_t> table(static_cast<size_t>(tableSize));
  if (!source.ReadAt(h.languageTableOffset, table.data(), table.size())) {
    return Fail(error, path, "language table truncated");
  }
  if (CrcBuffer(0, table.size(), table.data()) != h.languageTableCrc) {
    return Fail(error, path, "language table CRC mismatch");
  }
  // Leaving here also guarantees that records[0] exists for the last fallback below.
  if (h.languageCount == 0) return true;  // no texts in any language

  std::vector<CampaignLanguageRecord> records(h.languageCount);
  for (uint32_t i = 0; i < h.languageCount; ++i) records[i].Decode(table.data() + size_t{i} * kLanguageRecordSize);
  // A language number without a name hashes as "Error", so it normally ends in the English
  // fallback.
  const uint32_t wanted = CrcString(0, CampaignLanguageName(GetLanguage()));
  const uint32_t english = CrcStringConst("English");
  const CampaignLanguageRecord* chosen = nullptr;
  for (const auto& r : records) {
    if (r.nameHash == wanted) {
      chosen = &r;
      break;
    }
  }
  if (!chosen) {
    for (const auto& r : records) {
      if (r.nameHash == english) {
        chosen = &r;
        break;
      }
    }
  }
  // A table without the language and without English: its first record.
  if (!chosen) chosen = &records[0];
  // An empty block is not an error: the records keep their keys and their text pointers stay null.
  if (chosen->size == 0) return true;

  if (chosen->offset > source.Size() || chosen->size > source.Size() - chosen->offset) {
    return Fail(error, path, "language block outside the file");
  }
  std::vector<uint8_t> block(chosen->size);
  if (!source.ReadAt(chosen->offset, block.data(), block.size())) return Fail(error, path, "language block truncated");
  if (CrcBuffer(0, block.size(), block.data()) != chosen->crc) return Fail(error, path, "language block CRC mismatch");

  // UTF-16LE code units; an odd trailing byte belongs to no unit.
  const size_t units = block.size() / 2;
  // Sized once, before any pointer into it is handed out, since a later resize could move the
  // texts. The extra unit holds a closing zero.
  languageBlock_.resize(units + 1);
  for (size_t i = 0; i < units; ++i) {
    languageBlock_[i] = static_cast<char16_t>(block[2 * i] | (block[2 * i + 1] << 8));
  }
  languageBlock_[units] = 0;
  size_t at = 0;
  // Hands out the next zero-terminated string and steps past its zero. For the units A, 0, B the
  // first call gives "A" and the second fails, because the closing zero added above does not count
  // as part of the block.
  auto next = [&](const char16_t** out) {
    if (at >= units) return false;
    const size_t start = at;
    while (at < units && languageBlock_[at] != 0) ++at;
    if (at >= units) return false;  // the last text must end inside the block
    ++at;
    *out = &languageBlock_[start];
    return true;
  };
  for (CampaignText& r : texts_) {
    if (!next(&r.text)) return Fail(error, path, "language block holds fewer texts than records");
  }
  // Continues where the plain texts stopped, so the block must hold their strings first and the
  // extended ones after them.
  for (CampaignTextEx& r : textsEx_) {
    if (!next(&r.text)) return Fail(error, path, "language block holds fewer texts than records");
  }
  return true;
}

// The owner is a raw pointer to this object, so linked records are usable only while it lives at
// this address. Records added later need another call.
void CampaignData::LinkOwners() {
  for (ChapterRecord& r : chapters_) r.owner = this;
  for (LevelRecord& r : levels_) r.owner = this;
  for (FactionRecord& r : factions_) r.owner = this;
}

// Binary search over the records in the order they were read, so their keys must be ascending.
// Null means that no record has the key.
const CampaignText* CampaignData::FindText(uint32_t key) const {
  auto it = std::lower_bound(texts_.begin(), texts_.end(), key,
                             [](const CampaignText& r, uint32_t k) { return CompareKeys(r.key, k) < 0; });
  return it != texts_.end() && it->key == key ? &*it : nullptr;
}

const CampaignTextEx* CampaignData::FindTextEx(uint32_t key) const {
  auto it = std::lower_bound(textsEx_.begin(), textsEx_.end(), key,
                             [](const CampaignTextEx& r, uint32_t k) { return CompareKeys(r.key, k) < 0; });
  return it != textsEx_.end() && it->key == key ? &*it : nullptr;
}

// Gives the bytes from the record's offset to the end of the region, not to the next record:
// offset 60 in a region of 100 gives 40. The size is zeroed first so that a null result also
// reports 0.
const uint8_t* CampaignData::RegionBytes(const CampaignTextEx* record, uint32_t* size) const {
  if (size) *size = 0;
  if (!record || record->regionOffset > region_.size()) return nullptr;
  if (size) *size = static_cast<uint32_t>(region_.size() - record->regionOffset);
  return region_.data() + record->regionOffset;
}

// The CRC of the level name serves as campaign, chapter and level id, as the slot's value and as
// the key of the text. A null name gives 0 for all of these and an empty text.
CampaignData* CampaignData::BuildSingleLevel(const char* levelName) {
  CampaignData* data = Create();
  const uint32_t h = levelName ? CrcString(0, levelName) : 0;
  CopyPath(data->path_, levelName);
  CampaignFileHeader& header = data->header_;
  header.bodySize = kSingleLevelBodySize;
  header.campaignId = h;
  if (levelName) std::strncpy(header.fileName, levelName, kCampaignFileNameSize - 1);
  header.textCount = 1;
  header.chapterCount = 1;
  header.levelCount = 1;
  header.factionCount = 1;
  header.slotCount = 1;
  header.mainLevelCount = 1;

  ChapterRecord chapter;
  chapter.id = h;
  chapter.firstLevel = 0;
  chapter.levelCount = 1;
  data->chapters_.push_back(chapter);

  LevelRecord level;
  level.id = h;
  // Must equal the hash of the faction created below, so that GetDefaultFaction finds it by match
  // and not by fallback.
  level.defaultFaction = CrcStringConst("FirstFaction");
  // Leaves the last byte unwritten; it must already be zero for the strlen below to stop inside
  // the field.
  if (levelName) std::strncpy(level.name, levelName, kLevelNameSize - 1);
  level.firstFaction = 0;
  level.factionCount = 1;
  data->levels_.push_back(level);

  FactionRecord faction;
  faction.hash = CrcStringConst("FirstFaction");
  faction.word1 = h;
  faction.firstSlot = 0;
  faction.slotCount = 1;
  data->factions_.push_back(faction);

  SlotRecord slot;
  slot.hash = CrcStringConst("FirstSlot");
  slot.valueA = h;
  slot.closed = 0;
  data->slots_.push_back(slot);

  // The one text record holds the level's name as a wide text.
  const char* name = level.name;
  const size_t length = std::strlen(name);
  data->languageBlock_.resize(length + 1);
  // Going through unsigned char keeps byte 0xE9 as 0x00E9; a signed char would be extended to
  // 0xFFE9.
  for (size_t i = 0; i < length; ++i) data->languageBlock_[i] = static_cast<unsigned char>(name[i]);
  data->languageBlock_[length] = 0;
  CampaignText text;
  text.key = h;
  // Points into the block just filled, which must not be resized from here on.
  text.text = data->languageBlock_.data();
  data->texts_.push_back(text);

  // The header describes the body it would have as a file.
  header.headerCrc = header.ComputeCrc();
  // The vectors hold copies of the local records, so the owner is set on those copies once all of
  // them are in place.
  data->LinkOwners();
  return data;
}
