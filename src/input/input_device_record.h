#pragma once
// A device record: what the controller poll writes for one port each frame
// (digital states, analog values) and the rules that convert between the
// two inside the record. The input system owns the records and their
// arrays; the poll writes record n for port n.
#include <cstdint>

// A view of an array the input system owns.
template <typename T>
struct DeviceArray {
  T* data = nullptr;
  uint32_t capacity = 0;
  uint32_t count = 0;
};

// Bit 7 of a digital state: the input is down.
inline constexpr uint8_t kDigitalDown = 0x80;

// A threshold rule: an analog value past a level acts as a button. Normal
// direction: an up button goes down above the press level and a down one
// goes up below the release level; with kThresholdBelow the comparisons
// are reversed. Equal values change nothing.
struct ThresholdRule {
  uint16_t analog_index = 0;
  uint16_t digital_index = 0;
  int32_t press_level = 0;
  int32_t release_level = 0;
  uint8_t flags = 0;
};
inline constexpr uint8_t kThresholdBelow = 0x01;

// A value rule: a button feeds an analog value.
struct ValueRule {
  uint16_t digital_index = 0;
  uint16_t analog_index = 0;
  int32_t value_down = 0;
  int32_t value_up = 0;
};

struct InputDeviceRecord {
  uint32_t leading_word = 0;
  DeviceArray<uint8_t> digital;
  DeviceArray<int32_t> analog;
  DeviceArray<ThresholdRule> thresholds;
  DeviceArray<ValueRule> values;
};
