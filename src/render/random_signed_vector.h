#pragma once
// A vector of three signed values in [-1, 1) drawn from a caller's random
// state with the game's linear congruential step.
#include <cstdint>

#include "core/math/math_types.h"

// Advances `state` three times (s1, s2, s3; s3 is stored back) and writes
// x = 2 s3 / 2^32 - 1, y from s2 and z from s1, each state read as unsigned.
void RandomSignedVector(Vector3* out, uint32_t* state);
