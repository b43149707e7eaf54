/*
 * Keeps each port's handle, capabilities and rumble state in g_ports, and the masks, flags and
 * repeat times in g_input. A poll takes the library's insertions and removals first, opens or
 * closes ports from them, then reads each open pad into the caller's record and sends the rumble
 * that SetControllerRumble left waiting. UpdateInputMaps works on those records alone, so it has
 * to follow the poll to see the frame's values. A second start succeeds only after both
 * StopControllerInput and CloseControllerPorts, because each lowers one of the two flags it tests.
 */
#include "input/controller_polling.h"

#include "core/debug/log.h"

namespace {

struct InputGlobals {
  uint32_t controllers_mask = 0;
  uint32_t used_ports_mask = 0;
  uint32_t repeat_delay = kDefaultRepeatDelayMs;
  uint32_t repeat_interval = kDefaultRepeatIntervalMs;
  bool ports_initialised = false;
  bool input_started = false;
  bool polling_enabled = false;
};
InputGlobals g_input;
ControllerPortRecord g_ports[platform::kControllerPorts];

// Handle 0 means closed, so a second call on the same port does nothing; the other fields of the
// record stay as they were.
void ClosePort(platform::IControllerDevices& library, ControllerPortRecord& port) {
  if (port.handle != 0) library.Close(port.handle);
  port.handle = 0;
}

// Writes no further than the record's own counts, so a short record gets a part: with an analog
// count of 10, only axes 0 and 1 fit, at entries 8 and 9.
void WriteRecord(const platform::GamepadState& state, InputDeviceRecord& record) {
  for (uint32_t i = 0; i < 8 && i < record.digital.count; ++i)
    record.digital.data[i] = (state.buttons & (1u << i)) ? kDigitalDown : 0;
  for (uint32_t i = 0; i < platform::kPadAnalogButtons && i < record.analog.count; ++i)
    record.analog.data[i] = state.analog_buttons[i];
  for (uint32_t i = 0; i < platform::kPadAxes && 8 + i < record.analog.count; ++i)
    record.analog.data[8 + i] = state.axes[i];
}

}  // namespace

bool StartControllerInput() {
  if (g_input.input_started) return false;
  g_input.controllers_mask = 0;
  g_input.used_ports_mask = 0;
  // Ports set up earlier by InitControllerPorts also end the start here, before the library is
  // started.
  if (g_input.ports_initialised) return false;
  for (ControllerPortRecord& port : g_ports) port = ControllerPortRecord{};
  g_input.ports_initialised = true;
  g_input.polling_enabled = true;
  g_input.input_started = true;
  platform::IControllerDevices& library = platform::ControllerDevices();
  // A failed library start is only logged: the flags above stay set and the answer is still true.
  if (library.Start())
    LOG_INFO(logcat::kInput, "controllers: %s", library.BackendName());
  else
    LOG_WARN(logcat::kInput, "controllers: the %s library could not start; no controller will be seen",
             library.BackendName());
  return true;
}

void StopControllerInput() {
  if (!g_input.input_started) return;
  platform::IControllerDevices& library = platform::ControllerDevices();
  // Handles go back to the library before it stops; ports_initialised stays set until
  // CloseControllerPorts.
  for (ControllerPortRecord& port : g_ports) ClosePort(library, port);
  g_input.controllers_mask = 0;
  g_input.used_ports_mask = 0;
  g_input.input_started = false;
  library.Stop();
}

bool InitControllerPorts() {
  // The flag protects live handles: a fresh record over an open port would lose its handle without
  // closing it.
  if (g_input.ports_initialised) return false;
  for (ControllerPortRecord& port : g_ports) port = ControllerPortRecord{};
  g_input.ports_initialised = true;
  return true;
}

void CloseControllerPorts() {
  platform::IControllerDevices& library = platform::ControllerDevices();
  for (ControllerPortRecord& port : g_ports) ClosePort(library, port);
  g_input.ports_initialised = false;
}

uint32_t PollControllers(InputDeviceRecord* const* devices) {
  platform::IControllerDevices& library = platform::ControllerDevices();
  uint32_t written = 0;
  uint32_t insertions = 0, removals = 0;
  library.GetDeviceChanges(&insertions, &removals);
  for (uint32_t n = 0; n < platform::kControllerPorts; ++n) {
    ControllerPortRecord& port = g_ports[n];
    const uint32_t bit = 1u << n;
    // Removal and insertion bits together mean a controller went and one came between two polls:
    // the old handle is closed here, while the mask bit and the record are left to the insertion
    // branch and the read below.
    if (removals & bit) {
      ClosePort(library, port);
      if (!(insertions & bit)) {
        g_input.controllers_mask &= ~bit;
        // What the controller held when it went does not stay held.
        if (devices != nullptr && devices[n] != nullptr) WriteRecord(platform::GamepadState{}, *devices[n]);
      }
    }
    port.opened_this_poll = 0;
    if (insertions & bit) {
      if (port.handle != 0) ClosePort(library, port);
      port.handle = library.Open(n, &port.capabilities);
      if (port.handle != 0) {
        port.opened_this_poll = 1;
        // The new controller starts with no rumble: requests left from the port's last one are
        // dropped, and zero speeds are sent to match the cleared feedback record.
        port.feedback = ControllerPortRecord::Feedback{};
        port.requested_left = 0;
        port.requested_right = 0;
        library.SendFeedback(port.handle, 0, 0);
        g_input.controllers_mask |= bit;
      } else {
        g_input.controllers_mask &= ~bit;
      }
    }
    if (port.handle == 0) continue;
    platform::GamepadState state;
    // A failed read leaves the record with its last values and its bit out of the answer, but the
    // rumble below is still handled.
    if (library.GetState(port.handle, &state) && devices != nullptr && devices[n] != nullptr) {
      WriteRecord(state, *devices[n]);
      written |= bit;
    }
    port.feedback.status = library.FeedbackStatus(port.handle);
    // While a send is pending the request waits in requested_left and requested_right, where a
    // newer one overwrites it, so only the latest pair goes out.
    if (port.feedback.status == platform::kFeedbackPending) continue;
    if (port.requested_left == port.feedback.left && port.requested_right == port.feedback.right) continue;
    port.feedback.left = port.requested_left;
    port.feedback.right = port.requested_right;
    library.SendFeedback(port.handle, port.feedback.left, port.feedback.right);
    port.feedback.status = library.FeedbackStatus(port.handle);
  }
  return written;
}

