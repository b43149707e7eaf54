// Loads untrusted bytes as the level's "level.cell" and, when they load, fills
// the grid and runs the navigation's queries over what was built: region
// look-ups, nearest walls, contours, walks and the push-out. The bytes sit in
// a heap block of exactly their length, so any read past the end shows; the
// world is reset afterwards, so leaks show too.
#include "ai/nav/nav_cell_file.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ai/nav/nav_world.h"
#include "core/debug/log.h"

namespace {

void Query(CNavWorld* world) {
  std::vector<Vector4> points;
  for (int r = 0; r < world->LevelRegionCount() && r < 16; ++r) {
    Vector4 centre;
    world->LevelRegionAt(r)->GetCentre(&centre);
    points.push_back(centre);
  }
  points.push_back(Vector4{0.0f, 0.0f, 0.0f, 1.0f});
  points.push_back(Vector4{1e30f, 0.0f, -1e30f, 1.0f});
  for (size_t i = 0; i < points.size(); ++i) {
    const Vector4& p = points[i];
    CNavRegion* region = CNavWorld::FindRegionAtPoint(world, &p, nullptr, 2.0f);
    CNavCell* cell = nullptr;
    CNavCell* class_cell = nullptr;
    float distance = 0.0f;
    int code = 0;
    CNavWorld::FindNearestPoint(world, region, &p, nullptr, nullptr, &class_cell, &distance, &cell, &code,
                                nullptr, nullptr);
    if (cell != nullptr && cell->Region() != nullptr) {
      CNavCell::StepEdge(world, true, cell->Region(), cell, nullptr, &p);
      CNavCell::StepEdge(world, false, cell->Region(), cell);
      int direction = 0;
      world->CanReachCell(&p, cell, &p, class_cell, 50.0f, true, true, &direction, false);
    }
    const Vector4& q = points[(i + 1) % points.size()];
    CNavCell* hit = nullptr;
    world->TestSegment(&p, &q, &hit, (i & 1) != 0, nullptr, nullptr, nullptr, false, nullptr, nullptr,
                       region);
    world->TestWideSegment(&p, 0.8f, &hit, nullptr, &q);
    Vector4 out;
    world->PushOutOfWalls(&p, 0.5f, &out, region, nullptr, (i & 1) != 0, nullptr, true);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetLogLevel(LogLevel::Off);
  std::unique_ptr<uint8_t[]> bytes(size > 0 ? new uint8_t[size] : nullptr);
  if (size > 0) std::memcpy(bytes.get(), data, size);

  NavCellFile file;
  std::string why;
  if (ReadCellFile(bytes.get(), size, &file, &why)) {
    std::vector<std::string> findings;
    CheckCellFile(file, &findings, size < 4096);
    DumpCellFile(file);
  }
  CNavWorld* world = CNavWorld::Get();
  if (world->LoadCellFileFromMemory(bytes.get(), size) == CNavWorld::kLoaded) {
    CNavWorld::BuildLevelData(world);
    Query(world);
  }
  CNavWorld::Reset(world);
  return 0;
}
