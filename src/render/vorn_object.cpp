// The transform node: matrices, bounds, hidden state, the render walk and
// model loading.
#include <cmath>
#include <cstring>
#include <map>
#include <typeinfo>

#include "core/debug/log.h"
#include "core/math/matrix_ops.h"
#include "render/draw_lists.h"
#include "render/renderer.h"
#include "render/scene_node.h"
#include "render/view_frustum.h"
#include "render/vorn_camera.h"

namespace {

// Raised by both constructor paths and lowered by the destructor. It is a plain integer, so nodes
// made or destroyed on several threads at once would need outside locking.
int32_t g_liveObjects = 0;

inline constexpr float kLargestFloat = 3.4028235e38f;

VornObject* AsObject(VornBaseNode* node) {
  return node && node->IsType(kTypeVornObject) ? static_cast<VornObject*>(node) : nullptr;
}

// p x m for a point (w = 1).
Vector3 TransformPoint(const Vector3& p, const Matrix44& m) {
  return Vector3{p.x * m.m[0] + p.y * m.m[4] + p.z * m.m[8] + m.m[12],
                 p.x * m.m[1] + p.y * m.m[5] + p.z * m.m[9] + m.m[13],
                 p.x * m.m[2] + p.y * m.m[6] + p.z * m.m[10] + m.m[14]};
}

// Starts inverted (low ends at the largest float, high ends at its negative), so the first point
// added sets both ends of each axis. `any` tells an empty box from one that holds a single point.
struct BoundsBuilder {
  float lo[3] = {kLargestFloat, kLargestFloat, kLargestFloat};
  float hi[3] = {-kLargestFloat, -kLargestFloat, -kLargestFloat};
  bool any = false;

  void Add(const Vector3& p) {
    const float v[3] = {p.x, p.y, p.z};
    for (int a = 0; a < 3; ++a) {
      if (v[a] < lo[a]) lo[a] = v[a];
      if (v[a] > hi[a]) hi[a] = v[a];
    }
    any = true;
  }
  // The box centre +- half extents, axis-aligned in the frame it is given in.
  void AddBox(const Vector3& centre, const Vector3& half) {
    // Two opposite corners are enough here because the box lies along the axes of the frame being
    // built; a box that comes from another frame goes through AddChildBox instead.
    Add(Vector3{centre.x - half.x, centre.y - half.y, centre.z - half.z});
    Add(Vector3{centre.x + half.x, centre.y + half.y, centre.z + half.z});
  }
};

// A function-local static, so a loader registered from another file's static initialiser finds the
// map already constructed.
std::map<uint32_t, ModelLoader>& ModelLoaders() {
  // Made on first use with one placeholder record (an empty extension and no
  // operation); it lives on the system heap for the whole run.
  static std::map<uint32_t, ModelLoader> loaders{{CrcString(0, ""), ModelLoader{}}};
  return loaders;
}

}  // namespace

namespace {
uint32_t g_object_serial = 0;
}  // namespace

// Increments before returning, so the first serial handed out is 1.
uint32_t NextObjectSerial() { return ++g_object_serial; }

VornObject::VornObject() : VornObject(0u) {}

VornObject::VornObject(uint32_t nameHash) : box{}, world(*Mat4Identity()) {
  SetNameHash(nameHash);
  box.frame = *Mat4Identity();
  renderMask = DefaultRenderMask();
  serial = NextObjectSerial();
  ++g_liveObjects;
}

// The copy gets a serial of its own and drops both exclusion bits; the other flags, the
// stale-bounds mark among them, come across together with the box and world matrix they describe.
VornObject::VornObject(const VornObject& other)
    : VornBaseNode(other),
      box(other.box),
      world(other.world),
      userWord(other.userWord),
      renderMask(other.renderMask),
      flags(other.flags & ~(kFlagExcluded | kFlagExcludedOther)),
      serial(NextObjectSerial()),
      packedWord(other.packedWord) {
  // Clone hands back a reference that belongs to the caller, either one more on a shared mesh or
  // the first on a copy, so it is stored without AddRef. Skinned and palette meshes come back as
  // copies.
  if (other.renderable_) renderable_ = static_cast<VornMesh*>(other.renderable_->Clone());
  ++g_liveObjects;
  if (CloneChildren()) CloneChildrenOf(other);
}

