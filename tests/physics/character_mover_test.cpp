// The character mover on a world without a package: the fall and the
// landing, the probes on layers 12 and 11, the fourth miss, the stand-still
// short cut on the game clock, a disabled mover, the record's 419 bits and
// the world pass's order and detail levels.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "characters/human.h"
#include "core/debug/call_trace.h"
#include "core/serial/bit_buffer.h"
#include "core/time/clock.h"
#include "physics/character_mover.h"
#include "physics/collision_layers.h"
#include "physics/physics_body.h"
#include "physics/physics_manager.h"
#include "platform/physics/kit_world.h"
#include "world/world_services.h"

namespace {

// A human without a skeleton: its update only counts and may move it, as
// an animation would.
class TestHuman : public CHuman {
 public:
  ClipHandle FindClip(uint32_t) override { return ClipHandle{}; }
  void Update(float) override {
    ++updates;
    if (walk.x != 0.0f || walk.z != 0.0f) {
      const Vector3 p = Position();
      SetPositionAndHeading(Vector3{p.x + walk.x, p.y, p.z + walk.z});
    }
  }
  void SetGroundedFlag(bool on) { grounded_ = on ? 1 : 0; }
  int updates = 0;
  Vector3 walk{0.0f, 0.0f, 0.0f};
};

class CharacterMoverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    physics_.ShutdownLevel();
    physics_.ReleaseTemplates();
    ASSERT_TRUE(physics_.InitLevel());
    CClock::GetGameClock().Init(0);
    human_ = new TestHuman;
    human_->SetPositionAndHeading(Vector3{0.0f, 10.0f, 0.0f});
    human_->CreateMover();
    mover_ = human_->Mover();
    ASSERT_NE(mover_, nullptr);
  }
  void TearDown() override {
    human_->Release();
    for (CPhysicsBody* body : ground_) body->RemoveReference();
    physics_.ShutdownLevel();
    CClock::GetGameClock().Init(0);
  }
  // A fixed slab whose top is at `top`, on the layer.
  void Ground(float top, uint32_t layer) {
    Matrix44 m{};
    m.m[0] = m.m[5] = m.m[10] = m.m[15] = 1.0f;
    m.m[13] = top - 0.5f;
    CPhysicsBody* body = MakeFixedBoxBody(Vector3{20.0f, 0.5f, 20.0f}, m, 0);
    body->SetFilterWord(layer);
    physics_.GetWorld()->AddEntity(body, true);
    ground_.push_back(body);
  }

  CPhysicsManager& physics_ = CPhysicsManager::Get();
  TestHuman* human_ = nullptr;
  CCharacterMover* mover_ = nullptr;
  std::vector<CPhysicsBody*> ground_;
};

TEST_F(CharacterMoverTest, ACharacterPlacedTenAboveFallsAtMostHalfAStepAndLandsOnTheFirstProbeHit) {
  Ground(0.0f, collision_layer::kLevelMesh);
  EXPECT_EQ(mover_->Mass(), 70.0f);
  EXPECT_FLOAT_EQ(mover_->Radius(), 0.3f);
  EXPECT_FALSE(mover_->OnGround());
  EXPECT_EQ(mover_->PreviousPosition().x, 100.0f);
  float y = human_->Position().y;
  int steps = 0;
  while (!mover_->OnGround() && steps < 100) {
    mover_->Step(1.0f / 30.0f);
    ++steps;
    const float now = human_->Position().y;
    // Gravity moves it at most 0.5; the landing step's probe may add its
    // reach below.
    if (!mover_->OnGround()) {
      EXPECT_GE(now, y - 0.5f - 1e-5f) << steps;
    }
    EXPECT_GE(now, y - 0.5f - 0.5f - 1e-5f) << steps;
    y = now;
  }
  ASSERT_TRUE(mover_->OnGround());
  EXPECT_EQ(human_->updates, steps);
  EXPECT_FLOAT_EQ(human_->Position().y, 0.0f);
  // It landed on the first step whose probe (0.6 above to 0.5 below) could
  // reach the slab: the step before stood more than 0.5 above it.
  EXPECT_GT(steps, 30);
  EXPECT_LT(steps, 50);
  const float still = human_->Position().y;
  for (int i = 0; i < 5; ++i) mover_->Step(1.0f / 30.0f);
  EXPECT_EQ(human_->Position().y, still);
  EXPECT_EQ(mover_->Momentum().y, 0.0f);
}

