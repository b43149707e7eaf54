#pragma once
// The level's static collision as the physics manager holds it: up to three
// fixed triangle meshes from the package's triangle section, each searched
// through the tree read from "level.mopp", each with its own layer (1, 16,
// 17) and surface (per triangle; 11; 14). The triangles carry an index into
// the mesh's object table, which names the placed object owning them; the
// names are resolved to the level's scene nodes once the objects exist.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "physics/level_triangle_section.h"

class VornObject;
class VornBaseNode;
namespace kit {
class BvTreeShape;
class RigidBody;
}  // namespace kit

struct LevelMeshRecord {
  kit::BvTreeShape* shape = nullptr;  // one reference
  kit::RigidBody* body = nullptr;     // held by the world
  uint32_t triangleCount = 0;
  const uint8_t* triangles = nullptr;  // in the package
  uint32_t vertexCount = 0;
  const uint8_t* vertices = nullptr;
  bool objectsResolved = true;
  std::vector<uint32_t> objectHashes;
  std::vector<VornObject*> objects;  // resolved nodes (null: none found)

  bool Loaded() const { return shape != nullptr; }
  // The triangle's fourth word; false for a key that names no triangle.
  bool TriangleWord(uint32_t key, uint16_t* word) const;
  // Replaces the name hashes by the first node of that name under `root`
  // (depth-first, the root first); once.
  void Resolve(VornObject* root);
};

// The first scene object of that name hash in the subtree of `node`
// (depth-first, the node first), or null.
VornObject* FindNodeByName(VornBaseNode* node, uint32_t hash);

// What the loader found, for the log and the tests.
struct LevelCollisionReport {
  bool hasFile = false;
  bool older = false;
  int meshes = 0;
  uint32_t triangles[kLevelMeshCount] = {0, 0, 0};
  uint32_t objects[kLevelMeshCount] = {0, 0, 0};
  std::vector<std::string> refused;  // one message per refused mesh
};

// Reads the triangle section and "level.mopp" into up to three mesh shapes
// (bodies not built): the current layout only when both are current, else
// the older one. A mesh whose block or tree code is refused is named in
// `report.refused` and left out. Never trusts a count or offset.
struct LevelCollisionMeshes {
  kit::BvTreeShape* shapes[kLevelMeshCount] = {nullptr, nullptr, nullptr};
  LevelMeshBlockView blocks[kLevelMeshCount];
  bool older = false;
};
bool ReadLevelCollision(const uint8_t* section, size_t sectionSize, const uint8_t* mopp, size_t moppSize,
                        LevelCollisionMeshes* out, LevelCollisionReport* report);