VornObject::~VornObject() {
  // Gives up the node's reference on its mesh; the mesh lives on if other nodes still hold it.
  SetRenderable(nullptr);
  --g_liveObjects;
}

VornUnknown* VornObject::Clone() const { return VornNew<VornObject>(*this); }

void VornObject::SetRenderable(VornUnknown* renderable) {
  if (renderable && !renderable->IsType(kTypeVornMesh)) {
    LOG_ERROR(logcat::kRender, "node 0x%08X: renderable 0x%08X is not a mesh; refused", NameHash(),
              renderable->GetType());
    return;
  }
  // The new mesh is referenced before the old one is released. With the opposite order, setting
  // the mesh the node already holds at a count of 1 would free it before it was stored again.
  if (renderable) renderable->AddRef();
  if (renderable_) renderable_->Release();
  renderable_ = static_cast<VornMesh*>(renderable);
  // A node without a parent is never walked as a child: what is known of its
  // subtree is worked out afresh once a link gives it one.
  if (Parent()) NoteLinkChange();
}

void VornObject::Bind(VornBaseNode* twin) {
  boundTwin = twin;
  // A twin that is not a transform node reaches the mesh as null, which is the bind without a
  // twin; the children still get the twin as it was given.
  if (renderable_) renderable_->Bind(this, AsObject(twin));
  BindChildren(twin);
}

void VornObject::Update(uint32_t a, uint32_t b) {
  if (renderable_) renderable_->Update(a, b);
  for (VornBaseNode* child = FirstChild(); child; child = child->NextSibling()) {
    VornObject* node = AsObject(child);
    // The flag is tested on children, not on the node Update is called on, and it cuts off the
    // child's whole subtree.
    if (node && !(node->flags & kFlagSkipWalks)) node->Update(a, b);
  }
}

// `bits` is kFlagAncestorHidden or 0. A hidden node does not get the ancestor bit for its own
// sake: with root > A > B > C and A hidden, A keeps it clear while B and C have it set. The pass
// also clears the changed mark that SetHidden left.
void VornObject::PropagateHidden(uint32_t bits) {
  flags = (flags & ~(kFlagHiddenChanged | kFlagAncestorHidden)) | bits;
  const uint32_t childBits = bits | ((flags & kFlagHidden) ? kFlagAncestorHidden : 0);
  for (VornBaseNode* child = FirstChild(); child; child = child->NextSibling()) {
    if (VornObject* node = AsObject(child)) node->PropagateHidden(childBits);
  }
}

// A node whose dynamic type is the plain transform node: its Render is this
// file's own, so the walk runs it without the virtual calls (most nodes of a
// tree, the bones of a skeleton among them, are plain).
namespace {
bool IsPlainObject(const VornBaseNode* node) { return typeid(*node) == typeid(VornObject); }
}  // namespace

// The answer is cached in one word, the link generation shifted up by one with the answer in bit
// 0: at generation 5, 11 means draws nothing and 10 means may draw. A new generation makes the
// word stale. The answer leans to caution: a disabled mesh, a child of a derived type or a missing
// parent each give false.
bool VornObject::SubtreeDrawsNothing() {
  const uint64_t generation = LinkGeneration();
  if ((drawsNothingMark_ >> 1) == generation) return (drawsNothingMark_ & 1) != 0;
  bool nothing = Parent() != nullptr && renderable_ == nullptr;
  // Stops at the first child that may draw, so later siblings can be left without a fresh mark;
  // RenderChild works theirs out when it reaches them.
  for (VornBaseNode* child = FirstChild(); nothing && child; child = child->NextSibling()) {
    nothing = IsPlainObject(child) && static_cast<VornObject*>(child)->SubtreeDrawsNothing();
  }
  drawsNothingMark_ = (generation << 1) | (nothing ? 1u : 0u);
  return nothing;
}

