#pragma once
// Integer value noise in two and three dimensions at six cell sizes. All
// arithmetic is unsigned 32-bit, so the same inputs give the same values on
// every machine. The result of a member for cell size S lies in 0 to S - 1.
#include <cstdint>

uint32_t ValueNoise128(int32_t x, int32_t y);
uint32_t ValueNoise64(int32_t x, int32_t y);
uint32_t ValueNoise32(int32_t x, int32_t y);
uint32_t ValueNoise16(int32_t x, int32_t y);
uint32_t ValueNoise8(int32_t x, int32_t y);
uint32_t ValueNoise4(int32_t x, int32_t y);

uint32_t ValueNoise3D128(int32_t x, int32_t y, int32_t z);
uint32_t ValueNoise3D64(int32_t x, int32_t y, int32_t z);
uint32_t ValueNoise3D32(int32_t x, int32_t y, int32_t z);
uint32_t ValueNoise3D16(int32_t x, int32_t y, int32_t z);
uint32_t ValueNoise3D8(int32_t x, int32_t y, int32_t z);
uint32_t ValueNoise3D4(int32_t x, int32_t y, int32_t z);

// The lattice value of the cell corner (cx, cy[, cz]) for cell size
// 2^shift (mask = 2^shift - 1): the corner's hash mod 255, masked.
uint32_t ValueNoiseLattice(int32_t cx, int32_t cy, uint32_t mask);
uint32_t ValueNoiseLattice3D(int32_t cx, int32_t cy, int32_t cz, uint32_t mask);
