#pragma once
// The input system: the device records the controller poll fills, the table
// through which input contexts find them, the tag states contexts share, the
// main and overlay input-context stacks, and the packed controller maps.
#include <cstdint>

#include "core/input/input_tag_state.h"
#include "input/input_context_stack.h"
#include "input/input_context_steps.h"
#include "input/input_device_record.h"
#include "input/radial_menu_file.h"  // LoadRadialMenus, called by the level start
#include "platform/controller/controller_devices.h"

class CInputSystem {
 public:
  static constexpr uint32_t kDeviceRecords = 10;
  static constexpr uint32_t kActiveControllerSlot = 10;
  static constexpr uint32_t kKeyboardRecord = 8;
  static constexpr uint32_t kPadButtons = 24;
  static constexpr uint32_t kPadAxes = 12;
  static constexpr uint32_t kKeyBytes = 256;
  static constexpr uint32_t kDeviceRules = 16;
  static constexpr uint32_t kDigitalTagStates = 87;
  static constexpr uint32_t kAnalogTagStates = 18;
  static constexpr uint32_t kDebugDigitalTagStates = 24;
  static constexpr uint32_t kDebugAnalogTagStates = 9;

  static CInputSystem& Get();

  // Start-up: the device table (slot i to record i, slot 10 empty), the
  // controller records' 24 buttons and 12 axes, the keyboard record's key
  // bytes and the 16 device rules every record shares; then the set-up flag.
  void Init();
  bool SlotsReady() const { return slots_ready_; }
  uint32_t StateFlags() const { return state_flags_; }
  void ClearStateFlag(uint32_t bit) { state_flags_ &= ~(1u << bit); }
  uint8_t SuspendCount() const { return stacks_.suspend_count; }
  // Removes every input context from the stacks.
  void RemoveAllContexts();
  InputContextStacks& Stacks() { return stacks_; }

  // The device table (kInputDeviceSlots entries).
  InputDeviceRecord* const* DeviceTable() const { return table_; }
  InputDeviceRecord& Record(uint32_t n) { return records_[n < kDeviceRecords ? n : 0]; }
  // Makes the record of `port` the active controller's (slot 10); -1 empties
  // the slot.
  void SetActiveControllerSlot(int port);
  int ActiveControllerPort() const { return active_port_; }
  // The shared device rules.
  const ThresholdRule* DeviceRules() const { return rules_; }

  // The tag states every context shares.
  DigitalTagState* DigitalTagStates() { return digital_; }
  AnalogTagState* AnalogTagStates() { return analog_; }
  DigitalTagState* DebugDigitalTagStates() { return debug_digital_; }
  AnalogTagState* DebugAnalogTagStates() { return debug_analog_; }

  // Every tag state, button and axis value and key byte cleared.
  void ClearState();

  // The maps packed at a state's entry: unless they are packed, the controls
  // file is read (when it has not been since the last teardown) and packed
  // into a block from MemAlloc.
  void PackMaps();
  // Packs the maps read into `block` (MemAlloc'd, `bytes` long), which the
  // input system keeps until Shutdown.
  void AdoptPackedBlock(void* block, uint32_t bytes);
  bool MapsPacked() const { return maps_packed_; }
  const void* PackedBlock() const { return packed_block_; }
  uint32_t PackedBytes() const { return packed_bytes_; }
  // The teardown between states: every context off both stacks, the map
  // table reset, the packed block freed, the state cleared and the packed
  // flag with it, so the next state's entry reads the file again.
  void Shutdown();

 private:
  CInputSystem();
  bool slots_ready_ = false;
  uint32_t state_flags_ = 0;
  InputContextStacks stacks_;
  InputDeviceRecord* table_[kInputDeviceSlots] = {};
  InputDeviceRecord records_[kDeviceRecords];
  uint8_t pad_buttons_[platform::kControllerPorts][kPadButtons] = {};
  int32_t pad_axes_[platform::kControllerPorts][kPadAxes] = {};
  uint8_t keys_[kKeyBytes] = {};
  ThresholdRule rules_[kDeviceRules];
  int active_port_ = -1;
  void* packed_block_ = nullptr;
  uint32_t packed_bytes_ = 0;
  bool maps_packed_ = false;
  DigitalTagState digital_[kDigitalTagStates];
  AnalogTagState analog_[kAnalogTagStates];
  DigitalTagState debug_digital_[kDebugDigitalTagStates];
  AnalogTagState debug_analog_[kDebugAnalogTagStates];
};
using CControllerInput = CInputSystem;

// Puts the controller device layer into its first-call state: the ports
// cleared and polling on (StartControllerInput).
void ResetControllerLayer();
// Sets up the input system's slots (CInputSystem::Init).
void InitControllerSlots(CInputSystem& input);
// Device classes the game asks of the controller library at start-up.
void InitControllerDeviceClasses();

// The per-frame input step, with the real clock's last step in
// milliseconds: the controllers are polled (while polling is on) and the
// device rules run, the active controller is the first connected port, the
// keyboard's key events go to the input-handler list, the triggers are
// rescaled from 0-255 to 0-32767, and the top contexts of the overlay stack
// and (unless suspended) the main stack run their frame.
void UpdateControllerInput(uint32_t real_step_ms);
// A trigger's 0-255 as 0-32767 (rounded toward 0).
inline int32_t RescaleTriggerAxis(int32_t raw) { return raw * 32767 / 255; }

// The packed controller maps under the state code's names: LoadControllerMaps
// answers the bytes the maps need (CInputMapTable::GetPackedSize, reading the
// controls file first), InitControllerInput packs them into a MemAlloc'd
// block of that size (CInputSystem::AdoptPackedBlock), ReleaseControllerMaps
// is CInputSystem::Shutdown.
inline constexpr const char* kControlsFileName = "console_controls.ini";
uint32_t LoadControllerMaps();
void InitControllerInput(void* block, uint32_t bytes);
bool ControllerMapsPacked();
void ReleaseControllerMaps();
// The packed block and its size (null and 0 while not packed).
const uint8_t* ControllerMapsBlock();
uint32_t ControllerMapsBytes();
// Entry counts of the four input-map tables.
inline constexpr uint32_t kInputMapTableEntries[4] = {
    CInputSystem::kDigitalTagStates, CInputSystem::kAnalogTagStates, CInputSystem::kDebugDigitalTagStates,
    CInputSystem::kDebugAnalogTagStates};

