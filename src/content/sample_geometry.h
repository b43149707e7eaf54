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
//   skinsegments COLOUR BONE X0 Y0 Z0 X1 Y1 Z1 [FACE U0 V0 U1 V1...]
//                [BONE X0 Y0 Z0 X1 Y1 Z1 [FACE U0 V0 U1 V1...]...]
//                                      a skinned body of boxes, segment k
//                                      following the mesh's bone BONE
//                                      (weight 1): an indexed list of 24
//                                      vertices a box (position with blend
//                                      data, a face normal, colour and one
//                                      coordinate set) and 36 indices a box.
//                                      A segment's faces show the whole
//                                      texture, or the rectangle U0 V0 (top
//                                      left) to U1 V1 that FACE names: "uv"
//                                      every face, "front" (+z), "back",
//                                      "left" (+x, the body's own left),
//                                      "right", "top" or "bottom" one, each
//                                      seen upright from outside
//   card X0 Z0 X1 Z1 Y COLOUR          a level rectangle at height Y facing
//                                      up, for a volumetric material's shell
//                                      volume: a fan of 4 vertices round its
//                                      edge with a position, the normal, a
//                                      colour and one coordinate set
//   lightmap NAME SIZE TILE            the level's light map: the texture NAME,
//                                      SIZE x SIZE texels of tiles TILE x TILE,
//                                      that the data tool bakes from the
//                                      default sun (content/sample_light_map.h)
//   litground X0 Z0 X1 Z1 Y COLOUR ROWS
//                                      a ground under the light map: the
//                                      ground's strip with a second
//                                      coordinate set on the next ROWS whole
//                                      rows of tiles (x along the rows, z
//                                      across them)
//   litbox X0 Y0 Z0 X1 Y1 Z1 COLOUR    a box under the light map: an indexed
//                                      list of 24 vertices (position, colour
//                                      and two coordinate sets: the texture
//                                      repeating every 4 units of the face,
//                                      then the face's tile of the light map)
//   litsolids OBJECT COLOUR            the boxes and walls of the placed
//                                      object OBJECT of the level's
//                                      collision.mesh under the light map, so
//                                      that what is drawn is what stands: each
//                                      solid as a lit box (24 vertices, its
//                                      faces' tiles taken after those of every
//                                      litbox and litground of the source, in
//                                      the order of the pieces)
//   collision OBJECT COLOUR            the triangles of the placed object
//                                      OBJECT of the level's collision.mesh,
//                                      so that what is drawn is what rays
//                                      hit: an unindexed list (position and
//                                      colour), each face's colour shaded by
//                                      the default sun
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
  enum Kind {
    kGround,
    kBox,
    kSkinBox,
    kPalette,
    kSkinSegments,
    kLitBox,
    kCollision,
    kLitGround,
    kLitSolids,
    kCard
  } kind = kGround;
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
    // Each face's rectangle on the texture (U0 V0 U1 V1), in the order of
    // the faces -x, +x, -y, +y, -z, +z; the whole texture by default.
    std::array<std::array<float, 4>, 6> faces{{{0, 0, 1, 1}, {0, 0, 1, 1}, {0, 0, 1, 1},
                                               {0, 0, 1, 1}, {0, 0, 1, 1}, {0, 0, 1, 1}}};
  };
  std::vector<Segment> segments;
  // A lit box's first face on the light map (its faces take six tiles on);
  // a lit ground's first tile and its rows of tiles.
  uint32_t firstTile = 0;
  uint32_t tileRows = 0;
  // A collision piece's object and, once resolved, its triangles (three
  // corners of x, y, z each).
  std::string object;
  std::vector<std::array<float, 9>> triangles;
  // A litsolids piece's solids once resolved: eight corners each (the
  // collision source's order), its faces on the six tiles from firstTile +
  // 6 x its place.
  std::vector<std::array<float, 24>> solids;
};

// The light map a geometry source names ("lightmap"); no name: none.
struct SampleLightMapLayout {
  std::string name;
  uint32_t size = 0;  // texels a side
  uint32_t tile = 0;  // texels a tile side
  uint32_t used = 0;  // tiles handed out so far
  uint32_t TilesPerRow() const { return tile == 0 ? 0 : size / tile; }
};

