#pragma once
// The one random generator of the game: a 32-bit linear congruential
// generator. Every draw advances the state once and derives its result from
// the new state, so the same state always gives the same sequence on every
// machine.
#include <cstdint>

class CRandom {
 public:
  static constexpr uint32_t kMultiplier = 1664525u;
  static constexpr uint32_t kIncrement = 1013904223u;

  constexpr CRandom() = default;
  constexpr explicit CRandom(uint32_t state) : state_(state) {}

  // The new state.
  constexpr uint32_t NextU32() {
    state_ = state_ * kMultiplier + kIncrement;
    return state_;
  }
  // state x 2^-32 rounded once to float: [0, 1), though a state just below
  // 2^32 rounds to 1.0.
  float NextFloat() { return static_cast<float>(static_cast<double>(NextU32()) * 0x1p-32); }
  // The high word of state x n: an integer in [0, n); 0 when n is 0 or 1.
  constexpr uint32_t NextBelow(uint32_t n) { return static_cast<uint32_t>((uint64_t{NextU32()} * n) >> 32); }
  // 2 x (state x 2^-32) - 1 rounded once to float: [-1, 1], as NextFloat.
  float NextSignedFloat() {
    return static_cast<float>(2.0 * (static_cast<double>(NextU32()) * 0x1p-32) - 1.0);
  }

  constexpr uint32_t GetState() const { return state_; }
  constexpr void SetState(uint32_t state) { state_ = state; }

 private:
  uint32_t state_ = 0;
};
