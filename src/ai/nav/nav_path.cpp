// Path finding: the straight test, the graph search from region to region or
// along the road, the simplification, and the path records.
#include "ai/nav/nav_path.h"

#include <cmath>

#include "ai/ai_actor.h"
#include "ai/nav/nav_flags.h"
#include "ai/nav/nav_vectors.h"
#include "ai/nav/nav_world.h"
#include "core/debug/log.h"
#include "core/math/segment_tests.h"
#include "core/math/vector_ops.h"
#include "core/serial/bit_stream.h"
#include "script/npc/group_manager.h"

namespace {

// The limit is inclusive: ends exactly 2.0 apart in y still pass the straight test.
constexpr float kStraightHeight = 2.0f;



// For two flat unit vectors this is the cosine of the angle between them, which is how the path
// code uses it.
float DotXZ(const Vector4& u, const Vector4& v) { return u.x * v.x + u.z * v.z; }

// Left squared because the callers only compare distances with each other.
float SquaredDistance(const Vector4& a, const Vector4& b) {
  const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return dx * dx + dy * dy + dz * dz;
}

// The region node nearest the segment p-q that a walk from p reaches.
uint16_t NearestRegionNode(CNavWorld* world, CNavRegion* region, const Vector4* p, const Vector4* q) {
  uint16_t best = kNavNoId;
  float best_distance = kNavFar;
  for (const uint16_t id : region->GetNodes()) {
    // A node without an open edge is passed over even when it is the nearest, since no route could
    // leave it.
    if (!CNavGraph::NodeHasOpenEdge(id)) continue;
    const CNavGraphPoint* point = CNavGraph::NodePoint(id);
    if (point == nullptr) continue;
    const Vector4 position = NavPoint4(point->position);
    // A true result means something blocks the way from p to the node, so the node is skipped.
    if (world->TestSegment(p, &position, nullptr, false, nullptr, nullptr, nullptr, false, nullptr, nullptr, region))
      continue;
    Vector4 closest;
    // The measure is the distance to the whole segment p-q, not to p, which favours nodes lying on
    // the way. With p at (0,0) and q at (10,0), a node at (8,1) scores 1 and beats one at (0,2),
    // which scores 4.
    ClosestPointOnSegment(&closest, p, &position, q);
    const float distance = SquaredDistance(position, closest);
    if (distance < best_distance) {
      best_distance = distance;
      best = id;
    }
  }
  return best;
}

// The road segment nearest the point: its closest point, the segment, and
// the end of it nearer the choice point (the second on a tie).
uint16_t NearestRoadNode(const CNavGraph* graph, const Vector4* p, const Vector4* choice, Vector4* projection,
                         const NavGraphSegment** segment) {
  // Segments with an end that has no point are skipped. When none is left the result is kNavNoId
  // and the projection is not written.
  float best_distance = kNavFar;
  *segment = nullptr;
  for (const NavGraphSegment& candidate : const_cast<CNavGraph*>(graph)->segments) {
    const CNavGraphPoint* a = CNavGraph::NodePoint(candidate.a);
    const CNavGraphPoint* b = CNavGraph::NodePoint(candidate.b);
    if (a == nullptr || b == nullptr) continue;
    const Vector4 pa = NavPoint4(a->position), pb = NavPoint4(b->position);
    Vector4 closest;
    ClosestPointOnSegment(&closest, &pa, p, &pb);
    const float distance = SquaredDistance(*p, closest);
    if (distance < best_distance) {
      best_distance = distance;
      *projection = closest;
      *segment = &candidate;
    }
  }
  if (*segment == nullptr) return kNavNoId;
  const Vector4 pa = NavPoint4(CNavGraph::NodePoint((*segment)->a)->position);
  const Vector4 pb = NavPoint4(CNavGraph::NodePoint((*segment)->b)->position);
  // The projection comes from p, but the end is picked by the choice point. FindPath gives the
  // path's end as the choice for both of its calls, so the route starts from the segment end that
  // lies towards the goal.
  return SquaredDistance(*choice, pa) < SquaredDistance(*choice, pb) ? (*segment)->a : (*segment)->b;
}

bool Finite(const Vector4* p) { return std::isfinite(p->x) && std::isfinite(p->y) && std::isfinite(p->z); }

}  // namespace

