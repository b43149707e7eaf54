#pragma once
// Triangle meshes used in place, and the BV tree over them.
//
// A mesh shape reads its vertices and triangles where they lie (a level
// package's triangle section): 12-byte vertices (3 x f32) and 8-byte
// triangles (three u16 vertex indices and a fourth word the mesh keeps for
// its callers), little-endian as the host. Nothing is copied, so the bytes
// must outlive the shape. A shape key names a triangle: the sub-part in the
// top `subpartBits` bits, the triangle below (12 bits: 20 bits of triangle).
// Everything is checked before the library sees it; a refused mesh is null
// with a reason, reported to the kit's report object.
//
// The tree code is this kit's stand-in for a serialized BV tree, as level
// files carry it:
//
//   u32 tag "BVT1" (0x31545642) | u32 length N (the bytes after this field) |
//   u32 triangle count | N - 4 bytes of payload
//
// The payload is reserved for a precomputed tree and skipped; the tree is
// built from the mesh when the BV-tree shape is made.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/physics/kit_shapes.h"

namespace kit {

inline constexpr uint32_t kTreeCodeTag = 0x31545642u;  // "BVT1"
inline constexpr size_t kTreeCodeHeaderBytes = 12;
inline constexpr uint32_t kMaxMeshVertices = 65535;
inline constexpr int kDefaultSubpartBits = 12;
// Vertex coordinates beyond this magnitude are refused.
inline constexpr float kMaxMeshCoordinate = 1.0e6f;
inline constexpr uint32_t kInvalidShapeKey = 0xFFFFFFFFu;

struct MeshSubpart {
  const void* vertices = nullptr;  // vertexCount x 12 bytes, 4-byte aligned
  uint32_t vertexCount = 0;
  const void* triangles = nullptr;  // triangleCount x 8 bytes, 2-byte aligned
  uint32_t triangleCount = 0;
};

// Checks a sub-part: aligned non-null arrays for non-zero counts, at most
// 65,535 vertices and `maxTriangles` triangles, finite vertices within
// kMaxMeshCoordinate, every index below the vertex count. Null when sound,
// else the reason.
const char* CheckMeshSubpart(const MeshSubpart& part, uint32_t maxTriangles);

class MeshShape : public Shape {
 public:
  // Refused (null) with no sub-part, more sub-parts than the key holds, a
  // sub-part that fails CheckMeshSubpart, or `subpartBits` outside 1..16.
  static MeshShape* Create(const MeshSubpart* parts, int count, float radius, int subpartBits,
                           const char** reason);
  ~MeshShape() override;

  int GetNumSubparts() const { return static_cast<int>(parts_.size()); }
  const MeshSubpart& GetSubpart(int i) const { return parts_[static_cast<size_t>(i)]; }
  uint32_t GetTotalTriangleCount() const { return totalTriangles_; }
  float GetRadius() const { return radius_; }
  int GetSubpartBits() const { return subpartBits_; }

  uint32_t MakeKey(uint32_t subpart, uint32_t triangle) const;
  uint32_t SubpartOfKey(uint32_t key) const { return key >> (32 - subpartBits_); }
  uint32_t TriangleOfKey(uint32_t key) const;
  // The triangle of a key (vertices, fourth word); false for a key that names
  // no triangle.
  bool GetTriangle(uint32_t key, Vec3 vertices[3], uint16_t* word) const;

 private:
  MeshShape();
  std::vector<MeshSubpart, KitAllocator<MeshSubpart>> parts_;
  uint32_t totalTriangles_ = 0;
  float radius_ = 0.0f;
  int subpartBits_ = kDefaultSubpartBits;
};

// Reads little-endian fields out of bytes without trusting them.
class BinaryReader {
 public:
  BinaryReader(const void* data, size_t size) : data_(static_cast<const uint8_t*>(data)), size_(size) {}
  size_t Position() const { return position_; }
  size_t Remaining() const { return size_ - position_; }
  void Rewind() { position_ = 0; }
  // Moves to `position` (at most the size).
  void Seek(size_t position) { position_ = position <= size_ ? position : size_; }
  bool ReadU8(uint8_t* value);
  bool ReadU32(uint32_t* value);
  bool Skip(size_t bytes);

 private:
  const uint8_t* data_;
  size_t size_;
  size_t position_ = 0;
};

class TreeCode : public ReferencedObject {
 public:
  explicit TreeCode(uint32_t triangleCount) : triangleCount_(triangleCount) {}
  uint32_t GetTriangleCount() const { return triangleCount_; }

 private:
  uint32_t triangleCount_;
};

// Reads one tree code. Refused (null, reason set) with a wrong tag, a length
// below 4 or beyond the bytes left (the reader then stays where it was), or a
// triangle count above 2^20 (the reader then stands after the code, so the
// next one can be read).
TreeCode* ReadTreeCode(BinaryReader& reader, const char** reason);
// Appends the tree code of a mesh of `triangleCount` triangles (no payload).
void AppendTreeCode(std::vector<uint8_t>& out, uint32_t triangleCount);

// The BV tree over a mesh (type 24). Refused (null) when the code's triangle
// count is not the mesh's. Keeps a reference to the mesh and to the code.
class BvTreeShape : public Shape {
 public:
  static BvTreeShape* Create(MeshShape* mesh, TreeCode* code, const char** reason);
  ~BvTreeShape() override;
  const MeshShape* GetMeshShape() const { return mesh_; }
  const TreeCode* GetTreeCode() const { return code_; }

 private:
  BvTreeShape(MeshShape* mesh, TreeCode* code);
  MeshShape* mesh_;
  TreeCode* code_;
};

// True when the triangle and the oriented box (centre and axes from `box`,
// half extents `halfExtents`) share a point (separating-axis test).
bool TriangleOverlapsBox(const Vec3 triangle[3], const Transform& box, Vec3 halfExtents);

// Keys of every triangle of the tree's mesh that overlaps the oriented box
// (given in the tree's frame), in ascending order, appended to `keys`.
void QueryBvTreeAabb(const BvTreeShape* tree, const Transform& box, Vec3 halfExtents,
                     std::vector<uint32_t>& keys);

}  // namespace kit
