// Reads untrusted bytes as a mesh's ".bpc" obstacle file (a record count,
// then 24-byte edges: two ends, a flag word and a height) mounted in a
// package, and places the region it gives. A file that is short, counts too
// many edges or holds a value out of range is refused whole.
#include <cstddef>
#include <cstdint>

#include "ai/nav/nav_world.h"
#include "core/debug/log.h"
#include "core/math/matrix_ops.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetLogLevel(LogLevel::Off);
  CNavWorld* world = CNavWorld::Get();
  {
    const MountedFuzzFile file("crate.bpc", data, size);
    CNavCellRegion* region = nullptr;
    const bool loaded = CNavWorld::LoadMeshCells(world, "crate.msh", "crate", Mat4Identity(), &region);
    if (loaded != (region != nullptr)) __builtin_trap();
  }
  CNavWorld::Reset(world);
  return 0;
}
