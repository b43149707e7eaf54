#pragma once
// The navigation world: the level's regions and cells read from "level.cell",
// the obstacle regions of placed objects, a 32 x 32 grid of region lists over
// the level for point look-ups, and the regions' claims by teams. It answers
// which region holds a point, which wall is nearest and how the walls run,
// whether a segment is clear, and where a body clears the walls.
//
// One world exists (CNavWorld::Get); everything a level puts into it lives
// in the engine heap until Reset, which the AI manager's level teardown
// calls. Queries run on the main thread, one at a time: the state of a walk
// or a wall query is passed along explicitly, and a visit stamp that only
// grows marks the regions a flood has seen.
#include <cstdint>

#include "ai/nav/nav_cell.h"
#include "ai/nav/nav_graph.h"
#include "ai/nav/nav_obstacle_outline.h"
#include "ai/nav/nav_path.h"
#include "ai/nav/nav_region.h"
#include "core/containers/list.h"
#include "core/containers/tree_map.h"
#include "core/math/math_types.h"

class CBitStream;
class CCore;
class CAITeam;
class PackageImage;
struct OrientedBox;
struct NavOutline;

// A grid bucket: a column (from x) and a row (from z), 0 to 31.
struct NavGridBucket {
  uint8_t column;
  uint8_t row;
};

// The state of one wall query (the floods, the box and near-point queries
// and the push-out): the query point and radius, the result list, the
// requesting unit, the blocked-cells switch, the box of a box query and the
// visit stamp of the query.
struct NavQueryState {
  Vector4 point{0.0f, 0.0f, 0.0f, 1.0f};
  float radius = 0.0f;
  CList<CNavCell*>* result = nullptr;
  const CCore* requester = nullptr;
  bool blockedCells = false;
  const OrientedBox* box = nullptr;
  uint32_t stamp = 0;
};

// The state of one segment walk: where the hit goes (each may be null), the
// requesting unit, whether obstacle cells are ignored, and the recursion
// depth with its limit.
struct NavWalkState {
  Vector4* hitPoint = nullptr;
  Vector4* hitNormal = nullptr;
  CNavCell** hitCell = nullptr;
  bool ignoreObstacles = false;
  const CCore* requester = nullptr;
  int depth = 0;
  int maxDepth = 0;
};

class CNavWorld {
 public:
  static constexpr int kGridSize = 32;
  // What LoadCellFile answers.
  static constexpr int kLoaded = 0;
  static constexpr int kRefused = 2;  // wrong magic, or a damaged file
  static constexpr int kNoMemory = 3;
  static constexpr int kNotFound = 4;

  // The world, built on first use (which also registers its console
  // commands).
  static CNavWorld* Get();
  ~CNavWorld();
  CNavWorld(const CNavWorld&) = delete;
  CNavWorld& operator=(const CNavWorld&) = delete;

  // Level data -----------------------------------------------------------

  // Loads the level's regions and cells from `fileName` in the mounted
  // packages (level start, "level.cell"). A file whose counts, indexes or
  // records do not hold together is refused whole (kRefused, logged) and the
  // level has no navigation. The data of an earlier load is reset first.
  int LoadCellFile(const char* fileName);
  int LoadCells(const char* fileName) { return LoadCellFile(fileName); }
  // The same from bytes in memory.
  int LoadCellFileFromMemory(const uint8_t* data, size_t size);

  // Level set-up: the grid extents (symmetric about the origin) and the
  // grid lists of region pointers, each in file order; then the region graph,
  // every obstacle attached with its corner nodes, and the road graph from the
  // waypoint path "RoadData" with its segment list.
  static void BuildLevelData(CNavWorld* world);
  static void ComputeBounds(const CNavWorld* world, Vector4* min, Vector4* max);
  // Per frame and once while the level loads (then advancing the loading
  // screen): re-attaches the obstacles that changed and rebuilds the cell map
  // of the regions that changed, at most once.
  static void Update(CNavWorld* world);
  // Dissolves the cover segments of the changed regions, clears the cover
  // query cache, refreshes those regions' graph edges and has the cover code
  // group their walls again.
  static void RebuildCellMap(CNavWorld* world);
  // Level teardown: frees the regions, cells, graphs, obstacles, grid lists
  // and the region claims; forgets the outline table and the search record's
  // requester.
  static void Reset(CNavWorld* world);

