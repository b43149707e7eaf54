/*
 * Runs the per-frame controller and keyboard step and owns the packed input maps between one
 * teardown and the next. Init points the device records at button, axis and key arrays inside the
 * one CInputSystem, and must come before the frame step, which does nothing until then. Each
 * frame, polling fills the records, the input maps are updated, the active port is picked, and the
 * context stacks run last on the result. The maps are sized, then built into a block that the
 * system keeps until Shutdown frees it.
 */
#include "input/controller_input.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/debug/call_trace.h"
#include "core/debug/console_input.h"
#include "core/debug/log.h"
#include "core/files/file_stream.h"
#include "core/memory/mem_alloc.h"
#include "input/active_controller_port.h"
#include "input/controller_polling.h"
#include "input/controller_rumble.h"
#include "input/input_map_table.h"
#include "input/input_console.h"

namespace {

// The device rules of every pad: the eight analog buttons act as buttons 8
// to 15 (pressed above 48, released below 32), the sticks' directions as
// buttons 16 to 23 (pressed beyond 22936, released within 19660).
constexpr int32_t kButtonPress = 48;
// The gap between the two limits keeps a half-pressed button from flickering: a value of 40
// neither presses a released button nor releases a held one.
constexpr int32_t kButtonRelease = 32;
constexpr int32_t kStickPress = 22936;
constexpr int32_t kStickRelease = 19660;

// Writes 8 button rules and 4 for each of 2 sticks, 16 in all. The array must have room for
// kDeviceRules entries, as nothing here checks its length.
void FillDeviceRules(ThresholdRule* rules) {
  int n = 0;
  for (uint16_t i = 0; i < 8; ++i)
    rules[n++] = ThresholdRule{i, static_cast<uint16_t>(8 + i), kButtonPress, kButtonRelease, 0};
  // Left stick X: left (16), right (17); Y: up (18), down (19); the right
  // stick likewise 20 to 23.
  for (uint16_t stick = 0; stick < 2; ++stick) {
    // The sticks' axes follow the eight analog buttons. Stick 1 gives x = 10, y = 11 and first =
    // 20, so its directions are buttons 20 to 23.
    const uint16_t x = static_cast<uint16_t>(8 + 2 * stick);
    const uint16_t y = static_cast<uint16_t>(x + 1);
    const uint16_t first = static_cast<uint16_t>(16 + 4 * stick);
    // Left and down lie on the negative side, so both limits are negated and the rule tests below
    // them: left presses past -22936 and releases once back within -19660.
    rules[n++] = ThresholdRule{x, first, -kStickPress, -kStickRelease, kThresholdBelow};
    rules[n++] = ThresholdRule{x, static_cast<uint16_t>(first + 1), kStickPress, kStickRelease, 0};
    rules[n++] = ThresholdRule{y, static_cast<uint16_t>(first + 2), kStickPress, kStickRelease, 0};
    rules[n++] =
        ThresholdRule{y, static_cast<uint16_t>(first + 3), -kStickPress, -kStickRelease, kThresholdBelow};
  }
}

// The keyboard's key events go to the input-handler list (the debug console,
// the tuning overlay, the front end's keyboard handler).
void DispatchKeyEvents() {
  // Static so that its storage is reused from frame to frame; it is emptied before each take.
  static std::vector<platform::KeyboardEvent> events;
  events.clear();
  platform::ControllerDevices().TakeKeyEvents(&events);
  for (const platform::KeyboardEvent& key : events) {
    InputEvent event;
    event.kind = key.down ? 0 : 1;
    // Only a key going down carries a character; a release passes 0 and is known by its key code.
    event.character = key.down ? key.character : 0;
    event.virtualKey = key.key_code;
    event.flags = static_cast<uint8_t>((key.shift ? kInputFlagShift : 0) | kInputFlagToggleAllowed);
    event.state = key.down ? kInputStatePressed : 0;
    CInputHandler::Dispatch(event);
  }
}

}  // namespace

