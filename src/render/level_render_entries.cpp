// The level render's entries, their drawable nodes and visibility-test
// records, the searches over them, the deferred releases, the occluder nodes
// and the queueing of the drawn entries.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "core/memory/mem_alloc.h"
#include "render/level_render.h"
#include "render/renderer.h"
#include "render/scene_node.h"
#include "render/vorn_mesh.h"
#include "render/water_effect.h"

namespace {

// The largest finite float, stored as a position that no placed object can really have.
constexpr float kFarAway = 3.4028235e38f;
// Counts creations only: removing or freeing a record does not lower it, unlike RecordCount, which
// walks the present list.
uint32_t g_records_created = 0;

// A node is drawn when it has none of culled, hidden, excluded and
// ancestor-hidden.
constexpr uint32_t kNotDrawnBits =
    VornObject::kFlagExcluded | VornObject::kFlagHidden | VornObject::kFlagExcludedOther |
    VornObject::kFlagAncestorHidden;
// The two culling bits without the hidden ones. EntryHasVisibleNode and the single-node check in
// DrawVisibleEntries use this set, so a hidden node does not count as culled there.
constexpr uint32_t kCulledBits = VornObject::kFlagExcluded | VornObject::kFlagExcludedOther;

}  // namespace

CLevelRender& CLevelRender::Get() {
  static CLevelRender render;
  return render;
}

// Both history slots start with identity matrices and vectors of 1, so a slot read before its
// first save still holds usable values. The loops take each array by reference, which makes
// `sizeof m` the whole 64 bytes rather than a pointer's size.
CLevelRender::CLevelRender() {
  for (auto& m : matrices_) {
    std::memset(m, 0, sizeof m);
    m[0] = m[5] = m[10] = m[15] = 1.0f;
  }
  for (auto& v : vectors_)
    for (float& f : v) f = 1.0f;
}

uint32_t CLevelRender::RecordsEverCreated() { return g_records_created; }

// Removed records count too for as long as they stay linked.
uint32_t CLevelRender::RecordCount() const {
  uint32_t n = 0;
  for (const VisibilityTestRecord* r = records_head_; r != nullptr; r = r->next) ++n;
  return n;
}

// Grows the array by doubling: capacity goes 0, 4, 8, 16, so the ninth node moves eight pointers
// into a block of 16. No reference is taken, so the pointers are good only while the entry's
// object keeps its subtree alive.
void CLevelRender::AppendNode(LevelRenderEntry& entry, VornObject* node) {
  if (entry.node_count == entry.node_capacity) {
    const int32_t capacity = entry.node_capacity == 0 ? 4 : entry.node_capacity * 2;
    auto** grown = static_cast<VornObject**>(MemAlloc(sizeof(VornObject*) * static_cast<size_t>(capacity)));
    if (entry.nodes != nullptr) {
      std::memcpy(grown, entry.nodes, sizeof(VornObject*) * static_cast<size_t>(entry.node_count));
      MemFree(entry.nodes);
    }
    entry.nodes = grown;
    entry.node_capacity = capacity;
  }
  entry.nodes[entry.node_count++] = node;
}

// Makes a record, takes one reference on its node and links it into the list. Group records go in
// at the head and per-node records at the tail, so a walk from the head meets all groups first;
// FindVisibilityRecord depends on that order.
VisibilityTestRecord* CLevelRender::CreateVisibilityRecord(VornObject* node, bool per_node,
                                                           VisibilityTestRecord* partner) {
  if (test_box_ == nullptr) CreateVisibilityGeometry();
  void* block = MemAlloc(sizeof(VisibilityTestRecord));
  auto* record = new (block) VisibilityTestRecord;
  record->node = node;
  if (node != nullptr) node->AddRef();
  record->partner = partner;
  // The link is set on both sides, because removal and freeing clear the other record's pointer
  // through it.
  if (partner != nullptr) partner->partner = record;
  record->test_index = next_test_index_++;
  // 0xA4 is kVisibleRunHold, kCreated and kPending with a visible run of 0; a per-node record
  // starts as 0xB4.
  record->flags = 0xA4u | (per_node ? VisibilityTestRecord::kPerNode : 0u);
  record->visible_pixels = 0;
  if (per_node) {
    record->prev = records_tail_;
    if (records_tail_ != nullptr) records_tail_->next = record;
    records_tail_ = record;
    if (records_head_ == nullptr) records_head_ = record;
  } else {
    record->next = records_head_;
    if (records_head_ != nullptr) records_head_->prev = record;
    records_head_ = record;
    if (records_tail_ == nullptr) records_tail_ = record;
  }
  ++g_records_created;
  return record;
}

