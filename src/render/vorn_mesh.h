#pragma once
// Meshes: the renderable component of a scene node, with a bounding box in
// the mesh's own frame and a flag word whose bit 0 disables drawing. A mesh is
// shared between nodes by reference counting.
//
// What exists so far is what the scene graph's walks ask of a mesh: its box,
// its disable bit, its copies, and the drawing operations the render walk
// calls. The material and primitive lists, and with them the queueing of
// subsets and the texture look-ups, are not built yet.
//
// Also here: the level bounds table, the boxes that nodes without a mesh take
// their bounds from (a 1-based index in the node's packed word).
#include <cstdint>
#include <vector>

#include "core/math/math_types.h"
#include "render/vorn_unknown.h"

class VornObject;
class CTexture;
class CRenderPrimitive;
class CMaterial;
struct DrawEntry;

class VornMesh : public VornUnknown {
 public:
  static constexpr uint32_t kFlagDisabled = 0x1;

  VornMesh() = default;
  // Flags and box are copied.
  VornMesh(const VornMesh& other);

  // The same mesh with one more reference, or a copy while the deep-clone
  // switch is on.
  VornUnknown* Clone() const override;
  bool IsType(uint32_t typeHash) const override {
    return typeHash == kTypeVornMesh || VornUnknown::IsType(typeHash);
  }
  uint32_t GetType() const override { return kTypeVornMesh; }

  // A new mesh copied from this one.
  virtual VornMesh* DeepClone() const;
  // Draws every subset at once.
  virtual void DrawNow();
  // Called by a node's render walk: counts the draw; with mode bit 0x4 the
  // node's matrix is staged and the subsets drawn at once, otherwise each
  // subset is queued with the renderer.
  virtual void Draw(VornObject* node, uint32_t mode);
  // Called when the renderer plays a queued subset of this mesh.
  virtual void DrawItem(const DrawEntry& item);
  // Per-frame update of a mesh that animates; nothing for a plain mesh.
  virtual void Update(uint32_t /*a*/, uint32_t /*b*/) {}
  // Binds a skinned or palette mesh to the nodes of its tree; nothing for a
  // plain mesh.
  virtual void Bind(VornObject* /*node*/, VornObject* /*twin*/) {}
  // Subset i's primitive (its render item) and material, or null.
  virtual CRenderPrimitive* GetPrimitive(int i) const;
  virtual CMaterial* GetMaterial(int i) const;
  virtual int PrimitiveCount() const { return static_cast<int>(subsets_.size()); }
  // Adds a subset; the mesh holds a reference on both.
  void AddSubset(CRenderPrimitive* primitive, CMaterial* material);
  // True when a material of the mesh samples a texture of that name.
  virtual bool UsesTexture(uint32_t /*nameHash*/) const { return false; }
  // Puts `texture` in place of the textures of that name.
  virtual void ReplaceTexture(uint32_t nameHash, CTexture* texture);

  // Draws the mesh at a matrix, through a scratch node of the frame.
  void DrawAt(const Matrix44* matrix, uint32_t mode);

  bool Disabled() const { return (flags & kFlagDisabled) != 0; }

  ~VornMesh() override;

  Vector3 halfExtents{0, 0, 0};
  float radius = 0;
  Vector3 centre{0, 0, 0};
  uint32_t flags = 0;

  struct Subset {
    CRenderPrimitive* primitive;
    CMaterial* material;
  };
  std::vector<Subset> subsets_;

  // While true, Clone copies a plain mesh instead of sharing it (off by
  // default).
  static bool& CloneDeep();
  // Mesh draws counted since start-up.
  static uint32_t DrawCount();
};

class VornSkinMesh : public VornMesh {
 public:
  bool IsType(uint32_t typeHash) const override {
    return typeHash == kTypeVornSkinMesh || VornMesh::IsType(typeHash);
  }
  uint32_t GetType() const override { return kTypeVornSkinMesh; }
  // Skinned meshes are always copied.
  VornUnknown* Clone() const override { return DeepClone(); }
  VornMesh* DeepClone() const override;
};

class VornPaletteMesh : public VornMesh {
 public:
  bool IsType(uint32_t typeHash) const override {
    return typeHash == kTypeVornPaletteMesh || VornMesh::IsType(typeHash);
  }
  uint32_t GetType() const override { return kTypeVornPaletteMesh; }
  // Palette meshes are always copied.
  VornUnknown* Clone() const override { return DeepClone(); }
  VornMesh* DeepClone() const override;
};

// A scratch node of this frame for a mesh drawn at a matrix, its renderable
// released; the nodes are handed out again after ResetScratchNodes.
VornObject* GetScratchNode();
// Releases the scratch nodes' renderables and hands them out afresh (each
// frame's start, and the release of a level).
void ResetScratchNodes();

// A record of the level bounds table: 28 bytes as stored.
struct LevelBoundsRecord {
  Vector3 halfExtents;
  float unused;
  Vector3 centre;
};
static_assert(sizeof(LevelBoundsRecord) == 28);

// Replaces the table with a copy of `count` records (a count outside 0 to
// 32767, or null records, empties it).
void SetLevelBoundsTable(const LevelBoundsRecord* records, int32_t count);
// Empties the table and frees it.
void ReleaseLevelBoundsTable();
// The record of 1-based index i, or null when i is below 1 or above the count.
const LevelBoundsRecord* LevelBounds(int32_t i);
int32_t LevelBoundsCount();
