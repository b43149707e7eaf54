#pragma once
// The controller input object: ports, input-context stacks and the polling
// state over the platform's controller library.
#include <cstdint>

#include "core/input/input_context_stack.h"
#include "platform/controller/controller_devices.h"

class CControllerInput {
 public:
  static CControllerInput& Get();

  // Sets up the slot arrays: every port empty.
  void InitSlots();
  bool SlotsReady() const { return slots_ready_; }
  uint32_t StateFlags() const { return state_flags_; }
  void ClearStateFlag(uint32_t bit) { state_flags_ &= ~(1u << bit); }
  uint8_t SuspendCount() const { return suspend_count_; }
  // Removes every input context this object pushed onto the stacks.
  void RemoveAllContexts();
  // The main and overlay input-context stacks.
  InputContextStacks& Stacks() { return stacks_; }

 private:
  CControllerInput() = default;
  bool slots_ready_ = false;
  uint32_t state_flags_ = 0;
  uint8_t suspend_count_ = 0;
  bool polling_ = false;
  InputContextStacks stacks_;
  uint32_t connected_[platform::kControllerPorts] = {};
};

// Puts the controller device layer into its first-call state.
void ResetControllerLayer();
// Sets up the controller input object's slots.
void InitControllerSlots(CControllerInput& input);
// Device classes the game asks of the controller library at start-up.
void InitControllerDeviceClasses();

// The per-frame input step, with the real clock's last step in milliseconds.
void UpdateControllerInput(uint32_t real_step_ms);

// The packed controller maps. LoadControllerMaps reads the controls file and
// answers the bytes the maps need; InitControllerInput takes a block of that
// size from MemAlloc and packs them into it. The maps are packed again after
// every teardown between states, which frees the block and clears the packed
// flag (ReleaseControllerMaps).
inline constexpr const char* kControlsFileName = "console_controls.ini";
uint32_t LoadControllerMaps();
void InitControllerInput(void* block, uint32_t bytes);
bool ControllerMapsPacked();
void ReleaseControllerMaps();
// The packed block and its size (null and 0 while not packed).
const uint8_t* ControllerMapsBlock();
uint32_t ControllerMapsBytes();
// Entry counts of the four input-map tables.
inline constexpr uint32_t kInputMapTableEntries[4] = {87, 18, 24, 9};

// Reads the radial menus ("console_radials.ini") into the radial-callback registry.
void LoadRadialMenus(const char* file_name);
