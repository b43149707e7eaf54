/*
 * Turns font sources, each naming a text file of glyph grids, into resident font files of a
 * package. Each source is read first, then its glyph file, whose grids are sorted by character
 * code and checked for duplicates. The font builder sizes one page from the widest glyph, draws
 * each scaled glyph into one of four 2-bit channels of the page's bytes, and swizzles the page
 * last. The first error stops the run with a false result and a reason in the caller's string.
 */
#include "content/sample_fonts.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

#include "content/package_writer.h"
#include "platform/graphics/swizzle.h"

namespace fs = std::filesystem;

namespace {

constexpr int32_t kPageWidth = 256;
// A glyph's placement word keeps its row in the low six bits, so a row number has to stay below
// 64.
constexpr int32_t kMaxRows = 64;

// One glyph as read: its character code and its rows of text, all of one width and never empty.
struct Grid {
  char16_t code = 0;
  std::vector<std::string> rows;
};

// What a ".font" file says. The defaults stand for instructions left out; an empty glyphFile marks
// a source that named none, which ReadSource refuses.
struct Source {
  std::string glyphFile;
  int32_t scale = 1;
  bool smooth = false;
};

// Appends to `lines` without clearing it. A trailing carriage return is dropped, since it would
// otherwise count as one more cell in a grid row.
bool ReadLines(const fs::path& path, std::vector<std::string>* lines, std::string* error) {
  std::ifstream file(path);
  if (!file) {
    *error = "cannot read " + path.string();
    return false;
  }
  std::string line;
  while (std::getline(file, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines->push_back(line);
  }
  return true;
}

// A height of 0 means that none has been read yet, which is how a glyph before the height line is
// caught. The rows after a glyph line are taken as they stand, so a row starting with '#' is ink
// and not a comment.
bool ReadGlyphs(const fs::path& path, int32_t* height, std::vector<Grid>* grids, std::string* error) {
  std::vector<std::string> lines;
  if (!ReadLines(path, &lines, error)) return false;
  auto fail = [&](size_t number, const std::string& why) {
    *error = path.string() + ": line " + std::to_string(number + 1) + ": " + why;
    return false;
  };
  *height = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    std::istringstream in(lines[i]);
    std::string key;
    if (!(in >> key) || key[0] == '#') continue;
    if (key == "height") {
      if (!(in >> *height) || *height < 1 || *height > 32) return fail(i, "a height is 1 to 32");
    } else if (key == "glyph") {
      std::string name;
      if (!(in >> name) || *height == 0) return fail(i, "expected 'glyph X' after the height");
      Grid grid;
      if (name.size() == 1) {
        grid.code = static_cast<unsigned char>(name[0]);
      } else if (name.size() == 6 && name.rfind("U+", 0) == 0) {
        grid.code = static_cast<char16_t>(std::stoul(name.substr(2), nullptr, 16));
      } else {
        return fail(i, "a glyph is one character or U+XXXX");
      }
      for (int32_t r = 0; r < *height; ++r) {
        // The grid's rows are consumed by moving the outer loop's own index, so that loop goes on
        // at the line after the grid.
        if (++i >= lines.size()) return fail(i - 1, "the glyph's grid is cut short");
        grid.rows.push_back(lines[i]);
        if (lines[i].size() != grid.rows[0].size() || lines[i].empty())
          return fail(i, "the grid's rows must be of one width");
      }
      grids->push_back(grid);
    } else {
      return fail(i, "unknown key '" + key + "'");
    }
  }
  // Sorting puts equal codes side by side for the check below, and it gives the glyph records
  // their ascending order of code.
  std::sort(grids->begin(), grids->end(), [](const Grid& a, const Grid& b) { return a.code < b.code; });
  for (size_t i = 1; i < grids->size(); ++i)
    if ((*grids)[i].code == (*grids)[i - 1].code) {
      *error = path.string() + ": two glyphs of U+" + std::to_string((*grids)[i].code);
      return false;
    }
  return true;
}

// The result fits two bits, 0 to 3 thirds of ink, as one channel of the page holds it. Characters
// other than the three named count as empty.
uint8_t Coverage(char c) { return c == '#' ? 3 : c == '+' ? 2 : c == ':' ? 1 : 0; }

// The glyph's texels at the scale: advance x line-height coverages.
std::vector<uint8_t> ScaledGlyph(const Grid& grid, int32_t scale, bool smooth, int32_t advance, int32_t line) {
  const int32_t cols = static_cast<int32_t>(grid.rows[0].size());
  const int32_t rows = static_cast<int32_t>(grid.rows.size());
  // Only full coverage counts as ink here, and places outside the grid count as empty, so the
  // smoothing can ask about neighbours of an edge cell.
  auto ink = [&](int32_t x, int32_t y) {
    return x >= 0 && y >= 0 && x < cols && y < rows && Coverage(grid.rows[static_cast<size_t>(y)][static_cast<size_t>(x)]) == 3;
  };
  std::vector<uint8_t> out(static_cast<size_t>(advance * line), 0);
  for (int32_t y = 0; y < rows; ++y)
    for (int32_t x = 0; x < cols; ++x) {
      uint8_t c = Coverage(grid.rows[static_cast<size_t>(y)][static_cast<size_t>(x)]);
      // An empty cell between ink to its side and ink above or below.
      if (c == 0 && smooth && (ink(x - 1, y) || ink(x + 1, y)) && (ink(x, y - 1) || ink(x, y + 1))) c = 1;
      for (int32_t dy = 0; dy < scale; ++dy)
        for (int32_t dx = 0; dx < scale; ++dx)
          out[static_cast<size_t>((y + 1) * scale + dy) * static_cast<size_t>(advance) +
              static_cast<size_t>(x * scale + dx)] = c;
    }
  return out;
}

bool BuildFont(const Source& source, int32_t height, const std::vector<Grid>& grids, FontFileData* font,
               std::string* error) {
  const int32_t scale = source.scale;
  const int32_t line = (height + 2) * scale;
  int32_t perRow = 0;
  size_t widest = 0;
  for (const Grid& g : grids) widest = std::max(widest, g.rows[0].size());
  const int32_t maxAdvance = static_cast<int32_t>(widest + 1) * scale;
  // The advance is stored above the two channel bits of an 8-bit field, which leaves it six bits
  // and a limit of 63.
  if (maxAdvance > 63) {
    *error = "a glyph advances more than 63 texels";
    return false;
  }
  // One empty column after each glyph: linear filtering at a glyph's right
  // edge never reaches the next one.
  perRow = (kPageWidth - 1) / (maxAdvance + 1);
  const int32_t rows = (static_cast<int32_t>(grids.size()) + perRow - 1) / perRow;
  const int32_t rowsPerChannel = (rows + 3) / 4;
  int32_t pageHeight = 1;
  while (pageHeight < rowsPerChannel * line) pageHeight *= 2;
  if (pageHeight > kFontMaxTextureSide || rowsPerChannel > kMaxRows) {
    *error = "the glyphs do not fit one page";
    return false;
  }
  font->header = FontHeader{static_cast<int32_t>(grids.size()), line, line, kMaxRows, line, kPageWidth, pageHeight};
  std::vector<uint8_t> linear(static_cast<size_t>(kPageWidth * pageHeight), 0);
  int32_t x = 0, row = 0, channel = 0;
  for (const Grid& g : grids) {
    const int32_t advance = static_cast<int32_t>(g.rows[0].size() + 1) * scale;
    // The row is full when the glyph and its empty column would reach into the right margin. The
    // next row starts, or the first row of the next channel; the count above keeps the channel at
    // 3 or less.
    if (x + advance + 1 > kPageWidth - 1) {
      x = 0;
      if (++row >= rowsPerChannel) {
        row = 0;
        ++channel;
      }
    }
    const std::vector<uint8_t> texels = ScaledGlyph(g, scale, source.smooth, advance, line);
    // The channels share the page's bytes, so the texels are merged by OR: channel 2 puts its
    // coverage in bits 4 and 5 and leaves the others alone.
    for (int32_t ty = 0; ty < line; ++ty)
      for (int32_t tx = 0; tx < advance; ++tx)
        linear[static_cast<size_t>((row * line + ty) * kPageWidth + x + tx)] |= static_cast<uint8_t>(
            texels[static_cast<size_t>(ty * advance + tx)] << (2 * channel));
    // Row 2 at x 34 gives 2 | 34 << 6 = 2178; channel 1 with an advance of 16 gives 1 | 16 << 2 =
    // 65.
    const uint16_t placement = static_cast<uint16_t>(row | x << 6);
    const uint8_t info = static_cast<uint8_t>(channel | advance << 2);
    font->glyphs.push_back(FontGlyphRecord{static_cast<uint16_t>(g.code), placement, info});
    x += advance + 1;
  }
  font->texels.assign(linear.size(), 0);
  platform::SwizzleRect(linear.data(), linear.size(), kPageWidth, font->texels.data(), font->texels.size(),
                        kPageWidth, static_cast<uint32_t>(pageHeight), 1);
  return true;
}

bool ReadSource(const fs::path& path, Source* source, std::string* error) {
  std::vector<std::string> lines;
  if (!ReadLines(path, &lines, error)) return false;
  for (size_t i = 0; i < lines.size(); ++i) {
    std::istringstream in(lines[i]);
    std::string key;
    if (!(in >> key) || key[0] == '#') continue;
    auto fail = [&](const std::string& why) {
      *error = path.string() + ": line " + std::to_string(i + 1) + ": " + why;
      return false;
    };
    if (key == "glyphs") {
      if (!(in >> source->glyphFile)) return fail("expected 'glyphs FILE'");
    } else if (key == "scale") {
      if (!(in >> source->scale) || source->scale < 1 || source->scale > 4) return fail("a scale is 1 to 4");
    } else if (key == "smooth") {
      source->smooth = true;
    } else {
      return fail("unknown key '" + key + "'");
    }
  }
  if (source->glyphFile.empty()) {
    *error = path.string() + ": a font names its glyph file";
    return false;
  }
  return true;
}

}  // namespace