// Mends the neighbours, or the head or tail when there is none. The node's reference, the partner
// link and the memory stay as they are and remain the caller's to deal with.
void CLevelRender::UnlinkRecord(VisibilityTestRecord* record) {
  if (record->prev != nullptr) record->prev->next = record->next;
  else records_head_ = record->next;
  if (record->next != nullptr) record->next->prev = record->prev;
  else records_tail_ = record->prev;
  record->next = record->prev = nullptr;
}

void CLevelRender::ClearVisibilityRecords() {
  VisibilityTestRecord* record = records_head_;
  while (record != nullptr) {
    VisibilityTestRecord* next = record->next;
    // Cleared before this record is freed, so that the partner, reached later in the walk, does
    // not write through a pointer to freed memory.
    if (record->partner != nullptr) record->partner->partner = nullptr;
    if (record->node != nullptr) record->node->Release();
    // The record was built by placement new in a MemAlloc block, so it is destroyed by hand and
    // given back with MemFree, not delete.
    record->~VisibilityTestRecord();
    MemFree(record);
    record = next;
  }
  records_head_ = records_tail_ = nullptr;
}

// Walks the subtree parent first and appends each node whose mesh carries kFlagDisabled. With
// kSingleNode only the first such node gets a record, as the group's partner, and without a group
// none does; otherwise each gets an unpartnered record. The first node found becomes nodes[0],
// whose culled bits then stand for the whole entry.
void CLevelRender::CollectEntryNodes(LevelRenderEntry& entry, VornObject* node, VisibilityTestRecord* group) {
  if (node == nullptr) return;
  const VornMesh* mesh = node->Renderable();
  if (mesh != nullptr && (mesh->flags & VornMesh::kFlagDisabled) != 0) {
    AppendNode(entry, node);
    if (entry.flags & LevelRenderEntry::kSingleNode) {
      if (group != nullptr && group->partner == nullptr) CreateVisibilityRecord(node, true, group);
    } else {
      CreateVisibilityRecord(node, true, nullptr);
    }
  }
  for (VornBaseNode* child = node->FirstChild(); child != nullptr; child = child->NextSibling())
    if (child->IsType(kTypeVornObject)) CollectEntryNodes(entry, static_cast<VornObject*>(child), group);
}

bool CLevelRender::AddObject(VornObject* object, uint32_t flags) {
  if (object == nullptr) return false;
  // Tested before the reference is taken, so a refused object is left exactly as it came.
  if (entries_ == nullptr || entry_count_ >= kEntryCapacity) {
    LOG_ERROR(logcat::kRender, "level render: object %08X refused: %s", object->NameHash(),
              entries_ == nullptr ? "the level render is not set up" : "all 8,192 entries are in use");
    return false;
  }
  object->AddRef();
  // A slot past the ones made so far is made here; a slot made before is
  // made afresh.
  LevelRenderEntry& entry = *new (&entries_[entry_count_++]) LevelRenderEntry{};
  entries_made_ = std::max(entries_made_, entry_count_);
  entry.object = object;
  entry.light_set = 0;
  // State bits a caller passes by mistake are dropped; with kRemoved set, for one, the new entry
  // would be passed over by every search for a live entry.
  entry.flags = flags & ~(LevelRenderEntry::kDrawn | LevelRenderEntry::kInShadow | LevelRenderEntry::kRemoved);
  if (flags & LevelRenderEntry::kSingleNode) {
    for (float& p : entry.light_test_position) p = kFarAway;
  } else {
    for (int i = 0; i < 3; ++i) entry.light_test_position[i] = object->world.m[12 + i];
  }
  VisibilityTestRecord* group = nullptr;
  if (flags & LevelRenderEntry::kGroupTest) {
    // Made before the nodes are collected, since CollectEntryNodes needs the group to partner it
    // with the first drawable node.
    group = CreateVisibilityRecord(object, false, nullptr);
    if (flags & LevelRenderEntry::kNoRunHold) group->flags &= ~VisibilityTestRecord::kVisibleRunHold;
  }
  CollectEntryNodes(entry, object, group);
  if (const CRenderer* renderer = GetRenderer())
    for (int i = 0; i < 3; ++i) entry.light_direction[i] = renderer->SunDirection()[i];
  if (object->flags & kWaterNodeFlag) ++CWater::Get().waterObjectCount;
  return true;
}

