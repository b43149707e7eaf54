// Feeds arbitrary bytes to the graphics device's texture helpers: the first
// 20 bytes are a texture header, the rest its texels. A header that decodes
// has every level of every face decoded to ARGB, and its swizzled levels
// unswizzled and swizzled back, which must give the same bytes. The same
// bytes also go, as raw blocks, through the DXT decoder and the unswizzle,
// at sizes taken from the header bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/graphics/device_formats.h"
#include "platform/graphics/swizzle.h"
#include "platform/graphics/texel_decode.h"
#include "platform/graphics/texture_header.h"

namespace {

using namespace platform;

void DecodeWholeTexture(const TextureHeader& header, const uint8_t* texels, size_t size) {
  TextureDesc desc;
  std::string error;
  if (!DecodeTextureHeaderFor(header, size, &desc, &error)) return;
  uint32_t palette[256];
  for (uint32_t i = 0; i < 256; ++i) palette[i] = i * 0x01010101u;
  const uint32_t faces = desc.kind == TextureKind::kCube ? kCubeFaces : 1;
  const FormatInfo& info = *FindFormatInfo(desc.format);
  std::vector<uint32_t> argb;
  for (uint32_t face = 0; face < faces; ++face) {
    for (uint32_t level = 0; level < desc.levels; ++level) {
      if (!DecodeTextureLevel(desc, level, face, texels, size, palette, &argb, &error)) std::abort();
      TextureLevel shape;
      if (!FindTextureLevel(desc, level, face, &shape)) std::abort();
      if (info.storage != FormatStorage::kSwizzled) continue;
      const uint32_t n = info.bits / 8;
      const uint32_t row = shape.width * n, slice = row * shape.height;
      std::vector<uint8_t> linear(size_t{slice} * shape.depth);
      std::vector<uint8_t> again(shape.bytes);
      const uint8_t* level_bytes = texels + shape.offset;
      if (!UnswizzleBox(level_bytes, shape.bytes, linear.data(), linear.size(), row, slice, shape.width,
                        shape.height, shape.depth, n))
        std::abort();
      if (!SwizzleBox(linear.data(), linear.size(), row, slice, again.data(), again.size(), shape.width,
                      shape.height, shape.depth, n))
        std::abort();
      for (size_t i = 0; i < again.size(); ++i)
        if (again[i] != level_bytes[i]) std::abort();
    }
  }
}

void DecodeRawBlocks(const uint8_t* control, const uint8_t* texels, size_t size) {
  static constexpr uint32_t kDxt[3] = {device_format::kDxt1, device_format::kDxt3, device_format::kDxt5};
  const uint32_t width = 1u + control[1], height = 1u + control[2];
  std::vector<uint32_t> out(size_t{width} * height);
  DecodeDxt(kDxt[control[0] % 3], texels, size, width, height, out.data(), out.size(), width);

  const uint32_t w = 1u << (control[3] & 7), h = 1u << (control[4] & 7), n = 1u << (control[5] % 5);
  std::vector<uint8_t> linear(size_t{w} * h * n);
  UnswizzleRect(texels, size, linear.data(), linear.size(), w * n, w, h, n);
  ExpandPalette(texels, size, reinterpret_cast<const uint32_t*>(linear.data()), linear.size() / 4, out.data(),
                out.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kTextureHeaderSize) return 0;
  const TextureHeader header = ReadTextureHeader(data);
  // The texels in a block of their own, so that reading past them is caught.
  const std::vector<uint8_t> texels(data + kTextureHeaderSize, data + size);
  DecodeWholeTexture(header, texels.data(), texels.size());
  DecodeRawBlocks(data, texels.data(), texels.size());
  return 0;
}
