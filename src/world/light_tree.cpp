/*
 * Turns a light tree image into arrays, finds the lights whose boxes may reach a sphere, and
 * builds such an image from a list of lights. Load checks the indices in the image before it marks
 * the tree loaded, so Query can follow them without checking again. Query marks the lights it
 * returns in the tree's flag words and notes them in tables shared by the whole file, which fill
 * up across queries until BeginFrame reads and empties them. The builder writes its fields in the
 * order Load reads them, so a change to one side needs the same change on the other.
 */
#include "world/light_tree.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "core/debug/call_trace.h"
#include "core/memory/mem_alloc.h"

namespace {

// The frame's bookkeeping, shared by every query.
uint32_t g_found_set[kLightTreeFoundSlots];
// The same lights as the set, packed in the order they were found, so the frame start can walk
// them without scanning empty slots. Only the first g_found_count entries count.
uint32_t g_found_list[kLightTreeFoundSlots];
uint32_t g_found_count = 0;

// 4 bytes of light reference, 1 skipped byte and 6 floats of 4 bytes: 4 + 1 + 24 = 29.
constexpr uint32_t kItemBytes = 29;
constexpr uint32_t kLeafFlag = 4;
constexpr uint32_t kLeafCountMask = 0xFFFFF;
// Bounds the flag word array, which is sized by the highest reference and not by the number of
// items: one item naming a huge light would otherwise ask for a huge array.
constexpr uint32_t kMaxLightReference = 0x7FFF;
// Ends the recursion for lights that overlap so much that splitting hardly separates them; a leaf
// at this depth may hold more than the leaf size.
constexpr int kMaxBuildDepth = 24;

// A cursor over the image. The read methods do not check the end themselves, so a caller must ask
// Has for the bytes first, unless an earlier pass has already proved them present.
class Reader {
 public:
  Reader(const uint8_t* data, uint32_t size) : data_(data), size_(size) {}
  // The sum is made in 64 bits, so a large count cannot wrap around and appear to fit.
  bool Has(uint64_t bytes) const { return position_ + bytes <= size_; }
  uint32_t U32() {
    uint32_t v = 0;
    // Building the value byte by byte gives the same result on any host byte order and needs no
    // alignment.
    for (int i = 0; i < 4; ++i) v |= uint32_t(data_[position_ + i]) << (8 * i);
    position_ += 4;
    return v;
  }
  int16_t I16() {
    const uint16_t v = static_cast<uint16_t>(data_[position_] | data_[position_ + 1] << 8);
    position_ += 2;
    return static_cast<int16_t>(v);
  }
  float F32() {
    const uint32_t bits = U32();
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
  }
  void Skip(uint32_t bytes) { position_ += bytes; }
  uint32_t Position() const { return position_; }
  uint32_t Size() const { return size_; }

 private:
  const uint8_t* data_;
  uint32_t size_;
  uint32_t position_ = 0;
};

template <class T>
T* AllocArray(uint32_t count) {
  if (count == 0) return nullptr;
  T* array = static_cast<T*>(MemAlloc(sizeof(T) * count));
  // T() also zeroes plain integers, so the light flag words start at 0.
  for (uint32_t i = 0; i < count; ++i) new (&array[i]) T();
  return array;
}

// Shared exit for a failed load: it drops whatever was allocated so far, so the holder is left
// empty at whichever step the load stopped.
bool Refuse(LightTreeHolder* tree, std::string* why, const char* reason) {
  CLightTree::Free(tree);
  if (why != nullptr) *why = reason;
  return false;
}

}  // namespace

