#include "core/math/vertex_weld.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/math/fpu_control.h"
#include "core/math/scratch_allocator.h"

namespace {

TEST(WeldVertices, MergesCloseVerticesWithAgreeingNormals) {
  Vector3 pos[] = {{0, 0, 0}, {0.005f, 0, 0}, {0, -0.005f, 0.005f}};
  const Vector3 up[] = {{0, 1, 0}, {0, 1, 0}, {0, 1, 0}};
  uint32_t remap[3];
  EXPECT_EQ(WeldVertices(pos, remap, 3, 0.01f, 0.9f, up), 1u);
  EXPECT_EQ(remap[0], 0u);
  EXPECT_EQ(remap[1], 0u);
  EXPECT_EQ(remap[2], 0u);
}

TEST(WeldVertices, CompactsAroundMergedVertices) {
  // 2 joins 0; 4 is close to 3 but its normal disagrees.
  Vector3 pos[] = {{0, 0, 0}, {5, 0, 0}, {0, 0, 0.001f}, {9, 0, 0}, {9, 0, 0}};
  const Vector3 n[] = {{0, 1, 0}, {0, 1, 0}, {0, 1, 0}, {0, 1, 0}, {1, 0, 0}};
  uint32_t remap[5];
  ASSERT_EQ(WeldVertices(pos, remap, 5, 0.01f, 0.5f, n), 4u);
  const uint32_t expected[] = {0, 1, 0, 2, 3};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(remap[i], expected[i]) << i;
  EXPECT_EQ(pos[1].x, 5.0f);
  EXPECT_EQ(pos[2].x, 9.0f);
  EXPECT_EQ(pos[3].x, 9.0f);
}

TEST(DedupeVertices, ExactModeMergesOnlyBitIdenticalVertices) {
  std::vector<float> v = {1, 2, 3,  //
                          1, 2, 3.0000002f, 1, 2, 3, -0.0f, 0, 0, 0, 0, 0};
  int32_t remap[5];
  ASSERT_EQ(DedupeVertices(v.data(), 3, 5, remap, 0, 0.001f, nullptr, 0, 0), 4);
  EXPECT_EQ(remap[0], remap[2]);
  EXPECT_NE(remap[0], remap[1]);
  EXPECT_NE(remap[3], remap[4]);  // -0 and +0 differ in their bits
  // Sorted on z (the axis of greatest spread), ties by vertex number: -0 and
  // +0 compare equal, so vertex 3 comes first.
  EXPECT_EQ(remap[3], 0);
  EXPECT_EQ(remap[4], 1);
  EXPECT_EQ(remap[0], 2);
  EXPECT_EQ(remap[1], 3);
  EXPECT_EQ(v[6], 1.0f);
  EXPECT_EQ(v[8], 3.0f);
  EXPECT_EQ(ScratchStack().Used(), 0);
}

TEST(DedupeVertices, WindowFollowsTheSmallestExtent) {
  struct Case {
    float extent;
    bool merged;
  } cases[] = {{10.0f, true}, {0.001f, false}, {0.0f, false}};
  for (const Case& c : cases) {
    // Two vertices 0.0005 apart on x (the longest axis), then the corners
    // that set the extents of y and z to c.extent.
    std::vector<float> v = {0, 0, 0, 0.0005f, 0, 0, 100, c.extent, c.extent, 50, 0, 0};
    int32_t remap[4];
    const int32_t n = DedupeVertices(v.data(), 3, 4, remap, 3, 0.001f, nullptr, 0, 0);
    EXPECT_EQ(n, c.merged ? 3 : 4) << c.extent;
    EXPECT_EQ(remap[0] == remap[1], c.merged) << c.extent;
  }
}

TEST(DedupeVertices, ExcludedVerticesStayAlone) {
  std::vector<float> v = {0, 0, 0, 0, 0, 0, 7, 7, 7, 7, 7, 7, 3, 1, 2};
  const float excluded[] = {7, 7, 7};
  int32_t remap[5];
  EXPECT_EQ(DedupeVertices(v.data(), 3, 5, remap, 3, 0.01f, excluded, 3, 1), 4);
  EXPECT_EQ(remap[0], remap[1]);
  EXPECT_NE(remap[2], remap[3]);
}

TEST(DedupeVertices, LargeInputsOutgrowTheScratchStack) {
  const int n = 3000;  // 48 KB of work space, three times the stack
  std::vector<float> v;
  for (int i = 0; i < n; ++i) {
    const float x = static_cast<float>(i % 1000);
    v.insert(v.end(), {x, static_cast<float>(i % 7), 1.0f});
  }
  std::vector<int32_t> remap(n);
  const int32_t count = DedupeVertices(v.data(), 3, n, remap.data(), 0, 0.001f, nullptr, 0, 0);
  EXPECT_EQ(count, 3000);  // i % 1000 and i % 7 repeat together only every 7000
  EXPECT_EQ(ScratchStack().Used(), 0);
  std::vector<float> twice(v.begin(), v.begin() + 30);
  twice.insert(twice.end(), v.begin(), v.begin() + 30);
  int32_t r2[20];
  EXPECT_EQ(DedupeVertices(twice.data(), 3, 20, r2, 0, 0.001f, nullptr, 0, 0), 10);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(r2[i], r2[i + 10]);
}

TEST(DedupeVerticesPrecise, RestoresTheControlWord) {
  const uint32_t before = ReadFpuControlWord();
  std::vector<float> v = {1, 1, 1, 1, 1, 1};
  int32_t remap[2];
  EXPECT_EQ(DedupeVerticesPrecise(v.data(), 12, 2, remap, 0, 0.001f, nullptr, 0, 0), 1);
  EXPECT_EQ(ReadFpuControlWord(), before);
}

}  // namespace
