/*
 * Lays textures out as one pack image in memory: a header and entry table padded to whole sectors,
 * then each texture's zlib data starting on a sector boundary. BuildTexturePack appends the data
 * and fills the matching entry as it goes, and seals the header last because the table check
 * covers the finished entries. SealTexturePackHeader also works alone on a pack whose entries were
 * edited. WriteTexturePlaceholder is separate and fills buffers the caller owns.
 */
#include "content/texture_pack_writer.h"

#include <zlib.h>

#include "app/level/texture_pack.h"
#include "core/text/crc_string.h"

namespace {

void WriterPut32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// An exact multiple stays as it is: with 2048-byte sectors, 2048 stays 2048 and 2049 becomes 4096.
size_t WriterRoundUpToSector(size_t n) { return (n + kTexturePackSector - 1) / kTexturePackSector * kTexturePackSector; }

std::vector<uint8_t> Compress(const std::vector<uint8_t>& bytes) {
  // compressBound gives the worst case, so the output always has room; compress2 then sets length
  // to the real size, which trims the vector.
  uLongf length = compressBound(static_cast<uLong>(bytes.size()));
  std::vector<uint8_t> out(length);
  // data() of an empty vector may be null, so zlib gets the address of a real byte with length 0.
  const uint8_t empty = 0;
  compress2(out.data(), &length, bytes.empty() ? &empty : bytes.data(), static_cast<uLong>(bytes.size()),
            Z_BEST_COMPRESSION);
  out.resize(length);
  return out;
}

}  // namespace

std::vector<uint8_t> BuildTexturePack(const std::vector<TexturePackSource>& textures) {
  const size_t count = textures.size();
  const size_t tableEnd = kTexturePackTableOffset + count * kTexturePackEntryBytes;
  std::vector<uint8_t> pack(WriterRoundUpToSector(tableEnd), 0);
  WriterPut32(pack.data(), kTexturePackVersion);
  WriterPut32(pack.data() + 4, static_cast<uint32_t>(count));
  for (size_t i = 0; i < count; ++i) {
    const std::vector<uint8_t> compressed = Compress(textures[i].pixels);
    // Already on a sector boundary, since every resize of the pack rounds up.
    const size_t offset = pack.size();
    pack.resize(WriterRoundUpToSector(offset + compressed.size()), 0);
    std::copy(compressed.begin(), compressed.end(), pack.begin() + static_cast<std::ptrdiff_t>(offset));
    // Taken after the resize, which may move the pack's bytes.
    uint8_t* entry = pack.data() + kTexturePackTableOffset + i * kTexturePackEntryBytes;
    WriterPut32(entry, static_cast<uint32_t>(textures[i].pixels.size()));
    WriterPut32(entry + 4, textures[i].textureId);
    WriterPut32(entry + 8, static_cast<uint32_t>(offset));
    WriterPut32(entry + 12, static_cast<uint32_t>(compressed.size()));
    WriterPut32(entry + 16, CrcBuffer(0, compressed.size(), compressed.data()));
  }
  SealTexturePackHeader(pack);
  return pack;
}

bool SealTexturePackHeader(std::vector<uint8_t>& pack) {
  if (pack.size() < kTexturePackTableOffset) return false;
  const uint32_t count = uint32_t{pack[4]} | uint32_t{pack[5]} << 8 | uint32_t{pack[6]} << 16 | uint32_t{pack[7]} << 24;
  // The 64-bit product keeps a huge count from wrapping round and passing the size test.
  const uint64_t tableSize = uint64_t{count} * kTexturePackEntryBytes;
  if (kTexturePackTableOffset + tableSize > pack.size()) return false;
  WriterPut32(pack.data() + 8, CrcBuffer(0, 4, pack.data() + 4));
  WriterPut32(pack.data() + 12, CrcBuffer(0, static_cast<size_t>(tableSize), pack.data() + kTexturePackTableOffset));
  return true;
}

bool WriteTexturePlaceholder(uint8_t* header, uint8_t* graphics, uint32_t graphicsSize, uint32_t dataOffset,
                             uint32_t uncompressedSize, uint32_t textureId, uint32_t format) {
  if (!header || !graphics || uncompressedSize < 8) return false;
  // Summed in 64 bits: 0xFFFFFFF0 + 32 would wrap to 16 and seem to fit.
  if (uint64_t{dataOffset} + uncompressedSize > graphicsSize) return false;
  WriterPut32(header, kTextureAwaitingPack);
  WriterPut32(header + 4, dataOffset);
  WriterPut32(header + 8, 0);
  WriterPut32(header + 12, format);
  WriterPut32(header + 16, uncompressedSize);
  WriterPut32(graphics + dataOffset, uncompressedSize);
  WriterPut32(graphics + dataOffset + 4, textureId);
  return true;
}