// The search record ---------------------------------------------------------

CNavSearchParams& CNavSearchParams::Get() {
  // One record shared by every caller; FindPath writes its arguments into whichever record it is
  // given, and they stay there until the next change.
  static CNavSearchParams record;
  return record;
}

void CNavSearchParams::Reset() {
  requester = nullptr;
  point = Vector3{0.0f, 0.0f, 0.0f};
  width = 0.0f;
  tag = 0;
  // Crossing between indoor and outdoor cells is allowed after a reset.
  flags = nav_search_flag::kCrossKinds;
}

// Paths ------------------------------------------------------------------------

void CNavPath::Release(CNavPath* path) {
  // Empties the three lists only; the start and end records keep their values.
  path->points.Clear();
  path->extra1.Clear();
  path->extra2.Clear();
}

void CNavPath::CopyPositions(const CNavPath* path, CList<Vector3>& out) {
  for (const CNavPathPoint& point : const_cast<CNavPath*>(path)->points) out.PushBack(point.position);
}

// The start position is taken from the source only when the destination has no points yet, while
// the end is always replaced, even by a source without points. A point shared at the joint is kept
// twice.
void CNavPath::Append(CNavPath* dest, const CNavPath* src) {
  if (dest->points.IsEmpty() && !src->points.IsEmpty()) dest->start.position = src->points.Head()->value.position;
  for (const CNavPathPoint& point : const_cast<CNavPath*>(src)->points) dest->points.PushBack(point);
  dest->end = src->end;
}

void CNavPath::CopyFrom(CNavPath* dest, const CNavPath* src) {
  // Without this test a self copy would clear the very points it is about to read. The extra lists
  // are not copied.
  if (dest == src) return;
  dest->start = src->start;
  dest->end = src->end;
  dest->points.Clear();
  for (const CNavPathPoint& point : const_cast<CNavPath*>(src)->points) dest->points.PushBack(point);
}

// The actor's position, when there is an actor, becomes the first point, ahead of the given ones.
// The start and end records are left alone.
void CNavPath::SetFromPoints(CNavPath* path, const CAIActor* actor, const CList<Vector3>& points) {
  path->points.Clear();
  for (const Vector3& point : const_cast<CList<Vector3>&>(points)) path->points.PushBack(CNavPathPoint{point, 0});
  if (actor != nullptr) path->points.PushFront(CNavPathPoint{actor->GetPosition(), 0});
}

namespace {

void WriteEnd(CBitStream& stream, const CNavPathEnd& end) {
  stream.WriteFloat(end.position.x);
  stream.WriteFloat(end.position.y);
  stream.WriteFloat(end.position.z);
  // A pointer means nothing in a saved stream, so the cell goes out as its id, with 0 for no cell.
  // One end takes 3 * 32 + 32 + 16 = 144 bits.
  stream.WriteBits(end.cell != nullptr ? end.cell->Id() : 0, 32);
  stream.WriteBits(end.index, 16);
}

// Reads an end; false (the end unchanged) for a cell id that no cell has.
bool ReadEnd(CBitStream& stream, CNavPathEnd& end) {
  // Read into a local first, so that a refused cell id leaves the caller's end as it was.
  CNavPathEnd read;
  read.position.x = stream.ReadFloat();
  read.position.y = stream.ReadFloat();
  read.position.z = stream.ReadFloat();
  const uint32_t id = stream.ReadBits(32);
  read.index = static_cast<uint16_t>(stream.ReadBits(16));
  // Id 0 is a path end without a cell.
  read.cell = id != 0 ? CNavWorld::FindCellById(CNavWorld::Get(), id) : nullptr;
  if (id != 0 && read.cell == nullptr) {
    LOG_ERROR(kNavLog, "saved path refused: its end names cell 0x%08X, which the level does not have", id);
    return false;
  }
  end = read;
  return true;
}

}  // namespace