CInputSystem::CInputSystem() { stacks_.system = this; }

CInputSystem& CInputSystem::Get() {
  static CInputSystem input;
  return input;
}

void CInputSystem::Init() {
  FillDeviceRules(rules_);
  for (uint32_t n = 0; n < kDeviceRecords; ++n) {
    InputDeviceRecord& record = records_[n];
    // Resetting first leaves a record that is neither a controller port nor the keyboard with the
    // shared rules alone.
    record = InputDeviceRecord{};
    record.thresholds = DeviceArray<ThresholdRule>{rules_, kDeviceRules, kDeviceRules};
    if (n < platform::kControllerPorts) {
      record.digital = DeviceArray<uint8_t>{pad_buttons_[n], kPadButtons, kPadButtons};
      record.analog = DeviceArray<int32_t>{pad_axes_[n], kPadAxes, kPadAxes};
    } else if (n == kKeyboardRecord) {
      record.digital = DeviceArray<uint8_t>{keys_, kKeyBytes, kKeyBytes};
    }
    table_[n] = &record;
  }
  table_[kActiveControllerSlot] = nullptr;
  active_port_ = -1;
  stacks_.system = this;
  slots_ready_ = true;
}

// A port out of range, or a call before Init, empties the slot, so contexts that read it find null
// and not an old controller.
void CInputSystem::SetActiveControllerSlot(int port) {
  if (port < 0 || port >= static_cast<int>(platform::kControllerPorts) || !slots_ready_) {
    active_port_ = -1;
    table_[kActiveControllerSlot] = nullptr;
    return;
  }
  active_port_ = port;
  table_[kActiveControllerSlot] = &records_[port];
}

// Clears the arrays in place. The records' pointers to them, the rules and the device table stay
// valid, so Init need not run again.
void CInputSystem::ClearState() {
  for (DigitalTagState& state : digital_) state = DigitalTagState{};
  for (AnalogTagState& state : analog_) state = AnalogTagState{};
  for (DigitalTagState& state : debug_digital_) state = DigitalTagState{};
  for (AnalogTagState& state : debug_analog_) state = AnalogTagState{};
  std::memset(pad_buttons_, 0, sizeof pad_buttons_);
  std::memset(pad_axes_, 0, sizeof pad_axes_);
  std::memset(keys_, 0, sizeof keys_);
}

void CInputSystem::RemoveAllContexts() {
  TraceCall("CControllerInput::RemoveAllContexts");
  stacks_.RemoveAllContexts();
}

void ResetControllerLayer() { StartControllerInput(); }

void InitControllerSlots(CInputSystem& input) {
  input.Init();
  RegisterInputConsoleCommands();
  LogInputRegistries();
}

void InitControllerDeviceClasses() {
  platform::DeviceClassCounts counts;
  counts.gamepads = 4;
  counts.memory_units = 8;
  counts.microphones = 4;
  counts.headphones = 4;
  platform::ControllerDevices().InitDeviceClasses(counts);
}

