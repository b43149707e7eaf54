#pragma once
// Texture packs ("main.tex", "campaign.tex"): the pixel data of the textures a
// level package's graphics block reserves room for, each texture one zlib
// stream.
//
// File (32-bit little-endian integers): version 2; entry count n; the
// CrcBuffer of the 4 count bytes as stored; the CrcBuffer of the n x 20-byte
// entry table; the table from offset 16 (running on past the first 2048-byte
// sector when n x 20 > 2032); then the compressed textures, each at a
// multiple of 2048. Entry: uncompressed size, texture id, file offset,
// compressed size, CrcBuffer of the compressed bytes.
//
// A texture header of the package (section 1, 20 bytes: common word, data
// offset into the graphics block, lock, format, size) waits for pack data
// when its common word is kTextureAwaitingPack; its region then begins with
// the key {uncompressed size, texture id}. Loading inflates each entry into
// every waiting region that carries its key and marks the header
// kTextureFilled.
#include <cstdint>

inline constexpr uint32_t kTexturePackVersion = 2;
inline constexpr uint32_t kTexturePackSector = 2048;
inline constexpr uint32_t kTexturePackTableOffset = 16;
inline constexpr uint32_t kTexturePackTableInSector = kTexturePackSector - kTexturePackTableOffset;  // 2032
inline constexpr uint32_t kTexturePackEntryBytes = 20;
inline constexpr uint32_t kTextureHeaderBytes = 20;
inline constexpr uint32_t kTextureAwaitingPack = 0x00042711u;
inline constexpr uint32_t kTextureFilled = 0x00042710u;

// Where a pack's textures go: the package's texture headers (section 1) and
// its graphics block, as plain regions.
struct TexturePackTarget {
  uint8_t* headers = nullptr;  // headerCount records of kTextureHeaderBytes
  uint32_t headerCount = 0;
  uint8_t* graphics = nullptr;
  uint32_t graphicsSize = 0;
};

enum class TexturePackResult {
  kLoaded,
  kMissing,         // no such file, or it is empty
  kBadHeader,       // wrong version or count check
  kBadTable,        // the table does not fit in the file, or its check fails
  kBadEntry,        // a matched entry lies outside the file or its region outside the graphics block
  kBadData,         // the compressed bytes of a matched entry fail their check
  kReadFailed,      // a read could not be started
};

// Reads the pack at `path` (through the asynchronous file layer; a failed
// open of a "D:" path reports a disk error there) and fills every waiting
// texture whose key one of its entries carries. Each texture is read while
// the one before is verified and inflated. With `inflate` false the matched
// entries are only read and verified. A texture whose checked data do not
// inflate to exactly its size keeps its placeholder and is logged; the others
// still load. On failure the headers already filled stay filled and the
// others keep their placeholder. Reports progress to the
// loading screen as fractions of its current phase.
TexturePackResult LoadTexturePackFrom(const char* path, bool inflate, const TexturePackTarget& target);
// The same, as a success flag.
bool LoadTexturePack(const char* path, bool inflate, const TexturePackTarget& target);

const char* TexturePackResultText(TexturePackResult result);
