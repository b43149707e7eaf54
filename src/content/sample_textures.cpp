/*
 * Paints textures described by small text sources and puts them into a texture pack and a level
 * package. TextureReadSource parses a file into a TextureSource, Render turns that into ARGB
 * texels, and ReadSampleTextures encodes them for the device. From the resulting list
 * BuildSampleTexturePack stores the pixels, while AddSampleTextures gives the package headers and
 * placeholder regions that hold a key. SampleTextureId ties the two together, so both have to take
 * their ids from it. The painting is seeded and runs in a fixed order, so a source gives the same
 * picture each time.
 */
#include "content/sample_textures.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "app/level/texture_pack.h"
#include "content/package_writer.h"
#include "content/texture_encoder.h"
#include "content/texture_pack_writer.h"
#include "core/text/crc_string.h"
#include "foundation/level/package_format.h"
#include "platform/graphics/device_formats.h"
#include "platform/graphics/texture_header.h"
#include "render/pixel_font.h"

namespace fs = std::filesystem;

namespace {

// The message for a bad size spells this limit out, so the two change together.
constexpr uint32_t kMaxEdge = 1024;
// Used for the offsets inside the graphics block and for the block itself: a region lies on this
// boundary in the package only if both do.
constexpr uint32_t kRegionAlign = 128;

struct TextLine {
  std::string text;
  int scale = 1;
  uint32_t colour = 0xFFFFFF;
};

// A painting step over the base picture, in the order of the source's lines.
struct PaintStep {
  // The kind decides what the fields mean. kBricks takes w and h as the size of a brick and
  // `count` as the width of the mortar line, and it covers the whole picture, as kCloud does.
  enum Kind { kRect, kBlotches, kCloud, kEllipse, kBricks } kind = kRect;
  int x = 0, y = 0, w = 0, h = 0;  // the area painted (kRect, kBlotches, kEllipse)
  uint32_t colour = 0;             // RGB
  int alpha = -1;                  // a new alpha for the painted texels; -1 keeps theirs
  uint32_t seed = 0;               // kBlotches, kCloud
  int count = 0;                   // kBlotches: how many
  int low = 0, high = 0;           // kBlotches: radius range; kCloud: cell size and the least factor
};

// The defaults describe an opaque, plain grey picture. A width of 0 means that no size was read
// yet, and a checkerCell or noiseAmount of 0 switches that effect off.
struct TextureSource {
  uint32_t width = 0, height = 0;
  uint32_t top = 0x808080, bottom = 0x808080;
  uint32_t alphaTop = 255, alphaBottom = 255;
  bool disc = false;  // alpha by the distance from the centre instead
  uint32_t alphaCentre = 255, alphaEdge = 0;
  uint32_t checkerCell = 0, checkerColour = 0;
  uint32_t noiseSeed = 0, noiseAmount = 0;
  std::vector<TextLine> lines;
  std::vector<PaintStep> steps;
  uint32_t format = kSampleTextureDeviceFormat;
};

// The device format of a "format" name (the device's own names).
bool FormatOfName(const std::string& name, uint32_t* format) {
  for (size_t i = 0; i < platform::KnownFormatCount(); ++i) {
    const platform::FormatInfo& info = platform::KnownFormat(i);
    // A depth format is passed over even if its name matches, so a source naming one gets the same
    // error as for an unknown name.
    if (name == info.name && !info.depth) {
      *format = info.format;
      return true;
    }
  }
  return false;
}

bool ReadColour(std::istringstream& in, uint32_t* colour) {
  int r = -1, g = -1, b = -1;
  // Reading into int lets the range check refuse a negative number, which an unsigned read would
  // wrap. "255 128 0" becomes 0xFF8000; on failure `colour` keeps its value.
  if (!(in >> r >> g >> b) || r < 0 || r > 255 || g < 0 || g > 255 || b < 0 || b > 255) return false;
  *colour = uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
  return true;
}

// Settings such as size, top or noise are overwritten by a later line with the same key, while
// painting steps and text lines add up in file order. On failure `source` may be half filled.
bool TextureReadSource(const fs::path& path, TextureSource* source, std::string* error) {
  std::ifstream file(path);
  if (!file) {
    *error = "cannot read " + path.string();
    return false;
  }
  std::string line;
  int number = 0;
  uint32_t colour = 0xFFFFFF;
  auto fail = [&](const std::string& why) {
    *error = path.string() + ": line " + std::to_string(number) + ": " + why;
    return false;
  };
  while (std::getline(file, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream in(line);
    std::string key;
    if (!(in >> key) || key[0] == '#') continue;
    if (key == "size") {
      if (!(in >> source->width >> source->height) || source->width == 0 || source->height == 0 ||
          source->width > kMaxEdge || source->height > kMaxEdge)
        return fail("a size is two numbers from 1 to 1024");
    } else if (key == "top" || key == "bottom" || key == "colour") {
      // "colour" is not stored in the source itself: it changes the local colour that the text
      // lines after it pick up.
      uint32_t* target = key == "top" ? &source->top : key == "bottom" ? &source->bottom : &colour;
      if (!ReadColour(in, target)) return fail("a colour is three numbers from 0 to 255");
    } else if (key == "checker") {
      if (!(in >> source->checkerCell) || source->checkerCell == 0 || !ReadColour(in, &source->checkerColour))
        return fail("expected 'checker CELL R G B'");
    } else if (key == "swizzled") {
      // Sets the same field as "format", so the later of the two lines decides.
      source->format = platform::device_format::kA8R8G8B8;
    } else if (key == "format") {
      std::string name;
      if (!(in >> name) || !FormatOfName(name, &source->format))
        return fail("expected 'format NAME' with a texel format of the device");
    } else if (key == "alpha") {
      int a = -1, b = -1;
      if (!(in >> a >> b) || a < 0 || a > 255 || b < 0 || b > 255)
        return fail("expected 'alpha TOP BOTTOM' from 0 to 255");
      source->alphaTop = static_cast<uint32_t>(a);
      source->alphaBottom = static_cast<uint32_t>(b);
    } else if (key == "disc") {
      int a = -1, b = -1;
      if (!(in >> a >> b) || a < 0 || a > 255 || b < 0 || b > 255)
        return fail("expected 'disc CENTRE EDGE' from 0 to 255");
      source->disc = true;
      source->alphaCentre = static_cast<uint32_t>(a);
      source->alphaEdge = static_cast<uint32_t>(b);
    } else if (key == "noise") {
      int amount = -1;
      if (!(in >> source->noiseSeed >> amount) || amount < 1 || amount > 255)
        return fail("expected 'noise SEED AMOUNT' (amount 1 to 255)");
      source->noiseAmount = static_cast<uint32_t>(amount);
    } else if (key == "rect" || key == "ellipse") {
      PaintStep step;
      step.kind = key == "rect" ? PaintStep::kRect : PaintStep::kEllipse;
      if (!(in >> step.x >> step.y >> step.w >> step.h) || step.w < 1 || step.h < 1 ||
          !ReadColour(in, &step.colour))
        return fail("expected '" + key + " X Y W H R G B [A]'");
      // The alpha is optional: if no number follows, the read fails and the step keeps its -1,
      // which leaves the texels' alpha alone.
      int a = -1;
      if (in >> a) {
        if (a < 0 || a > 255) return fail("an alpha is a number from 0 to 255");
        step.alpha = a;
      }
      source->steps.push_back(step);
    } else if (key == "blotches") {
      PaintStep step;
      step.kind = PaintStep::kBlotches;
      if (!(in >> step.seed >> step.count >> step.x >> step.y >> step.w >> step.h >> step.low >> step.high) ||
          step.count < 1 || step.count > 4096 || step.w < 1 || step.h < 1 || step.low < 1 ||
          step.high < step.low || !ReadColour(in, &step.colour))
        return fail("expected 'blotches SEED COUNT X Y W H RMIN RMAX R G B'");
      source->steps.push_back(step);
    } else if (key == "bricks") {
      PaintStep step;
      step.kind = PaintStep::kBricks;
      // With LINE as large as a side, the remainder tested in Paint would lie below it for each
      // texel and the whole picture would become mortar.
      if (!(in >> step.w >> step.h >> step.count) || step.w < 2 || step.h < 2 || step.count < 1 ||
          step.count >= std::min(step.w, step.h) || !ReadColour(in, &step.colour))
        return fail("expected 'bricks WIDTH HEIGHT LINE R G B' (LINE below both)");
      source->steps.push_back(step);
    } else if (key == "cloud") {
      PaintStep step;
      step.kind = PaintStep::kCloud;
      // Here `low` is the cell size and `high` the least factor, so they form no range and `low`
      // may be the larger one.
      if (!(in >> step.seed >> step.low >> step.high) || step.low < 1 || step.high < 0 || step.high > 255)
        return fail("expected 'cloud SEED CELL LEAST' (LEAST 0 to 255)");
      source->steps.push_back(step);
    } else if (key == "text") {
      TextLine text;
      if (!(in >> text.scale) || text.scale < 1 || text.scale > 8)
        return fail("expected 'text SCALE WORDS...'");
      std::getline(in, text.text);
      const size_t start = text.text.find_first_not_of(" \t");
      text.text = start == std::string::npos ? std::string() : text.text.substr(start);
      // Takes the colour in force at this line; a "colour" line further down does not change it.
      text.colour = colour;
      source->lines.push_back(text);
    } else {
      return fail("unknown key '" + key + "'");
    }
  }
  if (source->width == 0) {
    number = 0;
    return fail("a texture needs its size");
  }
  const auto power_of_two = [](uint32_t v) { return (v & (v - 1)) == 0; };
  // This has to wait for the end of the file, since the format may come after the size. `v & (v -
  // 1)` clears the lowest set bit: 64 gives 0 and passes, 96 gives 64 and fails.
  if (!platform::IsLinearFormat(source->format) &&
      !(power_of_two(source->width) && power_of_two(source->height))) {
    number = 0;
    return fail("a swizzled or block texture's sides are powers of two");
  }
  return true;
}

// Blends the three low bytes from `a` at t = 0 to `b` at t = n; the top byte of the result is 0.
// From 0 to 255 with n = 3, t = 1 gives 85. The division cuts toward zero, so with n = 2 the
// middle is 127 going up from 0 and 128 coming down from 255. An n of 0, from a picture one row
// high, is divided as 1 and gives `a`.
uint32_t Mix(uint32_t a, uint32_t b, uint32_t t, uint32_t n) {
  uint32_t out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const int ca = (a >> shift) & 255, cb = (b >> shift) & 255;
    out |= uint32_t(ca + (cb - ca) * static_cast<int>(t) / static_cast<int>(n ? n : 1)) << shift;
  }
  return out;
}

// The alpha of a "disc" texel: the centre's value at the middle of the
// texture, the edge's at the inscribed circle and beyond, linear between.
uint32_t DiscAlpha(const TextureSource& source, uint32_t x, uint32_t y) {
  // Distances are taken from texel centres and divided by half of each side, so on an oblong
  // texture the circle becomes an ellipse. For 4 x 4 texels and "disc 255 0", texel (1, 1) has dx
  // = dy = -0.25, r is about 0.354 and the alpha 164; a corner has r above 1 and is held at the
  // edge value.
  const float cx = 0.5f * static_cast<float>(source.width), cy = 0.5f * static_cast<float>(source.height);
  const float dx = (static_cast<float>(x) + 0.5f - cx) / cx, dy = (static_cast<float>(y) + 0.5f - cy) / cy;
  const float r = std::min(std::sqrt(dx * dx + dy * dy), 1.0f);
  const float a = static_cast<float>(source.alphaCentre) +
                  (static_cast<float>(source.alphaEdge) - static_cast<float>(source.alphaCentre)) * r;
  return static_cast<uint32_t>(std::clamp(a, 0.0f, 255.0f)) & 0xFFu;
}

// Sets a texel to an RGB colour, with a new alpha unless `alpha` is -1.
void PutTexel(uint32_t* texel, uint32_t colour, int alpha) {
  // The colour replaces the old one without blending; an alpha of 0 still stores the colour.
  const uint32_t a = alpha < 0 ? *texel >> 24 : static_cast<uint32_t>(alpha);
  *texel = a << 24 | (colour & 0xFFFFFFu);
}

// Whether texel (x, y) lies in the ellipse inscribed in the area.
bool InEllipse(int x, int y, int ex, int ey, int ew, int eh) {
  // Tests the texel's centre. In a 4 x 4 area a corner gives 0.75 * 0.75 * 2 = 1.125 and stays
  // out, while its neighbour on the same row gives 0.625 and is in.
  const float rx = 0.5f * static_cast<float>(ew), ry = 0.5f * static_cast<float>(eh);
  const float dx = (static_cast<float>(x - ex) + 0.5f - rx) / rx, dy = (static_cast<float>(y - ey) + 0.5f - ry) / ry;
  return dx * dx + dy * dy <= 1.0f;
}

// A seeded lattice value from 0 to 1 (the cloud's smooth noise).
float LatticeValue(uint32_t seed, int x, int y) {
  // Unsigned arithmetic makes the overflow wrap in a defined way, so the value depends on the seed
  // and position alone and neighbouring cells agree on the corner they share. Changing a constant
  // or shift changes the existing cloud pictures.
  uint32_t h = seed * 0x9E3779B1u ^ static_cast<uint32_t>(x) * 0x85EBCA77u ^ static_cast<uint32_t>(y) * 0xC2B2AE3Du;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  return static_cast<float>(h & 0xFFFFu) / 65535.0f;
}

// Smooth value noise with cells of `cell` texels, 0 to 1.
float SmoothNoise(uint32_t seed, float x, float y, int cell) {
  const float fx = x / static_cast<float>(cell), fy = y / static_cast<float>(cell);
  const int ix = static_cast<int>(std::floor(fx)), iy = static_cast<int>(std::floor(fy));
  float tx = fx - static_cast<float>(ix), ty = fy - static_cast<float>(iy);
  // Eases the fraction so that the slope is 0 at both ends of a cell, which hides the grid lines a
  // plain linear blend would show. 0 and 1 stay as they are, 0.5 stays 0.5 and 0.25 becomes
  // 0.15625.
  tx = tx * tx * (3.0f - 2.0f * tx);
  ty = ty * ty * (3.0f - 2.0f * ty);
  // The four corners of the cell are blended along x first and then along y. All weights lie from
  // 0 to 1, so the result does not leave the range of the corners.
  const float a = LatticeValue(seed, ix, iy), b = LatticeValue(seed, ix + 1, iy);
  const float c = LatticeValue(seed, ix, iy + 1), d = LatticeValue(seed, ix + 1, iy + 1);
  const float top = a + (b - a) * tx, bottom = c + (d - c) * tx;
  return top + (bottom - top) * ty;
}

// One painting step over the picture (clipped to it).
void Paint(const PaintStep& step, uint32_t width, uint32_t height, uint32_t* argb) {
  const int w = static_cast<int>(width), h = static_cast<int>(height);
  // The loops are clipped to the picture, but InEllipse gets the unclipped area, so an ellipse
  // that hangs over the border keeps its shape instead of being squeezed into the visible part.
  auto area = [&](int ax, int ay, int aw, int ah, bool ellipse) {
    for (int y = std::max(ay, 0); y < std::min(ay + ah, h); ++y)
      for (int x = std::max(ax, 0); x < std::min(ax + aw, w); ++x)
        if (!ellipse || InEllipse(x, y, ax, ay, aw, ah)) PutTexel(&argb[y * w + x], step.colour, step.alpha);
  };
  switch (step.kind) {
    case PaintStep::kRect:
      area(step.x, step.y, step.w, step.h, false);
      return;
    case PaintStep::kEllipse:
      area(step.x, step.y, step.w, step.h, true);
      return;
    case PaintStep::kBlotches: {
      // Seeded blotches: ellipses of radii RMIN to RMAX centred in the area
      // and clipped to it (a camouflage pattern).
      uint32_t r = step.seed * 2654435761u + 1u;
      auto next = [&r](int n) {
        // Returns 0 to n - 1 and needs n above 0, which the checks on the source ensure. It uses
        // the high half because the low bits of such a generator repeat after short periods.
        r = r * 1103515245u + 12345u;
        return static_cast<int>((r >> 16) % static_cast<uint32_t>(n));
      };
      for (int i = 0; i < step.count; ++i) {
        // Each blotch draws four numbers in the order cx, cy, rx, ry. Adding, dropping or swapping
        // a draw changes this blotch and those after it.
        const int cx = step.x + next(step.w), cy = step.y + next(step.h);
        // The + 1 makes the largest radius reachable: for 2 to 5, next(4) gives 0 to 3 and the
        // radius is 2 to 5.
        const int rx = step.low + next(step.high - step.low + 1), ry = step.low + next(step.high - step.low + 1);
        // Three limits apply at once: the blotch's own box, the step's area and the picture. The
        // centre lies in the area, but the ellipse may reach beyond it.
        for (int y = std::max({cy - ry, step.y, 0}); y < std::min({cy + ry, step.y + step.h, h}); ++y)
          for (int x = std::max({cx - rx, step.x, 0}); x < std::min({cx + rx, step.x + step.w, w}); ++x)
            if (InEllipse(x, y, cx - rx, cy - ry, 2 * rx, 2 * ry)) PutTexel(&argb[y * w + x], step.colour, -1);
      }
      return;
    }
    case PaintStep::kBricks: {
      // Mortar lines between courses of bricks, every second course offset
      // by half a brick.
      for (int y = 0; y < h; ++y) {
        // With "bricks 16 8 1" rows 0, 8, 16 and so on are mortar. Course 0 has its upright joints
        // at x = 0, 16 and so on; course 1 is shifted by 8 and has them at 8, 24 and so on.
        const int course = y / step.h;
        const int shift = course % 2 == 1 ? step.w / 2 : 0;
        for (int x = 0; x < w; ++x) {
          const bool joint = y % step.h < step.count || (x + shift) % step.w < step.count;
          if (joint) PutTexel(&argb[y * w + x], step.colour, -1);
        }
      }
      return;
    }
    case PaintStep::kCloud: {
      // Alpha times smooth noise: from LEAST / 255 to 1, two octaves.
      const float least = static_cast<float>(step.high) / 255.0f;
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          // The weights add up to 1, so n stays from 0 to 1. The second octave has cells of half
          // the size, at least 1 to avoid a division by 0, and another seed so that it does not
          // repeat the first.
          const float n = 0.65f * SmoothNoise(step.seed, static_cast<float>(x), static_cast<float>(y), step.low) +
                          0.35f * SmoothNoise(step.seed + 7u, static_cast<float>(x), static_cast<float>(y),
                                              std::max(1, step.low / 2));
          const float factor = least + (1.0f - least) * n;
          uint32_t& texel = argb[y * w + x];
          // Scales the alpha the texel has at this point, so steps before the cloud are thinned by
          // it and later ones are not. An alpha of 200 with LEAST 51 and n = 0.5 gets the factor
          // 0.6 and ends near 120.
          const uint32_t a = static_cast<uint32_t>(std::clamp(static_cast<float>(texel >> 24) * factor, 0.0f, 255.0f));
          texel = a << 24 | (texel & 0xFFFFFFu);
        }
      return;
    }
  }
}

