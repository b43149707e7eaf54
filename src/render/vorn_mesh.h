#pragma once
// Meshes: the renderable component of a scene node, with a bounding box in
// the mesh's own frame and a flag word whose bit 0 disables drawing. A mesh is
// shared between nodes by reference counting.
//
// A mesh is a list of subsets, each a render primitive drawn with its
// material; the mesh holds a reference on both.
//
// Also here: the level bounds table, the boxes that nodes without a mesh take
// their bounds from (a 1-based index in the node's packed word).
#include <cstdint>
#include <memory>
#include <string>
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
  // Replaces the subsets by one per list entry, in list order (null
  // materials allowed; the shorter list's count), each with a reference.
  void SetFromLists(CMaterial* const* materials, int32_t materialCount, CRenderPrimitive* const* primitives,
                    int32_t primitiveCount);
  // Replaces the subsets by one (material, primitive) pair.
  void SetSingle(CMaterial* material, CRenderPrimitive* primitive);
  // True when a material of the mesh samples a texture of that name.
  virtual bool UsesTexture(uint32_t nameHash) const;
  // Puts `texture` in place of the textures of that name in every material
  // that samples one. A material that others use too is first replaced by
  // its copy, so that they keep the old texture; a material that cannot be
  // copied is left as it is.
  virtual void ReplaceTexture(uint32_t nameHash, CTexture* texture);
  // `material` (one of the mesh's) as the mesh's own: when others use it
  // too, every subset of the mesh that draws with it takes its copy, which
  // is returned; null (the old one kept, a warning naming `textureHash`)
  // when it cannot be copied.
  CMaterial* OwnMaterial(CMaterial* material, uint32_t textureHash);

  // Draws the mesh at a matrix, through a scratch node of the frame.
  void DrawAt(const Matrix44* matrix, uint32_t mode);
  // The box of every vertex of every primitive (all 0 without vertices).
  void ComputeBounds();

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

// A skinned mesh: a skeleton of bone nodes whose matrices deform its
// vertices. Stored and fresh meshes hold bone indices into the pre-order
// collection of their tree until Bind puts the nodes in; the bind matrices
// are shared by every copy, the skin matrices are each mesh's own.
class VornSkinMesh : public VornMesh {
 public:
  VornSkinMesh() = default;
  // A mesh of a description: {kind (kind 6 makes it disabled), bone count
  // (16 bits at the second word), bone indices (32 bits each from the third
  // word on)}; `words` counts the description's 32-bit words.
  VornSkinMesh(const uint32_t* description, size_t words);
  VornSkinMesh(const VornSkinMesh& other);

  bool IsType(uint32_t typeHash) const override {
    return typeHash == kTypeVornSkinMesh || VornMesh::IsType(typeHash);
  }
  uint32_t GetType() const override { return kTypeVornSkinMesh; }
  // Skinned meshes are always copied.
  VornUnknown* Clone() const override { return DeepClone(); }
  VornMesh* DeepClone() const override;

  // Bone indices (and the bind matrices, when given) before Bind.
  void SetBones(const uint32_t* indices, int32_t count, const Matrix44* bindMatrices);
  // Puts the nodes of the tree that holds `node` in place of the indices
  // (or, with a twin, the nodes at the places the twin's bones hold in the
  // twin's tree); an index past the tree leaves its bone missing, drawn as
  // the identity.
  void Bind(VornObject* node, VornObject* twin) override;
  // Takes the other skin's bind matrices, its bones by name in this tree
  // and its skin matrices, at the other's bone count.
  void RebindFrom(const VornSkinMesh& other);
  // Skins and queues (or, with mode 0x4, draws) the subsets; a disabled
  // mesh does neither.
  void Draw(VornObject* node, uint32_t mode) override;
  void DrawNow() override;
  void DrawItem(const DrawEntry& item) override;
  // Skin matrix i = bind matrix i x bone i's world matrix.
  void UpdateSkinMatrices();

  int32_t BoneCount() const { return static_cast<int32_t>(boneIndices.size()); }
  VornObject* Bone(int32_t i) const;
  const Matrix44& SkinMatrix(int32_t i) const;

