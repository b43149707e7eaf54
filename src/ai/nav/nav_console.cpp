/*
 * Answers typed questions about the navigation world with printed text. The handlers that take
 * coordinates read them through ReadPoint before they touch CNavWorld, and print a usage line when
 * one does not parse. At and Segment first turn their point into a region and hand that region on
 * to the wall search. Path works through the shared CNavSearchParams query and holds a CNavPath
 * that it must release. RegisterNavConsoleCommands ties the command names to the handlers.
 */
#include "ai/nav/nav_console.h"

#include <cstring>

#include "ai/nav/nav_outlines.h"
#include "ai/nav/nav_world.h"
#include "core/debug/console.h"
#include "core/text/crc_string.h"
#include "world/world_services.h"

namespace {

// Reads three consecutive arguments from index first, so a second point begins at 4. The output is
// written only after all three have parsed; on failure the caller's point stays as it was.
bool ReadPoint(CConsole& console, int first, Vector4* point) {
  float x = 0.0f, y = 0.0f, z = 0.0f;
  if (!console.GetArgFloat(first, x) || !console.GetArgFloat(first + 1, y) ||
      !console.GetArgFloat(first + 2, z))
    return false;
  *point = Vector4{x, y, z, 1.0f};
  return true;
}

// The region's position in "level.cell", or -1 for an obstacle region.
int FilePosition(const CNavWorld* world, const CNavRegion* region) {
  // Matches by pointer, one pass over the level regions for each call.
  for (int i = 0; i < world->LevelRegionCount(); ++i)
    if (world->LevelRegionAt(i) == region) return i;
  return -1;
}

void Info(CConsole& console, uint32_t) {
  const CNavWorld* world = CNavWorld::Get();
  console.Print("navigation: %d regions, %d cells, %d obstacles, %d outlines, grid %gx%g",
                world->LevelRegionCount(), world->LevelCellCount(), world->ObstacleRegions().Count(),
                NavOutlineCount(), static_cast<double>(world->ExtentX()),
                static_cast<double>(world->ExtentZ()));
}

void At(CConsole& console, uint32_t) {
  Vector4 point;
  if (!ReadPoint(console, 1, &point)) {
    console.Print("usage: Nav.At X Y Z");
    return;
  }
  CNavWorld* world = CNavWorld::Get();
  // The last argument has the value of kNavRegionTolerance, the height tolerance of region
  // searches by point.
  CNavRegion* region = CNavWorld::FindRegionAtPoint(world, &point, nullptr, 2.0f);
  if (region == nullptr) {
    console.Print("Nav.At (%g, %g, %g): no region", static_cast<double>(point.x),
                  static_cast<double>(point.y), static_cast<double>(point.z));
    return;
  }
  console.Print("Nav.At (%g, %g, %g): region 0x%08X (#%d, flags 0x%X)", static_cast<double>(point.x),
                static_cast<double>(point.y), static_cast<double>(point.z), region->GetId(),
                FilePosition(world, region), region->Flags());
  float distance = 0.0f;
  CNavCell* wall = nullptr;
  // Starts at 2, the class ClassifyPoint gives when no wall applies, so the line for no wall has a
  // defined number to print.
  int code = 2;
  CNavWorld::FindNearestPoint(world, region, &point, nullptr, nullptr, nullptr, &distance, &wall, &code,
                              nullptr, nullptr);
  if (wall == nullptr)
    console.Print("Nav.At: no wall, class %d", code);
  else
    console.Print("Nav.At: nearest wall 0x%08X (cell %d, flags 0x%04X) at %.3f, class %d", wall->Id(),
                  wall->Index(), wall->CellFlags(), static_cast<double>(distance), code);
}

void Segment(CConsole& console, uint32_t) {
  Vector4 a, b;
  if (!ReadPoint(console, 1, &a) || !ReadPoint(console, 4, &b)) {
    console.Print("usage: Nav.Segment X Y Z X Y Z");
    return;
  }
  CNavWorld* world = CNavWorld::Get();
  // The segment test is given the region of its first point, so a start outside the regions ends
  // the command here.
  CNavRegion* region = CNavWorld::FindRegionAtPoint(world, &a, nullptr, 2.0f);
  if (region == nullptr) {
    console.Print("Nav.Segment: the start lies in no region");
    return;
  }
  CNavCell* hit = nullptr;
  Vector4 at{0.0f, 0.0f, 0.0f, 1.0f};
  // Both conditions count: the print reads through hit, so a true result without a cell takes the
  // clear line.
  if (world->TestSegment(&a, &b, &hit, false, nullptr, nullptr, nullptr, false, &at, nullptr, region) &&
      hit != nullptr)
    console.Print("Nav.Segment: first wall 0x%08X (cell %d of region 0x%08X) at (%.3f, %.3f)", hit->Id(),
                  hit->Index(), hit->Region() != nullptr ? hit->Region()->GetId() : 0u,
                  static_cast<double>(at.x), static_cast<double>(at.z));
  else
    console.Print("Nav.Segment: clear");
}

// "Nav.Path X Y Z X Y Z [road] [zone X Y Z R] [for UNIT]": the path between
// two points through the region graph (or the road graph), optionally bent
// round a sphere zone, and as the named unit would take it (the passages
// closed to its script group refused): the result, then each point with its
// pin.
void Path(CConsole& console, uint32_t) {
  Vector4 a, b;
  if (!ReadPoint(console, 1, &a) || !ReadPoint(console, 4, &b)) {
    console.Print("usage: Nav.Path X Y Z X Y Z [road] [zone X Y Z RADIUS] [for UNIT]");
    return;
  }
  bool road = false;
  const CCore* requester = nullptr;
  CList<CNavAvoidZone> zones;
  // Arguments 1 to 6 hold the two points, so options begin at 7 and may come in any order. Zones
  // add up, while a later unit replaces an earlier one. A word that matches no option is skipped
  // without a message.
  for (int arg = 7; arg < console.GetArgCount(); ++arg) {
    const char* word = console.GetArg(arg);
    if (word != nullptr && std::strcmp(word, "road") == 0) {
      road = true;
    } else if (word != nullptr && std::strcmp(word, "for") == 0) {
      const char* name = console.GetArg(arg + 1);
      requester = name != nullptr ? CSpawnManager::Get().FindCore(CrcString(0, name)) : nullptr;
      // A missing name and an unknown unit both stop the command, so a path is never printed as
      // the unit's when no unit was used.
      if (requester == nullptr) {
        console.Print("Nav.Path: no unit %s", name != nullptr ? name : "");
        return;
      }
      // Steps over the name, so that a unit called "road" or "zone" is not read as an option.
      ++arg;
    } else if (word != nullptr && std::strcmp(word, "zone") == 0) {
      Vector4 centre;
      float radius = 0.0f;
      if (!ReadPoint(console, arg + 1, &centre) || !console.GetArgFloat(arg + 4, radius)) {
        console.Print("usage: Nav.Path X Y Z X Y Z [road] [zone X Y Z RADIUS] [for UNIT]");
        return;
      }
      CNavAvoidZone zone;
      zone.position = Vector3{centre.x, centre.y, centre.z};
      zone.radius = radius;
      zones.PushBack(zone);
      // Steps over the four numbers. With "zone" at 7 the centre is 8 to 10 and the radius 11, and
      // the loop goes on at 12.
      arg += 4;
    }
  }
  CNavSearchParams& query = CNavSearchParams::Get();
  CNavPath path;
  const uint32_t result = CNavWorld::FindPath(&query, &a, &path, requester, true, true, nullptr, nullptr,
                                              road ? 5.0f : 0.0f, road ? 1 : 0, true, nullptr, nullptr, &b);
  // Zones bend a path that has already been found, so a result of 0 leaves nothing to bend.
  if (result != 0 && !zones.IsEmpty()) CNavWorld::AvoidZones(&query, &path, zones);
  console.Print("Nav.Path: result %u (%s), %d points", result,
                result == 2 ? "straight" : (result == 1 ? "graph" : "none"), path.points.Count());
  int i = 0;
  for (const CNavPathPoint& point : path.points)
    console.Print("Nav.Path: %d (%.3f, %.3f, %.3f)%s", i++, static_cast<double>(point.position.x),
                  static_cast<double>(point.position.y), static_cast<double>(point.position.z),
                  (point.flags & nav_path_flag::kPinned) != 0 ? " pinned" : "");
  // Runs for a result of 0 too. The early returns all come before the path is declared, so they
  // have nothing to release.
  CNavPath::Release(&path);
}

}  // namespace

// The syntax in each help text is separate from the usage line its handler prints; a change of
// arguments has to be made in both.
void RegisterNavConsoleCommands() {
  CConsole& console = CConsole::Get();
  CConsole::RegisterCommand("Nav.Info", "counts of the navigation world", console, Info);
  CConsole::RegisterCommand("Nav.At", "region, nearest wall and class at a point: Nav.At X Y Z", console, At);
  CConsole::RegisterCommand("Nav.Segment", "first wall a segment hits: Nav.Segment X Y Z X Y Z", console,
                            Segment);
  CConsole::RegisterCommand("Nav.Path",
                            "path between two points: Nav.Path X Y Z X Y Z [road] [zone X Y Z RADIUS] [for UNIT]", console,
                            Path);
}
