// Reads untrusted bytes as a civilian character's own values of a snapshot
// (the turn layer, the facing, the wounded timers, the clip-end flag): a
// share cut short, a turn amount outside -1..1 or any value that is not a
// finite number is refused; what is taken writes back to the same bits.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>

#include "characters/civilian.h"
#include "core/serial/bit_buffer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::unique_ptr<uint8_t[]> bytes(new uint8_t[size > 0 ? size : 1]);
  if (size > 0) std::memcpy(bytes.get(), data, size);
  CBitBuffer in(bytes.get(), static_cast<uint32_t>(size), false);
  CivilianShare share;
  share.bleed_out = 42.0f;
  if (!CCivilian::ReadShare(in, &share)) {
    // Nothing is taken from a refused share.
    if (share.bleed_out != 42.0f) __builtin_trap();
    return 0;
  }
  if (!(share.turn_amount >= -1.0f && share.turn_amount <= 1.0f) || !std::isfinite(share.bleed_out) ||
      !std::isfinite(share.facing.x) || !std::isfinite(share.repeat))
    __builtin_trap();
  uint8_t again[32] = {};
  CBitBuffer out(again, sizeof again, false);
  CCivilian::WriteShare(out, share);
  const uint32_t bits = out.GetPosition();
  if (bits != 7 * 32 + 2) __builtin_trap();
  for (uint32_t i = 0; i < bits; ++i) {
    const bool a = (bytes[i / 8] & (0x80u >> (i % 8))) != 0;
    const bool b = (again[i / 8] & (0x80u >> (i % 8))) != 0;
    if (a != b) __builtin_trap();
  }
  return 0;
}