// A box face of the sample geometry: face f (0 to 5: -x, +x, -y, +y, -z,
// +z) of the box between `low` and `high`, its corners in the order the
// light map's tile takes them (tile corners (0,0), (1,0), (1,1), (0,1)),
// clockwise seen from outside, and its outward normal.
void SampleBoxFace(const float low[3], const float high[3], int f, float corners[4][3], float normal[3]);
// The same for face f of a solid of eight corners (a litsolids piece's).
void SampleSolidFace(const std::array<float, 24>& solid, int f, float corners[4][3], float normal[3]);
// The coordinates of a light map tile's four corners (in the order of
// SampleBoxFace), half a texel inside the tile.
void SampleLightMapTileCoordinates(const SampleLightMapLayout& layout, uint32_t tile, float uv[4][2]);
// The coordinates a lit ground's rows of tiles span, half a texel inside:
// u0, v0 (the ground's low corner) and u1, v1 (its high corner).
void SampleLightMapRowCoordinates(const SampleLightMapLayout& layout, uint32_t firstTile, uint32_t rows, float uv[4]);

// The format words of the kinds of piece.
inline constexpr uint32_t kSampleGroundFormat = 0x110;  // position, diffuse, one coordinate set
inline constexpr uint32_t kSampleCardFormat = 0x114;    // position, normal, diffuse, one coordinate set
inline constexpr uint32_t kSampleBoxFormat = 0x10;      // position, diffuse
inline constexpr uint32_t kSampleLitFormat = 0x210;     // position, diffuse, two coordinate sets
inline constexpr uint32_t kSampleSkinFormat = 0x12;     // position with blend data, diffuse
inline constexpr uint32_t kSampleSegmentFormat = 0x116;  // position with blend data, normal, diffuse, one coordinate set
// A skinned body has at most this many segments (16-bit indices).
inline constexpr size_t kMaxSampleSegments = 64;

// Parses a geometry source; false with a reason naming `where` and the line.
// A lit box needs a light map named before it, with a tile for each face.
bool ParseSampleGeometry(const std::string& text, const std::string& where,
                         std::vector<SampleGeometryPiece>* pieces, std::string* error,
                         SampleLightMapLayout* lightMap = nullptr);

struct LevelCollisionSource;
// Fills the collision pieces' triangles and the litsolids pieces' solids
// (with their light map tiles, after those `lightMap` handed out) from the
// level's collision source; false, naming it, for an object without
// triangles (or solids) in mesh 1, or when the light map runs out of tiles.
bool ResolveSampleCollisionPieces(const LevelCollisionSource& collision, std::vector<SampleGeometryPiece>* pieces,
                                  std::string* error, SampleLightMapLayout* lightMap = nullptr);
// The triangles of mesh 1 of a collision source (those of `object` only when
// it is not empty), three corners of x, y, z each.
std::vector<std::array<float, 9>> SampleCollisionTriangles(const LevelCollisionSource& collision,
                                                           const std::string& object);

// Writes the pieces' records and bytes into the package, in line order (lit
// boxes take their coordinates on `lightMap`).
void AddSampleGeometryRecords(LevelPackageWriter& writer, const std::vector<SampleGeometryPiece>& pieces,
                              const SampleLightMapLayout& lightMap = {});

// Reads and parses FOLDER/collision.mesh; false with the reason when it is
// missing or bad.
bool ReadSampleCollision(const std::filesystem::path& folder, LevelCollisionSource* collision, std::string* error);

// Reads and parses FOLDER/geometry.txt when there is one (`*present`), its
// collision and litsolids pieces resolved against FOLDER/collision.mesh.
bool ReadSampleGeometry(const std::filesystem::path& folder, bool* present, std::vector<SampleGeometryPiece>* pieces,
                        SampleLightMapLayout* lightMap, std::string* error);

// Adds the pieces of FOLDER/geometry.txt (nothing without the file).
bool AddSampleGeometry(LevelPackageWriter& writer, const std::filesystem::path& folder, std::string* error);