  // Paths ------------------------------------------------------------------

  // The way from start to end: 0 none, 1 through the graph (0 the region
  // graph, 1 the road graph), 2 straight. See the source for the arguments.
  static uint32_t FindPath(CNavSearchParams* query, const Vector4* start, CNavPath* path, const CCore* requester,
                           bool tryStraight, bool crossKinds, NavCostFunction costFunction,
                           NavEdgeFilter edgeFilter, float width, uint32_t graphIndex, bool simplify,
                           const uint32_t* tag, const Vector4* point, const Vector4* end);
  // Whether a unit may walk straight from a to b (see the source).
  static bool TestStraightPath(const Vector4* a, const Vector4* b, const CNavRegion* regionB,
                               const CNavSearchParams* query, CNavRegion* regionA, const Vector4* reference,
                               const float* minDot);
  // Appends in's points to out's and, when asked, cuts the corners a straight
  // line can bypass, sharpest first.
  static void SimplifyPath(CNavPath* out, const CNavPath* in, const CNavSearchParams* query, bool simplify,
                           const float* minDot);
  static void CopyStraightened(CNavPath* out, const CNavPath* in, const CNavSearchParams* query, bool simplify,
                               const float* minDot) {
    SimplifyPath(out, in, query, simplify, minDot);
  }
  // The search's default step admission; `query` is the CNavSearchParams.
  static bool DefaultEdgeFilter(uint16_t from, uint16_t to, uint16_t edge, void* query);
  // Bends the path round the zones it crosses.
  static void AvoidZones(CNavSearchParams* params, CNavPath* path, CList<CNavAvoidZone>& zones);
  static void SmoothAroundObstacles(CNavSearchParams* params, CNavPath* path, CList<CNavAvoidZone>& zones) {
    AvoidZones(params, path, zones);
  }
  using PathPointNode = CListNode<CNavPathPoint>;
  static void AvoidZonesOnSegment(CNavSearchParams* params, CList<CNavPathPoint>& points, PathPointNode*& start,
                                  PathPointNode*& end, PathPointNode*& previous, bool lastSegment,
                                  bool capsulesAllowed, CList<CNavAvoidZone>& zones);
  static bool DetourSphere(CNavSearchParams* params, CList<CNavPathPoint>& points, PathPointNode*& start,
                           PathPointNode*& end, PathPointNode*& previous, CNavAvoidZone* zone);
  static bool DetourCapsule(CNavSearchParams* params, CList<CNavPathPoint>& points, PathPointNode*& start,
                            PathPointNode*& end, bool lastSegment, CNavAvoidZone* zone);

  CNavGraph* RegionGraph() const { return region_graph_; }
  CNavGraph* RoadGraph() const { return road_graph_; }

  // An obstacle region built from a navigation outline, placed with the
  // transform and registered; null without an outline.
  static CNavCellRegion* CreateObstacleRegion(CNavWorld* world, const NavOutline* outline,
                                              const Matrix44* transform, uint32_t id, float heightOffset);
  static CNavCellRegion* AddObjectRegion(CNavWorld* world, const NavOutline* outline,
                                         const Matrix44* transform, uint32_t id, float heightOffset) {
    return CreateObstacleRegion(world, outline, transform, id, heightOffset);
  }
  // An obstacle region from a mesh's ".bpc" file (the mesh file name with
  // ".msh" replaced); false when there is no such file or it is empty.
  static bool LoadMeshCells(CNavWorld* world, const char* meshFileName, const char* regionName,
                            const Matrix44* transform, CNavCellRegion** outRegion);

  static bool GetObstacleBypass(const CNavWorld* world) { return world->obstacle_bypass_ != 0; }
  static void SetObstacleBypass(CNavWorld* world) { world->obstacle_bypass_ = 1; }
  static void ClearObstacleBypass(CNavWorld* world) { world->obstacle_bypass_ = 0; }

