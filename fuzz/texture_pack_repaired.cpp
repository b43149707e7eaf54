// The texture-pack target with the pack's checks made to hold for the
// mutated bytes: the version, the count check, each entry's CRC over its
// compressed data and the entry table's CRC, so that mutations reach the
// matching, the bounds checks and the inflation behind them.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/level/texture_pack.h"
#include "core/text/crc_string.h"
#include "texture_pack_input.h"

namespace {

uint32_t TexturePackRepairedCrc(const std::vector<uint8_t>& bytes, uint64_t offset, uint64_t size) {
  if (offset > bytes.size() || size > bytes.size() - offset) return 0;
  return CrcBuffer(0, static_cast<size_t>(size), bytes.data() + offset);
}

void TexturePackRepairedRepair(std::vector<uint8_t>& bytes) {
  using texture_fuzz::Get32;
  using texture_fuzz::Put32;
  if (bytes.size() < kTexturePackTableOffset) return;
  Put32(bytes.data(), kTexturePackVersion);
  Put32(bytes.data() + 8, CrcBuffer(0, 4, bytes.data() + 4));
  const uint64_t count = Get32(bytes.data() + 4);
  uint64_t entries = 0;
  for (; entries < count; ++entries) {
    const uint64_t at = kTexturePackTableOffset + entries * kTexturePackEntryBytes;
    if (at + kTexturePackEntryBytes > bytes.size()) break;
    uint8_t* entry = bytes.data() + at;
    Put32(entry + 16, TexturePackRepairedCrc(bytes, Get32(entry + 8), Get32(entry + 12)));
  }
  if (entries == count)
    Put32(bytes.data() + 12, TexturePackRepairedCrc(bytes, kTexturePackTableOffset, count * kTexturePackEntryBytes));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes(data, data + size);
  TexturePackRepairedRepair(bytes);
  return FeedTexturePack(bytes.data(), bytes.size());
}
