#pragma once
// The fonts of the sample data (the data tool and the tests use it):
//
//   fonts/NAME.font  ->  "NAME.fnt" and "NAME W.fnt" (without the blank) in
//                        every package
//
// A font source has one instruction a line ('#' starts a comment line):
// "glyphs FILE" (the glyph grids, below, in the same folder), "scale N" (each
// grid cell becomes N x N texels, 1 to 4) and "smooth" (empty texels in an
// inner corner of the ink get one third coverage). A glyph file starts with
// "height H" (rows of every grid), then for each glyph "glyph X" (X the
// character itself, or U+XXXX) and H rows of equal width: "#" full ink, "+"
// two thirds, ":" one third, "." or blank none.
//
// Each glyph advances by its grid width plus one cell; a line is H + 2 cells
// tall with the ink one cell below its top. Glyphs pack left to right and
// row by row into channel 0 of a 256-texel-wide page, then channels 1 to 3,
// one empty texel column after each and a one-texel margin at the page's
// right edge; the page is swizzled in the
// device's 8-bit palettised order.
#include <filesystem>
#include <string>
#include <vector>

#include "render/font_file.h"

class LevelPackageWriter;

struct SampleFont {
  std::string name;
  FontFileData font;
};

// Every "*.font" of `folder`, sorted by name (none when it does not exist).
// False with a reason naming the file and line.
bool ReadSampleFonts(const std::filesystem::path& folder, std::vector<SampleFont>* fonts, std::string* error);

// Adds "NAME.fnt" and "NAMEW.fnt" of every font of `folder` to the package.
bool AddSampleFonts(LevelPackageWriter& writer, const std::filesystem::path& folder, std::string* error);
