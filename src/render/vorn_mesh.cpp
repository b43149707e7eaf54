/*
 * Holds meshes as lists of primitive and material pairs and draws them, either at once (mode bit
 * 0x4) or by queuing subsets with the renderer. The immediate path pushes matrices before its
 * primitives; for queued draws DrawItem pushes them per entry. Plain meshes use their node's world
 * matrix, skinned meshes one matrix per bone and palette meshes one per piece. Bones and pieces
 * are found by their place in a walk of the node tree, so Bind has to run before they can move
 * anything. Scratch nodes, the level bounds table, the draw counter and the clone switch are
 * shared by the whole program.
 */
#include "render/vorn_mesh.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <vector>

#include "core/debug/log.h"
#include "core/math/matrix_ops.h"
#include "render/geometry_buffer.h"
#include "render/material.h"
#include "render/render_primitive.h"
#include "render/renderer.h"
#include "render/vertex_heap.h"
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
  // A deque, because growing it at the end leaves the existing nodes where they are: pointers
  // already handed out this frame stay good.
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
  // Going through AddSubset gives the copy its own reference to each primitive and material, which
  // its destructor later releases.
  for (const Subset& subset : other.subsets_) AddSubset(subset.primitive, subset.material);
}

VornMesh::~VornMesh() {
  for (Subset& subset : subsets_) {
    if (subset.primitive) subset.primitive->Release();
    if (subset.material) subset.material->Release();
  }
}

CRenderPrimitive* VornMesh::GetPrimitive(int i) const {
  return i >= 0 && i < static_cast<int>(subsets_.size()) ? subsets_[static_cast<size_t>(i)].primitive
                                                         : nullptr;
}

CMaterial* VornMesh::GetMaterial(int i) const {
  return i >= 0 && i < static_cast<int>(subsets_.size()) ? subsets_[static_cast<size_t>(i)].material
                                                         : nullptr;
}

// Either half may be null. The entry is stored all the same, so subset numbers keep matching the
// lists they came from, and drawing passes over incomplete pairs.
void VornMesh::AddSubset(CRenderPrimitive* primitive, CMaterial* material) {
  if (primitive) primitive->AddRef();
  if (material) material->AddRef();
  subsets_.push_back({primitive, material});
}

// The shorter list decides: 3 materials and 2 primitives make 2 subsets, and a negative count
// makes none. A null list gives subsets with that half null.
void VornMesh::SetFromLists(CMaterial* const* materials, int32_t materialCount, CRenderPrimitive* const* primitives,
                            int32_t primitiveCount) {
  std::vector<Subset> old;
  old.swap(subsets_);
  const int32_t count = std::max(0, std::min(materialCount, primitiveCount));
  for (int32_t i = 0; i < count; ++i)
    AddSubset(primitives ? primitives[i] : nullptr, materials ? materials[i] : nullptr);
  // The old entries go after the new ones took their references, so an
  // entry kept in the lists survives.
  for (Subset& subset : old) {
    if (subset.primitive) subset.primitive->Release();
    if (subset.material) subset.material->Release();
  }
}

void VornMesh::SetSingle(CMaterial* material, CRenderPrimitive* primitive) {
  SetFromLists(&material, 1, &primitive, 1);
}

// With the switch off, the caller gets this very mesh with one more reference, so a later change
// to it shows for every holder. With it on, the virtual DeepClone makes a new mesh of the same
// class.
VornUnknown* VornMesh::Clone() const {
  if (CloneDeep()) return DeepClone();
  const_cast<VornMesh*>(this)->AddRef();
  return const_cast<VornMesh*>(this);
}

VornMesh* VornMesh::DeepClone() const { return VornNew<VornMesh>(*this); }
VornMesh* VornSkinMesh::DeepClone() const { return VornNew<VornSkinMesh>(*this); }
VornMesh* VornPaletteMesh::DeepClone() const { return VornNew<VornPaletteMesh>(*this); }

// Pushes no matrices itself: the primitives are drawn with whatever constants the caller pushed
// last, as Draw does just before.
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
  // The immediate path must push the world matrix before DrawNow. The queued path pushes nothing
  // here, as DrawItem supplies the matrix from the entry's node.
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

bool VornMesh::UsesTexture(uint32_t nameHash) const {
  for (const Subset& subset : subsets_) {
    if (subset.material && subset.material->UsesTexture(nameHash)) return true;
  }
  return false;
}

