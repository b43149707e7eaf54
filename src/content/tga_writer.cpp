/*
 * Builds a TGA picture in memory: an 18-byte header, then the rows from last to first, each pixel
 * cut to its low three bytes. In run-length form each row is split into repeat and literal packets
 * of 1 to 128 pixels, and no packet crosses a row's end.
 */
#include "content/tga_writer.h"

namespace {
void PutPixel(std::vector<uint8_t>& out, uint32_t p) {
  out.push_back(static_cast<uint8_t>(p));
  out.push_back(static_cast<uint8_t>(p >> 8));
  out.push_back(static_cast<uint8_t>(p >> 16));
}
}  // namespace

std::vector<uint8_t> EncodeTga24(const uint32_t* pixels, uint32_t width, uint32_t height, bool run_length) {
  std::vector<uint8_t> out(18, 0);
  out[2] = run_length ? 10 : 2;
  out[12] = static_cast<uint8_t>(width);
  out[13] = static_cast<uint8_t>(width >> 8);
  out[14] = static_cast<uint8_t>(height);
  out[15] = static_cast<uint8_t>(height >> 8);
  out[16] = 24;
  out[17] = 0;  // bottom-left origin
  for (uint32_t r = 0; r < height; ++r) {
    const uint32_t* row = pixels + size_t{height - 1 - r} * width;
    if (!run_length) {
      for (uint32_t x = 0; x < width; ++x) PutPixel(out, row[x]);
      continue;
    }
    uint32_t x = 0;
    while (x < width) {
      uint32_t run = 1;
      while (x + run < width && run < 128 && (row[x + run] & 0xFFFFFF) == (row[x] & 0xFFFFFF)) ++run;
      if (run > 1) {
        // The top bit marks a repeat and the low seven hold the length less one: 5 equal pixels
        // give 0x84.
        out.push_back(static_cast<uint8_t>(0x80 | (run - 1)));
        PutPixel(out, row[x]);
        x += run;
        continue;
      }
      uint32_t raw = 1;
      // A literal packet stops before a pixel equal to its successor, leaving that pair to a
      // repeat: A B C C becomes two literals, then a repeat of two.
      while (x + raw < width && raw < 128 &&
             !(x + raw + 1 < width && (row[x + raw] & 0xFFFFFF) == (row[x + raw + 1] & 0xFFFFFF)))
        ++raw;
      out.push_back(static_cast<uint8_t>(raw - 1));
      for (uint32_t i = 0; i < raw; ++i) PutPixel(out, row[x + i]);
      x += raw;
    }
  }
  return out;
}
