#include "platform/controller/controller_devices.h"

#include "platform/service_slot.h"

namespace platform {

bool HeadlessControllerDevices::ReadGamepad(uint32_t port, GamepadState& state) {
  if (port >= kControllerPorts || !(connected_ & (1u << port))) return false;
  state = states_[port];
  return true;
}

void HeadlessControllerDevices::SetRumble(uint32_t port, uint16_t left, uint16_t right) {
  if (port >= kControllerPorts) return;
  rumble_[port][0] = left;
  rumble_[port][1] = right;
}

void HeadlessControllerDevices::Plug(uint32_t port, bool present) {
  if (port >= kControllerPorts) return;
  if (present)
    connected_ |= 1u << port;
  else
    connected_ &= ~(1u << port);
}

void HeadlessControllerDevices::SetState(uint32_t port, const GamepadState& state) {
  if (port < kControllerPorts) states_[port] = state;
}

namespace {
ServiceSlot<IControllerDevices>& Slot() {
  static HeadlessControllerDevices devices;
  static ServiceSlot<IControllerDevices> slot(&devices);
  return slot;
}
}  // namespace

IControllerDevices& ControllerDevices() { return Slot().Get(); }
IControllerDevices* SetControllerDevices(IControllerDevices* backend) { return Slot().Set(backend); }

}  // namespace platform