// Gives a material that may be changed without affecting other users. If two subsets use it and
// its count is 2, it is returned as it is; at 3 somebody else holds it too, so it is copied. The
// pointer returned carries no extra reference, and null means the copy failed and nothing was
// changed.
CMaterial* VornMesh::OwnMaterial(CMaterial* material, uint32_t textureHash) {
  // The references this mesh holds itself (a material may serve several
  // subsets); any beyond them belong to other users.
  int32_t own = 0;
  for (const Subset& subset : subsets_) own += subset.material == material ? 1 : 0;
  if (material->RefCount() <= own) return material;
  auto* copy = static_cast<CMaterial*>(material->Clone());
  if (!copy) {
    LOG_WARN(logcat::kRender, "mesh %08X: material %08X cannot be copied; its texture %08X is kept", NameHash(),
             material->NameHash(), textureHash);
    return nullptr;
  }
  // Every subset of this mesh that drew with the shared material takes the
  // copy.
  for (Subset& subset : subsets_) {
    if (subset.material != material) continue;
    // One reference on the copy is taken and one on the shared material given up for each subset
    // switched over.
    copy->AddRef();
    material->Release();
    subset.material = copy;
  }
  // Drops the reference that came with the clone; the subsets' own references now keep the copy
  // alive.
  copy->Release();
  return copy;
}

void VornMesh::ReplaceTexture(uint32_t nameHash, CTexture* texture) {
  for (size_t i = 0; i < subsets_.size(); ++i) {
    // Read afresh for each subset, since OwnMaterial may have put a copy into later subsets during
    // an earlier turn.
    CMaterial* material = subsets_[i].material;
    if (!material || !material->UsesTexture(nameHash)) continue;
    material = OwnMaterial(material, nameHash);
    if (material != nullptr) material->ReplaceTexture(nameHash, texture);
  }
}

// Draws the mesh without a node of its own. The matrix is copied into a scratch node, so a queued
// entry can still read it after the caller's matrix is gone, up to the next ResetScratchNodes.
void VornMesh::DrawAt(const Matrix44* matrix, uint32_t mode) {
  VornObject* scratch = GetScratchNode();
  scratch->world = *matrix;
  scratch->SetRenderable(this);
  Draw(scratch, mode);
}

// Nodes are handed out in order and made only when the frame needs more than any before it. Only
// the renderable is cleared on reuse; other fields, the world matrix among them, hold what the
// last user left, so the caller must set what it needs.
VornObject* GetScratchNode() {
  ScratchNodes& scratch = Scratch();
  if (scratch.used == scratch.nodes.size()) scratch.nodes.emplace_back();
  VornObject* node = &scratch.nodes[scratch.used++];
  node->SetRenderable(nullptr);
  return node;
}

// Nodes stay allocated for the next frame, but pointers from GetScratchNode must not be used after
// this, as the same nodes are handed out again. Queued draws that name them have to be finished
// first.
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

// The old table is cleared before the arguments are checked, so a null pointer or a count outside
// 1 to 32767 leaves an empty table, not the previous level's.
void SetLevelBoundsTable(const LevelBoundsRecord* records, int32_t count) {
  std::vector<LevelBoundsRecord>& table = BoundsTable();
  table.clear();
  if (!records || count <= 0 || count > INT16_MAX) return;
  table.assign(records, records + count);
}

// Swapping with an empty vector gives the memory back, whereas clear() would keep the capacity.
void ReleaseLevelBoundsTable() { std::vector<LevelBoundsRecord>().swap(BoundsTable()); }

// Numbers start at 1: LevelBounds(1) is the first record, while 0, negative numbers and numbers
// past the count give null.
const LevelBoundsRecord* LevelBounds(int32_t i) {
  const std::vector<LevelBoundsRecord>& table = BoundsTable();
  if (i < 1 || i > static_cast<int32_t>(table.size())) return nullptr;
  return &table[static_cast<size_t>(i - 1)];
}

int32_t LevelBoundsCount() { return static_cast<int32_t>(BoundsTable().size()); }

// ---- Bounds ---------------------------------------------------------------------