  // Pushes every obstacle region and then every level region onto the front
  // of `out`: the level regions come first, in file order, then the obstacle
  // regions, oldest first (the obstacle list holds the newest first).
  static void CollectRegions(CList<CNavRegion*>& out, const CNavWorld* world);
  static void CollectAllRegions(CList<CNavRegion*>& out, const CNavWorld* world) {
    CollectRegions(out, world);
  }
  static CNavRegion* FindRegionById(const CNavWorld* world, uint32_t id);
  // Null for id 0.
  static CNavCell* FindCellById(const CNavWorld* world, uint32_t id);
  // Closes or opens the cell with the id for a script group or as a barrier:
  // see the source. False when no cell has the id.
  static bool SetCellBarrier(CNavWorld* world, uint32_t cellId, uint32_t groupId, bool keep, bool blocked);
  static bool SetEdgeAccess(CNavWorld* world, uint32_t cellId, uint32_t groupId, bool keep, bool blocked) {
    return SetCellBarrier(world, cellId, groupId, keep, blocked);
  }
  // Closes (blocked) or opens the way into the region: for each of its
  // cells that is a passable portal, the neighbour's cell leading back gets
  // the barrier bit and the group id, or loses both. The region's own cells
  // stay as they are. The number of neighbour cells written.
  static int SetEntrancesBlocked(CNavRegion* region, uint32_t groupId, bool blocked);
  // Whole-world snapshot share: the region claims (passes 4 and 5).
  void Serialize(CBitStream& stream, int pass);

  // Point, wall and box queries --------------------------------------------

  // The region that holds the point: the first of the point's grid list (file
  // order), or of the whole level list (reverse file order) for a point off
  // the grid, whose ContainsPoint accepts it (obstacles checked).
  static CNavRegion* FindRegionAtPoint(const CNavWorld* world, const Vector4* point,
                                       const CNavRegion* exclude, float tolerance);
  // The nearest wall of the region (or of the region at the point, tolerance
  // 2.0) and what goes with it; every out argument may be null. False when
  // there is no region or it has no cells. Without a wall the distances are
  // 1e36 and the end point null.
  static bool FindNearestPoint(CNavWorld* world, CNavRegion* region, const Vector4* point,
                               float* outEndDistance, const Vector3** outEndPoint, CNavCell** outClassCell,
                               float* outDistance, CNavCell** outCell, int* outClass, int* outEnd,
                               Vector4* outNearest);
  // Whether the wall nearest the point (FindNearestPoint) is a low wall
  // nearer than the rules' cover proximity threshold; `mid_height` (may be
  // null) tells whether that wall has flag bit 6 and a height value above
  // 1.0 and below 9.9.
  static bool IsNearLowWall(CNavWorld* world, const Vector4* point, bool* mid_height);
  // Whether a unit at `position` can go along the wall to `destination`:
  // both lie on one side of the wall's line (within 0.05 of it counts as
  // either side) and no farther than `limit` from it; the wall has a length.
  // `side` becomes true when the way runs from the wall's start toward its
  // end, false when it runs back. The route region and the two flags are
  // the callers' options and change nothing here.
  static bool TestWallSide(const CNavWorld* world, const CNavCell* wall, const Vector3& position,
                           const Vector3& destination, const CNavCell* route_region, float limit, bool flag_a,
                           bool flag_b, bool& side);
  // The grid buckets an oriented rectangle (the box's x and z half extents
  // about its centre) covers, row by row, appended to `out`.
  static void CollectBucketsInBox(const CNavWorld* world, const OrientedBox* box, CList<NavGridBucket>& out);
  // Collects into the query's result list the wall cells (and closed or, with
  // the blocked-cells switch, barred portals) of the region that the query's
  // box touches; floods through portals when `recurse` is set.
  void FloodBox(NavQueryState& query, CNavRegion* region, bool recurse);
  // Pushes onto the query's result list every cell of the region within the
  // query radius + 0.2 of the query point.
  void CollectCellsNearPoint(NavQueryState& query, CNavRegion* region);
  // FloodBox with recursion from the region (or the region at the box's
  // centre); true when a cell was collected.
  bool CollectWallsInBox(CNavRegion* region, const OrientedBox* box, CList<CNavCell*>& out);