// One child of the walk: its Render, unless it is left out (not a transform
// node, or, with `skipWalks`, flagged 0x2000000).
void VornObject::RenderChild(VornBaseNode* child, uint32_t mode, bool skipWalks) {
  if (IsPlainObject(child)) {
    auto* node = static_cast<VornObject*>(child);
    if (skipWalks && (node->flags & kFlagSkipWalks)) return;
    // Plain nodes without meshes, under their parents, draw nothing unless
    // they would queue themselves faded.
    const uint64_t mark = node->drawsNothingMark_;
    const uint64_t known = LinkGeneration() << 1;
    // The two cached answers are compared in place, so the function is called just for a stale
    // mark. At generation 5, `known` is 10: a mark of 11 may be skipped, 10 goes on to Render, and
    // other values are worked out afresh.
    if (mark == (known | 1) || (mark != known && node->SubtreeDrawsNothing())) {
      const CRenderer* renderer = GetRenderer();
      if ((mode & kRenderNow) || !renderer || renderer->TintAlpha() == 255) return;
    }
    // The qualified name makes this a direct call, which is right because the type was matched
    // exactly. A class derived from VornObject takes the virtual path below, even if it does not
    // override Render.
    node->VornObject::Render(mode);
    return;
  }
  VornObject* node = AsObject(child);
  if (node && (!skipWalks || !(node->flags & kFlagSkipWalks))) node->Render(mode);
}

// Exclusion drops the node's own mesh but not its subtree: children are still walked, including
// those flagged to be skipped, as `skipWalks` is false. The exception is a palette mesh on a node
// marked kFlagPaletteTree, which is drawn.
void VornObject::RenderExcluded(uint32_t mode) {
  if ((flags & kFlagPaletteTree) && renderable_ && renderable_->GetType() == kTypeVornPaletteMesh) {
    renderable_->Draw(this, mode);
  }
  for (VornBaseNode* child = FirstChild(); child; child = child->NextSibling()) RenderChild(child, mode, false);
}

void VornObject::Render(uint32_t mode) {
  // SetHidden marks the path up to the root, so testing the parentless node is enough to learn of
  // a change anywhere below. The bits must be pushed down before the walk draws nodes that depend
  // on them.
  if (!Parent() && (flags & kFlagHiddenChanged)) PropagateHidden(0);
  // The excluded name holds in every mode; the exclusion flags can be overridden by
  // kRenderIgnoreExclusion.
  const bool excluded =
      NameHash() == kExcludedName || (!(mode & kRenderIgnoreExclusion) && (flags & kExclusionMask) != 0);
  if (excluded) {
    RenderExcluded(mode);
    return;
  }
  CRenderer* renderer = GetRenderer();
  // Playback comes back through DrawItem with kRenderNow, which fails this test, so the node is
  // drawn then instead of being queued again. Children are not walked here, since the queued draw
  // covers them.
  if (!(mode & kRenderNow) && renderer && renderer->TintAlpha() != 255) {
    // Drawn faded: the whole node waits in the queue and draws itself at
    // playback (DrawItem).
    renderer->QueueObject(this, 1);
    return;
  }
  if (renderable_ && !renderable_->Disabled()) renderable_->Draw(this, mode);
  for (VornBaseNode* child = FirstChild(); child; child = child->NextSibling()) RenderChild(child, mode, true);
}