void VornMesh::ComputeBounds() {
  bool any = false;
  Vector3 low{0, 0, 0}, high{0, 0, 0};
  for (const Subset& subset : subsets_) {
    CRenderPrimitive* primitive = subset.primitive;
    if (!primitive) continue;
    RenderItem item;
    if (!primitive->Lock(0, &item)) continue;
    const VertexCursor& cursor = item.cursors[RenderItem::kPosition];
    const uint32_t count = primitive->VertexCount();
    for (uint32_t v = 0; cursor.address && v < count; ++v) {
      float p[3];
      ReadVertexPosition(item, v, p);
      const Vector3 point{p[0], p[1], p[2]};
      // The first vertex sets both corners. Starting from the zero vectors instead would stretch
      // the box to take in the origin.
      if (!any) {
        low = high = point;
        any = true;
        continue;
      }
      low = Vector3{std::min(low.x, point.x), std::min(low.y, point.y), std::min(low.z, point.z)};
      high = Vector3{std::max(high.x, point.x), std::max(high.y, point.y), std::max(high.z, point.z)};
    }
    primitive->Unlock();
  }
  if (!any) {
    halfExtents = centre = Vector3{0, 0, 0};
    radius = 0;
    return;
  }
  // The radius is half the box's diagonal, so the sphere about the centre encloses the box.
  // Corners (0,0,0) and (2,4,4) give half extents (1,2,2), radius 3 and centre (1,2,2).
  halfExtents = Vector3{(high.x - low.x) / 2.0f, (high.y - low.y) / 2.0f, (high.z - low.z) / 2.0f};
  radius = std::sqrt(halfExtents.x * halfExtents.x + halfExtents.y * halfExtents.y +
                     halfExtents.z * halfExtents.z);
  centre = Vector3{low.x + halfExtents.x, low.y + halfExtents.y, low.z + halfExtents.z};
}

// ---- Node collections -------------------------------------------------------------

VornObject* TopmostAncestor(VornObject* node) {
  VornObject* top = node;
  int steps = 0;
  while (top) {
    VornBaseNode* parent = top->Parent();
    if (!parent || !parent->IsType(kTypeVornObject) || ++steps > 1 << 20) break;
    top = static_cast<VornObject*>(parent);
  }
  return top;
}

// Lists the tree parent first, then children, then siblings: a root with children A and B, where A
// has a child C, gives root, A, C, B. Bone and piece indices are places in this list, so changing
// the order or the filter would make them name other nodes.
void CollectNodes(VornObject* root, std::vector<VornObject*>* out, int max, bool skipPaletteMeshes) {
  out->clear();
  if (!root) return;
  std::vector<VornBaseNode*> stack{root};
  while (!stack.empty() && static_cast<int>(out->size()) < max) {
    VornBaseNode* n = stack.back();
    stack.pop_back();
    // The sibling is pushed before the child so that the child is popped first. The root's own
    // siblings are left out, as they lie outside the tree.
    if (n->NextSibling() && n != root) stack.push_back(n->NextSibling());
    if (n->FirstChild()) stack.push_back(n->FirstChild());
    if (!n->IsType(kTypeVornObject)) continue;
    auto* object = static_cast<VornObject*>(n);
    // A node skipped here, or one that is not a VornObject, takes no place in the list, but its
    // children are already on the stack and are still collected.
    if (skipPaletteMeshes && object->Renderable() && object->Renderable()->IsType(kTypeVornPaletteMesh))
      continue;
    out->push_back(object);
  }
}

