#include "render/simple_shadow.h"

#include <gtest/gtest.h>

#include "render/scene_node.h"

namespace {

int g_destroyed = 0;
class TestResource : public VornUnknown {
 public:
  ~TestResource() override { ++g_destroyed; }
};

class SimpleShadowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    shadow_.ClearRequests();
    shadow_.Reset();
    g_destroyed = 0;
  }
  void TearDown() override {
    shadow_.ClearRequests();
    shadow_.Release();
  }
  CSimpleShadow& shadow_ = CSimpleShadow::Get();
};

TEST_F(SimpleShadowTest, The129thRequestOfAFrameIsDropped) {
  for (int i = 0; i < 128; ++i) shadow_.AddRequest(Vector3{float(i), 1.0f, 2.0f}, 0.5f, 0.25f);
  shadow_.AddShadow(Vector3{999.0f, 0.0f, 0.0f}, 9.0f, 1.0f);
  ASSERT_EQ(shadow_.Count(), 128);
  const ShadowRequest& last = shadow_.Request(127);
  EXPECT_EQ(last.x, 127.0f);
  EXPECT_EQ(last.y, 1.0f);
  EXPECT_EQ(last.z, 2.0f);
  EXPECT_EQ(last.scale, 0.5f);
  EXPECT_EQ(last.opacity, 0.25f);
  shadow_.ClearRequests();
  EXPECT_EQ(shadow_.Count(), 0);
  shadow_.AddRequest(Vector3{3.0f, 0.0f, 0.0f}, 2.0f, 1.0f);
  EXPECT_EQ(shadow_.Request(0).x, 3.0f);
}

TEST_F(SimpleShadowTest, ReleaseDropsOneReferenceOfEachResourceAndResetDropsNone) {
  auto* material = new TestResource();
  auto* primitive = new TestResource();
  primitive->AddRef();  // someone else still holds the primitive
  shadow_.SetResources(material, primitive);
  shadow_.Release();
  EXPECT_EQ(shadow_.Material(), nullptr);
  EXPECT_EQ(shadow_.Primitive(), nullptr);
  EXPECT_EQ(g_destroyed, 1);
  EXPECT_EQ(primitive->RefCount(), 1);
  shadow_.Release();  // nothing left to release
  EXPECT_EQ(g_destroyed, 1);

  shadow_.SetResources(primitive, nullptr);
  shadow_.Reset();
  EXPECT_EQ(shadow_.Material(), nullptr);
  EXPECT_EQ(primitive->RefCount(), 1);
  primitive->Release();
  EXPECT_EQ(g_destroyed, 2);
}

}  // namespace
