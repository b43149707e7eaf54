#pragma once
// Performance-counter helpers of the debug aids: frame and load timings.
#include <cstdint>

// The performance counter's counts per second, read from the platform once.
uint64_t GetPerfFrequency();
// The performance counter now.
uint64_t ReadPerfCounter();

// A duration as seconds and as whole milliseconds.
struct DurationRecord {
  float seconds = 0.0f;
  uint32_t milliseconds = 0;
};
// Stores `seconds` and its milliseconds (seconds x 1000, truncated; negative
// durations give 0 and durations beyond the 32-bit range the largest value).
void SetDurationSeconds(DurationRecord& record, float seconds);
