#pragma once
// The passes of the wall pushes (the push-out and the character's wall
// contact): each pass walks the cells still in reach, the last one walked
// pushes the point, never back against an earlier push, and leaves the list.
#include <cfloat>
#include <cmath>

#include "ai/nav/nav_cell.h"
#include "core/containers/list.h"
#include "core/math/math_types.h"
#include "core/math/vector_ops.h"

// The push a wall cell gives a body of the radius at the point, in the
// ground plane: its direction and depth (below 0: no push).
struct NavCellPush {
  Vector4 direction{0.0f, 0.0f, 0.0f, 1.0f};
  float depth = -1.0f;
};
NavCellPush NavWallCellPush(const CNavCell& cell, const Vector4& point, float radius);

// Runs the passes over `cells` for a body of the radius at `p` (moved in
// place). `keep` (cell) says whether a cell pushes at all; a cell it refuses
// or that lies farther than radius + `slack` leaves the list. `touch` (cell)
// is called for every cell that stays, in each pass. Every push appends the
// reverse of its direction to `used`.
template <class Keep, class Touch>
void NavRunPushPasses(CList<CNavCell*>& cells, Vector4& p, float radius, float slack, CList<Vector3>& used,
                      Keep keep, Touch touch) {
  while (!cells.IsEmpty()) {
    NavCellPush push;
    bool any = false;
    typename CList<CNavCell*>::Node* candidate = nullptr;
    for (auto* node = cells.Head(); node != nullptr;) {
      auto* next = node->next;
      CNavCell* c = node->value;
      if (!keep(c) || CNavCell::DistanceToPoint(&p, c, nullptr) > radius + slack) {
        cells.RemoveNode(node);
        node = next;
        continue;
      }
      touch(c);
      push = NavWallCellPush(*c, p, radius);
      any = true;
      candidate = node;
      node = next;
    }
    if (!any) break;
    if (push.depth >= 0.0f) {
      Vector4 direction = push.direction;
      for (const Vector3& n : used) {
        const float dot = direction.x * n.x + direction.y * n.y + direction.z * n.z;
        if (dot > 0.0f) {
          const Vector4 slid{direction.x - n.x * dot, direction.y - n.y * dot, direction.z - n.z * dot, 1.0f};
          Vec3Normalize(&direction, &slid);
        }
      }
      p.x += direction.x * push.depth;
      p.y += direction.y * push.depth;
      p.z += direction.z * push.depth;
      used.PushBack(Vector3{-direction.x, -direction.y, -direction.z});
    }
    if (candidate != nullptr) cells.RemoveNode(candidate);
  }
}
