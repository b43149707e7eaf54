#pragma once
// The three pools of the path graphs (points, nodes, edges), which the AI
// keeps for the navigation: created afresh at every level start with
// capacities chosen by the level, released at the level's end.
#include <cstdint>

#include "ai/nav/nav_graph.h"

class CAIGraphPools {
 public:
  struct Capacities {
    uint32_t points;
    uint32_t nodes;
    uint32_t edges;
  };

  // The program's pools (static storage; their arrays live in the engine
  // heap from CreateForLevel to Release).
  static CAIGraphPools& Get();

  // The capacities for the level whose text key hashes to `level_id`.
  static Capacities CapacitiesFor(uint32_t level_id);
  // Releases what an earlier level left, then creates the three pools empty
  // (points, nodes, edges) and logs their sizes. False (and empty pools)
  // when the memory of one is refused; FailedPool then names it.
  bool CreateForLevel(uint32_t level_id);
  // "point", "node" or "edge" after a refused CreateForLevel; else null.
  const char* FailedPool() const { return failed_pool_; }
  // Destroys every record and frees the arrays.
  void Release();

  CNavGraphPool<CNavGraphPoint> points;
  CNavGraphPool<CNavGraphNode> nodes;
  CNavGraphPool<CNavGraphEdge> edges;

 private:
  CAIGraphPools() = default;
  const char* failed_pool_ = nullptr;
};
