#pragma once
// The controller library: device classes, the four gamepad ports with their
// insertions and removals, opening and closing a port, the state of an open
// gamepad, rumble (feedback) requests, and the key events of a keyboard.
//
// A gamepad's state: a 16-bit button word whose bits 0 to 7 are the pad's
// up, down, left, right, start, back, left-stick click and right-stick click;
// eight analog button bytes 0 to 255 (A, B, X, Y, black, white, left
// trigger, right trigger); four stick axes as signed 16-bit values (left X,
// left Y, right X, right Y; Y is positive upwards).
//
// Backends: the headless one (no gamepad unless a test plugs one in; the
// default), the scripted one (a per-frame timeline read from a file,
// controller_script.h) and the SDL one (game controllers and the keyboard as
// a pad, sdl_controller_devices.h). One is chosen at start-up.
#include <array>
#include <cstdint>
#include <deque>
#include <vector>

namespace platform {

inline constexpr uint32_t kControllerPorts = 4;

// Bits of the button word.
inline constexpr uint16_t kPadUp = 0x01;
inline constexpr uint16_t kPadDown = 0x02;
inline constexpr uint16_t kPadLeft = 0x04;
inline constexpr uint16_t kPadRight = 0x08;
inline constexpr uint16_t kPadStart = 0x10;
inline constexpr uint16_t kPadBack = 0x20;
inline constexpr uint16_t kPadLeftThumb = 0x40;
inline constexpr uint16_t kPadRightThumb = 0x80;

// Indices of the analog button bytes.
enum PadAnalogButton : uint8_t {
  kPadA = 0,
  kPadB = 1,
  kPadX = 2,
  kPadY = 3,
  kPadBlack = 4,
  kPadWhite = 5,
  kPadLeftTrigger = 6,
  kPadRightTrigger = 7,
};
inline constexpr int kPadAnalogButtons = 8;

// Indices of the stick axes.
enum PadAxis : uint8_t { kPadLeftX = 0, kPadLeftY = 1, kPadRightX = 2, kPadRightY = 3 };
inline constexpr int kPadAxes = 4;

struct DeviceClassCounts {
  uint32_t gamepads = 0;
  uint32_t memory_units = 0;
  uint32_t microphones = 0;
  uint32_t headphones = 0;
};

struct GamepadState {
  uint16_t buttons = 0;
  uint8_t analog_buttons[kPadAnalogButtons] = {};
  int16_t axes[kPadAxes] = {};
};

// What an opened port reports of its gamepad.
struct GamepadCapabilities {
  uint8_t type = 0;      // 1: a gamepad
  uint8_t subtype = 0;   // 1: a standard pad, 2: the keyboard standing in for one
  uint16_t buttons = 0;  // the button bits it has
};

// An open gamepad; 0 is no gamepad.
using ControllerHandle = uint32_t;

// Status of the last feedback request of a port: the library works on a
// request for a while; the next one is held back meanwhile.
inline constexpr uint32_t kFeedbackDone = 0;
inline constexpr uint32_t kFeedbackPending = 997;

// One key going down or up on a keyboard. The character is the printable
// character the key gives (0 for none), the key code the key's code in the
// virtual-key numbering (8 backspace, 13 return, 27 escape, 37 to 40 the
// arrows, 'A' to 'Z', '0' to '9').
struct KeyboardEvent {
  uint8_t down = 1;
  uint8_t character = 0;
  uint8_t key_code = 0;
  uint8_t shift = 0;
};

class IControllerDevices {
 public:
  virtual ~IControllerDevices() = default;
  virtual const char* BackendName() const = 0;
  // Starts the library (once); false when it cannot run.
  virtual bool Start() = 0;
  // Closes every gamepad and stops the library.
  virtual void Stop() = 0;
  virtual void InitDeviceClasses(const DeviceClassCounts& counts) = 0;
  virtual const DeviceClassCounts& Classes() const = 0;
  // The gamepad insertions and removals since the last call, bit n for port
  // n. A gamepad pulled out and put back in between shows in both masks.
  virtual void GetDeviceChanges(uint32_t* insertions, uint32_t* removals) = 0;
  // Opens the gamepad in the port; 0 when there is none or it cannot open.
  virtual ControllerHandle Open(uint32_t port, GamepadCapabilities* capabilities) = 0;
  virtual void Close(ControllerHandle handle) = 0;
  // The gamepad's state now; false when the handle is no longer valid.
  virtual bool GetState(ControllerHandle handle, GamepadState* state) = 0;
  // Starts a rumble request with the two motor speeds.
  virtual void SendFeedback(ControllerHandle handle, uint16_t left, uint16_t right) = 0;
  // kFeedbackPending while the last request is still being sent.
  virtual uint32_t FeedbackStatus(ControllerHandle handle) = 0;
  // Moves the key events gathered since the last call into `events`.
  virtual void TakeKeyEvents(std::vector<KeyboardEvent>* events) = 0;
  // The polls during which an input script stood waiting (see
  // controller_script.h): the run's scripted frames leave them out.
  virtual uint32_t HeldPolls() const { return 0; }
};

// No gamepad unless one is plugged in through the test controls. Rumble
// requests are logged; each one stays pending for a settable number of
// further polls (one poll = one call of GetDeviceChanges).
class HeadlessControllerDevices : public IControllerDevices {
 public:
  const char* BackendName() const override { return "headless"; }
  bool Start() override { return true; }
  void Stop() override;
  void InitDeviceClasses(const DeviceClassCounts& counts) override { classes_ = counts; }
  const DeviceClassCounts& Classes() const override { return classes_; }
  void GetDeviceChanges(uint32_t* insertions, uint32_t* removals) override;
  ControllerHandle Open(uint32_t port, GamepadCapabilities* capabilities) override;
  void Close(ControllerHandle handle) override;
  bool GetState(ControllerHandle handle, GamepadState* state) override;
  void SendFeedback(ControllerHandle handle, uint16_t left, uint16_t right) override;
  uint32_t FeedbackStatus(ControllerHandle handle) override;
  void TakeKeyEvents(std::vector<KeyboardEvent>* events) override;

