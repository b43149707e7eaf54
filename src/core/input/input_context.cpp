/*
 * Keeps the activation and per-frame handling of input contexts, which are joined through circular
 * links. Activating a context clears its tag states and map bindings and makes held buttons wait
 * for release, unless a callback takes over. ProcessInputContext then runs the replaceable steps
 * in g_steps for an active context, followed by its frame callback. PollInputDevices runs the
 * separate device steps, and a null step in either table is skipped.
 */
#include "core/input/input_context.h"

namespace {

InputContextSteps g_steps{&AgeDigitalTagStates, nullptr, nullptr};
InputDeviceSteps g_device_steps{};

}  // namespace

void InputContextLink::Unlink() {
  previous->next = next;
  next->previous = previous;
  // Linked to itself, the node can be unlinked again without touching its former neighbours.
  previous = this;
  next = this;
}

// The node must not be in another list, whose neighbours would go on pointing to it. `node->next`
// is read before it is overwritten.
void InputContextLink::InsertAfter(InputContextLink* node) {
  previous = node;
  next = node->next;
  node->next->previous = this;
  node->next = this;
}

CInputContext::CInputContext() { link_.owner = this; }

CInputContext::~CInputContext() { link_.Unlink(); }

void CInputContext::SetActive(bool active) {
  if (active_ == active) return;
  // Set before the callback, which therefore sees the new state through IsActive.
  active_ = active;
  if (activation_callback_ != nullptr) {
    activation_callback_(active, this);
    return;
  }
  if (active) {
    // The order matters: ResetState also clears the wait marks that the next call sets.
    ResetState();
    SetWaitForRelease(true);
  }
}

void CInputContext::ResetState() {
  for (uint32_t i = 0; i < digital_count_; ++i) digital_[i] = DigitalTagState{};
  for (uint32_t i = 0; i < analog_count_; ++i) analog_[i] = AnalogTagState{};
  // A looping chain may visit a map twice, which is harmless because the same zeros are written
  // again.
  ForEachDigitalBindingInChain(input_map_, [](DigitalBinding& binding) {
    binding.pressed = 0;
    binding.down = 0;
    binding.was_down = 0;
    binding.wait_for_release = 0;
  });
}

void CInputContext::SetWaitForRelease(bool wait) {
  for (uint32_t i = 0; i < digital_count_; ++i) {
    uint8_t& flags = digital_[i].flags;
    flags = static_cast<uint8_t>(wait ? flags | kTagWaitForRelease : flags & ~kTagWaitForRelease);
  }
  ForEachDigitalBindingInChain(input_map_,
                               [wait](DigitalBinding& binding) { binding.wait_for_release = wait ? 1 : 0; });
}

// Does the same work as SetActive without a callback. Deactivating leaves the states as they are.
void CInputContext::ActivateDefault(bool active) {
  if (!active) return;
  ResetState();
  SetWaitForRelease(true);
}

// Returns the replaced steps, so a caller can put them back later.
InputContextSteps SetInputContextSteps(const InputContextSteps& steps) {
  const InputContextSteps previous = g_steps;
  g_steps = steps;
  return previous;
}

void AgeDigitalTagStates(CInputContext* context) {
  if (context == nullptr) return;
  DigitalTagState* states = context->DigitalStates();
  for (uint32_t i = 0; i < context->DigitalStateCount(); ++i) {
    uint8_t flags = states[i].flags;
    flags = static_cast<uint8_t>(flags & ~(kTagWasDown | kTagDown | kTagPressed));
    // Tests the stored flags, as the local copy has already lost its down bit. Flags 0x0D (down,
    // pressed, waiting) become 0x0A, and the next pass leaves 0x08.
    if (states[i].flags & kTagDown) flags |= kTagWasDown;
    states[i].flags = flags;
  }
}

void ProcessInputContext(CInputContext* context, CInputSystem* input, uint32_t argument) {
  if (context == nullptr || !context->IsActive()) return;
  if (g_steps.age_digital != nullptr) g_steps.age_digital(context);
  if (g_steps.dispatch_digital != nullptr) g_steps.dispatch_digital(context, input);
  if (g_steps.dispatch_analog != nullptr) g_steps.dispatch_analog(context, input);
  // A handler may have taken the controller away from this context.
  if (context->IsActive() && context->GetFrameCallback() != nullptr) {
    context->GetFrameCallback()(context, argument);
  }
}

InputDeviceSteps SetInputDeviceSteps(const InputDeviceSteps& steps) {
  const InputDeviceSteps previous = g_device_steps;
  g_device_steps = steps;
  return previous;
}

void PollInputDevices(bool polling, uint32_t argument) {
  // `polling` holds back only the controller step; the input maps are updated either way.
  if (polling && g_device_steps.poll_controllers != nullptr) g_device_steps.poll_controllers(argument);
  if (g_device_steps.update_input_maps != nullptr) g_device_steps.update_input_maps(argument);
}
