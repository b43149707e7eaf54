#pragma once
// The outline of a loose obstacle (a prop knocked from its anchor) as the
// character movers see it: its edges in the world, each a pair of end
// points, with the outline's height band.
#include <vector>

#include "core/math/math_types.h"

struct NavObstacleEdge {
  Vector3 a{0.0f, 0.0f, 0.0f};
  Vector3 b{0.0f, 0.0f, 0.0f};
};

struct NavObstacleOutline {
  std::vector<NavObstacleEdge> edges;
};
