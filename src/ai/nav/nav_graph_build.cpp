// Building the path graphs: nodes beside the portals of every region, paired
// across the portals and joined within each region where they see each
// other; the road graph copied from a waypoint path; and the edge refresh of
// regions whose walls changed.
#include <cmath>
#include <vector>

#include "ai/ai_graph_pools.h"
#include "ai/ai_tuning.h"
#include "ai/nav/nav_flags.h"
#include "ai/nav/nav_vectors.h"
#include "ai/nav/nav_world.h"
#include "core/debug/log.h"
#include "core/math/angles.h"
#include "core/math/vector_ops.h"
#include "core/text/crc_string.h"
#include "script/script_manager.h"

namespace {

// Radians. The corner at a cell's A end takes its angle as the rest of this turn.
constexpr float kFullTurn = 6.2831855f;
// A corner node lies this far from both walls of its corner.
constexpr float kCornerClearance = 0.7f;


// One log line per graph when a pool runs out; nothing is linked after it.
void NoteExhausted(CNavGraph* graph) {
  if (!graph->exhausted)
    LOG_WARN(kNavLog, "path graph pools full (%u points, %u nodes, %u edges): the graph is built no further",
             CAIGraphPools::Get().points.Capacity(), CAIGraphPools::Get().nodes.Capacity(),
             CAIGraphPools::Get().edges.Capacity());
  // The flag lasts as long as the graph: AddRegion returns at once when it is set, and
  // CNavCellRegion::BuildNodes reads it before it logs a warning of its own.
  graph->exhausted = true;
}

void UnitOf(const Vector3& from, const Vector3& to, Vector4* out) {
  const Vector4 d{to.x - from.x, to.y - from.y, to.z - from.z, 1.0f};
  Vec3Normalize(out, &d);
}

// The region a graph point belongs to: its cell's, else the one at it.
CNavRegion* RegionOfPoint(const CNavGraphPoint* point) {
  if (point->cell != nullptr) return point->cell->Region();
  // Without a cell the region is looked up by position, and the result is null where none lies
  // within the tolerance, so callers must test it.
  const Vector4 p = NavPoint4(point->position);
  return CNavWorld::FindRegionAtPoint(CNavWorld::Get(), &p, nullptr, kNavRegionTolerance);
}

// Looks for the node facing the point across the portal and pairs the two.
void PairAcrossPortal(CNavRegion* region, CNavRegion* neighbour, uint16_t point_id) {
  CNavGraphPoint* point = CNavGraph::Point(point_id);
  const Vector4 p = NavPoint4(point->position);
  uint16_t best = kNavNoId;
  float best_distance = kNavFar;
  for (const uint16_t node_id : neighbour->GetOwnNodes()) {
    const CNavGraphNode* node = CNavGraph::Node(node_id);
    const CNavGraphPoint* other = node != nullptr ? CNavGraph::Point(node->point) : nullptr;
    // Only points on a portal leading back to this region qualify, and a point that has a twin is
    // passed over, so none is in two pairs. Where two regions share several portals, all their
    // points compete and the distance decides.
    if (other == nullptr || other->cell == nullptr || other->cell->Neighbour() != region || other->twin != kNavNoId)
      continue;
    const Vector4 q = NavPoint4(other->position);
    const float distance = Vec3Distance(&p, &q);
    if (distance < best_distance) {
      best_distance = distance;
      best = node->point;
    }
  }
  // With no candidate, best is still 0xFFFF, an id no pool reaches, so the lookup gives null and
  // the point stays unpaired.
  CNavGraphPoint* twin = CNavGraph::Point(best);
  if (twin == nullptr) return;
  int passed = 0;
  // TestSegment returns true when the line is blocked. Only the nearest candidate is tried: if its
  // line fails, no farther one is considered.
  if (!region->IsFlag2()) {
    CList<CNavRegion*> visited;
    const Vector4 q = NavPoint4(twin->position);
    if (CNavWorld::Get()->TestSegment(&p, &q, nullptr, true, &visited, nullptr, nullptr, false, nullptr, nullptr,
                                      region))
      return;
    passed = visited.Count();
  }
  // A walk that lists three or more regions does not count as a direct crossing. The count stays 0
  // where the line test was skipped.
  if (passed > 2) return;
  point->twin = best;
  twin->twin = point_id;
}

}  // namespace