namespace {

// This tree's nodes at the places that the twin's `nodes` hold in the twin's
// tree; each is searched from the start of the twin's collection.
void MapThroughTwin(const std::vector<VornObject*>& mine, const std::vector<VornObject*>& twins,
                    const std::vector<VornObject*>& twinNodes, std::vector<VornObject*>* out) {
  out->assign(twinNodes.size(), nullptr);
  // Both trees must have the same shape for equal places to mean matching nodes. A twin node that
  // is null or not in the collection leaves null in its slot.
  for (size_t i = 0; i < twinNodes.size(); ++i) {
    for (size_t p = 0; p < twins.size(); ++p) {
      if (twins[p] != twinNodes[i]) continue;
      if (p < mine.size()) (*out)[i] = mine[p];
      break;
    }
  }
}

const Matrix44& IdentityMatrix() {
  static const Matrix44 identity{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
  return identity;
}

}  // namespace

// ---- Skinned meshes -----------------------------------------------------------------

VornSkinMesh::VornSkinMesh(const uint32_t* description, size_t words) {
  if (!description || words < 2) return;
  if (description[0] == 6) flags |= kFlagDisabled;
  // The low 16 bits of the second word give the bone count, cut to the words that follow: with 5
  // words and a stated count of 10, 3 indices are read. The check for fewer than 2 words keeps
  // this subtraction from wrapping.
  const size_t count = std::min<size_t>(description[1] & 0xFFFFu, words - 2);
  SetBones(description + 2, static_cast<int32_t>(count), nullptr);
}

VornSkinMesh::VornSkinMesh(const VornSkinMesh& other)
    : VornMesh(other),
      boneIndices(other.boneIndices),
      bones(other.bones),
      bindMatrices(other.bindMatrices),
      skinMatrices(other.skinMatrices) {}

// Bones stay null until Bind looks them up. A new bind array is made rather than the old one
// overwritten, because copies of this mesh may share the old one. Without bind matrices,
// identities are used.
void VornSkinMesh::SetBones(const uint32_t* indices, int32_t count, const Matrix44* bind) {
  const size_t n = count > 0 ? static_cast<size_t>(count) : 0;
  boneIndices.assign(indices, indices + n);
  bones.assign(n, nullptr);
  bindMatrices = std::make_shared<std::vector<Matrix44>>(n, IdentityMatrix());
  if (bind) std::copy(bind, bind + n, bindMatrices->begin());
  skinMatrices.assign(n, IdentityMatrix());
}

VornObject* VornSkinMesh::Bone(int32_t i) const {
  return i >= 0 && static_cast<size_t>(i) < bones.size() ? bones[static_cast<size_t>(i)] : nullptr;
}

const Matrix44& VornSkinMesh::SkinMatrix(int32_t i) const {
  return i >= 0 && static_cast<size_t>(i) < skinMatrices.size() ? skinMatrices[static_cast<size_t>(i)]
                                                                : IdentityMatrix();
}

// With a twin, bones are taken from the places the twin's bones hold in its tree, and the bind
// matrices are left alone. Without one, the stored indices are looked up in this tree and bind
// matrices are worked out from the current world matrices, so the tree must then stand in its bind
// pose.
void VornSkinMesh::Bind(VornObject* node, VornObject* twin) {
  if (!node) return;
  std::vector<VornObject*> mine;
  CollectNodes(TopmostAncestor(node), &mine);
  if (twin) {
    auto* twinSkin = twin->Renderable() && twin->Renderable()->IsType(kTypeVornSkinMesh)
                         ? static_cast<VornSkinMesh*>(twin->Renderable())
                         : nullptr;
    if (!twinSkin) return;
    std::vector<VornObject*> theirs;
    CollectNodes(TopmostAncestor(twin), &theirs);
    MapThroughTwin(mine, theirs, twinSkin->bones, &bones);
    bones.resize(boneIndices.size(), nullptr);
    return;
  }
  bones.assign(boneIndices.size(), nullptr);
  if (!bindMatrices || bindMatrices->size() != boneIndices.size())
    bindMatrices = std::make_shared<std::vector<Matrix44>>(boneIndices.size(), IdentityMatrix());
  for (size_t i = 0; i < boneIndices.size(); ++i) {
    // An index beyond the tree leaves the bone null, and UpdateSkinMatrices then gives it the
    // identity.
    if (boneIndices[i] >= mine.size()) continue;
    VornObject* bone = mine[boneIndices[i]];
    bones[i] = bone;
    Matrix44 inverse;
    bone->world.Inverse(&inverse);
    // Takes a vertex from the mesh into the bone's space. With shifts along x only, a node at 1
    // and a bone at 3 give a bind shift of -2; once the bone moves to 5, the skin matrix shifts by
    // 3, the node's 1 plus the bone's movement of 2.
    MatrixMultiply(&(*bindMatrices)[i], &node->world, &inverse);
  }
}

// Takes over another skin's bone list and bind matrices, but finds the bones in this mesh's own
// tree by name hash, so the two trees need not have the same shape. If this mesh has no bone bound
// yet, there is no tree to search and every bone becomes null.
void VornSkinMesh::RebindFrom(const VornSkinMesh& other) {
  // This mesh's tree, found through the bones it has now.
  VornObject* root = nullptr;
  for (VornObject* bone : bones)
    if (bone && !root) root = TopmostAncestor(bone);
  // The other skin's count sizes every array first, so that nothing is read
  // or written past either mesh's arrays.
  const size_t count = other.boneIndices.size();
  boneIndices = other.boneIndices;
  skinMatrices.assign(count, IdentityMatrix());
  bones.assign(count, nullptr);
  bindMatrices = other.bindMatrices;
  for (size_t i = 0; i < count; ++i) {
    VornObject* theirs = i < other.bones.size() ? other.bones[i] : nullptr;
    if (theirs && root) {
      VornBaseNode* found =
          root->NameHash() == theirs->NameHash() ? root : root->FindByNameHash(theirs->NameHash());
      if (found && found->IsType(kTypeVornObject)) bones[i] = static_cast<VornObject*>(found);
    }
    if (i < other.skinMatrices.size()) skinMatrices[i] = other.skinMatrices[i];
  }
}

// Must run after the bones' world matrices are up to date and before the matrices are pushed. A
// missing bone gets the identity, so its vertices keep their mesh coordinates.
void VornSkinMesh::UpdateSkinMatrices() {
  const size_t count = boneIndices.size();
  if (skinMatrices.size() != count) skinMatrices.resize(count, IdentityMatrix());
  Matrix44* skin = skinMatrices.data();
  const Matrix44* binds = bindMatrices ? bindMatrices->data() : nullptr;
  const size_t bindCount = bindMatrices ? bindMatrices->size() : 0;
  const size_t boneCount = bones.size();
  for (size_t i = 0; i < count; ++i) {
    const Matrix44& bind = i < bindCount ? binds[i] : IdentityMatrix();
    const VornObject* bone = i < boneCount ? bones[i] : nullptr;
    if (bone)
      MatrixMultiply(&skin[i], &bind, &bone->world);
    else
      skin[i] = IdentityMatrix();
  }
}

// The skin matrices are worked out now, even for a queued draw, and DrawItem later pushes them as
// they stand. The node's world matrix is not used: the bones alone place the mesh.
void VornSkinMesh::Draw(VornObject* node, uint32_t mode) {
  ++g_meshDraws;
  // A disabled body is neither skinned nor queued, whoever asks it to draw
  // (the level render draws its entries' nodes without the node walk).
  if (Disabled()) return;
  UpdateSkinMatrices();
  if (mode & 0x4) {
    DrawNow();
    return;
  }
  CRenderer* renderer = GetRenderer();
  for (int i = 0; renderer && i < PrimitiveCount(); ++i) renderer->QueueMeshSubset(node, i);
}

void VornSkinMesh::DrawNow() {
  CRenderer* renderer = GetRenderer();
  if (!renderer || Disabled()) return;
  if (!skinMatrices.empty())
    renderer->PushMatrixConstants(skinMatrices.data(), static_cast<int>(skinMatrices.size()));
  for (const Subset& subset : subsets_) {
    if (subset.primitive && subset.material) renderer->DrawPrimitive(*subset.primitive, subset.material);
  }
}

void VornSkinMesh::DrawItem(const DrawEntry&) {
  CRenderer* renderer = GetRenderer();
  if (!renderer) return;
  if ((renderer->softwareSkinning && !Disabled()) || skinMatrices.empty()) {
    renderer->PushMatrixConstants(&IdentityMatrix(), 1);
  } else {
    renderer->PushMatrixConstants(skinMatrices.data(), static_cast<int>(skinMatrices.size()));
  }
}

// Blends three bone matrices by weight and applies the result once. A null skin or an index past
// the bone count stands for the identity. The normal is not brought back to unit length.
void VornSkinMesh::SkinVertex(const Matrix44* skin, int32_t boneCount, const uint8_t indices[3],
                              uint8_t weight0, uint8_t weight1, const Vector3& position,
                              const Vector3& normal, Vector3* outPosition, Vector3* outNormal) {
  const float w0 = static_cast<float>(weight0) / 255.0f;
  const float w1 = static_cast<float>(weight1) / 255.0f;
  // The third weight is what the other two leave: bytes 128 and 64 give about 0.502, 0.251 and
  // 0.247. Bytes summing above 255 would make it negative, which CheckSkinBlendData reports.
  const float w2 = 1.0f - w0 - w1;
  const float weights[3] = {w0, w1, w2};
  float blended[12] = {};
  for (int b = 0; b < 3; ++b) {
    const Matrix44& m = skin && indices[b] < boneCount ? skin[indices[b]] : IdentityMatrix();
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 3; ++c) blended[r * 3 + c] += weights[b] * m.m[r * 4 + c];
  }
  const float p[3] = {position.x, position.y, position.z};
  const float n[3] = {normal.x, normal.y, normal.z};
  float outP[3], outN[3];
  for (int c = 0; c < 3; ++c) {
    // Points are row vectors, so the translation is the blended fourth row, at 9 to 11. The normal
    // leaves it out, since a direction does not shift.
    outP[c] = p[0] * blended[c] + p[1] * blended[3 + c] + p[2] * blended[6 + c] + blended[9 + c];
    outN[c] = n[0] * blended[c] + n[1] * blended[3 + c] + n[2] * blended[6 + c];
  }
  if (outPosition) *outPosition = Vector3{outP[0], outP[1], outP[2]};
  if (outNormal) *outNormal = Vector3{outN[0], outN[1], outN[2]};
}

