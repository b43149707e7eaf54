#pragma once
// The input of the screen-row fuzz targets, taken a field at a time: a field
// past the input's end reads as zeros.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

struct RowBytes {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  void Take(void* out, size_t n) {
    std::memset(out, 0, n);
    const size_t k = at < size ? std::min(n, size - at) : 0;
    if (k != 0) std::memcpy(out, data + at, k);
    at += k;
  }
  uint8_t U8() {
    uint8_t v = 0;
    Take(&v, 1);
    return v;
  }
};
