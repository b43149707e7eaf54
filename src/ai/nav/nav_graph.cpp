// Path-graph pools, the graph's record operations and the A* search.
#include "ai/nav/nav_graph.h"

#include <cassert>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "ai/ai_graph_pools.h"
#include "core/debug/log.h"
#include "core/memory/mem_alloc.h"
#include "core/memory/mem_alloc_zeroed.h"
#include "core/serial/bit_stream.h"
#include "platform/vm/virtual_memory.h"

// Pools ----------------------------------------------------------------------

template <class Record>
bool CNavGraphPool<Record>::Create(uint32_t capacity, uint32_t word) {
  // Destroys the live records and frees the old storage, so a pool can be created again. It also
  // leaves the capacity at 0, which is what a failed Create below then reports.
  Release();
  // Ids are 16 bits and 0xFFFF names none.
  if (capacity > kNavNoId) capacity = kNavNoId;
  if (capacity > 0) {
    // The records lie on pages of their own, outside the engine heap: a
    // level's graphs are large and their size is known before the level.
    const size_t bytes = sizeof(Record) * capacity;
    // Reserving only claims the address range, and the pages can be used once they are committed.
    // If the commit fails, the range is given back.
    void* pages = platform::vm::Reserve(bytes);
    if (pages != nullptr && !platform::vm::Commit(pages, bytes)) {
      platform::vm::Release(pages, bytes);
      pages = nullptr;
    }
    // The in-use marks read zero too; MemAllocZeroed writes only those of
    // the block that the heap has handed out before.
    used_ = pages != nullptr ? static_cast<uint8_t*>(MemAllocZeroed(capacity)) : nullptr;
    // Either allocation may have failed; the one that succeeded is undone, so the pool never holds
    // records without their in-use marks.
    if (pages == nullptr || used_ == nullptr) {
      if (pages != nullptr) platform::vm::Release(pages, bytes);
      MemFree(used_);
      used_ = nullptr;
      return false;
    }
    // Fresh pages read as zero, and a record is made when its slot is
    // taken: the pages stay untouched (not resident) until then.
    records_ = static_cast<Record*>(pages);
    reserved_bytes_ = bytes;
  }
  capacity_ = capacity;
  word_ = word;
  used_count_ = 0;
  hint_ = 0;
  return true;
}

template <class Record>
void CNavGraphPool<Record>::Release() {
  // Only slots in use hold a constructed record, so only those are destroyed. This must come
  // before the pages and the marks are freed.
  for (uint32_t i = 0; i < capacity_; ++i)
    if (used_[i] != 0) records_[i].~Record();
  if (records_ != nullptr) platform::vm::Release(records_, reserved_bytes_);
  MemFree(used_);
  records_ = nullptr;
  used_ = nullptr;
  reserved_bytes_ = 0;
  capacity_ = 0;
  used_count_ = 0;
  hint_ = kNavNoId;
}

template <class Record>
uint16_t CNavGraphPool<Record>::Alloc() {
  // Takes the hinted slot if it is free, else scans from 0 for the first free one. With slots 0 to
  // 2 taken and the hint at 3, it returns 3 and moves the hint to 4, or to none if 4 is taken.
  uint32_t slot = hint_ < capacity_ && used_[hint_] == 0 ? hint_ : 0;
  while (slot < capacity_ && used_[slot] != 0) ++slot;
  // A full pool returns kNavNoId. Create caps the capacity at 0xFFFF, so the highest real id is
  // 0xFFFE and cannot be mistaken for it.
  if (slot >= capacity_) return kNavNoId;
  new (&records_[slot]) Record();
  used_[slot] = 1;
  ++used_count_;
  hint_ = slot + 1 < capacity_ && used_[slot + 1] == 0 ? static_cast<uint16_t>(slot + 1) : kNavNoId;
  return static_cast<uint16_t>(slot);
}

template <class Record>
void CNavGraphPool<Record>::Free(uint16_t id) {
  // An id out of range or already free is ignored, so a second free does not disturb the count.
  if (id >= capacity_ || used_[id] == 0) return;
  records_[id].~Record();
  used_[id] = 0;
  --used_count_;
  // The freed slot is the next one handed out, so an id kept after its free soon names a different
  // record.
  hint_ = id;
}

// The member templates are defined in this source file, so the record types that other files use
// must be instantiated here.
template class CNavGraphPool<CNavGraphPoint>;
template class CNavGraphPool<CNavGraphNode>;
template class CNavGraphPool<CNavGraphEdge>;

// Records ----------------------------------------------------------------------

CNavGraphPoint* CNavGraph::Point(uint16_t id) { return CAIGraphPools::Get().points.Get(id); }
CNavGraphNode* CNavGraph::Node(uint16_t id) { return CAIGraphPools::Get().nodes.Get(id); }
CNavGraphEdge* CNavGraph::Edge(uint16_t id) { return CAIGraphPools::Get().edges.Get(id); }

