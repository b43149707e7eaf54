// Reads untrusted bits as the navigation's share of the whole-world snapshot
// (the region claims, pass 5), then writes the claims back (pass 4) and checks
// that the stream held at least the pairs that were read.
#include <cstdint>
#include <cstring>
#include <memory>

#include "ai/nav/nav_world.h"
#include "core/debug/log.h"
#include "core/serial/bit_buffer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetLogLevel(LogLevel::Off);
  std::unique_ptr<uint8_t[]> bytes(size > 0 ? new uint8_t[size] : nullptr);
  if (size > 0) std::memcpy(bytes.get(), data, size);
  CBitBuffer stream(bytes.get(), size, false);
  CNavWorld* world = CNavWorld::Get();
  for (int pass = 0; pass < 6; pass += 2) world->Serialize(stream, pass + 1);
  // Pairs are only read from bits that were there.
  if (static_cast<uint64_t>(world->RegionValues().Count()) * 64 > uint64_t{size} * 8) __builtin_trap();
  CBitBuffer out(8 + static_cast<size_t>(world->RegionValues().Count()) * 8);
  world->Serialize(out, 4);
  if (out.GetPosition() != 32u + static_cast<uint32_t>(world->RegionValues().Count()) * 64u) __builtin_trap();
  CNavWorld::Reset(world);
  return 0;
}
