// The navigation's level life: set-up (grid, graphs, obstacles), the
// per-frame update with its cell map, and the teardown.
#include <vector>

#include "ai/nav/nav_memory.h"
#include "ai/nav/nav_outlines.h"
#include "ai/nav/nav_world.h"
#include "app/level/level_start.h"
#include "app/level/loading_screen.h"
#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "rules/cover_query_cache.h"
#include "rules/cover_segment.h"
#include "rules/side_relations.h"

namespace {

// While the level loads, the update advances the loading screen through the
// current phase.
void LoadingFraction(float fraction) {
  if (LevelLoaded == 0) LoadingScreenUpdate(fraction, -1.0f);
}

}  // namespace

void CNavWorld::BuildLevelData(CNavWorld* world) {
  TraceCall("CNavWorld::BuildLevelData");
  Vector4 min, max;
  ComputeBounds(world, &min, &max);
  world->extent_z_ = max.z - min.z;
  world->extent_x_ = max.x - min.x;
  world->cell_map_built_ = 0;
  for (auto& row : world->grid_)
    for (CList<CNavRegion*>& bucket : row) bucket.Clear();
  NavDelete(world->region_graph_);
  world->region_graph_ = nullptr;
  NavDelete(world->road_graph_);
  world->road_graph_ = nullptr;
  if (world->level_regions_ == nullptr || world->level_regions_->IsEmpty()) return;
  const float width_x = world->extent_x_ / 32.0f;
  const float width_z = world->extent_z_ / 32.0f;
  const float half_x = world->extent_x_ / 2.0f;
  const float half_z = world->extent_z_ / 2.0f;
  // The level list runs in reverse file order and each region goes to the
  // front of its buckets: every bucket ends up in file order. Touching
  // counts, so a region on a grid line is listed on both sides.
  for (CNavRegion* region : *world->level_regions_) {
    Vector4 low, high;
    region->GetBounds(&low, &high);
    low.x += half_x;
    high.x += half_x;
    low.z += half_z;
    high.z += half_z;
    for (int r = 0; r < kGridSize; ++r) {
      const float z0 = static_cast<float>(r) * width_z;
      const float z1 = z0 + width_z;
      if (!(z0 <= high.z && low.z <= z1)) continue;
      for (int c = 0; c < kGridSize; ++c) {
        const float x0 = static_cast<float>(c) * width_x;
        const float x1 = x0 + width_x;
        if (x0 <= high.x && low.x <= x1) world->grid_[r][c].PushFront(region);
      }
    }
  }
  // The region graph.
  world->region_graph_ = NavNew<CNavGraph>();
  if (world->region_graph_ != nullptr) {
    for (CNavRegion* region : *world->level_regions_) {
      CNavGraph::AddRegion(world->region_graph_, region);
      region->ClearChanged();
    }
    CNavGraph::ConnectRegionGraph(world->region_graph_);
  }
  // The obstacles, with their corner nodes.
  for (CNavCellRegion* obstacle : world->obstacle_regions_) obstacle->Attach(true);
  // The road graph.
  world->road_graph_ = NavNew<CNavGraph>();
  if (world->road_graph_ != nullptr) {
    if (!CNavGraph::BuildFromWaypointPath("RoadData", world->road_graph_))
      LOG_INFO(kNavLog, "no waypoint path \"RoadData\": the road graph is empty");
    CNavGraph::BuildSegmentList(world->road_graph_);
  }
  const CNavGraph* graph = world->region_graph_;
  const CNavGraph* road = world->road_graph_;
  int edges = 0;
  if (graph != nullptr)
    for (const uint16_t id : const_cast<CNavGraph*>(graph)->nodes)
      if (const CNavGraphNode* node = CNavGraph::Node(id)) edges += node->edges.Count();
  LOG_INFO(kNavLog, "path graphs built: %d region nodes, %d edges; %d road nodes, %d road segments; %d obstacles",
           graph != nullptr ? graph->nodes.Count() : 0, edges, road != nullptr ? road->nodes.Count() : 0,
           road != nullptr ? road->segments.Count() : 0, world->obstacle_regions_.Count());
}

void CNavWorld::Update(CNavWorld* world) {
  const int count = world->obstacle_regions_.Count();
  bool changed = false;
  int i = 0;
  for (CNavCellRegion* obstacle : world->obstacle_regions_) {
    LoadingFraction(static_cast<float>(i++) / (2.0f * static_cast<float>(count)));
    if (obstacle->RefreshIfChanged()) changed = true;
  }
  if (changed) {
    RebuildCellMap(world);
    return;
  }
  if (world->level_regions_ == nullptr) return;
  for (const CNavRegion* region : *world->level_regions_) {
    if (region->IsChanged()) {
      RebuildCellMap(world);
      return;
    }
  }
}

void CNavWorld::RebuildCellMap(CNavWorld* world) {
  TraceCall("CNavWorld::RebuildCellMap");
  CList<CNavRegion*> regions;
  CollectRegions(regions, world);
  CSideRelations& rules = CSideRelations::Get();
  // Dissolve the cover segments that hold a cell of a changed region.
  std::vector<CCoverSegment*> dead;
  for (CNavRegion* region : regions) {
    if (!region->IsChanged()) continue;
    const int cells = region->GetCellCount();
    for (int c = 0; c < cells; ++c) {
      CNavCell* cell = region->GetCell(c);
      CCoverSegment* segment = cell->CoverSegment();
      if (segment == nullptr) continue;
      rules.cover_segments.Remove(segment);
      dead.push_back(segment);
      for (CNavCell* member : segment->edges) member->SetCoverSegment(nullptr);
      cell->SetCoverSegment(nullptr);
    }
  }
  for (CCoverSegment* segment : dead) {
    segment->edges.Clear();
    delete segment;
  }
  CCoverQueryCache::Get().Clear();
  const int count = regions.Count();
  int i = 0;
  int rebuilt = 0;
  for (CNavRegion* region : regions) {
    LoadingFraction(0.5f + static_cast<float>(i++) / (2.0f * static_cast<float>(count)));
    if (!region->IsChanged()) continue;
    CNavGraph::RefreshRegionEdges(region);
    BuildRegionCoverSegments(region, rules);
    region->ClearChanged();
    ++rebuilt;
  }
  world->cell_map_built_ = 1;
  LOG_DEBUG(kNavLog, "cell map rebuilt for %d regions (%zu cover segments dissolved)", rebuilt, dead.size());
}

void CNavWorld::Reset(CNavWorld* world) {
  world->ReleaseLevel();
  ClearNavOutlines();
  // The search record keeps no unit of the level that ends.
  CNavSearchParams::Get().Reset();
}
