/*
 * Routes the events of the gameplay, replay and radial contexts to handlers looked up by tag. The
 * six entry points differ only in whether the HUD block applies and in the lock context they pass.
 * Gate, mask and parameter come from the tag state, which the input steps fill from the binding
 * just before they send the event.
 */
#include "input/input_dispatch.h"

#include "core/debug/log.h"
#include "hud/hud_controller.h"
#include "hud/hud_state_machine.h"
#include "input/input_action_gates.h"
#include "input/input_action_registry.h"
#include "input/input_console.h"
#include "input/input_tag_tables.h"

namespace {

// A hash that is not registered, is of another kind or has no function refuses, so a binding works
// only while its gate is registered.
bool GateAllows(uint32_t gate_hash) {
  const InputActionEntry* entry = CInputActionRegistry::Get().Find(gate_hash);
  return entry != nullptr && entry->kind == InputActionEntry::kGate && entry->gate != nullptr &&
         entry->gate();
}

// `lock_context` is the context the interface locks know it as (0 none).
void DispatchDigital(CInputContext* context, const InputDigitalEvent& event, bool gameplay,
                     int lock_context) {
  if (context == nullptr) return;
  // This return also skips the menu tags below, so a pause press is dropped while input is
  // blocked.
  if (gameplay && IsInputBlocked() != 0.0f) return;
  // The event source hands the event in its own storage and reads the
  // handled mark back after this call.
  InputDigitalEvent& mutable_event = const_cast<InputDigitalEvent&>(event);
  // A tag without a state skips its handler but still reaches the menu check.
  if (event.tag < context->DigitalStateCount()) {
    const DigitalTagState& state = context->DigitalStates()[event.tag];
    // A first press carries both the press and hold flags, so a mask with either bit takes it; a
    // repeat carries hold alone.
    if ((event.flags & state.event_mask) != 0 && GateAllows(state.gate_hash) &&
        !IsInputActionLocked(event.tag, lock_context)) {
      if (InputTagHandler handler = GetInputTagHandler(event.tag, false, false)) {
        NoteInputEvent(event.tag, false, state.parameter_hash);
        // A 1 here makes FireKeyEvent mark all bindings of the same button as held.
        mutable_event.handled =
            handler(event.button, event.port, event.tag, state.parameter_hash, false, 0.0f) ? 1 : 0;
      }
    }
  }
  // Repeats and releases lack the press flag, so holding the button asks for a menu once.
  if (!(event.flags & kInputEventPress)) return;
  if (event.tag == kCommonPauseMenuTag) {
    HUDPauseMenuRequested() = 1;
    LOG_INFO(logcat::kInput, "pause menu requested");
  } else if (event.tag == kCommonReportingMenuTag && SpectatorState() == CHUDController::kPlaying) {
    CHUDController::Get().OpenReportingMenu();
  }
}

void DispatchAnalog(CInputContext* context, const InputAnalogEvent& event) {
  if (context == nullptr || event.tag >= context->AnalogStateCount()) return;
  const AnalogTagState& state = context->AnalogStates()[event.tag];
  if (!GateAllows(state.gate_hash)) return;
  InputTagHandler handler = GetInputTagHandler(event.tag, true, false);
  if (handler == nullptr) return;
  // With two bindings on one tag, each event sees its own axis value, since raw_value is written
  // right before each event.
  const float value = AnalogInputValue(state.raw_value, event.device_slot);
  NoteInputEvent(event.tag, true, state.parameter_hash);
  handler(event.axis_index, event.device_slot, event.tag, state.parameter_hash, true, value);
}

}  // namespace

void GameplayDigitalInputHandler(CInputContext* context, const InputDigitalEvent& event) {
  DispatchDigital(context, event, true, 1);
}
void GameplayAnalogInputHandler(CInputContext* context, const InputAnalogEvent& event) {
  DispatchAnalog(context, event);
}
void ReplayDigitalInputHandler(CInputContext* context, const InputDigitalEvent& event) {
  DispatchDigital(context, event, false, 0);
}
void ReplayAnalogInputHandler(CInputContext* context, const InputAnalogEvent& event) {
  DispatchAnalog(context, event);
}
void RadialDigitalInputHandler(CInputContext* context, const InputDigitalEvent& event) {
  DispatchDigital(context, event, false, 2);
}
void RadialAnalogInputHandler(CInputContext* context, const InputAnalogEvent& event) {
  DispatchAnalog(context, event);
}
