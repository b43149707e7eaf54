/*
 * Shows a one-bit picture when a disc file cannot be read, then ends the program.
 * ShowDiskErrorAndHalt draws the screen, logs the file, runs the halt hook if one is set and
 * exits. DrawDiskErrorScreen loads the picture from a title section and sends it through
 * DrawIntoFrame to DrawOneBitPicture, which checks the header before it touches the surface.
 * EncodeOneBitPicture writes the format that the drawing code reads: three 32-bit header words,
 * then one bit a pixel, highest bit first, with no padding between rows.
 */
#include "app/level/disk_error_screen.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/exit_status.h"
#include "app/legal_screen.h"
#include "core/debug/log.h"
#include "core/files/disk_error.h"
#include "core/serial/bit_buffer.h"
#include "platform/title_image/title_sections.h"
#include "render/renderer.h"

namespace {

DiskErrorHaltHook g_haltHook = nullptr;

constexpr uint32_t kHeaderBits = 96;


OneBitPictureResult DrawIntoFrame(const uint8_t* bytes, size_t size) {
  const platform::LockedSurface surface = LockDisplaySurface(kFrameSurfaceLockFlags);
  if (surface.pixels == nullptr) {
    LOG_ERROR(logcat::kRender, "disk error: the frame surface could not be locked");
    return OneBitPictureResult::kMissing;
  }
  const OneBitPictureResult result = DrawOneBitPicture(bytes, size, surface);
  UnlockDisplaySurface();
  return result;
}

}  // namespace

OneBitPictureResult DrawOneBitPicture(const uint8_t* bytes, size_t size, const platform::LockedSurface& surface) {
  if (bytes == nullptr || size == 0 || surface.pixels == nullptr) return OneBitPictureResult::kMissing;
  // Bytes beyond the limit are ignored, so a picture that needs them fails the size check below as
  // truncated.
  size = std::min(size, kOneBitPictureMaxBytes);
  // The bit buffer only reads; the storage is not its own.
  CBitBuffer stream(const_cast<uint8_t*>(bytes), size, false);
  if (stream.GetSize() < kHeaderBits) return OneBitPictureResult::kBadMagic;
  if (stream.ReadBits(32) != kOneBitPictureMagic) return OneBitPictureResult::kBadMagic;
  const uint32_t width = stream.ReadBits(32);
  const uint32_t height = stream.ReadBits(32);
  // The width must match exactly, while the height may differ: the picture is centred or cropped
  // vertically.
  if (width != surface.width) return OneBitPictureResult::kWidthMismatch;
  const uint64_t pixelBits = uint64_t{width} * height;
  // The product is 64-bit because two 32-bit sizes can overflow 32 bits. The subtraction cannot
  // wrap, as the buffer was found to hold at least the header.
  if (pixelBits > uint64_t{stream.GetSize()} - kHeaderBits) return OneBitPictureResult::kTruncated;

  const uint32_t surfaceHeight = surface.height;
  for (uint32_t y = 0; y < surfaceHeight; ++y) {
    // Cleared row by row because pitch, counted in pixels, may be larger than the width.
    std::memset(surface.pixels + static_cast<size_t>(y) * surface.pitch, 0, size_t{surface.width} * 4);
  }
  // floor((H - height) / 2), signed.
  const int64_t difference = int64_t{surfaceHeight} - int64_t{height};
  // Plain division rounds towards zero, so negative differences are rounded by hand. With 480
  // surface rows and a 483-row picture the difference is -3 and top is -2; rows 2 to 481 are then
  // drawn, filling the surface.
  const int64_t top = difference >= 0 ? difference / 2 : -((-difference + 1) / 2);
  const int64_t firstRow = std::max<int64_t>(0, -top);
  const int64_t endRow = std::min<int64_t>(height, int64_t{surfaceHeight} - top);
  for (int64_t row = firstRow; row < endRow; ++row) {
    // Seeking for each row lets a cropped picture start at its first visible row.
    stream.SetPosition(static_cast<uint32_t>(kHeaderBits + static_cast<uint64_t>(row) * width));
    uint32_t* out = surface.pixels + static_cast<size_t>(top + row) * surface.pitch;
    for (uint32_t x = 0; x < width;) {
      const uint32_t count = std::min<uint32_t>(32, width - x);
      const uint32_t bits = stream.ReadBits(count);
      for (uint32_t i = 0; i < count; ++i, ++x) {
        // The first pixel of a group sits in its highest used bit, also when the last group of a
        // row has fewer than 32.
        out[x] = ((bits >> (count - 1 - i)) & 1u) ? 0xFFFFFFFFu : 0x00000000u;
      }
    }
  }
  return OneBitPictureResult::kDrawn;
}

