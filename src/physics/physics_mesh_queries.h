#pragma once
// Queries on collision meshes and shape trees: the level triangles inside
// an oriented box, clipped to it (what decals are cut from), the world
// matrix of a shape somewhere inside a body's shape tree (what decals on
// props follow), and the moving meshes of a template (the mesh shapes of a
// prop's moving bodies, which decals are cut from in the prop's frame).
#include <cstdint>
#include <vector>

#include "core/math/math_types.h"
#include "physics/level_collision.h"

class VornObject;
namespace kit {
class RigidBody;
class Shape;
}  // namespace kit

// The decals' buffer capacities (in vertices).
inline constexpr int32_t kDecalTriangleCapacity = 768;
inline constexpr int32_t kSmallDecalTriangleCapacity = 384;

// Writes the triangles of the tree shape `shape` that overlap the oriented
// box (its world matrix: rows 0-2 the axes, row 3 the centre; `halfExtents`
// along each axis), clipped to the box, three world-space vertices a
// triangle in the winding of the source triangle, and returns the vertex
// count (a multiple of 3, at most `capacity`). 0 for a shape that is not a
// tree.
//
// With `onlyThisMaterial` set only triangles of material `*material` are
// taken (a null `material` turns the filter off). Without it triangles of
// materials 11 and 14 (the netting and camera-screen surfaces) are skipped
// and `*material` (when given) receives the material of the triangles
// taken: each one writes it until the first that a face of the box leaves
// whole, whose material then stays. The query stops before a source
// triangle when fewer than 3 slots are free; a clip that would need a slot
// beyond the capacity ends the query with the triangles finished before
// that source triangle.
int32_t CollectMoppTrianglesInBox(Vector3* vertices, const kit::Shape* shape, const Matrix44& boxMatrix,
                                  const Vector3& halfExtents, int32_t capacity, int32_t* material,
                                  bool onlyThisMaterial);

// The world matrix of `target` inside `body`'s shape tree: the body's world
// transform composed with the transform, convex-transform and
// convex-translate shapes on the path down to it (list children add none).
// The body's own root shape gives the body's transform; a shape that is not
// in the tree, or a null body, gives the identity.
void GetSubShapeWorldMatrix(Matrix44* out, const kit::RigidBody* body, const kit::Shape* target);

// A moving body's mesh: the tree (one reference), its triangles and
// vertices where the package holds them, objects unresolved and no object
// table, and the node the body belongs to.
struct MovingMeshRecord {
  LevelMeshRecord mesh;
  VornObject* node = nullptr;
};
// Drops the trees' references and empties the list.
void ReleaseMovingMeshes(std::vector<MovingMeshRecord>& list);