TEST_F(CharacterMoverTest, GroundOnlyOnLayerElevenIsFoundByTheSecondProbe) {
  // A moving-body layer: the ground probe (12) meets only the level's
  // meshes, the sight probe (11) meets it.
  Ground(9.8f, collision_layer::kMovingBody);
  mover_->Step(1.0f / 30.0f);
  EXPECT_TRUE(mover_->OnGround());
  EXPECT_FLOAT_EQ(human_->Position().y, 9.8f);
  EXPECT_EQ(mover_->Rays(), 2u);
}

TEST_F(CharacterMoverTest, TheFourthMissSinceTheLastResetDropsTheCharacterEvenAcrossGroundedSteps) {
  Ground(10.0f, collision_layer::kLevelMesh);
  mover_->Step(0.0f);
  ASSERT_TRUE(mover_->OnGround());
  // Walk off the slab's edge and back: misses count until the fourth.
  struct Case {
    float x;
    bool onGroundAfter;
    int missesAfter;
  } cases[] = {{30.0f, true, 1}, {30.5f, true, 2}, {0.0f, true, 2}, {30.0f, true, 3}, {30.5f, false, 0}};
  for (const Case& c : cases) {
    human_->SetPositionAndHeading(Vector3{c.x, 10.0f, 0.0f});
    mover_->Step(0.0f);
    EXPECT_EQ(mover_->OnGround(), c.onGroundAfter) << c.x;
    EXPECT_EQ(mover_->GroundMisses(), c.missesAfter) << c.x;
  }
}

TEST_F(CharacterMoverTest, AStillCharacterCostsNoRaysOnceTheGameClockPassesFiveSeconds) {
  Ground(10.0f, collision_layer::kLevelMesh);
  for (int i = 0; i < 3; ++i) mover_->Step(1.0f / 30.0f);
  // Before 5000 ms of game time it is probed every step.
  CClock::GetGameClock().Init(4999);
  uint32_t rays = mover_->Rays();
  mover_->Step(1.0f / 30.0f);
  EXPECT_GT(mover_->Rays(), rays);
  CClock::GetGameClock().Init(5001);
  rays = mover_->Rays();
  for (int i = 0; i < 10; ++i) mover_->Step(1.0f / 30.0f);
  EXPECT_EQ(mover_->Rays(), rays);
  EXPECT_EQ(human_->updates, 14);
  // The movement flag (displaced props) turns the short cut off.
  CCharacterMover::SetMovementFlag(true);
  mover_->Step(1.0f / 30.0f);
  EXPECT_GT(mover_->Rays(), rays);
  CCharacterMover::SetMovementFlag(false);
  // A moving character is probed again.
  rays = mover_->Rays();
  human_->walk = Vector3{0.1f, 0.0f, 0.0f};
  mover_->Step(1.0f / 30.0f);
  EXPECT_GT(mover_->Rays(), rays);
}

TEST_F(CharacterMoverTest, ADisabledMoverLeavesTheOwnerWhereItsAnimationPutIt) {
  mover_->SetEnabled(false);
  human_->walk = Vector3{0.25f, 0.0f, 0.0f};
  for (int i = 0; i < 4; ++i) mover_->Step(1.0f / 30.0f);
  EXPECT_EQ(human_->Position().x, 1.0f);
  EXPECT_EQ(human_->Position().y, 10.0f);
  EXPECT_EQ(mover_->Rays(), 0u);
  EXPECT_EQ(mover_->CurrentPosition().x, 1.0f);
  // While the ragdoll drives the body only the update runs.
  mover_->SetEnabled(true);
  human_->SetGroundedFlag(false);
  human_->walk = Vector3{};
  mover_->Step(1.0f / 30.0f);
  EXPECT_EQ(human_->Position().y, 10.0f);
  EXPECT_EQ(mover_->Rays(), 0u);
  EXPECT_EQ(human_->updates, 5);
}

