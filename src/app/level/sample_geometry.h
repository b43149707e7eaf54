#pragma once
// The render geometry of the sample data (the data tool and the tests use
// it):
//
//   FOLDER/geometry.txt  ->  the package's vertex resources (section 2),
//                            render primitives (section 9) and geometry
//                            buffers (section 10), their vertex and index
//                            bytes in the graphics block
//
// One piece a line ('#' starts a comment line), each a primitive with its own
// buffer and vertex resource:
//
//   ground X0 Z0 X1 Z1 Y COLOUR        a level rectangle at height Y: a strip
//                                      of 4 vertices with a position, a
//                                      colour and one coordinate set (the
//                                      rectangle's corners 0 to 1)
//   box X0 Y0 Z0 X1 Y1 Z1 COLOUR       a box between two corners: an indexed
//                                      list of 8 vertices (position and
//                                      colour) and 36 indices
//
// COLOUR is 0xAARRGGBB. Strides are VertexStride of the pieces' format
// words.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

class LevelPackageWriter;

struct SampleGeometryPiece {
  enum Kind { kGround, kBox } kind = kGround;
  float low[3] = {0, 0, 0};
  float high[3] = {0, 0, 0};
  uint32_t colour = 0xFFFFFFFFu;
};

// The format words of the two kinds of piece.
inline constexpr uint32_t kSampleGroundFormat = 0x110;  // position, diffuse, one coordinate set
inline constexpr uint32_t kSampleBoxFormat = 0x10;      // position, diffuse

// Parses a geometry source; false with a reason naming `where` and the line.
bool ParseSampleGeometry(const std::string& text, const std::string& where,
                         std::vector<SampleGeometryPiece>* pieces, std::string* error);

// Writes the pieces' records and bytes into the package, in line order.
void AddSampleGeometryRecords(LevelPackageWriter& writer, const std::vector<SampleGeometryPiece>& pieces);

// Adds the pieces of FOLDER/geometry.txt (nothing without the file).
bool AddSampleGeometry(LevelPackageWriter& writer, const std::filesystem::path& folder, std::string* error);