// Checks each vertex's five blend bytes: two weights, then three bone indices. Subsets whose data
// is absent or cannot be read are passed over, so true means that no fault was found, not that
// every subset was read. The text is written only along with false.
bool VornSkinMesh::CheckSkinBlendData(std::string* why) const {
  const size_t boneCount = boneIndices.size();
  for (size_t s = 0; s < subsets_.size(); ++s) {
    CRenderPrimitive* primitive = subsets_[s].primitive;
    if (!primitive) continue;
    // Only vertices already in the primitive's buffer are read: a lock of
    // another format would put fresh memory in their place.
    const CGeometryBuffer* geometry = primitive->geometry;
    const CGeometryBuffer::Stream* stream = geometry ? &geometry->streams[0] : nullptr;
    if (!stream || !stream->block || geometry->formatWords[0] != primitive->formatWord) continue;
    // Added up in 64 bits so that large values cannot wrap round and seem to fit. An offset of 64
    // with 100 vertices of 32 bytes needs a block of at least 3264 bytes.
    if (uint64_t{stream->offset} + uint64_t{primitive->VertexCount()} * stream->stride > stream->block->size) {
      if (why)
        *why = "subset " + std::to_string(s) + ": its " + std::to_string(primitive->VertexCount()) +
               " vertices leave their vertex block";
      return false;
    }
    RenderItem item;
    if (!primitive->Lock(0, &item)) continue;
    const VertexCursor& blend = item.cursors[RenderItem::kBlend];
    const uint32_t count = blend.address && blend.size >= 5 ? primitive->VertexCount() : 0;
    std::string fault;
    for (uint32_t v = 0; v < count && fault.empty(); ++v) {
      const uint8_t* b = blend.address + size_t{blend.stride} * v;
      const int sum = b[0] + b[1];
      if (sum > 255) {
        fault = "its weights sum to " + std::to_string(sum) + " (above 255)";
      } else {
        for (int k = 2; k < 5 && fault.empty(); ++k)
          if (b[k] >= boneCount)
            fault = "bone index " + std::to_string(b[k]) + " names none of its " + std::to_string(boneCount) + " bones";
      }
      if (!fault.empty() && why) *why = "subset " + std::to_string(s) + ", vertex " + std::to_string(v) + ": " + fault;
    }
    // The loop stops at a fault rather than returning, so the primitive is unlocked on both
    // outcomes.
    primitive->Unlock();
    if (!fault.empty()) return false;
  }
  return true;
}

