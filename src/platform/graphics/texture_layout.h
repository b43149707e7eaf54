#pragma once
// The shape of a texture in device memory: its kind, size, levels and format,
// and where each level (and each face of a cube map) lies in its bytes.
//
// Flat textures and volumes store their levels one after the other, largest
// first, each level max(1, size >> level) on every axis. A cube map stores
// six faces, each holding all its levels and rounded up to 128 bytes.
// Swizzled and block-compressed textures have power-of-two sizes; linear
// textures have one level, a row pitch that is a multiple of 64 bytes, and
// are flat.
#include <cstdint>
#include <string>

namespace platform {

enum class TextureKind : uint8_t { kFlat = 0, kCube = 1, kVolume = 2 };

inline constexpr uint32_t kMaxTextureEdge = 4096;
inline constexpr uint32_t kMaxVolumeDepth = 1024;
inline constexpr uint32_t kCubeFaceAlign = 128;
inline constexpr uint32_t kCubeFaces = 6;

struct TextureDesc {
  TextureKind kind = TextureKind::kFlat;
  uint32_t width = 1;
  uint32_t height = 1;
  uint32_t depth = 1;   // volumes only; 1 otherwise
  uint32_t levels = 1;  // 1 to the full chain
  uint32_t format = 0;  // device format
  uint32_t pitch = 0;   // bytes per row of level 0; 0 takes the format's own pitch
};

// Where one level (of one face) lies and how it is addressed.
struct TextureLevel {
  uint64_t offset = 0;  // from the texture's first byte
  uint64_t bytes = 0;
  uint32_t width = 0, height = 0, depth = 0;
  uint32_t row_pitch = 0;    // bytes per row (per row of blocks for block formats)
  uint32_t slice_pitch = 0;  // bytes per slice of a volume level
};

// True when `desc` describes a texture the device can hold; `error` (when
// given) says what is wrong otherwise. Fills nothing.
bool CheckTextureDesc(const TextureDesc& desc, std::string* error);

// The row pitch of level 0 as `desc` gives it or as its format has it.
uint32_t TexturePitch(const TextureDesc& desc);

// Bytes of the whole texture (all levels and faces); 0 for an invalid desc.
uint64_t TextureByteSize(const TextureDesc& desc);

// The layout of `level` of `face` (0 unless a cube map). False when the desc
// is invalid or the level or face is out of range.
bool FindTextureLevel(const TextureDesc& desc, uint32_t level, uint32_t face, TextureLevel* out);

// Number of levels of the full chain down to 1 x 1 (x 1).
uint32_t FullChainLevels(uint32_t width, uint32_t height, uint32_t depth);

}  // namespace platform
