/*
 * Steps a generator whose state stays between 1 and kModulus - 1, seeding included.
 */
#include "net/park_miller.h"

namespace {
constexpr int64_t kMultiplier = 48271;
constexpr int64_t kQuotient = 44488;   // modulus / multiplier
constexpr int64_t kRemainder = 3399;   // modulus % multiplier
}  // namespace

void CParkMiller::Seed(uint32_t value) {
  state_ = value % kModulus;
  if (state_ == 0) state_ = 1;
}

uint32_t CParkMiller::Next() {
  const int64_t state = state_;
  // State 44488 gives 0 - 3399, which the modulus lifts to 2147480248.
  int64_t next = kMultiplier * (state % kQuotient) - kRemainder * (state / kQuotient);
  if (next <= 0) next += kModulus;
  state_ = static_cast<uint32_t>(next);
  return state_;
}