// The matrix passed in is used as this node's full placement: its mesh is drawn at it, and the
// node's own local matrix is not applied. The stored world matrices are neither read nor changed
// on this path.
void VornObject::RenderAt(const Matrix44* parentMatrix, uint32_t mode) {
  if (!Parent() && (flags & kFlagHiddenChanged)) PropagateHidden(0);
  if (!(mode & kRenderIgnoreExclusion) && (flags & kExclusionMask) != 0) {
    RenderExcluded(mode);
    return;
  }
  if (renderable_ && !renderable_->Disabled()) renderable_->DrawAt(parentMatrix, mode);
  for (VornBaseNode* child = FirstChild(); child; child = child->NextSibling()) {
    VornObject* node = AsObject(child);
    if (!node || (node->flags & kFlagSkipWalks)) continue;
    Matrix44 m;
    // Points are row vectors, so the child's local matrix comes first and the matrix of the node
    // above second.
    MatrixMultiply(&m, &node->Local(), parentMatrix);
    node->RenderAt(&m, mode);
  }
}

void VornObject::DrawItem(const DrawEntry& item) {
  // An entry for the whole node comes from the faded branch of Render; other entries name a subset
  // that the mesh plays back itself.
  if (item.subset == kWholeNodeSubset) {
    Render(kRenderNow);
  } else if (renderable_) {
    renderable_->DrawItem(item);
  }
}

bool VornObject::Load(const char* path, IModelLoadListener* listener) {
  const char* dot = path ? std::strrchr(path, '.') : nullptr;
  if (!dot) return false;
  char extension[64];
  size_t n = 0;
  // Lowers ASCII letters and keeps at most 63 characters, so "Tree.ABC" looks up "abc". Loaders
  // must therefore be registered with a lower-case extension, because RegisterModelLoader hashes
  // its text unchanged.
  for (const char* c = dot + 1; *c && n + 1 < sizeof extension; ++c) {
    extension[n++] = (*c >= 'A' && *c <= 'Z') ? static_cast<char>(*c - 'A' + 'a') : *c;
  }
  extension[n] = '\0';
  const ModelLoader* loader = FindModelLoader(CrcString(0, extension));
  if (!loader || !loader->load || !loader->load(path, this, listener)) return false;
  // The steps after a successful load run in this order so that the listener, called last, sees a
  // tree with its masks, world matrices and mesh bindings in place.
  SetRenderMaskRecursive(DefaultRenderMask());
  UpdateWorldMatrix(true);
  Bind(nullptr);
  if (listener) listener->OnModelLoaded(this);
  return true;
}

void VornObject::SetHidden(bool hidden) {
  const uint32_t next = hidden ? (flags | kFlagHidden) : (flags & ~kFlagHidden);
  if (next == flags) return;
  flags = next;
  // Marks this node and its ancestors; the descendants' ancestor bits change later, when Render or
  // RenderAt next starts at the root.
  for (VornBaseNode* n = this; n; n = n->Parent()) {
    if (VornObject* node = AsObject(n)) node->flags |= kFlagHiddenChanged;
  }
}

// Reads the ancestors' own hidden flags rather than the bit PropagateHidden stores, so the answer
// is current even between SetHidden and the next render. The node's own flag does not count.
bool VornObject::IsAncestorHidden() const {
  for (VornBaseNode* n = Parent(); n; n = n->Parent()) {
    const VornObject* node = AsObject(n);
    if (node && (node->flags & kFlagHidden)) return true;
  }
  return false;
}

void VornObject::SetFlagsRecursive(uint32_t clearMask, uint32_t setBits) {
  // Clears first and sets second, so a bit present in both masks ends up set.
  flags = (flags & ~clearMask) | setBits;
  for (VornBaseNode* child = FirstChild(); child; child = child->NextSibling()) {
    if (VornObject* node = AsObject(child)) node->SetFlagsRecursive(clearMask, setBits);
  }
}

