/*
 * Keeps the tree's links and the reference counts behind them in step. Attaching, detaching and
 * replacing relink nodes and move one reference per link, while destruction drops what a node's
 * child and sibling links held through one shared work list. Searches and collection walk the same
 * links without changing them. Link edits raise the shared generation, so results cached against
 * it expire.
 */
#include "render/scene_node.h"

#include <vector>

#include "core/debug/log.h"

namespace {

// Sibling chains whose references destroyed nodes still have to drop. A
// destroyed node queues its child chain on top of its sibling chain, and the
// outermost destruction takes the chains last in, first out: the order in
// which nested destructions would drop them, without one level of nesting
// per deleted sibling.
struct ChainWork {
  std::vector<VornBaseNode*> chains;
  bool draining = false;
};

ChainWork& Work() {
  static ChainWork work;
  return work;
}

// Drops the references a chain of siblings holds, starting at `node`: a node
// that dies ends this chain (its own destruction queues the rest); a node
// that survives becomes a detached root.
void ReleaseChain(VornBaseNode* node) {
  while (node) {
    VornBaseNode* next = node->NextSibling();
    if (node->RefCount() <= 1 && !node->InImage()) {
      node->Release();
      // The node's destructor has queued its sibling chain, so going on to next would drop that
      // reference twice.
      return;
    }
    node->Release();
    node->SetParent(nullptr);
    node->SetNextSibling(nullptr);
    node = next;
  }
}

}  // namespace

VornBaseNode::~VornBaseNode() {
  ++linkGeneration_;
  VornBaseNode* child = firstChild_;
  VornBaseNode* next = nextSibling_;
  firstChild_ = nullptr;
  nextSibling_ = nullptr;
  if (!child && !next) return;
  ChainWork& work = Work();
  // The child chain is pushed last and so popped first: with child C and sibling S, C's whole
  // chain goes before S.
  if (next) work.chains.push_back(next);
  if (child) work.chains.push_back(child);
  if (work.draining) return;
  work.draining = true;
  while (!work.chains.empty()) {
    VornBaseNode* chain = work.chains.back();
    work.chains.pop_back();
    ReleaseChain(chain);
  }
  work.draining = false;
}

void VornBaseNode::AttachTo(VornBaseNode* parent) {
  if (!parent) return;
  if (parent_) {
    LOG_ERROR(logcat::kRender, "node 0x%08X already has a parent (0x%08X); attach to 0x%08X refused",
              NameHash(), parent_->NameHash(), parent->NameHash());
    return;
  }
  ++linkGeneration_;
  parent_ = parent;
  // This node's own nextSibling_ is left as it stands, which ReplaceWith relies on to splice in
  // the rest of a list.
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
  ++linkGeneration_;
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
  // Cleared before Release, since a destructor that still saw the sibling would drop a reference
  // the list now owns.
  nextSibling_ = nullptr;
  Release();
}

void VornBaseNode::BindChildren(VornBaseNode* twin) {
  VornBaseNode* partner = twin ? twin->firstChild_ : nullptr;
  for (VornBaseNode* child = firstChild_; child; child = child->nextSibling_) {
    child->Bind(partner);
    if (partner) partner = partner->nextSibling_;
  }
}

void VornBaseNode::CloneChildrenOf(const VornBaseNode& source) {
  for (VornBaseNode* child = source.firstChild_; child; child = child->nextSibling_) {
    auto* copy = static_cast<VornBaseNode*>(child->Clone());
    if (!copy) continue;
    copy->AttachTo(this);
    // The clone's count of 1 became 2 in AttachTo; this brings it back to 1, held by the list
    // link.
    copy->Release();
  }
}

void VornBaseNode::ReplaceWith(VornBaseNode* other) {
  if (!other || other == this || other->parent_) {
    LOG_ERROR(logcat::kRender, "node 0x%08X cannot take the place of node 0x%08X",
              other ? other->NameHash() : 0, NameHash());
    return;
  }
  while (VornBaseNode* child = firstChild_) {
    // Detach drops the list's reference, so this extra one keeps the child alive until other holds
    // it.
    child->AddRef();
    child->Detach();
    child->AttachTo(other);
    child->Release();
  }
  if (VornBaseNode* parent = parent_) {
    ++linkGeneration_;
    other->nextSibling_ = nextSibling_;
    // Cutting the list here makes this node the last one, so AttachTo puts other right after it:
    // A, this, B becomes A, this, other, B, and Detach then leaves A, other, B.
    nextSibling_ = nullptr;
    other->AttachTo(parent);
    Detach();
  }
}

VornBaseNode* VornBaseNode::FindChildByNameHash(uint32_t hash) const {
  if (hash == 0) return nullptr;
  for (VornBaseNode* child = firstChild_; child; child = child->nextSibling_) {
    if (child->NameHash() == hash) return child;
  }
  return nullptr;
}

VornBaseNode* VornBaseNode::FindByNameHash(uint32_t hash) const {
  if (hash == 0) return nullptr;
  for (VornBaseNode* n = const_cast<VornBaseNode*>(this)->DeepestFirstDescendant(); n;
       n = n->PostOrderSuccessor()) {
    if (n->NameHash() == hash) return n;
  }
  return nullptr;
}

void VornBaseNode::CollectByType(uint32_t hash, VornBaseNode** out, int32_t capacity, int32_t* count) {
  VornBaseNode* n = this;
  while (n) {
    // Slots go by visit position, so non-matching nodes leave null gaps; count goes on rising past
    // capacity, and with a null out the walk only counts.
    if (out && *count < capacity) out[*count] = n->IsType(hash) ? n : nullptr;
    ++*count;
    if (n->firstChild_) {
      n = n->firstChild_;
      continue;
    }
    while (n && n != this && !n->nextSibling_) n = n->parent_;
    n = !n || n == this ? nullptr : n->nextSibling_;
  }
}

VornBaseNode* VornBaseNode::LastSibling() {
  VornBaseNode* n = this;
  while (n->nextSibling_) n = n->nextSibling_;
  return n;
}

VornBaseNode* VornBaseNode::DeepestFirstDescendant() {
  VornBaseNode* n = this;
  while (n->firstChild_) n = n->firstChild_;
  return n;
}

VornBaseNode* VornBaseNode::TopmostAncestor() {
  VornBaseNode* n = this;
  while (n->parent_) n = n->parent_;
  return n;
}

VornBaseNode* VornBaseNode::PostOrderSuccessor() const {
  // A sibling's subtree comes before the parent: for P with children A and B, B holding C, the
  // order is A, C, B, P.
  if (nextSibling_) return nextSibling_->DeepestFirstDescendant();
  return parent_;
}

void VornBaseNode::SetStoredLinks(VornBaseNode* parent, VornBaseNode* firstChild, VornBaseNode* nextSibling) {
  parent_ = parent;
  firstChild_ = firstChild;
  nextSibling_ = nextSibling;
  ++linkGeneration_;
}