TEST_F(CharacterMoverTest, TheRecordTakes419BitsAndReadsBackEveryField) {
  Ground(9.9f, collision_layer::kLevelMesh);
  mover_->Step(1.0f / 30.0f);
  mover_->SetInTransition(true);
  CBitBuffer stream(1024);
  mover_->Write(stream);
  EXPECT_EQ(stream.GetPosition(), 419u);
  EXPECT_EQ(CCharacterMover::kRecordBits, 419u);
  TestHuman other;
  CCharacterMover copy(&other, 0.3f, 70.0f);
  ASSERT_TRUE(stream.SetPosition(0));
  ASSERT_TRUE(copy.Read(stream));
  EXPECT_EQ(copy.GroundMisses(), mover_->GroundMisses());
  EXPECT_EQ(copy.OnGround(), mover_->OnGround());
  EXPECT_TRUE(copy.InTransition());
  EXPECT_EQ(copy.PreviousPosition().y, mover_->PreviousPosition().y);
  EXPECT_EQ(copy.CurrentPosition().y, mover_->CurrentPosition().y);
  EXPECT_EQ(copy.Velocity().y, mover_->Velocity().y);
  // A cut record changes nothing.
  CBitBuffer cut(32);
  for (int i = 0; i < 200; ++i) cut.WriteBool(true);
  ASSERT_TRUE(cut.SetPosition(0));
  TestHuman third;
  CCharacterMover fresh(&third, 0.3f, 70.0f);
  EXPECT_FALSE(fresh.Read(cut));
  EXPECT_EQ(fresh.GroundMisses(), 0);
  EXPECT_EQ(fresh.PreviousPosition().x, 100.0f);
}

TEST_F(CharacterMoverTest, TheWorldPassStepsEveryMoverInListOrderThenClearsTheFlag) {
  Ground(10.0f, collision_layer::kLevelMesh);
  TestHuman* second = new TestHuman;
  second->CreateMover();
  ASSERT_EQ(CCharacterMover::Movers().size(), 2u);
  EXPECT_EQ(CCharacterMover::Movers()[0], mover_);
  CCharacterMover::SetMovementFlag(true);
  ClearCallTrace();
  SetCallTraceEnabled(true);
  DeferredDrawList list;
  DrawSortedWorldPass(list, 1.0f / 30.0f);
  SetCallTraceEnabled(false);
  EXPECT_EQ(CallTrace(), (std::vector<std::string>{"DrawSortedWorldPass", "CCharacterMover::Step",
                                                   "CCharacterMover::Step", "CDecalManager::UpdateBuffers",
                                                   "CParticleEffectManager::Update"}));
  ClearCallTrace();
  EXPECT_EQ(human_->updates, 1);
  EXPECT_EQ(second->updates, 1);
  EXPECT_FALSE(CCharacterMover::MovementFlag());
  second->Release();
  EXPECT_EQ(CCharacterMover::Movers().size(), 1u);
}

TEST_F(CharacterMoverTest, DetailLevelsKeepTheirHysteresisAndACinematicRanksByDistance) {
  // The neck bone is missing: the character's position stands in for it.
  human_->SetPositionAndHeading(Vector3{0.0f, 0.0f, 0.0f});
  struct Case {
    float distance2;
    float zoom;
    int level;
  } cases[] = {{12.0f, 1.0f, 0}, {12.5f, 1.0f, 1}, {10.0f, 1.0f, 1}, {8.9f, 1.0f, 0},  {43.0f, 1.0f, 2},
               {40.0f, 1.0f, 2}, {35.0f, 1.0f, 1}, {40.0f, 1.0f, 1}, {40.0f, 2.0f, 0}, {200.0f, 2.0f, 1}};
  for (const Case& c : cases) {
    UpdateCharacterDetailLevels(Vector3{std::sqrt(c.distance2), 0.0f, 0.0f}, c.zoom, false);
    EXPECT_EQ(human_->DetailLevel(), c.level) << c.distance2 << " zoom " << c.zoom;
  }
  // Nine characters in a cinematic: the nearest four at 0, the next four at
  // 1, the last at 2, whatever their distance.
  std::vector<TestHuman*> crowd;
  for (int i = 0; i < 8; ++i) {
    crowd.push_back(new TestHuman);
    crowd.back()->SetPositionAndHeading(Vector3{0.0f, 0.0f, 1000.0f - 100.0f * static_cast<float>(i)});
    crowd.back()->CreateMover();
  }
  UpdateCharacterDetailLevels(Vector3{0.0f, 0.0f, 1000.0f}, 1.0f, true);
  const int expected[8] = {0, 0, 0, 0, 1, 1, 1, 1};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(crowd[static_cast<size_t>(i)]->DetailLevel(), expected[i]) << i;
  EXPECT_EQ(human_->DetailLevel(), 2);
  for (TestHuman* h : crowd) h->Release();
}

}  // namespace
