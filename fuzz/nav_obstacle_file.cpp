// Reads untrusted bytes as a mesh's ".bpc" obstacle file (a record count,
// then 24-byte edges: two ends, a flag word and a height) mounted in a
// package, and places the region it gives. A file that is short, counts too
// many edges or holds a value out of range is refused whole.
#include <cstddef>
#include <cstdint>
#include <string>

#include "ai/nav/nav_world.h"
#include "core/debug/log.h"
#include "core/files/package_chain.h"
#include "core/math/matrix_ops.h"
#include "core/text/crc_string.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetLogLevel(LogLevel::Off);
  std::string bytes(reinterpret_cast<const char*>(data), size);
  PackageEntry entry{CrcString(0, "crate.bpc"), static_cast<uint32_t>(bytes.size()),
                     reinterpret_cast<uint8_t*>(bytes.data())};
  PackageDirectory directory{1, &entry};
  MountPackage(&directory);
  CNavWorld* world = CNavWorld::Get();
  CNavCellRegion* region = nullptr;
  const bool loaded = CNavWorld::LoadMeshCells(world, "crate.msh", "crate", Mat4Identity(), &region);
  if (loaded != (region != nullptr)) __builtin_trap();
  UnmountPackage(&directory);
  CNavWorld::Reset(world);
  return 0;
}
