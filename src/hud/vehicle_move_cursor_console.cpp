// The vehicle move cursor's console command:
//   Cursor.Vehicle X Y   gives the cursor this stick deflection for its next
//                        frame, as the stick input does, and logs where the
//                        cursor stands.
#include "core/debug/console.h"
#include "core/debug/log.h"
#include "hud/vehicle_move_cursor.h"

namespace {

void VehicleCursorStick(CConsole& console, uint32_t) {
  float x = 0.0f, y = 0.0f;
  if (!console.GetArgFloat(1, x) || !console.GetArgFloat(2, y) || !(x >= -1.0f && x <= 1.0f) ||
      !(y >= -1.0f && y <= 1.0f)) {
    console.Print("usage: Cursor.Vehicle X Y (each -1 to 1)");
    return;
  }
  CVehicleMoveCursor& cursor = CVehicleMoveCursor::Get();
  cursor.raw_stick[0] = x;
  cursor.raw_stick[1] = y;
  LOG_INFO(logcat::kHUD, "Cursor.Vehicle: stick (%.2f, %.2f), mode %d at (%.2f, %.2f, %.2f)",
           static_cast<double>(x), static_cast<double>(y), cursor.mode, static_cast<double>(cursor.position.x),
           static_cast<double>(cursor.position.y), static_cast<double>(cursor.position.z));
}

const bool g_vehicle_cursor_command_registered = [] {
  CConsole::RegisterCommand("Cursor.Vehicle", "gives the vehicle move cursor a stick deflection: Cursor.Vehicle X Y",
                            CConsole::Get(), &VehicleCursorStick);
  return true;
}();

}  // namespace