CNavGraphPoint* CNavGraph::NodePoint(uint16_t node) {
  const CNavGraphNode* record = Node(node);
  return record != nullptr ? Point(record->point) : nullptr;
}

// Clears only the search scratch; the node's point and edges stay.
void CNavGraph::ResetNode(uint16_t id) {
  CNavGraphNode* node = Node(id);
  if (node == nullptr) return;
  node->g = node->h = node->f = 0.0f;
  node->state = 0;
  node->parent = kNavNoId;
}

// Frees the nodes with their edges, and also the edge leading back from each neighbour, so that no
// surviving node keeps an edge to a freed one. An id listed twice is skipped the second time,
// since its node is gone.
void CNavGraph::FreeNodes(CList<uint16_t>& ids) {
  CAIGraphPools& pools = CAIGraphPools::Get();
  for (const uint16_t id : ids) {
    CNavGraphNode* node = Node(id);
    if (node == nullptr) continue;
    for (const uint16_t edge_id : node->edges) {
      const CNavGraphEdge* edge = Edge(edge_id);
      // An edge to the node itself is left out here: its record sits in the list being walked and
      // is freed with the node's own edges below.
      CNavGraphNode* target = edge != nullptr && edge->target != id ? Node(edge->target) : nullptr;
      if (target == nullptr) continue;
      for (auto* back = target->edges.Head(); back != nullptr; back = back->next) {
        const CNavGraphEdge* record = Edge(back->value);
        if (record == nullptr || record->target != id) continue;
        pools.edges.Free(back->value);
        target->edges.RemoveNode(back);
        // One back edge goes for each outgoing edge, so two parallel pairs between the same nodes
        // are removed one at a time.
        break;
      }
    }
    for (const uint16_t edge_id : node->edges) pools.edges.Free(edge_id);
    node->edges.Clear();
    pools.nodes.Free(id);
  }
  ids.Clear();
}

void CNavGraph::FreePoints(CList<uint16_t>& ids) {
  for (const uint16_t id : ids) CAIGraphPools::Get().points.Free(id);
  ids.Clear();
}

bool CNavGraph::NodeHasOpenEdge(uint16_t id) {
  const CNavGraphNode* node = Node(id);
  if (node == nullptr) return false;
  for (const uint16_t edge_id : const_cast<CNavGraphNode*>(node)->edges) {
    const CNavGraphEdge* edge = Edge(edge_id);
    if (edge != nullptr && (edge->flags & nav_edge_flag::kDisabled) == 0) return true;
  }
  return false;
}

// Switches the edge and its twin together, which closes or opens the link both ways. Search does
// not read this bit itself; a filter has to refuse disabled edges.
void CNavGraph::SetEdgeDisabled(uint16_t id, bool disabled) {
  for (CNavGraphEdge* edge : {Edge(id), Edge(Edge(id) != nullptr ? Edge(id)->twin : kNavNoId)}) {
    if (edge == nullptr) continue;
    if (disabled)
      edge->flags |= nav_edge_flag::kDisabled;
    else
      edge->flags &= static_cast<uint8_t>(~nav_edge_flag::kDisabled);
  }
}

// Links two nodes with one edge each way, both naming the other as twin. For nodes 4 and 9 with
// edges 20 and 21, edge 20 leads to 9 with twin 21, and edge 21 leads to 4 with twin 20. Both ids
// are taken before a record is written, so a failure changes neither node.
bool CNavGraph::CreateEdgePair(uint16_t a, uint16_t b) {
  CNavGraphNode* from = Node(a);
  CNavGraphNode* to = Node(b);
  if (from == nullptr || to == nullptr) return false;
  CAIGraphPools& pools = CAIGraphPools::Get();
  const uint16_t forward = pools.edges.Alloc();
  if (forward == kNavNoId) return false;
  const uint16_t backward = pools.edges.Alloc();
  if (backward == kNavNoId) {
    pools.edges.Free(forward);
    return false;
  }
  *Edge(forward) = CNavGraphEdge{b, backward, 0};
  *Edge(backward) = CNavGraphEdge{a, forward, 0};
  from->edges.PushFront(forward);
  to->edges.PushFront(backward);
  return true;
}

// Makes a point and a node that refers to it, or neither. Only the point is added to a list; the
// caller must record the returned node id, because Destroy frees just the nodes its graph lists.
uint16_t CNavGraph::NewPointNode(const Vector4* position, CNavCell* cell, CList<uint16_t>* points) {
  CAIGraphPools& pools = CAIGraphPools::Get();
  const uint16_t point = pools.points.Alloc();
  if (point == kNavNoId) return kNavNoId;
  const uint16_t node = pools.nodes.Alloc();
  if (node == kNavNoId) {
    pools.points.Free(point);
    return kNavNoId;
  }
  *Point(point) = CNavGraphPoint{Vector3{position->x, position->y, position->z}, cell, kNavNoId};
  Node(node)->point = point;
  if (points != nullptr) points->PushFront(point);
  return node;
}

