/*
 * Writes packed 32-bit pixels to disk as an 8-bit RGB PNG through libpng, converting one row at a
 * time and dropping the top byte of each pixel.
 */
#include <png.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/graphics/graphics_device.h"

namespace platform {

bool WritePng(const std::string& path, const uint32_t* pixels, uint32_t width, uint32_t height,
              std::string* error) {
  auto fail = [&](const char* what) {
    if (error) *error = std::string(what) + ": " + path;
    return false;
  };
  if (pixels == nullptr || width == 0 || height == 0) return fail("nothing to write");
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return fail(std::strerror(errno));
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return fail("cannot start the PNG writer");
  }
  std::vector<uint8_t> row(size_t{width} * 3);
  // No error handler was given to libpng, so it reports errors by jumping back here. The row
  // buffer is built before this point, so the jump skips no destructor and the return below frees
  // it.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return fail("cannot write the PNG file");
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      const uint32_t p = pixels[size_t{y} * width + x];
      // 0xFF112233 becomes the bytes 0x11, 0x22, 0x33.
      row[x * 3 + 0] = static_cast<uint8_t>(p >> 16);
      row[x * 3 + 1] = static_cast<uint8_t>(p >> 8);
      row[x * 3 + 2] = static_cast<uint8_t>(p);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Closing flushes what stdio still buffers, so a full disk may show up only here.
  if (std::fclose(file) != 0) return fail("cannot close the PNG file");
  return true;
}

}  // namespace platform
