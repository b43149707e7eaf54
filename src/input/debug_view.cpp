/*
 * Switches the cameras, the HUD and the controller to a debug view and back again. Enter and Leave
 * are a pair sharing on_ and context_: the first pushes the context onto the overlay stack through
 * PushInputContext, the second takes it off and wakes the main stack. Button events return through
 * the static DigitalEventHandler, which finds its view in the context's user data and can itself
 * call Leave.
 */
#include "input/debug_view.h"

#include "core/text/crc_string.h"

CDebugView::CDebugView(InputContextStacks& stacks, const DebugViewServices& services)
    : stacks_(stacks), services_(services) {
  context_.SetUserData(this);
}

void CDebugView::Enter() {
  // Read before the slot changes, so matrix_ keeps the view of the camera in use on entry.
  if (services_.copy_camera_matrix != nullptr) services_.copy_camera_matrix(matrix_);
  if (services_.select_camera_slot != nullptr) services_.select_camera_slot(kCameraSlot);
  if (services_.reselect_active_camera != nullptr) services_.reselect_active_camera();
  PushInputContext();
  if (services_.set_hud_debug_view != nullptr) services_.set_hud_debug_view(true);
  on_ = true;
}

void CDebugView::Leave() {
  if (services_.set_hud_debug_view != nullptr) services_.set_hud_debug_view(false);
  stacks_.overlay.Remove(&context_);
  stacks_.ResumeMain();
  if (services_.select_camera_slot != nullptr) services_.select_camera_slot(0);
  if (services_.reselect_active_camera != nullptr) services_.reselect_active_camera();
  on_ = false;
}

void CDebugView::PushInputContext() {
  context_.SetDigitalStates(services_.digital_states, services_.digital_state_count);
  context_.SetAnalogStates(nullptr, 0);
  context_.SetHandlers(&CDebugView::DigitalEventHandler, nullptr, services_.frame_callback);
  context_.BindInputMap(services_.find_input_map != nullptr
                            ? services_.find_input_map(CrcStringConst("DEBUG_COMMON"))
                            : nullptr);
  stacks_.SuspendMain();
  stacks_.overlay.Push(&context_);
}

void CDebugView::DigitalEventHandler(CInputContext* context, const InputDigitalEvent& event) {
  auto* view = context != nullptr ? static_cast<CDebugView*>(context->GetUserData()) : nullptr;
  if (view == nullptr) return;
  // Press and release are tested separately, in this order: an event carrying both flags leaves
  // the hold flag false.
  if (event.flags & kInputEventPress) {
    if (event.tag == kTagFirstHold) view->hold_[0] = true;
    if (event.tag == kTagSecondHold) view->hold_[1] = true;
    if (event.tag == kTagLeave) view->Leave();
  }
  if (event.flags & kInputEventRelease) {
    if (event.tag == kTagFirstHold) view->hold_[0] = false;
    if (event.tag == kTagSecondHold) view->hold_[1] = false;
  }
}
