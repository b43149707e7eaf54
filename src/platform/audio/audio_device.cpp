#include "platform/audio/audio_device.h"

#include "platform/service_slot.h"

namespace platform {
namespace {
ServiceSlot<IAudioDevice>& Slot() {
  static NullAudioDevice device;
  static ServiceSlot<IAudioDevice> slot(&device);
  return slot;
}
}  // namespace

IAudioDevice& AudioDevice() { return Slot().Get(); }
IAudioDevice* SetAudioDevice(IAudioDevice* backend) { return Slot().Set(backend); }

}  // namespace platform
