#pragma once
// Ogg Vorbis encoding for the bank builder: the same samples give the same
// bytes every run (a fixed stream serial, variable bit rate by quality).
#include <cstdint>
#include <string>
#include <vector>

// Interleaved 16-bit samples of `channels` (1 or 2) at `rate` to one Ogg
// Vorbis stream; quality -0.1 to 1. False with the reason.
bool EncodeVorbis(const std::vector<int16_t>& samples, uint32_t channels, uint32_t rate, float quality,
                  std::vector<uint8_t>* out, std::string* error);