// Both lists hold pointers into the entry array, so a removed entry has to leave them at once. The
// last pointer fills the gap, which changes the order, and the index stays put so that the moved
// pointer is checked as well.
void CLevelRender::RemoveFromVisible(const LevelRenderEntry* entry) {
  for (uint32_t i = 0; i < visible_count_;) {
    if (visible_[i] == entry) {
      visible_[i] = visible_[--visible_count_];
    } else {
      ++i;
    }
  }
  for (uint32_t i = 0; i < lit_count_;) {
    if (lit_[i] == entry) {
      lit_[i] = lit_[--lit_count_];
    } else {
      ++i;
    }
  }
}

// Only flags the entry: its slot, node array and object reference are kept here. An object added
// twice has two entries, and each call removes one.
bool CLevelRender::RemoveObject(VornObject* object) {
  for (uint32_t i = 0; i < entry_count_; ++i) {
    LevelRenderEntry& entry = entries_[i];
    if (entry.object != object || (entry.flags & LevelRenderEntry::kRemoved)) continue;
    entry.flags |= LevelRenderEntry::kRemoved;
    if ((entry.flags & LevelRenderEntry::kGroupTest) || entry.node_count > 0) {
      RemoveVisibilityRecords(object);
      // The per-node records of the drawable nodes go as well, so that no
      // removed object's nodes stay tested (and held) until the level ends.
      for (int32_t n = 0; n < entry.node_count; ++n)
        while (RemoveVisibilityRecords(entry.nodes[n])) {
        }
    }
    RemoveFromVisible(&entry);
    return true;
  }
  return false;
}

namespace {
// Drops the node's reference but leaves the record linked, so a walk over the list can go on from
// it. The null node also keeps later searches by node from matching it.
void MarkRecordRemoved(VisibilityTestRecord* record) {
  record->flags |= VisibilityTestRecord::kRemoved;
  if (record->node != nullptr) record->node->Release();
  record->node = nullptr;
}
}  // namespace

// Unpartnered records of the node are marked and the walk continues; the first partnered one ends
// it with true. False therefore means the end of the list was reached, not that nothing was
// removed.
bool CLevelRender::RemoveVisibilityRecords(VornObject* node) {
  for (VisibilityTestRecord* r = records_head_; r != nullptr; r = r->next) {
    if (r->node != node || r->IsRemoved()) continue;
    MarkRecordRemoved(r);
    VisibilityTestRecord* partner = r->partner;
    if (partner == nullptr) continue;
    // Both links go, so that neither record points at the other once one
    // of them is freed.
    partner->partner = nullptr;
    r->partner = nullptr;
    // Removing a group takes its per-node partner along, while removing the per-node record only
    // unlinks the group, which stays live.
    if (!r->IsPerNode() && !partner->IsRemoved()) MarkRecordRemoved(partner);
    return true;
  }
  return false;
}

// When a node has both a group and a per-node record, the group is returned, as it lies nearer the
// head.
VisibilityTestRecord* CLevelRender::FindVisibilityRecord(const VornObject* node) const {
  for (VisibilityTestRecord* r = records_head_; r != nullptr; r = r->next)
    if (r->node == node && !r->IsRemoved()) return r;
  return nullptr;
}

// Acts only on a node with a live group record. The group and its partner get kAlwaysVisible and a
// visible run of 10, replacing the old run: flags of 0xA4 become 0xAE4.
void CLevelRender::MarkEntryDynamic(VornObject* node) {
  VisibilityTestRecord* record = FindVisibilityRecord(node);
  if (record == nullptr || record->IsPerNode()) return;
  constexpr uint32_t kHeld = VisibilityTestRecord::kAlwaysVisible | (10u << VisibilityTestRecord::kRunShift);
  record->flags = (record->flags & 0xFFu & ~VisibilityTestRecord::kAlwaysVisible) | kHeld;
  if (VisibilityTestRecord* partner = record->partner) partner->flags = (partner->flags & 0xFFu) | kHeld;
}

void CLevelRender::RefreshEntryNodes(VornObject* object) {
  for (uint32_t i = 0; i < entry_count_; ++i) {
    LevelRenderEntry& entry = entries_[i];
    if (entry.object != object || (entry.flags & LevelRenderEntry::kRemoved)) continue;
    VisibilityTestRecord* group = FindVisibilityRecord(object);
    // An object that is drawable itself but has no group test yields its per-node record here,
    // which must not be taken for a group.
    if (group != nullptr && group->IsPerNode()) group = nullptr;
    MemFree(entry.nodes);
    entry.nodes = nullptr;
    entry.node_count = entry.node_capacity = 0;
    CollectEntryNodes(entry, object, group);
    return;
  }
}

