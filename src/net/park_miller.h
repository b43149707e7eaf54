#pragma once
// The Park-Miller minimal standard generator (multiplier 48271, modulus
// 2^31 - 1) by Schrage's method, which makes the session's random seeds.
#include <cstdint>

class CParkMiller {
 public:
  static constexpr uint32_t kModulus = 0x7FFFFFFFu;
  // A state of 0 is a fixed point of the generator; it is seeded as 1.
  explicit CParkMiller(uint32_t seed = 1) { Seed(seed); }
  void Seed(uint32_t value);
  // The next value, 1 to 2^31 - 2.
  uint32_t Next();
  uint32_t State() const { return state_; }

 private:
  uint32_t state_ = 1;
};
