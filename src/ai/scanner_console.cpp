// The debug console's view of a soldier's scanner: "AI.Scan NAME" prints
// whether it sweeps or pauses, the time left, the sweep's ends, the scan
// direction as a yaw from the body facing, the gun scan, the look-at node,
// the sensing range and how many sweeps it has started. Asking changes
// nothing.
#include <cmath>

#include "ai/ai_console.h"
#include "ai/ai_scanner.h"
#include "ai/ai_soldier.h"
#include "core/debug/console.h"
#include "core/debug/log.h"

namespace {

const char* LookAtText(AIScanLookAt kind) {
  switch (kind) {
    case AIScanLookAt::kMarker:
      return "the marker";
    case AIScanLookAt::kNode:
      return "a level node";
    default:
      return "none";
  }
}

void PrintScanner(CConsole& console, uint32_t) {
  CAISoldier* soldier = ConsoleSoldierNamed(console, 1);
  if (soldier == nullptr) {
    console.Print("usage: AI.Scan NAME (a soldier's name)");
    return;
  }
  const CAIScanner& scanner = soldier->scanner;
  const bool sweeping = (scanner.flags & CAIScanner::kSweeping) != 0;
  // The look's yaw from the body facing, in degrees within (-180, 180].
  float yaw = AIScanAngle(soldier->GetFacing(), scanner.scan_direction) * 57.29578f;
  if (yaw > 180.0f) yaw -= 360.0f;
  console.Print("AI.Scan: soldier %08X %s, %.2f s left, arc %.1f to %.1f deg, look %.1f deg%s%s, flags 0x%02X",
                soldier->name_hash, (scanner.flags & CAIScanner::kSuspended) != 0 ? "suspended"
                                    : sweeping                                   ? "sweeping"
                                                                                 : "pausing",
                static_cast<double>(sweeping ? scanner.scan_time_left : scanner.idle_time_left),
                static_cast<double>(scanner.arc_left * 57.29578f), static_cast<double>(scanner.arc_right * 57.29578f),
                static_cast<double>(yaw), (scanner.flags & CAIScanner::kGunScan) != 0 ? ", gun" : ", head",
                (scanner.flags & CAIScanner::kNextSideLeft) != 0 ? ", next left" : ", next right", scanner.flags);
  console.Print("  look-at %s, range %.1f, %u sweeps", LookAtText(scanner.LookAtKind()),
                static_cast<double>(scanner.GetFovDistance()), scanner.sweeps);
  LOG_INFO("ai", "AI.Scan: soldier %08X %s look %.1f sweeps %u", soldier->name_hash,
           sweeping ? "sweeping" : "pausing", static_cast<double>(yaw), scanner.sweeps);
}

const bool g_scanner_console_registered = [] {
  CConsole::RegisterCommand("AI.Scan", "prints a soldier's scanner: AI.Scan NAME", CConsole::Get(), &PrintScanner);
  return true;
}();

}  // namespace