// Search ----------------------------------------------------------------------

namespace {

// Set while a search runs: a cost function or filter that starts another
// would overwrite the scratch of the nodes under it.
bool g_search_running = false;

// Holds the running mark for one search. The destructor clears it on every way out of Search, the
// early return included.
class SearchScope {
 public:
  SearchScope() {
    assert(!g_search_running && "a path search started inside another");
    g_search_running = true;
  }
  ~SearchScope() { g_search_running = false; }
  SearchScope(const SearchScope&) = delete;
  SearchScope& operator=(const SearchScope&) = delete;
};

// Before the first entry whose f is strictly greater.
void InsertOpen(CList<uint16_t>& open, uint16_t id, float f) {
  // Keeps the list ascending by f, with a new entry behind its equals: inserting 3 into 1, 3, 3, 5
  // puts it just before the 5. The head is therefore the cheapest node.
  CListNode<uint16_t>* before = open.Head();
  while (before != nullptr) {
    const CNavGraphNode* node = CNavGraph::Node(before->value);
    if (node != nullptr && node->f > f) break;
    before = before->next;
  }
  // InsertAfter(null) links at the head.
  CListNode<uint16_t>* made = open.InsertAfter(before != nullptr ? before->prev : open.Tail());
  made->value = id;
}

}  // namespace

