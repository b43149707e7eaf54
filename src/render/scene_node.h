#pragma once
// The scene graph: the tree node (VornBaseNode) with parent, first-child and
// next-sibling links, and the transform node (VornObject) with its local and
// world matrices, bounds, renderable mesh, render mask and flags.
//
// Ownership: every link that points at a node (a parent's first-child link or
// a previous sibling's next-sibling link) holds one reference; the parent link
// holds none. Children keep their insertion order. Destroying a node drops the
// references of its child list and of its sibling chain: a subtree that
// nobody else references dies with it, and a node referenced elsewhere
// survives as a detached root.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/math/math_types.h"
#include "core/math/oriented_box.h"
#include "render/vorn_mesh.h"
#include "render/vorn_unknown.h"

class CRenderPrimitive;
class CTexture;
struct DrawEntry;

class VornBaseNode : public VornUnknown {
 public:
  VornBaseNode() = default;
  // The source's name and a count of 1; no links (children are copied by the
  // derived copy, see VornObject).
  VornBaseNode(const VornBaseNode& other) : VornUnknown(other) {}
  ~VornBaseNode() override;

  bool IsType(uint32_t typeHash) const override {
    return typeHash == kTypeVornBaseNode || VornUnknown::IsType(typeHash);
  }
  uint32_t GetType() const override { return kTypeVornBaseNode; }

  // Links the node as the parent's last child and takes a reference; a null
  // parent does nothing. A node that already has a parent is refused (and
  // logged): it would sit in two lists.
  virtual void AttachTo(VornBaseNode* parent);
  // Unlinks the node from its parent's list and drops that link's reference
  // (the node dies with it when nothing else holds it); nothing without a
  // parent.
  virtual void Detach();
  // Binds the node to its twin: for a plain tree node, its children to the
  // twin's children (BindChildren).
  virtual void Bind(VornBaseNode* twin) { BindChildren(twin); }
  // Calls Bind of each child with the twin's child at the same place (null
  // when the twin's list is shorter or there is no twin).
  void BindChildren(VornBaseNode* twin);

  // Moves every child of this node to `other`, then puts `other` in this
  // node's place in its parent's list and detaches this node.
  void ReplaceWith(VornBaseNode* other);
  // The first direct child with that name hash; null for 0 or when none has it.
  VornBaseNode* FindChildByNameHash(uint32_t hash) const;
  // Post-order search from the deepest first descendant of this node onwards
  // (on past this node: its later siblings' subtrees, its parent, and so on up
  // to the topmost root); null for 0 or when the walk climbs past the root.
  VornBaseNode* FindByNameHash(uint32_t hash) const;
  // Pre-order walk of the subtree: each visited node takes the next slot of
  // `out` (the node when IsType(hash), else null) and raises `count`; at most
  // `capacity` slots are written.
  void CollectByType(uint32_t hash, VornBaseNode** out, int32_t capacity, int32_t* count);

  // Tree walks.
  VornBaseNode* LastSibling();
  VornBaseNode* DeepestFirstDescendant();
  VornBaseNode* TopmostAncestor();
  // The next node of a post-order walk: the next sibling's deepest first
  // descendant, else the parent (null past the root).
  VornBaseNode* PostOrderSuccessor() const;

  VornBaseNode* Parent() const { return parent_; }
  VornBaseNode* FirstChild() const { return firstChild_; }
  VornBaseNode* NextSibling() const { return nextSibling_; }
  // Sets the three links as stored, taking no references (records of a
  // package, whose references the package holds).
  void SetStoredLinks(VornBaseNode* parent, VornBaseNode* firstChild, VornBaseNode* nextSibling);
  // Forgets the links without dropping references (the package's teardown).
  void ClearStoredLinks() {
    parent_ = firstChild_ = nextSibling_ = nullptr;
    ++linkGeneration_;
  }
  void SetNextSibling(VornBaseNode* next) {
    nextSibling_ = next;
    ++linkGeneration_;
  }
  void SetParent(VornBaseNode* parent) {
    parent_ = parent;
    ++linkGeneration_;
  }

  // Raised by every change of any node's links (and of a linked node's
  // renderable): what was worked out from the shape of a tree holds while it
  // stays the same. Never 0.
  static uint64_t LinkGeneration() { return linkGeneration_; }
  static void NoteLinkChange() { ++linkGeneration_; }