// Passes 2 and 4 write, 3 and 5 read. Pass 2 stores the point count and pass 4 the values; pass 3
// makes that many blank points and pass 5 fills them, so 3 must run before 5. Any other pass does
// nothing and succeeds.
bool CNavPath::Serialize(CNavPath* path, CBitStream& stream, int pass) {
  // Three floats and a flags word of 32 bits each, 128 bits a point.
  constexpr uint32_t kPointBits = 4 * 32;
  switch (pass) {
    case 2: {
      const uint32_t count = path->points.Count() > 0xFFFF ? 0xFFFF : static_cast<uint32_t>(path->points.Count());
      stream.WriteBits(count, 16);
      return true;
    }
    case 3: {
      const uint32_t count = stream.ReadBits(16);
      const uint32_t size = stream.GetSize(), position = stream.GetPosition();
      // A position past the end counts as nothing left; the plain unsigned subtraction would wrap
      // to a huge number.
      const uint64_t left = position < size ? size - position : 0;
      // The points' values come in pass 4's part of the stream, which follows
      // this one: a count whose values cannot fit in what is left is refused.
      if (uint64_t{count} * kPointBits > left) {
        LOG_ERROR(kNavLog, "saved path refused: %u points do not fit in what is left", count);
        return false;
      }
      path->points.Clear();
      for (uint32_t i = 0; i < count; ++i) path->points.PushBack(CNavPathPoint{});
      return true;
    }
    case 4: {
      for (const CNavPathPoint& point : path->points) {
        stream.WriteFloat(point.position.x);
        stream.WriteFloat(point.position.y);
        stream.WriteFloat(point.position.z);
        stream.WriteBits(point.flags, 32);
      }
      WriteEnd(stream, path->start);
      WriteEnd(stream, path->end);
      return true;
    }
    case 5: {
      const uint32_t size = stream.GetSize(), position = stream.GetPosition();
      const uint64_t left = position < size ? size - position : 0;
      // Checked before any value is read, so this refusal changes nothing in the path. Three
      // points need 3 * 128 for themselves and 2 * 144 for the ends, 672 bits.
      if (uint64_t(path->points.Count()) * kPointBits + 2 * (3 * 32 + 32 + 16) > left) {
        LOG_ERROR(kNavLog, "saved path refused: its %d points and two ends do not fit in what is left",
                  path->points.Count());
        return false;
      }
      for (CNavPathPoint& point : path->points) {
        point.position.x = stream.ReadFloat();
        point.position.y = stream.ReadFloat();
        point.position.z = stream.ReadFloat();
        // The stream holds 32 bits for the flags, but the path keeps the low 16. Both sides must
        // use the same width or every later field shifts.
        point.flags = static_cast<uint16_t>(stream.ReadBits(32));
      }
      // A refused start stops the reading, so the end is not read then. The points have already
      // been replaced in either case.
      return ReadEnd(stream, path->start) && ReadEnd(stream, path->end);
    }
    default: return true;
  }
}

// For each point in a flag-3 region, collects the wall that was nearest to the point before it. If
// the second and third of three points lie in such regions, the walls nearest the first and second
// are collected. The same wall can appear more than once, and the first point never adds one.
bool CNavPath::CollectFlag3Walls(const CNavPath* path, CList<CNavCell*>& out) {
  out.Clear();
  CNavWorld* world = CNavWorld::Get();
  CNavCell* previous_wall = nullptr;
  for (const CNavPathPoint& point : const_cast<CNavPath*>(path)->points) {
    const Vector4 p = NavPoint4(point.position);
    CNavRegion* region = CNavWorld::FindRegionAtPoint(world, &p, nullptr, kNavRegionTolerance);
    CNavCell* wall = nullptr;
    if (region != nullptr)
      CNavWorld::FindNearestPoint(world, region, &p, nullptr, nullptr, nullptr, nullptr, &wall, nullptr, nullptr,
                                  nullptr);
    if (region != nullptr && region->IsFlag3() && previous_wall != nullptr) out.PushBack(previous_wall);
    // Updated after the test so that it refers to the previous point. A point in no region sets it
    // to null, and the point after it then adds nothing.
    previous_wall = wall;
  }
  return !out.IsEmpty();
}

// The search's filter and the straight test ------------------------------------