bool ReadSampleFonts(const fs::path& folder, std::vector<SampleFont>* fonts, std::string* error) {
  fonts->clear();
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return true;
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(folder, ec))
    if (entry.path().extension() == ".font") files.push_back(entry.path());
  // A directory is listed in no fixed order; sorting makes the fonts come out in the same order on
  // every run.
  std::sort(files.begin(), files.end());
  for (const fs::path& file : files) {
    Source source;
    if (!ReadSource(file, &source, error)) return false;
    int32_t height = 0;
    std::vector<Grid> grids;
    if (!ReadGlyphs(folder / source.glyphFile, &height, &grids, error)) return false;
    SampleFont font;
    font.name = file.stem().string();
    if (!BuildFont(source, height, grids, &font.font, error)) {
      *error = file.string() + ": " + *error;
      return false;
    }
    fonts->push_back(std::move(font));
  }
  return true;
}

// Both names get the same bytes. All fonts are read and built before the first is added, so a bad
// source leaves the package untouched.
bool AddSampleFonts(LevelPackageWriter& writer, const fs::path& folder, std::string* error) {
  std::vector<SampleFont> fonts;
  if (!ReadSampleFonts(folder, &fonts, error)) return false;
  for (const SampleFont& font : fonts) {
    const std::vector<uint8_t> bytes = WriteFontFile(font.font);
    writer.AddResidentFile(font.name + ".fnt", bytes);
    writer.AddResidentFile(font.name + "W.fnt", bytes);
  }
  return true;
}
