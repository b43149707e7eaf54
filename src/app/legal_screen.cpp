/*
 * Decodes a TGA picture into the locked frame surface, and holds the legal screen's time stamp and
 * wait flag as file-level values. ShowLegalImage locks the surface, passes it to DecodeTgaToFrame
 * and unlocks it again. DecodeTgaToFrame runs the same Decode twice, first as a dry run and then
 * drawing. Decode checks the header, builds the palette and pulls pixels through PixelReader,
 * which keeps the read position and checks it against the file size; its put lambda turns a pixel
 * index into a place on the surface.
 */
#include "app/legal_screen.h"

#include <vector>

#include "core/debug/log.h"
#include "render/renderer.h"

namespace {

uint32_t g_legal_stamp = 0;
bool g_legal_waits = true;

uint16_t Read16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// Reads pixels of any supported depth as 0x00RRGGBB.
class PixelReader {
 public:
  // Holds the palette by reference, so the palette must outlive the reader. Depths 8, 24 and 32
  // give 1, 3 and 4 bytes a pixel.
  PixelReader(const uint8_t* data, size_t size, size_t pos, int depth, const std::vector<uint32_t>& palette)
      : data_(data), size_(size), pos_(pos), bytes_(depth / 8), palette_(palette) {}

  bool Next(uint32_t& out) {
    if (pos_ + bytes_ > size_) return false;
    const uint8_t* p = data_ + pos_;
    pos_ += bytes_;
    if (bytes_ == 1) {
      // An index past the palette's end, which is any index when the palette is empty, becomes a
      // grey: 0x40 gives 0x404040.
      out = p[0] < palette_.size() ? palette_[p[0]] : (uint32_t{p[0]} << 16 | uint32_t{p[0]} << 8 | p[0]);
    } else {
      // The file stores blue, green, red. The fourth byte of a 32-bit pixel is stepped over with
      // the rest but not used.
      out = uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
    }
    return true;
  }
  bool ReadByte(uint8_t& out) {
    if (pos_ >= size_) return false;
    out = data_[pos_++];
    return true;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_;
  size_t bytes_;
  const std::vector<uint32_t>& palette_;
};

}  // namespace

uint32_t LegalScreenTimeStamp() { return g_legal_stamp; }
void SetLegalScreenTimeStamp(uint32_t ms) { g_legal_stamp = ms; }
bool LegalScreenWaits() { return g_legal_waits; }
void SetLegalScreenWaits(bool wait) { g_legal_waits = wait; }

namespace {
TgaDecodeResult Decode(const uint8_t* tga, size_t size, const platform::LockedSurface& surface, bool draw) {
  if (tga == nullptr || size < 18 || surface.pixels == nullptr) return TgaDecodeResult::kTruncated;
  const uint8_t id_length = tga[0];
  const uint8_t map_type = tga[1];
  const uint8_t image_type = tga[2];
  const uint16_t map_first = Read16(tga + 3);
  const uint16_t map_length = Read16(tga + 5);
  const uint8_t map_entry_bits = tga[7];
  const uint32_t width = Read16(tga + 12);
  const uint32_t height = Read16(tga + 14);
  const int depth = tga[16];
  const bool top_origin = (tga[17] & 0x20) != 0;

  if (depth != 8 && depth != 24 && depth != 32) return TgaDecodeResult::kUnsupportedDepth;
  // Bit 3 marks the run-length form of a base type: type 10 gives base type 2 with run_length set.
  const uint8_t base_type = image_type & 0x07;
  if (base_type != 1 && base_type != 2 && base_type != 3) return TgaDecodeResult::kUnsupportedType;
  const bool run_length = (image_type & 0x08) != 0;

  size_t pos = 18 + size_t{id_length};
  std::vector<uint32_t> palette;
  if (map_type == 1) {
    const size_t entry_bytes = (size_t{map_entry_bits} + 7) / 8;
    const size_t map_bytes = entry_bytes * map_length;
    if (pos + map_bytes > size) return TgaDecodeResult::kTruncated;
    // Map entries of other sizes leave the palette empty, so the picture comes out grey. The map's
    // bytes are skipped in either case, because the pixels follow them.
    if (depth == 8 && (entry_bytes == 3 || entry_bytes == 4)) {
      // Slots below map_first stay 0 (black), so the file's indices work without an offset.
      palette.assign(size_t{map_first} + map_length, 0);
      for (size_t i = 0; i < map_length; ++i) {
        const uint8_t* e = tga + pos + i * entry_bytes;
        palette[map_first + i] = uint32_t{e[2]} << 16 | uint32_t{e[1]} << 8 | e[0];
      }
    }
    pos += map_bytes;
  }
  if (pos > size) return TgaDecodeResult::kTruncated;

  // Destination of image pixel `index` (row-major in the picture), clipped to the surface.
  auto put = [&](uint32_t index, uint32_t value) {
    if (!draw) return;
    const uint32_t x = index % width;
    const uint32_t r = index / width;
    if (x >= surface.width) return;
    uint32_t dest_row;
    if (top_origin) {
      dest_row = r;
    } else {
      // Must come before the subtraction, which would wrap for a row past the surface. On a
      // 480-row surface, stored row 0 lands on row 479 and row 479 on row 0.
      if (r >= surface.height) return;
      dest_row = surface.height - 1 - r;
    }
    if (dest_row >= surface.height) return;
    surface.pixels[size_t{dest_row} * surface.pitch + x] = value;
  };

  // put divides by width, so an empty picture has to leave before any pixel is placed.
  if (width == 0 || height == 0) return TgaDecodeResult::kDrawn;
  const uint32_t total = width * height;
  PixelReader reader(tga, size, pos, depth, palette);

  if (!run_length) {
    // Pixels go in pairs; a pair of two black pixels is skipped so the
    // surface's cleared black stays.
    for (uint32_t r = 0; r < height; ++r) {
      for (uint32_t x = 0; x < width; x += 2) {
        uint32_t a = 0, b = 0;
        if (!reader.Next(a)) return TgaDecodeResult::kTruncated;
        const bool has_second = x + 1 < width;
        if (has_second && !reader.Next(b)) return TgaDecodeResult::kTruncated;
        // A pair with one black and one coloured pixel is written whole. In the last column of an
        // odd width b stays 0, so a alone decides.
        if (a == 0 && b == 0) continue;
        put(r * width + x, a);
        if (has_second) put(r * width + x + 1, b);
      }
    }
    return TgaDecodeResult::kDrawn;
  }

  uint32_t out = 0;
  while (out < total) {
    uint8_t header = 0;
    if (!reader.ReadByte(header)) return TgaDecodeResult::kTruncated;
    // The low seven bits hold the count less one: 0x82 repeats one pixel three times, 0x02 is
    // followed by three separate pixels. Packets may cross row ends, since out counts through the
    // whole picture.
    const uint32_t count = (header & 0x7Fu) + 1;
    if (out + count > total) return TgaDecodeResult::kRunPastImage;
    if (header & 0x80) {
      uint32_t value = 0;
      if (!reader.Next(value)) return TgaDecodeResult::kTruncated;
      for (uint32_t i = 0; i < count; ++i) put(out++, value);
    } else {
      for (uint32_t i = 0; i < count; ++i) {
        uint32_t value = 0;
        if (!reader.Next(value)) return TgaDecodeResult::kTruncated;
        put(out++, value);
      }
    }
  }
  return TgaDecodeResult::kDrawn;
}

}  // namespace

TgaDecodeResult DecodeTgaToFrame(const uint8_t* tga, size_t size, const platform::LockedSurface& surface) {
  // A picture cut short draws nothing at all: check the whole file first.
  const TgaDecodeResult check = Decode(tga, size, surface, false);
  // Other failures go on to the second pass: an unsupported picture fails there again before
  // drawing, and a run past the image keeps the packets drawn before it.
  if (check == TgaDecodeResult::kTruncated) return check;
  return Decode(tga, size, surface, true);
}

void ShowLegalImage(const uint8_t* tga, size_t size) {
  const platform::LockedSurface surface = LockDisplaySurface(kFrameSurfaceLockFlags);
  if (surface.pixels == nullptr) {
    LOG_WARN(logcat::kRender, "frame surface could not be locked for the legal screen");
    return;
  }
  const TgaDecodeResult result = DecodeTgaToFrame(tga, size, surface);
  UnlockDisplaySurface();
  if (result != TgaDecodeResult::kDrawn)
    LOG_WARN(logcat::kRender, "legal picture not fully drawn (%d)", static_cast<int>(result));
}