// Climbs from each listed node towards the object and drops the node if `node` is on the way. The
// object itself is never compared, so passing it as `node` drops nothing. The result says that a
// live entry was found, even if no node left it. The listed nodes are read without references, so
// call this before the subtree is freed.
bool CLevelRender::RemoveSubtreeFromEntry(VornObject* object, VornObject* node) {
  for (uint32_t i = 0; i < entry_count_; ++i) {
    LevelRenderEntry& entry = entries_[i];
    if (entry.object != object || (entry.flags & LevelRenderEntry::kRemoved)) continue;
    for (int32_t n = 0; n < entry.node_count;) {
      bool below = false;
      for (VornBaseNode* p = entry.nodes[n]; p != nullptr && p != object; p = p->Parent())
        if (p == node) {
          below = true;
          break;
        }
      if (below) {
        entry.nodes[n] = entry.nodes[--entry.node_count];
      } else {
        ++n;
      }
    }
    return true;
  }
  return false;
}

// Depth first, parent before children, so among equal names the first in that order wins. A child
// of another type is skipped with everything below it.
VornObject* CLevelRender::FindNodeInSubtree(VornObject* node, uint32_t name_hash) {
  if (node == nullptr) return nullptr;
  if (node->NameHash() == name_hash) return node;
  for (VornBaseNode* child = node->FirstChild(); child != nullptr; child = child->NextSibling())
    if (child->IsType(kTypeVornObject))
      if (VornObject* hit = FindNodeInSubtree(static_cast<VornObject*>(child), name_hash)) return hit;
  return nullptr;
}

VornObject* CLevelRender::FindNodeByName(VornObject* root, uint32_t name_hash) const {
  if (root != nullptr) return FindNodeInSubtree(root, name_hash);
  for (uint32_t i = 0; i < entry_count_; ++i)
    if (VornObject* hit = FindNodeInSubtree(entries_[i].object, name_hash)) return hit;
  return nullptr;
}

// All bits of the mask must be set on one node; a mask of 0 matches the starting node.
VornObject* CLevelRender::FindNodeWithFlags(VornObject* node, uint32_t mask) {
  if (node == nullptr) return nullptr;
  if ((node->flags & mask) == mask) return node;
  for (VornBaseNode* child = node->FirstChild(); child != nullptr; child = child->NextSibling())
    if (child->IsType(kTypeVornObject))
      if (VornObject* hit = FindNodeWithFlags(static_cast<VornObject*>(child), mask)) return hit;
  return nullptr;
}

// The result tells whether `out` holds anything, including what was in it before the call, so pass
// an empty vector to learn about this subtree alone.
bool CLevelRender::CollectNodesWithFlags(VornObject* root, uint32_t flags, std::vector<VornObject*>& out) {
  if (root == nullptr) return !out.empty();
  if ((root->flags & flags) == flags) {
    out.push_back(root);
    return true;
  }
  for (VornBaseNode* child = root->FirstChild(); child != nullptr; child = child->NextSibling())
    if (child->IsType(kTypeVornObject)) CollectNodesWithFlags(static_cast<VornObject*>(child), flags, out);
  return !out.empty();
}

void CLevelRender::DeferRelease(VornObject* object) {
  if (object == nullptr) return;
  deferred_.push_back(Deferred{object, kDeferFrames});
}

void CLevelRender::UpdateDeferredReleases() {
  for (size_t i = 0; i < deferred_.size();) {
    // An object deferred with 3 counts 2, 1, 0 and is released in the third call.
    if (--deferred_[i].frames <= 0) {
      VornObject* object = deferred_[i].object;
      // Taken off the list before the release, so the list no longer names the object while its
      // release runs. The index stays, as the next element has moved into this place.
      deferred_.erase(deferred_.begin() + static_cast<std::ptrdiff_t>(i));
      object->Release();
    } else {
      ++i;
    }
  }
}

bool CLevelRender::AddOccluderNode(VornObject* node) {
  if (node == nullptr) return false;
  node->SetHidden(true);
  node->AddRef();
  occluder_nodes_.push_back(node);
  return false;
}

// Looks at culling only, so a hidden node still counts as visible. An entry without drawable nodes
// gives false, even if its object draws meshes of its own.
bool CLevelRender::EntryHasVisibleNode(const LevelRenderEntry& entry) {
  if (entry.node_count == 0) return false;
  if (entry.flags & LevelRenderEntry::kSingleNode) return (entry.nodes[0]->flags & kCulledBits) == 0;
  for (int32_t i = 0; i < entry.node_count; ++i)
    if ((entry.nodes[i]->flags & kCulledBits) == 0) return true;
  return false;
}

