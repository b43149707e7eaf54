/*
 * Draws three successive generator states and maps each from the unsigned 32-bit range to a signed
 * float: 0 gives -1, 0x80000000 gives 0 and 0xC0000000 gives 0.5.
 */
#include "render/random_signed_vector.h"

#include "core/time/random.h"

namespace {

// 2 s / 2^32 - 1 in single precision, one rounding per operation.
float Signed(uint32_t s) {
  const float value = static_cast<float>(s);
  const float twice = 2.0f * value;
  const float scaled = twice / 4294967296.0f;
  return scaled - 1.0f;
}

}  // namespace

void RandomSignedVector(Vector3* out, uint32_t* state) {
  if (out == nullptr || state == nullptr) return;
  CRandom random(*state);
  const uint32_t s1 = random.NextU32();
  const uint32_t s2 = random.NextU32();
  const uint32_t s3 = random.NextU32();
  *state = s3;
  // The components take the states in reverse, so x comes from the last one.
  out->x = Signed(s3);
  out->y = Signed(s2);
  out->z = Signed(s1);
}