bool CLightTree::Load(LightTreeHolder* tree, const uint8_t* data, uint32_t size, std::string* why) {
  TraceCall("CLightTree::Load");
  if (tree == nullptr) return false;
  Free(tree);
  if (data == nullptr) return Refuse(tree, why, "no file");
  Reader in(data, size);
  if (!in.Has(4) || in.U32() != kLightTreeMagic) return Refuse(tree, why, "not a light tree");
  if (!in.Has(2)) return Refuse(tree, why, "no item count");
  const int32_t n = in.I16();
  if (n < 0) return Refuse(tree, why, "negative item count");
  // Checked before allocating, so the array never outgrows what the file can fill.
  if (!in.Has(uint64_t(n) * kItemBytes)) return Refuse(tree, why, "item count past the end of the file");
  tree->item_count = n;
  tree->items = AllocArray<LightTreeItem>(static_cast<uint32_t>(n));
  uint32_t highest_light = 0;
  for (int32_t i = 0; i < n; ++i) {
    LightTreeItem& item = tree->items[i];
    item.light = in.U32();
    in.Skip(1);
    item.min_x = in.F32();
    item.max_x = in.F32();
    item.min_y = in.F32();
    item.max_y = in.F32();
    item.min_z = in.F32();
    item.max_z = in.F32();
    highest_light = std::max(highest_light, item.light);
  }
  // A level has fewer lights than a file can hold items.
  if (highest_light > kMaxLightReference) return Refuse(tree, why, "light reference out of range");
  if (!in.Has(2)) return Refuse(tree, why, "no node count");
  const int32_t m = in.I16();
  if (m < 0) return Refuse(tree, why, "negative node count");
  // Every node takes at least 8 bytes.
  if (!in.Has(uint64_t(m) * 8)) return Refuse(tree, why, "node count past the end of the file");
  tree->node_count = m;
  tree->nodes = AllocArray<LightTreeNode>(static_cast<uint32_t>(m));
  // First pass: sizes and indices; the leaves' references are counted so
  // that one array holds them all.
  const uint32_t nodes_at = in.Position();
  // Each reference took two bytes of an image whose size is a 32-bit number, so the total fits the
  // 32-bit fields it is later stored in.
  uint64_t refs = 0;
  for (int32_t i = 0; i < m; ++i) {
    if (!in.Has(8)) return Refuse(tree, why, "node past the end of the file");
    LightTreeNode& node = tree->nodes[i];
    node.flags = in.U32();
    node.split = in.F32();
    if (node.IsLeaf()) {
      // The count sits above the three flag bits: flags 0x14 has bit 2 set for a leaf, and 0x14 >>
      // 3 gives 2 items.
      const uint32_t count = (node.flags >> 3) & kLeafCountMask;
      if (!in.Has(uint64_t(count) * 2)) return Refuse(tree, why, "leaf past the end of the file");
      for (uint32_t k = 0; k < count; ++k) {
        const int32_t index = in.I16();
        // Query uses these indices on the item array without another check.
        if (index < 0 || index >= n) return Refuse(tree, why, "item index out of range");
      }
      node.first_ref = static_cast<uint32_t>(refs);
      node.ref_count = count;
      refs += count;
    } else {
      if (!in.Has(4)) return Refuse(tree, why, "node past the end of the file");
      // Both children must lie after this node, so node 0 can never be a child and each step down
      // raises the index.
      node.below = in.I16();
      node.above = in.I16();
      if (node.below <= i || node.below >= m || node.above <= i || node.above >= m)
        return Refuse(tree, why, "child index out of range");
    }
  }
  if (in.Position() != in.Size()) return Refuse(tree, why, "bytes after the last node");
  // Second pass: the leaves' item indices.
  tree->ref_count = static_cast<uint32_t>(refs);
  tree->refs = AllocArray<uint16_t>(tree->ref_count);
  // This pass needs no Has calls: the first one walked the same bytes and found them all present.
  Reader again(data, size);
  again.Skip(nodes_at);
  for (int32_t i = 0; i < m; ++i) {
    const LightTreeNode& node = tree->nodes[i];
    again.Skip(8);
    if (node.IsLeaf()) {
      for (uint32_t k = 0; k < node.ref_count; ++k)
        tree->refs[node.first_ref + k] = static_cast<uint16_t>(again.I16());
    } else {
      again.Skip(4);
    }
  }
  // One more than the highest reference, so a reference indexes the array directly; entry 0 is
  // never handed out. A tree without items still gets one word.
  tree->light_count = highest_light + 1;
  tree->light_flags = AllocArray<uint32_t>(tree->light_count);
  tree->loaded = true;
  return true;
}

// Resetting the holder clears the pointers and counts, so a second call finds nothing to free.
void CLightTree::Free(LightTreeHolder* tree) {
  if (tree == nullptr) return;
  if (tree->items != nullptr) MemFree(tree->items);
  if (tree->nodes != nullptr) MemFree(tree->nodes);
  if (tree->refs != nullptr) MemFree(tree->refs);
  if (tree->light_flags != nullptr) MemFree(tree->light_flags);
  *tree = LightTreeHolder{};
}

uint32_t* CLightTree::LightFlags(const LightTreeHolder& tree, uint32_t light) {
  return light != 0 && light < tree.light_count ? &tree.light_flags[light] : nullptr;
}

// For references below 7333 this comes to twice the reference, wrapped to the table size: 5 gives
// 10, and 300 gives 600 & 511 = 88. References 256 apart therefore share a first slot and rely on
// the probing in InsertFound.
uint32_t CLightTree::FoundSlot(uint32_t light) { return ((light + 7333u) % 7333u + light) & (kLightTreeFoundSlots - 1); }

