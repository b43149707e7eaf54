/*
 * Sizes and reserves the point, node and edge pools of the path graphs for one level. The level id
 * is matched against the hashes of the table's keys, and the capacities found go to the three
 * pools in turn. A refusal at any of them gives back the whole set.
 */
#include "ai/ai_graph_pools.h"

#include "core/debug/log.h"
#include "core/text/crc_string.h"

namespace {

// The creation words of the point and node pools.
constexpr uint32_t kPointPoolWord = 816;
constexpr uint32_t kNodePoolWord = 452;

struct LevelCapacities {
  const char* key;
  CAIGraphPools::Capacities capacities;
};

constexpr LevelCapacities kLevels[] = {
    {"campaigns.AC_MP", {6000, 6000, 65535}}, {"levels.ot", {6000, 6000, 65535}},
    {"levels.BD_End", {6000, 5500, 58000}},   {"levels.ac", {4300, 3600, 50000}},
    {"levels.mo_end", {5000, 5000, 55000}},   {"levels.PR", {3000, 3000, 30000}},
    {"levels.bd_start", {4500, 4000, 45000}},
};
constexpr CAIGraphPools::Capacities kOtherLevel{8192, 8192, 65535};

}  // namespace

CAIGraphPools& CAIGraphPools::Get() {
  static CAIGraphPools pools;
  return pools;
}

CAIGraphPools::Capacities CAIGraphPools::CapacitiesFor(uint32_t level_id) {
  for (const LevelCapacities& level : kLevels)
    if (CrcString(0, level.key) == level_id) return level.capacities;
  // A level whose hash matches no key in the table still gets pools, with these general
  // capacities.
  return kOtherLevel;
}

bool CAIGraphPools::CreateForLevel(uint32_t level_id) {
  Release();
  failed_pool_ = nullptr;
  const Capacities capacities = CapacitiesFor(level_id);
  // The chain stops at the first refusal: if the nodes are refused, the edges are not tried and
  // the name stays "node".
  if (!points.Create(capacities.points, kPointPoolWord))
    failed_pool_ = "point";
  else if (!nodes.Create(capacities.nodes, kNodePoolWord))
    failed_pool_ = "node";
  else if (!edges.Create(capacities.edges, 0))
    failed_pool_ = "edge";
  if (failed_pool_ == nullptr) {
    LOG_INFO("ai", "path-graph pools reserved: %u points, %u nodes, %u edges", capacities.points,
             capacities.nodes, capacities.edges);
    return true;
  }
  LOG_ERROR("ai", "the path graphs' %s pool could not be reserved (%u points, %u nodes, %u edges)",
            failed_pool_, capacities.points, capacities.nodes, capacities.edges);
  // Frees the pools created before the refused one; failed_pool_ is left alone, so the caller can
  // still read it.
  Release();
  return false;
}

void CAIGraphPools::Release() {
  // Nodes first: their edge lists are the only records that own memory.
  nodes.Release();
  edges.Release();
  points.Release();
}
