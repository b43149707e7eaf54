#pragma once
// Writes texture packs in the form LoadTexturePack reads, and the waiting
// placeholders a level package's graphics block holds for them. Used by the
// data tools and by tests.
#include <cstdint>
#include <vector>

struct TexturePackSource {
  uint32_t textureId = 0;
  std::vector<uint8_t> pixels;  // the texture's bytes as the renderer takes them
};

// The whole pack: the header sector with the entry table (running on into
// further sectors when it needs to), then each texture zlib-compressed at a
// multiple of 2048 bytes, in the order given; the file is padded to whole
// sectors. Empty pixel lists are stored like any other.
std::vector<uint8_t> BuildTexturePack(const std::vector<TexturePackSource>& textures);

// Recomputes the count check and the table check of a pack's header from its
// bytes (for tools and tests that edit entries). False when the bytes are too
// short to hold the header and its table.
bool SealTexturePackHeader(std::vector<uint8_t>& pack);

// Fills one waiting texture header (20 bytes: kTextureAwaitingPack, data
// offset, lock 0, format, size) and writes the key {uncompressed size,
// texture id} at the start of its region. False when the region does not
// fit in the graphics block or cannot hold the key.
bool WriteTexturePlaceholder(uint8_t* header, uint8_t* graphics, uint32_t graphicsSize, uint32_t dataOffset,
                             uint32_t uncompressedSize, uint32_t textureId, uint32_t format);
