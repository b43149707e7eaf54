#pragma once
// VornAABB: a binary tree of axis-aligned bounding boxes over a polygon soup,
// one polygon per leaf, built from a polygon list or read from an "AABB"
// file.
//
// Node child words: bit 0 set is a leaf reference (bits 1-7 the polygon's
// vertex count, bits 8-31 the position of its first vertex index in the index
// array); bit 0 clear designates node (word / 2), in memory as in the file.
// Each polygon's index run starts with a leading word that the tree carries
// and never reads.
//
// "AABB" file, little-endian: magic 0x42424141, vertex count V, V x (x, y, z)
// floats, index count I, I words, node count N, N nodes (min x y z, max x y
// z, back word, front word); node 0 is the root. Nothing in a file is trusted:
// the counts must fit the bytes that remain, every child link must name
// another node of the file with at most one parent, every leaf must lie inside
// the index array and name vertices that exist, and the depth is bounded.
#include <cstdint>

#include "render/poly_soup.h"

inline constexpr uint32_t kVornAABBType = CrcStringConst("VornAABB");
inline constexpr uint32_t kAabbFileMagic = 0x42424141u;
// The most nodes on a path from the root that a loaded tree may have.
inline constexpr int32_t kAabbMaxDepth = 65536;
// Limits of a leaf reference.
inline constexpr int32_t kAabbMaxPolygonVertices = 127;
inline constexpr uint32_t kAabbMaxIndexPosition = (1u << 24) - 1;

struct AABBNode {
  float min[3];
  float max[3];
  uint32_t back;
  uint32_t front;
};
static_assert(sizeof(AABBNode) == 32);

constexpr uint32_t AabbLeafReference(uint32_t firstPosition, uint32_t vertexCount) {
  return (firstPosition << 8) | (vertexCount << 1) | 1u;
}
constexpr bool AabbIsLeaf(uint32_t word) { return (word & 1u) != 0; }
constexpr uint32_t AabbLeafCount(uint32_t word) { return (word >> 1) & 0x7Fu; }
constexpr uint32_t AabbLeafFirst(uint32_t word) { return word >> 8; }

class VornAABB final : public VornPolySoup {
 public:
  VornAABB() = default;
  ~VornAABB() override;

  bool IsType(uint32_t typeHash) const override {
    return typeHash == kVornAABBType || VornPolySoup::IsType(typeHash);
  }
  uint32_t GetType() const override { return kVornAABBType; }

  // Nothing (false) when the list has fewer than 2 polygons, or when a
  // polygon has no vertices or more than 127, starts at index position 2^24
  // or later, runs past the index stream or names a vertex that does not
  // exist; the tree is then unchanged. Otherwise replaces the tree. A build
  // announces 3 x P steps and reports 3 x P - 1.
  bool Build(const PolygonList& list, PolySoupProgress progress) override;
  bool Load(CFileStream& stream) override;
  void Dump(CFileStream& stream) override;
  // The word before `firstIndex`; 0 for a pointer outside the index array.
  uint32_t GetPolygonWord(const uint32_t* firstIndex) const override;
  // Reports the polygons of every leaf whose parent's box overlaps the query
  // box (strict comparisons, x then z then y).
  void QueryBox(const Vector3* boxMin, const Vector3* boxMax, PolySoupCallback callback,
                void* context) override;
  // Reports the polygons of every leaf whose parent's box the segment
  // crosses.
  void QuerySegment(const Vector3* start, const Vector3* end, PolySoupCallback callback, void* context,
                    uint32_t extra) override;

  bool HasRoot() const { return nodeCount_ > 0; }
  int32_t IndexCount() const { return indexCount_; }
  int32_t VertexCount() const { return vertexCount_; }
  int32_t NodeCount() const { return nodeCount_; }
  // Nodes on the longest path from the root (0 without a root).
  int32_t Depth() const { return depth_; }
  const AABBNode* Nodes() const { return nodes_; }
  const uint32_t* Indices() const { return indices_; }
  const Vector3* Vertices() const { return vertices_; }

 private:
  void ReleaseArrays();

  int32_t indexCount_ = 0;
  int32_t vertexCount_ = 0;
  uint32_t* indices_ = nullptr;
  AABBNode* nodes_ = nullptr;
  Vector3* vertices_ = nullptr;
  int32_t nodeCount_ = 0;
  int32_t depth_ = 0;
};

// True when the segment a-b crosses the box: it is clipped against the x
// slab, then the z slab, and the rest tested for overlap in y. Sign tests
// read the differences' bits as signed integers (-0 counts as negative).
bool AabbSegmentCrossesBox(const AABBNode& box, const Vector3& a, const Vector3& b);
