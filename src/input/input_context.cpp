/*
 * Manages an input context's place in a linked list, its activation, and its per-frame run.
 * Activation clears the tag states and the bindings' button states, then makes held buttons wait
 * for release. ProcessInputContext runs an active context's frame in fixed steps: begin, keys,
 * analog, post callback.
 */
#include "input/input_context.h"

#include "input/controller_input.h"
#include "input/input_context_steps.h"
#include "input/input_map_table.h"

void InputContextLink::Unlink() {
  previous->next = next;
  next->previous = previous;
  // Linking the node to itself makes a second Unlink, such as the destructor's, change nothing.
  previous = this;
  next = this;
}

void InputContextLink::InsertAfter(InputContextLink* node) {
  previous = node;
  next = node->next;
  // The old successor must be reached through node->next before the next line overwrites it.
  node->next->previous = this;
  node->next = this;
}

CInputContext::CInputContext() { link_.owner = this; }

CInputContext::~CInputContext() { link_.Unlink(); }

void CInputContext::SetActive(bool active) {
  if (active_ == active) return;
  active_ = active;
  if (activation_callback_ != nullptr) {
    // A callback replaces the default reset entirely; one that still wants it can call
    // ActivateDefault.
    activation_callback_(active, this);
    return;
  }
  if (active) {
    ResetState();
    // This must follow ResetState, which would otherwise clear the wait flags again.
    SetWaitForRelease(true);
  }
}

void CInputContext::ResetState() {
  for (uint32_t i = 0; i < digital_count_; ++i) digital_[i] = DigitalTagState{};
  for (uint32_t i = 0; i < analog_count_; ++i) analog_[i] = AnalogTagState{};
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

void CInputContext::ActivateDefault(bool active) {
  if (!active) return;
  ResetState();
  SetWaitForRelease(true);
}

void CInputContext::Init(uint32_t map_hash, DigitalEventHandler digital, FrameCallback frame,
                         AnalogEventHandler analog) {
  CInputSystem& input = CInputSystem::Get();
  SetDigitalStates(input.DigitalTagStates(), CInputSystem::kDigitalTagStates);
  SetAnalogStates(input.AnalogTagStates(), CInputSystem::kAnalogTagStates);
  SetHandlers(digital, analog, frame);
  BindInputMap(CInputMapTable::Find(map_hash));
}

void ProcessInputContext(CInputContext* context, CInputSystem* input, uint32_t argument) {
  // A null or inactive context is skipped whole, including its post callback.
  if (context == nullptr || !context->IsActive()) return;
  InputDeviceRecord* const* devices = input != nullptr ? input->DeviceTable() : nullptr;
  BeginInputContextFrame(context);
  UpdateInputContextKeys(context, devices, argument);
  DispatchInputContextAnalog(context, devices);
  // A handler may have taken the controller away from this context.
  RunInputContextPostCallback(context, argument);
}
