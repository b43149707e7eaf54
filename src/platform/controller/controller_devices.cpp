/*
 * Keeps four simulated gamepad ports in memory and holds the slot for the backend that
 * ControllerDevices returns. Plug and SetState change a port, Open gives a handle that is the port
 * number plus one, and GetState, SendFeedback and FeedbackStatus work only while that port is both
 * open and plugged in. GetDeviceChanges is the poll: it hands out the gathered insertion and
 * removal bits and advances the count that times rumble requests.
 */
#include "platform/controller/controller_devices.h"

#include "core/debug/log.h"
#include "platform/service_slot.h"

namespace platform {

void HeadlessControllerDevices::Stop() {
  for (bool& open : open_) open = false;
}

void HeadlessControllerDevices::GetDeviceChanges(uint32_t* insertions, uint32_t* removals) {
  ++polls_;
  // Both masks are cleared below even when a pointer is null, so a caller that passes null loses
  // those changes.
  if (insertions != nullptr) *insertions = insertions_;
  if (removals != nullptr) *removals = removals_;
  insertions_ = 0;
  removals_ = 0;
}

ControllerHandle HeadlessControllerDevices::Open(uint32_t port, GamepadCapabilities* capabilities) {
  if (port >= kControllerPorts || !present_[port]) return 0;
  open_[port] = true;
  if (capabilities != nullptr) *capabilities = GamepadCapabilities{1, 1, 0xFF};
  return port + 1;
}

void HeadlessControllerDevices::Close(ControllerHandle handle) {
  if (handle >= 1 && handle <= kControllerPorts) open_[PortOf(handle)] = false;
}

bool HeadlessControllerDevices::GetState(ControllerHandle handle, GamepadState* state) {
  if (!ValidHandle(handle)) return false;
  if (state != nullptr) *state = states_[PortOf(handle)];
  return true;
}

void HeadlessControllerDevices::SendFeedback(ControllerHandle handle, uint16_t left, uint16_t right) {
  if (!ValidHandle(handle)) return;
  const uint32_t port = PortOf(handle);
  motors_[port][0] = left;
  motors_[port][1] = right;
  // With 2 pending polls, a request sent at poll 5 gets 7: it is pending at polls 5, 6 and 7 and
  // done at 8. Zero means it is done at once.
  pending_until_[port] = pending_polls_[port] > 0 ? polls_ + pending_polls_[port] : 0;
  feedback_log_.push_back({port, left, right});
  LOG_DEBUG("input", "pad %u feedback: motors %u, %u", port, static_cast<unsigned>(left),
            static_cast<unsigned>(right));
}

uint32_t HeadlessControllerDevices::FeedbackStatus(ControllerHandle handle) {
  if (!ValidHandle(handle)) return kFeedbackDone;
  const uint32_t until = pending_until_[PortOf(handle)];
  return until != 0 && polls_ <= until ? kFeedbackPending : kFeedbackDone;
}

void HeadlessControllerDevices::TakeKeyEvents(std::vector<KeyboardEvent>* events) {
  if (events != nullptr) events->insert(events->end(), keys_.begin(), keys_.end());
  keys_.clear();
}

void HeadlessControllerDevices::Plug(uint32_t port, bool present) {
  // Asking for the state the port already has sets no bit, so repeated calls report one change.
  if (port >= kControllerPorts || present_[port] == present) return;
  present_[port] = present;
  if (present) {
    insertions_ |= 1u << port;
  } else {
    removals_ |= 1u << port;
    // Buttons held when the pad came out do not carry over to the next insertion.
    states_[port] = GamepadState{};
  }
}

void HeadlessControllerDevices::SetState(uint32_t port, const GamepadState& state) {
  if (port < kControllerPorts) states_[port] = state;
}

void HeadlessControllerDevices::SetFeedbackPendingPolls(uint32_t port, uint32_t polls) {
  if (port < kControllerPorts) pending_polls_[port] = polls;
}

namespace {
ServiceSlot<IControllerDevices>& Slot() {
  static ServiceSlot<IControllerDevices> slot(&DefaultControllerDevices());
  return slot;
}
}  // namespace

HeadlessControllerDevices& DefaultControllerDevices() {
  static HeadlessControllerDevices devices;
  return devices;
}

IControllerDevices& ControllerDevices() { return Slot().Get(); }
IControllerDevices* SetControllerDevices(IControllerDevices* backend) { return Slot().Set(backend); }

}  // namespace platform
