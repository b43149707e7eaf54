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

constexpr uint32_t kMaxEdge = 1024;
constexpr uint32_t kRegionAlign = 128;

struct TextLine {
  std::string text;
  int scale = 1;
  uint32_t colour = 0xFFFFFF;
};

struct TextureSource {
  uint32_t width = 0, height = 0;
  uint32_t top = 0x808080, bottom = 0x808080;
  uint32_t alphaTop = 255, alphaBottom = 255;
  bool disc = false;  // alpha by the distance from the centre instead
  uint32_t alphaCentre = 255, alphaEdge = 0;
  uint32_t checkerCell = 0, checkerColour = 0;
  uint32_t noiseSeed = 0, noiseAmount = 0;
  std::vector<TextLine> lines;
  uint32_t format = kSampleTextureDeviceFormat;
};

// The device format of a "format" name (the device's own names).
bool FormatOfName(const std::string& name, uint32_t* format) {
  for (size_t i = 0; i < platform::KnownFormatCount(); ++i) {
    const platform::FormatInfo& info = platform::KnownFormat(i);
    if (name == info.name && !info.depth) {
      *format = info.format;
      return true;
    }
  }
  return false;
}

bool ReadColour(std::istringstream& in, uint32_t* colour) {
  int r = -1, g = -1, b = -1;
  if (!(in >> r >> g >> b) || r < 0 || r > 255 || g < 0 || g > 255 || b < 0 || b > 255) return false;
  *colour = uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
  return true;
}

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
      uint32_t* target = key == "top" ? &source->top : key == "bottom" ? &source->bottom : &colour;
      if (!ReadColour(in, target)) return fail("a colour is three numbers from 0 to 255");
    } else if (key == "checker") {
      if (!(in >> source->checkerCell) || source->checkerCell == 0 || !ReadColour(in, &source->checkerColour))
        return fail("expected 'checker CELL R G B'");
    } else if (key == "swizzled") {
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
    } else if (key == "text") {
      TextLine text;
      if (!(in >> text.scale) || text.scale < 1 || text.scale > 8)
        return fail("expected 'text SCALE WORDS...'");
      std::getline(in, text.text);
      const size_t start = text.text.find_first_not_of(" \t");
      text.text = start == std::string::npos ? std::string() : text.text.substr(start);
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
  if (!platform::IsLinearFormat(source->format) &&
      !(power_of_two(source->width) && power_of_two(source->height))) {
    number = 0;
    return fail("a swizzled or block texture's sides are powers of two");
  }
  return true;
}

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
  const float cx = 0.5f * static_cast<float>(source.width), cy = 0.5f * static_cast<float>(source.height);
  const float dx = (static_cast<float>(x) + 0.5f - cx) / cx, dy = (static_cast<float>(y) + 0.5f - cy) / cy;
  const float r = std::min(std::sqrt(dx * dx + dy * dy), 1.0f);
  const float a = static_cast<float>(source.alphaCentre) +
                  (static_cast<float>(source.alphaEdge) - static_cast<float>(source.alphaCentre)) * r;
  return static_cast<uint32_t>(std::clamp(a, 0.0f, 255.0f)) & 0xFFu;
}

// The picture of a source: width x height ARGB texels, row by row.
std::vector<uint32_t> Render(const TextureSource& source) {
  const uint32_t pitch = source.width;
  std::vector<uint32_t> argb(size_t{pitch} * source.height, 0);
  uint32_t noise = source.noiseSeed;
  for (uint32_t y = 0; y < source.height; ++y) {
    const uint32_t row_alpha = Mix(source.alphaTop, source.alphaBottom, y, source.height - 1) & 0xFF;
    for (uint32_t x = 0; x < source.width; ++x) {
      const uint32_t alpha = source.disc ? DiscAlpha(source, x, y) : row_alpha;
      uint32_t c = Mix(source.top, source.bottom, y, source.height - 1);
      if (source.checkerCell && ((x / source.checkerCell) + (y / source.checkerCell)) % 2 == 1)
        c = source.checkerColour;
      if (source.noiseAmount) {
        // Seeded noise: each channel moved by up to AMOUNT either way.
        uint32_t moved = 0;
        for (int shift = 0; shift <= 16; shift += 8) {
          noise = noise * 1103515245u + 12345u;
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

bool ReadSampleTextures(const fs::path& folder, std::vector<SampleTexture>* textures, std::string* error) {
  textures->clear();
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return true;
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(folder, ec))
    if (entry.is_regular_file() && entry.path().extension() == ".texture") files.push_back(entry.path());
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
    if (!EncodeTextureLevel(texture.format, texture.picture.data(), texture.width, texture.height,
                            texture.width, &texture.pixels, &why)) {
      *error = file.string() + ": " + why;
      return false;
    }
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

std::vector<uint8_t> BuildSampleTexturePack(const std::vector<SampleTexture>& textures) {
  std::vector<TexturePackSource> sources;
  for (const SampleTexture& t : textures) sources.push_back({SampleTextureId(t.name), t.pixels});
  return BuildTexturePack(sources);
}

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
    used.push_back(&*found);
  }
  if (used.empty()) return true;

  // The regions: each texture's size, on 128 bytes, holding its key.
  uint32_t graphicsSize = 0;
  std::vector<uint32_t> regions;
  for (const SampleTexture* t : used) {
    graphicsSize = static_cast<uint32_t>(RoundUpTo(graphicsSize, kRegionAlign));
    regions.push_back(graphicsSize);
    graphicsSize += static_cast<uint32_t>(t->pixels.size());
  }
  std::vector<uint8_t> graphics(graphicsSize, 0);
  std::vector<uint8_t> headers(used.size() * kTextureHeaderBytes, 0);
  for (size_t i = 0; i < used.size(); ++i) {
    const SampleTexture& t = *used[i];
    uint8_t* header = headers.data() + i * kTextureHeaderBytes;
    if (!WriteTexturePlaceholder(header, graphics.data(), graphicsSize, regions[i],
                                 static_cast<uint32_t>(t.pixels.size()), SampleTextureId(t.name),
                                 SampleTextureHeader(t.width, t.height, t.format).format)) {
      *error = list.string() + ": texture '" + t.name + "' is too small for its key";
      return false;
    }
    StoreLE32(header + 16, SampleTextureHeader(t.width, t.height, t.format).size);
  }
  // The block's regions are offsets into what this package adds to it.
  const uint32_t base = writer.AddGraphics(graphics, kRegionAlign);
  for (size_t i = 0; i < used.size(); ++i)
    StoreLE32(headers.data() + i * kTextureHeaderBytes + 4, base + regions[i]);
  const uint32_t section =
      writer.AddSection(package_section::kTextures, static_cast<int32_t>(used.size()), kTextureHeaderBytes);
  writer.PutBytes(section, headers.data(), headers.size());
  const uint32_t named =
      writer.AddSection(package_section::kNamedTextures, static_cast<int32_t>(used.size()));
  for (size_t i = 0; i < used.size(); ++i) {
    const uint32_t record = named + 8 * static_cast<uint32_t>(i);
    writer.PutU32(record, SampleTextureId(used[i]->name));
    writer.PutPointer(record + 4, section + static_cast<uint32_t>(i * kTextureHeaderBytes));
  }
  return true;
}
