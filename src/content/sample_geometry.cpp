/*
 * Turns a level's "geometry.txt" into the vertex data, indices and linked records by which a
 * package draws it. Parsing makes one piece per instruction and hands out light map tiles as it
 * goes; pieces drawn from the collision get their triangles or solids in a second step, which
 * needs the collision source. Only then can the records be written, one device buffer, one
 * geometry buffer and one primitive for each piece. The light map layout is the state passed along
 * these steps: its `used` count says where the next free tile is.
 */
#include "content/sample_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "app/level/package_geometry.h"
#include "content/level_collision_source.h"
#include "content/package_writer.h"
#include "core/text/crc_string.h"
#include "foundation/level/instruction_lines.h"
#include "foundation/level/package_format.h"
#include "render/geometry_buffer.h"
#include "render/level_default_light.h"
#include "render/render_primitive.h"
#include "render/vertex_heap.h"

namespace fs = std::filesystem;

namespace {

// The whole word must be a number: "1.5x" and an empty word fail. `value` is written even then, so
// callers go by the result.
bool GeometryParseFloat(const std::string& word, float* value) {
  char* end = nullptr;
  *value = std::strtof(word.c_str(), &end);
  return !word.empty() && *end == '\0';
}

// Base 0 lets the word be decimal, hexadecimal with 0x, or octal with a leading 0. The parser also
// reads bone numbers with it and checks their range itself.
bool ParseColour(const std::string& word, uint32_t* value) {
  char* end = nullptr;
  const unsigned long parsed = std::strtoul(word.c_str(), &end, 0);
  if (word.empty() || *end != '\0' || parsed > 0xFFFFFFFFul) return false;
  *value = static_cast<uint32_t>(parsed);
  return true;
}

// Writes the low byte first, whatever the byte order of the machine that runs the tool: 0x11223344
// becomes 44 33 22 11.
void Put(std::vector<uint8_t>& bytes, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}
void PutFloat(std::vector<uint8_t>& bytes, float value) {
  uint8_t raw[4];
  StoreLEF32(raw, value);
  bytes.insert(bytes.end(), raw, raw + 4);
}

// A piece ready to be written. `vertexBytes` holds `vertices` vertices laid out as `format` says,
// and the two must be kept in step by hand; empty `indices` mean that the vertices are drawn in
// their own order.
struct PieceData {
  uint32_t format = 0;
  uint32_t type = 0;
  uint32_t mapping = CGeometryBuffer::kDynamicMapping;
  uint32_t vertices = 0;
  std::vector<uint8_t> vertexBytes;
  std::vector<uint16_t> indices;
};

// The corners of a box's faces (-x, +x, -y, +y, -z, +z), clockwise seen
// from outside, and their outward normals.
constexpr uint16_t kBoxFaces[6][4] = {{0, 2, 6, 4}, {1, 5, 7, 3}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 6, 7, 5}};
// Row f belongs to row f of kBoxFaces, so one face number picks both the corners and the normal.
constexpr float kBoxNormals[6][3] = {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}};

// How much of the default sun falls on a face of unit normal `n`.
float DefaultSunOn(const float n[3]) {
  const float* s = kLevelDefaultSun;
  const float length = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
  // The sign is turned because the sun's vector points the way the light travels: a face is lit
  // when its normal points against it. Dividing by the length lets that vector be of any length
  // but zero.
  const float facing = -(n[0] * s[0] + n[1] * s[1] + n[2] * s[2]) / length;
  return facing > 0.0f ? facing : 0.0f;
}

// A box's 36 corners, two triangles a face (corner i takes the high x with
// bit 0, the high y with bit 1, the high z with bit 2). Each face's corners
// run clockwise seen from outside; its triangles are wound the other way,
// counter-clockwise seen from outside.
const std::vector<uint16_t>& BoxCornerOrder() {
  // Built on the first call and shared afterwards. The first face {0, 2, 6, 4} gives the triangles
  // 0 6 2 and 0 4 6, its corners taken in the opposite turn.
  static const std::vector<uint16_t> order = [] {
    std::vector<uint16_t> corners;
    for (const auto& f : kBoxFaces)
      for (uint16_t i : {f[0], f[2], f[1], f[0], f[3], f[2]}) corners.push_back(i);
    return corners;
  }();
  return order;
}

// The top byte is kept and the three lower channels are scaled, cut off at 255 and rounded down:
// 0xFF808080 at a light of 0.5 gives 0xFF404040.
uint32_t Shade(uint32_t colour, float light) {
  uint32_t out = colour & 0xFF000000u;
  for (int shift = 0; shift <= 16; shift += 8) {
    const float channel = static_cast<float>((colour >> shift) & 255u) * light;
    out |= static_cast<uint32_t>(channel > 255.0f ? 255.0f : channel) << shift;
  }
  return out;
}

// Where a corner of a body segment's face lies on the texture: the face seen
// from outside upright (the top face seen from above with the segment's
// front down, the bottom face from below with its front up) spans the
// rectangle U0 V0 (its top left) to U1 V1.
void SegmentFaceCoordinates(int face, uint16_t corner, const std::array<float, 4>& rect, float uv[2]) {
  // For each face: the axis and sense that run to the right on the picture,
  // and those that run down it.
  struct Axes {
    int right, rightSign, down, downSign;
  };
  // The rows follow the face order of kBoxFaces, with axes 0 x, 1 y, 2 z. On the +z face, right is
  // +x and down is -y, so corner 7 (high x, high y) gets s 1 and t 0, the top right of the
  // rectangle, and corner 4 gets the bottom left.
  static constexpr Axes kAxes[6] = {{2, 1, 1, -1},  {2, -1, 1, -1}, {0, 1, 2, -1},
                                    {0, 1, 2, 1},   {0, -1, 1, -1}, {0, 1, 1, -1}};
  const Axes& a = kAxes[face];
  auto fraction = [&](int axis, int sign) {
    const float high = (corner >> axis) & 1 ? 1.0f : 0.0f;
    return sign > 0 ? high : 1.0f - high;
  };
  const float s = fraction(a.right, a.rightSign), t = fraction(a.down, a.downSign);
  uv[0] = rect[0] + (rect[2] - rect[0]) * s;
  uv[1] = rect[1] + (rect[3] - rect[1]) * t;
}