bool CNavWorld::DefaultEdgeFilter(uint16_t from, uint16_t to, uint16_t edge_id, void* user) {
  const CNavGraphEdge* edge = CNavGraph::Edge(edge_id);
  if (edge == nullptr || (edge->flags & nav_edge_flag::kDisabled) != 0) return false;
  const auto* query = static_cast<const CNavSearchParams*>(user);
  // Without a search record only the disabled flag counts; the group and indoor rules below need
  // the requester and the flags it holds.
  if (query == nullptr) return true;
  const CNavGraphPoint* pc = CNavGraph::NodePoint(from);
  const CNavGraphPoint* pn = CNavGraph::NodePoint(to);
  if (pc == nullptr || pn == nullptr) return false;
  // Crossing a portal (the twin names this node's point, whose id is the
  // node's): closed to the members of the cell's script group.
  if (pn->twin == from && pn->cell != nullptr && pn->cell->GroupId() != 0 &&
      CGroupManager::Get().IsUnitInGroup(pn->cell->GroupId(), query->requester))
    return false;
  // The kinds are compared only when both points have a cell, so a step to or from a point without
  // one is not stopped by this rule.
  if ((query->flags & nav_search_flag::kCrossKinds) == 0 && pc->cell != nullptr && pn->cell != nullptr &&
      pc->cell->IsIndoor() != pn->cell->IsIndoor())
    return false;
  return true;
}

// Tells whether a walker can go from a to b in a straight line. The cheap tests on region kind,
// height and angle come first, the world's segment tests last.
bool CNavWorld::TestStraightPath(const Vector4* a, const Vector4* b, const CNavRegion* regionB,
                                 const CNavSearchParams* query, CNavRegion* regionA, const Vector4* reference,
                                 const float* minDot) {
  // A null regionB skips the kind test altogether, as SimplifyPath does; with regionB given, a
  // missing regionA fails.
  if (regionB != nullptr && (regionA == nullptr || regionA->IsIndoor() != regionB->IsIndoor())) return false;
  // The negated comparison also turns down a NaN height.
  if (!(std::fabs(b->y - a->y) <= kStraightHeight)) return false;
  if (minDot != nullptr && reference != nullptr) {
    const Vector4 da{a->x - reference->x, a->y - reference->y, a->z - reference->z, 1.0f};
    const Vector4 db{b->x - reference->x, b->y - reference->y, b->z - reference->z, 1.0f};
    Vector4 u, v;
    Vec3Normalize(&u, &da);
    Vec3Normalize(&v, &db);
    // Compares the directions from the reference to a and to b. With a minimum of 0.5, directions
    // at right angles give 0 and the line is refused.
    if (*minDot > u.x * v.x + u.y * v.y + u.z * v.z) return false;
  }
  CNavWorld* world = Get();
  const float width = query != nullptr ? query->width : 0.0f;
  if (width > 0.0f) {
    // A requester of width 5.0 is tested at 5.0 and at 2.5, and the plain segment test below
    // covers the centre line. A width of 0 needs only that last test.
    if (world->TestWideSegment(a, width, nullptr, nullptr, b)) return false;
    if (world->TestWideSegment(a, width / 2.0f, nullptr, nullptr, b)) return false;
  }
  return !world->TestSegment(a, b, nullptr, false, nullptr, nullptr, query != nullptr ? query->requester : nullptr,
                             false, nullptr, nullptr, regionA);
}