void VornObject::UpdateWorldMatrix(bool recurse) {
  // Trusts the parent's stored world matrix, so a chain must be updated from the top down;
  // ComputeWorldMatrix is the way to get a node's matrix when its ancestors may be out of date.
  if (VornObject* parent = AsObject(Parent())) {
    MatrixMultiply(&world, &Local(), &parent->world);
  } else {
    world = Local();
  }
  if (!recurse) return;
  for (VornBaseNode* child = FirstChild(); child; child = child->NextSibling()) {
    VornObject* node = AsObject(child);
    // A hidden child keeps its old world matrix, as does its subtree, until an update reaches it
    // after it is shown. The node the call starts on is updated even when hidden.
    if (node && !(node->flags & kFlagHidden)) node->UpdateWorldMatrix(true);
  }
}

// Multiplies local matrices up the parent chain and stores the result in this node alone; the
// ancestors' stored matrices are left as they were.
const Matrix44& VornObject::ComputeWorldMatrix() {
  world = Local();
  for (VornObject* n = AsObject(Parent()); n; n = AsObject(n->Parent())) {
    Matrix44 product;
    MatrixMultiply(&product, &world, &n->Local());
    world = product;
  }
  return world;
}

namespace {

// The node's own box: its renderable's, else its entry in the level bounds
// table.
void AddOwnBox(const VornObject& node, BoundsBuilder& bounds) {
  if (const VornMesh* mesh = node.Renderable()) {
    bounds.AddBox(mesh->centre, mesh->halfExtents);
  } else if (node.flags & VornObject::kFlagLevelBounds) {
    if (const LevelBoundsRecord* record = LevelBounds(node.LevelBoundsIndex())) {
      bounds.AddBox(record->centre, record->halfExtents);
    }
  }
}

// A child's box (centre +- half extents in the child's frame), its eight
// corners carried into the parent's frame by the child's local matrix.
void AddChildBox(const Vector3& c, const Vector3& e, const Matrix44& local, BoundsBuilder& bounds) {
  // The bits of `corner` choose the side on x, y and z: corner 5 (binary 101) is +x, -y, +z. All
  // eight are needed, since after a rotation a different corner may be the extreme on each axis.
  for (int corner = 0; corner < 8; ++corner) {
    const Vector3 p{(corner & 1) ? c.x + e.x : c.x - e.x, (corner & 2) ? c.y + e.y : c.y - e.y,
                    (corner & 4) ? c.z + e.z : c.z - e.z};
    bounds.Add(TransformPoint(p, local));
  }
}

// The built box as centre, half extents and radius; all zero when empty.
void FinishBounds(const BoundsBuilder& bounds, Vector3* centre, Vector3* half, float* radius) {
  // Without this exit the inverted start values would give infinite negative extents.
  if (!bounds.any) {
    *half = Vector3{0, 0, 0};
    *radius = 0.0f;
    *centre = Vector3{0, 0, 0};
    return;
  }
  *half = Vector3{(bounds.hi[0] - bounds.lo[0]) / 2.0f, (bounds.hi[1] - bounds.lo[1]) / 2.0f,
                  (bounds.hi[2] - bounds.lo[2]) / 2.0f};
  *radius = std::sqrt(half->x * half->x + half->y * half->y + half->z * half->z);
  *centre = Vector3{bounds.lo[0] + half->x, bounds.lo[1] + half->y, bounds.lo[2] + half->z};
}

}  // namespace

void VornObject::UpdateBounds(bool recurse, bool force) {
  if (!(flags & kFlagBoundsStale) && !force) return;
  BoundsBuilder bounds;
  AddOwnBox(*this, bounds);
  for (VornBaseNode* child = FirstChild(); child; child = child->NextSibling()) {
    VornObject* node = AsObject(child);
    if (!node) continue;
    // A child with radius 0 counts as having no box and is passed over, stale or not, unless
    // `force` is set. Hidden children are left out in both cases.
    if ((node->box.radius == 0.0f && !force) || (node->flags & kFlagHidden)) continue;
    // The child must be brought up to date before its box is read on the next step.
    if (recurse && ((node->flags & kFlagBoundsStale) || force)) node->UpdateBounds(recurse, force);
    AddChildBox(node->box.centreOffset, node->box.halfExtents, node->Local(), bounds);
  }
  flags &= ~kFlagBoundsStale;
  FinishBounds(bounds, &box.centreOffset, &box.halfExtents, &box.radius);
}