// The picture of a source: width x height ARGB texels, row by row.
std::vector<uint32_t> Render(const TextureSource& source) {
  const uint32_t pitch = source.width;
  std::vector<uint32_t> argb(size_t{pitch} * source.height, 0);
  uint32_t noise = source.noiseSeed;
  for (uint32_t y = 0; y < source.height; ++y) {
    // Mix works on each byte, so a plain alpha value passes through it in the lowest one. Dividing
    // by height - 1 lets the last row reach the bottom value exactly.
    const uint32_t row_alpha = Mix(source.alphaTop, source.alphaBottom, y, source.height - 1) & 0xFF;
    for (uint32_t x = 0; x < source.width; ++x) {
      const uint32_t alpha = source.disc ? DiscAlpha(source, x, y) : row_alpha;
      uint32_t c = Mix(source.top, source.bottom, y, source.height - 1);
      // Cells whose column and row add up to an odd number take the checker colour; the others,
      // the top left one included, keep the gradient. The alpha is not affected.
      if (source.checkerCell && ((x / source.checkerCell) + (y / source.checkerCell)) % 2 == 1)
        c = source.checkerColour;
      if (source.noiseAmount) {
        // Seeded noise: each channel moved by up to AMOUNT either way.
        uint32_t moved = 0;
        for (int shift = 0; shift <= 16; shift += 8) {
          // The state runs on through channels, texels and rows, so the noise depends on the width
          // of the picture as well as on the seed.
          noise = noise * 1103515245u + 12345u;
          // An amount of 10 takes the remainder by 21, 0 to 20, and subtracts 10, which gives -10
          // to 10 with both ends included.
          const int delta = static_cast<int>((noise >> 16) % (2 * source.noiseAmount + 1)) -
                            static_cast<int>(source.noiseAmount);
          const int v = std::clamp(static_cast<int>((c >> shift) & 255) + delta, 0, 255);
          moved |= static_cast<uint32_t>(v) << shift;
        }
        c = moved;
      }
      argb[size_t{y} * pitch + x] = alpha << 24 | c;
    }
  }
  // The steps cover the finished base, noise included, and the text goes on top of them wherever
  // its lines stand in the source.
  for (const PaintStep& step : source.steps) Paint(step, source.width, source.height, argb.data());
  // Adds up the height of all lines, each with a gap of two font pixels at its own scale, to
  // centre the block vertically; each line is then centred by its own width.
  int total = 0;
  for (const TextLine& l : source.lines) total += (kPixelFontHeight + 2) * l.scale;
  int y = (static_cast<int>(source.height) - total) / 2;
  for (const TextLine& l : source.lines) {
    const int x = (static_cast<int>(source.width) - PixelTextWidth(l.text, l.scale)) / 2;
    DrawPixelText(argb.data(), static_cast<int>(source.width), static_cast<int>(source.height),
                  static_cast<int>(pitch), x, y, l.text, 0xFF000000u | l.colour, l.scale);
    y += (kPixelFontHeight + 2) * l.scale;
  }
  return argb;
}

}  // namespace

