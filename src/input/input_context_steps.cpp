/*
 * Turns device records into calls of a context's handlers. Key records are aged first, then each
 * digital binding is merged with its device's state into the key of its tag and may fire an event,
 * then the analog bindings send theirs, and the frame callback ends the frame. A binding's own
 * bytes carry its down and wait state from frame to frame, while the key record carries the repeat
 * timer and count. Handlers run in the middle of these walks and may deactivate the context, so
 * the active flag is tested again before each call.
 */
#include "input/input_context_steps.h"

#include <algorithm>

#include "input/controller_polling.h"

namespace {

// Null stands for a missing table, a slot past the last one and an empty slot alike, so callers
// need a single test.
InputDeviceRecord* DeviceOf(InputDeviceRecord* const* devices, uint32_t slot) {
  return devices != nullptr && slot < kInputDeviceSlots ? devices[slot] : nullptr;
}

void SendDigital(CInputContext* context, uint32_t flags, uint16_t key_index, uint32_t input_index,
                 uint32_t port, uint8_t repeat_count, InputDigitalEvent* event) {
  event->flags = flags;
  event->button = input_index;
  event->port = port;
  event->tag = key_index;
  event->repeat_count = repeat_count;
  event->context = context;
  // Cleared before the call because the handler's answer comes back in this same event, and
  // FireKeyEvent reads it afterwards.
  event->handled = 0;
  context->GetDigitalHandler()(context, *event);
}

// A taken press holds every binding of the same input down, so that a later
// binding of it in this frame sees no second press.
void HoldBindingsOf(CInputContext* context, uint32_t input_index) {
  ForEachDigitalBindingInChain(context->GetInputMap(), [input_index](DigitalBinding& binding) {
    if (binding.button_index != input_index) return;
    // Step 1 of a later binding copies this into was_down, so its key shows both down and was down
    // and takes the repeat branch of FireKeyEvent, not the press branch.
    binding.down = 1;
    binding.pressed = 1;
    binding.wait_for_release = 0;
  });
}

}  // namespace

void BeginInputContextFrame(CInputContext* context) {
  if (context == nullptr) return;
  DigitalTagState* keys = context->DigitalStates();
  for (uint32_t i = 0; i < context->DigitalStateCount(); ++i) {
    // Example: a key that was down and pressed leaves here with only kTagWasDown, and a key that
    // was up leaves with none of the three bits.
    uint8_t flags = static_cast<uint8_t>(keys[i].flags & ~(kTagDown | kTagWasDown | kTagPressed));
    if (keys[i].flags & kTagDown) flags |= kTagWasDown;
    keys[i].flags = flags;
  }
}

void UpdateInputContextKeys(CInputContext* context, InputDeviceRecord* const* devices, uint32_t elapsed_ms) {
  if (context == nullptr) return;
  DigitalTagState* keys = context->DigitalStates();
  const uint32_t key_count = context->DigitalStateCount();
  InputMap* map = context->GetInputMap();
  // The limit on the chain ends the walk even if next_map links form a loop.
  for (int chain = 0; map != nullptr && chain < kMaxInputMapChain; ++chain, map = map->next_map) {
    for (uint32_t b = 0; map->digital != nullptr && b < map->digital_count; ++b) {
      DigitalBinding& binding = map->digital[b];
      const InputDeviceRecord* device = DeviceOf(devices, binding.device_slot);
      // The tag indexes the context's key array and the button indexes the device's array, so both
      // are checked before either array is read.
      if (device == nullptr || binding.tag_id >= key_count) continue;
      if (binding.button_index >= device->digital.count) continue;
      DigitalTagState& key = keys[binding.tag_id];
      // What earlier bindings of this tag gave the key in this frame. It is kept aside until step
      // 5, so that the event below judges this binding alone.
      const uint8_t before = key.flags;
      // 1. The binding's own ageing.
      binding.was_down = binding.down;
      binding.pressed = 0;
      binding.down = 0;
      // 2. The key takes the binding's view.
      uint8_t flags =
          static_cast<uint8_t>(key.flags & ~(kTagDown | kTagWasDown | kTagPressed | kTagWaitForRelease));
      if (binding.was_down) flags |= kTagWasDown;
      if (binding.wait_for_release) flags |= kTagWaitForRelease;
      if (device->digital.data[binding.button_index] & kDigitalDown) {
        // Pressed is the raw input, while down also respects the wait. A held button that still
        // waits is pressed but not down.
        binding.pressed = 1;
        flags |= kTagPressed;
      }
      key.event_mask = binding.event_mask;
      key.gate_hash = binding.gate_hash;
      key.parameter_hash = binding.parameter_hash;
      // 3. Normalise: unsuppressed, down is down now; a suppression ends as
      // soon as the input is up.
      if (!(flags & kTagWaitForRelease)) {
        // Example: a button held through an activation has the wait bit, so it gets no down bit
        // and no event. In the frame it is up, the wait ends, still without an event. The next
        // push then has down without was down and fires a press.
        if (flags & kTagPressed) flags |= kTagDown;
      } else if (!(flags & kTagPressed)) {
        flags = static_cast<uint8_t>(flags & ~kTagWaitForRelease);
      }
      key.flags = flags;
      // 4.
      binding.wait_for_release = (flags & kTagWaitForRelease) ? 1 : 0;
      // Stored before the event, since a handled press sets down and clears the wait through
      // HoldBindingsOf, and a later store would undo that.
      binding.down = (flags & kTagDown) ? 1 : 0;
      FireKeyEvent(context, key, binding.tag_id, binding.button_index, binding.device_slot, elapsed_ms);
      // 5. A key that several bindings share holds what any of them gave it.
      key.flags |= static_cast<uint8_t>(before & (kTagDown | kTagWasDown | kTagPressed));
    }
  }
}

