#pragma once
// Campaign file descriptions for the tests, and a helper that re-seals the
// CRCs of a file after a test changed its bytes on purpose.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "content/campaign_writer.h"
#include "core/text/crc_string.h"
#include "foundation/profile/campaign_file.h"

namespace campaign_test {

inline constexpr uint32_t kAllies = CrcStringConst("Allies");
inline constexpr uint32_t kAxis = CrcStringConst("Axis");

inline std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// A level with the factions Allies and Axis, two slots each (the second of
// each faction closed).
inline CampaignLevelSpec MakeLevel(const std::string& name, uint32_t defaultFaction = kAxis) {
  CampaignLevelSpec level;
  level.name = name;
  level.defaultFaction = defaultFaction;
  level.chapterNumber = 1;
  for (uint32_t faction : {kAllies, kAxis}) {
    CampaignFactionSpec layout;
    layout.hash = faction;
    for (int s = 0; s < 2; ++s) {
      CampaignSlotSpec slot;
      slot.hash = CrcString(0, (name + (faction == kAllies ? "_allies" : "_axis") + std::to_string(s)).c_str());
      slot.valueA = 10 + static_cast<uint32_t>(s);
      slot.valueB = 20 + static_cast<uint32_t>(s);
      slot.closed = s == 1;
      layout.slots.push_back(slot);
    }
    level.factions.push_back(layout);
  }
  return level;
}

// A campaign whose chapter k holds the levels chapterLevels[k]; the last
// `separate` chapters are separate campaigns. Every level has a text (its
// name in English and in German with a "DE:" prefix).
inline CampaignFileSpec MakeCampaign(const std::string& fileName,
                                     const std::vector<std::vector<std::string>>& chapterLevels,
                                     uint32_t separate = 0) {
  CampaignFileSpec layout;
  layout.fileName = fileName;
  layout.separateChapters = separate;
  layout.languages = {"English", "German"};
  uint32_t chapterId = 1;
  for (const auto& names : chapterLevels) {
    CampaignChapterSpec chapter;
    chapter.id = CrcString(0, (fileName + "_chapter" + std::to_string(chapterId++)).c_str());
    for (const auto& name : names) {
      chapter.levels.push_back(MakeLevel(name));
      CampaignTextSpec text;
      text.key = CrcString(0, name.c_str());
      text.perLanguage = {Wide(name), Wide("DE:" + name)};
      layout.texts.push_back(text);
    }
    layout.chapters.push_back(chapter);
  }
  return layout;
}

inline uint32_t Get32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t{b[at]} | (uint32_t{b[at + 1]} << 8) | (uint32_t{b[at + 2]} << 16) | (uint32_t{b[at + 3]} << 24);
}

inline void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Recomputes both body CRCs from the header's counts (clamped to the file)
// and then the header CRC, so that only the structural checks can refuse it.
inline void Reseal(std::vector<uint8_t>& b) {
  CampaignFileHeader h;
  h.Decode(b.data());
  const uint64_t part1 = uint64_t{h.chapterCount} * kChapterRecordSize + uint64_t{h.levelCount} * kLevelRecordSize +
                         uint64_t{h.chapterExtraCount} * kChapterExtraRecordSize +
                         uint64_t{h.factionCount} * kFactionRecordSize + uint64_t{h.slotCount} * kSlotRecordSize;
  const uint64_t part2 = uint64_t{h.textCount} * kCampaignTextSize + uint64_t{h.textExCount} * kCampaignTextExSize +
                         h.textRegionSize;
  const uint64_t room = b.size() - kCampaignHeaderSize;
  const uint64_t p1 = std::min(part1, room);
  const uint64_t p2 = std::min(part2, room - p1);
  h.body1Crc = CrcBuffer(0, p1, b.data() + kCampaignHeaderSize);
  h.body2Crc = CrcBuffer(0, p2, b.data() + kCampaignHeaderSize + p1);
  h.headerCrc = h.ComputeCrc();
  h.Encode(b.data());
}

// File offset of level record `index`.
inline size_t LevelOffset(const std::vector<uint8_t>& b, uint32_t index) {
  CampaignFileHeader h;
  h.Decode(b.data());
  return kCampaignHeaderSize + size_t{h.chapterCount} * kChapterRecordSize + size_t{index} * kLevelRecordSize;
}

}  // namespace campaign_test
