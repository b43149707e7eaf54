#pragma once
// The free debug view of the vehicle debugging tools: it takes the
// controller through the overlay stack (suspending the main stack) and
// holds two flags that its buttons set while held.
#include <cstdint>

#include "input/input_context_stack.h"

// What the debug view needs of the cameras, the HUD and the input maps; set
// by those subsystems. Any entry may be null.
struct DebugViewServices {
  void (*copy_camera_matrix)(float matrix[16]) = nullptr;  // the current camera's 4x4
  void (*select_camera_slot)(int slot) = nullptr;
  void (*reselect_active_camera)() = nullptr;
  void (*set_hud_debug_view)(bool on) = nullptr;  // the HUD's debug-view flag
  InputMap* (*find_input_map)(uint32_t name_hash) = nullptr;
  DigitalTagState* digital_states = nullptr;  // the debug digital tag states
  uint32_t digital_state_count = 0;
  CInputContext::FrameCallback frame_callback = nullptr;
};

class CDebugView {
 public:
  static constexpr int kCameraSlot = 10;
  // Input tags of the "DEBUG_COMMON" map that the view reacts to.
  static constexpr uint16_t kTagFirstHold = 8;
  static constexpr uint16_t kTagSecondHold = 10;
  static constexpr uint16_t kTagLeave = 13;

  CDebugView(InputContextStacks& stacks, const DebugViewServices& services);

  // Copies the camera matrix, selects camera slot 10, pushes the debug
  // context, sets the HUD flag and the "on" flag.
  void Enter();
  // Undoes Enter: HUD flag off, debug context removed, main stack resumed,
  // camera selection back to 0, "on" flag cleared.
  void Leave();
  // Binds "DEBUG_COMMON" and the handlers, suspends the main stack and
  // pushes the debug context onto the overlay stack.
  void PushInputContext();

  bool IsOn() const { return on_; }
  bool FirstHold() const { return hold_[0]; }
  bool SecondHold() const { return hold_[1]; }
  const float* Matrix() const { return matrix_; }
  CInputContext& Context() { return context_; }

  static void DigitalEventHandler(CInputContext* context, const InputDigitalEvent& event);

 private:
  InputContextStacks& stacks_;
  DebugViewServices services_;
  float matrix_[16] = {};
  CInputContext context_;
  bool on_ = false;
  bool hold_[2] = {false, false};
};
