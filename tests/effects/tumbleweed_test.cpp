// The tumbleweed emitter made from its level record: its drift from the
// level's wind at the first update, spawning only with the camera between 15
// and 90 units and below the most at once, the start on the upwind edge,
// the paused frame, the fade and the shadows, the light terms and the
// materials' names.
#include "effects/ambient/tumbleweed.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "core/text/crc_string.h"
#include "core/time/game_random.h"
#include "effects/ambient/ambient_wind.h"
#include "foundation/level/package_format.h"
#include "render/simple_shadow.h"

namespace {

// A "Tumble Weed" record: turned a quarter about the vertical (its first
// axis along -z), at `origin`, half extents ex x 1 x ez, `count` at most,
// one tried every `interval` seconds.
std::vector<uint8_t> Record(int32_t count, float interval = 0.1f, float ex = 4.0f, float ez = 2.0f,
                            float originY = 2.0f) {
  std::vector<uint8_t> r(369, 0);
  const float matrix[16] = {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 10, originY, 20, 1};
  for (int i = 0; i < 16; ++i) StoreLEF32(r.data() + 4 * i, matrix[i]);
  StoreLEF32(r.data() + 72, ex);
  StoreLEF32(r.data() + 76, 1.0f);
  StoreLEF32(r.data() + 80, ez);
  StoreLE32(r.data() + 344, static_cast<uint32_t>(count));
  StoreLEF32(r.data() + 348, interval);
  return r;
}

class TumbleweedEmitterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CAmbientWind::level_direction = 0.0f;
    CGameRandom::Get().Generator(CGameRandom::kParticles).SetState(1234);
    CSimpleShadow::Get().ClearRequests();
  }
  void TearDown() override {
    CAmbientWind::ClearLevelDirection();
    CSimpleShadow::Get().ClearRequests();
  }
  static std::unique_ptr<CTumbleweedEmitter> Make(const std::vector<uint8_t>& record, float camera_distance = 40.0f) {
    std::unique_ptr<CTumbleweedEmitter> e(CTumbleweedEmitter::Create(record.data(), 369));
    if (e != nullptr) e->SetCameraForTest(Vector3{10.0f + camera_distance, 2.0f, 20.0f});
    return e;
  }
};

TEST_F(TumbleweedEmitterTest, SpawningNeedsTheCameraBetween15And90Units) {
  struct Case {
    float distance;
    bool spawns;
  } const cases[] = {{5.0f, false}, {15.0f, false}, {15.5f, true}, {50.0f, true}, {89.5f, true}, {90.0f, false},
                     {200.0f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.distance);
    auto emitter = Make(Record(5), c.distance);
    ASSERT_NE(emitter, nullptr);
    // Twice the interval guarantees the draw passes.
    emitter->Update(0.25f);
    EXPECT_EQ(emitter->Count(), c.spawns ? 1 : 0);
  }
}

TEST_F(TumbleweedEmitterTest, AMaximumOfZeroOrLessNeverSpawnsAndAShortRecordMakesNoEmitter) {
  for (int32_t count : {0, -3}) {
    auto emitter = Make(Record(count));
    ASSERT_NE(emitter, nullptr);
    for (int i = 0; i < 20; ++i) emitter->Update(0.25f);
    EXPECT_EQ(emitter->Count(), 0);
  }
  const std::vector<uint8_t> record = Record(4);
  EXPECT_EQ(CTumbleweedEmitter::Create(record.data(), CTumbleweedEmitter::kRecordBytes - 1), nullptr);
  EXPECT_EQ(CTumbleweedEmitter::Create(nullptr, 369), nullptr);
}