  // One vertex skinned in software: three bone indices, two weights as bytes
  // (w = byte / 255, w2 = 1 - w0 - w1); a missing bone counts as the
  // identity. The position takes the translation, the normal does not.
  static void SkinVertex(const Matrix44* skin, int32_t boneCount, const uint8_t indices[3], uint8_t weight0,
                         uint8_t weight1, const Vector3& position, const Vector3& normal,
                         Vector3* outPosition, Vector3* outNormal);

  // Whether every vertex of every subset names bones of this mesh and gives
  // weights that sum to at most a whole (bytes w0 + w1 <= 255); false with
  // the subset, the vertex and the fault in `why`, or when a subset's
  // vertices leave their vertex block. A primitive without vertices in a
  // buffer of its own format, or without blend data, passes.
  bool CheckSkinBlendData(std::string* why) const;

  std::vector<uint32_t> boneIndices;
  std::vector<VornObject*> bones;
  std::shared_ptr<std::vector<Matrix44>> bindMatrices;
  std::vector<Matrix44> skinMatrices;
};

// A mesh of separately moving pieces: one primitive whose vertices each
// follow the piece node that the alpha byte of their diffuse colour names.
class VornPaletteMesh : public VornMesh {
 public:
  VornPaletteMesh() = default;
  VornPaletteMesh(const VornPaletteMesh& other);

  bool IsType(uint32_t typeHash) const override {
    return typeHash == kTypeVornPaletteMesh || VornMesh::IsType(typeHash);
  }
  uint32_t GetType() const override { return kTypeVornPaletteMesh; }
  // Palette meshes are always copied.
  VornUnknown* Clone() const override { return DeepClone(); }
  VornMesh* DeepClone() const override;

  ~VornPaletteMesh() override;

  void SetPieces(const uint32_t* indices, int32_t count);
  // As the skin mesh's Bind, over the tree without its palette-mesh nodes; a
  // piece index past the tree leaves the piece missing, drawn hidden.
  void Bind(VornObject* node, VornObject* twin) override;
  void Draw(VornObject* node, uint32_t mode) override;
  void DrawNow() override;
  void DrawItem(const DrawEntry& item) override;
  // Palette register i: piece i's world matrix, all 0 when the piece is
  // hidden, culled, excluded or missing.
  void PieceMatrices(std::vector<Matrix44>* out) const;
  void SetPieceMatrices();
  // The software path (the renderer's softwarePalette switch): fills the
  // mesh's own primitive from primitive 0, every vertex moved by its piece's
  // world matrix (its normal by the matrix's 3x3 part) and its diffuse alpha
  // (the piece index) set to 255; a hidden or missing piece's vertices go to
  // (10000, 10000, 10000). The rest of each vertex is copied. False (and
  // nothing rebuilt) without a non-indexed primitive 0 or vertex memory.
  bool Rebuild();
  // Subset 0's primitive: the rebuilt one while the software switch is on.
  CRenderPrimitive* GetPrimitive(int i) const override;
  CRenderPrimitive* RebuiltPrimitive() const { return rebuilt_; }

  int32_t PieceCount() const { return static_cast<int32_t>(pieceIndices.size()); }
  VornObject* Piece(int32_t i) const;

  std::vector<uint32_t> pieceIndices;
  std::vector<VornObject*> pieces;

 private:
  // The software path's primitive (made at the first rebuild).
  CRenderPrimitive* rebuilt_ = nullptr;
  bool rebuiltValid_ = false;
};

// The nodes of the tree under `root`, pre-order, at most `max` (2048 for the
// meshes' binds); with `skipPaletteMeshes` the nodes whose renderable is a
// palette mesh are left out.
inline constexpr int kMaxCollectedNodes = 2048;
void CollectNodes(VornObject* root, std::vector<VornObject*>* out, int max = kMaxCollectedNodes,
                  bool skipPaletteMeshes = false);
// The topmost ancestor of a node.
VornObject* TopmostAncestor(VornObject* node);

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