// A lit face: its four corners (clockwise seen from outside) with the
// colour, the texture repeating every 4 units along the face's two edges,
// and the light map's tile; two triangles wound the other way.
void AppendLitFace(PieceData& d, const float corners[4][3], uint32_t colour, const float uv[4][2]) {
  // Gives an edge's length in repeats of the texture. A face 8 units by 6 gets coordinates up to 2
  // and 1.5, so the pattern keeps its size on faces of different sizes.
  auto length = [&](int a, int b) {
    float sum = 0.0f;
    for (int k = 0; k < 3; ++k) sum += (corners[b][k] - corners[a][k]) * (corners[b][k] - corners[a][k]);
    return std::sqrt(sum) / 4.0f;
  };
  const float across = length(0, 1), up = length(0, 3);
  const float base[4][2] = {{0, 0}, {across, 0}, {across, up}, {0, up}};
  // Taken before the vertex count grows: the indices below count from the face's own first corner.
  // They are 16 bits wide, which limits how many faces one piece can hold.
  const auto first = static_cast<uint16_t>(d.vertices);
  for (int i = 0; i < 4; ++i) {
    // The order of these writes is the vertex layout of the lit format: position, colour, the
    // repeating coordinates, then the light map's, 32 bytes in all. It must match for every kind
    // of piece that uses this format.
    for (int k = 0; k < 3; ++k) PutFloat(d.vertexBytes, corners[i][k]);
    Put(d.vertexBytes, colour);
    PutFloat(d.vertexBytes, base[i][0]);
    PutFloat(d.vertexBytes, base[i][1]);
    PutFloat(d.vertexBytes, uv[i][0]);
    PutFloat(d.vertexBytes, uv[i][1]);
  }
  d.vertices += 4;
  for (int i : {0, 2, 1, 0, 3, 2}) d.indices.push_back(static_cast<uint16_t>(first + i));
}

