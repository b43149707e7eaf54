/*
 * Turns a campaign description into the bytes of a campaign file and can write them to disk. The
 * description is checked first, then its nested chapters, levels, factions and slots are flattened
 * into arrays whose records refer to each other by first index and count. The output is appended
 * to one growing buffer, so an offset is the buffer's size when a block starts. The level records
 * and the header depend on later blocks, so they are encoded over space kept for them, and each
 * CRC is taken once the bytes it covers are final.
 */
#include "content/campaign_writer.h"

#include <algorithm>
#include <cstring>

#include "core/files/raw_file.h"
#include "core/text/crc_string.h"
#include "foundation/profile/campaign_file.h"

namespace {

// The first-image block, the extra blocks and the end of the file are rounded up to this; the
// language blocks are not.
constexpr uint32_t kBlockAlignment = 2048;

// Lets a check record its reason and leave in one statement; a null `error` drops the reason.
bool Fail(std::string* error, const std::string& reason) {
  if (error) *error = reason;
  return false;
}

// Rounds the size up and fills with zeros: 2049 bytes become (2049 + 2047) / 2048 * 2048 = 4096,
// while 2048 stay 2048.
void Align(std::vector<uint8_t>& out) {
  out.resize((out.size() + kBlockAlignment - 1) / kBlockAlignment * kBlockAlignment, 0);
}

uint32_t Crc(const std::vector<uint8_t>& bytes, size_t start, size_t count) {
  return CrcBuffer(0, count, bytes.data() + start);
}

// The space is zeroed before the record encodes itself, so bytes that Encode leaves alone are 0.
// `size` must cover what Encode writes, or it would run past the buffer.
template <class Record>
void Append(std::vector<uint8_t>& out, const Record& record, uint32_t size) {
  const size_t at = out.size();
  out.resize(at + size, 0);
  record.Encode(out.data() + at);
}

// Low byte first whatever the host's byte order: 0x11223344 goes out as 44 33 22 11.
void Append32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// UTF-16 units, low byte first. No length is stored, so the 16-bit zero is what separates a text
// from the next; an empty text still takes two bytes.
void AppendText(std::vector<uint8_t>& out, const std::u16string& text) {
  for (char16_t c : text) {
    out.push_back(static_cast<uint8_t>(c));
    out.push_back(static_cast<uint8_t>(c >> 8));
  }
  out.push_back(0);
  out.push_back(0);
}

// Sorts a copy by key. The key tables and the language blocks are both written from this order,
// which is what ties the nth key to the nth text. Texts with equal keys keep their described
// order.
std::vector<CampaignTextSpec> SortedTexts(const std::vector<CampaignTextSpec>& texts) {
  std::vector<CampaignTextSpec> sorted = texts;
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const CampaignTextSpec& a, const CampaignTextSpec& b) { return CompareKeys(a.key, b.key) < 0; });
  return sorted;
}

// Establishes what BuildCampaignFile relies on without checking again: names fit their fixed
// fields, the chapter subtraction cannot wrap, and `perLanguage` can be indexed by language. Stops
// at the first problem.
bool Validate(const CampaignFileSpec& layout, std::string* error) {
  if (layout.fileName.size() >= kCampaignFileNameSize) return Fail(error, "campaign file name too long");
  if (layout.separateChapters > layout.chapters.size()) return Fail(error, "more separate chapters than chapters");
  // Half a byte per pixel, so 256 x 128 gives 16384 bytes. The 64-bit product keeps large
  // dimensions from overflowing.
  const uint64_t imageSize = uint64_t{layout.previewWidth} * layout.previewHeight / 2;
  for (const CampaignChapterSpec& chapter : layout.chapters) {
    for (const CampaignLevelSpec& level : chapter.levels) {
      if (level.name.size() >= kLevelNameSize || !IsPlainLevelName(level.name.c_str(), level.name.size() + 1)) {
        return Fail(error, "level name not plain: " + level.name);
      }
      for (const auto& image : level.images) {
        // A width or height of 0 makes the size 0, and then no level may have an image.
        if (imageSize == 0 || image.size() != imageSize) return Fail(error, "preview image size of " + level.name);
      }
    }
  }
  for (const auto* list : {&layout.texts, &layout.extendedTexts}) {
    for (const CampaignTextSpec& text : *list) {
      if (text.perLanguage.size() != layout.languages.size()) return Fail(error, "text missing for a language");
    }
  }
  for (const CampaignTextSpec& text : layout.extendedTexts) {
    // An offset equal to the region's size is still accepted.
    if (text.regionOffset > layout.textRegion.size()) return Fail(error, "extended text offset past the region");
  }
  return true;
}

}  // namespace

