#include "core/math/fpu_control.h"

#include <cmath>

#include "platform/clock/clock.h"

namespace {

thread_local uint32_t t_control_word = kFpuDefaultControlWord;

}  // namespace

uint32_t SetFpuRounding(uint32_t mode) {
  const uint32_t previous = t_control_word;
  t_control_word = (previous & ~kFpuRoundingMask) | (mode & kFpuRoundingMask);
  return previous;
}

uint32_t SetFpuPrecision(uint32_t bits) {
  const uint32_t previous = t_control_word;
  t_control_word = (previous & ~kFpuPrecisionMask) | (bits & kFpuPrecisionMask);
  return previous & 0xFFFFu;
}

uint32_t ReadFpuControlWord() { return t_control_word & 0xFFFFu; }

void LoadFpuControlWord(uint32_t word) { t_control_word = word & 0xFFFFu; }

uint32_t SetFpuExceptionMask(uint32_t enabled) {
  const uint32_t previous = t_control_word;
  t_control_word = (previous & ~kFpuExceptionMask) | (~enabled & kFpuExceptionMask);
  return ~previous;
}

float FloatRemainder(float a, float b) {
  // The full IEEE remainder; the processor's single partial step gives the
  // same value whenever the exponents of a and b differ by less than 64.
  return std::remainder(a, b);
}

uint64_t ReadTimeStampCounter() { return platform::Clock().PerformanceCounter(); }
