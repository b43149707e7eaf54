// "Input.Grenade": logs the grenade cursor's mode, type, aim, range,
// elevation, path and where the previewed throw comes to rest.
#include "core/debug/console.h"
#include "input/order_cursors.h"

namespace {

// Only reads the cursor, though Get builds it if nothing has used it yet.
void LogGrenadeCursor(CConsole& console, uint32_t) {
  const CGrenadeCursor& g = CGrenadeCursor::Get();
  // The range printed here serves as the launch speed, and side is -1 or 1 for a corner throw and
  // 0 for one from the front.
  console.Print("grenade cursor: %s, mode %u, type %d, yaw %.4f, range %.2f (%.2f to %.2f), elevation %.2f "
                "(%.2f to %.2f), side %d",
                g.active != 0 ? "open" : "closed", g.mode, g.grenade_type, static_cast<double>(g.yaw),
                static_cast<double>(g.range), static_cast<double>(g.range_min), static_cast<double>(g.range_max),
                static_cast<double>(g.elevation), static_cast<double>(g.elevation_min),
                static_cast<double>(g.elevation_max), g.release_side);
  // The vertex count is from the last DrawPath call. Draw returns before DrawPath when the cursor
  // is closed, so the old count remains. A path of 10 points shows 56.
  console.Print("grenade cursor: path %d points from (%.2f, %.2f, %.2f), launch (%.2f, %.2f, %.2f), rests at "
                "(%.2f, %.2f, %.2f); drawn %u vertices",
                g.path_count, static_cast<double>(g.release_point.x), static_cast<double>(g.release_point.y),
                static_cast<double>(g.release_point.z), static_cast<double>(g.launch_velocity.x),
                static_cast<double>(g.launch_velocity.y), static_cast<double>(g.launch_velocity.z),
                static_cast<double>(g.target[0]), static_cast<double>(g.target[1]),
                static_cast<double>(g.target[2]), g.drawn_vertices);
}

// The flag exists so that its initialiser registers the command during static initialisation;
// CConsole::Get must therefore work that early.
const bool g_grenade_console_registered = [] {
  CConsole::RegisterCommand("Input.Grenade",
                            "logs the grenade cursor's mode, type, yaw, range, elevation, path and target",
                            CConsole::Get(), &LogGrenadeCursor);
  return true;
}();

}  // namespace