// The straight-line distance between two nodes' points, used as both the step cost and the
// estimate to the goal when no cost function is given. A node without a point costs 0.
float CNavGraph::DistanceCost(uint16_t from, uint16_t to, uint16_t, void*) {
  const CNavGraphPoint* a = NodePoint(from);
  const CNavGraphPoint* b = NodePoint(to);
  if (a == nullptr || b == nullptr) return 0.0f;
  const float dx = a->position.x - b->position.x;
  const float dy = a->position.y - b->position.y;
  const float dz = a->position.z - b->position.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// A* over pool nodes, with the scratch kept in the nodes themselves: state 0 is in no list, 1 is
// open and 2 is closed. On success out holds the ids from start to goal; on failure it is left
// untouched.
bool CNavGraph::Search(NavSearchContext& context, CNavGraph* graph, uint16_t start, uint16_t goal,
                       CList<uint16_t>& out, NavCostFunction cost, NavEdgeFilter filter) {
  SearchScope scope;
  if (cost == nullptr) cost = &DistanceCost;
  if (graph != nullptr)
    for (const uint16_t id : graph->nodes) ResetNode(id);
  CNavGraphNode* first = Node(start);
  if (first == nullptr || Node(goal) == nullptr) return false;
  context.open.Clear();
  context.closed.Clear();
  context.open.PushBack(start);
  first->state = 1;
  bool found = false;
  while (!context.open.IsEmpty()) {
    const uint16_t current_id = context.open.Head()->value;
    context.open.RemoveNode(context.open.Head());
    CNavGraphNode* current = Node(current_id);
    current->state = 0;
    // The goal is accepted when it leaves the open list, not when it is first met, so a cheaper
    // way found in between can still replace its parent.
    if (current_id == goal) {
      out.Clear();
      // Parents never form a loop (a step must lower a node's cost to become
      // its parent); the bound only guards damaged records.
      uint32_t steps = 0;
      const uint32_t limit = CAIGraphPools::Get().nodes.Capacity() + 1;
      for (uint16_t id = goal; id != kNavNoId && steps < limit; ++steps) {
        // The parents lead from the goal back to the start, so pushing at the front puts the start
        // first. If start and goal are the same, the path is that one id.
        out.PushFront(id);
        const CNavGraphNode* node = Node(id);
        id = node != nullptr ? node->parent : kNavNoId;
      }
      found = true;
      break;
    }
    for (const uint16_t edge_id : current->edges) {
      const CNavGraphEdge* edge = Edge(edge_id);
      if (edge == nullptr) continue;
      const uint16_t next_id = edge->target;
      CNavGraphNode* next = Node(next_id);
      if (next == nullptr) continue;
      if (filter != nullptr && !filter(current_id, next_id, edge_id, context.user)) continue;
      const float step = cost(current_id, next_id, edge_id, context.user);
      // A negative or undefined step would let the search go round for ever.
      if (!(step >= 0.0f)) continue;
      const float g = step + current->g;
      // A node already met is taken up again only for a strictly lower cost. With g 5 here and a
      // step of 2, a node known at 9 drops to 7, while one known at 7 is left alone.
      if (next->state != 0 && g >= next->g) continue;
      next->parent = current_id;
      next->g = g;
      // The estimate calls the same cost function with the goal as its first node and an edge that
      // need not join the two. A custom function must cope with that.
      next->h = cost(goal, next_id, edge_id, context.user);
      next->f = g + next->h;
      // A closed node reached more cheaply is opened again, so the estimate need not be
      // consistent. An open one is taken out first, because its place in the order depends on f.
      if (next->state == 2) context.closed.Remove(next_id);
      if (next->state == 1) context.open.Remove(next_id);
      next->state = 0;
      InsertOpen(context.open, next_id, next->f);
      next->state = 1;
    }
    context.closed.PushFront(current_id);
    current->state = 2;
  }
  context.open.Clear();
  context.closed.Clear();
  return found;
}

// Segments, teardown and snapshots ---------------------------------------------

void CNavGraph::BuildSegmentList(CNavGraph* graph) {
  if (graph == nullptr) return;
  graph->segments.Clear();
  // Marks edges whose twin has been listed, so a link gives one segment and not two: listing edge
  // 20 marks its twin 21, which is then skipped. A twin of kNavNoId falls outside the vector and
  // marks nothing.
  std::vector<uint8_t> met(CAIGraphPools::Get().edges.Capacity(), 0);
  for (const uint16_t id : graph->nodes) {
    CNavGraphNode* node = Node(id);
    if (node == nullptr) continue;
    for (const uint16_t edge_id : node->edges) {
      const CNavGraphEdge* edge = Edge(edge_id);
      if (edge == nullptr || met[edge_id] != 0) continue;
      graph->segments.PushFront(NavGraphSegment{id, edge->target});
      if (edge->twin < met.size()) met[edge->twin] = 1;
    }
  }
}

// Empties the graph and returns its records to the pools; the graph object itself stays with its
// owner.
void CNavGraph::Destroy(CNavGraph* graph) {
  if (graph == nullptr) return;
  FreePoints(graph->points);
  graph->segments.Clear();
  FreeNodes(graph->nodes);
  graph->nodes.Clear();
}

void CNavGraph::WriteNode(CBitStream& stream, uint16_t id) {
  CNavGraphNode empty;
  CNavGraphNode* node = Node(id);
  // A missing node is written as an empty record, which keeps the stream's layout whole for the
  // reader.
  if (node == nullptr) node = &empty;
  const uint32_t count = static_cast<uint32_t>(node->edges.Count()) > 0xFFFFu ? 0xFFFFu : node->edges.Count();
  stream.WriteBits(count, 16);
  uint32_t written = 0;
  for (const uint16_t edge : node->edges) {
    if (written++ == count) break;
    stream.WriteBits(edge, 16);
  }
  stream.WriteFloat(node->g);
  stream.WriteFloat(node->h);
  stream.WriteFloat(node->f);
  stream.WriteBits(node->state, 16);
  stream.WriteBits(node->parent, 16);
}

// Reads what WriteNode wrote and changes the node only after the whole record has passed. The edge
// pool must be restored first, because each edge id is looked up.
bool CNavGraph::ReadNode(CBitStream& stream, uint16_t id) {
  const uint32_t count = stream.ReadBits(16);
  const uint32_t size = stream.GetSize();
  const uint32_t position = stream.GetPosition();
  const uint64_t left = position < size ? size - position : 0;
  // The edge ids and the five fields after them.
  if (uint64_t{count} * 16 + 3 * 32 + 2 * 16 > left) {
    LOG_ERROR("nav", "graph node record refused: %u edges do not fit in what is left", count);
    return false;
  }
  std::vector<uint16_t> edges(count);
  bool sound = true;
  for (uint16_t& edge : edges) {
    edge = static_cast<uint16_t>(stream.ReadBits(16));
    // Reading goes on after a bad edge, so a refused record is still consumed to its end.
    if (Edge(edge) == nullptr) sound = false;
  }
  const float g = stream.ReadFloat();
  const float h = stream.ReadFloat();
  const float f = stream.ReadFloat();
  const uint16_t state = static_cast<uint16_t>(stream.ReadBits(16));
  const uint16_t parent = static_cast<uint16_t>(stream.ReadBits(16));
  CNavGraphNode* node = Node(id);
  if (node == nullptr || !sound || state > 2) {
    LOG_ERROR("nav", "graph node record refused: node %u, %s", id,
              node == nullptr ? "no such node" : (sound ? "bad state" : "an edge that does not exist"));
    return false;
  }
  // Appends in the written order, so the node's edge list should be empty beforehand.
  for (const uint16_t edge : edges) node->edges.PushBack(edge);
  node->g = g;
  node->h = h;
  node->f = f;
  node->state = state;
  node->parent = parent;
  return true;
}
