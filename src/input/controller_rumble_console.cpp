// "Input.Rumble": logs the rumble channels, the active port and the motor
// speeds sent to it.
#include "core/debug/console.h"
#include "input/active_controller_port.h"
#include "input/controller_input.h"
#include "input/controller_polling.h"
#include "input/controller_rumble.h"

namespace {

// Prints the manager's state first, then each channel, then the port the motors belong to; it
// changes none of them, and the uint32_t argument is unused.
void LogRumble(CConsole& console, uint32_t) {
  const CControllerRumble& r = CControllerRumble::Get();
  console.Print("rumble: active channel %u, edit channel %u, vibration %u, allowed %u, %u played, %u refused",
                r.active_channel, r.edit_channel, r.vibration_enabled, r.rumble_allowed, r.plays, r.refused);
  for (const RumbleChannel& c : r.channels)
    console.Print("rumble: channel %u left %.3f for %.2f s, right %.3f for %.2f s, pulse %u (%.2f / %.2f every "
                  "%.2f s)",
                  c.id, static_cast<double>(c.left_strength), static_cast<double>(c.left_duration),
                  static_cast<double>(c.right_strength), static_cast<double>(c.right_duration), c.pulse_on,
                  static_cast<double>(c.pulse_a), static_cast<double>(c.pulse_b),
                  static_cast<double>(c.pulse_period));
  const int port = CInputSystem::Get().ActiveControllerPort();
  // A negative port has to stop here: cast to uint32_t it would be out of range, and
  // ControllerPort would answer port 0's record.
  if (port < 0) {
    console.Print("rumble: no active controller (chosen port %d)", ChosenControllerPort());
    return;
  }
  const ControllerPortRecord& record = ControllerPort(static_cast<uint32_t>(port));
  // The first pair is what was asked for, the second what the last send carried; they can differ
  // until a poll finds the earlier send finished.
  console.Print("rumble: port %d (chosen %d) motors %u, %u (sent %u, %u)", port, ChosenControllerPort(),
                record.requested_left, record.requested_right, record.feedback.left, record.feedback.right);
}

// The variable exists for its initialiser, which registers the command during static
// initialisation, with no call from elsewhere.
const bool g_rumble_console_registered = [] {
  CConsole::RegisterCommand("Input.Rumble", "logs the rumble channels, the active port and its motor speeds",
                            CConsole::Get(), &LogRumble);
  return true;
}();

}  // namespace
