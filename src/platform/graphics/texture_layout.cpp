/*
 * Works out how many bytes a texture takes and where each level and face starts. CheckTextureDesc
 * is the gate: the size and offset queries call it first, which lets them use the format lookup
 * without a null test. LevelShape gives the pitches and bytes of one level and FaceBytes sums them
 * over the chain. A level's offset is then the whole faces before it plus the earlier levels of
 * its own face. Nothing is cached, so each query walks the levels again.
 */
#include "platform/graphics/texture_layout.h"

#include <cstdio>

#include "platform/graphics/device_formats.h"
#include "platform/graphics/texture_error.h"

namespace platform {

namespace {

bool LayoutIsPowerOfTwo(uint32_t v) { return v != 0 && (v & (v - 1)) == 0; }

// Halving stops at 1: an edge of 8 at level 5 gives 1, not 0. The shift needs `level` below 32,
// which a checked desc ensures with its 13 levels at most.
uint32_t Shrink(uint32_t v, uint32_t level) { return (v >> level) ? (v >> level) : 1; }

// Bytes of one level (of one face) and its pitches.
void LevelShape(const TextureDesc& desc, const FormatInfo& info, uint32_t level, TextureLevel* out) {
  out->width = Shrink(desc.width, level);
  out->height = Shrink(desc.height, level);
  out->depth = desc.kind == TextureKind::kVolume ? Shrink(desc.depth, level) : 1;
  if (info.storage == FormatStorage::kBlock) {
    // A partly filled block counts as a whole one: a 2 x 2 level is one block, so with 8-byte
    // blocks it still takes 8 bytes.
    const uint32_t across = (out->width + 3) / 4, down = (out->height + 3) / 4;
    out->row_pitch = across * info.block_bytes;
    out->slice_pitch = out->row_pitch * down;
  } else if (info.storage == FormatStorage::kLinear) {
    out->row_pitch = TexturePitch(desc);
    out->slice_pitch = out->row_pitch * out->height;
  } else {
    out->row_pitch = info.bits / 8 * out->width;
    out->slice_pitch = out->row_pitch * out->height;
  }
  // Widened before the multiplication because a volume can pass 32 bits: 4096 x 4096 x 512 at one
  // byte a texel is 2^33 bytes.
  out->bytes = uint64_t{out->slice_pitch} * out->depth;
}

// A 16 x 16 cube face with five levels of 8-byte blocks sums to 128 + 32 + 8 + 8 + 8 = 184 bytes
// and is rounded up to 256.
uint64_t FaceBytes(const TextureDesc& desc, const FormatInfo& info) {
  uint64_t total = 0;
  for (uint32_t level = 0; level < desc.levels; ++level) {
    TextureLevel shape;
    LevelShape(desc, info, level, &shape);
    total += shape.bytes;
  }
  if (desc.kind == TextureKind::kCube) total = (total + kCubeFaceAlign - 1) / kCubeFaceAlign * kCubeFaceAlign;
  return total;
}

}  // namespace

// Counts the halvings that bring the largest edge to 1, plus the first level: 256 x 64 gives 9 and
// 4096 gives 13.
uint32_t FullChainLevels(uint32_t width, uint32_t height, uint32_t depth) {
  uint32_t largest = width > height ? width : height;
  if (depth > largest) largest = depth;
  uint32_t levels = 1;
  while (largest > 1) {
    largest >>= 1;
    ++levels;
  }
  return levels;
}

bool CheckTextureDesc(const TextureDesc& desc, std::string* error) {
  const FormatInfo* info = FindFormatInfo(desc.format);
  if (!info) return TextureError(error, "unknown device format 0x%X", desc.format);
  if (desc.width == 0 || desc.height == 0 || desc.width > kMaxTextureEdge || desc.height > kMaxTextureEdge)
    return TextureError(error, "size %u x %u outside 1..4096", desc.width, desc.height);
  const bool volume = desc.kind == TextureKind::kVolume;
  // An enum class variable can hold a number that none of its names has, for instance after a
  // cast, so the kind is tested too.
  if (desc.kind != TextureKind::kFlat && desc.kind != TextureKind::kCube && !volume)
    return TextureError(error, "unknown texture kind %u", static_cast<uint32_t>(desc.kind));
  if (volume ? (desc.depth == 0 || desc.depth > kMaxVolumeDepth) : desc.depth != 1)
    return TextureError(error, "depth %u for a texture of this kind", desc.depth);
  if (desc.kind == TextureKind::kCube && desc.width != desc.height)
    return TextureError(error, "cube map faces of %u x %u are not square", desc.width, desc.height);
  if (desc.levels == 0 || desc.levels > FullChainLevels(desc.width, desc.height, volume ? desc.depth : 1))
    return TextureError(error, "%u levels for a texture of this size", desc.levels);
  if (info->storage == FormatStorage::kLinear) {
    if (desc.kind != TextureKind::kFlat)
      return TextureError(error, "linear format 0x%X in a cube map or volume", desc.format);
    if (desc.levels != 1) return TextureError(error, "linear texture with %u levels", desc.levels);
    const uint32_t least = RowPitch(desc.format, desc.width);
    // A pitch of 0 passes, as TexturePitch then takes the format's own. The upper bound is the
    // largest pitch the header's 8-bit field can store.
    if (desc.pitch != 0 && (desc.pitch < least || desc.pitch % 64 != 0 || desc.pitch > 256 * 64))
      return TextureError(error, "pitch %u for a row of %u bytes (a multiple of 64 up to 16384)", desc.pitch,
                          least);
  } else {
    if (!LayoutIsPowerOfTwo(desc.width) || !LayoutIsPowerOfTwo(desc.height) || !LayoutIsPowerOfTwo(desc.depth))
      return TextureError(error, "swizzled or block texture of %u x %u is not a power of two", desc.width,
                          desc.height);
    if (info->storage == FormatStorage::kBlock && volume)
      return TextureError(error, "block format 0x%X in a volume", desc.format);
  }
  return true;
}

// A pitch set on a swizzled or block desc is ignored. The desc is not checked here; that is up to
// the caller.
uint32_t TexturePitch(const TextureDesc& desc) {
  if (IsLinearFormat(desc.format) && desc.pitch != 0) return desc.pitch;
  return RowPitch(desc.format, desc.width);
}

uint64_t TextureByteSize(const TextureDesc& desc) {
  if (!CheckTextureDesc(desc, nullptr)) return 0;
  const FormatInfo& info = *FindFormatInfo(desc.format);
  const uint64_t face = FaceBytes(desc, info);
  return desc.kind == TextureKind::kCube ? face * kCubeFaces : face;
}

// `out` stays untouched when the call is refused. A flat texture or volume counts as having the
// single face 0.
bool FindTextureLevel(const TextureDesc& desc, uint32_t level, uint32_t face, TextureLevel* out) {
  if (!CheckTextureDesc(desc, nullptr) || level >= desc.levels) return false;
  if (face >= (desc.kind == TextureKind::kCube ? kCubeFaces : 1u)) return false;
  const FormatInfo& info = *FindFormatInfo(desc.format);
  // With the 256-byte cube faces of the example at FaceBytes, level 1 of face 2 starts at 2 * 256
  // + 128 = 640.
  uint64_t offset = face * FaceBytes(desc, info);
  for (uint32_t l = 0; l < level; ++l) {
    TextureLevel before;
    LevelShape(desc, info, l, &before);
    offset += before.bytes;
  }
  LevelShape(desc, info, level, out);
  out->offset = offset;
  return true;
}

}  // namespace platform