 protected:
  // Clones each child of `source` in order and attaches the clone (its
  // creation reference dropped, so the list link holds the only one).
  void CloneChildrenOf(const VornBaseNode& source);

 private:
  VornBaseNode* parent_ = nullptr;
  VornBaseNode* firstChild_ = nullptr;
  VornBaseNode* nextSibling_ = nullptr;
  static inline uint64_t linkGeneration_ = 1;
};

// The next object serial (1, 2, ...).
uint32_t NextObjectSerial();

class VornObject : public VornBaseNode {
 public:
  // Flag bits.
  static constexpr uint32_t kFlagExcluded = 0x1;          // by the level render
  static constexpr uint32_t kFlagHidden = 0x2;            // SetHidden
  static constexpr uint32_t kFlagExcludedOther = 0x8;     // by other subsystems
  static constexpr uint32_t kFlagPaletteTree = 0x20;      // the tree holds a palette mesh
  static constexpr uint32_t kFlagLevelBounds = 0x40;      // bounds from the level bounds table
  static constexpr uint32_t kFlagAncestorHidden = 0x100;  // an ancestor is hidden
  static constexpr uint32_t kFlagBoundsStale = 0x200000;
  static constexpr uint32_t kFlagHiddenChanged = 0x1000000;
  static constexpr uint32_t kFlagSkipWalks = 0x2000000;  // left out of the child walks
  // Bits that send a node down the exclusion path of the render walk.
  static constexpr uint32_t kExclusionMask = 0x10B;
  // A node of this name never draws its own mesh (palette trees excepted).
  static constexpr uint32_t kExcludedName = 0xC571C529u;
  // Render modes of the walk: draw at once instead of queueing; ignore the
  // exclusion bits.
  static constexpr uint32_t kRenderNow = 0x4;
  static constexpr uint32_t kRenderIgnoreExclusion = 0x10;

  VornObject();
  explicit VornObject(uint32_t nameHash);
  // Copies the node's state (flags without 0x1 and 0x8; the renderable's
  // Clone); while the clone switch is on, every child is cloned as well.
  VornObject(const VornObject& other);
  ~VornObject() override;

  VornUnknown* Clone() const override;
  bool IsType(uint32_t typeHash) const override {
    return typeHash == kTypeVornObject || VornBaseNode::IsType(typeHash);
  }
  uint32_t GetType() const override { return kTypeVornObject; }

  // The renderable's Bind (node, twin), then the children's Bind with the
  // twin's children. Loading binds with a null twin.
  void Bind(VornBaseNode* twin) override;
  // The renderable's Update, then that of every child without 0x2000000.
  virtual void Update(uint32_t a, uint32_t b);
  // The render walk (see the mode bits above).
  virtual void Render(uint32_t mode);
  // The render walk at a transform given by the caller.
  virtual void RenderAt(const Matrix44* parentMatrix, uint32_t mode);
  // Draws a queued item: the whole node (subset 0xFFFF) draws itself with
  // Render (4); otherwise the renderable draws the subset.
  virtual void DrawItem(const DrawEntry& item);
  // Loads a model by the path's extension through the model-loader registry;
  // false (the node unchanged) without an extension or a loader.
  virtual bool Load(const char* path, class IModelLoadListener* listener);
  // Sets or clears 0x2 and, when that changes the flags, marks the node and
  // every ancestor with 0x1000000.
  virtual void SetHidden(bool hidden);
  // True when an ancestor (not the node) is hidden.
  bool IsAncestorHidden() const;
  // flags = (flags & ~clearMask) | setBits on the node and all descendants.
  void SetFlagsRecursive(uint32_t clearMask, uint32_t setBits);
  // world = local x the parent's world (local at a root); with `recurse`,
  // the same for every child that is not hidden.
  void UpdateWorldMatrix(bool recurse);
  // The world matrix recomputed from the local matrices up to the root
  // (ancestors' world matrices are neither read nor changed).
  const Matrix44& ComputeWorldMatrix();
  // Recomputes the bounds from the renderable (or the level bounds table) and
  // the children, when the bounds are stale (0x200000) or `force` is set. A
  // child whose radius is exactly 0 is left out unless forced, so a tree
  // built in code wants one forced update.
  void UpdateBounds(bool recurse, bool force);
  // The bounds of the node and all its descendants, hidden ones too, worked
  // out afresh from their renderables (or the level bounds table) in the
  // node's frame; no node's stored bounds change. False (all outputs zero)
  // when nothing in the subtree has a box.
  bool MeasureBounds(Vector3* centre, Vector3* half, float* radius) const;
  // True when the node (or, with `recurse`, a descendant) has a renderable.
  bool HasRenderable(bool recurse) const;
  // Pre-order search of the subtree only; null when none.
  VornObject* FindInSubtree(uint32_t hash);
  // Stores `mask` here and in the descendants, except that everything below
  // a node whose renderable is a skinned mesh gets 0.
  void SetRenderMaskRecursive(uint32_t mask);
  // On the subtree: swaps the texture of that name in every renderable that
  // uses it, copying a shared renderable first.
  void ReplaceTexture(uint32_t nameHash, CTexture* texture);
  // On the subtree: appends every primitive of every renderable.
  void CollectMeshItems(std::vector<CRenderPrimitive*>* out);
  // 0 when `mask` shares no bit with the default render mask or the node has
  // no bounds; else the frustum test of the box placed by the local matrix and
  // then `matrix` (negative: outside; 0 stays 0; a positive result gives the
  // default mask).
  int32_t TestVisible(uint32_t mask, uint32_t clipFlags, const Matrix44* matrix);
  // The bounds centre in the world.
  Vector4 GetWorldCenter() const;
  // Local bounds from a box's corners: half extents (max - min) x 0.5, the
  // radius their length, the centre min + half extents; returns the centre.
  Vector3 SetLocalBounds(const Vector3& maxCorner, const Vector3& minCorner);
  // The hidden-state refresh: flags lose 0x1000000 and 0x100 and gain `bits`;
  // the children are refreshed with `bits`, plus 0x100 when this node is
  // hidden.
  void PropagateHidden(uint32_t bits);

