// The level's point lights: their creation, per-frame update (radius over
// the lifetime, following an owner, pulse and flicker), their holds and
// their release, and the light list of the level render.
#include "render/dynamic_light.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/text/crc_string.h"
#include "core/time/game_random.h"
#include "render/level_render.h"
#include "render/scene_node.h"

namespace {

const float kWhite[4] = {1, 1, 1, 1};
const float kOrigin[3] = {0, 0, 0};

class DynamicLightTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CLevelRender::Get().ClearLights();
    live_ = DynamicLightsLive();
  }
  void TearDown() override {
    CLevelRender::Get().ClearLights();
    for (DynamicLight* light : held_) ReleaseDynamicLight(light);
    EXPECT_EQ(DynamicLightsLive(), live_) << "every light made here is freed";
  }
  DynamicLight* Make(float radius, float lifetime) {
    DynamicLight* light = CreateDynamicLight(kWhite, nullptr, kOrigin, radius, lifetime);
    held_.push_back(light);
    return light;
  }
  std::vector<DynamicLight*> held_;
  uint32_t live_ = 0;
};

TEST_F(DynamicLightTest, ATimedLightShrinksWithTheSquareOfItsAgeAndEndsWithItsLifetime) {
  // The radius of each step uses the age before the step's increment.
  DynamicLight* light = Make(5.0f, 1.0f);
  struct Step {
    float dt;
    float radius;
    float age;
    bool alive;
  };
  const Step steps[] = {
      {0.5f, 5.0f, 0.5f, true},
      {0.25f, 3.75f, 0.75f, true},
      {0.25f, 5.0f * (1.0f - 0.75f * 0.75f), 1.0f, false},  // age 1.0 is not below 1.0
      {0.25f, 0.01f, 1.25f, false},                          // past its end: never below 0.01
  };
  EXPECT_EQ(light->Radius(), 5.0f) << "the update at creation sets the radius";
  EXPECT_EQ(light->age, 0.0f);
  for (const Step& s : steps) {
    const bool alive = light->Update(s.dt);
    EXPECT_FLOAT_EQ(light->Radius(), s.radius) << s.age;
    EXPECT_EQ(light->age, s.age);
    EXPECT_EQ(alive, s.alive) << s.age;
  }
  // Held by someone beside the list it stays alive, unlit.
  light->Hold();
  EXPECT_TRUE(light->Update(0.25f));
  EXPECT_EQ(light->Radius(), 0.01f);
  EXPECT_FALSE(ReleaseDynamicLight(light)) << "the first hold is still there";
}

TEST_F(DynamicLightTest, FlagWordsAfterCreation) {
  CLevelRender& level = CLevelRender::Get();
  const float at[3] = {1, 2, 3};
  struct Case {
    const char* what;
    DynamicLight* light;
    uint32_t flags;
  };
  const Case cases[] = {
      // Timed without owner: the position taken, the radius still pending.
      {"timed", level.AddLight(kWhite, nullptr, at, 5.0f, 1.0f), 0x000E0001u},
      // Static: lights entries only, persistent, both pending bits done.
      {"static", level.AddStaticLight(4.0f, at, kWhite), 0x00140001u},
      // Without lifetime: the radius taken, alive only while held.
      {"untimed", level.AddLight(kWhite, nullptr, at, 2.0f, -1.0f), 0x000C0001u},
      {"at", level.AddLightAt(kWhite, at, 2.0f, 0.5f), 0x000E0001u},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.light->flags, c.flags) << c.what;
    EXPECT_EQ(c.light->record.position[1], 2.0f) << c.what;
    EXPECT_EQ(c.light->kind, DynamicLight::kSteady) << c.what;
    EXPECT_EQ(c.light->alternate_colour[3], 1.0f) << c.what;
    EXPECT_EQ(c.light->HoldCount(), 1) << c.what;
  }
  EXPECT_EQ(level.DynamicLights().size(), 4u);
}

