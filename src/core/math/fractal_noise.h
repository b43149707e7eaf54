#pragma once
// Fractal sums of the integer value noise: every octave of value_noise.h
// taken at the same point and added, plus one hash bit on 2 x 2 unit blocks.
// Integers only, so the same point gives the same byte on every machine.
#include <cstdint>

// ValueNoise4 + 8 + 16 + 32 + 64 + 128 at (x, y) plus the 2-D hash bit:
// 0 to 247.
uint8_t FractalNoise2D6(int32_t x, int32_t y);
// The six 3-D octaves at (x, y, z) plus the 3-D hash bit: 0 to 247.
uint8_t FractalNoise3D6(int32_t x, int32_t y, int32_t z);
// ValueNoise32 + 64 + 128 at (x, y), no hash bit: 0 to 221.
uint8_t FractalNoise2D3(int32_t x, int32_t y);

// The hash bit of the 2 x 2 block holding the point: the lattice hash of
// the halved coordinates (arithmetic shifts), mod 255, and 1.
uint32_t FractalHashBit2D(int32_t x, int32_t y);
uint32_t FractalHashBit3D(int32_t x, int32_t y, int32_t z);