// Places the nodes of one region and pairs them with neighbours added before it. The caller must
// clear the region's changed mark afterwards, as BuildLevelData does, because later neighbours
// pair only with regions that no longer carry it. Edges come later, from ConnectRegionGraph.
void CNavGraph::AddRegion(CNavGraph* graph, CNavRegion* region) {
  if (graph == nullptr || region == nullptr || graph->exhausted) return;
  const float spacing = CAITuning::Get().Float(kAITuningFormationLineFormationSpacing);
  const int count = region->GetCellCount();
  for (int i = 0; i < count; ++i) {
    CNavCell* cell = region->GetCell(i);
    CNavRegion* neighbour = cell->Neighbour();
    // A cell with no neighbour is a plain wall and gets no node.
    if (neighbour == nullptr) continue;
    Vector4 offset{0.0f, 0.0f, 0.0f, 1.0f};
    Vector4 inward;
    cell->InwardNormal(&inward);
    // The middle node stands one spacing inside the region; in a flag 2 region the offset stays
    // zero and it lies on the portal itself.
    if (!region->IsFlag2()) offset = Vector4{inward.x * spacing, inward.y * spacing, inward.z * spacing, 1.0f};
    const Vector4 a = NavPoint4(cell->A()), b = NavPoint4(cell->B());
    // With a spacing of 1, a portal 2.9 long gets one middle node, while one 3 long gets two
    // corner nodes and a third between them.
    bool single = Vec3Distance(&a, &b) < 3.0f * spacing || cell->Region()->IsFlag3() || neighbour->IsFlag3();
    // A corner without a cell that meets it (an open or damaged region) gets
    // no corner nodes: the portal takes the single middle node.
    CNavCell* corners[2] = {region->FindCellAtVertex(cell, &a), region->FindCellAtVertex(cell, &b)};
    if (corners[0] == nullptr || corners[1] == nullptr) single = true;
    uint16_t placed[2] = {kNavNoId, kNavNoId};
    for (int k = 0; k < (single ? 1 : 3); ++k) {
      Vector4 p;
      const CNavCell* adjacent = nullptr;
      if (single) {
        p = Vector4{(a.x + b.x) / 2.0f + offset.x, (a.y + b.y) / 2.0f + offset.y, (a.z + b.z) / 2.0f + offset.z,
                    1.0f};
      } else if (k < 2) {
        const Vector4& vertex = k == 0 ? a : b;
        adjacent = corners[k];
        const Vector4 along{cell->B().x - cell->A().x, 0.0f, cell->B().z - cell->A().z, 1.0f};
        const Vector4 back{adjacent->A().x - adjacent->B().x, 0.0f, adjacent->A().z - adjacent->B().z, 1.0f};
        float angle = VectorHeading(&along, &back);
        if (k == 0) angle = kFullTurn - angle;
        const float half = angle / 2.0f;
        // A corner that does not turn ends the region's nodes here.
        if (std::fabs(half) < 0.001f) return;
        // The distance runs along the bisector, so dividing by the sine keeps the clearance to the
        // walls themselves: at a right-angled corner half is 0.785, its sine 0.707, and the node
        // lies 0.99 from the vertex but 0.7 from each wall.
        const float distance = kCornerClearance / Sinf(half);
        Vector4 e1, e2;
        UnitOf(cell->A(), cell->B(), &e1);
        UnitOf(adjacent->A(), adjacent->B(), &e2);
        // One of the two directions is turned round so that both point away from the shared
        // vertex; otherwise their mean would not bisect the corner.
        if (k == 0) {
          e2 = Vector4{-e2.x, -e2.y, -e2.z, 1.0f};
        } else {
          e1 = Vector4{-e1.x, -e1.y, -e1.z, 1.0f};
        }
        Vector4 bisector{(e1.x + e2.x) / 2.0f, (e1.y + e2.y) / 2.0f, (e1.z + e2.z) / 2.0f, 1.0f};
        // The mean of two unit vectors shrinks as the walls straighten out. Below a squared length
        // of 0.05, a corner wider than about 154 degrees, its direction is too weak to use and the
        // portal's inward normal replaces it.
        if (bisector.x * bisector.x + bisector.y * bisector.y + bisector.z * bisector.z < 0.05f)
          bisector = inward;
        else
          Vec3NormalizeInPlace(&bisector);
        p = Vector4{vertex.x + bisector.x * distance, vertex.y + bisector.y * distance,
                    vertex.z + bisector.z * distance, 1.0f};
      } else {
        // The third node is halfway between the first two as they were finally placed, including
        // any that was moved to the region's centre.
        const CNavGraphPoint* first = Point(placed[0]);
        const CNavGraphPoint* second = Point(placed[1]);
        if (first == nullptr || second == nullptr) break;
        p = Vector4{(first->position.x + second->position.x) / 2.0f, (first->position.y + second->position.y) / 2.0f,
                    (first->position.z + second->position.z) / 2.0f, 1.0f};
      }
      if (!IsPointUsable(cell, adjacent, &p)) region->GetCentre(&p);
      const uint16_t node = NewPointNode(&p, cell, &graph->points);
      if (node == kNavNoId) {
        NoteExhausted(graph);
        return;
      }
      graph->nodes.PushBack(node);
      // PairAcrossPortal and RefreshRegionEdges find nodes through the own-node list, so a node
      // missing there would get no twin from a later neighbour and no edge refresh.
      region->AddOwnNode(node);
      const uint16_t point = Node(node)->point;
      if (k < 2) placed[k] = point;
      // A neighbour still marked changed has no nodes yet: it pairs with
      // these when it is added.
      if (!neighbour->IsChanged()) PairAcrossPortal(region, neighbour, point);
    }
  }
}

