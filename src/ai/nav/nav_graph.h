#pragma once
// Path graphs: the region graph, whose nodes sit beside the portals between
// regions and which units on foot search, and the road graph, copied from
// the waypoint path "RoadData", which vehicles search. Points, nodes and
// edges are small records in three fixed-capacity pools addressed by 16-bit
// ids (0xFFFF: none); a graph keeps lists of the ids it made.
//
// The level's builders allocate each point and then its node from fresh
// pools, so every node built with the level has the id of its point; the
// default edge filter's portal test relies on that for the twinned points.
#include <cstddef>
#include <cstdint>

#include "core/containers/list.h"
#include "core/math/math_types.h"

class CBitStream;
class CNavCell;
class CNavRegion;
struct CWaypointPath;

inline constexpr uint16_t kNavNoId = 0xFFFF;

// A position of a graph: the portal cell it was placed on (null for road
// points) and the point on the other side of the same portal.
struct CNavGraphPoint {
  Vector3 position{0.0f, 0.0f, 0.0f};
  CNavCell* cell = nullptr;
  uint16_t twin = kNavNoId;
};

// A node: its point, the edges that leave it and the scratch of the last
// search (state 0 unvisited, 1 open, 2 closed).
struct CNavGraphNode {
  uint16_t point = kNavNoId;
  CList<uint16_t> edges;
  float g = 0.0f;
  float h = 0.0f;
  float f = 0.0f;
  uint16_t state = 0;
  uint16_t parent = kNavNoId;
};

namespace nav_edge_flag {
// The default edge filter refuses the edge.
inline constexpr uint8_t kDisabled = 0x1;
}  // namespace nav_edge_flag

// One direction of a connection; its twin runs the other way.
struct CNavGraphEdge {
  uint16_t target = kNavNoId;
  uint16_t twin = kNavNoId;
  uint8_t flags = 0;
};

// A fixed-capacity pool of records addressed by 16-bit ids. A record is
// reached only while its slot is in use; a fresh record is default-made and
// filled by the caller, a freed one is destroyed.
template <class Record>
class CNavGraphPool {
 public:
  CNavGraphPool() = default;
  ~CNavGraphPool() { Release(); }
  CNavGraphPool(const CNavGraphPool&) = delete;
  CNavGraphPool& operator=(const CNavGraphPool&) = delete;

  // Empty pool of `capacity` records (at most 0xFFFF, so that no id reaches
  // "none"), the records on pages reserved from the host and the in-use
  // flags in the engine heap; false, leaving the pool empty, when either is
  // refused.
  bool Create(uint32_t capacity, uint32_t word);
  // Destroys the records in use, gives the pages back and frees the flags.
  void Release();
  // The first free slot from the hint (or from 0), or 0xFFFF when full.
  uint16_t Alloc();
  void Free(uint16_t id);
  Record* Get(uint16_t id) const { return id < capacity_ && used_[id] != 0 ? &records_[id] : nullptr; }
  uint32_t Capacity() const { return capacity_; }
  uint32_t UsedCount() const { return used_count_; }
  uint16_t Hint() const { return hint_; }
  uint32_t Word() const { return word_; }

 private:
  Record* records_ = nullptr;
  uint32_t capacity_ = 0;
  uint32_t word_ = 0;
  uint32_t used_count_ = 0;
  uint16_t hint_ = kNavNoId;
  uint8_t* used_ = nullptr;
  size_t reserved_bytes_ = 0;
};

// A connection of a graph listed once.
struct NavGraphSegment {
  uint16_t a = kNavNoId;
  uint16_t b = kNavNoId;
};

// A step's cost and a step's admission, from node to node along the edge;
// `user` is the search's user data.
using NavCostFunction = float (*)(uint16_t from, uint16_t to, uint16_t edge, void* user);
using NavEdgeFilter = bool (*)(uint16_t from, uint16_t to, uint16_t edge, void* user);

// The state of one search, made by its caller.
struct NavSearchContext {
  CList<uint16_t> open;
  CList<uint16_t> closed;
  void* user = nullptr;
};

// A waypoint's node, while a waypoint path is copied into a graph.
struct NavWaypointNode {
  int32_t waypoint = 0;
  uint16_t node = kNavNoId;
};

