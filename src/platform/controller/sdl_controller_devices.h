#pragma once
// The controller library on SDL2's game controllers, with the keyboard as
// one more pad.
//
// Ports are given in the order controllers connect and kept while a
// controller stays; insertions and removals are gathered between polls (a
// controller pulled and put back shows in both masks). The buttons map to
// the pad's: the D-pad, start, back and the stick clicks to the button word;
// A, B, X and Y to 0 or 255 (SDL pads have no pressure); the left and right
// shoulder buttons to white and black; the triggers 0 to 32767 to 0 to 255;
// the sticks as signed 16-bit values with Y negated (SDL counts down as
// positive; -32768 becomes 32767). Rumble goes to SDL's rumble with the two
// speeds at every change, (0, 0) to stop; a request is never pending.
//
// The keyboard takes the first free port while its map has bindings, with
// a window or without one (then no key reaches it: a pad never pressed, so
// that a run without a display has a controller). The system's key repeat is
// ignored; a window losing the keyboard focus lets every key go. Every key
// press and release is also handed out as a key event.
//
// A key script (key_script.h) puts its presses and releases on the library's
// event queue at the polls it names, where they take the same road as the
// keys a player presses.
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/controller/controller_devices.h"
#include "platform/controller/key_script.h"
#include "platform/controller/keyboard_map.h"

namespace platform {

class SdlControllerDevices final : public IControllerDevices {
 public:
  explicit SdlControllerDevices(KeyboardMap keys, KeyScript key_script = {});
  ~SdlControllerDevices() override;

  const char* BackendName() const override { return "sdl"; }
  bool Start() override;
  void Stop() override;
  void InitDeviceClasses(const DeviceClassCounts& counts) override { classes_ = counts; }
  const DeviceClassCounts& Classes() const override { return classes_; }
  void GetDeviceChanges(uint32_t* insertions, uint32_t* removals) override;
  ControllerHandle Open(uint32_t port, GamepadCapabilities* capabilities) override;
  void Close(ControllerHandle handle) override;
  bool GetState(ControllerHandle handle, GamepadState* state) override;
  void SendFeedback(ControllerHandle handle, uint16_t left, uint16_t right) override;
  uint32_t FeedbackStatus(ControllerHandle) override { return kFeedbackDone; }
  void TakeKeyEvents(std::vector<KeyboardEvent>* events) override;

  bool Started() const { return started_; }
  // Started, but the library is not yet: the host had no input devices.
  bool WaitingForInputDevices() const { return waiting_; }
  // The port the keyboard has, or -1.
  int KeyboardPort() const { return keyboard_port_; }
  // Key script events not yet put on the event queue.
  size_t KeyScriptEventsLeft() const { return key_script_.events.size() - next_key_event_; }

  // Called by SDL for every event it queues (on the thread that queues it).
  void OnEvent(const void* sdl_event);

 private:
  struct Port {
    int32_t instance = -1;       // the joystick instance in the port, -1 for none
    void* controller = nullptr;  // the open game controller
  };
  int FirstFreePort() const;
  bool StartLibrary();
  // Puts the key script's events due by this poll on the event queue.
  void PushScriptedKeys(uint32_t frame);
  static ControllerHandle HandleOf(uint32_t port) { return port + 1; }

  KeyboardMap keys_;
  KeyScript key_script_;
  size_t next_key_event_ = 0;
  uint32_t polls_ = 0;
  DeviceClassCounts classes_{};
  bool started_ = false;
  bool waiting_ = false;       // for the host's input devices to appear
  uint32_t polls_waiting_ = 0;
  Port ports_[kControllerPorts];
  int keyboard_port_ = -1;
  bool keyboard_open_ = false;

  // Filled by OnEvent, emptied by the polls.
  std::mutex mutex_;
  struct DeviceChange {
    bool added;
    int32_t instance;  // the joystick instance id
  };
  std::vector<DeviceChange> changes_;  // in the order they came
  bool held_[kKeyScancodeLimit] = {};
  std::vector<KeyboardEvent> key_events_;
};

}  // namespace platform
