#pragma once
// The render geometry of the sample data (the data tool and the tests use
// it):
//
//   FOLDER/geometry.txt  ->  the package's vertex resources (section 2),
//                            render primitives (section 9) and geometry
//                            buffers (section 10), their vertex and index
//                            bytes in the graphics block
//
// One piece a line ('#' starts a comment line; a line ending in a backslash
// goes on in the next), each a primitive with its own buffer and vertex
// resource:
//
//   ground X0 Z0 X1 Z1 Y COLOUR        a level rectangle at height Y: a strip
//                                      of 4 vertices with a position, a
//                                      colour and one coordinate set (the
//                                      rectangle's corners 0 to 1)
//   box X0 Y0 Z0 X1 Y1 Z1 COLOUR       a box between two corners: an indexed
//                                      list of 8 vertices (position and
//                                      colour) and 36 indices
//   skinbox X0 Y0 Z0 X1 Y1 Z1 COLOUR LOW HIGH
//                                      a box for a skinned mesh: the same
//                                      list with blend data, the corners at
//                                      Y0 following the mesh's bone LOW and
//                                      those at Y1 bone HIGH (weight 1)
//   palette COLOUR X0 Y0 Z0 X1 Y1 Z1 [X0 Y0 Z0 X1 Y1 Z1...]
//                                      boxes for a palette mesh, box k on
//                                      piece k: an unindexed list of 36
//                                      vertices a box (position and colour,
//                                      the colour's alpha byte the piece)
//   skinsegments COLOUR BONE X0 Y0 Z0 X1 Y1 Z1 [BONE X0 Y0 Z0 X1 Y1 Z1...]
//                                      a skinned body of boxes, segment k
//                                      following the mesh's bone BONE
//                                      (weight 1): an indexed list of 24
//                                      vertices a box (position with blend
//                                      data, a face normal, colour) and 36
//                                      indices a box
//
// COLOUR is 0xAARRGGBB (a palette box takes its alpha from its piece).
// Strides are VertexStride of the pieces' format words.
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

class LevelPackageWriter;

struct SampleGeometryPiece {
  enum Kind { kGround, kBox, kSkinBox, kPalette, kSkinSegments } kind = kGround;
  float low[3] = {0, 0, 0};
  float high[3] = {0, 0, 0};
  uint32_t colour = 0xFFFFFFFFu;
  // A skinned box's bones (low and high corners).
  uint8_t bones[2] = {0, 0};
  // A palette piece's boxes after the first (low and high corners).
  std::vector<std::array<float, 6>> more;
  // A skinned body's segments: each box (low and high corners) and the
  // mesh's bone it follows.
  struct Segment {
    uint8_t bone = 0;
    std::array<float, 6> box{};
  };
  std::vector<Segment> segments;
};

// The format words of the kinds of piece.
inline constexpr uint32_t kSampleGroundFormat = 0x110;  // position, diffuse, one coordinate set
inline constexpr uint32_t kSampleBoxFormat = 0x10;      // position, diffuse
inline constexpr uint32_t kSampleSkinFormat = 0x12;     // position with blend data, diffuse
inline constexpr uint32_t kSampleSegmentFormat = 0x16;  // position with blend data, normal, diffuse
// A skinned body has at most this many segments (16-bit indices).
inline constexpr size_t kMaxSampleSegments = 64;

// Parses a geometry source; false with a reason naming `where` and the line.
bool ParseSampleGeometry(const std::string& text, const std::string& where,
                         std::vector<SampleGeometryPiece>* pieces, std::string* error);

// Writes the pieces' records and bytes into the package, in line order.
void AddSampleGeometryRecords(LevelPackageWriter& writer, const std::vector<SampleGeometryPiece>& pieces);

// Adds the pieces of FOLDER/geometry.txt (nothing without the file).
bool AddSampleGeometry(LevelPackageWriter& writer, const std::filesystem::path& folder, std::string* error);
