#include "input/controller_rumble_gate.h"

#include <cstdint>

#include "input/controller_polling.h"
#include "platform/controller/controller_devices.h"

namespace {
bool g_rumble_allowed = true;
}

bool ControllerRumbleAllowed() { return g_rumble_allowed; }

void SetControllerRumbleAllowed(bool allowed) { g_rumble_allowed = allowed; }

void StopAllControllerRumble() {
  const uint16_t stopped[2] = {0, 0};
  for (uint32_t port = 0; port < platform::kControllerPorts; ++port) SetControllerRumble(port, 2, stopped);
}