// ---- Palette meshes ---------------------------------------------------------------------

VornPaletteMesh::VornPaletteMesh(const VornPaletteMesh& other)
    : VornMesh(other), pieceIndices(other.pieceIndices), pieces(other.pieces.size(), nullptr) {}

void VornPaletteMesh::SetPieces(const uint32_t* indices, int32_t count) {
  const size_t n = count > 0 ? static_cast<size_t>(count) : 0;
  pieceIndices.assign(indices, indices + n);
  pieces.assign(n, nullptr);
}

VornObject* VornPaletteMesh::Piece(int32_t i) const {
  return i >= 0 && static_cast<size_t>(i) < pieces.size() ? pieces[static_cast<size_t>(i)] : nullptr;
}

// Works as the skinned mesh's Bind does, but nodes that carry palette meshes are left out of the
// count, so piece indices and bone indices number the same tree differently. No bind matrices are
// kept: piece vertices are in the piece's own space.
void VornPaletteMesh::Bind(VornObject* node, VornObject* twin) {
  if (!node) return;
  std::vector<VornObject*> mine;
  CollectNodes(TopmostAncestor(node), &mine, kMaxCollectedNodes, true);
  if (twin) {
    auto* twinMesh = twin->Renderable() && twin->Renderable()->IsType(kTypeVornPaletteMesh)
                         ? static_cast<VornPaletteMesh*>(twin->Renderable())
                         : nullptr;
    if (!twinMesh) return;
    std::vector<VornObject*> theirs;
    CollectNodes(TopmostAncestor(twin), &theirs, kMaxCollectedNodes, true);
    MapThroughTwin(mine, theirs, twinMesh->pieces, &pieces);
    pieces.resize(pieceIndices.size(), nullptr);
    return;
  }
  pieces.assign(pieceIndices.size(), nullptr);
  for (size_t i = 0; i < pieceIndices.size(); ++i)
    if (pieceIndices[i] < mine.size()) pieces[i] = mine[pieceIndices[i]];
}

