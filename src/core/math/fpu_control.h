#pragma once
// The floating-point control word and the cycle counter.
//
// The simulation always computes in single precision with round-to-nearest
// (SSE, no contraction), so that every machine gives the same bits. The
// control word is therefore a recorded word per thread: callers that raise
// the precision or change the rounding for a while get back the word they
// must restore, exactly as with the processor's word, but the arithmetic
// itself is not changed by it.
#include <cstdint>

inline constexpr uint32_t kFpuRoundingMask = 0x0C00u;
inline constexpr uint32_t kFpuPrecisionMask = 0x0300u;
inline constexpr uint32_t kFpuExceptionMask = 0x003Fu;
// Precision-control values: 24-bit (single) and 53-bit (double) mantissas.
inline constexpr uint32_t kFpuPrecision24 = 0x0000u;
inline constexpr uint32_t kFpuPrecision53 = 0x0200u;
// The word a thread starts with: exceptions masked, 64-bit precision,
// round to nearest.
inline constexpr uint32_t kFpuDefaultControlWord = 0x037Fu;

// Replaces the rounding-control bits (0x0C00) with those of `mode`; returns
// the previous word.
uint32_t SetFpuRounding(uint32_t mode);
// Replaces the precision-control bits (0x300) with those of `bits`; returns
// the previous word (low 16 bits).
uint32_t SetFpuPrecision(uint32_t bits);
// The control word (low 16 bits).
uint32_t ReadFpuControlWord();
// Loads the word unchanged.
void LoadFpuControlWord(uint32_t word);
// The six exception-mask bits become the complement of the low six bits of
// `enabled` (a set bit enables that exception); returns the complement of
// the previous word.
uint32_t SetFpuExceptionMask(uint32_t enabled);
// IEEE remainder of a by b (the result lies in [-|b|/2, |b|/2]).
float FloatRemainder(float a, float b);
// The processor's cycle counter: the platform's performance counter.
uint64_t ReadTimeStampCounter();
