/*
 * Builds, loads, dumps and queries a binary tree of bounding boxes over polygons. Build turns each
 * polygon into a padded leaf box, splits the leaves top down into nodes, then renumbers the
 * vertices in leaf order; Load reads the three arrays from a stream and accepts them only after
 * CheckTree. Both record depth_, from which the walks size their PendingStack, so it has to match
 * nodes_. One leading word stands ahead of each polygon's vertex indices, so a leaf's first index
 * is at least 1. Queries test node boxes only and pass leaf polygons to a callback, which can stop
 * the walk.
 */
#include "render/aabb_tree.h"

#include <cstring>

#include "core/debug/log.h"
#include "core/files/file_stream.h"
#include "core/math/scratch_allocator.h"
#include "core/math/scratch_array.h"
#include "core/memory/mem_alloc.h"

namespace {

// Pending nodes of a walk: 32 entries in place, or a heap block whose
// capacity is a multiple of 32 when the tree is deeper. Sized from the tree's
// depth before the walk starts, so a push never runs past the end.
class PendingStack {
 public:
  // A walk pops a node before it pushes at most two children, so no more than one entry per level
  // is waiting and depth + 1 slots are enough. Depth 31 needs 32 and stays in place; depth 32
  // needs 33 and gets a heap block of 64.
  explicit PendingStack(int32_t depth) {
    const int64_t needed = static_cast<int64_t>(depth) + 1;
    if (needed > kInPlace) {
      const int64_t capacity = (needed + 31) / 32 * 32;
      data_ = static_cast<uint32_t*>(MemAlloc(sizeof(uint32_t) * static_cast<size_t>(capacity)));
      capacity_ = data_ ? static_cast<int32_t>(capacity) : 0;
      onHeap_ = true;
    }
  }
  ~PendingStack() {
    if (onHeap_) MemFree(data_);
  }
  PendingStack(const PendingStack&) = delete;
  PendingStack& operator=(const PendingStack&) = delete;

  bool Usable() const { return data_ != nullptr; }
  bool Empty() const { return size_ == 0; }
  void Push(uint32_t node) {
    if (size_ < capacity_) data_[size_++] = node;
  }
  uint32_t Pop() { return data_[--size_]; }