void VornPaletteMesh::PieceMatrices(std::vector<Matrix44>* out) const {
  // Missing and excluded pieces keep an entry too, so that matrix i still belongs to piece i.
  out->assign(pieces.size(), Matrix44{});
  for (size_t i = 0; i < pieces.size(); ++i) {
    const VornObject* piece = pieces[i];
    if (piece && !(piece->flags & VornObject::kExclusionMask)) (*out)[i] = piece->world;
  }
}

void VornPaletteMesh::SetPieceMatrices() {
  CRenderer* renderer = GetRenderer();
  if (!renderer) return;
  // With softwarePalette on, Rebuild has already moved the vertices into the world, so a piece
  // matrix here would move them twice.
  if (renderer->softwarePalette || pieces.empty()) {
    renderer->PushMatrixConstants(&IdentityMatrix(), 1);
    return;
  }
  std::vector<Matrix44> matrices;
  PieceMatrices(&matrices);
  // More pieces than the staging area holds are refused whole (the install
  // keeps such meshes out of a package); the mesh is named.
  if (!renderer->PushMatrixConstants(matrices.data(), static_cast<int>(matrices.size())))
    LOG_ERROR(logcat::kRender, "palette mesh %08X: %zu piece matrices refused", NameHash(), matrices.size());
}

VornPaletteMesh::~VornPaletteMesh() {
  if (rebuilt_) rebuilt_->Release();
}

// The rebuilt copy stands in for subset 0 only while the renderer asks for it and the last Rebuild
// succeeded; otherwise the source primitive is given.
CRenderPrimitive* VornPaletteMesh::GetPrimitive(int i) const {
  const CRenderer* renderer = GetRenderer();
  if (i == 0 && rebuilt_ && rebuiltValid_ && renderer && renderer->softwarePalette) return rebuilt_;
  return VornMesh::GetPrimitive(i);
}