  // Segment walks, wall contact and region claims ---------------------------

  // True when the walk from a to b (in x-z) through the regions from
  // `region` hits a blocking cell; a start outside the region, or no region,
  // is no hit. See the source for the door option and the requester.
  bool TestSegment(const Vector4* a, const Vector4* b, CNavCell** hitCell, bool doorOption,
                   CList<CNavRegion*>* visited, const CNavRegion* excludedRegion, const CCore* requester,
                   bool ignoreObstacles, Vector4* hitPoint, Vector4* hitNormal, CNavRegion* region);
  bool TraceSegment(const Vector4* a, const Vector4* b, CNavCell** hitCell, bool doorOption,
                    CList<CNavRegion*>* visited, const CNavRegion* excludedRegion, const CCore* requester,
                    bool ignoreObstacles, Vector4* hitPoint, Vector4* hitNormal, CNavRegion* region) {
    return TestSegment(a, b, hitCell, doorOption, visited, excludedRegion, requester, ignoreObstacles,
                       hitPoint, hitNormal, region);
  }
  // The recursive step of TestSegment.
  bool WalkSegment(NavWalkState& walk, CNavRegion* region, const Vector4* a, const Vector4* b,
                   const CNavRegion* cameFrom, bool doorOption, CList<CNavRegion*>* visited);
  // TestSegment along both edges of a corridor of the width.
  bool TestWideSegment(const Vector4* a, float width, CNavCell** hitCell, const CCore* requester,
                       const Vector4* b);
  // The wall cells within the radius of the point, flooding from the region
  // (or the region at the point); false when none or no region.
  bool FindWallCellsNear(CNavRegion* region, const Vector4* point, float radius, CList<CNavCell*>& out,
                         const CCore* requester = nullptr, bool blockedCells = false);
  // The recursive step of FindWallCellsNear.
  void FloodWallCells(NavQueryState& query, CNavRegion* region);
  // Moves a body of the radius at the point out of the walls near it; each
  // wall pushes once, never back against an earlier push. False when no
  // region holds the point.
  // The obstacle query of the character movers against loose props: moves
  // the point (x and z) out of every outline it lies in or comes within
  // `radius` of, across the ground. Inside an outline it leaves through the
  // nearest edge; near one it steps away from the nearest edge to `radius`;
  // each outline is visited once, in order. True when the point moved (`out`
  // is the moved point; `hit` tells whether it touched an outline).
  static bool AvoidObstacles(CNavWorld* world, const Vector4* point, float radius, Vector4* out,
                             const std::vector<NavObstacleOutline>& outlines, bool* hit);
  bool PushOutOfWalls(const Vector4* point, float radius, Vector4* out, CNavRegion* region,
                      CList<Vector3>* constraints, bool doorOption, const CCore* requester,
                      bool blockedCells);
  // The character's wall contact (nav_wall_contact.cpp): its circle of the
  // radius at the point is pushed clear of the blocking cells of the given
  // regions within radius + 0.2 (a pass per cell, the last cell walked
  // pushing, never back against an earlier push, each push's reverse
  // appended to `used`), and a soldier touched by the outline of a driving
  // vehicle that does not carry it is run over, once a call. False (the
  // point left as it is) when no cell of the regions is within reach.
  // The regions a body of the radius at the point stands in and next to:
  // the region, the regions beyond its cells within radius + 0.2 and the
  // obstacle outlines attached to each, each once.
  static void CollectContactRegions(CNavRegion* region, const Vector4* point, float radius,
                                    CList<CNavRegion*>& out);
  bool ResolveWallContact(class CHuman* character, const Vector4* point, float radius, Vector4* out,
                          const CList<CNavRegion*>& regions, CList<Vector3>& used);
  // The wall cells the box touches, over the grid buckets it covers.
  bool CollectWallCellsInBox(const OrientedBox* box, CList<CNavCell*>& out);
  // Whether the wall contour leads from the start cell to the target cell
  // within the distance, and in which direction (0 backward, 1 forward) it is
  // shorter.
  bool CanReachCell(const Vector4* point, CNavCell* start, const Vector4* startPoint, CNavCell* target,
                    float maxDistance, bool allowBit5, bool allowPassage, int* outDirection,
                    bool straightOnly);
  // The team that claims the region, or null.
  CAITeam* GetRegionTeam(const CNavRegion* region) const;
  CAITeam* GetHolder(const CNavRegion* region) const { return GetRegionTeam(region); }
  // Claims the region for the team (null releases it). False, changing
  // nothing, when another team holds the claim.
  bool SetRegionTeam(const CNavRegion* region, const CAITeam* team);
  bool Reserve(const CNavRegion* region, const CAITeam* team) { return SetRegionTeam(region, team); }
  // Drops the region's claim unless a living team other than `team` holds
  // it: a claim whose team is gone is dropped too.
  void ReleaseClaim(const CNavRegion* region, const CAITeam* team);

