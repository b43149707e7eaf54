#include "input/controller_input.h"

namespace {
// The device layer's first-call state: port words and the preferred port.
struct ControllerLayer {
  uint32_t port_words[platform::kControllerPorts] = {};
  uint32_t flags = 0;
  uint32_t preferred_port = 3;
};
ControllerLayer g_layer;
}  // namespace

CControllerInput& CControllerInput::Get() {
  static CControllerInput input;
  return input;
}

void CControllerInput::InitSlots() {
  for (uint32_t& c : connected_) c = 0;
  suspend_count_ = 0;
  polling_ = false;
  slots_ready_ = true;
}

void ResetControllerLayer() { g_layer = ControllerLayer{}; }

void InitControllerSlots(CControllerInput& input) { input.InitSlots(); }

void InitControllerDeviceClasses() {
  platform::DeviceClassCounts counts;
  counts.gamepads = 4;
  counts.memory_units = 8;
  counts.microphones = 4;
  counts.headphones = 4;
  platform::ControllerDevices().InitDeviceClasses(counts);
}
