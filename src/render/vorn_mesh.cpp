#include "render/vorn_mesh.h"

#include <deque>
#include <vector>

#include "core/debug/stand_in.h"
#include "render/render_primitive.h"
#include "render/renderer.h"
#include "render/scene_node.h"

namespace {

uint32_t g_meshDraws = 0;

// The level bounds table lives on the system heap: it is filled at a level's
// load and emptied with the level, and must never point into a heap that the
// change of state resets.
std::vector<LevelBoundsRecord>& BoundsTable() {
  static std::vector<LevelBoundsRecord> table;
  return table;
}

// The frame's scratch nodes, on the system heap: they outlive every change
// of state. The first `used` are handed out this frame.
struct ScratchNodes {
  std::deque<VornObject> nodes;
  size_t used = 0;
};
ScratchNodes& Scratch() {
  static ScratchNodes scratch;
  return scratch;
}

}  // namespace

VornMesh::VornMesh(const VornMesh& other)
    : VornUnknown(other),
      halfExtents(other.halfExtents),
      radius(other.radius),
      centre(other.centre),
      flags(other.flags) {
  for (const Subset& subset : other.subsets_) AddSubset(subset.primitive, subset.material);
}

VornMesh::~VornMesh() {
  for (Subset& subset : subsets_) {
    if (subset.primitive) subset.primitive->Release();
    if (subset.material) subset.material->Release();
  }
}

CRenderPrimitive* VornMesh::GetPrimitive(int i) const {
  return i >= 0 && i < static_cast<int>(subsets_.size()) ? subsets_[static_cast<size_t>(i)].primitive : nullptr;
}

CMaterial* VornMesh::GetMaterial(int i) const {
  return i >= 0 && i < static_cast<int>(subsets_.size()) ? subsets_[static_cast<size_t>(i)].material : nullptr;
}

void VornMesh::AddSubset(CRenderPrimitive* primitive, CMaterial* material) {
  if (primitive) primitive->AddRef();
  if (material) material->AddRef();
  subsets_.push_back({primitive, material});
}

VornUnknown* VornMesh::Clone() const {
  if (CloneDeep()) return DeepClone();
  const_cast<VornMesh*>(this)->AddRef();
  return const_cast<VornMesh*>(this);
}

VornMesh* VornMesh::DeepClone() const { return VornNew<VornMesh>(*this); }
VornMesh* VornSkinMesh::DeepClone() const { return VornNew<VornSkinMesh>(*this); }
VornMesh* VornPaletteMesh::DeepClone() const { return VornNew<VornPaletteMesh>(*this); }

void VornMesh::DrawNow() {
  CRenderer* renderer = GetRenderer();
  if (!renderer) return;
  for (const Subset& subset : subsets_) {
    if (subset.primitive && subset.material) renderer->DrawPrimitive(*subset.primitive, subset.material);
  }
}

void VornMesh::Draw(VornObject* node, uint32_t mode) {
  ++g_meshDraws;
  CRenderer* renderer = GetRenderer();
  if (mode & 0x4) {
    if (renderer && node) renderer->PushMatrixConstants(&node->world, 1);
    DrawNow();
    return;
  }
  for (int i = 0; i < PrimitiveCount(); ++i) {
    if (renderer) renderer->QueueMeshSubset(node, i);
  }
}

void VornMesh::DrawItem(const DrawEntry& item) {
  CRenderer* renderer = GetRenderer();
  if (renderer && item.node) renderer->PushMatrixConstants(&item.node->world, 1);
}

void VornMesh::ReplaceTexture(uint32_t, CTexture*) {
  // The materials' textures are swapped; a mesh has no materials until the
  // material list exists.
  NoteStandIn("VornMesh::ReplaceTexture");
}

void VornMesh::DrawAt(const Matrix44* matrix, uint32_t mode) {
  VornObject* scratch = GetScratchNode();
  scratch->world = *matrix;
  scratch->SetRenderable(this);
  Draw(scratch, mode);
}

VornObject* GetScratchNode() {
  ScratchNodes& scratch = Scratch();
  if (scratch.used == scratch.nodes.size()) scratch.nodes.emplace_back();
  VornObject* node = &scratch.nodes[scratch.used++];
  node->SetRenderable(nullptr);
  return node;
}

void ResetScratchNodes() {
  ScratchNodes& scratch = Scratch();
  for (size_t i = 0; i < scratch.used; ++i) scratch.nodes[i].SetRenderable(nullptr);
  scratch.used = 0;
}

bool& VornMesh::CloneDeep() {
  static bool deep = false;
  return deep;
}

uint32_t VornMesh::DrawCount() { return g_meshDraws; }

void SetLevelBoundsTable(const LevelBoundsRecord* records, int32_t count) {
  std::vector<LevelBoundsRecord>& table = BoundsTable();
  table.clear();
  if (!records || count <= 0 || count > INT16_MAX) return;
  table.assign(records, records + count);
}

void ReleaseLevelBoundsTable() { std::vector<LevelBoundsRecord>().swap(BoundsTable()); }

const LevelBoundsRecord* LevelBounds(int32_t i) {
  const std::vector<LevelBoundsRecord>& table = BoundsTable();
  if (i < 1 || i > static_cast<int32_t>(table.size())) return nullptr;
  return &table[static_cast<size_t>(i - 1)];
}

int32_t LevelBoundsCount() { return static_cast<int32_t>(BoundsTable().size()); }
