#include "effects/particles/particle_math.h"

#include <array>
#include <cstddef>

int32_t TruncToInt32(float value) {
  if (!(value == value)) return 0;
  if (value >= 2147483647.0f) return INT32_MAX;
  if (value <= -2147483648.0f) return INT32_MIN;
  return static_cast<int32_t>(value);
}

namespace {

// sin(x) for x in [0, pi/2] by its series in double (IEEE operations only).
double SeriesSine(double x) {
  const double x2 = x * x;
  double term = x;
  double sum = x;
  for (int k = 1; k < 14; ++k) {
    term = -term * x2 / static_cast<double>((2 * k) * (2 * k + 1));
    sum += term;
  }
  return sum;
}

constexpr double kTurnRadians = 6.283185307179586476925286766559;

}  // namespace

float TurnSine(uint32_t n, uint32_t steps) {
  if (steps == 0) return 0.0f;
  // Quadrants in exact integer arithmetic: the angle n/steps of a turn as
  // (4n mod 4 steps) quarter steps.
  const uint64_t quarter = (uint64_t{n} % steps) * 4u;
  const uint64_t q = quarter / steps;  // quadrant 0..3
  const uint64_t r = quarter % steps;  // remainder within the quadrant
  // Angle within the quadrant: r / (4 steps) turns.
  double within = static_cast<double>(r) * (kTurnRadians / 4.0) / static_cast<double>(steps);
  double s;
  switch (q) {
    case 0:
      s = SeriesSine(within);
      break;
    case 1:
      s = SeriesSine(kTurnRadians / 4.0 - within);
      break;
    case 2:
      s = -SeriesSine(within);
      break;
    default:
      s = -SeriesSine(kTurnRadians / 4.0 - within);
      break;
  }
  return static_cast<float>(s);
}

const float* ParticleSineTable() {
  static const std::array<float, kParticleSineEntries> table = [] {
    std::array<float, kParticleSineEntries> t{};
    for (int i = 0; i < kParticleSineEntries; ++i)
      t[static_cast<size_t>(i)] = TurnSine(static_cast<uint32_t>(i), 4096);
    return t;
  }();
  return table.data();
}