namespace {

// Adds the node's own box and its descendants' boxes, measured afresh, in
// the node's frame; false when none of them has a box.
bool MeasureInto(const VornObject& node, BoundsBuilder& bounds) {
  AddOwnBox(node, bounds);
  for (VornBaseNode* child = node.FirstChild(); child; child = child->NextSibling()) {
    const VornObject* object = AsObject(child);
    if (!object) continue;
    BoundsBuilder inner;
    // Children whose subtree has no box add nothing. Unlike UpdateBounds, this takes hidden nodes
    // in and ignores the stored boxes and stale marks.
    if (!MeasureInto(*object, inner)) continue;
    Vector3 c, e;
    float radius = 0.0f;
    FinishBounds(inner, &c, &e, &radius);
    AddChildBox(c, e, object->Local(), bounds);
  }
  return bounds.any;
}

}  // namespace

// Leaves the node's stored box and stale mark untouched. When no box is found it returns false and
// the three outputs are zero.
bool VornObject::MeasureBounds(Vector3* centre, Vector3* half, float* radius) const {
  BoundsBuilder bounds;
  const bool any = MeasureInto(*this, bounds);
  FinishBounds(bounds, centre, half, radius);
  return any;
}

bool VornObject::HasRenderable(bool recurse) const {
  if (renderable_) return true;
  if (!recurse) return false;
  for (VornBaseNode* child = FirstChild(); child; child = child->NextSibling()) {
    const VornObject* node = AsObject(child);
    if (node && node->HasRenderable(true)) return true;
  }
  return false;
}

VornObject* VornObject::FindInSubtree(uint32_t hash) {
  // Pre-order with the node itself first, so of several nodes sharing a name the one met first
  // wins.
  if (NameHash() == hash) return this;
  for (VornBaseNode* child = FirstChild(); child; child = child->NextSibling()) {
    VornObject* node = AsObject(child);
    if (!node) continue;
    if (VornObject* found = node->FindInSubtree(hash)) return found;
  }
  return nullptr;
}

void VornObject::SetRenderMaskRecursive(uint32_t mask) {
  renderMask = mask;
  // Everything below a skinned mesh's node gets mask 0, because each child hands on what it was
  // given: with mask 1 the skinned node keeps 1 and its bones, with whatever hangs from them, get
  // 0.
  const uint32_t handed = renderable_ && renderable_->IsType(kTypeVornSkinMesh) ? 0 : mask;
  for (VornBaseNode* child = FirstChild(); child; child = child->NextSibling()) {
    if (VornObject* node = AsObject(child)) node->SetRenderMaskRecursive(handed);
  }
}

void VornObject::ReplaceTexture(uint32_t nameHash, CTexture* texture) {
  if (renderable_ && renderable_->UsesTexture(nameHash)) {
    if (renderable_->RefCount() != 1) {
      // A shared mesh is copied first, so that its other users keep theirs.
      VornMesh* copy = renderable_->DeepClone();
      // The copy starts with a count of 1, SetRenderable makes it 2, and the Release leaves the
      // node as sole owner. Releasing first would free the copy.
      SetRenderable(copy);
      copy->Release();
    }
    renderable_->ReplaceTexture(nameHash, texture);
  }
  for (VornBaseNode* child = FirstChild(); child; child = child->NextSibling()) {
    if (VornObject* node = AsObject(child)) node->ReplaceTexture(nameHash, texture);
  }
}