uint32_t SampleTexturePitch(uint32_t width) { return platform::RowPitch(kSampleTextureDeviceFormat, width); }

// The package's format and size words both come from this one description, so they agree with each
// other for a given size and format.
platform::TextureHeader SampleTextureHeader(uint32_t width, uint32_t height, uint32_t format) {
  const platform::TextureDesc desc{platform::TextureKind::kFlat, width, height, 1, 1, format, 0};
  platform::TextureHeader header;
  platform::EncodeTextureHeader(desc, &header, nullptr);
  return header;
}

uint32_t SampleTextureFormatWord() { return SampleTextureHeader(1, 1).format; }

uint32_t SampleTextureSizeWord(uint32_t width, uint32_t height) {
  return SampleTextureHeader(width, height).size;
}

// A missing folder is a success with no textures. On failure `textures` keeps the ones read before
// the bad file.
bool ReadSampleTextures(const fs::path& folder, std::vector<SampleTexture>* textures, std::string* error) {
  textures->clear();
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return true;
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(folder, ec))
    if (entry.is_regular_file() && entry.path().extension() == ".texture") files.push_back(entry.path());
  // Directory order is unspecified; sorting makes the order of the textures, and of the pack built
  // from them, repeatable.
  std::sort(files.begin(), files.end());
  for (const fs::path& file : files) {
    TextureSource source;
    if (!TextureReadSource(file, &source, error)) return false;
    SampleTexture texture;
    texture.name = file.stem().string();
    texture.width = source.width;
    texture.height = source.height;
    texture.picture = Render(source);
    texture.format = source.format;
    std::string why;
    // The rows of `picture` follow each other without padding, so the width is passed again as the
    // pitch in texels.
    if (!EncodeTextureLevel(texture.format, texture.picture.data(), texture.width, texture.height,
                            texture.width, &texture.pixels, &why)) {
      *error = file.string() + ": " + why;
      return false;
    }
    // The id is what tells textures apart later, so two names with one hash are refused here. This
    // also catches a file named by a hash that equals the hash of another file's name.
    for (const SampleTexture& other : *textures) {
      if (SampleTextureId(other.name) == SampleTextureId(texture.name)) {
        *error = file.string() + ": the name's hash is that of '" + other.name + "'";
        return false;
      }
    }
    textures->push_back(std::move(texture));
  }
  return true;
}