void CNavGraph::ConnectRegionGraph(CNavGraph* graph) {
  if (graph == nullptr) return;
  // Twins are point ids but edges join nodes, so this table leads from a point back to its node.
  std::vector<uint16_t> node_of_point(CAIGraphPools::Get().points.Capacity(), kNavNoId);
  for (const uint16_t id : graph->nodes)
    if (const CNavGraphNode* node = Node(id); node != nullptr && node->point < node_of_point.size())
      node_of_point[node->point] = id;
  for (const uint16_t id : graph->nodes) {
    const CNavGraphPoint* point = NodePoint(id);
    // A point without a twin holds 0xFFFF, which is never below the pool's capacity, so the size
    // test drops it too.
    if (point == nullptr || point->twin >= node_of_point.size() || node_of_point[point->twin] == kNavNoId) continue;
    if (!CreateEdgePair(id, node_of_point[point->twin])) {
      NoteExhausted(graph);
      return;
    }
  }
  for (const uint16_t id : graph->nodes) {
    const CNavGraphPoint* point = NodePoint(id);
    if (point == nullptr || point->cell == nullptr || point->cell->Region() == nullptr) continue;
    for (const uint16_t other : point->cell->Region()->GetNodes()) {
      // Taking only higher ids tests a pair once and keeps a node from linking to itself: nodes 4
      // and 7 are compared when id is 4, not when it is 7.
      if (other <= id || !ArePointsConnectable(point, NodePoint(other))) continue;
      if (!CreateEdgePair(id, other)) {
        NoteExhausted(graph);
        return;
      }
    }
  }
}

bool CNavGraph::ArePointsConnectable(const CNavGraphPoint* a, const CNavGraphPoint* b) {
  if (a == nullptr || b == nullptr) return false;
  CNavRegion* region_a = RegionOfPoint(a);
  CNavRegion* region_b = RegionOfPoint(b);
  if (region_a == nullptr || region_b == nullptr) return false;
  // One flag 2 region at either end is enough to accept the pair without a line test.
  if (region_a->IsFlag2() || region_b->IsFlag2()) return true;
  CNavWorld* world = CNavWorld::Get();
  const Vector4 pa = NavPoint4(a->position), pb = NavPoint4(b->position);
  if (CNavWorld::FindRegionAtPoint(world, &pa, nullptr, kNavRegionTolerance) == nullptr) return false;
  // The walk must start in the region where the point lies, which for an obstacle's corner can
  // differ from the region owning the cell.
  CNavRegion* walk = a->cell != nullptr ? a->cell->GetRegion(&pa) : region_a;
  return !world->TestSegment(&pa, &pb, nullptr, true, nullptr, nullptr, nullptr, false, nullptr, nullptr, walk);
}