bool PointInBox(const Matrix44& world, const Vector3& centre, const Vector3& half, const float point[3], float margin) {
  const float* m = world.m;
  // The box centre taken into world space, with the translation in elements 12 to 14.
  const float c[3] = {centre.x * m[0] + centre.y * m[4] + centre.z * m[8] + m[12],
                      centre.x * m[1] + centre.y * m[5] + centre.z * m[9] + m[13],
                      centre.x * m[2] + centre.y * m[6] + centre.z * m[10] + m[14]};
  const float d[3] = {point[0] - c[0], point[1] - c[1], point[2] - c[2]};
  const float extent[3] = {half.x, half.y, half.z};
  for (int axis = 0; axis < 3; ++axis) {
    const float* row = world.Row(axis);
    const float length = std::sqrt(row[0] * row[0] + row[1] * row[1] + row[2] * row[2]);
    // An axis scaled to nothing has no direction to measure along and would divide by zero, so the
    // point counts as outside.
    if (length <= 0.0f) return false;
    // The distance along the axis and the face's distance, both in world units.
    const float along = (d[0] * row[0] + d[1] * row[1] + d[2] * row[2]) / length;
    // With an axis row of (2, 0, 0), a half extent of 1 and a margin of 0.5, the limit is 2.5: a
    // point 2.4 units away along x passes, one at 2.6 fails. The margin is not scaled with the
    // box.
    if (std::fabs(along) > extent[axis] * length + margin) return false;
  }
  return true;
}

void CLevelRender::SetRecordNodesCulled(bool culled) {
  for (VisibilityTestRecord* r = records_head_; r != nullptr; r = r->next) {
    if ((r->flags & VisibilityTestRecord::kLeftOut) || r->node == nullptr) continue;
    if (culled) r->node->flags |= VornObject::kFlagExcluded;
    else r->node->flags &= ~VornObject::kFlagExcluded;
  }
}

// Sets every live record pending and shows its node, so nothing stays culled by an earlier result.
// Only kFlagExcluded is cleared; hidden nodes stay hidden.
void CLevelRender::BeginVisibilityFrame() {
  for (VisibilityTestRecord* r = records_head_; r != nullptr; r = r->next) {
    if (r->IsRemoved()) continue;
    r->flags |= VisibilityTestRecord::kPending;
    if (r->node != nullptr) r->node->flags &= ~VornObject::kFlagExcluded;
  }
}

void CLevelRender::ReleaseEntries() {
  for (uint32_t i = 0; i < entry_count_; ++i) {
    LevelRenderEntry& entry = entries_[i];
    if (entry.object != nullptr) entry.object->Release();
    MemFree(entry.nodes);
    // Clears the freed pointers, because AddObject builds a new entry over the slot without
    // releasing what it held.
    entry = LevelRenderEntry{};
  }
  entry_count_ = visible_count_ = lit_count_ = 0;
}

void CLevelRender::DrawVisibleEntries() {
  CRenderer* renderer = GetRenderer();
  if (renderer == nullptr) return;
  for (uint32_t i = 0; i < visible_count_; ++i) {
    LevelRenderEntry& entry = *visible_[i];
    VornObject* object = entry.object;
    if (object == nullptr || (object->flags & VornObject::kFlagHidden)) continue;
    // The renderer takes the light set and direction as current state, so both are set before
    // anything of this entry is drawn.
    renderer->SetLightSetIndex(entry.light_set);
    renderer->SetLightDirection(entry.light_direction);
    // Draws the meshes that the object's own walk covers; the loop below draws the listed nodes. A
    // culled object skips only this call, and its nodes are still judged by their own flags.
    if ((object->flags & kNotDrawnBits) == 0) object->Render(0);
    for (int32_t n = 0; n < entry.node_count; ++n) {
      // A single-node entry has a test for its first node at most, so that node's culled bits
      // decide for all of them, while each node's own flags can still leave it out.
      const VornObject* witness = (entry.flags & LevelRenderEntry::kSingleNode) ? entry.nodes[0] : entry.nodes[n];
      VornObject* node = entry.nodes[n];
      if ((witness->flags & kCulledBits) != 0 || (node->flags & kNotDrawnBits) != 0) continue;
      if (VornMesh* mesh = node->Renderable()) mesh->Draw(node, 0);
    }
  }
}