uint32_t SampleTextureId(const std::string& name) {
  // "0x" and eight hex digits: a texture known only by its hash.
  if (name.size() == 10 && name[0] == '0' && (name[1] == 'x' || name[1] == 'X') &&
      name.find_first_not_of("0123456789abcdefABCDEF", 2) == std::string::npos)
    return static_cast<uint32_t>(std::stoul(name.substr(2), nullptr, 16));
  return CrcString(0, name.c_str());
}

// Packs the whole list, whether or not a package's textures.txt names a texture.
std::vector<uint8_t> BuildSampleTexturePack(const std::vector<SampleTexture>& textures) {
  std::vector<TexturePackSource> sources;
  for (const SampleTexture& t : textures) sources.push_back({SampleTextureId(t.name), t.pixels});
  return BuildTexturePack(sources);
}

// Without a textures.txt, or with one that names nothing, the package is left alone and the result
// is true. The checks that can fail come before the first call to the writer, so a false return
// has not changed it.
bool AddSampleTextures(LevelPackageWriter& writer, const fs::path& folder,
                       const std::vector<SampleTexture>& textures, std::string* error) {
  const fs::path list = folder / "textures.txt";
  std::error_code ec;
  if (!fs::is_regular_file(list, ec)) return true;
  std::ifstream in(list);
  std::vector<const SampleTexture*> used;
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    std::istringstream words(line);
    std::string name;
    if (!(words >> name) || name[0] == '#') continue;
    auto found = std::find_if(textures.begin(), textures.end(),
                              [&](const SampleTexture& t) { return t.name == name; });
    if (found == textures.end()) {
      *error = list.string() + ": line " + std::to_string(number) + ": no texture '" + name + "'";
      return false;
    }
    // Points into the caller's vector, which stays unchanged during the call. A name listed twice
    // is kept twice and gets two headers and two regions.
    used.push_back(&*found);
  }
  if (used.empty()) return true;

  // The regions: each texture's size, on 128 bytes, holding its key.
  uint32_t graphicsSize = 0;
  std::vector<uint32_t> regions;
  for (const SampleTexture* t : used) {
    // Rounds up before placing, not after, so no padding follows the last region. Sizes of 100,
    // 300 and 50 bytes give the regions 0, 128 and 512 and a block of 562 bytes.
    graphicsSize = static_cast<uint32_t>(RoundUpTo(graphicsSize, kRegionAlign));
    regions.push_back(graphicsSize);
    graphicsSize += static_cast<uint32_t>(t->pixels.size());
  }
  std::vector<uint8_t> graphics(graphicsSize, 0);
  std::vector<uint8_t> headers(used.size() * kTextureHeaderBytes, 0);
  for (size_t i = 0; i < used.size(); ++i) {
    const SampleTexture& t = *used[i];
    uint8_t* header = headers.data() + i * kTextureHeaderBytes;
    // Regions are still counted from the start of the local block here. The size passed is that of
    // the encoded pixels, though the pixels themselves are not copied into the package.
    if (!WriteTexturePlaceholder(header, graphics.data(), graphicsSize, regions[i],
                                 static_cast<uint32_t>(t.pixels.size()), SampleTextureId(t.name),
                                 SampleTextureHeader(t.width, t.height, t.format).format)) {
      *error = list.string() + ": texture '" + t.name + "' is too small for its key";
      return false;
    }
    // The placeholder call takes a format word but no size word, so the size word is stored
    // separately.
    StoreLE32(header + 16, SampleTextureHeader(t.width, t.height, t.format).size);
  }
  // The block's regions are offsets into what this package adds to it.
  const uint32_t base = writer.AddGraphics(graphics, kRegionAlign);
  // The base is known only once the block has been added, so the offset in each header is set now,
  // before the headers are copied into the package; later changes to `headers` would be lost.
  for (size_t i = 0; i < used.size(); ++i)
    StoreLE32(headers.data() + i * kTextureHeaderBytes + 4, base + regions[i]);
  // The headers come first because the named records point at them.
  const uint32_t section =
      writer.AddSection(package_section::kTextures, static_cast<int32_t>(used.size()), kTextureHeaderBytes);
  writer.PutBytes(section, headers.data(), headers.size());
  const uint32_t named =
      writer.AddSection(package_section::kNamedTextures, static_cast<int32_t>(used.size()));
  for (size_t i = 0; i < used.size(); ++i) {
    // Records are eight bytes, the id and then a pointer to the header with the same index, so
    // both sections have to keep the order of `used`.
    const uint32_t record = named + 8 * static_cast<uint32_t>(i);
    writer.PutU32(record, SampleTextureId(used[i]->name));
    writer.PutPointer(record + 4, section + static_cast<uint32_t>(i * kTextureHeaderBytes));
  }
  return true;
}
