#pragma once
// The level package's triangle section (header offset 0x1C0) and the file
// "level.mopp", as the level collision reads them and the data tool writes
// them. Little-endian.
//
// Triangle section, current layout: u32 tag 0x54524900 (bytes 00 49 52 54),
// then three mesh blocks, each {u16 object count, u16 vertex count, u32
// triangle count, object count x u32 object name hash, vertex count x 3 f32,
// triangle count x {u16 v0, v1, v2, u16 (material << 12) | object index}}.
// Older layout: one block {u16 vertex count, 2 unused, u32 triangle count,
// u16 object count, 2 unused}, then the vertices, the triangles and the
// object hashes.
//
// "level.mopp": u32 magic 0x4D4F5030 (three meshes) or 0x4D4F5050 (two),
// one flag byte per mesh, then the tree code of each flagged mesh.
//
// Nothing read is trusted: every count is bounded (4,096 objects, 2^20
// triangles) and every array must lie inside the section; CheckLevelMeshBlock
// then checks vertices and indices before the kit sees them.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/physics/kit_mesh.h"

inline constexpr uint32_t kLevelTriangleSectionTag = 0x54524900u;
inline constexpr uint32_t kLevelMoppMagicThreeMeshes = 0x4D4F5030u;
inline constexpr uint32_t kLevelMoppMagicTwoMeshes = 0x4D4F5050u;
inline constexpr int kLevelMeshCount = 3;
inline constexpr uint32_t kMaxLevelMeshObjects = 4096;
inline constexpr uint32_t kMaxLevelMeshTriangles = 1u << 20;
inline constexpr uint32_t kLevelMeshMaterialTwo = 11;
inline constexpr uint32_t kLevelMeshMaterialThree = 14;
// The object index of a triangle that belongs to no object.
inline constexpr uint16_t kLevelTriangleNoObject = 0x0FFF;

constexpr uint32_t LevelTriangleMaterial(uint16_t word) { return word >> 12; }
constexpr uint32_t LevelTriangleObject(uint16_t word) { return word & 0x0FFFu; }
constexpr uint16_t LevelTriangleWord(uint32_t material, uint32_t object) {
  return static_cast<uint16_t>((material & 15u) << 12 | (object & 0x0FFFu));
}

// One mesh block as it lies in the section (addresses into it).
struct LevelMeshBlockView {
  uint32_t objectCount = 0;
  uint32_t vertexCount = 0;
  uint32_t triangleCount = 0;
  const uint8_t* objectHashes = nullptr;
  const uint8_t* vertices = nullptr;
  const uint8_t* triangles = nullptr;

  kit::MeshSubpart Subpart() const { return {vertices, vertexCount, triangles, triangleCount}; }
  uint32_t ObjectHash(uint32_t index) const;
};

struct LevelTriangleSectionView {
  bool older = false;
  int meshCount = 0;  // 3 in the current layout, 1 in the older one
  LevelMeshBlockView blocks[kLevelMeshCount];
};

// Reads the current layout from `size` bytes. False, with the reason, for a
// missing tag, a count above its bound or an array past the end.
bool ReadLevelTriangleSection(const uint8_t* data, size_t size, LevelTriangleSectionView* out,
                              const char** reason);
bool ReadOlderLevelTriangleSection(const uint8_t* data, size_t size, LevelTriangleSectionView* out,
                                   const char** reason);
// Null when the block's vertices and triangles are sound for the kit, else
// the reason.
const char* CheckLevelMeshBlock(const LevelMeshBlockView& block);

// A block to write: object name hashes, vertices (x, y, z each), triangles
// (v0, v1, v2, word each).
struct LevelMeshBlockData {
  std::vector<uint32_t> objectHashes;
  std::vector<float> vertices;
  std::vector<uint16_t> triangles;
  uint32_t VertexCount() const { return static_cast<uint32_t>(vertices.size() / 3); }
  uint32_t TriangleCount() const { return static_cast<uint32_t>(triangles.size() / 4); }
};

std::vector<uint8_t> WriteLevelTriangleSection(const LevelMeshBlockData (&blocks)[kLevelMeshCount]);
// The three-mesh "level.mopp": mesh i is flagged, with its tree code, when
// `flags[i]` is set.
std::vector<uint8_t> WriteLevelMoppFile(const LevelMeshBlockData (&blocks)[kLevelMeshCount],
                                        const bool (&flags)[kLevelMeshCount]);