  // The renderable holds one reference; setting one releases the old. A
  // renderable that is not a mesh is refused.
  void SetRenderable(VornUnknown* renderable);
  VornMesh* Renderable() const { return renderable_; }

  // The box part: the local matrix as the box's frame, the bounds (half
  // extents, radius, centre offset) and the runtime word as the cached plane
  // of the frustum tests.
  OrientedBox box;
  Matrix44 world;
  uint32_t userWord = 0;
  uint32_t renderMask = 1;
  uint32_t flags = 0;
  // A serial in creation order: the per-object byte of material sort keys,
  // the same on every run.
  uint32_t serial = 0;
  // Bits 7 to 15: a 1-based index into the level bounds table.
  uint32_t packedWord = 0;
  // The twin the node was last bound to, or null.
  VornBaseNode* boundTwin = nullptr;

  Matrix44& Local() { return box.frame; }
  const Matrix44& Local() const { return box.frame; }
  int32_t LevelBoundsIndex() const { return static_cast<int32_t>((packedWord >> 7) & 0x1FF); }

  static int32_t LiveCount();
  // While true (the default) a copy clones the whole subtree.
  static bool& CloneChildren();
  // The render mask a new node starts with (1).
  static uint32_t& DefaultRenderMask();
  // The names the level package's code uses for the render mask.
  static uint32_t& DefaultContextWord() { return DefaultRenderMask(); }
  void HandDownContext(uint32_t value) { SetRenderMaskRecursive(value); }

 private:
  void RenderExcluded(uint32_t mode);
  // True when the render walk of this node, reached as a child and drawn
  // unfaded, does nothing: it and every node under it are plain transform
  // nodes with a parent and without a renderable. Kept with the link
  // generation it was worked out at.
  bool SubtreeDrawsNothing();
  static void RenderChild(VornBaseNode* child, uint32_t mode, bool skipWalks);
  VornMesh* renderable_ = nullptr;
  // (link generation << 1) | SubtreeDrawsNothing's answer; 0 when not known.
  uint64_t drawsNothingMark_ = 0;
};

// Told of a node whose model Load has just loaded.
class IModelLoadListener {
 public:
  virtual void OnModelLoaded(VornObject* node) = 0;

 protected:
  ~IModelLoadListener() = default;
};

// A model loader: the file extension it serves (lower case, without the
// dot) and its load operation.
struct ModelLoader {
  const char* extension = "";
  bool (*load)(const char* path, VornObject* node, IModelLoadListener* listener) = nullptr;
};
// Enters a loader under the hash of its extension unless one is there;
// false when refused.
bool RegisterModelLoader(const ModelLoader& loader);
// The loader of an extension's hash, or null.
const ModelLoader* FindModelLoader(uint32_t extensionHash);