OneBitPictureResult DrawDiskErrorScreen() {
  size_t size = 0;
  const uint8_t* bytes = platform::TitleSections().LoadSection(kDiskErrorSectionName, &size);
  if (bytes == nullptr) {
    const std::string error = platform::TitleSections().LastLoadError();
    if (error.empty()) {
      LOG_ERROR(logcat::kApp, "disk error: the picture '%s' is missing", kDiskErrorSectionName);
    } else {
      LOG_ERROR(logcat::kApp, "disk error: the picture '%s' cannot be read: %s", kDiskErrorSectionName,
                error.c_str());
    }
    return OneBitPictureResult::kMissing;
  }
  OneBitPictureResult result = DrawIntoFrame(bytes, size);
  if (result == OneBitPictureResult::kDrawn) {
    // Into both buffers, so it stays on display whichever one is shown.
    PresentDisplay();
    result = DrawIntoFrame(bytes, size);
  } else {
    LOG_ERROR(logcat::kApp, "disk error: the picture '%s' is not usable (%d)", kDiskErrorSectionName,
              static_cast<int>(result));
  }
  // Freed after the second draw, which still reads the section's bytes.
  platform::TitleSections().FreeSection(kDiskErrorSectionName);
  return result;
}

void ShowDiskErrorAndHalt() {
  // The result is not needed here: the program stops even when no picture could be drawn.
  DrawDiskErrorScreen();
  const char* file = DiskErrorFile();
  if (file[0] != '\0') {
    LOG_ERROR(logcat::kApp, "disk error: '%s' could not be read; stopping", file);
  } else {
    LOG_ERROR(logcat::kApp, "disk error: a file on the disc could not be read; stopping");
  }
  if (g_haltHook) g_haltHook();
  EndProgramAfterDiskError();
}

void EndProgramAfterDiskError() {
  // _Exit runs no destructors or exit handlers and need not flush open streams, so buffered output
  // such as log lines is written out first.
  std::fflush(nullptr);
  std::_Exit(UnreadableInputExitStatus());
}

// Returns the hook it replaces so that a caller can put it back; null removes the hook.
DiskErrorHaltHook SetDiskErrorHaltHook(DiskErrorHaltHook hook) {
  const DiskErrorHaltHook previous = g_haltHook;
  g_haltHook = hook;
  return previous;
}

DiskErrorHaltHook GetDiskErrorHaltHook() { return g_haltHook; }

std::vector<uint8_t> EncodeOneBitPicture(const uint32_t* pixels, uint32_t width, uint32_t height) {
  const uint64_t bits = kHeaderBits + uint64_t{width} * height;
  // Rounded up to whole 32-bit words: an 8 by 1 picture has 104 bits and takes 16 bytes.
  const uint64_t bytes = (bits + 31) / 32 * 4;
  std::vector<uint8_t> out(static_cast<size_t>(bytes), 0);
  auto put32 = [&out](size_t at, uint32_t value) {
    // Highest byte first, the same bit order as the pixels.
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
  };
  put32(0, kOneBitPictureMagic);
  put32(4, width);
  put32(8, height);
  // Without pixels the result is a valid header followed by an all-black picture.
  if (pixels == nullptr) return out;
  uint64_t p = kHeaderBits;
  for (uint64_t i = 0; i < uint64_t{width} * height; ++i, ++p) {
    const uint32_t c = pixels[i];
    // The weights add up to 1000, so white stays 255. Pure green gives 149 and becomes white; pure
    // red gives 76 and becomes black.
    const uint32_t brightness = (((c >> 16) & 255) * 299 + ((c >> 8) & 255) * 587 + (c & 255) * 114) / 1000;
    // The first pixel is bit 96, the top bit of byte 12.
    if (brightness >= 128) out[p / 8] |= static_cast<uint8_t>(0x80u >> (p % 8));
  }
  return out;
}
