#pragma once
// The textures of the sample data (the data tool and the tests use it):
//
//   textures/NAME.texture   ->  one entry of "main.tex" (texture id: the
//                               CrcString of NAME)
//   FOLDER/textures.txt     ->  the package's texture headers (section 1),
//                               their regions in its graphics block, waiting
//                               for the pack, and the named textures
//                               (section 30) of the names it lists
//
// A texture source has one instruction a line ('#' starts a comment line):
// "size W H" (1 to 1024 each), "top R G B" and "bottom R G B" (a vertical
// gradient), "checker CELL R G B" (every second CELL x CELL square in that
// colour), "colour R G B" then "text SCALE WORDS..." (a centred line of the
// pixel font; later lines go below), "alpha TOP BOTTOM" (a vertical gradient
// of alpha, 255 by default), "disc CENTRE EDGE" (alpha by the distance from
// the middle: CENTRE there, EDGE at the inscribed circle and beyond), "noise SEED AMOUNT" (each channel moved by a
// seeded random amount up to AMOUNT either way). Painting steps follow, in
// the order of their lines, before the text: "rect X Y W H R G B [A]" and
// "ellipse X Y W H R G B [A]" fill a rectangle or the ellipse inscribed in
// it (a new alpha when A is given), "blotches SEED COUNT X Y W H RMIN RMAX
// R G B" scatters COUNT seeded ellipses of radii RMIN to RMAX over the area
// (a camouflage pattern), "bricks WIDTH HEIGHT LINE R G B" draws mortar
// lines LINE texels wide between courses of WIDTH x HEIGHT bricks (every
// second course offset by half a brick), "cloud SEED CELL LEAST" multiplies the alpha by
// smooth seeded noise of CELL-texel cells, from LEAST / 255 to 1 (the soft,
// uneven rim of a puff). A package's list names one
// texture a line. "format NAME" stores the texture in one of the device's
// texel formats, by its name (R5G6B5, A4R4G4B4, DXT1, DXT3, DXT5, P8, L8, A8,
// ...; content/texture_encoder.h encodes them, P8 against the stage-0
// palette); swizzled and block formats need sides that are powers of two.
// The key "swizzled" is "format A8R8G8B8".
//
// By default pixels are 32-bit linear ARGB (device format 0x12, one level), each row
// stored little-endian and padded to a multiple of 64 bytes. The texture
// headers are the graphics device's own (platform/graphics/texture_header.h):
// the format word holds the device format in bits 8-15, the level count in
// bits 16-19 and the dimension 2 in bits 4-7; the size word holds width - 1
// (bits 0-11), height - 1 (bits 12-23) and pitch / 64 - 1 (bits 24-31).
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/graphics/texture_header.h"

class LevelPackageWriter;

inline constexpr uint32_t kSampleTextureDeviceFormat = 0x12;

struct SampleTexture {
  std::string name;
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> pixels;  // the level in the device's storage of `format`
  uint32_t format = kSampleTextureDeviceFormat;
  std::vector<uint32_t> picture;  // the source's ARGB texels before encoding, row by row
};

uint32_t SampleTexturePitch(uint32_t width);
// A texture's id: the CrcString of its name, or for a name written "0x" and
// eight hex digits (a texture the data knows only by its hash) that value.
uint32_t SampleTextureId(const std::string& name);
// The device's texture header of a sample texture; the device decodes it with
// the same codec.
platform::TextureHeader SampleTextureHeader(uint32_t width, uint32_t height,
                                            uint32_t format = kSampleTextureDeviceFormat);
uint32_t SampleTextureFormatWord();
uint32_t SampleTextureSizeWord(uint32_t width, uint32_t height);

// Reads every "*.texture" of `folder` (none when it does not exist), sorted
// by name. False with a reason naming the file and line.
bool ReadSampleTextures(const std::filesystem::path& folder, std::vector<SampleTexture>* textures,
                        std::string* error);

// The texture pack of all `textures`, in their order.
std::vector<uint8_t> BuildSampleTexturePack(const std::vector<SampleTexture>& textures);

// Adds the textures that FOLDER/textures.txt lists (nothing without the
// list). False when the list names a texture that `textures` lacks.
bool AddSampleTextures(LevelPackageWriter& writer, const std::filesystem::path& folder,
                       const std::vector<SampleTexture>& textures, std::string* error);