uint32_t PollControllersIfEnabled(InputDeviceRecord* const* devices) {
  return g_input.polling_enabled ? PollControllers(devices) : 0;
}

void SetControllerPollingEnabled(bool enabled) { g_input.polling_enabled = enabled; }
bool ControllerPollingEnabled() { return g_input.polling_enabled; }
bool ControllerInputStarted() { return g_input.input_started; }

void SetControllerRumble(uint32_t port, uint32_t count, const uint16_t* speeds) {
  if (port >= platform::kControllerPorts || g_ports[port].handle == 0) return;
  g_ports[port].requested_left = count > 0 && speeds != nullptr ? speeds[0] : 0;
  g_ports[port].requested_right = count > 1 && speeds != nullptr ? speeds[1] : 0;
}

void UpdateDeviceRules(InputDeviceRecord& record) {
  // The arrays are read into locals once: the states written are bytes,
  // which could alias the record for the compiler and make it read every
  // field again at each rule.
  uint8_t* const digital = record.digital.data;
  int32_t* const analog = record.analog.data;
  const uint32_t digital_count = record.digital.count;
  const uint32_t analog_count = analog != nullptr ? record.analog.count : 0;
  // Every rule reads or writes an analog value.
  if (analog_count == 0) return;
  const ThresholdRule* const thresholds = record.thresholds.data;
  const uint32_t threshold_count = thresholds != nullptr ? record.thresholds.count : 0;
  for (uint32_t r = 0; r < threshold_count; ++r) {
    const ThresholdRule& rule = thresholds[r];
    if (rule.analog_index >= analog_count || rule.digital_index >= digital_count) continue;
    const int32_t value = analog[rule.analog_index];
    uint8_t& state = digital[rule.digital_index];
    const bool below = (rule.flags & kThresholdBelow) != 0;
    // Separate press and release levels keep a wavering value from toggling the state. With press
    // 100 and release 50, 101 presses, 60 keeps it down and 49 releases; exactly 100 or 50 changes
    // nothing. With kThresholdBelow both comparisons turn round.
    if (!(state & kDigitalDown)) {
      if (below ? value < rule.press_level : value > rule.press_level) state |= kDigitalDown;
    } else if (below ? value > rule.release_level : value < rule.release_level) {
      state = static_cast<uint8_t>(state & ~kDigitalDown);
    }
  }
  // Value rules come second so that they see the states the thresholds just set. Any nonzero state
  // counts as down here, not just the kDigitalDown bit, and the analog value is overwritten either
  // way; when two rules name one analog entry, the later wins.
  const ValueRule* const values = record.values.data;
  const uint32_t value_count = values != nullptr ? record.values.count : 0;
  for (uint32_t r = 0; r < value_count; ++r) {
    const ValueRule& rule = values[r];
    if (rule.digital_index >= digital_count || rule.analog_index >= analog_count) continue;
    analog[rule.analog_index] = digital[rule.digital_index] != 0 ? rule.value_down : rule.value_up;
  }
}

void UpdateInputMaps(InputDeviceRecord* const* devices, uint32_t count) {
  if (devices == nullptr) return;
  for (uint32_t n = 0; n < count; ++n)
    if (devices[n] != nullptr) UpdateDeviceRules(*devices[n]);
}

void ClearDigitalStates(InputDeviceRecord& record) {
  for (uint32_t i = 0; i < record.digital.count && record.digital.data != nullptr; ++i)
    record.digital.data[i] = 0;
}

uint32_t ConnectedControllersMask() { return g_input.controllers_mask; }
uint32_t UsedPortsMask() { return g_input.used_ports_mask; }
void AddUsedPort(uint32_t port) {
  if (port < platform::kControllerPorts) g_input.used_ports_mask |= 1u << port;
}
void ClearUsedPorts() { g_input.used_ports_mask = 0; }
// Handles stay open: such a port is still polled, but its connected bit comes back only with its
// next successful insertion.
void ResetDeviceMasks() {
  g_input.controllers_mask = 0;
  g_input.used_ports_mask = 0;
}

uint32_t GetRepeatTiming(uint32_t index) {
  return index == kRepeatDelay      ? g_input.repeat_delay
         : index == kRepeatInterval ? g_input.repeat_interval
                                    : 0;
}
void SetRepeatTiming(uint32_t index, uint32_t milliseconds) {
  if (index == kRepeatDelay) g_input.repeat_delay = milliseconds;
  if (index == kRepeatInterval) g_input.repeat_interval = milliseconds;
}
void ResetRepeatTiming() {
  g_input.repeat_delay = kDefaultRepeatDelayMs;
  g_input.repeat_interval = kDefaultRepeatIntervalMs;
}

// The reference is to the live record, which later polls change.
const ControllerPortRecord& ControllerPort(uint32_t port) {
  return g_ports[port < platform::kControllerPorts ? port : 0];
}