// Writes a copy of the first primitive with each vertex moved by its piece's world matrix. Only
// primitives without indices and with at least one vertex are taken. The valid mark is cleared
// first, so an early return makes GetPrimitive fall back to the source.
bool VornPaletteMesh::Rebuild() {
  rebuiltValid_ = false;
  CRenderPrimitive* source = VornMesh::GetPrimitive(0);
  if (!source || source->indexCount != 0 || source->VertexCount() == 0) return false;
  if (!rebuilt_) rebuilt_ = VornNew<CRenderPrimitive>();
  if (!rebuilt_) return false;
  rebuilt_->formatWord = source->formatWord;
  rebuilt_->type = source->type;
  rebuilt_->packingWord = source->packingWord;
  rebuilt_->SetVertexCount(source->VertexCount());
  rebuilt_->indexCount = 0;
  RenderItem from, to;
  if (!source->Lock(4, &from)) return false;
  if (!rebuilt_->Lock(CRenderPrimitive::kLockNew | 4, &to)) {
    source->Unlock();
    return false;
  }
  const uint32_t count = source->VertexCount();
  // Everything is copied first, so fields the loop does not touch carry over; the loop then
  // changes positions, normals and colours in place. The source stays as it was and can be used
  // again for the next frame.
  RenderItem::CopyVertices(count, 0, &to, &from);
  const VertexCursor& position = to.cursors[RenderItem::kPosition];
  const VertexCursor& normal = to.cursors[RenderItem::kNormal];
  const VertexCursor& diffuse = to.cursors[RenderItem::kDiffuse];
  // A scale of zero or more marks positions stored as 16-bit integers, a negative one plain
  // floats. With a scale of 0.01 a stored 250 reads as 2.5; moved by 1 it is written back as 350.
  const bool packed = to.positionScale >= 0.0f;
  for (uint32_t v = 0; v < count && position.address; ++v) {
    // The piece index is the diffuse colour's fourth byte.
    uint8_t* colour =
        diffuse.address && diffuse.size >= 4 ? diffuse.address + size_t{diffuse.stride} * v : nullptr;
    const VornObject* piece = Piece(colour ? colour[3] : 0);
    // Done after the index is read: the byte has served its purpose and must not be left to act as
    // colour.
    if (colour) colour[3] = 255;
    uint8_t* at = position.address + size_t{position.stride} * v;
    float p[3];
    if (packed) {
      for (int k = 0; k < 3; ++k) {
        int16_t value;
        std::memcpy(&value, at + 2 * k, 2);
        p[k] = static_cast<float>(value) * to.positionScale;
      }
    } else {
      std::memcpy(p, at, sizeof p);
    }
    // Vertices of a hidden or missing piece all go to this one point, so its triangles shrink to
    // nothing while the vertex count stays the same.
    float out[3] = {10000.0f, 10000.0f, 10000.0f};
    const bool hidden = !piece || (piece->flags & VornObject::kFlagHidden);
    if (!hidden) {
      const float* m = piece->world.m;
      for (int c = 0; c < 3; ++c) out[c] = p[0] * m[c] + p[1] * m[4 + c] + p[2] * m[8 + c] + m[12 + c];
      if (normal.address && normal.size == 12) {
        uint8_t* n = normal.address + size_t{normal.stride} * v;
        float in[3], turned[3];
        std::memcpy(in, n, sizeof in);
        for (int c = 0; c < 3; ++c) turned[c] = in[0] * m[c] + in[1] * m[4 + c] + in[2] * m[8 + c];
        std::memcpy(n, turned, sizeof turned);
      }
    }
    if (packed) {
      for (int k = 0; k < 3; ++k) {
        const float scaled = to.positionScale > 0.0f ? out[k] / to.positionScale : 0.0f;
        // Clamped because a value out of range cannot be cast to 16 bits. At a scale of 0.01 the
        // far point 10000 becomes 1000000 and is stored as 32767, about 327.67.
        const int16_t value = static_cast<int16_t>(std::clamp(std::nearbyint(scaled), -32768.0f, 32767.0f));
        std::memcpy(at + 2 * k, &value, 2);
      }
    } else {
      std::memcpy(at, out, sizeof out);
    }
  }
  rebuilt_->Unlock();
  source->Unlock();
  rebuiltValid_ = true;
  return true;
}

void VornPaletteMesh::Draw(VornObject* node, uint32_t mode) {
  ++g_meshDraws;
  if (mode & 0x4) {
    SetPieceMatrices();
    DrawNow();
    return;
  }
  CRenderer* renderer = GetRenderer();
  if (!renderer) return;
  // Runs at each queued draw and before the queuing, so the vertices follow the pieces' latest
  // world matrices. Only subset 0 is queued, the one that Rebuild handles.
  if (renderer->softwarePalette) Rebuild();
  renderer->QueueMeshSubset(node, 0);
}

// Draws the first subset alone, as Draw queues only that one, and relies on SetPieceMatrices
// having been called before it.
void VornPaletteMesh::DrawNow() {
  CRenderer* renderer = GetRenderer();
  if (!renderer || Disabled() || subsets_.empty()) return;
  const Subset& first = subsets_.front();
  if (first.primitive && first.material) renderer->DrawPrimitive(*first.primitive, first.material);
}

void VornPaletteMesh::DrawItem(const DrawEntry&) { SetPieceMatrices(); }
