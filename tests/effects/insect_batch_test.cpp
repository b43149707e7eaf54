// The insects' batch draw: each kind's live insects go to the device as one
// point list per draw, with a material the kind makes on its first draw of
// a level (flies with the renderer's 128-texel surface in its texture set)
// and lets go at the level's end; the alphas fade in with the insect's age.
#include <gtest/gtest.h>

#include <vector>

#include "ambient_animals_test_support.h"
#include "effects/ambient/insects.h"
#include "platform/graphics/device_call.h"
#include "core/text/crc_string.h"
#include "render/material.h"
#include "render/state_cache.h"

namespace {

class InsectBatchTest : public AmbientAnimalsTest {
 protected:
  // The point-list draws recorded since the last call: their vertex counts.
  std::vector<uint32_t> PointDraws() {
    std::vector<uint32_t> counts;
    for (const platform::DeviceCall& call : device_.Calls()) {
      if (call.op != platform::DeviceOp::kDrawVertices && call.op != platform::DeviceOp::kDrawVerticesUp) continue;
      if (call.args.empty() || call.args[0] != static_cast<uint32_t>(platform::Primitive::kPointList)) continue;
      counts.push_back(call.op == platform::DeviceOp::kDrawVertices ? call.args[2] : call.args[1]);
    }
    device_.ClearCalls();
    return counts;
  }
  static Matrix44 At(const Vector3& p) { return Matrix44{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, p.x, p.y, p.z, 1}}; }
};

TEST_F(InsectBatchTest, EachKindDrawsItsLiveInsectsAsOnePointList) {
  CGnat::CreateSource(At(Vector3{5.0f, 0.0f, 0.0f}), Vector3{3.0f, 1.0f, 3.0f}, 10, 1.0f);
  CFly::CreateSource(At(Vector3{6.0f, 0.0f, 0.0f}), Vector3{2.0f, 2.0f, 2.0f}, 10, 1.0f, 0.0f);
  CInsectSource* gnats = CGnat::Kind().cooling.Head()->value;
  CInsectSource* flies = CFly::Kind().cooling.Head()->value;
  device_.SetRecordCalls(true);
  // No insect yet: nothing drawn, no material made.
  CGnat::DrawAll(camera_);
  CFly::DrawAll(camera_);
  EXPECT_TRUE(PointDraws().empty());
  EXPECT_EQ(CGnat::Kind().material, nullptr);
  for (int i = 0; i < 3; ++i)
    CImpactManager::Get().AddEnvironmentEffect(new CGnat(gnats, Vector3{5.0f + i, 1.0f, 0.0f}));
  CImpactManager::Get().AddEnvironmentEffect(new CFly(flies, Vector3{6.0f, 1.0f, 0.0f}));
  CImpactManager::Get().AddEnvironmentEffect(new CFly(flies, Vector3{6.0f, 1.5f, 0.5f}));
  CGnat::DrawAll(camera_);
  CFly::DrawAll(camera_);
  EXPECT_EQ(PointDraws(), (std::vector<uint32_t>{3u, 2u}));
  EXPECT_EQ(device_.ViolationCount(), 0u);
  ASSERT_NE(CGnat::Kind().material, nullptr);
  ASSERT_NE(CFly::Kind().material, nullptr);
  EXPECT_EQ(CGnat::Kind().material->NameHash(), CrcStringConst("Gnat"));
  EXPECT_EQ(CFly::Kind().material->NameHash(), CrcStringConst("Fly"));
  // Flies draw with the renderer's small surface in their texture set.
  ASSERT_NE(CFly::Kind().material->textureSets[0], nullptr);
  EXPECT_EQ(CFly::Kind().material->textureSets[0]->textures[1], static_cast<const void*>(renderer_->GetSmallTexture()));
  EXPECT_EQ(CGnat::Kind().batches_drawn, 1u);
  // The material is made once a level.
  const CMaterial* made = CGnat::Kind().material;
  CGnat::DrawAll(camera_);
  EXPECT_EQ(CGnat::Kind().material, made);
  EXPECT_EQ(PointDraws(), (std::vector<uint32_t>{3u}));
  // The level's end lets the materials go.
  CImpactManager::Get().Teardown();
  EXPECT_EQ(CGnat::Kind().material, nullptr);
  EXPECT_EQ(CFly::Kind().material, nullptr);
}

// A gnat is fully visible after two seconds, a fly after five; the alpha is
// truncated, never above 127.
TEST_F(InsectBatchTest, TheBatchAlphaFadesInWithTheInsectsAge) {
  const struct {
    float age;
    int32_t gnat;
    int32_t fly;
  } cases[] = {{0.0f, 0, 0}, {1.0f, 63, 25}, {2.0f, 127, 50}, {5.0f, 127, 127}, {60.0f, 127, 127}};
  for (const auto& c : cases) {
    EXPECT_EQ(CGnat::Alpha(c.age), c.gnat) << c.age;
    EXPECT_EQ(CFly::Alpha(c.age), c.fly) << c.age;
  }
}

}  // namespace
