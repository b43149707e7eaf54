// Finds paths between untrusted points (any floats, also not finite ones)
// over a small level of three rooms, a doorway and an obstacle, through the
// region graph and the road graph, and bends them round an untrusted zone:
// every search ends, and a path found starts and ends where it was asked.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "ai/ai_graph_pools.h"
#include "ai/nav/nav_outlines.h"
#include "ai/nav/nav_world.h"
#include "content/nav_source.h"
#include "core/debug/log.h"
#include "core/math/matrix_ops.h"
#include "fuzz_support.h"

namespace {

// Level text that NavFindPathBuildLevel compiles once and every search then runs on. A and B meet
// along x = 10, where the edges starting at a wall corner (z 0 to 4 and 6 to 10) are closed,
// leaving a doorway from z 4 to 6. B and C share the whole x = 20 side.
constexpr const char* kNavFindPathLevel = R"(
region A
  corner 0 0
  corner 10 0 wall
  corner 10 4
  corner 10 6 wall
  corner 10 10
  corner 0 10
end
region B
  corner 10 0
  corner 20 0
  corner 20 10
  corner 10 10
  corner 10 6
  corner 10 4
end
region C height 1.5 flags 0x4
  corner 20 0
  corner 30 0
  corner 30 10
  corner 20 10
end
outline box
  corner -1 -1
  corner 1 -1
  corner 1 1
  corner -1 1
end
)";

void NavFindPathBuildLevel() {
  std::vector<uint8_t> cells;
  std::vector<NavOutlineSource> outlines;
  std::string error;
  CompileNavSource(kNavFindPathLevel, "fuzz", &cells, &outlines, &error);
  CNavWorld* world = CNavWorld::Get();
  world->LoadCellFileFromMemory(cells.data(), cells.size());
  // The outline only borrows a pointer to these bytes, so they are static and outlive the call.
  static std::vector<uint8_t> edges;
  edges = NavOutlineEdgeBytes(outlines[0]);
  const NavOutline outline{outlines[0].key, static_cast<int32_t>(outlines[0].edges.size()), edges.data()};
  Matrix44 at = *Mat4Identity();
  // Row 3 holds the translation: the box of half-width 1 lands in B, covering x 14 to 16 and z 1
  // to 3.
  at.At(3, 0) = 15.0f;
  at.At(3, 2) = 2.0f;
  CNavWorld::CreateObstacleRegion(world, &outline, &at, 1, 0.0f);
  CNavWorld::BuildLevelData(world);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetLogLevel(LogLevel::Off);
  // The static initializer runs once per process, creating the pools before the level is built;
  // later inputs reuse both.
  static const bool built = [] {
    CAIGraphPools::Get().CreateForLevel(0);
    NavFindPathBuildLevel();
    return true;
  }();
  (void)built;
  const Vector4 a{FuzzFloatAt(data, size, 0), FuzzFloatAt(data, size, 1), FuzzFloatAt(data, size, 2), 1.0f};
  const Vector4 b{FuzzFloatAt(data, size, 3), FuzzFloatAt(data, size, 4), FuzzFloatAt(data, size, 5), 1.0f};
  // Floats 0 to 5 fill bytes 0 to 23, so the option byte takes the place of float 6 and the zone
  // starts at float 7. For example, 0x11 picks graph 1 and a capsule.
  const uint8_t options = size > 24 ? data[24] : 0;
  CNavPath path;
  const uint32_t graph = options & 1;
  const uint32_t result =
      CNavWorld::FindPath(&CNavSearchParams::Get(), &a, &path, nullptr, (options & 2) != 0, (options & 4) != 0,
                          nullptr, nullptr, graph == 1 ? 5.0f : 0.0f, graph, (options & 8) != 0, nullptr, nullptr, &b);
  if (result > 2) __builtin_trap();
  if (result != 0) {
    const Vector3 first = path.points.Head()->value.position, last = path.points.Tail()->value.position;
    // Height is not compared. NaN differs from itself, so a path reported for a NaN x or z traps
    // too.
    if (first.x != a.x || first.z != a.z || last.x != b.x || last.z != b.z) __builtin_trap();
    CList<CNavAvoidZone> zones;
    CNavAvoidZone zone;
    zone.kind = (options & 16) != 0 ? CNavAvoidZone::kCapsule : CNavAvoidZone::kSphere;
    zone.position = Vector3{FuzzFloatAt(data, size, 7), FuzzFloatAt(data, size, 8), FuzzFloatAt(data, size, 9)};
    zone.direction = Vector3{FuzzFloatAt(data, size, 10), FuzzFloatAt(data, size, 11), FuzzFloatAt(data, size, 12)};
    zone.radius = FuzzFloatAt(data, size, 13);
    zones.PushBack(zone);
    CNavWorld::AvoidZones(&CNavSearchParams::Get(), &path, zones);
  }
  // Runs whether or not a path was found.
  CNavPath::Release(&path);
  return 0;
}
