#pragma once
// Small helpers of the particle code: conversions from float that never
// reach undefined behaviour, and sines of whole fractions of a turn computed
// without the host's maths library, so every machine gets the same bits.
#include <cstdint>

// Integer part of `value`; NaN gives 0, values beyond the int32 range the
// nearest end.
int32_t TruncToInt32(float value);
// sin(n x 2 pi / steps) rounded to float; steps above 0.
float TurnSine(uint32_t n, uint32_t steps);
inline float TurnCosine(uint32_t n, uint32_t steps) { return TurnSine(n + steps / 4u, steps); }

// The particle sine table: 5,120 entries, entry i = sin(i x 2 pi / 4096);
// the cosine of step a is entry a + 1024.
inline constexpr int kParticleSineEntries = 5120;
const float* ParticleSineTable();