void VornObject::CollectMeshItems(std::vector<CRenderPrimitive*>* out) {
  if (renderable_) {
    // Appends to `out` without clearing it and adds no references, so the pointers are good while
    // the meshes keep their primitives.
    for (int i = 0; i < renderable_->PrimitiveCount(); ++i) out->push_back(renderable_->GetPrimitive(i));
  }
  for (VornBaseNode* child = FirstChild(); child; child = child->NextSibling()) {
    if (VornObject* node = AsObject(child)) node->CollectMeshItems(out);
  }
}

int32_t VornObject::TestVisible(uint32_t mask, uint32_t /*clipFlags*/, const Matrix44* matrix) {
  // A radius of 0 means no box and so not visible; bounds have to be worked out before this test
  // means anything.
  if (!(mask & DefaultRenderMask()) || box.radius == 0.0f) return 0;
  CRenderer* renderer = GetRenderer();
  const VornCamera* camera = renderer ? renderer->RenderCamera() : nullptr;
  // Without a camera there is no frustum to leave.
  if (!camera) return static_cast<int32_t>(DefaultRenderMask());
  // The box's frame: the local axes, its centre placed by the local matrix.
  Matrix44 placed = Local();
  const Vector3 centre = TransformPoint(box.centreOffset, Local());
  placed.m[12] = centre.x;
  placed.m[13] = centre.y;
  placed.m[14] = centre.z;
  Matrix44 boxToWorld;
  // `matrix` stands for the parent's placement, since `placed` already holds this node's local
  // axes and its box centre in the parent's frame.
  MatrixMultiply(&boxToWorld, &placed, matrix);
  const int result = IsBoxInViewFrustum(&boxToWorld, &box, camera);
  // Negative results pass through unchanged, so a caller has to tell them from the positive
  // visible mask and not just test for non-zero.
  if (result < 0) return result;
  return result == 0 ? 0 : static_cast<int32_t>(DefaultRenderMask());
}

Vector4 VornObject::GetWorldCenter() const {
  // As current as the stored box and world matrix; neither is refreshed here.
  const Vector3 c = TransformPoint(box.centreOffset, world);
  return Vector4{c.x, c.y, c.z, 1.0f};
}

// The maximum corner comes first. Corners (4, 2, 4) and (0, 0, 0) give half extents (2, 1, 2),
// radius 3 and centre (2, 1, 2). The stale mark is not cleared, so an UpdateBounds on a stale node
// replaces this box.
Vector3 VornObject::SetLocalBounds(const Vector3& maxCorner, const Vector3& minCorner) {
  const Vector3 half{(maxCorner.x - minCorner.x) * 0.5f, (maxCorner.y - minCorner.y) * 0.5f,
                     (maxCorner.z - minCorner.z) * 0.5f};
  box.halfExtents = half;
  box.radius = std::sqrt(half.x * half.x + half.y * half.y + half.z * half.z);
  box.centreOffset = Vector3{minCorner.x + half.x, minCorner.y + half.y, minCorner.z + half.z};
  return box.centreOffset;
}

int32_t VornObject::LiveCount() { return g_liveObjects; }

bool& VornObject::CloneChildren() {
  static bool cloneChildren = true;
  return cloneChildren;
}

uint32_t& VornObject::DefaultRenderMask() {
  static uint32_t mask = 1;
  return mask;
}

bool RegisterModelLoader(const ModelLoader& loader) {
  // emplace keeps an existing entry, so a second loader for the same extension is refused with
  // false.
  return ModelLoaders().emplace(CrcString(0, loader.extension), loader).second;
}

const ModelLoader* FindModelLoader(uint32_t extensionHash) {
  const auto& loaders = ModelLoaders();
  const auto it = loaders.find(extensionHash);
  // Map entries do not move when others are added, so the pointer stays valid across later
  // registrations.
  return it == loaders.end() ? nullptr : &it->second;
}