// Makes the vertices of one piece. Collision pieces and lit solids must have been resolved before,
// since this only reads the triangles, solids and first tile already stored in the piece.
PieceData Build(const SampleGeometryPiece& piece, const SampleLightMapLayout& lightMap) {
  PieceData d;
  if (piece.kind == SampleGeometryPiece::kLitBox) {
    d.format = kSampleLitFormat;
    d.type = CRenderPrimitive::kTriangleList;
    d.mapping = 0xFFFFFF10u;  // two coordinate sets, in stream 0
    for (int f = 0; f < 6; ++f) {
      float corners[4][3], normal[3], uv[4][2];
      SampleBoxFace(piece.low, piece.high, f, corners, normal);
      // The six faces use six tiles in a row from firstTile, in the face order, just as many as
      // the parser set aside for the box.
      SampleLightMapTileCoordinates(lightMap, piece.firstTile + static_cast<uint32_t>(f), uv);
      AppendLitFace(d, corners, piece.colour, uv);
    }
  } else if (piece.kind == SampleGeometryPiece::kLitSolids) {
    d.format = kSampleLitFormat;
    d.type = CRenderPrimitive::kTriangleList;
    d.mapping = 0xFFFFFF10u;  // two coordinate sets, in stream 0
    for (size_t s = 0; s < piece.solids.size(); ++s) {
      for (int f = 0; f < 6; ++f) {
        float corners[4][3], normal[3], uv[4][2];
        SampleSolidFace(piece.solids[s], f, corners, normal);
        // Each solid owns six tiles in turn: face 4 of the third solid uses firstTile + 16.
        // ResolveSampleCollisionPieces reserves them by the same count.
        SampleLightMapTileCoordinates(lightMap, piece.firstTile + static_cast<uint32_t>(6 * s + f), uv);
        AppendLitFace(d, corners, piece.colour, uv);
      }
    }
  } else if (piece.kind == SampleGeometryPiece::kCollision) {
    d.format = kSampleBoxFormat;
    d.type = CRenderPrimitive::kTriangleList;
    // The collision's own winding: a triangle faces where (v1 - v0) x
    // (v2 - v0) points, which is counter-clockwise seen from there, as the
    // drawn faces are.
    for (const std::array<float, 9>& t : piece.triangles) {
      const float a[3] = {t[3] - t[0], t[4] - t[1], t[5] - t[2]};
      const float b[3] = {t[6] - t[0], t[7] - t[1], t[8] - t[2]};
      float n[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
      const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
      // A triangle without area has no normal; it is left at zero instead of dividing by zero, and
      // so gets the half light of a face turned away from the sun.
      for (float& c : n) c = length > 0.0f ? c / length : 0.0f;
      // The format has no normal, so the light is worked into the colour: from half for a face
      // turned away to full for one facing the sun. The factor never passes 1.
      const uint32_t colour = Shade(piece.colour, 0.5f + 0.5f * DefaultSunOn(n));
      for (int v = 0; v < 3; ++v) {
        for (int k = 0; k < 3; ++k) PutFloat(d.vertexBytes, t[static_cast<size_t>(3 * v + k)]);
        Put(d.vertexBytes, colour);
      }
    }
    // Each triangle has corners of its own, because neighbours may differ in shade; no indices are
    // needed.
    d.vertices = static_cast<uint32_t>(3 * piece.triangles.size());
  } else if (piece.kind == SampleGeometryPiece::kGround || piece.kind == SampleGeometryPiece::kLitGround) {
    const bool lit = piece.kind == SampleGeometryPiece::kLitGround;
    d.format = lit ? kSampleLitFormat : kSampleGroundFormat;
    d.type = CRenderPrimitive::kTriangleStrip;
    // One coordinate set, or two (the light map's second), in stream 0.
    d.mapping = lit ? 0xFFFFFF10u : 0xFFFFFFF0u;
    // The world is right-handed and the faces drawn are those wound
    // counter-clockwise as seen: the strip turns that way seen from above.
    const float corners[4][2] = {{piece.low[0], piece.low[2]},
                                 {piece.low[0], piece.high[2]},
                                 {piece.high[0], piece.low[2]},
                                 {piece.high[0], piece.high[2]}};
    float span[4] = {0, 0, 1, 1};
    // A lit ground covers whole rows of the light map, not single tiles. Without light the span
    // stays unused, as the second coordinates are not written.
    if (lit) SampleLightMapRowCoordinates(lightMap, piece.firstTile, piece.tileRows, span);
    const float uv[4][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
    // Follows the order of `corners`: u grows with x and v with z, so corner 1 (low x, high z)
    // gets span[0] and span[3].
    const float mapped[4][2] = {{span[0], span[1]}, {span[0], span[3]}, {span[2], span[1]}, {span[2], span[3]}};
    for (int i = 0; i < 4; ++i) {
      PutFloat(d.vertexBytes, corners[i][0]);
      PutFloat(d.vertexBytes, piece.low[1]);
      PutFloat(d.vertexBytes, corners[i][1]);
      Put(d.vertexBytes, piece.colour);
      PutFloat(d.vertexBytes, uv[i][0]);
      PutFloat(d.vertexBytes, uv[i][1]);
      if (lit) {
        PutFloat(d.vertexBytes, mapped[i][0]);
        PutFloat(d.vertexBytes, mapped[i][1]);
      }
    }
    d.vertices = 4;
  } else if (piece.kind == SampleGeometryPiece::kCard) {
    d.format = kSampleCardFormat;
    d.type = CRenderPrimitive::kTriangleFan;
    d.mapping = 0xFFFFFFF0u;  // one coordinate set, in stream 0
    // Round the edge, turning as the ground's strip does seen from above.
    const float corners[4][2] = {{piece.low[0], piece.low[2]},
                                 {piece.low[0], piece.high[2]},
                                 {piece.high[0], piece.high[2]},
                                 {piece.high[0], piece.low[2]}};
    const float uv[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    for (int i = 0; i < 4; ++i) {
      PutFloat(d.vertexBytes, corners[i][0]);
      PutFloat(d.vertexBytes, piece.low[1]);
      PutFloat(d.vertexBytes, corners[i][1]);
      // The card lies flat, so all its corners share the normal that points up.
      for (float n : {0.0f, 1.0f, 0.0f}) PutFloat(d.vertexBytes, n);
      Put(d.vertexBytes, piece.colour);
      PutFloat(d.vertexBytes, uv[i][0]);
      PutFloat(d.vertexBytes, uv[i][1]);
    }
    d.vertices = 4;
  } else if (piece.kind == SampleGeometryPiece::kPalette) {
    d.format = kSampleBoxFormat;
    d.type = CRenderPrimitive::kTriangleList;
    // Unindexed: a palette mesh's vertices are rebuilt one by one.
    std::vector<std::array<float, 6>> boxes{{piece.low[0], piece.low[1], piece.low[2], piece.high[0],
                                             piece.high[1], piece.high[2]}};
    // The first box lives in low and high and the others in `more`, as the parser splits them;
    // joined here, their order gives each box its number.
    boxes.insert(boxes.end(), piece.more.begin(), piece.more.end());
    for (size_t b = 0; b < boxes.size(); ++b) {
      // The box's number takes the place of the colour's alpha byte: box 2 of colour 0xFF336699 is
      // written as 0x02336699. The alpha given in the source is lost.
      const uint32_t colour = (piece.colour & 0x00FFFFFFu) | static_cast<uint32_t>(b) << 24;
      for (uint16_t corner : BoxCornerOrder()) {
        for (int k = 0; k < 3; ++k) PutFloat(d.vertexBytes, (corner >> k) & 1 ? boxes[b][3 + k] : boxes[b][k]);
        Put(d.vertexBytes, colour);
      }
    }
    d.vertices = static_cast<uint32_t>(36 * boxes.size());
  } else if (piece.kind == SampleGeometryPiece::kSkinSegments) {
    d.format = kSampleSegmentFormat;
    d.type = CRenderPrimitive::kTriangleList;
    d.mapping = 0xFFFFFFF0u;  // one coordinate set, in stream 0
    // Four corners a face, so that each face has its own normal.
    for (const SampleGeometryPiece::Segment& segment : piece.segments) {
      for (int f = 0; f < 6; ++f) {
        // Every segment adds 24 vertices and 36 indices; `first` makes the face's indices count
        // from its own four corners.
        const auto first = static_cast<uint16_t>(d.vertices);
        const std::array<float, 4>& rect = segment.faces[static_cast<size_t>(f)];
        // The corner number serves twice: its bits choose low or high on each axis, and they also
        // choose the place on the texture below.
        for (uint16_t corner : kBoxFaces[f]) {
          float p[3];
          for (int k = 0; k < 3; ++k)
            p[k] = (corner >> k) & 1 ? segment.box[static_cast<size_t>(3 + k)] : segment.box[static_cast<size_t>(k)];
          for (float c : p) PutFloat(d.vertexBytes, c);
          // Blend data: the whole weight on the segment's bone.
          for (uint8_t b : {uint8_t{255}, uint8_t{0}, segment.bone, uint8_t{0}, uint8_t{0}}) d.vertexBytes.push_back(b);
          for (float n : kBoxNormals[f]) PutFloat(d.vertexBytes, n);
          Put(d.vertexBytes, piece.colour);
          float uv[2];
          SegmentFaceCoordinates(f, corner, rect, uv);
          PutFloat(d.vertexBytes, uv[0]);
          PutFloat(d.vertexBytes, uv[1]);
          ++d.vertices;
        }
        // The face's corners run clockwise seen from outside: the triangles
        // turn the other way, as the boxes' do.
        for (int i : {0, 2, 1, 0, 3, 2}) d.indices.push_back(static_cast<uint16_t>(first + i));
      }
    }
  } else {
    // What remains is a plain box or a skinned one, both drawn from eight shared corners and 36
    // indices. Corners can be shared because neither vertex carries a normal or texture
    // coordinates.
    const bool skinned = piece.kind == SampleGeometryPiece::kSkinBox;
    d.format = skinned ? kSampleSkinFormat : kSampleBoxFormat;
    d.type = CRenderPrimitive::kTriangleList;
    // Corner i takes the high x with bit 0, the high y with bit 1, the high
    // z with bit 2.
    for (int i = 0; i < 8; ++i) {
      for (int k = 0; k < 3; ++k) PutFloat(d.vertexBytes, (i >> k) & 1 ? piece.high[k] : piece.low[k]);
      // Bit 1 of the corner is its height, so the four low corners hang on the first bone and the
      // four high ones on the second. The box bends between them although each corner follows only
      // one bone.
      if (skinned) {
        // Blend data: two weights, then three bone numbers; the whole
        // weight on the first.
        for (uint8_t b : {uint8_t{255}, uint8_t{0}, piece.bones[(i >> 1) & 1], uint8_t{0}, uint8_t{0}})
          d.vertexBytes.push_back(b);
      }
      Put(d.vertexBytes, piece.colour);
    }
    d.vertices = 8;
    for (uint16_t i : BoxCornerOrder()) d.indices.push_back(i);
  }
  return d;
}

}  // namespace

// `f` is 0 to 5 in the order of kBoxFaces. The corners come out clockwise seen from outside, which
// AppendLitFace relies on when it turns the triangles round.
void SampleBoxFace(const float low[3], const float high[3], int f, float corners[4][3], float normal[3]) {
  for (int i = 0; i < 4; ++i) {
    const uint16_t corner = kBoxFaces[f][i];
    for (int k = 0; k < 3; ++k) corners[i][k] = (corner >> k) & 1 ? high[k] : low[k];
  }
  for (int k = 0; k < 3; ++k) normal[k] = kBoxNormals[f][k];
}

// `solid` is eight corners of three numbers each, in the corner order of the collision's solids.
// The face itself comes from the collision code, so the numbering of faces is the one used there.
void SampleSolidFace(const std::array<float, 24>& solid, int f, float corners[4][3], float normal[3]) {
  LevelCollisionSolid shape;
  for (int i = 0; i < 8; ++i)
    for (int k = 0; k < 3; ++k) shape.corners[i][k] = solid[static_cast<size_t>(3 * i + k)];
  LevelCollisionSolidFace(shape, f, corners, normal);
}

// Gives a tile's corners in the order of a face's corners, drawn in by half a texel so that linear
// filtering stays inside the tile. At size 64 with tiles of 16, four to a row, tile 5 starts at
// 16.5 and ends at 31.5, which gives about 0.258 to 0.492 on both axes.
void SampleLightMapTileCoordinates(const SampleLightMapLayout& layout, uint32_t tile, float uv[4][2]) {
  const uint32_t row = layout.TilesPerRow();
  const float size = static_cast<float>(layout.size);
  // A layout without a light map would divide by zero; all coordinates become 0 instead.
  if (row == 0 || size == 0.0f) {
    for (int i = 0; i < 4; ++i) uv[i][0] = uv[i][1] = 0.0f;
    return;
  }
  const float u0 = static_cast<float>((tile % row) * layout.tile) + 0.5f;
  const float v0 = static_cast<float>((tile / row) * layout.tile) + 0.5f;
  const float u1 = u0 + static_cast<float>(layout.tile) - 1.0f;
  const float v1 = v0 + static_cast<float>(layout.tile) - 1.0f;
  const float corners[4][2] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
  for (int i = 0; i < 4; ++i) {
    uv[i][0] = corners[i][0] / size;
    uv[i][1] = corners[i][1] / size;
  }
}

// Gives one rectangle, u0 v0 u1 v1, over the full width of `rows` rows, half a texel in from its
// edges. At size 64 with tiles of 16, four to a row, tile 8 and one row give v from 32.5 / 64 to
// 47.5 / 64. Any tile of a row stands for the whole row.
void SampleLightMapRowCoordinates(const SampleLightMapLayout& layout, uint32_t firstTile, uint32_t rows, float uv[4]) {
  const uint32_t row = layout.TilesPerRow();
  const float size = static_cast<float>(layout.size);
  if (row == 0 || size == 0.0f) {
    uv[0] = uv[1] = uv[2] = uv[3] = 0.0f;
    return;
  }
  const float top = static_cast<float>((firstTile / row) * layout.tile);
  uv[0] = 0.5f / size;
  uv[1] = (top + 0.5f) / size;
  uv[2] = (size - 0.5f) / size;
  uv[3] = (top + static_cast<float>(rows * layout.tile) - 0.5f) / size;
}

// Copies the corners out of the first mesh's block, so the result no longer depends on the vertex
// list. An empty `object` takes every triangle.
std::vector<std::array<float, 9>> SampleCollisionTriangles(const LevelCollisionSource& collision,
                                                           const std::string& object) {
  std::vector<std::array<float, 9>> out;
  const LevelMeshBlockData& block = collision.blocks[0];
  const std::vector<std::string>& names = collision.objectNames[0];
  // The list holds four entries a triangle: three vertex numbers, then a word that holds the
  // object's number. An incomplete group at the end is left out.
  for (size_t t = 0; t + 3 < block.triangles.size(); t += 4) {
    const uint32_t index = LevelTriangleObject(block.triangles[t + 3]);
    // The range is tested before the name is looked up; a triangle whose object has no name can
    // match no named piece.
    if (!object.empty() && (index >= names.size() || names[index] != object)) continue;
    std::array<float, 9> corners{};
    for (size_t v = 0; v < 3; ++v)
      for (size_t k = 0; k < 3; ++k) corners[3 * v + k] = block.vertices[3 * size_t{block.triangles[t + v]} + k];
    out.push_back(corners);
  }
  return out;
}

// Fills in what the parser could not know: the triangles of collision pieces, and the solids and
// tiles of lit ones. Pieces are handled in order and changed in place, so after a failure the
// earlier ones stay filled and their tiles stay taken.
bool ResolveSampleCollisionPieces(const LevelCollisionSource& collision, std::vector<SampleGeometryPiece>* pieces,
                                  std::string* error, SampleLightMapLayout* lightMap) {
  for (SampleGeometryPiece& piece : *pieces) {
    if (piece.kind == SampleGeometryPiece::kLitSolids) {
      // Starting from an empty list keeps a second call from adding the same solids twice.
      piece.solids.clear();
      const std::vector<std::string>& names = collision.objectNames[0];
      for (const LevelCollisionSolid& solid : collision.solids) {
        if (solid.mesh != 0 || solid.object >= names.size() || names[solid.object] != piece.object) continue;
        std::array<float, 24> corners{};
        for (size_t i = 0; i < 8; ++i)
          for (size_t k = 0; k < 3; ++k) corners[3 * i + k] = solid.corners[i][k];
        piece.solids.push_back(corners);
      }
      if (piece.solids.empty()) {
        *error = "the collision has no boxes or walls of '" + piece.object + "' in its first mesh";
        return false;
      }
      // A solid is drawn with 24 vertices, and 16-bit indices must reach them all: 2730 solids
      // make 65520 vertices and pass, 2731 do not.
      if (piece.solids.size() * 24 > 0xFFFF) {
        *error = "the collision object '" + piece.object + "' has too many solids to draw";
        return false;
      }
      const uint32_t tiles = static_cast<uint32_t>(6 * piece.solids.size());
      if (lightMap == nullptr || lightMap->name.empty()) {
        *error = "litsolids '" + piece.object + "' needs a light map named before it";
        return false;
      }
      // The map is square, so its tiles are the tiles of a row squared. The test comes before any
      // tile is taken.
      if (lightMap->used + tiles > lightMap->TilesPerRow() * lightMap->TilesPerRow()) {
        *error = "the light map has no tiles left for the solids of '" + piece.object + "'";
        return false;
      }
      // Continues where the parser stopped counting, so solids never share tiles with lit boxes or
      // grounds, wherever their lines stand in the source.
      piece.firstTile = lightMap->used;
      lightMap->used += tiles;
      continue;
    }
    if (piece.kind != SampleGeometryPiece::kCollision) continue;
    piece.triangles = SampleCollisionTriangles(collision, piece.object);
    if (piece.triangles.empty()) {
      *error = "the collision has no triangles of '" + piece.object + "' in its first mesh";
      return false;
    }
    if (piece.triangles.size() * 3 > 0xFFFF) {
      *error = "the collision object '" + piece.object + "' has too many triangles to draw";
      return false;
    }
  }
  return true;
}

// Appends one piece for each instruction except "lightmap", which only sets the layout. On failure
// the pieces of earlier lines stay in the list, but `lightMapOut` is written only at the end, on
// success.
bool ParseSampleGeometry(const std::string& text, const std::string& where,
                         std::vector<SampleGeometryPiece>* pieces, std::string* error,
                         SampleLightMapLayout* lightMapOut) {
  SampleLightMapLayout lightMap;
  uint32_t tiles = 0;
  size_t start = 0;
  int number = 0;
  // A last line without a line feed is still read: the start then moves to one past the size,
  // which ends the loop.
  while (start <= text.size()) {
    const size_t end = text.find('\n', start);
    std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    start = end == std::string::npos ? text.size() + 1 : end + 1;
    ++number;
    // A line ending in a backslash goes on in the next one.
    const int first = number;
    for (;;) {
      // The carriage return goes first, or it would hide the backslash before it. The backslash
      // turns into a blank so that the words on both sides stay apart.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.empty() || line.back() != '\\' || start > text.size()) break;
      line.back() = ' ';
      const size_t next = text.find('\n', start);
      line += text.substr(start, next == std::string::npos ? std::string::npos : next - start);
      start = next == std::string::npos ? text.size() + 1 : next + 1;
      ++number;
    }
    const std::vector<std::string> words = InstructionWords(line);
    if (words.empty()) continue;
    SampleGeometryPiece piece;
    auto fail = [&](const std::string& why) {
      *error = where + ":" + std::to_string(first) + ": " + why;
      return false;
    };
    bool ok = true;
    if (words[0] == "lightmap") {
      if (words.size() != 4) return fail("lightmap takes NAME SIZE TILE");
      if (!lightMap.name.empty()) return fail("a level has one light map");
      char* end = nullptr;
      const unsigned long size = std::strtoul(words[2].c_str(), &end, 10);
      // Kept at once because the next call reuses `end` for the tile.
      const bool sizeOk = *end == '\0';
      const unsigned long tile = std::strtoul(words[3].c_str(), &end, 10);
      if (!sizeOk || *end != '\0' || size < 1 || size > 1024 || tile < 2 || tile > size || size % tile != 0)
        return fail("a light map is 1 to 1024 texels a side, in whole tiles of at least 2");
      lightMap.name = words[1];
      lightMap.size = static_cast<uint32_t>(size);
      lightMap.tile = static_cast<uint32_t>(tile);
      continue;
    }
    if (words[0] == "litbox") {
      if (words.size() != 8) return fail("litbox takes X0 Y0 Z0 X1 Y1 Z1 COLOUR");
      if (lightMap.name.empty()) return fail("a litbox needs a light map named before it");
      // Six tiles have to be free before the box takes them. With four tiles to a row the map has
      // 16, so a third box is refused.
      if (tiles + 6 > lightMap.TilesPerRow() * lightMap.TilesPerRow()) return fail("the light map has no tiles left");
      piece.kind = SampleGeometryPiece::kLitBox;
      piece.firstTile = tiles;
      tiles += 6;
      for (int k = 0; k < 3; ++k) {
        ok = ok && GeometryParseFloat(words[1 + k], &piece.low[k]) && GeometryParseFloat(words[4 + k], &piece.high[k]);
      }
      ok = ok && ParseColour(words[7], &piece.colour);
    } else if (words[0] == "litground") {
      if (words.size() != 8) return fail("litground takes X0 Z0 X1 Z1 Y COLOUR ROWS");
      if (lightMap.name.empty()) return fail("a litground needs a light map named before it");
      const uint32_t row = lightMap.TilesPerRow();
      char* end = nullptr;
      const unsigned long rows = std::strtoul(words[7].c_str(), &end, 10);
      if (*end != '\0' || rows < 1) return fail("a litground takes one or more rows of tiles");
      // Whole rows: from the start of the next one.
      const uint32_t first = (tiles + row - 1) / row * row;
      if (first / row + rows > row) return fail("the light map has no tiles left");
      piece.kind = SampleGeometryPiece::kLitGround;
      piece.firstTile = first;
      piece.tileRows = static_cast<uint32_t>(rows);
      tiles = first + piece.tileRows * row;
      ok = GeometryParseFloat(words[1], &piece.low[0]) && GeometryParseFloat(words[2], &piece.low[2]) &&
           GeometryParseFloat(words[3], &piece.high[0]) && GeometryParseFloat(words[4], &piece.high[2]) &&
           GeometryParseFloat(words[5], &piece.low[1]) && ParseColour(words[6], &piece.colour);
      // A flat piece has one height, so both its bounds get it.
      piece.high[1] = piece.low[1];
    } else if (words[0] == "litsolids") {
      if (words.size() != 3) return fail("litsolids takes OBJECT COLOUR");
      // The tiles are not taken here, because the number of solids is known only once the
      // collision has been read. The name is checked now so that the error can point to the line.
      if (lightMap.name.empty()) return fail("litsolids needs a light map named before it");
      piece.kind = SampleGeometryPiece::kLitSolids;
      piece.object = words[1];
      ok = ParseColour(words[2], &piece.colour);
    } else if (words[0] == "collision") {
      if (words.size() != 3) return fail("collision takes OBJECT COLOUR");
      piece.kind = SampleGeometryPiece::kCollision;
      piece.object = words[1];
      ok = ParseColour(words[2], &piece.colour);
    } else if (words[0] == "ground" || words[0] == "card") {
      if (words.size() != 7) return fail(words[0] + " takes X0 Z0 X1 Z1 Y COLOUR");
      piece.kind = words[0] == "card" ? SampleGeometryPiece::kCard : SampleGeometryPiece::kGround;
      ok = GeometryParseFloat(words[1], &piece.low[0]) && GeometryParseFloat(words[2], &piece.low[2]) &&
           GeometryParseFloat(words[3], &piece.high[0]) && GeometryParseFloat(words[4], &piece.high[2]) &&
           GeometryParseFloat(words[5], &piece.low[1]) && ParseColour(words[6], &piece.colour);
      piece.high[1] = piece.low[1];
    } else if (words[0] == "box" || words[0] == "skinbox") {
      const bool skinned = words[0] == "skinbox";
      if (words.size() != (skinned ? 10u : 8u))
        return fail(skinned ? "skinbox takes X0 Y0 Z0 X1 Y1 Z1 COLOUR LOW HIGH" : "box takes X0 Y0 Z0 X1 Y1 Z1 COLOUR");
      piece.kind = skinned ? SampleGeometryPiece::kSkinBox : SampleGeometryPiece::kBox;
      for (int k = 0; k < 3; ++k) {
        ok = ok && GeometryParseFloat(words[1 + k], &piece.low[k]) && GeometryParseFloat(words[4 + k], &piece.high[k]);
      }
      ok = ok && ParseColour(words[7], &piece.colour);
      for (int b = 0; skinned && b < 2; ++b) {
        uint32_t bone = 0;
        // ParseColour reads the bone as a whole number, which may also be written in hexadecimal;
        // a minus sign or a fraction does not pass as a bone from 0 to 31.
        if (!ParseColour(words[8 + static_cast<size_t>(b)], &bone) || bone > 31) return fail("a bone is 0 to 31");
        piece.bones[b] = static_cast<uint8_t>(bone);
      }
    } else if (words[0] == "palette") {
      // The first test guards the second: with at least eight words the subtraction cannot wrap
      // round. One box makes 8 words, two make 14.
      if (words.size() < 8 || (words.size() - 2) % 6 != 0) return fail("palette takes COLOUR and boxes of six numbers");
      if ((words.size() - 2) / 6 > 32) return fail("a palette mesh has at most 32 pieces");
      piece.kind = SampleGeometryPiece::kPalette;
      ok = ParseColour(words[1], &piece.colour);
      for (size_t b = 0; ok && b < (words.size() - 2) / 6; ++b) {
        std::array<float, 6> box{};
        for (size_t k = 0; k < 6; ++k) ok = ok && GeometryParseFloat(words[2 + 6 * b + k], &box[k]);
        // The first box goes to low and high like that of a plain box; Build puts it back in front
        // of the others.
        if (b == 0) {
          for (int k = 0; k < 3; ++k) {
            piece.low[k] = box[static_cast<size_t>(k)];
            piece.high[k] = box[static_cast<size_t>(3 + k)];
          }
        } else {
          piece.more.push_back(box);
        }
      }
    } else if (words[0] == "skinsegments") {
      piece.kind = SampleGeometryPiece::kSkinSegments;
      if (words.size() < 2 || !ParseColour(words[1], &piece.colour))
        return fail("skinsegments takes COLOUR and segments of a bone and six numbers");
      size_t w = 2;
      while (ok && w < words.size()) {
        // A segment needs its bone and six numbers, seven words from here; the check keeps the
        // reads below inside the list.
        if (w + 7 > words.size()) return fail("skinsegments takes COLOUR and segments of a bone and six numbers");
        SampleGeometryPiece::Segment segment;
        uint32_t bone = 0;
        if (!ParseColour(words[w], &bone) || bone > 31) return fail("a bone is 0 to 31");
        segment.bone = static_cast<uint8_t>(bone);
        for (size_t k = 0; k < 6; ++k) ok = ok && GeometryParseFloat(words[w + 1 + k], &segment.box[k]);
        w += 7;
        // The segment's places on the texture: "uv" for every face, then
        // "front", "back", "left", "right", "top" or "bottom" for one.
        while (ok && w < words.size()) {
          static constexpr const char* kFaceWords[] = {"uv", "left", "right", "bottom", "top", "back", "front"};
          const auto named = std::find(std::begin(kFaceWords), std::end(kFaceWords), words[w]);
          // Any other word ends this segment's texture places and is read as the bone of the next
          // one.
          if (named == std::end(kFaceWords)) break;
          if (w + 5 > words.size()) return fail("'" + words[w] + "' takes U0 V0 U1 V1");
          std::array<float, 4> rect{};
          for (size_t k = 0; k < 4; ++k) ok = ok && GeometryParseFloat(words[w + 1 + k], &rect[k]);
          const auto face = named - std::begin(kFaceWords);
          if (face == 0) {
            // This overwrites all six faces, so a word for a single face must come after "uv" to
            // have an effect.
            for (auto& r : segment.faces) r = rect;
          } else {
            // Left and right are the segment's -x and +x faces: its own
            // left is toward +x (it faces +z).
            static constexpr int kFaceOf[] = {0, 1, 0, 2, 3, 4, 5};
            // The word's place in kFaceWords picks the face number of kBoxFaces: "front" is word 6
            // and gives face 5, the +z side. The first entry of kFaceOf only fills the place of
            // "uv", which is handled above.
            segment.faces[static_cast<size_t>(kFaceOf[face])] = rect;
          }
          w += 5;
        }
        piece.segments.push_back(segment);
      }
      if (ok && piece.segments.empty()) return fail("skinsegments takes COLOUR and segments of a bone and six numbers");
      if (piece.segments.size() > kMaxSampleSegments)
        return fail("a skinned body has at most " + std::to_string(kMaxSampleSegments) + " segments");
      if (ok) {
        // The bounds are those of the first segment only, not of the whole body; the drawing reads
        // the segments themselves.
        for (int k = 0; k < 3; ++k) {
          piece.low[k] = piece.segments.front().box[static_cast<size_t>(k)];
          piece.high[k] = piece.segments.front().box[static_cast<size_t>(3 + k)];
        }
      }
    } else {
      return fail("unknown piece '" + words[0] + "'");
    }
    // The branches gather their number errors in `ok`, so one message serves them all and no
    // half-read piece reaches the list.
    if (!ok) return fail("a number or colour cannot be read");
    pieces->push_back(piece);
  }
  // Stored last, when every line has taken its tiles; the solids of the collision continue from
  // this count.
  lightMap.used = tiles;
  if (lightMapOut != nullptr) *lightMapOut = lightMap;
  return true;
}

// Writes the three records of each piece at the same index of their sections and links them: the
// primitive points to its geometry buffer, and that to its device buffer. Without pieces no
// section is added.
void AddSampleGeometryRecords(LevelPackageWriter& writer, const std::vector<SampleGeometryPiece>& pieces,
                              const SampleLightMapLayout& lightMap) {
  if (pieces.empty()) return;
  using namespace package_section;
  const auto count = static_cast<int32_t>(pieces.size());
  const uint32_t resources = writer.AddSection(kDeviceBuffers, count);
  const uint32_t primitives = writer.AddSection(kRenderPrimitives, count);
  const uint32_t buffers = writer.AddSection(kGeometryBuffers, count);
  for (size_t i = 0; i < pieces.size(); ++i) {
    const PieceData d = Build(pieces[i], lightMap);
    static constexpr const char* kKindNames[] = {"ground", "box",       "skin",      "palette",   "segments",
                                                 "litbox", "collision", "litground", "litsolids", "card"};
    // The piece's number makes the names differ, "box3" beside "box4", before they are hashed. The
    // name list is indexed by the kind, so its order must follow the enumeration.
    const uint32_t name = CrcString(0, (std::string(kKindNames[pieces[i].kind]) + std::to_string(i)).c_str());
    const auto n = static_cast<uint32_t>(i);
    const uint32_t r = resources + PackageSectionRecordSize(kDeviceBuffers) * n;
    const uint32_t p = primitives + PackageSectionRecordSize(kRenderPrimitives) * n;
    const uint32_t g = buffers + PackageSectionRecordSize(kGeometryBuffers) * n;

    const uint32_t data = writer.AddGraphics(d.vertexBytes, 16);
    const auto size = static_cast<uint32_t>(d.vertexBytes.size());
    writer.PutU32(r + 8, 1);
    writer.PutU32(r + 12, name);
    writer.PutU32(r + 20, size);
    writer.PutU32(r + 24, size);
    writer.PutU32(r + 28, 1);
    writer.PutU32(r + 32, data);

    const uint32_t stride = VertexStride(d.format);
    // An indexed piece draws as many corners as it has indices: a box has 8 vertices but 36
    // indices, and the primitive count must come from the 36.
    const uint32_t drawn = d.indices.empty() ? d.vertices : static_cast<uint32_t>(d.indices.size());
    writer.PutU32(g + 4, DevicePrimitiveType(d.type));
    writer.PutU32(g + 8, PrimitiveCountOf(d.type, drawn));
    writer.PutU32(g + 12, FixedVertexFormat(d.format));
    writer.PutU32(g + 16, 1);
    // The index record is made only for indexed pieces. Each index is stored low byte first, and
    // the record holds where the data lies and how many indices there are.
    if (!d.indices.empty()) {
      std::vector<uint8_t> bytes;
      for (uint16_t index : d.indices) {
        bytes.push_back(static_cast<uint8_t>(index));
        bytes.push_back(static_cast<uint8_t>(index >> 8));
      }
      const uint32_t record = writer.Allocate(kPackageIndexRecordSize);
      writer.PutU32(record, writer.AddGraphics(bytes, 16));
      writer.PutU32(record + 4, static_cast<uint32_t>(d.indices.size()));
      writer.PutPointer(g + 20, record);
    }
    writer.PutU32(g + 28, stride);
    writer.PutU32(g + 48, d.format);
    writer.PutPointer(g + 56, r);
    // Tells how the coordinate sets lie in the stream; it has to agree with the coordinates that
    // Build wrote for this kind.
    writer.PutU32(g + 72, d.mapping);

    writer.PutU32(p + 8, 1);
    writer.PutU32(p + 12, name);
    writer.PutU32(p + 16, d.format);
    writer.PutU32(p + 20, d.type);
    writer.PutU32(p + 24, d.vertices);
    writer.PutU32(p + 28, static_cast<uint32_t>(d.indices.size()));
    writer.PutU32(p + 32, CRenderPrimitive::kDefaultPacking);
    writer.PutPointer(p + 40, g);
  }
}

// A missing "geometry.txt" is no error: `present` becomes false and the outputs are left as they
// were. The collision source is read only if some piece draws from it, so other levels can do
// without one.
bool ReadSampleGeometry(const fs::path& folder, bool* present, std::vector<SampleGeometryPiece>* pieces,
                        SampleLightMapLayout* lightMap, std::string* error) {
  const fs::path path = folder / "geometry.txt";
  std::string text;
  if (!ReadOptionalSource(path, present, &text, error)) return false;
  if (!*present) return true;
  SampleLightMapLayout layout;
  if (!ParseSampleGeometry(text, path.string(), pieces, error, &layout)) return false;
  const bool drawsCollision = std::any_of(pieces->begin(), pieces->end(), [](const SampleGeometryPiece& p) {
    return p.kind == SampleGeometryPiece::kCollision || p.kind == SampleGeometryPiece::kLitSolids;
  });
  if (drawsCollision) {
    LevelCollisionSource collision;
    std::string why;
    if (!ReadSampleCollision(folder, &collision, error)) return false;
    // Works on the layout the parser filled, since its count of used tiles is where the solids
    // begin. The caller gets its copy afterwards, with their tiles included.
    if (!ResolveSampleCollisionPieces(collision, pieces, &why, &layout)) {
      *error = path.string() + ": " + why;
      return false;
    }
  }
  if (lightMap != nullptr) *lightMap = layout;
  return true;
}

// A folder without geometry adds nothing and succeeds. Everything is read and resolved before the
// first record is written, so a bad source leaves the package as it was.
bool AddSampleGeometry(LevelPackageWriter& writer, const fs::path& folder, std::string* error) {
  bool present = false;
  std::vector<SampleGeometryPiece> pieces;
  SampleLightMapLayout lightMap;
  if (!ReadSampleGeometry(folder, &present, &pieces, &lightMap, error)) return false;
  if (!present) return true;
  AddSampleGeometryRecords(writer, pieces, lightMap);
  return true;
}

// Here a missing file is an error, unlike a missing "geometry.txt", because the caller asks for it
// only when a piece needs the collision's objects.
bool ReadSampleCollision(const fs::path& folder, LevelCollisionSource* collision, std::string* error) {
  const fs::path path = folder / "collision.mesh";
  bool present = false;
  std::string text;
  if (!ReadOptionalSource(path, &present, &text, error)) return false;
  if (!present) {
    *error = path.string() + ": missing, and the geometry draws its objects";
    return false;
  }
  return ParseLevelCollisionSource(text, path.string(), collision, error);
}