// Tries slot after slot from the first one, wrapping at the end. Single entries are never removed,
// so the first empty slot proves the light is absent. Since 0 marks an empty slot, light 0 cannot
// be stored.
bool CLightTree::InsertFound(uint32_t light) {
  const uint32_t start = FoundSlot(light);
  for (uint32_t k = 0; k < kLightTreeFoundSlots; ++k) {
    uint32_t& slot = g_found_set[(start + k) & (kLightTreeFoundSlots - 1)];
    if (slot == 0) {
      slot = light;
      return true;
    }
    if (slot == light) return false;
  }
  return true;
}

// Walks down only the sides of each split that the sphere reaches. A light marked found is passed
// over, so one listed in several leaves is returned once. The mark is still set on return, so
// later queries pass over that light too until it is cleared.
bool CLightTree::Query(const LightTreeHolder& tree, int32_t node, const LightTreeItem** out, int32_t capacity,
                       int32_t* count, const Vector3& point, float radius) {
  if (node < 0 || node >= tree.node_count || count == nullptr) return false;
  bool any = false;
  // Children always carry higher indices than their parent (the loader
  // checks it), so the walk ends; a stack stands in for the recursion.
  int32_t stack[64];
  std::vector<int32_t> deep;
  int32_t top = 0;
  // The vector takes over only when the array is full, and pop empties it first, so the last index
  // pushed is still the first one visited.
  auto push = [&](int32_t index) {
    if (top < 64)
      stack[top++] = index;
    else
      deep.push_back(index);
  };
  auto pop = [&]() {
    if (!deep.empty()) {
      const int32_t index = deep.back();
      deep.pop_back();
      return index;
    }
    return stack[--top];
  };
  push(node);
  while (top > 0 || !deep.empty()) {
    const LightTreeNode& at = tree.nodes[pop()];
    if (!at.IsLeaf()) {
      // A sphere that straddles the split visits both sides: centre 10 and radius 3 against a
      // split at 12 gives 13 > 12 for above and 12 > 7 for below.
      const float c = at.SplitsOnX() ? point.x : point.z;
      // Above first onto the stack so that below is visited first.
      if (c + radius > at.split) push(at.above);
      if (at.split > c - radius) push(at.below);
      continue;
    }
    // Set before the lights are tested, so the result can be true although nothing was added to
    // `out`.
    any = any || at.ref_count > 0;
    for (uint32_t k = 0; k < at.ref_count && *count < capacity; ++k) {
      const LightTreeItem& item = tree.items[tree.refs[at.first_ref + k]];
      uint32_t* flags = LightFlags(tree, item.light);
      if (flags == nullptr || (*flags & kLightFoundInQuery) != 0) continue;
      // Each axis is compared on its own, which tests the cube around the sphere. A box near a
      // corner of that cube is accepted even if the sphere itself misses it.
      if (!(point.x - radius <= item.max_x && item.min_x <= point.x + radius)) continue;
      if (!(point.z - radius <= item.max_z && item.min_z <= point.z + radius)) continue;
      if (!(point.y - radius <= item.max_y && item.min_y <= point.y + radius)) continue;
      // Keeps g_found_list from being written past its end. Once the frame has found this many
      // lights, no query adds another until the tables are emptied.
      if (g_found_count >= kLightTreeFoundSlots) break;
      out[(*count)++] = &item;
      // A light already found earlier in the frame is returned again but not listed twice.
      if (InsertFound(item.light)) g_found_list[g_found_count++] = item.light;
      *flags |= kLightFoundInQuery;
    }
  }
  return any;
}

// Only the use mark bits are replaced: 0x80060003 becomes 0x80020003, so bit 31 and the low 17
// bits stay. The tables are emptied even without a tree.
void CLightTree::BeginFrame(LightTreeHolder* tree) {
  TraceCall("CLightTree::BeginFrame");
  if (tree != nullptr) {
    for (uint32_t i = 0; i < g_found_count; ++i) {
      if (uint32_t* flags = LightFlags(*tree, g_found_list[i]))
        *flags = (*flags & ~kLightUseMarkMask) | kLightUseMarkOne;
    }
  }
  ClearFrameTables();
}

// The set needs zeroing because 0 means an empty slot; for the list, resetting the count is
// enough.
void CLightTree::ClearFrameTables() {
  std::memset(g_found_set, 0, sizeof g_found_set);
  g_found_count = 0;
}