void FireKeyEvent(CInputContext* context, DigitalTagState& key, uint16_t key_index, uint32_t input_index,
                  uint32_t port, uint32_t elapsed_ms) {
  if (context == nullptr || !context->IsActive() || context->GetDigitalHandler() == nullptr) return;
  if (key.flags & kTagWaitForRelease) return;
  const bool down = (key.flags & kTagDown) != 0;
  const bool was_down = (key.flags & kTagWasDown) != 0;
  InputDigitalEvent event;
  if (down && !was_down) {
    // The timer has 16 bits, so a longer delay is capped: 70000 would otherwise wrap to 4464.
    key.repeat_timer = static_cast<uint16_t>(std::min<uint32_t>(GetRepeatTiming(kRepeatDelay), 0xFFFF));
    key.repeat_count = 0;
    SendDigital(context, kInputEventPress | kInputEventHold, key_index, input_index, port, 0, &event);
    if (event.handled) HoldBindingsOf(context, input_index);
  } else if (was_down && !down) {
    // Sent before the reset, so the release still reports how many repeats the hold reached; 0
    // means it ended before the first.
    SendDigital(context, kInputEventRelease, key_index, input_index, port, key.repeat_count, &event);
    key.repeat_timer = 0;
    key.repeat_count = 0;
  } else if (down) {
    // Example: with the timer at 100 and frames of 33 ms it falls to 67, 34 and 1, and the fourth
    // frame fires the repeat. The comparison also keeps the subtraction below from going under
    // zero. The overshoot is not carried into the next interval.
    if (elapsed_ms > key.repeat_timer) {
      key.repeat_timer = static_cast<uint16_t>(std::min<uint32_t>(GetRepeatTiming(kRepeatInterval), 0xFFFF));
      // Stops at 255 so that a long hold does not wrap back to 0.
      if (key.repeat_count < 255) ++key.repeat_count;
      SendDigital(context, kInputEventHold, key_index, input_index, port, key.repeat_count, &event);
      if (event.handled) HoldBindingsOf(context, input_index);
    } else {
      key.repeat_timer = static_cast<uint16_t>(key.repeat_timer - elapsed_ms);
    }
  }
}

void DispatchInputContextAnalog(CInputContext* context, InputDeviceRecord* const* devices) {
  if (context == nullptr) return;
  AnalogTagState* axes = context->AnalogStates();
  const uint32_t axis_count = context->AnalogStateCount();
  InputMap* map = context->GetInputMap();
  for (int chain = 0; map != nullptr && chain < kMaxInputMapChain; ++chain, map = map->next_map) {
    for (uint32_t b = 0; map->analog != nullptr && b < map->analog_count; ++b) {
      const AnalogBinding& binding = map->analog[b];
      if (binding.tag_id >= axis_count) continue;
      AnalogTagState& axis = axes[binding.tag_id];
      const InputDeviceRecord* device = DeviceOf(devices, binding.device_slot);
      // Without a device or such an axis, raw_value keeps its last value and the event is still
      // sent.
      if (device != nullptr && binding.axis_index < device->analog.count)
        axis.raw_value = device->analog.data[binding.axis_index];
      // Copied for each binding just before its event, because the handler reads them from the tag
      // state and several bindings can share one tag.
      axis.gate_hash = binding.gate_hash;
      axis.parameter_hash = binding.parameter_hash;
      FireAnalogEvent(context, binding.axis_index, binding.device_slot, binding.tag_id);
    }
  }
}

// The axis value is not put in the event; a handler finds it in the context's analog state of the
// tag.
void FireAnalogEvent(CInputContext* context, uint32_t analog_index, uint32_t port, uint16_t axis_slot) {
  if (context == nullptr || !context->IsActive() || context->GetAnalogHandler() == nullptr) return;
  InputAnalogEvent event;
  event.axis_index = analog_index;
  event.device_slot = port;
  event.tag = axis_slot;
  event.context = context;
  context->GetAnalogHandler()(context, event);
}

void RunInputContextPostCallback(CInputContext* context, uint32_t elapsed_ms) {
  // A handler that deactivated the context earlier in the frame also stops this callback.
  if (context == nullptr || !context->IsActive() || context->GetFrameCallback() == nullptr) return;
  context->GetFrameCallback()(context, elapsed_ms);
}