// Appends the input's points to out without clearing it, then drops corners one at a time, the
// sharpest first, wherever the neighbours can be joined directly. The first, last and pinned
// points are never dropped.
void CNavWorld::SimplifyPath(CNavPath* out, const CNavPath* in, const CNavSearchParams* query, bool simplify,
                             const float* minDot) {
  for (const CNavPathPoint& point : const_cast<CNavPath*>(in)->points) out->points.PushBack(point);
  if (!simplify) return;
  CNavWorld* world = Get();
  // Only corners with a cosine below this limit are candidates, so the starting value lets every
  // corner in.
  float limit = kNavFar;
  for (;;) {
    CListNode<CNavPathPoint>* best = nullptr;
    float best_cosine = -kNavFar;
    for (auto* node = out->points.Head(); node != nullptr; node = node->next) {
      if (node->prev == nullptr || node->next == nullptr) continue;
      if ((node->value.flags & nav_path_flag::kPinned) != 0) continue;
      const Vector4 u = NavFlatUnit(node->value.position, node->prev->value.position);
      const Vector4 v = NavFlatUnit(node->value.position, node->next->value.position);
      // Both directions run between the corner and its neighbours, so a point on a straight line
      // gives -1 and a full reversal gives 1; the largest cosine is the sharpest turn.
      const float cosine = DotXZ(u, v);
      if (cosine < limit && cosine > best_cosine) {
        best_cosine = cosine;
        best = node;
      }
    }
    if (best == nullptr) return;
    const Vector4 a = NavPoint4(best->prev->value.position);
    const Vector4 b = NavPoint4(best->next->value.position);
    const Vector4 m = NavPoint4(best->value.position);
    CNavRegion* region_a = FindRegionAtPoint(world, &a, nullptr, kNavRegionTolerance);
    // A shortcut from a point in no region (or inside an obstacle) would
    // count as clear through any wall: such a corner stays.
    if (region_a != nullptr && TestStraightPath(&a, &b, nullptr, query, region_a, &m, minDot)) {
      out->points.RemoveNode(best);
      // The removal changed the angles at both neighbours, so corners that failed before get
      // another try.
      limit = kNavFar;
    } else {
      // The next round looks only at gentler corners: with cosines 0.5 and -0.2, a failure at 0.5
      // leads on to -0.2. Each round either removes a point or lowers the limit, which is what
      // ends the loop.
      limit = best_cosine;
    }
  }
}

// FindPath -----------------------------------------------------------------------

