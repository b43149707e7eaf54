/*
 * Checks that PolygonCollectionContains finds a polygon with the same corners as the given one,
 * whatever corner it starts from, outside one group that the caller can exclude.
 */
#include "core/math/polygon_collection.h"

#include <gtest/gtest.h>

namespace {

TEST(PolygonCollectionContains, FindsCoincidingPolygonsOutsideTheSkippedGroup) {
  const Vector3 quad[] = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}};
  const Vector3 rotated[] = {{1, 0, 0}, {1, 0, 1}, {0, 0, 1}, {0, 0, 0}};  // same corners, other start
  const Vector3 far[] = {{20, 0, 0}, {21, 0, 0}, {21, 0, 1}, {20, 0, 1}};
  const Vector3 tri[] = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}};

  IndexedPolygon a{};
  for (uint32_t i = 0; i < 4; ++i) a.indices[i] = i;
  a.count = 4;
  a.vertexBase = quad;
  a.stride = 12;

  const CollectionPolygon g0[] = {{3, tri}, {4, far}};
  const CollectionPolygon g1[] = {{4, rotated}};
  // Both entries point at four corners, so reading 33 of them would run past the array. Neither
  // count may produce a match.
  const CollectionPolygon bad[] = {{33, rotated}, {0, rotated}};
  const PolygonGroup group0{2, g0}, group1{1, g1}, group2{2, bad};
  PolygonCollection c{};
  c.groupCount = 3;
  c.groups[0] = &group0;
  c.groups[1] = &group2;
  c.groups[2] = &group1;

  // The last argument is one-based: 0 skips nothing, while 3 skips groups[2].
  EXPECT_TRUE(PolygonCollectionContains(&a, &c, 0));
  EXPECT_TRUE(PolygonCollectionContains(&a, &c, 1));   // skips group 0 only
  EXPECT_FALSE(PolygonCollectionContains(&a, &c, 3));  // skips group 2, the one match
  // Lowering the count hides groups[2] although its pointer is still set.
  c.groupCount = 2;
  EXPECT_FALSE(PolygonCollectionContains(&a, &c, 0));
}

}  // namespace