 private:
  static constexpr int32_t kInPlace = 32;
  uint32_t inPlace_[kInPlace];
  uint32_t* data_ = inPlace_;
  int32_t capacity_ = kInPlace;
  int32_t size_ = 0;
  bool onHeap_ = false;
};

// The float's bits read as a signed integer give its sign by integer comparison: below 0 for a set
// sign bit, 0 for +0, above 0 for positive values. A -0 counts as negative here, unlike in a float
// comparison.
int32_t Bits(float f) {
  int32_t i;
  std::memcpy(&i, &f, 4);
  return i;
}

// Moves p onto the plane crossed at parameter t from a toward b; `axis` is
// set to the plane's value, the other two axes follow the segment.
void ClipAt(Vector3* p, const Vector3& a, const Vector3& b, float num, float den, int axis, float plane) {
  const float t = den != 0.0f ? num / den : 0.0f;
  float* c = &p->x;
  const float* ca = &a.x;
  const float* cb = &b.x;
  for (int k = 0; k < 3; ++k) {
    if (k == axis) continue;
    c[k] = ca[k] + t * (cb[k] - ca[k]);
  }
  c[axis] = plane;
}

// Clips segment a-b to the slab of `axis`; false when it lies outside.
bool ClipToSlab(Vector3* a, Vector3* b, const AABBNode& box, int axis) {
  const float* pa = &a->x;
  const float* pb = &b->x;
  // Maximum plane.
  const float hi = box.max[axis];
  // dA and dB are positive for points below the maximum. With hi = 10, a = 4 and b = 16, dA is 6
  // and the span is 12, so t = 0.5 and b moves to the segment's midpoint at 10. Two points at or
  // beyond the plane reject the segment, so one lying in the face counts as outside.
  const float dA = hi - pa[axis], dB = hi - pb[axis];
  if (Bits(dA) > 0) {
    if (Bits(dB) < 0) {
      const Vector3 a0 = *a, b0 = *b;
      ClipAt(b, a0, b0, dA, pb[axis] - pa[axis], axis, hi);
    }
  } else {
    if (Bits(dB) <= 0) return false;
    const Vector3 a0 = *a, b0 = *b;
    ClipAt(a, a0, b0, dA, pb[axis] - pa[axis], axis, hi);
  }
  // Minimum plane.
  const float lo = box.min[axis];
  // pa and pb still point at the ends, so these differences use the values already clipped to the
  // maximum. The signs are mirrored: negative now means inside.
  const float eA = lo - pa[axis], eB = lo - pb[axis];
  if (Bits(eA) < 0) {
    if (Bits(eB) > 0) {
      const Vector3 a0 = *a, b0 = *b;
      ClipAt(b, a0, b0, eA, pb[axis] - pa[axis], axis, lo);
    }
  } else {
    if (Bits(eB) >= 0) return false;
    const Vector3 a0 = *a, b0 = *b;
    ClipAt(a, a0, b0, eA, pb[axis] - pa[axis], axis, lo);
  }
  return true;
}

// The comparisons are strict, so boxes that only touch do not overlap: a node ending at x = 10 is
// missed by a query starting at x = 10.
bool BoxesOverlap(const AABBNode& n, const Vector3& q0, const Vector3& q1) {
  return q0.x < n.max[0] && n.min[0] < q1.x && q0.z < n.max[2] && n.min[2] < q1.z && q0.y < n.max[1] &&
         n.min[1] < q1.y;
}

// One polygon during Build: its padded box and where its vertex indices stand. The finished tree
// keeps only first and count, packed by LeafWord; the box lives on just as part of the node boxes
// above it.
struct LeafRecord {
  float min[3];
  float max[3];
  int32_t first;
  int32_t count;
};
static_assert(sizeof(LeafRecord) == 32);

// A node still to be filled, owning the leaves from begin to begin + count - 1. count is at least
// 2, and depth counts nodes from the root, which has 1.
struct BuildTask {
  int32_t node;
  int32_t begin;
  int32_t count;
  int32_t depth;
};

uint32_t LeafWord(const LeafRecord& leaf) {
  return AabbLeafReference(static_cast<uint32_t>(leaf.first), static_cast<uint32_t>(leaf.count));
}

// Checks a tree read from a file; on success `depth` holds the nodes on its
// longest path.
bool CheckTree(const AABBNode* nodes, int32_t nodeCount, const uint32_t* indices, int32_t indexCount,
               int32_t vertexCount, int32_t* depth) {
  *depth = 0;
  if (nodeCount == 0) return true;
  CScratchArray<uint8_t> hasParent(nullptr);
  if (!hasParent.SetSize(nodeCount)) return false;
  std::memset(hasParent.Data(), 0, static_cast<size_t>(nodeCount));
  for (int32_t i = 0; i < nodeCount; ++i) {
    for (uint32_t word : {nodes[i].back, nodes[i].front}) {
      if (AabbIsLeaf(word)) {
        const uint32_t count = AabbLeafCount(word), first = AabbLeafFirst(word);
        // first is at least 1 because GetPolygonWord reads the word ahead of it. The sum is taken
        // in 64 bits so that it cannot wrap round and slip under the limit.
        if (count < 1 || first < 1 || static_cast<int64_t>(first) + count > indexCount) {
          LOG_WARN(logcat::kCore, "AABB file: node %d has a leaf outside the index array", i);
          return false;
        }
        for (uint32_t k = 0; k < count; ++k) {
          if (indices[first + k] >= static_cast<uint32_t>(vertexCount)) {
            LOG_WARN(logcat::kCore, "AABB file: node %d names a vertex that does not exist", i);
            return false;
          }
        }
      } else {
        const uint32_t child = word / 2;
        // Node 0 is the root, so a link to it would close a loop. Refusing a second parent rules
        // out shared subtrees and loops within reach of the root.
        if (child == 0 || child >= static_cast<uint32_t>(nodeCount) ||
            hasParent[static_cast<int32_t>(child)]) {
          LOG_WARN(logcat::kCore, "AABB file: node %d has a bad child link %u", i, word);
          return false;
        }
        hasParent[static_cast<int32_t>(child)] = 1;
      }
    }
  }
  // Every node has at most one parent and the root none, so the walk from the
  // root meets each reachable node once.
  CScratchArray<uint32_t> pending(nullptr);
  CScratchArray<int32_t> level(nullptr);
  if (!pending.SetSize(nodeCount) || !level.SetSize(nodeCount)) return false;
  int32_t size = 0;
  pending[size] = 0;
  level[size++] = 1;
  while (size > 0) {
    --size;
    const AABBNode& n = nodes[pending[size]];
    const int32_t d = level[size];
    if (d > *depth) *depth = d;
    if (d > kAabbMaxDepth) {
      LOG_WARN(logcat::kCore, "AABB file: the tree is deeper than %d nodes", kAabbMaxDepth);
      return false;
    }
    for (uint32_t word : {n.back, n.front}) {
      if (AabbIsLeaf(word)) continue;
      pending[size] = word / 2;
      level[size++] = d + 1;
    }
  }
  return true;
}

bool ReadExact(CFileStream& stream, void* buffer, size_t bytes) {
  return bytes == 0 || stream.Read(buffer, 1, bytes) == bytes;
}

bool ReadWord(CFileStream& stream, uint32_t* out) {
  uint8_t b[4];
  if (!ReadExact(stream, b, 4)) return false;
  *out = static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16 |
         static_cast<uint32_t>(b[3]) << 24;
  return true;
}

uint32_t WordAt(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

float FloatAt(const uint8_t* p) {
  const uint32_t w = WordAt(p);
  float f;
  std::memcpy(&f, &w, 4);
  return f;
}

// Reads a count and then count x `elementBytes` bytes into a block from
// MemAlloc; false when the count is negative, does not fit the bytes left in
// the stream, or the read comes up short.
bool ReadArray(CFileStream& stream, size_t elementBytes, int32_t* count, uint8_t** bytes) {
  *bytes = nullptr;
  uint32_t word = 0;
  if (!ReadWord(stream, &word)) return false;
  const int32_t n = static_cast<int32_t>(word);
  const int32_t at = stream.Tell();
  const uint32_t size = stream.GetSize();
  if (n < 0 || at < 0 || static_cast<uint32_t>(at) > size) return false;
  // The size check comes before the allocation, so a huge count in a damaged file fails without
  // asking for memory. For 32-byte nodes, a count of 100 needs 3200 bytes left in the stream.
  if (static_cast<uint64_t>(n) * elementBytes > size - static_cast<uint32_t>(at)) return false;
  *count = n;
  if (n == 0) return true;
  *bytes = static_cast<uint8_t*>(MemAlloc(static_cast<size_t>(n) * elementBytes));
  if (!*bytes) return false;
  if (!ReadExact(stream, *bytes, static_cast<size_t>(n) * elementBytes)) {
    MemFree(*bytes);
    *bytes = nullptr;
    return false;
  }
  return true;
}

}  // namespace

// Clips a copy of the segment to the box in x and then z. What remains crosses the box unless it
// lies wholly above or below it in y, so y needs no clipping.
bool AabbSegmentCrossesBox(const AABBNode& box, const Vector3& start, const Vector3& end) {
  Vector3 a = start, b = end;
  if (!ClipToSlab(&a, &b, box, 0)) return false;
  if (!ClipToSlab(&a, &b, box, 2)) return false;
  if (Bits(box.max[1] - a.y) < 0 && Bits(box.max[1] - b.y) < 0) return false;
  // If either end is above the minimum, its difference is negative, the OR keeps that sign bit and
  // the test passes. The OR is 1 or more when neither end is above and at least one is below; two
  // ends exactly on the minimum give 0 and pass.
  if ((Bits(box.min[1] - a.y) | Bits(box.min[1] - b.y)) >= 1) return false;
  return true;
}

VornAABB::~VornAABB() { ReleaseArrays(); }

void VornAABB::ReleaseArrays() {
  MemFree(nodes_);
  MemFree(indices_);
  MemFree(vertices_);
  nodes_ = nullptr;
  indices_ = nullptr;
  vertices_ = nullptr;
  nodeCount_ = 0;
  indexCount_ = 0;
  vertexCount_ = 0;
  depth_ = 0;
}

bool VornAABB::Build(const PolygonList& list, PolySoupProgress progress) {
  const int32_t polygons = list.sizes.Count();
  const int32_t indexCount = list.indices.Count();
  const int32_t vertexCount = list.vertices.Count();
  // Two or more polygons are needed because even the root node has two sides: n polygons make n -
  // 1 nodes.
  if (polygons <= 1) return false;

  // Refuse what a leaf reference cannot hold before anything changes.
  int64_t s = 0;
  for (int32_t p = 0; p < polygons; ++p) {
    const int32_t size = list.sizes[p];
    // Each polygon takes size words: one leading word, then size - 1 vertex indices. With sizes 4
    // and 4 the vertex indices stand at positions 1 to 3 and 5 to 7.
    const int64_t first = s + 1;
    if (size < 2 || size - 1 > kAabbMaxPolygonVertices || first > kAabbMaxIndexPosition ||
        s + size > indexCount) {
      LOG_WARN(logcat::kCore, "polygon soup: polygon %d (size %d at %lld) does not fit a leaf", p, size,
               static_cast<long long>(s));
      return false;
    }
    for (int32_t k = 0; k < size - 1; ++k) {
      if (list.indices[static_cast<int32_t>(first) + k] >= static_cast<uint32_t>(vertexCount)) {
        LOG_WARN(logcat::kCore, "polygon soup: polygon %d names a vertex that does not exist", p);
        return false;
      }
    }
    s += size;
  }

  if (progress) progress(0, 3 * polygons);

  // Leaf records, from the scratch stack.
  CScratchArray<LeafRecord> leaves(&ScratchStack());
  if (!leaves.SetSize(polygons)) return false;
  s = 0;
  for (int32_t p = 0; p < polygons; ++p) {
    if (progress) progress(1, 0);
    LeafRecord& leaf = leaves[p];
    leaf.first = static_cast<int32_t>(s + 1);
    leaf.count = list.sizes[p] - 1;
    const Vector3& v0 = list.vertices[static_cast<int32_t>(list.indices[leaf.first])];
    leaf.min[0] = leaf.max[0] = v0.x;
    leaf.min[1] = leaf.max[1] = v0.y;
    leaf.min[2] = leaf.max[2] = v0.z;
    for (int32_t k = 1; k < leaf.count; ++k) {
      const Vector3& v = list.vertices[static_cast<int32_t>(list.indices[leaf.first + k])];
      const float c[3] = {v.x, v.y, v.z};
      for (int a = 0; a < 3; ++a) {
        if (c[a] < leaf.min[a]) leaf.min[a] = c[a];
        if (c[a] > leaf.max[a]) leaf.max[a] = c[a];
      }
    }
    for (int a = 0; a < 3; ++a) {
      // Without a margin, a node over polygons in one x or z plane would have no thickness, and
      // ClipToSlab rejects segments that pass through such a slab: the end clipped to the maximum
      // then lies on the minimum as well.
      leaf.min[a] -= 0.25f;
      leaf.max[a] += 0.25f;
    }
    s += list.sizes[p];
  }

  auto* nodes = static_cast<AABBNode*>(MemAlloc(sizeof(AABBNode) * static_cast<size_t>(polygons - 1)));
  auto* indices = static_cast<uint32_t*>(MemAlloc(sizeof(uint32_t) * static_cast<size_t>(indexCount)));
  auto* vertices = static_cast<Vector3*>(MemAlloc(sizeof(Vector3) * static_cast<size_t>(vertexCount)));
  if (!nodes || !indices || !vertices) {
    MemFree(nodes);
    MemFree(indices);
    MemFree(vertices);
    return false;
  }
  // The old tree is given up only now that all three blocks exist. A failure up to here leaves it
  // in place, while a later one leaves the tree empty.
  ReleaseArrays();
  std::memset(static_cast<void*>(nodes), 0, sizeof(AABBNode) * static_cast<size_t>(polygons - 1));
  std::memcpy(indices, list.indices.Data(), sizeof(uint32_t) * static_cast<size_t>(indexCount));
  std::memcpy(vertices, list.vertices.Data(), sizeof(Vector3) * static_cast<size_t>(vertexCount));
  nodes_ = nodes;
  indices_ = indices;
  vertices_ = vertices;
  nodeCount_ = polygons - 1;
  indexCount_ = indexCount;
  vertexCount_ = vertexCount;

  // Nodes are built in the order of a depth-first walk, back side first: a
  // pending task per node, the back task on top.
  {
    CScratchArray<BuildTask> tasks(&ScratchStack());
    // Waiting tasks cover separate groups of at least two leaves each, so their number cannot pass
    // polygons / 2.
    if (!tasks.SetSize(polygons)) {
      ReleaseArrays();
      return false;
    }
    int32_t pending = 0;
    int32_t nextNode = 1;
    tasks[pending++] = BuildTask{0, 0, polygons, 1};
    while (pending > 0) {
      const BuildTask task = tasks[--pending];
      LeafRecord* group = leaves.Data() + task.begin;
      const int32_t n = task.count;
      AABBNode& node = nodes_[task.node];
      if (task.depth > depth_) depth_ = task.depth;

      for (int a = 0; a < 3; ++a) {
        node.min[a] = 1e10f;
        node.max[a] = -1e10f;
      }
      for (int32_t i = 0; i < n; ++i) {
        for (int a = 0; a < 3; ++a) {
          if (group[i].min[a] < node.min[a]) node.min[a] = group[i].min[a];
          if (group[i].max[a] > node.max[a]) node.max[a] = group[i].max[a];
        }
      }
      for (int a = 0; a < 3; ++a) {
        if (node.max[a] - node.min[a] < 0.002f) {
          node.min[a] -= 0.002f;
          node.max[a] += 0.002f;
        }
      }

      int axis = 0;
      int32_t bestCost = 0;
      float middle[3];
      for (int a = 0; a < 3; ++a) {
        middle[a] = (node.min[a] + node.max[a]) * 0.5f;
        int32_t below = 0, above = 0, straddling = 0;
        for (int32_t i = 0; i < n; ++i) {
          if (group[i].max[a] < middle[a])
            ++below;
          else if (group[i].min[a] >= middle[a])
            ++above;
          else
            ++straddling;
        }
        // The cost is the imbalance plus the leaves cut by the middle: 4 below, 5 above and 1
        // straddling cost 1 + 1 = 2, while 1 below and 9 above cost 8. An equal cost keeps the
        // earlier axis.
        const int32_t cost = (above > below ? above - below : below - above) + straddling;
        if (a == 0 || cost < bestCost) {
          bestCost = cost;
          axis = a;
        }
      }

      int32_t front = 0;
      for (int32_t i = 0; i < n; ++i) {
        // Only leaves wholly below the middle move to the front; straddling ones stay with the
        // upper part. The swap reorders the records themselves, and the renumbering further down
        // relies on that order.
        if (group[i].max[axis] < middle[axis]) {
          const LeafRecord t = group[i];
          group[i] = group[front];
          group[front] = t;
          ++front;
        }
      }
      int32_t k = front;
      // A one-sided split would hand the whole group to one child and might never end, so the
      // group is halved by count instead: 5 leaves become 2 and 3.
      if (k == 0 || k == n) k = n / 2;

      if (progress) progress(1, 0);

      const int32_t backCount = k, frontCount = n - k;
      const int32_t backNode = backCount > 1 ? nextNode++ : -1;
      const int32_t frontNode = frontCount > 1 ? nextNode++ : -1;
      // A side with one leaf is stored in the node itself. A larger side gets the next free number
      // and is linked as twice that number, which the walks halve again.
      node.back = backNode < 0 ? LeafWord(group[0]) : 2u * static_cast<uint32_t>(backNode);
      node.front = frontNode < 0 ? LeafWord(group[k]) : 2u * static_cast<uint32_t>(frontNode);
      if (frontNode >= 0) tasks[pending++] = BuildTask{frontNode, task.begin + k, frontCount, task.depth + 1};
      if (backNode >= 0) tasks[pending++] = BuildTask{backNode, task.begin, backCount, task.depth + 1};
    }
  }

  // Renumber the vertices in the order the depth-first, back-first walk
  // meets them. The leaf records already stand in that order: every node's
  // back side holds the front part of its group.
  {
    CScratchArray<int32_t> remap(&ScratchStack());
    CScratchArray<Vector3> copy(&ScratchStack());
    if (!remap.SetSize(vertexCount) || !copy.SetSize(vertexCount)) {
      ReleaseArrays();
      return false;
    }
    for (int32_t v = 0; v < vertexCount; ++v) remap[v] = -1;
    std::memcpy(copy.Data(), vertices_, sizeof(Vector3) * static_cast<size_t>(vertexCount));
    int32_t next = 0;
    for (int32_t p = 0; p < polygons; ++p) {
      if (progress) progress(1, 0);
      const LeafRecord& leaf = leaves[p];
      for (int32_t i = 0; i < leaf.count; ++i) {
        uint32_t& index = indices_[leaf.first + i];
        int32_t& to = remap[static_cast<int32_t>(index)];
        // The first use of a vertex gives it the next number and later uses repeat it: polygons
        // (7, 2, 9) and (9, 2, 4) become (0, 1, 2) and (2, 1, 3). The leading words are left
        // alone.
        if (to < 0) {
          to = next;
          vertices_[next] = copy[static_cast<int32_t>(index)];
          ++next;
        }
        index = static_cast<uint32_t>(to);
      }
    }
    copy.Release();
    remap.Release();
  }
  leaves.Release();
  return true;
}

bool VornAABB::Load(CFileStream& stream) {
  uint32_t magic = 0;
  if (!ReadWord(stream, &magic) || magic != kAabbFileMagic) return false;

  int32_t vertexCount = 0, indexCount = 0, nodeCount = 0;
  uint8_t *vertexBytes = nullptr, *indexBytes = nullptr, *nodeBytes = nullptr;
  bool ok = ReadArray(stream, 12, &vertexCount, &vertexBytes) &&
            ReadArray(stream, 4, &indexCount, &indexBytes) && ReadArray(stream, 32, &nodeCount, &nodeBytes);
  Vector3* vertices = nullptr;
  uint32_t* indices = nullptr;
  AABBNode* nodes = nullptr;
  int32_t depth = 0;
  if (ok) {
    // Decode in place: each element is exactly its bytes in the file.
    vertices = reinterpret_cast<Vector3*>(vertexBytes);
    for (int32_t i = 0; i < vertexCount; ++i) {
      const uint8_t* p = vertexBytes + 12 * static_cast<size_t>(i);
      const Vector3 v{FloatAt(p), FloatAt(p + 4), FloatAt(p + 8)};
      vertices[i] = v;
    }
    indices = reinterpret_cast<uint32_t*>(indexBytes);
    for (int32_t i = 0; i < indexCount; ++i) indices[i] = WordAt(indexBytes + 4 * static_cast<size_t>(i));
    nodes = reinterpret_cast<AABBNode*>(nodeBytes);
    for (int32_t i = 0; i < nodeCount; ++i) {
      const uint8_t* p = nodeBytes + 32 * static_cast<size_t>(i);
      AABBNode n;
      for (int a = 0; a < 3; ++a) {
        n.min[a] = FloatAt(p + 4 * a);
        n.max[a] = FloatAt(p + 12 + 4 * a);
      }
      n.back = WordAt(p + 24);
      n.front = WordAt(p + 28);
      nodes[i] = n;
    }
    ok = CheckTree(nodes, nodeCount, indices, indexCount, vertexCount, &depth);
  }
  if (!ok) {
    MemFree(vertexBytes);
    MemFree(indexBytes);
    MemFree(nodeBytes);
    return false;
  }
  ReleaseArrays();
  vertices_ = vertices;
  indices_ = indices;
  nodes_ = nodes;
  vertexCount_ = vertexCount;
  indexCount_ = indexCount;
  nodeCount_ = nodeCount;
  depth_ = depth;
  return true;
}

void VornAABB::Dump(CFileStream& stream) {
  stream.Printf("Vertex Count %d\n", vertexCount_);
  for (int32_t i = 0; i < vertexCount_; ++i) {
    stream.Printf("%d: %f %f %f\n", i, static_cast<double>(vertices_[i].x),
                  static_cast<double>(vertices_[i].y), static_cast<double>(vertices_[i].z));
  }
  stream.Printf("\n");
  stream.Printf("Index Count %d\n", indexCount_);
  // Rows of three are a plain cut of the index array and do not follow polygon bounds; the leading
  // words are printed among the vertex indices.
  for (int32_t i = 0; i < indexCount_; i += 3) {
    stream.Printf("%d: ", i);
    for (int32_t k = i; k < i + 3 && k < indexCount_; ++k)
      stream.Printf("%d ", static_cast<int32_t>(indices_[k]));
    stream.Printf("\n");
  }
  stream.Printf("\n");
  stream.Printf("\n");

  int32_t reachable = 0;
  if (nodeCount_ > 0) {
    PendingStack pending(depth_);
    if (pending.Usable()) {
      pending.Push(0);
      while (!pending.Empty()) {
        const AABBNode& n = nodes_[pending.Pop()];
        ++reachable;
        if (!AabbIsLeaf(n.back)) pending.Push(n.back / 2);
        if (!AabbIsLeaf(n.front)) pending.Push(n.front / 2);
      }
    }
  }
  stream.Printf("Nodes Count %d\n", reachable);
  for (int32_t i = 0; i < reachable; ++i) {
    const AABBNode& n = nodes_[i];
    stream.Printf("node: %d\n", i);
    stream.Printf("min %f %f %f\n", static_cast<double>(n.min[0]), static_cast<double>(n.min[1]),
                  static_cast<double>(n.min[2]));
    stream.Printf("max %f %f %f\n", static_cast<double>(n.max[0]), static_cast<double>(n.max[1]),
                  static_cast<double>(n.max[2]));
    if (AabbIsLeaf(n.back))
      stream.Printf("leaf %d %d\n", static_cast<int32_t>(AabbLeafCount(n.back)),
                    static_cast<int32_t>(AabbLeafFirst(n.back)));
    else
      stream.Printf("backNode %d\n", static_cast<int32_t>(n.back / 2));
    if (AabbIsLeaf(n.front))
      stream.Printf("leaf %d %d\n", static_cast<int32_t>(AabbLeafCount(n.front)),
                    static_cast<int32_t>(AabbLeafFirst(n.front)));
    else
      stream.Printf("frontNode %d\n", static_cast<int32_t>(n.front / 2));
    stream.Printf("\n");
  }
  stream.Flush();
}

// Takes the pointer a query callback was given and returns the word just ahead of it: for indices_
// + 5 that is position 20 / 4 - 1 = 4. The addresses are compared as integers because the pointer
// may not belong to this array. A refused pointer gives 0, which a stored word may also be.
uint32_t VornAABB::GetPolygonWord(const uint32_t* firstIndex) const {
  if (!indices_ || !firstIndex) return 0;
  const auto at = reinterpret_cast<uintptr_t>(firstIndex);
  const auto base = reinterpret_cast<uintptr_t>(indices_);
  if (at <= base || at > base + sizeof(uint32_t) * static_cast<size_t>(indexCount_) || (at - base) % 4 != 0)
    return 0;
  return indices_[(at - base) / 4 - 1];
}

void VornAABB::QueryBox(const Vector3* boxMin, const Vector3* boxMax, PolySoupCallback callback,
                        void* context) {
  if (nodeCount_ == 0 || !callback) return;
  PendingStack pending(depth_);
  if (!pending.Usable()) return;
  pending.Push(0);
  while (!pending.Empty()) {
    const AABBNode& n = nodes_[pending.Pop()];
    if (!BoxesOverlap(n, *boxMin, *boxMax)) continue;
    for (uint32_t word : {n.back, n.front}) {
      if (AabbIsLeaf(word)) {
        // Leaf boxes are not stored, so a polygon reaches the callback whenever its node's box
        // overlaps, and any exact test is left to the callback. A return of 0 ends the whole
        // query.
        if (callback(context, indices_ + AabbLeafFirst(word), static_cast<int32_t>(AabbLeafCount(word)),
                     &vertices_[0].x, 12, 0) == 0)
          return;
      } else {
        pending.Push(word / 2);
      }
    }
  }
}

// The same walk as QueryBox with the segment test in place of the box test, and with extra handed
// to the callback unchanged. The front child is pushed last, so its subtree is visited before the
// back one.
void VornAABB::QuerySegment(const Vector3* start, const Vector3* end, PolySoupCallback callback,
                            void* context, uint32_t extra) {
  if (nodeCount_ == 0 || !callback) return;
  PendingStack pending(depth_);
  if (!pending.Usable()) return;
  pending.Push(0);
  while (!pending.Empty()) {
    const AABBNode& n = nodes_[pending.Pop()];
    if (!AabbSegmentCrossesBox(n, *start, *end)) continue;
    for (uint32_t word : {n.back, n.front}) {
      if (AabbIsLeaf(word)) {
        if (callback(context, indices_ + AabbLeafFirst(word), static_cast<int32_t>(AabbLeafCount(word)),
                     &vertices_[0].x, 12, extra) == 0)
          return;
      } else {
        pending.Push(word / 2);
      }
    }
  }
}