TEST_F(TumbleweedEmitterTest, TheDriftFollowsTheLevelWindAtTheFirstUpdate) {
  struct Case {
    float direction;  // radians: (cos a, 0, sin a)
    float ex, ez;
    Vector3 drift;
  } const cases[] = {
      // The first axis is -z; the wind blows along +x: perpendicular, so the
      // axis itself.
      {0.0f, 4.0f, 2.0f, {0.0f, 0.0f, -4.5f}},
      // Wind toward +z: against the first axis, so turned round.
      {1.5707964f, 4.0f, 2.0f, {0.0f, 0.0f, 4.5f}},
      // A longer third axis (+x) takes the wind.
      {3.1415927f, 1.0f, 3.0f, {-4.5f, 0.0f, 0.0f}},
      // Equal extents: the first axis.
      {-1.5707964f, 2.0f, 2.0f, {0.0f, 0.0f, -4.5f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.direction);
    // The emitter is made before the level's wind: the direction counts at
    // its first update.
    CAmbientWind::level_direction = 2.0f;
    auto emitter = Make(Record(0, 1.0f, c.ex, c.ez), 200.0f);
    CAmbientWind::level_direction = c.direction;
    emitter->Update(0.0f);  // a paused frame: no gust (t = 0)
    EXPECT_NEAR(emitter->Drift().x, c.drift.x, 1e-5f);
    EXPECT_NEAR(emitter->Drift().z, c.drift.z, 1e-5f);
  }
}

TEST_F(TumbleweedEmitterTest, ATumbleweedStartsOnTheUpwindEdgeAndFadesInInside) {
  auto emitter = Make(Record(1));
  emitter->Update(0.25f);
  ASSERT_EQ(emitter->Count(), 1);
  const CTumbleweedEmitter::Tumbleweed& t = emitter->At(0);
  EXPECT_GE(t.size, 0.3f);
  EXPECT_LT(t.size, 0.7f);
  // The drift blows along -z; the tumbleweed was born on the +z side (the
  // first axis' -ex edge is local lx = -4 → world z = 24, or within the
  // turn's spread of it) and has moved a step downwind.
  EXPECT_GT(t.position.z, 20.0f);
  EXPECT_LE(t.position.z, 24.0f);
  EXPECT_LT(t.velocity.z, 0.0f);
  EXPECT_GT(t.fade, 0.0f);
  // The most at once: the timer goes on growing, the count stays.
  const float timer = emitter->SpawnTimer();
  emitter->Update(0.25f);
  EXPECT_EQ(emitter->Count(), 1);
  EXPECT_GT(emitter->SpawnTimer(), timer);
}

TEST_F(TumbleweedEmitterTest, APausedFrameMovesNothingButEveryTumbleweedAsksForItsShadow) {
  auto emitter = Make(Record(3, 1e9f));
  CTumbleweedEmitter::Tumbleweed t;
  t.position = Vector3{10.0f, 2.5f, 20.0f};
  t.size = 0.5f;
  t.fade = 0.5f;
  emitter->AddForTest(t);
  t.position = Vector3{10.0f, 2.5f, 21.0f};
  emitter->AddForTest(t);
  CSimpleShadow& shadows = CSimpleShadow::Get();
  for (float step : {0.0001f, 0.0f}) {
    SCOPED_TRACE(step);
    shadows.ClearRequests();
    emitter->Update(step);
    ASSERT_EQ(emitter->Count(), 2);
    EXPECT_EQ(emitter->At(0).position.y, 2.5f);
    EXPECT_EQ(emitter->At(1).position.z, 21.0f);
    ASSERT_EQ(shadows.Count(), 2);
    // On the emitter's ground, 1.8 x the radius, 0.45 x the fade.
    EXPECT_FLOAT_EQ(shadows.Request(1).y, 2.0f);
    EXPECT_FLOAT_EQ(shadows.Request(1).z, 21.0f);
    EXPECT_FLOAT_EQ(shadows.Request(1).scale, 0.9f);
    EXPECT_FLOAT_EQ(shadows.Request(1).opacity, 0.45f * 0.5f);
  }
}

TEST_F(TumbleweedEmitterTest, OutsideTheRectangleATumbleweedFadesOutAndIsFreed) {
  auto emitter = Make(Record(0));
  CTumbleweedEmitter::Tumbleweed t;
  t.position = Vector3{30.0f, 2.5f, 20.0f};  // 20 m beyond the third axis' edge
  t.size = 0.5f;
  t.fade = 0.2f;
  emitter->AddForTest(t);
  emitter->Update(0.2f);  // fades by 0.1
  ASSERT_EQ(emitter->Count(), 1);
  EXPECT_NEAR(emitter->At(0).fade, 0.1f, 1e-6f);
  emitter->Update(0.25f);
  EXPECT_EQ(emitter->Count(), 0);
}

TEST_F(TumbleweedEmitterTest, LightTermsAtRollZeroAndTheMaterialNames) {
  float terms[4];
  CTumbleweedEmitter::LightTerms(0.0f, terms);
  EXPECT_FLOAT_EQ(terms[0], 1.0f);
  EXPECT_FLOAT_EQ(terms[1], 0.69f);
  EXPECT_FLOAT_EQ(terms[2], 0.38f);
  EXPECT_FLOAT_EQ(terms[3], 0.69f);
  // The untextured fallback's name: the two texts one after the other.
  EXPECT_EQ(CTumbleweedEmitter::FallbackMaterialHash(), CrcString(0, "FX_tumbleweed_01 tumble weed material"));
}

TEST_F(TumbleweedEmitterTest, NegativeExtentsCountByTheirSize) {
  auto emitter = Make(Record(1, 0.1f, -4.0f, -2.0f));
  EXPECT_EQ(emitter->HalfX(), 4.0f);
  EXPECT_EQ(emitter->HalfZ(), 2.0f);
  emitter->Update(0.25f);
  ASSERT_EQ(emitter->Count(), 1);
  EXPECT_TRUE(std::isfinite(emitter->At(0).position.x));
  EXPECT_TRUE(std::isfinite(emitter->At(0).position.z));
}

}  // namespace
