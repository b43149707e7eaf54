// The campaign file target with its checksums repaired before reading: the
// header, both body parts, each level's preview block, the language table
// and the chosen language blocks, and the first preview images get the CRCs
// of the mutated bytes, so that mutations reach the parsers behind the checks.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "campaign_file_input.h"
#include "core/text/crc_string.h"
#include "foundation/profile/campaign_file.h"

namespace {

uint32_t Crc(const std::vector<uint8_t>& bytes, uint64_t offset, uint64_t size) {
  if (offset > bytes.size() || size > bytes.size() - offset) return 0;
  return CrcBuffer(0, static_cast<size_t>(size), bytes.data() + offset);
}

void Repair(std::vector<uint8_t>& bytes) {
  if (bytes.size() < kCampaignHeaderSize) return;
  CampaignFileHeader h;
  h.Decode(bytes.data());
  const uint64_t body = kCampaignHeaderSize;
  const uint64_t levels = body + uint64_t{h.chapterCount} * kChapterRecordSize;
  // Each level record's preview block first: the records lie in the body.
  for (uint64_t i = 0; i < h.levelCount && i < 256; ++i) {
    const uint64_t at = levels + i * kLevelRecordSize;
    if (at + kLevelRecordSize > bytes.size()) break;
    LevelRecord level;
    level.Decode(bytes.data() + at);
    level.extraCrc = Crc(bytes, level.extraOffset, level.extraSize);
    level.Encode(bytes.data() + at);
  }
  const uint64_t part1 =
      uint64_t{h.chapterCount} * kChapterRecordSize + uint64_t{h.levelCount} * kLevelRecordSize +
      uint64_t{h.chapterExtraCount} * kChapterExtraRecordSize +
      uint64_t{h.factionCount} * kFactionRecordSize + uint64_t{h.slotCount} * kSlotRecordSize;
  const uint64_t part2 = uint64_t{h.textCount} * kCampaignTextSize +
                         uint64_t{h.textExCount} * kCampaignTextExSize + h.textRegionSize;
  h.body1Crc = Crc(bytes, body, part1);
  h.body2Crc = Crc(bytes, body + part1, part2);
  for (uint64_t i = 0; i < h.languageCount && i < 64; ++i) {
    const uint64_t at = uint64_t{h.languageTableOffset} + i * kLanguageRecordSize;
    if (at + kLanguageRecordSize > bytes.size()) break;
    CampaignLanguageRecord language;
    language.Decode(bytes.data() + at);
    language.crc = Crc(bytes, language.offset, language.size);
    language.Encode(bytes.data() + at);
  }
  h.languageTableCrc = Crc(bytes, h.languageTableOffset, uint64_t{h.languageCount} * kLanguageRecordSize);
  h.firstImageCrc = Crc(bytes, h.firstImageOffset, h.PreviewImageSize() * h.levelCount);
  h.headerCrc = h.ComputeCrc();
  h.Encode(bytes.data());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes(data, data + size);
  Repair(bytes);
  return FeedCampaignFile(bytes.data(), bytes.size());
}
