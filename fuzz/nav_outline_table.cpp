// Installs untrusted bytes as a level package image's table of navigation
// outlines and builds an obstacle region from every outline it accepts.
//
// Input: u32 table offset, i32 entry count, u32 relocation-table offset, i32
// relocation count (little-endian), then the image. The relocation table must
// check (as a package load checks it) before the outline table is read.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "ai/nav/nav_outlines.h"
#include "ai/nav/nav_world.h"
#include "core/debug/log.h"
#include "core/math/matrix_ops.h"
#include "foundation/level/package_format.h"
#include "foundation/level/package_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetLogLevel(LogLevel::Off);
  if (size < 16) return 0;
  const uint32_t table = LoadLE32(data);
  const int32_t count = static_cast<int32_t>(LoadLE32(data + 4));
  const uint32_t relocations = LoadLE32(data + 8);
  const int32_t relocation_count = static_cast<int32_t>(LoadLE32(data + 12));
  const size_t image_size = size - 16;
  std::unique_ptr<uint8_t[]> image_bytes(image_size > 0 ? new uint8_t[image_size] : nullptr);
  if (image_size > 0) std::memcpy(image_bytes.get(), data + 16, image_size);
  PackageImage image;
  image.Attach(image_bytes.get(), static_cast<uint32_t>(image_size));
  std::string error;
  if (image.LoadRelocations(relocations, relocation_count, &error) && SetNavOutlines(image, table, count)) {
    CNavWorld* world = CNavWorld::Get();
    for (int i = 0; i < NavOutlineCount(); ++i) {
      CNavCellRegion* region = CNavWorld::CreateObstacleRegion(world, NavOutlineAt(i), Mat4Identity(),
                                                               static_cast<uint32_t>(i), 0.5f);
      const Vector4 origin{0.0f, 0.0f, 0.0f, 1.0f};
      if (region != nullptr) {
        region->BlocksPoint(&origin, 1, 0, false);
        region->PlaceAt(&origin);
      }
    }
    FindNavOutline(size >= 20 ? LoadLE32(data + 16) : 0);
  }
  CNavWorld::Reset(CNavWorld::Get());
  if (NavOutlineCount() != 0) __builtin_trap();
  return 0;
}
