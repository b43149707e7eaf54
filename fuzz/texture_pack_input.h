#pragma once
// The texture-pack reader as the pack fuzz targets feed it: a pack file on
// the disc filling a package made from the input itself, whose waiting
// textures carry the keys of the first entries of the input's table, so that
// matched entries are read, verified and inflated.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "app/level/texture_pack.h"
#include "fuzz_support.h"
#include "platform/fs/drives.h"

namespace texture_fuzz {

inline const std::string& DiscRoot() { return FuzzScratchFolder("tex"); }

inline uint32_t Get32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
inline void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

constexpr uint32_t kSlots = 8;
constexpr uint32_t kSlotBytes = 32768;

}  // namespace texture_fuzz

// Runs one input through the reader (the target's body).
inline int FeedTexturePack(const uint8_t* data, size_t size) {
  using namespace texture_fuzz;
  platform::Drives().SetRoot('D', DiscRoot());
  WriteFuzzFile(DiscRoot(), "fuzz.tex", data, size);
  std::vector<uint8_t> headers((kSlots + 1) * kTextureHeaderBytes, 0);
  std::vector<uint8_t> graphics(kSlots * kSlotBytes, 0);
  for (uint32_t k = 0; k < kSlots; ++k) {
    const size_t at = kTexturePackTableOffset + size_t{k} * kTexturePackEntryBytes;
    if (at + 8 > size) break;
    uint8_t* header = &headers[k * kTextureHeaderBytes];
    Put32(header, kTextureAwaitingPack);
    Put32(header + 4, k * kSlotBytes);
    Put32(&graphics[k * kSlotBytes], Get32(data + at));
    Put32(&graphics[k * kSlotBytes + 4], Get32(data + at + 4));
  }
  // One header whose region lies at the block's very end.
  Put32(&headers[kSlots * kTextureHeaderBytes], kTextureAwaitingPack);
  Put32(&headers[kSlots * kTextureHeaderBytes + 4], static_cast<uint32_t>(graphics.size()) - 8);

  TexturePackTarget target{headers.data(), kSlots + 1, graphics.data(),
                           static_cast<uint32_t>(graphics.size())};
  LoadTexturePackFrom("D:\\fuzz.tex", false, target);
  LoadTexturePackFrom("D:\\fuzz.tex", true, target);
  return 0;
}