// An empty result is the sign of failure; it cannot be mistaken for a file, as even a description
// without chapters yields a header.
std::vector<uint8_t> BuildCampaignFile(const CampaignFileSpec& layout, std::string* error) {
  if (!Validate(layout, error)) return {};
  const uint32_t imageSize = static_cast<uint32_t>(uint64_t{layout.previewWidth} * layout.previewHeight / 2);

  // Records with their links as indexes.
  std::vector<ChapterRecord> chapters;
  std::vector<LevelRecord> levels;
  std::vector<ChapterExtraRecord> extras;
  std::vector<FactionRecord> factions;
  std::vector<SlotRecord> slots;
  // Runs parallel to `levels`: entry i describes level record i. The pointers lead into `layout`,
  // so it must stay unchanged while they are used.
  std::vector<const CampaignLevelSpec*> levelSpecs;
  uint32_t mainLevels = 0;
  // With 5 chapters of which 2 are separate, this is 3, and only the levels of chapters 0 to 2 are
  // added to mainLevels.
  const size_t mainChapters = layout.chapters.size() - layout.separateChapters;
  for (size_t c = 0; c < layout.chapters.size(); ++c) {
    const CampaignChapterSpec& chapterSpec = layout.chapters[c];
    ChapterRecord chapter;
    chapter.id = chapterSpec.id;
    // Read before the chapter's own levels are appended. With chapters of 3 and 2 levels, the
    // second gets firstLevel 3 and levelCount 2. Extras, factions and slots are linked the same
    // way.
    chapter.firstLevel = static_cast<uint32_t>(levels.size());
    chapter.levelCount = static_cast<uint32_t>(chapterSpec.levels.size());
    chapter.firstExtra = static_cast<uint32_t>(extras.size());
    chapter.extraCount = static_cast<uint32_t>(chapterSpec.extras.size());
    static_assert(sizeof chapterSpec.replacements <= sizeof chapter.rest);
    for (int list = 0; list < CampaignChapterSpec::kReplacementLists; ++list)
      for (int entry = 0; entry < CampaignChapterSpec::kReplacementsPerList; ++entry) {
        const uint32_t name = chapterSpec.replacements[list][entry];
        // The lists lie one after another, 4 bytes per entry: list 2, entry 3 lands at (2 * 10 +
        // 3) * 4 = 92.
        const size_t at = (static_cast<size_t>(list) * CampaignChapterSpec::kReplacementsPerList +
                           static_cast<size_t>(entry)) *
                          4;
        for (int b = 0; b < 4; ++b) chapter.rest[at + static_cast<size_t>(b)] = static_cast<uint8_t>(name >> (8 * b));
      }
    chapters.push_back(chapter);
    if (c < mainChapters) mainLevels += chapter.levelCount;
    for (const CampaignChapterExtraSpec& extraSpec : chapterSpec.extras) {
      ChapterExtraRecord extra;
      extra.kind = extraSpec.kind;
      extra.value = extraSpec.value;
      // Ends with the description's words or the record's carried bytes, whichever run out first;
      // surplus words are dropped without an error.
      for (size_t w = 0; w < extraSpec.words.size() && w < sizeof extra.rest / 4; ++w)
        for (int b = 0; b < 4; ++b) extra.rest[4 * w + b] = static_cast<uint8_t>(extraSpec.words[w] >> (8 * b));
      extras.push_back(extra);
    }
    for (const CampaignLevelSpec& levelSpec : chapterSpec.levels) {
      LevelRecord level;
      level.id = levelSpec.id != 0 ? levelSpec.id : CrcString(0, levelSpec.name.c_str());
      level.defaultFaction = levelSpec.defaultFaction;
      std::memcpy(level.name, levelSpec.name.c_str(), levelSpec.name.size());
      level.chapterNumber = levelSpec.chapterNumber;
      level.contentIndex = levelSpec.contentIndex;
      level.flags = levelSpec.flags;
      level.SetMovies(levelSpec.introMovie, levelSpec.endingMovie);
      level.firstFaction = static_cast<uint32_t>(factions.size());
      level.factionCount = static_cast<uint32_t>(levelSpec.factions.size());
      // Counts the first image too, although it is stored in another block than the rest.
      level.imageCount = static_cast<uint32_t>(levelSpec.images.size());
      level.soundPart1Size = static_cast<uint32_t>(levelSpec.soundPart1.size());
      level.soundPart2Size = static_cast<uint32_t>(levelSpec.soundPart2.size());
      for (const CampaignFactionSpec& factionSpec : levelSpec.factions) {
        FactionRecord faction;
        faction.hash = factionSpec.hash;
        faction.word1 = factionSpec.word1;
        faction.SetColour(factionSpec.colour);
        for (int i = 0; i < 4; ++i) {
          faction.rest[4 + i] = static_cast<uint8_t>(factionSpec.briefingKey >> (8 * i));
          faction.rest[8 + i] = static_cast<uint8_t>(factionSpec.emblem >> (8 * i));
        }
        faction.firstSlot = static_cast<uint32_t>(slots.size());
        faction.slotCount = static_cast<uint32_t>(factionSpec.slots.size());
        factions.push_back(faction);
        for (const CampaignSlotSpec& slotSpec : factionSpec.slots) {
          SlotRecord slot;
          slot.hash = slotSpec.hash;
          slot.valueA = slotSpec.valueA;
          slot.valueB = slotSpec.valueB;
          slot.closed = slotSpec.closed ? 1 : 0;
          slots.push_back(slot);
        }
      }
      levels.push_back(level);
      levelSpecs.push_back(&levelSpec);
    }
  }
  const std::vector<CampaignTextSpec> texts = SortedTexts(layout.texts);
  const std::vector<CampaignTextSpec> textsEx = SortedTexts(layout.extendedTexts);

  CampaignFileHeader header;
  header.campaignId = layout.campaignId != 0 ? layout.campaignId : CrcString(0, layout.fileName.c_str());
  std::memcpy(header.fileName, layout.fileName.c_str(), layout.fileName.size());
  header.chapterCount = static_cast<uint32_t>(chapters.size());
  header.levelCount = static_cast<uint32_t>(levels.size());
  header.chapterExtraCount = static_cast<uint32_t>(extras.size());
  header.factionCount = static_cast<uint32_t>(factions.size());
  header.slotCount = static_cast<uint32_t>(slots.size());
  header.mainLevelCount = mainLevels;
  header.separateChapterCount = layout.separateChapters;
  header.textCount = static_cast<uint32_t>(texts.size());
  header.textExCount = static_cast<uint32_t>(textsEx.size());
  header.textRegionSize = static_cast<uint32_t>(layout.textRegion.size());
  header.previewWidth = layout.previewWidth;
  header.previewHeight = layout.previewHeight;
  header.languageCount = static_cast<uint32_t>(layout.languages.size());

  // The extra blocks are written after the body, so the level records are
  // encoded once their offsets are known.
  std::vector<uint8_t> out(kCampaignHeaderSize, 0);

  // Body.
  for (const auto& r : chapters) Append(out, r, kChapterRecordSize);
  // These level records are placeholders, as their extra offsets, sizes and CRCs are not known
  // yet. The position is kept so that they can be encoded again in place.
  const size_t levelsAt = out.size();
  for (const auto& r : levels) Append(out, r, kLevelRecordSize);
  for (const auto& r : extras) Append(out, r, kChapterExtraRecordSize);
  for (const auto& r : factions) Append(out, r, kFactionRecordSize);
  for (const auto& r : slots) Append(out, r, kSlotRecordSize);
  // Divides the body for its two CRCs: the records before this point, the text tables and text
  // region after it.
  const size_t part2At = out.size();
  for (const auto& t : texts) {
    Append32(out, t.key);
    Append32(out, 0);
  }
  for (const auto& t : textsEx) {
    Append32(out, t.key);
    Append32(out, t.regionOffset);
    Append32(out, 0);
  }
  out.insert(out.end(), layout.textRegion.begin(), layout.textRegion.end());
  header.bodySize = static_cast<uint32_t>(out.size() - kCampaignHeaderSize);

  // Language blocks, then their table.
  std::vector<CampaignLanguageRecord> languages;
  for (size_t l = 0; l < layout.languages.size(); ++l) {
    std::vector<uint8_t> block;
    // Plain texts first, then extended ones, matching the key tables. Changing the order on one
    // side alone would give keys the wrong texts.
    for (const auto& t : texts) AppendText(block, t.perLanguage[l]);
    for (const auto& t : textsEx) AppendText(block, t.perLanguage[l]);
    CampaignLanguageRecord record;
    record.nameHash = CrcString(0, layout.languages[l].c_str());
    record.offset = static_cast<uint32_t>(out.size());
    record.size = static_cast<uint32_t>(block.size());
    record.crc = CrcBuffer(0, block.size(), block.data());
    out.insert(out.end(), block.begin(), block.end());
    languages.push_back(record);
  }
  header.languageTableOffset = static_cast<uint32_t>(out.size());
  const size_t tableAt = out.size();
  for (const auto& r : languages) Append(out, r, kLanguageRecordSize);
  header.languageTableCrc = Crc(out, tableAt, out.size() - tableAt);

  // First-image block: one image per level of the file.
  if (imageSize > 0 && !levels.empty()) {
    Align(out);
    header.firstImageOffset = static_cast<uint32_t>(out.size());
    for (const CampaignLevelSpec* level : levelSpecs) {
      // The zeros keep the spacing fixed, so level i's image lies i * imageSize into the block:
      // level 3 at 3 * 16384 = 49152 for images of 16384 bytes.
      if (level->images.empty()) {
        out.resize(out.size() + imageSize, 0);
      } else {
        out.insert(out.end(), level->images[0].begin(), level->images[0].end());
      }
    }
    header.firstImageCrc = Crc(out, header.firstImageOffset, out.size() - header.firstImageOffset);
  }

  // Extra blocks.
  for (size_t i = 0; i < levels.size(); ++i) {
    const CampaignLevelSpec& ls = *levelSpecs[i];
    std::vector<uint8_t> block;
    for (size_t n = 1; n < ls.images.size(); ++n) block.insert(block.end(), ls.images[n].begin(), ls.images[n].end());
    block.insert(block.end(), ls.soundPart1.begin(), ls.soundPart1.end());
    block.insert(block.end(), ls.soundPart2.begin(), ls.soundPart2.end());
    // No field is set for the background's size; it is what remains of extraSize after the images
    // and the two sound parts.
    block.insert(block.end(), ls.background.begin(), ls.background.end());
    // A level without extra data gets no block and no padding, and its extra fields keep their
    // defaults.
    if (block.empty()) continue;
    Align(out);
    levels[i].extraOffset = static_cast<uint32_t>(out.size());
    levels[i].extraSize = static_cast<uint32_t>(block.size());
    levels[i].extraCrc = CrcBuffer(0, block.size(), block.data());
    out.insert(out.end(), block.begin(), block.end());
  }
  // Must come before body1Crc is taken, since that covers these bytes.
  for (size_t i = 0; i < levels.size(); ++i) levels[i].Encode(out.data() + levelsAt + i * kLevelRecordSize);
  Align(out);

  // CRCs of the body and the header.
  const size_t bodyAt = kCampaignHeaderSize;
  header.body1Crc = Crc(out, bodyAt, part2At - bodyAt);
  header.body2Crc = Crc(out, part2At, kCampaignHeaderSize + header.bodySize - part2At);
  // Needs every other header field in its final state; Encode follows so that this CRC is stored
  // as well.
  header.headerCrc = header.ComputeCrc();
  header.Encode(out.data());
  return out;
}

// The whole file is built in memory before the path is opened, so a refused description leaves an
// existing file untouched.
bool WriteCampaignFile(const char* path, const CampaignFileSpec& layout, std::string* error) {
  const std::vector<uint8_t> bytes = BuildCampaignFile(layout, error);
  if (bytes.empty()) return false;
  CRawFile file;
  if (!file.Open(path, false, true)) return Fail(error, std::string("cannot create ") + (path ? path : ""));
  if (file.Write(bytes.data(), static_cast<uint32_t>(bytes.size())) != bytes.size()) {
    return Fail(error, std::string("cannot write ") + path);
  }
  return true;
}