uint32_t CLightTree::TouchedCount() { return g_found_count; }

namespace {

struct BuiltNode {
  uint32_t flags = 0;
  float split = 0.0f;
  std::vector<int16_t> indices;  // leaf items or the two children
};

// Appends a node and then its whole subtree, so children always get higher indices than their
// parent, as Load demands. The node is reached by index and not by reference, because the
// recursion grows the vector and may move its elements.
void BuildNode(const std::vector<LightTreeSourceLight>& lights, std::vector<int16_t> members, bool on_x,
               int leaf_size, int depth, std::vector<BuiltNode>* nodes) {
  const size_t at = nodes->size();
  nodes->emplace_back();
  if (members.size() <= static_cast<size_t>(leaf_size) || depth >= kMaxBuildDepth) {
    (*nodes)[at].flags = kLeafFlag | (static_cast<uint32_t>(members.size()) << 3);
    (*nodes)[at].indices = members;
    return;
  }
  const int axis = on_x ? 0 : 2;
  std::sort(members.begin(), members.end(),
            [&](int16_t a, int16_t b) { return lights[a].position[axis] < lights[b].position[axis]; });
  // The split is the position of the middle light. With lights at 0, 10, 20 and 30 and range 1 it
  // is 20: below gets 0, 10 and 20, above gets 20 and 30.
  const size_t half = members.size() / 2;
  const float split = lights[members[half]].position[axis];
  // A light whose box crosses the split is listed on both sides.
  std::vector<int16_t> below, above;
  for (int16_t i : members) {
    if (lights[i].position[axis] - lights[i].range < split) below.push_back(i);
    if (lights[i].position[axis] + lights[i].range > split) above.push_back(i);
  }
  // Neither side got smaller, so the split would only copy the same list twice; the node becomes a
  // leaf even above the leaf size.
  if (below.size() == members.size() && above.size() == members.size()) {
    (*nodes)[at].flags = kLeafFlag | (static_cast<uint32_t>(members.size()) << 3);
    (*nodes)[at].indices = members;
    return;
  }
  (*nodes)[at].flags = on_x ? 1u : 0u;
  (*nodes)[at].split = split;
  // The next node appended is the root of the below side, so the current size is its index. The
  // same holds for above, once the below subtree is complete.
  const auto below_index = static_cast<int16_t>(nodes->size());
  BuildNode(lights, below, !on_x, leaf_size, depth + 1, nodes);
  const auto above_index = static_cast<int16_t>(nodes->size());
  BuildNode(lights, above, !on_x, leaf_size, depth + 1, nodes);
  (*nodes)[at].indices = {below_index, above_index};
}

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void PutI16(std::vector<uint8_t>& out, int16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8));
}
void PutF32(std::vector<uint8_t>& out, float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  PutU32(out, bits);
}

}  // namespace

std::vector<uint8_t> BuildLightTreeFile(const std::vector<LightTreeSourceLight>& lights, int leaf_size) {
  std::vector<uint8_t> out;
  PutU32(out, kLightTreeMagic);
  // The count is stored in a signed 16-bit field, so lights after the first 32767 are left out.
  const auto n = static_cast<int16_t>(std::min<size_t>(lights.size(), 0x7FFF));
  PutI16(out, n);
  for (int16_t i = 0; i < n; ++i) {
    const LightTreeSourceLight& l = lights[i];
    // References count from 1, so item 0 names light 1.
    PutU32(out, static_cast<uint32_t>(i) + 1);
    out.push_back(0);
    PutF32(out, l.position[0] - l.range);
    PutF32(out, l.position[0] + l.range);
    PutF32(out, l.position[1] - l.range);
    PutF32(out, l.position[1] + l.range);
    PutF32(out, l.position[2] - l.range);
    PutF32(out, l.position[2] + l.range);
  }
  std::vector<BuiltNode> nodes;
  if (n > 0) {
    std::vector<int16_t> all;
    for (int16_t i = 0; i < n; ++i) all.push_back(i);
    // A leaf size below 1 is raised to 1, so a single light always ends the splitting.
    BuildNode(lights, all, true, std::max(1, leaf_size), 0, &nodes);
  }
  PutI16(out, static_cast<int16_t>(nodes.size()));
  for (const BuiltNode& node : nodes) {
    PutU32(out, node.flags);
    PutF32(out, node.split);
    // A leaf writes its items and an inner node its two children; the flags tell the reader which
    // of them follow.
    for (int16_t index : node.indices) PutI16(out, index);
  }
  return out;
}
