#pragma once
// The controller library: device classes, ports, insertions and removals and
// the state of each gamepad. The headless backend has no devices attached
// unless a test plugs one in and sets its state.
#include <array>
#include <cstdint>

namespace platform {

inline constexpr uint32_t kControllerPorts = 4;

struct DeviceClassCounts {
  uint32_t gamepads = 0;
  uint32_t memory_units = 0;
  uint32_t microphones = 0;
  uint32_t headphones = 0;
};

struct GamepadState {
  uint16_t buttons = 0;          // digital buttons, one bit each
  uint8_t analog_buttons[8] = {};  // pressure of the eight analog buttons
  int16_t thumb_lx = 0, thumb_ly = 0, thumb_rx = 0, thumb_ry = 0;
};

class IControllerDevices {
 public:
  virtual ~IControllerDevices() = default;
  virtual void InitDeviceClasses(const DeviceClassCounts& counts) = 0;
  virtual const DeviceClassCounts& Classes() const = 0;
  // Bit i set while a gamepad is in port i.
  virtual uint32_t ConnectedMask() const = 0;
  // False when no gamepad is in the port.
  virtual bool ReadGamepad(uint32_t port, GamepadState& state) = 0;
  virtual void SetRumble(uint32_t port, uint16_t left, uint16_t right) = 0;
};

class HeadlessControllerDevices final : public IControllerDevices {
 public:
  void InitDeviceClasses(const DeviceClassCounts& counts) override { classes_ = counts; }
  const DeviceClassCounts& Classes() const override { return classes_; }
  uint32_t ConnectedMask() const override { return connected_; }
  bool ReadGamepad(uint32_t port, GamepadState& state) override;
  void SetRumble(uint32_t port, uint16_t left, uint16_t right) override;

  // Test controls.
  void Plug(uint32_t port, bool present);
  void SetState(uint32_t port, const GamepadState& state);
  uint32_t RumbleLeft(uint32_t port) const { return port < kControllerPorts ? rumble_[port][0] : 0; }

 private:
  DeviceClassCounts classes_{};
  uint32_t connected_ = 0;
  std::array<GamepadState, kControllerPorts> states_{};
  uint16_t rumble_[kControllerPorts][2] = {};
};

IControllerDevices& ControllerDevices();
IControllerDevices* SetControllerDevices(IControllerDevices* backend);

}  // namespace platform