// The arguments in the callers' order: the shared search record; the start;
// the path that receives the result; the requesting unit (or null); whether
// the straight line is tried first; whether the search may cross between
// indoor and outdoor cells; the step cost (null: distance) and the step
// filter (null: DefaultEdgeFilter); the width of the requester (0 for
// soldiers, 5.0 for road vehicles); the graph (0 regions, 1 road); whether
// the graph path is simplified; the tag and the point kept in the record
// (each may be null); the end.
uint32_t CNavWorld::FindPath(CNavSearchParams* query, const Vector4* start, CNavPath* path, const CCore* requester,
                             bool tryStraight, bool crossKinds, NavCostFunction costFunction,
                             NavEdgeFilter edgeFilter, float width, uint32_t graphIndex, bool simplify,
                             const uint32_t* tag, const Vector4* point, const Vector4* end) {
  // The result is 2 for a straight line of two points, 1 for a path found through the graph and 0
  // for no path.
  CNavWorld* world = Get();
  if (query == nullptr || start == nullptr || end == nullptr || path == nullptr || !Finite(start) || !Finite(end))
    return 0;
  // Both ends must lie in a region, even for a road search. A failure up to here leaves the record
  // and the path untouched.
  CNavRegion* start_region = FindRegionAtPoint(world, start, nullptr, kNavRegionTolerance);
  if (start_region == nullptr) return 0;
  CNavRegion* end_region = FindRegionAtPoint(world, end, nullptr, kNavRegionTolerance);
  if (end_region == nullptr) return 0;
  CNavGraph* graph = graphIndex == 0 ? world->region_graph_ : world->road_graph_;
  // Filled in before any test, because the straight test reads the requester and the width, and
  // DefaultEdgeFilter the requester and the flags.
  query->requester = requester;
  if (point != nullptr) query->point = NavPoint3(*point);
  query->width = width;
  query->tag = tag != nullptr ? *tag : 0;
  // Only the crossing bit follows the argument; the record's other flags are kept.
  query->flags = crossKinds ? (query->flags | nav_search_flag::kCrossKinds)
                            : (query->flags & ~nav_search_flag::kCrossKinds);
  path->start.position = NavPoint3(*start);
  path->end.position = NavPoint3(*end);
  // From here on a result of 0 leaves the path with its new end positions and no points.
  path->points.Clear();
  if (tryStraight && TestStraightPath(start, end, end_region, query, start_region, start, nullptr)) {
    path->points.PushBack(CNavPathPoint{NavPoint3(*start), 0});
    path->points.PushBack(CNavPathPoint{NavPoint3(*end), 0});
    return 2;
  }
  // Checked after the straight test, so a direct line can succeed even when the chosen graph does
  // not exist.
  if (graphIndex > 1 || graph == nullptr) return 0;
  CNavPath working;
  working.start.position = NavPoint3(*start);
  working.end.position = NavPoint3(*end);
  uint16_t first = kNavNoId, last = kNavNoId;
  Vector4 projection_start{}, projection_end{};
  const NavGraphSegment* segment_start = nullptr;
  const NavGraphSegment* segment_end = nullptr;
  if (graphIndex == 0) {
    // The arguments change places for the second call, since each node must be reachable from its
    // own end of the path and near the line between the two.
    first = NearestRegionNode(world, start_region, start, end);
    last = NearestRegionNode(world, end_region, end, start);
  } else {
    first = NearestRoadNode(graph, start, end, &projection_start, &segment_start);
    last = NearestRoadNode(graph, end, end, &projection_end, &segment_end);
  }
  if (first == kNavNoId || last == kNavNoId) return 0;
  CNavGraph::ResetNode(first);
  CNavGraph::ResetNode(last);
  NavSearchContext context;
  context.user = query;
  CList<uint16_t> route;
  // The end's node is passed first and the start's second, which gives the route its reversed
  // order.
  if (!CNavGraph::Search(context, graph, last, first, route, costFunction,
                         edgeFilter != nullptr ? edgeFilter : &DefaultEdgeFilter))
    return 0;
  // The route runs from the end's node to the start's.
  if (graphIndex == 1) {
    // Drops the node at the goal if going through it would mean overshooting and turning back.
    // With the node at x = 10, the one next to it at x = 0 and the projection at x = 7, both
    // directions agree, the cosine is 1 and the node goes. A projection at x = 12 gives -1 and it
    // stays.
    if (route.Count() >= 2) {
      const Vector3 head = CNavGraph::NodePoint(route.Head()->value)->position;
      const Vector3 second = CNavGraph::NodePoint(route.Head()->next->value)->position;
      if (DotXZ(NavFlatUnit(head, NavPoint3(projection_end)), NavFlatUnit(head, second)) >= 0.1f)
        route.RemoveNode(route.Head());
    } else if (segment_start == segment_end && !route.IsEmpty()) {
      route.RemoveNode(route.Head());
    }
  }
  for (const uint16_t id : route) {
    const CNavGraphPoint* graph_point = CNavGraph::NodePoint(id);
    if (graph_point == nullptr) continue;
    const CNavRegion* owner = graph_point->cell != nullptr ? graph_point->cell->Region() : nullptr;
    // Points in a flag-2 region are pinned, so SimplifyPath leaves them in the path.
    const uint16_t flags = owner != nullptr && owner->IsFlag2() ? nav_path_flag::kPinned : 0;
    // Pushing to the front turns the route round, so the working path runs from start to end.
    working.points.PushFront(CNavPathPoint{graph_point->position, flags});
  }
  if (graphIndex == 1) {
    // The same trimming at the start's side, but stricter: a cosine of 0.9 asks for directions
    // within about 26 degrees, where 0.1 above allows about 84. A lone node goes when both
    // projections lie on one segment, as the road between them needs no node.
    if (!working.points.IsEmpty()) {
      const Vector3 q0 = working.points.Head()->value.position;
      if (working.points.Count() >= 2) {
        const Vector3 q1 = working.points.Head()->next->value.position;
        if (DotXZ(NavFlatUnit(q0, NavPoint3(projection_start)), NavFlatUnit(q0, q1)) >= 0.9f)
          working.points.RemoveNode(working.points.Head());
      } else if (segment_start == segment_end) {
        working.points.RemoveNode(working.points.Head());
      }
    }
    // The projections are added before the real ends, which gives the order start, start's
    // projection, nodes, end's projection, end.
    working.points.PushFront(CNavPathPoint{NavPoint3(projection_start), 0});
    working.points.PushBack(CNavPathPoint{NavPoint3(projection_end), 0});
  }
  working.points.PushFront(CNavPathPoint{NavPoint3(*start), 0});
  working.points.PushBack(CNavPathPoint{NavPoint3(*end), 0});
  path->extra1.Clear();
  // Relies on the path's points having been cleared above, because SimplifyPath appends. The null
  // minimum means no limit on the angle of a removed corner.
  SimplifyPath(path, &working, query, simplify, nullptr);
  CNavPath::Release(&working);
  return 1;
}