void UpdateControllerInput(uint32_t real_step_ms) {
  TraceCall("UpdateControllerInput");
  CInputSystem& input = CInputSystem::Get();
  if (!input.SlotsReady()) return;
  InputDeviceRecord* const* devices = input.DeviceTable();
  // The rumble fades and pulses step first (twice, channel 0 first), so the
  // poll sends this frame's motor speeds.
  const float seconds = static_cast<float>(real_step_ms) * 0.001f;
  CControllerRumble& rumble = CControllerRumble::Get();
  rumble.UpdateChannel(0, seconds);
  rumble.UpdateChannel(1, seconds);
  const uint32_t polled = PollControllersIfEnabled(devices);
  UpdateInputMaps(devices, CInputSystem::kDeviceRecords);
  // The active controller is the port the player chose; until one is chosen
  // (a run started past the start screen), the first connected port.
  int active = ChosenControllerPort();
  // A chosen port wins even if it is not connected. With none chosen, a mask of binary 0110 gives
  // port 1; an empty mask leaves -1, which empties the active slot.
  if (active < 0) {
    const uint32_t connected = ConnectedControllersMask();
    for (uint32_t port = 0; port < platform::kControllerPorts && active < 0; ++port)
      if (connected & (1u << port)) active = static_cast<int>(port);
  }
  input.SetActiveControllerSlot(active);
  DispatchKeyEvents();
  // The triggers' 0-255 as 0-32767, in the records this poll wrote.
  for (uint32_t port = 0; port < platform::kControllerPorts; ++port) {
    // A port that was not polled still holds last frame's rescaled values, and scaling those again
    // would push them far out of range.
    if (!(polled & (1u << port))) continue;
    DeviceArray<int32_t>& analog = input.Record(port).analog;
    // Axes 6 and 7 also feed analog-button rules whose limits of 48 and 32 are on the 0-255 scale,
    // so rescaling waits until after the input maps' update. A raw 128 becomes 16447.
    for (uint32_t axis : {6u, 7u})
      if (axis < analog.count) analog.data[axis] = RescaleTriggerAxis(analog.data[axis]);
  }
  // Runs last, so that contexts see this frame's active controller and rescaled triggers.
  input.Stacks().ProcessFrame(real_step_ms);
}

void CInputSystem::PackMaps() {
  if (maps_packed_) return;
  const uint32_t bytes = LoadControllerMaps();
  AdoptPackedBlock(MemAlloc(bytes), bytes);
}

void CInputSystem::Shutdown() {
  stacks_.RemoveAllContexts();
  // The table was built on the packed block, so it is reset before that block is freed.
  CInputMapTable::Get().Reset();
  MemFree(packed_block_);
  packed_block_ = nullptr;
  packed_bytes_ = 0;
  ClearState();
  stacks_.suspend_count = 0;
  maps_packed_ = false;
  // A match that ended on the match-over packet left channel 1 driving the
  // motors; the next state gives rumble back to the game's channel.
  CControllerRumble::Get().RestoreChannels();
}

uint32_t LoadControllerMaps() {
  TraceCall("LoadControllerMaps");
  // A size that does not fit in 32 bits is answered as 0 and not cut short, which would give too
  // small a block.
  const uint64_t bytes = CInputMapTable::Get().GetPackedSize();
  return bytes <= 0xFFFFFFFFu ? static_cast<uint32_t>(bytes) : 0;
}

void InitControllerInput(void* block, uint32_t bytes) {
  TraceCall("InitControllerInput");
  CInputSystem& input = CInputSystem::Get();
  // The caller hands over the block in either case: it is freed here if maps are already packed,
  // else kept until Shutdown.
  if (input.MapsPacked()) {
    MemFree(block);
    return;
  }
  input.AdoptPackedBlock(block, bytes);
}

// Overwrites the held block pointer without freeing it, so callers must check first that no maps
// are packed, as PackMaps and InitControllerInput do.
void CInputSystem::AdoptPackedBlock(void* block, uint32_t bytes) {
  packed_block_ = block;
  packed_bytes_ = block != nullptr ? bytes : 0;
  CInputMapTable& table = CInputMapTable::Get();
  if (table.Build(packed_block_, packed_bytes_))
    LOG_INFO(logcat::kInput, "input maps packed: %u maps in %u bytes", table.Count(), packed_bytes_);
  else
    LOG_WARN(logcat::kInput, "input maps: none packed from %s", kControlsFileName);
  // Set even when the build fails, so a missing or empty map set is not tried again until Shutdown
  // clears the flag.
  maps_packed_ = true;
}

const uint8_t* ControllerMapsBlock() { return static_cast<const uint8_t*>(CInputSystem::Get().PackedBlock()); }
uint32_t ControllerMapsBytes() { return CInputSystem::Get().PackedBytes(); }

bool ControllerMapsPacked() { return CInputSystem::Get().MapsPacked(); }

void ReleaseControllerMaps() {
  TraceCall("ReleaseControllerMaps");
  CInputSystem::Get().Shutdown();
}