TEST_F(DynamicLightTest, TheListDropsEndedLightsAndKeepsHeldOnesUntilTheirHolderLetsGo) {
  CLevelRender& level = CLevelRender::Get();
  DynamicLight* timed = level.AddLight(kWhite, nullptr, kOrigin, 5.0f, 1.0f);
  DynamicLight* stat = level.AddStaticLight(3.0f, kOrigin, kWhite);
  DynamicLight* untimed = level.AddLight(kWhite, nullptr, kOrigin, 2.0f, -1.0f);
  untimed->Hold();  // a character keeps its light
  // Lights are made once and never move while others come and go.
  std::vector<DynamicLight*> more;
  for (int i = 0; i < 100; ++i) more.push_back(level.AddLight(kWhite, nullptr, kOrigin, 1.0f, 0.1f));
  EXPECT_EQ(level.DynamicLights()[0], timed);
  EXPECT_EQ(timed->base_radius, 5.0f);
  const uint32_t live = DynamicLightsLive();
  level.UpdateDynamicLights(0.05f);
  EXPECT_EQ(DynamicLightsLive(), live);
  EXPECT_EQ(level.DynamicLights().size(), 103u);
  level.UpdateDynamicLights(0.5f);
  EXPECT_EQ(DynamicLightsLive(), live - 100) << "the short lights are freed as they leave the list";
  ASSERT_EQ(level.DynamicLights().size(), 3u);
  EXPECT_EQ(level.DynamicLights()[0], timed);
  level.UpdateDynamicLights(0.5f);
  ASSERT_EQ(level.DynamicLights().size(), 2u) << "the timed light's second is over";
  EXPECT_EQ(level.DynamicLights()[0], stat);
  EXPECT_EQ(level.DynamicLights()[1], untimed);
  // The holder lets go: gone at the next update; the static light stays.
  EXPECT_FALSE(ReleaseDynamicLight(untimed));
  for (int i = 0; i < 3; ++i) level.UpdateDynamicLights(10.0f);
  ASSERT_EQ(level.DynamicLights().size(), 1u);
  EXPECT_EQ(level.DynamicLights()[0], stat);
  // Unload empties the list; a light still held survives outside it.
  DynamicLight* kept = level.AddLight(kWhite, nullptr, kOrigin, 1.0f, 1.0f);
  kept->Hold();
  held_.push_back(kept);
  level.ClearLights();
  EXPECT_TRUE(level.DynamicLights().empty());
  EXPECT_EQ(kept->HoldCount(), 1);
}

TEST_F(DynamicLightTest, AnOwnedLightFollowsItsNodeAndHoldsItUntilFreed) {
  auto* node = new VornObject(CrcString(0, "hand"));
  // Turned a quarter about y (x goes to -z) and standing at (10, 0, 5).
  const float world[16] = {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 10, 0, 5, 1};
  for (int i = 0; i < 16; ++i) node->world.m[i] = world[i];
  const float offset[3] = {1, 2, 0};
  DynamicLight* light = CreateDynamicLight(kWhite, node, offset, 0.3f, 0.0f);
  EXPECT_EQ(node->RefCount(), 2);
  EXPECT_EQ(light->record.position[0], 10.0f);
  EXPECT_EQ(light->record.position[1], 2.0f);
  EXPECT_EQ(light->record.position[2], 4.0f);
  node->world.m[13] = 1.0f;
  light->Hold();
  EXPECT_TRUE(light->Update(0.1f));
  EXPECT_EQ(light->record.position[1], 3.0f) << "it follows every update";
  EXPECT_EQ(light->Radius(), 0.3f);
  EXPECT_FALSE(ReleaseDynamicLight(light));
  EXPECT_TRUE(ReleaseDynamicLight(light));
  EXPECT_EQ(node->RefCount(), 1) << "the freed light gave its reference back";
  node->Release();
}

TEST_F(DynamicLightTest, PulseAndFlickerDrawFromThePresentationGeneratorOnly) {
  CGameRandom& random = CGameRandom::Get();
  const CGameRandom::SnapshotWords logic = random.GetSnapshotWords();
  CRandom& spare = random.Generator(CGameRandom::kSpare);
  const uint32_t saved = spare.GetState();
  spare.SetState(2024);
  DynamicLight* flicker = Make(4.0f, -1.0f);
  flicker->kind = DynamicLight::kFlicker;
  for (int i = 0; i < 4; ++i) flicker->alternate_colour[i] = 0.0f;
  int black = 0;
  constexpr int kFrames = 20000;
  for (int i = 0; i < kFrames; ++i) {
    flicker->Update(0.033f);
    black += flicker->record.colour[0] == 0.0f;
    ASSERT_TRUE(flicker->record.colour[0] == 0.0f || flicker->record.colour[0] == 1.0f);
  }
  // About 3 % of frames.
  EXPECT_GT(black, kFrames * 2 / 100);
  EXPECT_LT(black, kFrames * 4 / 100);

  // The pulse blends the two colours by k from the light's age and one draw.
  DynamicLight* pulse = Make(4.0f, -1.0f);
  pulse->kind = DynamicLight::kPulse;
  pulse->alternate_colour[0] = 0.0f;
  pulse->alternate_colour[1] = 0.5f;
  CRandom copy(spare.GetState());
  for (int i = 0; i < 30; ++i) {
    pulse->Update(0.1f);
    const float r = copy.NextFloat();
    const float age = pulse->age;
    const float k = 0.53f + 0.4f * std::cos(2.0f * age * (0.5f + 0.2f * r * (1.0f + std::sin(4.712394f * age)))) +
                    0.07f * std::sin(23.56197f * age);
    EXPECT_FLOAT_EQ(pulse->record.colour[0], 1.0f - k) << i;
    EXPECT_FLOAT_EQ(pulse->record.colour[1], (1.0f - k) + k * 0.5f) << i;
    EXPECT_GE(k, 0.05f);
    EXPECT_LE(k, 1.01f);
  }
  EXPECT_EQ(spare.GetState(), copy.GetState()) << "one draw per update";
  EXPECT_EQ(random.GetSnapshotWords(), logic) << "the compared generators never move";
  spare.SetState(saved);
}

}  // namespace