bool CNavGraph::IsPointUsable(const CNavCell* cell, const CNavCell* adjacent, const Vector4* point) {
  CNavRegion* owner = cell->Region();
  if (owner == nullptr) return false;
  if (owner->IsFlag2()) return true;
  CNavWorld* world = CNavWorld::Get();
  // Obstacle cells skip this test, since their corner nodes lie in the level region around the
  // obstacle.
  if (!cell->IsObstacleCell() && CNavWorld::FindRegionAtPoint(world, point, nullptr, kNavRegionTolerance) != owner)
    return false;
  CNavRegion* region = cell->GetRegion(point);
  if (region == nullptr) return false;
  if (owner->IsObstacleRegion())
    return CNavWorld::FindRegionAtPoint(world, point, nullptr, kNavRegionTolerance) != nullptr;
  // The nearest cell must be the node's own or the other one of its corner; a point that ends up
  // closer to some third wall is rejected.
  const CNavCell* nearest = region->FindNearestCell(point, true, nullptr, nullptr, true);
  return nearest == cell || nearest == adjacent;
}

void CNavGraph::ConnectNodeInRegion(CNavRegion* region, uint16_t id) {
  if (region == nullptr) return;
  const CNavGraphPoint* point = NodePoint(id);
  for (const uint16_t other : region->GetNodes()) {
    // If the node or its point is gone, point is null, every test fails and nothing is linked.
    if (other == id || !ArePointsConnectable(point, NodePoint(other))) continue;
    if (!CreateEdgePair(id, other)) return;
  }
}

void CNavGraph::RefreshRegionEdges(CNavRegion* region) {
  if (region == nullptr) return;
  for (const uint16_t id : region->GetOwnNodes()) {
    CNavGraphNode* node = Node(id);
    if (node == nullptr) continue;
    const CNavGraphPoint* point = Point(node->point);
    for (const uint16_t edge_id : node->edges) {
      const CNavGraphEdge* edge = Edge(edge_id);
      if (edge == nullptr) continue;
      // The bit is set on both directions at once. Edges are neither made nor freed here, so the
      // list being walked stays intact and a way that clears again gets its old edge back.
      SetEdgeDisabled(edge_id, !ArePointsConnectable(point, NodePoint(edge->target)));
    }
  }
}

uint16_t CNavGraph::FindOrAddWaypointNode(CNavGraph* graph, const Vector3& position, int32_t waypoint,
                                          CList<NavWaypointNode>& map) {
  // The map is keyed by waypoint index alone, so it must start empty for each path; a reused one
  // would return nodes of the earlier path.
  for (const NavWaypointNode& entry : map)
    if (entry.waypoint == waypoint) return entry.node;
  const Vector4 p = NavPoint4(position);
  const uint16_t node = NewPointNode(&p, nullptr, &graph->points);
  if (node == kNavNoId) return kNavNoId;
  graph->nodes.PushBack(node);
  map.PushBack(NavWaypointNode{waypoint, node});
  return node;
}

void CNavGraph::AddWaypointPath(CNavGraph* graph, const CWaypointPath* path, CList<NavWaypointNode>& map) {
  if (graph == nullptr || path == nullptr) return;
  const int count = path->WaypointCount();
  for (int i = 0; i < count; ++i) {
    const uint16_t a = FindOrAddWaypointNode(graph, path->waypoints[static_cast<size_t>(i)].position, i, map);
    if (a == kNavNoId) {
      NoteExhausted(graph);
      return;
    }
    for (int k = 0; k < path->GetLinkCount(i); ++k) {
      const int j = path->GetLink(i, k);
      // A link to a waypoint the path does not have is left out.
      if (j == i || j < 0 || j >= count) continue;
      // A link may lead ahead: if waypoint 0 links to 5, node 5 is made now and found in the map
      // when the loop reaches it. The edge pair runs both ways even if only one end lists the
      // link.
      const uint16_t b = FindOrAddWaypointNode(graph, path->waypoints[static_cast<size_t>(j)].position, j, map);
      if (b == kNavNoId || !CreateEdgePair(a, b)) {
        NoteExhausted(graph);
        return;
      }
    }
  }
}

bool CNavGraph::BuildFromWaypointPath(const char* name, CNavGraph* graph) {
  const CWaypointPath* path = CScriptManager::Get().FindPath(CrcString(0, name));
  if (path == nullptr) return false;
  CList<NavWaypointNode> map;
  AddWaypointPath(graph, path, map);
  // True means only that the path was found; a full pool shows in the graph's exhausted flag
  // instead.
  return true;
}
