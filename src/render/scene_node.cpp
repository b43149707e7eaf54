#include "render/scene_node.h"

#include <cstring>

#include "core/memory/mem_alloc.h"

namespace {

int32_t g_liveObjects = 0;

constexpr float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// out = a x b, row vectors: a applies first.
void Multiply(const float* a, const float* b, float* out) {
  float r[16];
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      float sum = a[i * 4] * b[j];
      sum = sum + a[i * 4 + 1] * b[4 + j];
      sum = sum + a[i * 4 + 2] * b[8 + j];
      sum = sum + a[i * 4 + 3] * b[12 + j];
      r[i * 4 + j] = sum;
    }
  }
  std::memcpy(out, r, sizeof r);
}

// Drops the references a chain of siblings holds, starting at `node`: a node
// that dies takes the rest of the chain with it (its own destructor walks on).
void ReleaseChain(VornBaseNode* node) {
  while (node) {
    VornBaseNode* next = node->NextSibling();
    if (node->RefCount() <= 1 && !node->InImage()) {
      node->Release();
      return;
    }
    node->Release();
    node->SetParent(nullptr);
    node->SetNextSibling(nullptr);
    node = next;
  }
}

}  // namespace

void* VornUnknown::operator new(size_t size) { return MemAlloc(size); }
void VornUnknown::operator delete(void* block) { MemFree(block); }

int32_t VornUnknown::Release() {
  const int32_t left = --refs_;
  if (left <= 0 && !inImage_) {
    delete this;
    return 0;
  }
  return left;
}

VornBaseNode::~VornBaseNode() {
  VornBaseNode* child = firstChild_;
  VornBaseNode* next = nextSibling_;
  firstChild_ = nullptr;
  nextSibling_ = nullptr;
  ReleaseChain(child);
  ReleaseChain(next);
}

void VornBaseNode::AttachTo(VornBaseNode* parent) {
  if (!parent) return;
  parent_ = parent;
  if (!parent->firstChild_) {
    parent->firstChild_ = this;
  } else {
    VornBaseNode* last = parent->firstChild_;
    while (last->nextSibling_) last = last->nextSibling_;
    last->nextSibling_ = this;
  }
  AddRef();
}

void VornBaseNode::Detach() {
  VornBaseNode* parent = parent_;
  if (!parent) return;
  if (parent->firstChild_ == this) {
    parent->firstChild_ = nextSibling_;
  } else {
    for (VornBaseNode* n = parent->firstChild_; n; n = n->nextSibling_) {
      if (n->nextSibling_ == this) {
        n->nextSibling_ = nextSibling_;
        break;
      }
    }
  }
  parent_ = nullptr;
  nextSibling_ = nullptr;
  Release();
}

void VornBaseNode::BindChildren(VornBaseNode* twin) {
  VornBaseNode* partner = twin ? twin->firstChild_ : nullptr;
  for (VornBaseNode* child = firstChild_; child; child = child->nextSibling_) {
    child->BindChildren(partner);
    if (partner) partner = partner->nextSibling_;
  }
}

void VornBaseNode::SetStoredLinks(VornBaseNode* parent, VornBaseNode* firstChild, VornBaseNode* nextSibling) {
  parent_ = parent;
  firstChild_ = firstChild;
  nextSibling_ = nextSibling;
}

VornObject::VornObject() : VornObject(0u) {}

VornObject::VornObject(uint32_t nameHash) {
  SetNameHash(nameHash);
  std::memcpy(local, kIdentity, sizeof local);
  std::memcpy(world, kIdentity, sizeof world);
  contextWord = DefaultContextWord();
  ++g_liveObjects;
}

VornObject::VornObject(const VornObject& other) : VornBaseNode(other) {
  std::memcpy(local, other.local, sizeof local);
  std::memcpy(world, other.world, sizeof world);
  std::memcpy(halfExtents, other.halfExtents, sizeof halfExtents);
  radius = other.radius;
  std::memcpy(centre, other.centre, sizeof centre);
  userWord = other.userWord;
  renderMask = other.renderMask;
  flags = other.flags & ~(0x1u | 0x8u);
  packedWord = other.packedWord;
  contextWord = other.contextWord;
  SetRenderable(other.renderable_);
  ++g_liveObjects;
  if (CloneChildren()) {
    for (VornBaseNode* child = other.FirstChild(); child; child = child->NextSibling()) {
      auto* copy = static_cast<VornBaseNode*>(child->Clone());
      if (!copy) continue;
      copy->AttachTo(this);
      copy->Release();
    }
  }
}

VornObject::~VornObject() {
  SetRenderable(nullptr);
  --g_liveObjects;
}

void VornObject::BindChildren(VornBaseNode* twin) {
  boundTwin = twin;
  VornBaseNode::BindChildren(twin);
}

void VornObject::SetRenderable(VornUnknown* renderable) {
  if (renderable) renderable->AddRef();
  if (renderable_) renderable_->Release();
  renderable_ = renderable;
}

void VornObject::UpdateWorldMatrix(bool recurse) {
  auto* parent = Parent() && Parent()->IsType(kTypeVornObject) ? static_cast<VornObject*>(Parent()) : nullptr;
  if (parent) {
    Multiply(local, parent->world, world);
  } else {
    std::memcpy(world, local, sizeof world);
  }
  if (!recurse) return;
  for (VornBaseNode* child = FirstChild(); child; child = child->NextSibling()) {
    if (!child->IsType(kTypeVornObject)) continue;
    auto* node = static_cast<VornObject*>(child);
    if (!(node->flags & kFlagHidden)) node->UpdateWorldMatrix(true);
  }
}

void VornObject::SetFlagsRecursive(uint32_t clearMask, uint32_t setBits) {
  flags = (flags & ~clearMask) | setBits;
  for (VornBaseNode* child = FirstChild(); child; child = child->NextSibling()) {
    if (child->IsType(kTypeVornObject)) static_cast<VornObject*>(child)->SetFlagsRecursive(clearMask, setBits);
  }
}

void VornObject::HandDownContext(uint32_t value) {
  contextWord = value;
  const uint32_t handed = renderable_ && renderable_->IsType(kTypeVornSkinMesh) ? 0 : value;
  for (VornBaseNode* child = FirstChild(); child; child = child->NextSibling()) {
    if (child->IsType(kTypeVornObject)) static_cast<VornObject*>(child)->HandDownContext(handed);
  }
}

int32_t VornObject::LiveCount() { return g_liveObjects; }

bool& VornObject::CloneChildren() {
  static bool cloneChildren = true;
  return cloneChildren;
}

uint32_t& VornObject::DefaultContextWord() {
  static uint32_t word = 0;
  return word;
}
