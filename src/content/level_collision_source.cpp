/*
 * Turns the text source of a level's collision into indexed triangle blocks, one instruction at a
 * time. The parser reads the numbers of a line and hands them to a Builder, which carries the
 * chosen mesh, object and material from line to line until another line changes them. Boxes and
 * walls become eight corners, then six quads, and every shape ends as triangles that pass the same
 * material and size checks. The first bad line stops the parse. The finished blocks then go to the
 * section and tree writers.
 */
#include "content/level_collision_source.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>
#include <tuple>

#include "core/text/crc_string.h"

namespace {

struct Point {
  float x, y, z;
};

Point Sub(Point a, Point b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
// The order of the arguments matters: swapping them flips the result, and every facing test here
// rests on its sign (x cross y gives z).
Point CrossP(Point a, Point b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float DotP(Point a, Point b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Holds the state that instructions share and appends to a source it does not own, which must
// outlive it. A refused call sets the reason and may leave vertices or triangles already added, so
// the caller gives up at the first failure.
class Builder {
 public:
  explicit Builder(LevelCollisionSource* out) : out_(out) {}

  // Object numbers count within one mesh, so a new mesh drops the current object. The material
  // stays: after "material 3", a "mesh 2" line needs "material 11" before its first triangle.
  bool SelectMesh(int mesh, std::string* why) {
    // The comma sets the reason first and then returns false; the other checks of this class use
    // the same form.
    if (mesh < 1 || mesh > kLevelMeshCount) return *why = "mesh must be 1, 2 or 3", false;
    mesh_ = mesh - 1;
    object_ = kLevelTriangleNoObject;
    return true;
  }
  bool SelectObject(const std::string& name, std::string* why) {
    if (name == "none") {
      object_ = kLevelTriangleNoObject;
      return true;
    }
    // A name used before in this mesh gets its old number back; the same name in another mesh is
    // numbered there separately.
    std::vector<std::string>& names = out_->objectNames[mesh_];
    for (size_t i = 0; i < names.size(); ++i)
      if (names[i] == name) {
        object_ = static_cast<uint16_t>(i);
        return true;
      }
    if (names.size() >= kMaxLevelMeshObjects) return *why = "more than 4096 objects in a mesh", false;
    object_ = static_cast<uint16_t>(names.size());
    names.push_back(name);
    // Names and hashes grow together, so one object number serves both lists.
    out_->blocks[mesh_].objectHashes.push_back(CrcString(0, name.c_str()));
    return true;
  }
  bool SetMaterial(int material, std::string* why) {
    if (material < 0 || material > 15) return *why = "material must be 0..15", false;
    material_ = static_cast<uint32_t>(material);
    return true;
  }
  bool Triangle(Point a, Point b, Point c, std::string* why) {
    // The first mesh compares the material with itself, so any material passes there.
    const uint32_t required = mesh_ == 1   ? kLevelMeshMaterialTwo
                              : mesh_ == 2 ? kLevelMeshMaterialThree
                                           : material_;
    if (material_ != required) return *why = "mesh 2 takes material 11 only, mesh 3 material 14 only", false;
    LevelMeshBlockData& block = out_->blocks[mesh_];
    if (block.TriangleCount() >= kMaxLevelMeshTriangles)
      return *why = "more than 2^20 triangles in a mesh", false;
    uint16_t index[3];
    const Point points[3] = {a, b, c};
    for (int k = 0; k < 3; ++k) {
      // Vertices are shared only when all three coordinates compare equal; there is no tolerance,
      // so points a rounding step apart stay separate.
      const auto key = std::make_tuple(points[k].x, points[k].y, points[k].z);
      auto& welded = welded_[mesh_];
      auto it = welded.find(key);
      if (it == welded.end()) {
        // Tested only for a new vertex: a full block still takes triangles between vertices it
        // has.
        if (block.VertexCount() >= kit::kMaxMeshVertices)
          return *why = "more than 65535 vertices in a mesh", false;
        // The count is taken before the vertex is appended, which makes it the new vertex's index.
        it = welded.emplace(key, static_cast<uint16_t>(block.VertexCount())).first;
        block.vertices.insert(block.vertices.end(), {points[k].x, points[k].y, points[k].z});
      }
      index[k] = it->second;
    }
    block.triangles.insert(block.triangles.end(),
                           {index[0], index[1], index[2], LevelTriangleWord(material_, object_)});
    return true;
  }
  // Two triangles of a quad, turned to face along `outward` when one is given.
  bool Quad(Point a, Point b, Point c, Point d, const Point* outward, std::string* why) {
    // Swapping b and d reverses the turn of both triangles and keeps the diagonal from a to c.
    if (outward != nullptr && DotP(CrossP(Sub(b, a), Sub(c, a)), *outward) < 0.0f) std::swap(b, d);
    return Triangle(a, b, c, why) && Triangle(a, c, d, why);
  }
  // The six faces of a solid, each facing out, and the solid recorded.
  bool Solid(const LevelCollisionSolid& shape, std::string* why) {
    LevelCollisionSolid solid = shape;
    // The current mesh and object replace whatever the given shape held.
    solid.mesh = mesh_;
    solid.object = object_;
    for (int f = 0; f < 6; ++f) {
      float corners[4][3], normal[3];
      LevelCollisionSolidFace(solid, f, corners, normal);
      const Point outward{normal[0], normal[1], normal[2]};
      Point p[4];
      for (int i = 0; i < 4; ++i) p[i] = {corners[i][0], corners[i][1], corners[i][2]};
      // Face corners come clockwise from outside, but a triangle faces where its corners run
      // counter-clockwise, so Quad turns them. Face 0 of a unit box gives a cross product of (1,
      // 0, 0) against an outward (-1, 0, 0), and b and d swap.
      if (!Quad(p[0], p[1], p[2], p[3], &outward, why)) return false;
    }
    // Recorded only once all six faces are in.
    out_->solids.push_back(solid);
    return true;
  }

 private:
  LevelCollisionSource* out_;
  int mesh_ = 0;
  uint16_t object_ = kLevelTriangleNoObject;
  // Starts at 0, so the second and third mesh refuse triangles until a material line is read.
  uint32_t material_ = 0;
  std::map<std::tuple<float, float, float>, uint16_t> welded_[kLevelMeshCount];
};

// Takes exactly `count` finite numbers: a further word, even a trailing "# note", makes it false.
bool ReadFloats(std::istringstream& in, float* values, int count) {
  for (int i = 0; i < count; ++i) {
    if (!(in >> values[i]) || !std::isfinite(values[i])) return false;
  }
  std::string rest;
  return !(in >> rest);
}

}  // namespace

bool ParseLevelCollisionSource(const std::string& text, const std::string& fileName,
                               LevelCollisionSource* out, std::string* error) {
  *out = LevelCollisionSource{};
  // The output was cleared above, so nothing of an earlier parse remains; after a failure it holds
  // what was read up to the bad line.
  Builder builder(out);
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  while (std::getline(lines, line)) {
    // Blank and comment lines count too, so the number matches a text editor's.
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream in(line);
    std::string verb;
    if (!(in >> verb) || verb[0] == '#') continue;
    std::string why;
    bool ok = true;
    float v[12] = {};
    if (verb == "mesh") {
      int mesh = 0;
      ok = (in >> mesh) ? builder.SelectMesh(mesh, &why) : (why = "mesh needs a number", false);
    } else if (verb == "object") {
      std::string name;
      ok = (in >> name) ? builder.SelectObject(name, &why) : (why = "object needs a name", false);
    } else if (verb == "material") {
      int material = -1;
      ok = (in >> material) ? builder.SetMaterial(material, &why) : (why = "material needs a number", false);
    } else if (verb == "triangle") {
      ok = ReadFloats(in, v, 9)
               ? builder.Triangle({v[0], v[1], v[2]}, {v[3], v[4], v[5]}, {v[6], v[7], v[8]}, &why)
               : (why = "triangle needs 9 numbers", false);
    } else if (verb == "quad") {
      ok = ReadFloats(in, v, 12) ? builder.Quad({v[0], v[1], v[2]}, {v[3], v[4], v[5]}, {v[6], v[7], v[8]},
                                                {v[9], v[10], v[11]}, nullptr, &why)
                                 : (why = "quad needs 12 numbers", false);
    } else if (verb == "box") {
      if (!ReadFloats(in, v, 6) || !(v[0] < v[3] && v[1] < v[4] && v[2] < v[5])) {
        why = "box needs 6 numbers, its minimum below its maximum";
        ok = false;
      } else {
        LevelCollisionSolid box;
        // Bit k of i picks the high end of axis k: corner 5 (binary 101) has the high x, the low y
        // and the high z.
        for (int i = 0; i < 8; ++i)
          for (int k = 0; k < 3; ++k) box.corners[i][k] = (i >> k) & 1 ? v[3 + k] : v[k];
        ok = builder.Solid(box, &why);
      }
    } else if (verb == "wall") {
      // X0 Z0 X1 Z1 THICK Y0 Y1 [Y2 Y3]: without the far end's heights
      // they are the near end's.
      std::vector<float> numbers;
      for (float value = 0.0f; in >> value;) numbers.push_back(value);
      // Reaching the end of the line tells a complete list from one cut short by a word that is no
      // number.
      const bool read = in.eof() && (numbers.size() == 7 || numbers.size() == 9) &&
                        std::all_of(numbers.begin(), numbers.end(), [](float f) { return std::isfinite(f); });
      if (read) {
        std::copy(numbers.begin(), numbers.end(), v);
        // "wall 0 0 4 0 0.5 0 3" gets 0 and 3 for its far end as well.
        if (numbers.size() == 7) {
          v[7] = v[5];
          v[8] = v[6];
        }
      }
      if (!read || !(v[4] > 0.0f && v[5] < v[6] && v[7] < v[8])) {
        why = "wall needs X0 Z0 X1 Z1 THICK Y0 Y1 [Y2 Y3], a thickness above 0 and each end's bottom below its top";
        ok = false;
      } else if (const float ex = v[2] - v[0], ez = v[3] - v[1], length = std::sqrt(ex * ex + ez * ez);
                 !(length > 0.0f)) {
        why = "a wall runs between two different points";
        ok = false;
      } else {
        // Across the wall: the segment's direction turned a quarter, so that
        // along, up and across turn as x, y and z do.
        const float nx = -ez / length * 0.5f * v[4], nz = ex / length * 0.5f * v[4];
        LevelCollisionSolid wall;
        for (int i = 0; i < 8; ++i) {
          const float along = (i & 1) ? 1.0f : 0.0f, side = (i & 4) ? 1.0f : -1.0f;
          wall.corners[i][0] = v[0] + ex * along + nx * side;
          // Bit 0 picks the end and bit 1 its top, so top and bottom may slope along the wall.
          // Corner 3 of the example is (4, 3, -0.25).
          wall.corners[i][1] = (i & 1) ? ((i & 2) ? v[8] : v[7]) : ((i & 2) ? v[6] : v[5]);
          wall.corners[i][2] = v[1] + ez * along + nz * side;
        }
        ok = builder.Solid(wall, &why);
      }
    } else if (verb == "grid") {
      // N is read as a float with the rest, hence the test for a whole number. The block's vertex
      // limit binds sooner than 1024: 255 cells a side already need 256 x 256 = 65,536 vertices.
      if (!ReadFloats(in, v, 6) || !(v[0] < v[2] && v[1] < v[3]) || v[5] < 1.0f || v[5] > 1024.0f ||
          v[5] != std::floor(v[5])) {
        why = "grid needs X0 Z0 X1 Z1 Y N, its minimum below its maximum, N 1..1024";
        ok = false;
      } else {
        const int n = static_cast<int>(v[5]);
        const float dx = (v[2] - v[0]) / static_cast<float>(n), dz = (v[3] - v[1]) / static_cast<float>(n);
        const Point up{0, 1, 0};
        for (int i = 0; i < n && ok; ++i)
          for (int k = 0; k < n && ok; ++k) {
            // The last cell takes the given maximum itself, so rounding cannot move the ground's
            // edge. From 0 to 10 with N 4, cells start at 0, 2.5, 5 and 7.5.
            const float xa = v[0] + dx * static_cast<float>(i), xb = i + 1 == n ? v[2] : xa + dx;
            const float za = v[1] + dz * static_cast<float>(k), zb = k + 1 == n ? v[3] : za + dz;
            // These corners run x first and then z, which faces down; `up` makes Quad turn them.
            ok = builder.Quad({xa, v[4], za}, {xb, v[4], za}, {xb, v[4], zb}, {xa, v[4], zb}, &up, &why);
          }
      }
    } else {
      why = "unknown instruction '" + verb + "'";
      ok = false;
    }
    if (!ok) {
      *error = fileName + ": line " + std::to_string(number) + ": " + why;
      return false;
    }
  }
  return true;
}

void LevelCollisionSolidFace(const LevelCollisionSolid& solid, int f, float corners[4][3], float normal[3]) {
  // Corner order of each face: clockwise seen from outside for a solid whose
  // edges turn as x, y and z do (the boxes' own order).
  static constexpr int kFaces[6][4] = {{0, 2, 6, 4}, {1, 5, 7, 3}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 6, 7, 5}};
  for (int i = 0; i < 4; ++i)
    for (int k = 0; k < 3; ++k) corners[i][k] = solid.corners[kFaces[f][i]][k];
  // Clockwise seen from outside: (c3 - c0) x (c1 - c0) points out.
  const Point a = Sub({corners[3][0], corners[3][1], corners[3][2]}, {corners[0][0], corners[0][1], corners[0][2]});
  const Point b = Sub({corners[1][0], corners[1][1], corners[1][2]}, {corners[0][0], corners[0][1], corners[0][2]});
  Point n = CrossP(a, b);
  const float length = std::sqrt(DotP(n, n));
  // A face without area keeps a zero normal instead of dividing by zero, and Quad then leaves its
  // corner order alone.
  if (length > 0.0f) n = {n.x / length, n.y / length, n.z / length};
  normal[0] = n.x;
  normal[1] = n.y;
  normal[2] = n.z;
}

std::vector<uint8_t> LevelCollisionSection(const LevelCollisionSource& source) {
  return WriteLevelTriangleSection(source.blocks);
}

std::vector<uint8_t> LevelCollisionMoppFile(const LevelCollisionSource& source) {
  bool flags[kLevelMeshCount];
  // Flags follow the triangles alone: a mesh that was selected but got none stays unflagged.
  for (int i = 0; i < kLevelMeshCount; ++i) flags[i] = source.blocks[i].TriangleCount() > 0;
  return WriteLevelMoppFile(source.blocks, flags);
}
