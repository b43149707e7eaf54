// The cursors' console commands: "cursor" logs the command cursor,
// "Cursor.Stick X Y" holds a stick on it until "Cursor.Stick 0 0", and
// "Cursor.Target" logs the target cursor's aim and cone.
#include "core/debug/console.h"
#include "core/debug/log.h"
#include "input/order_cursors.h"

namespace {

// Registers three console commands during static initialisation and handles them by reading or
// writing the cursor singletons. Two handlers only print state; the stick handler stores a value
// that stays on the command cursor until it is written again. Floats are cast to double to match
// the printf-style formats.
void LogCursor(CConsole& console, uint32_t) {
  const CCommandCursor& c = CCommandCursor::Get();
  console.Print("cursor: mode %u at (%.2f, %.2f, %.2f), onNavigation %u, hover kind %u, hint %u", c.mode,
                static_cast<double>(c.position.x), static_cast<double>(c.position.y),
                static_cast<double>(c.position.z), c.on_navigation, c.hover_kind, c.shown_hint);
  int slots = 0;
  // The comparison adds 1 for each slot in use, as a count of 0 marks a free one.
  for (const CursorPath& slot : c.path_slots) slots += slot.count != 0;
  console.Print("cursor: pending path %u points, %d team paths, ring mesh %08X colour %08X alpha %.2f",
                c.pending_path.count, slots, c.drawn_ring_mesh, c.drawn_ring_colour,
                static_cast<double>(c.ring.alpha));
}

void HoldStick(CConsole& console, uint32_t) {
  float x = 0.0f, y = 0.0f;
  // Both numbers are read into locals before anything is stored, so a missing or bad second one
  // leaves the held stick as it was.
  if (!console.GetArgFloat(1, x) || !console.GetArgFloat(2, y)) {
    console.Print("Cursor.Stick X Y: two numbers from -1 to 1");
    return;
  }
  CCommandCursor::Get().held_stick[0] = x;
  CCommandCursor::Get().held_stick[1] = y;
  console.Print("cursor: stick held at (%.2f, %.2f)", static_cast<double>(x), static_cast<double>(y));
}

void LogTarget(CConsole& console, uint32_t) {
  const CTargetCursor& t = CTargetCursor::Get();
  // The cone is printed as the cosine of its half angle, hence six decimals: one degree is
  // 0.999848, which three would round to 1.000.
  const FireCone& cone = t.fire_cone;
  console.Print("target cursor: active %u state %u mode %u, yaw %.4f pitch %.4f brightness %.2f", t.active,
                t.state, t.mode, static_cast<double>(t.yaw), static_cast<double>(t.pitch),
                static_cast<double>(t.brightness));
  console.Print("target cursor: FireCone origin (%.2f, %.2f, %.2f) direction (%.3f, %.3f, %.3f) cos %.6f",
                static_cast<double>(cone.origin.x), static_cast<double>(cone.origin.y),
                static_cast<double>(cone.origin.z), static_cast<double>(cone.direction.x),
                static_cast<double>(cone.direction.y), static_cast<double>(cone.direction.z),
                static_cast<double>(cone.cos_half_angle));
}

// The flag exists so that its initialiser runs the registrations before main code needs them;
// CConsole::Get() must therefore work during static initialisation.
const bool g_registered = [] {
  CConsole& console = CConsole::Get();
  CConsole::RegisterCommand("cursor", "logs the command cursor's mode, place, hover kind, hint and paths",
                            console, &LogCursor);
  CConsole::RegisterCommand("Cursor.Stick", "holds a stick on the command cursor: Cursor.Stick X Y", console,
                            &HoldStick);
  CConsole::RegisterCommand("Cursor.Target", "logs the target cursor's aim, brightness and fire cone",
                            console, &LogTarget);
  return true;
}();

}  // namespace
