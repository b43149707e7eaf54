// The ambient animal emitters: their serializable part, limits, spawn
// intervals and points, the notes of shots and explosions, and the live caps.
#include "effects/ambient/bird_emitter.h"

#include <gtest/gtest.h>

#include "core/math/vector3_arith.h"
#include "core/serial/bit_buffer.h"
#include "core/text/crc_string.h"
#include "effects/ambient/bird.h"
#include "effects/ambient/bird_scare.h"
#include "effects/ambient_animals_test_support.h"

namespace {

TEST(BirdEmitterTest, AnswersItsNameVersionAndNoClassIndexAndSavesNothing) {
  // Built outside the id scheme: the test takes no id from the program's
  // counter.
  const CSerializableIdsOff ids_off;
  CBirdEmitter emitter;
  const CSerializable& part = emitter;
  EXPECT_STREQ(part.GetClassName(), "CBirdEmitter");
  EXPECT_EQ(part.GetVersion(), 5u);
  EXPECT_EQ(part.GetClassIndex(), -1);
  CBitBuffer stream(16);
  for (int pass = 0; pass < 6; ++pass) emitter.Serialize(stream, pass);
  EXPECT_EQ(stream.GetPosition(), 0u);
}

TEST(BirdEmitterTest, TypesGiveTheirKindBitsAndOthersNone) {
  const struct {
    const char* type;
    uint8_t kind;
  } cases[] = {{"Buzzards", 1}, {"Ravens", 2}, {"Chickens", 4}, {"Rats", 8}, {"Gnats", 0}, {"Ravens ", 0}};
  for (const auto& c : cases) EXPECT_EQ(CBirdEmitter::KindOfType(CrcString(0, c.type)), c.kind) << c.type;
}

using BirdEmitterSpawnTest = AmbientAnimalsTest;

// Far from the camera and behind it, so that every point of the boxes is
// free unless a rule says otherwise.
const Vector3 kBehind{-40.0f, 0.0f, 0.0f};

TEST_F(BirdEmitterSpawnTest, TheLimitComesFromTheFloorAreaAndTheHiddenFlockIsFourTimesAsDense) {
  const struct {
    float hx, hz;
    uint8_t flag;
    int32_t limit;
    bool point;
  } cases[] = {
      {10.0f, 10.0f, 0, 60, false},
      {10.0f, 10.0f, 1, 240, false},
      {0.3f, 0.3f, 0, 0, true},
      {0.5f, 0.5f, 0, 0, true},
      {0.5f, 4.0f, 0, 1, false},
  };
  for (const auto& c : cases) {
    CBirdEmitter* emitter = Emitter("Chickens", kBehind, c.hx, c.hz, c.flag);
    EXPECT_EQ(emitter->Limit(), c.limit) << c.hx << " x " << c.hz;
    EXPECT_EQ(emitter->IsPointEmitter(), c.point);
    EXPECT_EQ(emitter->Kind(), c.flag != 0 ? 4 + 16 : 4);
  }
}

TEST_F(BirdEmitterSpawnTest, APointEmitterWaitsHalfAMinuteOrMoreAndSpawnsAtItsOriginOnly) {
  CBirdEmitter* emitter = Emitter("Ravens", kBehind, 0.5f, 0.5f);
  EXPECT_GE(emitter->SpawnInterval(), 35.0f);
  EXPECT_LE(emitter->SpawnInterval(), 65.0f);
  EXPECT_LT(emitter->SpawnTimer(), 1.0f);
  // Nothing for the first interval; then one at the origin.
  emitter->Update(1.5f);  // past the one second since creation
  EXPECT_EQ(emitter->Birds().Count(), 0);
  emitter->Update(emitter->SpawnInterval());
  emitter->Update(0.0f);
  ASSERT_EQ(emitter->Birds().Count(), 1);
  const CBird* first = emitter->Birds().Head()->value;
  EXPECT_EQ(first->Position().x, kBehind.x);
  EXPECT_EQ(first->Position().z, kBehind.z);
  // Its limit is 0, yet one was tried while it had none; with one standing
  // at the origin a second attempt finds no free point.
  emitter->Update(emitter->SpawnInterval());
  emitter->Update(0.0f);
  EXPECT_EQ(emitter->Birds().Count(), 1);
}

TEST_F(BirdEmitterSpawnTest, ATinyBoxTriesOneAnimalWhileItHasNone) {
  CBirdEmitter* emitter = Emitter("Chickens", kBehind, 0.3f, 0.3f);
  emitter->Update(1.0f);
  emitter->Update(emitter->SpawnInterval());
  emitter->Update(0.0f);
  EXPECT_EQ(emitter->Birds().Count(), 1);
  EXPECT_EQ(CBirdEmitter::LiveCount(CBirdEmitter::ChickenModel()), 1);
}

TEST_F(BirdEmitterSpawnTest, ChickensStopAtThirtyTwoInTheWholeLevelAndRavensEmittersMakeOnlyRavens) {
  CBirdEmitter* chickens = Emitter("Chickens", kBehind, 10.0f, 10.0f);
  CBirdEmitter* ravens = Emitter("Ravens", Vector3{-40.0f, 0.0f, 40.0f}, 10.0f, 10.0f);
  for (int i = 0; i < 400; ++i) {
    chickens->Update(1.0f);
    ravens->Update(1.0f);
  }
  EXPECT_EQ(CBirdEmitter::LiveCount(CBirdEmitter::ChickenModel()), 32);
  EXPECT_EQ(chickens->Birds().Count(), 32);
  EXPECT_GT(ravens->Birds().Count(), 0);
  EXPECT_LE(ravens->Birds().Count(), CBirdEmitter::kMaxRavens);
  for (const CBird* bird : ravens->Birds()) EXPECT_EQ(bird->Model(), CBirdEmitter::RavenModel());
  for (const CBird* bird : chickens->Birds()) EXPECT_EQ(bird->Model(), CBirdEmitter::ChickenModel());
}

TEST_F(BirdEmitterSpawnTest, SpawnPointsAvoidTheViewConeNearTheCameraAndTheFarDistance) {
  CBirdEmitter* emitter = Emitter("Ravens", kBehind, 10.0f, 10.0f);
  PlaceCamera(Vector3{0.0f, 0.0f, 0.0f}, 1.0f);
  const struct {
    Vector3 point;
    bool free;
  } cases[] = {
      {{70.0f, 0.0f, 0.0f}, false},    // 70 m in front
      {{-70.0f, 0.0f, 0.0f}, true},    // the same behind
      {{10.0f, 0.0f, 30.0f}, true},    // to the side, out of the cone
      {{80.0f, 0.0f, 0.0f}, true},     // in front beyond 75 m
      {{-110.0f, 0.0f, 0.0f}, false},  // 110 m
      {{-109.0f, 0.0f, 0.0f}, true},
  };
  for (const auto& c : cases) EXPECT_EQ(emitter->IsSpawnPointFree(c.point), c.free) << c.point.x << ", " << c.point.z;
  // No camera, no animals.
  camera_->AddRef();  // the renderer lets its reference go
  renderer_->SetMainCamera(nullptr);
  EXPECT_FALSE(emitter->IsSpawnPointFree(Vector3{-70.0f, 0.0f, 0.0f}));
  renderer_->SetMainCamera(camera_);
}

TEST_F(BirdEmitterSpawnTest, NotesReachTheEmittersWithinTheirMarginsAndPauseSpawningForASecond) {
  // A box of half extent 5 about the origin: its edge along x at 5.
  CBirdEmitter* emitter = Emitter("Rats", Vector3{0.0f, 0.0f, 0.0f}, 5.0f, 5.0f);
  emitter->Update(2.0f);
  const struct {
    BirdScare kind;
    Vector3 point;
    bool noted;
  } cases[] = {
      {BirdScare::kImpact, {25.0f, 0.0f, 0.0f}, true},     // 20 m beyond the edge
      {BirdScare::kHit, {25.0f, 0.0f, 0.0f}, false},       // a hit there is not
      {BirdScare::kHit, {19.0f, 0.0f, 0.0f}, true},
      {BirdScare::kExplosion, {39.0f, 500.0f, 0.0f}, true},  // 34 m, any height
      {BirdScare::kExplosion, {0.0f, 0.0f, 40.0f}, false},   // exactly at the margin
      {BirdScare::kImpact, {0.0f, 0.0f, -29.9f}, true},
  };
  for (const auto& c : cases) {
    emitter->Update(2.0f);
    ASSERT_GE(emitter->TimeSinceDisturbance(), 1.0f);
    CBirdEmitter::NoteScare(c.kind, c.point);
    EXPECT_EQ(emitter->Noted(c.kind), c.noted) << c.point.x << ", " << c.point.z;
    if (c.noted) {
      EXPECT_EQ(emitter->TimeSinceDisturbance(), 0.0f);
      EXPECT_EQ(emitter->NotePoint(c.kind).y, c.point.y);
    }
  }
  // The update consumes the notes.
  emitter->Update(0.0f);
  EXPECT_FALSE(emitter->Noted(BirdScare::kImpact));
  // The shot's own entry points reach the emitters.
  ScareBirdsAtExplosion(Vector3{0.0f, 0.0f, 0.0f});
  EXPECT_TRUE(emitter->Noted(BirdScare::kExplosion));
}

TEST_F(BirdEmitterSpawnTest, WhileDisturbedEachIntervalIsUsedUpWithoutAnAttempt) {
  CBirdEmitter* emitter = Emitter("Chickens", kBehind, 6.0f, 6.0f);
  for (int i = 0; i < 20; ++i) {
    ScareBirdsAtImpact(kBehind);
    emitter->Update(0.5f);
  }
  EXPECT_EQ(emitter->Birds().Count(), 0);
  EXPECT_LT(emitter->SpawnTimer(), emitter->SpawnInterval() + 0.5f);
  for (int i = 0; i < 20; ++i) emitter->Update(0.5f);
  EXPECT_GT(emitter->Birds().Count(), 0);
}

TEST_F(BirdEmitterSpawnTest, TheTeardownTakesEveryAnimalAndEmitterAndLeavesNothingShared) {
  CBirdEmitter* emitter = Emitter("Chickens", kBehind, 6.0f, 6.0f);
  for (int i = 0; i < 30; ++i) emitter->Update(1.0f);
  ASSERT_GT(CBirdEmitter::LiveCount(CBirdEmitter::ChickenModel()), 0);
  ASSERT_EQ(CBirdEmitter::Emitters().Count(), 1);
  CImpactManager::Get().Teardown();
  EXPECT_TRUE(CBirdEmitter::SharedIsEmpty());
  EXPECT_EQ(CBirdEmitter::LiveCount(CBirdEmitter::ChickenModel()), 0);
}

}  // namespace
