#pragma once
// The tone fixture: a synthesised 8 kHz tone sequence (three notes of 200 ms
// each, repeating) that the headless voice device captures as speech.
#include <cstddef>
#include <cstdint>

namespace platform {

// Sample `n` of the sequence.
int16_t ToneFixtureSample(uint64_t n);
// Fills `count` samples from sample `first` on.
void FillToneFixture(uint64_t first, int16_t* samples, size_t count);

}  // namespace platform
