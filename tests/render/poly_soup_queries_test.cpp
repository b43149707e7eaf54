/*
 * Checks that BuildPolySoup merges equal vertices within the list itself and renumbers its indices
 * so that a tree can be built from it, and that it leaves a refused list as it was.
 */
#include "render/poly_soup_queries.h"

#include <gtest/gtest.h>

#include "core/math/scratch_allocator.h"
#include "render/aabb_tree.h"

namespace {

TEST(BuildPolySoup, MergesSharedVerticesAndRenumbersIndices) {
  // Two triangles sharing an edge, each listing its own copies of the shared
  // corners.
  PolygonList list;
  const Vector3 original[6] = {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 1}};
  for (Vector3 v : original) list.vertices.Push(v);
  const uint32_t a[3] = {0, 1, 2}, b[3] = {3, 4, 5};
  list.AddPolygon(77, a, 3);
  list.AddPolygon(88, b, 3);

  ASSERT_EQ(BuildPolySoup(&list), 2);
  ASSERT_EQ(list.vertices.Count(), 4);
  EXPECT_EQ(list.indices[0], 77u);
  EXPECT_EQ(list.indices[4], 88u);
  EXPECT_EQ(list.indices[2], list.indices[6]);  // the shared (0, 0, 1)
  EXPECT_EQ(list.indices[3], list.indices[5]);  // the shared (1, 0, 0)
  // The vertex each index slot named before the merge; slots 0 and 4 hold the polygon ids, so the
  // loop passes over them.
  const uint32_t oldIndex[8] = {0, 0, 1, 2, 0, 3, 4, 5};
  for (int i : {1, 2, 3, 5, 6, 7}) {
    const Vector3& got = list.vertices[static_cast<int32_t>(list.indices[i])];
    EXPECT_EQ(got.x, original[oldIndex[i]].x) << i;
    EXPECT_EQ(got.z, original[oldIndex[i]].z) << i;
  }
  EXPECT_EQ(ScratchStack().Used(), 0);

  // The prepared list builds a soup that a segment finds.
  auto* soup = new VornAABB;
  ASSERT_TRUE(soup->Build(list, nullptr));
  const Vector3 from{0.75f, 1, 0.75f}, to{0.75f, -1, 0.75f};
  VornPolySoup* asSoup = soup;
  // The segment crosses y = 0 halfway down, inside the second triangle: x + z is 1.5, beyond the
  // shared edge at 1.
  EXPECT_FLOAT_EQ(asSoup->RayHitsAny(&from, &to, 0), 0.5f);
  EXPECT_EQ(soup->Release(), 0);
}

TEST(BuildPolySoup, RefusesAnInconsistentList) {
  PolygonList list;
  for (Vector3 v : {Vector3{0, 0, 0}, Vector3{0, 0, 0}, Vector3{1, 0, 0}}) list.vertices.Push(v);
  // Index 3 is past the last vertex. Vertices 0 and 1 are equal, so a count still at 3 shows that
  // no merge was kept.
  const uint32_t a[3] = {0, 1, 3};
  list.AddPolygon(0, a, 3);
  EXPECT_EQ(BuildPolySoup(&list), -1);
  EXPECT_EQ(list.vertices.Count(), 3);
  EXPECT_EQ(list.indices[3], 3u);
}

}  // namespace
