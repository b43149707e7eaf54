#pragma once
// Events that a context's input steps hand to its handlers.
#include <cstdint>

class CInputContext;

// Event flag bits of a digital event: 0x101 when the button goes down, 0x100
// at each repeat while held, 0x10 when released.
inline constexpr uint32_t kInputEventPress = 0x001;
inline constexpr uint32_t kInputEventRelease = 0x010;
inline constexpr uint32_t kInputEventHold = 0x100;

struct InputDigitalEvent {
  uint32_t flags = 0;
  uint32_t button = 0;
  uint32_t port = 0;
  uint16_t tag = 0;
  uint16_t repeat_count = 0;
  CInputContext* context = nullptr;
  uint8_t handled = 0;
};

struct InputAnalogEvent {
  uint32_t axis_index = 0;
  uint32_t device_slot = 0;
  uint16_t tag = 0;
  CInputContext* context = nullptr;
};