  // Read access -------------------------------------------------------------

  const CList<CNavRegion*>* LevelRegions() const { return level_regions_; }
  int LevelRegionCount() const { return region_count_; }
  // The level region with the file position, or null.
  CNavRegion* LevelRegionAt(int index) const;
  int LevelCellCount() const { return cell_count_; }
  const CList<CNavCellRegion*>& ObstacleRegions() const { return obstacle_regions_; }
  const CList<CNavObstacleCell*>& ObstacleCells() const { return obstacle_cells_; }
  const CList<CNavRegion*>& GridList(int row, int column) const { return grid_[row][column]; }
  float ExtentX() const { return extent_x_; }
  float ExtentZ() const { return extent_z_; }
  bool CellMapBuilt() const { return cell_map_built_ != 0; }
  const CTreeMap<uint32_t>& RegionValues() const { return region_values_; }
  // Advances the attachment counter and returns it.
  uint32_t NextAttachStamp() { return ++attach_counter_; }
  // Raises the visit stamp for a new query and returns it.
  uint32_t NextVisitStamp() { return ++visit_stamp_; }
  // The grid bucket of a point (row from z, column from x); false off the
  // grid, which includes every point while the extents are 0 and points that
  // are not finite.
  bool GridCellOf(const Vector4* point, int* row, int* column) const;

 private:
  CNavWorld();
  // Frees the level regions, their cells and the grid (not the obstacles,
  // which are detached from the freed regions).
  void ResetLevelRegions();
  // Everything of the level but the outline table: regions, cells, grid,
  // obstacles and claims.
  void ReleaseLevel();
  // FindWallCellsNear's flood without the query scope; false without a
  // region.
  bool CollectWallsNear(CNavRegion* region, const Vector4* point, float radius, CList<CNavCell*>& out,
                        const CCore* requester, bool blockedCells);
  bool WalkSegmentStep(NavWalkState& walk, CNavRegion* region, const Vector4* a, const Vector4* b,
                       const CNavRegion* cameFrom, bool doorOption, CList<CNavRegion*>* visited);

  CNavGraph* region_graph_ = nullptr;
  CNavGraph* road_graph_ = nullptr;
  CList<CNavRegion*>* level_regions_ = nullptr;
  CNavRegion* region_array_ = nullptr;
  int region_count_ = 0;
  CNavCell* cell_array_ = nullptr;
  int cell_count_ = 0;
  CList<CNavCellRegion*> obstacle_regions_;
  CList<CNavObstacleCell*> obstacle_cells_;
  CTreeMap<uint32_t> region_values_;
  uint8_t cell_map_built_ = 0;
  uint8_t obstacle_bypass_ = 0;
  CList<CNavRegion*> grid_[kGridSize][kGridSize];
  float extent_z_ = 0.0f;
  float extent_x_ = 0.0f;
  uint32_t visit_stamp_ = 0;
  uint32_t attach_counter_ = 0;
  // Set while a wall query or walk runs; a query started inside another trips
  // a debug assertion.
  bool query_running_ = false;

  friend class NavQueryScope;
};