  // Test controls.
  // Puts a gamepad into the port (an insertion) or takes it out (a removal).
  void Plug(uint32_t port, bool present);
  bool IsPlugged(uint32_t port) const { return port < kControllerPorts && present_[port]; }
  void SetState(uint32_t port, const GamepadState& state);
  GamepadState& State(uint32_t port) { return states_[port < kControllerPorts ? port : 0]; }
  // Every later request of the port stays pending for `polls` polls.
  void SetFeedbackPendingPolls(uint32_t port, uint32_t polls);
  void PushKeyEvent(const KeyboardEvent& event) { keys_.push_back(event); }
  bool IsOpen(uint32_t port) const { return port < kControllerPorts && open_[port]; }

  struct FeedbackRecord {
    uint32_t port;
    uint16_t left;
    uint16_t right;
  };
  // Every request sent, oldest first.
  const std::vector<FeedbackRecord>& SentFeedback() const { return feedback_log_; }
  // The speeds of the port's last request (0, 0 before any).
  uint16_t MotorLeft(uint32_t port) const { return port < kControllerPorts ? motors_[port][0] : 0; }
  uint16_t MotorRight(uint32_t port) const { return port < kControllerPorts ? motors_[port][1] : 0; }
  uint32_t Polls() const { return polls_; }

 private:
  static uint32_t PortOf(ControllerHandle handle) { return handle - 1; }
  bool ValidHandle(ControllerHandle handle) const {
    return handle >= 1 && handle <= kControllerPorts && open_[PortOf(handle)] && present_[PortOf(handle)];
  }

  DeviceClassCounts classes_{};
  bool present_[kControllerPorts] = {};
  bool open_[kControllerPorts] = {};
  uint32_t insertions_ = 0;
  uint32_t removals_ = 0;
  std::array<GamepadState, kControllerPorts> states_{};
  uint16_t motors_[kControllerPorts][2] = {};
  uint32_t pending_polls_[kControllerPorts] = {};
  // A request sent in poll P stays pending up to poll P + its pending polls.
  uint32_t pending_until_[kControllerPorts] = {};
  std::vector<FeedbackRecord> feedback_log_;
  std::deque<KeyboardEvent> keys_;
  uint32_t polls_ = 0;
};

IControllerDevices& ControllerDevices();
// Installs `backend` (not owned; null restores the headless default) and
// returns the previous one.
IControllerDevices* SetControllerDevices(IControllerDevices* backend);
// The default backend.
HeadlessControllerDevices& DefaultControllerDevices();

}  // namespace platform
