#pragma once
// Controller scripts: a per-frame timeline of what happens to the gamepads,
// for tests and for headless runs (`game --input-script FILE`).
//
// One event a line, "#" starts a comment:
//
//   FRAME PORT insert              a gamepad goes into the port
//   FRAME PORT remove              and comes out again
//   FRAME PORT down NAME           an input held (pad_inputs.h names)
//   FRAME PORT up NAME             and let go
//   FRAME PORT axis NAME VALUE     a stick axis (-32768 to 32767) or an analog
//                                  button (0 to 255) set to a value
//   FRAME PORT pending POLLS       each later rumble request of the port stays
//                                  pending for that many polls
//   FRAME PORT wait TEXT           the script stands still until the log has
//                                  written a line holding TEXT (the rest of
//                                  the line, as "category: text") after the
//                                  line that ended the previous wait (or
//                                  since the script began)
//
// FRAME counts the polls of the controllers, the first poll being frame 1
// (the program polls once a frame), less the polls the script stood
// waiting: a press after a wait comes as many polls after the wait ended as
// its frame is after the wait's. A wait gives up after
// kControllerScriptWaitLimit polls and says so in the log. PORT is 0 to 3
// (a wait ignores it). Events of one frame happen in file order. A line
// that cannot be read is reported with its number and skipped.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/debug/log_watch.h"
#include "platform/controller/controller_devices.h"
#include "platform/controller/pad_inputs.h"

namespace platform {

struct ControllerScriptEvent {
  enum Kind : uint8_t { kInsert, kRemove, kDown, kUp, kValue, kPending, kWait };
  uint32_t frame = 0;
  uint32_t port = 0;
  Kind kind = kInsert;
  PadInput input;
  int32_t value = 0;
  // What a wait waits for.
  std::string text;
};

struct ControllerScript {
  // In frame order; events of one frame in file order.
  std::vector<ControllerScriptEvent> events;
};

inline constexpr uint32_t kControllerScriptMaxFrame = 100000000;
inline constexpr uint32_t kControllerScriptWaitLimit = 10000;

// Reads a script. Every line that cannot be read adds a message
// "SOURCE:LINE: why" to `messages` and is skipped. Returns the number of
// events read.
size_t ParseControllerScript(std::string_view text, const std::string& source, ControllerScript* script,
                             std::vector<std::string>* messages);

// The headless controller driven by a script: at each poll the events of
// that frame happen before the insertions and removals are reported.
class ScriptedControllerDevices final : public HeadlessControllerDevices {
 public:
  explicit ScriptedControllerDevices(ControllerScript script);
  const char* BackendName() const override { return "scripted"; }
  void GetDeviceChanges(uint32_t* insertions, uint32_t* removals) override;
  // Events still to come.
  size_t EventsLeft() const { return script_.events.size() - next_; }
  uint32_t HeldPolls() const override { return held_; }

 private:
  void Apply(const ControllerScriptEvent& event);
  ControllerScript script_;
  size_t next_ = 0;
  uint32_t held_ = 0;
  uint32_t waited_ = 0;
  // The waits passed, and the log watch over every wait's text in turn.
  size_t waits_done_ = 0;
  CLogWatch watch_;
};

}  // namespace platform
