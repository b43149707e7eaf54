#pragma once
// The least of the scene graph that the level package's objects need: the
// typed, reference-counted root (VornUnknown), the tree node with parent,
// first-child and next-sibling links (VornBaseNode), the transform node
// (VornObject) and the mesh kinds attached to nodes as their renderable.
//
// Ownership: every link that points at a node (a parent's first-child link or
// a previous sibling's next-sibling link) holds one reference; the parent link
// holds none. Objects built from a level package's records are marked as
// in-image: their owner is the package, and a release never deletes them.
#include <cstddef>
#include <cstdint>

#include "core/text/crc_string.h"

inline constexpr uint32_t kTypeVornUnknown = CrcStringConst("VornUnknown");
inline constexpr uint32_t kTypeVornBaseNode = CrcStringConst("VornBaseNode");
inline constexpr uint32_t kTypeVornObject = CrcStringConst("VornObject");
inline constexpr uint32_t kTypeVornMesh = CrcStringConst("VornMesh");
inline constexpr uint32_t kTypeVornSkinMesh = CrcStringConst("VornSkinMesh");
inline constexpr uint32_t kTypeVornPaletteMesh = CrcStringConst("VornPaletteMesh");

class VornUnknown {
 public:
  VornUnknown() = default;
  VornUnknown(const VornUnknown& other) : nameHash_(other.nameHash_) {}
  VornUnknown& operator=(const VornUnknown&) = delete;
  virtual ~VornUnknown() = default;

  // Engine objects live in engine memory.
  static void* operator new(size_t size);
  static void operator delete(void* block);

  virtual VornUnknown* Clone() const { return nullptr; }
  virtual bool IsType(uint32_t typeHash) const { return typeHash == kTypeVornUnknown; }
  virtual uint32_t GetType() const { return kTypeVornUnknown; }
  void SetName(const char* name) { nameHash_ = name ? CrcString(0, name) : 0; }

  void AddRef() { ++refs_; }
  // Drops one reference; at 0 deletes the object unless it is in-image.
  int32_t Release();
  int32_t RefCount() const { return refs_; }
  uint32_t NameHash() const { return nameHash_; }
  void SetNameHash(uint32_t hash) { nameHash_ = hash; }
  bool InImage() const { return inImage_; }
  void SetInImage(bool inImage) { inImage_ = inImage; }
  void SetRefCount(int32_t refs) { refs_ = refs; }

 private:
  int32_t refs_ = 1;
  uint32_t nameHash_ = 0;
  bool inImage_ = false;
};

class VornBaseNode : public VornUnknown {
 public:
  VornBaseNode() = default;
  VornBaseNode(const VornBaseNode& other) : VornUnknown(other) {}
  ~VornBaseNode() override;

  bool IsType(uint32_t typeHash) const override { return typeHash == kTypeVornBaseNode || VornUnknown::IsType(typeHash); }
  uint32_t GetType() const override { return kTypeVornBaseNode; }

  // Links the node as the parent's last child and takes a reference; a null
  // parent does nothing. The node must not have a parent.
  void AttachTo(VornBaseNode* parent);
  // Unlinks the node from its parent and drops the link's reference.
  void Detach();
  // Calls each child's BindChildren with the matching child of `twin`.
  virtual void BindChildren(VornBaseNode* twin);

  VornBaseNode* Parent() const { return parent_; }
  VornBaseNode* FirstChild() const { return firstChild_; }
  VornBaseNode* NextSibling() const { return nextSibling_; }
  // Sets the three links as stored, taking no references (records of a
  // package, whose references the package holds).
  void SetStoredLinks(VornBaseNode* parent, VornBaseNode* firstChild, VornBaseNode* nextSibling);
  // Forgets the links without dropping references (the package's teardown).
  void ClearStoredLinks() { parent_ = firstChild_ = nextSibling_ = nullptr; }
  void SetNextSibling(VornBaseNode* next) { nextSibling_ = next; }
  void SetParent(VornBaseNode* parent) { parent_ = parent; }

 private:
  VornBaseNode* parent_ = nullptr;
  VornBaseNode* firstChild_ = nullptr;
  VornBaseNode* nextSibling_ = nullptr;
};

class VornObject : public VornBaseNode {
 public:
  static constexpr uint32_t kFlagHidden = 0x2;
  static constexpr uint32_t kFlagPaletteTree = 0x20;

  VornObject();
  explicit VornObject(uint32_t nameHash);
  // Copies the node's own state; with the clone switch on, every child is
  // cloned and attached to the copy as well.
  VornObject(const VornObject& other);
  ~VornObject() override;

  VornUnknown* Clone() const override { return new VornObject(*this); }
  bool IsType(uint32_t typeHash) const override { return typeHash == kTypeVornObject || VornBaseNode::IsType(typeHash); }
  uint32_t GetType() const override { return kTypeVornObject; }
  void BindChildren(VornBaseNode* twin) override;

  // world = local x the parent's world (local at a root); with `recurse`,
  // the same for every child that is not hidden.
  void UpdateWorldMatrix(bool recurse);
  // flags = (flags & ~clearMask) | setBits on the node and all descendants.
  void SetFlagsRecursive(uint32_t clearMask, uint32_t setBits);
  // Sets the inherited context word and hands it down: children of a node
  // whose renderable is a skinned mesh are handed 0.
  void HandDownContext(uint32_t value);

  // The renderable holds one reference; setting one releases the old.
  void SetRenderable(VornUnknown* renderable);
  VornUnknown* Renderable() const { return renderable_; }

  float local[16];
  float world[16];
  float halfExtents[3] = {0, 0, 0};
  float radius = 0;
  float centre[3] = {0, 0, 0};
  uint32_t userWord = 0;
  uint32_t runtimeWord = 0;
  uint32_t renderMask = 1;
  uint32_t flags = 0;
  uint32_t packedWord = 0;
  uint32_t contextWord = 0;
  // The twin a copy was last bound to (BindChildren), or null.
  VornBaseNode* boundTwin = nullptr;

  static int32_t LiveCount();
  // While true (the default) a copy clones the whole subtree.
  static bool& CloneChildren();
  // The scene-wide default context word handed to attached templates.
  static uint32_t& DefaultContextWord();

 private:
  VornUnknown* renderable_ = nullptr;
};

class VornMesh : public VornUnknown {
 public:
  bool IsType(uint32_t typeHash) const override { return typeHash == kTypeVornMesh || VornUnknown::IsType(typeHash); }
  uint32_t GetType() const override { return kTypeVornMesh; }
};

class VornSkinMesh : public VornMesh {
 public:
  bool IsType(uint32_t typeHash) const override { return typeHash == kTypeVornSkinMesh || VornMesh::IsType(typeHash); }
  uint32_t GetType() const override { return kTypeVornSkinMesh; }
};

class VornPaletteMesh : public VornMesh {
 public:
  bool IsType(uint32_t typeHash) const override {
    return typeHash == kTypeVornPaletteMesh || VornMesh::IsType(typeHash);
  }
  uint32_t GetType() const override { return kTypeVornPaletteMesh; }
};