class CNavGraph {
 public:
  CNavGraph() = default;
  ~CNavGraph() { Destroy(this); }
  CNavGraph(const CNavGraph&) = delete;
  CNavGraph& operator=(const CNavGraph&) = delete;

  // Records by id from the pools of the level (null for a free slot).
  static CNavGraphPoint* Point(uint16_t id);
  static CNavGraphNode* Node(uint16_t id);
  static CNavGraphEdge* Edge(uint16_t id);
  // The point of a node, or null.
  static CNavGraphPoint* NodePoint(uint16_t node);

  // Search ----------------------------------------------------------------

  // g = h = f = 0, state 0, parent none.
  static void ResetNode(uint16_t id);
  // Frees every node of the list with its edges (each edge back to it is
  // taken off its target first) and empties the list.
  static void FreeNodes(CList<uint16_t>& ids);
  static void FreePoints(CList<uint16_t>& ids);
  static bool NodeHasOpenEdge(uint16_t node);
  // Sets or clears the disabled bit of the edge and of its twin.
  static void SetEdgeDisabled(uint16_t edge, bool disabled);
  // The A* search from start to goal: `out` gets the node ids from start to
  // goal on success and is left as it was otherwise. Equal f values are
  // expanded in their order of arrival; a closed node reached at a lower
  // cost opens again. A step whose cost is negative or not a number is
  // refused. The cost and the filter must not start another search.
  static bool Search(NavSearchContext& context, CNavGraph* graph, uint16_t start, uint16_t goal,
                     CList<uint16_t>& out, NavCostFunction cost, NavEdgeFilter filter);
  // The 3-D distance between the two nodes' points.
  static float DistanceCost(uint16_t from, uint16_t to, uint16_t edge, void* user);

  // Building (level start and obstacle changes) -----------------------------

  // Creates the edge pair a->b and b->a (each at the front of its node's
  // list); false, linking nothing, when the edge pool is full.
  static bool CreateEdgePair(uint16_t a, uint16_t b);
  // A point and then its node, the point at the front of `points` (when
  // given); 0xFFFF, with nothing allocated, when either pool is full.
  static uint16_t NewPointNode(const Vector4* position, CNavCell* cell, CList<uint16_t>* points);
  // Up to three nodes beside each portal cell of the region, paired with the
  // nodes facing them across the portal.
  static void AddRegion(CNavGraph* graph, CNavRegion* region);
  // The edges of the region graph once all regions are added.
  static void ConnectRegionGraph(CNavGraph* graph);
  // Copies a waypoint path into the graph.
  static void AddWaypointPath(CNavGraph* graph, const CWaypointPath* path, CList<NavWaypointNode>& map);
  static uint16_t FindOrAddWaypointNode(CNavGraph* graph, const Vector3& position, int32_t waypoint,
                                        CList<NavWaypointNode>& map);
  // Copies the mission script's waypoint path of that name; false when there
  // is none.
  static bool BuildFromWaypointPath(const char* name, CNavGraph* graph);
  static bool IsPointUsable(const CNavCell* cell, const CNavCell* adjacent, const Vector4* point);
  static bool ArePointsConnectable(const CNavGraphPoint* a, const CNavGraphPoint* b);
  // Edges from a new node to the nodes of the region it can see.
  static void ConnectNodeInRegion(CNavRegion* region, uint16_t node);
  // Re-tests the edges of the region's own nodes and sets their disabled bit.
  static void RefreshRegionEdges(CNavRegion* region);
  // Each connection once in the segment list.
  static void BuildSegmentList(CNavGraph* graph);
  // Frees the graph's points and nodes and empties its lists.
  static void Destroy(CNavGraph* graph);

  // Snapshot record of a node: edge count (16), the edge ids (16 each), g,
  // h, f (32 each), state and parent (16 each). A read refuses (false) an
  // edge count that the bits left cannot hold, or a node not in use.
  static void WriteNode(CBitStream& stream, uint16_t node);
  static bool ReadNode(CBitStream& stream, uint16_t node);

  CList<uint16_t> nodes;
  CList<NavGraphSegment> segments;
  CList<uint16_t> points;
  // Set when a builder met a full pool (logged once per graph).
  bool exhausted = false;
};
