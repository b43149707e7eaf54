#pragma once
// Writes 24-bit true-colour TGA pictures (uncompressed or run-length) from
// 32-bit ARGB pixels, rows stored bottom-up.
#include <cstddef>
#include <cstdint>
#include <vector>

std::vector<uint8_t> EncodeTga24(const uint32_t* pixels, uint32_t width, uint32_t height, bool run_length);
