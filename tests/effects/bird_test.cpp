// One ambient animal: its reactions to explosions, impacts, hits and units,
// the chicken thrown by a blast, the clip player's one-shot hold, the
// steering of a point emitter's walker and the removal of a far flier.
#include "effects/ambient/bird.h"

#include <gtest/gtest.h>

#include <cmath>

#include "ai/ai_actor.h"
#include "characters/animation/anim_store.h"
#include "effects/ambient/bird_emitter.h"
#include "effects/ambient_animals_test_support.h"
#include "world/game_object.h"

namespace {

// Stands in for a unit's actor: place, death and being down are plain fields, so a case decides
// exactly what the animal's scan finds.
class TestActor final : public CAIActor {
 public:
  // The active flag is set here by hand, as no level ever starts this actor.
  explicit TestActor(Vector3 at) : CAIActor(0u), at_(at) { actor_flags |= kActorActive; }
  bool IsReady(uint32_t) const override { return true; }
  Vector3 GetPosition() const override { return at_; }
  bool IsDead() const override { return dead_; }
  bool IsDown() const override { return down_; }
  Vector3 at_;
  bool dead_ = false;
  bool down_ = false;
};

// Holds the animals a test makes, outside any emitter's own spawning, and gives each back at the
// end.
class BirdTest : public AmbientAnimalsTest {
 protected:
  // The animals go before the base fixture takes down what they were made on, the reverse of the
  // set-up.
  void TearDown() override {
    for (CBird* bird : made_) bird->Release();
    AmbientAnimalsTest::TearDown();
  }
  // An idle animal of the model at the emitter's origin (20 m behind the
  // camera, so nothing removes it).
  CBird* Idle(uint32_t model, CBirdEmitter* emitter) {
    CBird* bird = nullptr;
    {
      // The block ends before Init, so only the construction runs with ids off.
      CSerializableIdsOff ids_off;
      bird = new CBird();
    }
    made_.push_back(bird);
    bird->Init(model, emitter->Origin(), emitter);
    bird->Update(nullptr, 0, 0.0f);  // new -> idle
    // EXPECT and not ASSERT: a gtest ASSERT returns without a value, which a function returning a
    // bird can't do.
    EXPECT_EQ(bird->GetState(), CBird::kIdle);
    return bird;
  }
  // Frames until the animal's unit scan runs.
  static void ToScanFrame(const CBird* bird) {
    // The scan is due when the low two bits of frame counter and phase agree. With counter 5 and
    // phase 2, 5 ^ 2 = 7 leaves 3, not yet; at counter 6, 6 ^ 2 = 4 leaves 0 and the loop stops.
    // The loop counts on CollectScarers to move the counter on, and the bound of 4 keeps it from
    // hanging if it doesn't.
    for (int i = 0; i < 4 && ((CBirdEmitter::FrameCounter() ^ bird->Phase()) & 3u) != 0; ++i)
      CBirdEmitter::CollectScarers();
  }
  // Holds one reference to each animal, released once in TearDown.
  std::vector<CBird*> made_;
};

const Vector3 kOrigin{-20.0f, 0.0f, 0.0f};

TEST_F(BirdTest, NotesStartleByKindAndDistanceAndBlastAChickenWithinEightMetres) {
  const struct {
    const char* what;
    bool chicken;
    BirdScare kind;
    float distance;
    bool reaction;
    CBird::State state;
    // The state queued behind the current one, 0 where none is expected.
    int32_t next;
  } cases[] = {
      {"chicken, explosion at 7 m: blasted", true, BirdScare::kExplosion, 7.0f, true, CBird::kBlasted, 0},
      {"chicken, explosion at 9 m: runs", true, BirdScare::kExplosion, 9.0f, true, CBird::kWalking, 0},
      {"raven, impact at 20 m: takes off after its clip", false, BirdScare::kImpact, 20.0f, true, CBird::kFinishing,
       CBird::kTakingOff},
      {"raven, impact at 30 m: nothing", false, BirdScare::kImpact, 30.0f, false, CBird::kIdle, 0},
      {"raven, hit at 14 m", false, BirdScare::kHit, 14.0f, true, CBird::kFinishing, CBird::kTakingOff},
      {"raven, hit at 16 m: nothing", false, BirdScare::kHit, 16.0f, false, CBird::kIdle, 0},
      {"raven, explosion at 30 m: takes off at once", false, BirdScare::kExplosion, 30.0f, true, CBird::kTakingOff,
       0},
  };
  for (const auto& c : cases) {
    CBirdEmitter* emitter = Emitter(c.chicken ? "Chickens" : "Ravens", kOrigin, 6.0f, 6.0f);
    CBird* bird = Idle(c.chicken ? CBirdEmitter::ChickenModel() : CBirdEmitter::RavenModel(), emitter);
    // The box ends 6 m from its centre, so the impact at 30 m is 24 m past the edge and the hit at
    // 16 m is 10 m past it. Both still reach the emitter, so the rows without a reaction test the
    // animal's own range.
    CBirdEmitter::NoteScare(c.kind, Vector3{kOrigin.x + c.distance, 0.0f, kOrigin.z});
    EXPECT_EQ(bird->CheckScare(nullptr, 0), c.reaction) << c.what;
    EXPECT_EQ(bird->GetState(), c.state) << c.what;
    EXPECT_EQ(bird->NextState(), c.next) << c.what;
    // A fleeing chicken is in the walking state too; the run timer is what shows that it runs.
    if (c.chicken && c.state == CBird::kWalking) {
      EXPECT_GE(bird->RunTimer(), 6.0f) << c.what;
      EXPECT_LE(bird->RunTimer(), 8.0f) << c.what;
    }
    emitter->Update(0.0f);  // the notes are consumed
  }
}

TEST_F(BirdTest, UnitsWithinTheScareRadiusStartleMildlyAndCloseOnesAtOnceButNotTheDeadOrDown) {
  const struct {
    const char* what;
    float distance;
    bool dead, down;
    bool reaction;
    CBird::State state;
  } cases[] = {
      {"soldier at 17 m", 17.0f, false, false, true, CBird::kFinishing},
      {"soldier at 1.5 m", 1.5f, false, false, true, CBird::kTakingOff},
      {"soldier at 19 m", 19.0f, false, false, false, CBird::kIdle},
      {"dead soldier at 1.5 m", 1.5f, true, false, false, CBird::kIdle},
      {"downed soldier at 1.5 m", 1.5f, false, true, false, CBird::kIdle},
  };
  for (const auto& c : cases) {
    CBirdEmitter* emitter = Emitter("Buzzards", kOrigin, 6.0f, 6.0f);
    CBird* bird = Idle(CBirdEmitter::BuzzardModel(), emitter);
    // A fixed radius puts 17 m inside and 19 m outside, whatever Init chose.
    bird->SetScareRadiusForTest(18.0f);
    // Declared before the actor and the unit, so it is destroyed after them and covers their whole
    // life.
    CSerializableIdsOff ids_off;
    TestActor actor(Vector3{kOrigin.x, 0.0f, kOrigin.z + c.distance});
    actor.dead_ = c.dead;
    actor.down_ = c.down;
    CGameObject unit;
    unit.SetAIActor(&actor);
    CGameObject* scarers[1] = {&unit};
    // Off its scan frame the animal would ignore the unit, and the rows expecting no reaction
    // would pass for the wrong reason.
    ToScanFrame(bird);
    EXPECT_EQ(bird->CheckScare(scarers, 1), c.reaction) << c.what;
    EXPECT_EQ(bird->GetState(), c.state) << c.what;
    // Actor and unit are locals; the link is cut before either is destroyed.
    unit.SetAIActor(nullptr);
  }
}

TEST_F(BirdTest, AChickenThrownByABlastFliesItsArcAndEndsOnItsSide) {
  CBirdEmitter* emitter = Emitter("Chickens", kOrigin, 6.0f, 6.0f);
  CBird* bird = Idle(CBirdEmitter::ChickenModel(), emitter);
  const Vector3 start = bird->Position();
  // The blast lies on the +x side, so the throw must go towards -x.
  CBirdEmitter::NoteScare(BirdScare::kExplosion, Vector3{start.x + 7.0f, start.y, start.z});
  ASSERT_TRUE(bird->Update(nullptr, 0, 0.0f));
  ASSERT_EQ(bird->GetState(), CBird::kBlasted);
  // Uses up the note, so that the next update carries on the throw and doesn't meet the same
  // explosion again.
  emitter->Update(0.0f);
  ASSERT_TRUE(bird->Update(nullptr, 0, 0.0f));
  ASSERT_EQ(bird->GetState(), CBird::kThrown);
  // s = (1 - 0.7) + 0.2 = 0.5: 3 m away from the blast; with no ground
  // under the landing point it comes down half way, 1.5 m off.
  const Vector3 landing = bird->ThreatPoint();
  EXPECT_NEAR(landing.x, start.x - 1.5f, 1e-4f);
  EXPECT_NEAR(landing.y, start.y + 0.1f, 1e-4f);
  EXPECT_NEAR(landing.z, start.z, 1e-4f);
  // D = 0.25 x L + 0.2; after it the chicken lies there, tipped 1.57.
  const float length = std::sqrt(1.5f * 1.5f + 0.1f * 0.1f);
  const float duration = 0.25f * length + 0.2f;
  // The length is about 1.503 m and the duration about 0.576 s; the loop runs some half a second
  // longer, to show that the chicken stays where it landed and isn't removed.
  for (float t = 0.0f; t < duration + 0.5f; t += 0.05f) ASSERT_TRUE(bird->Update(nullptr, 0, 0.05f));
  EXPECT_EQ(bird->GetState(), CBird::kThrown);
  EXPECT_NEAR(bird->Position().x, landing.x, 1e-3f);
  EXPECT_NEAR(bird->Position().y, landing.y, 1e-3f);
  // Its up axis now lies flat.
  EXPECT_LT(std::fabs(bird->Local().m[5]), 0.01f);
  EXPECT_TRUE(std::isfinite(bird->Local().m[0]));
}

TEST_F(BirdTest, AOneShotClipHoldsItsLastPoseAndALoopWraps) {
  CBirdEmitter* emitter = Emitter("Ravens", kOrigin, 6.0f, 6.0f);
  CBird* bird = Idle(CBirdEmitter::RavenModel(), emitter);
  TrackRt clip;
  clip.length = 1.0f;
  bird->PlayClip(&clip, false);
  // 2.5 s into a clip of 1 s: the time is held at the end, 1.0.
  bird->Animate(2.5f);
  EXPECT_EQ(bird->NormalisedClipTime(), 1.0f);
  TrackRt loop;
  loop.length = 2.0f;
  bird->PlayClip(&loop, true);
  bird->Animate(2.5f);
  // 2.5 s in a loop of 2 s leaves 0.5 s, a quarter of its length.
  EXPECT_NEAR(bird->NormalisedClipTime(), 0.25f, 1e-6f);
  // Both clips are locals and the bird lives on until TearDown, so it must let go of them here.
  bird->PlayClip(nullptr, false);
}

TEST_F(BirdTest, APointEmittersWalkerSteersHomeWithAFiniteHeading) {
  // Zero extents make a point emitter, the case where dividing by the box's size would give a
  // heading that isn't finite.
  CBirdEmitter* emitter = Emitter("Chickens", kOrigin, 0.0f, 0.0f);
  ASSERT_TRUE(emitter->IsPointEmitter());
  CBird* bird = Idle(CBirdEmitter::ChickenModel(), emitter);
  bird->SetPositionForTest(Vector3{kOrigin.x + 3.0f, 0.0f, kOrigin.z});
  bird->SetStateForTest(CBird::kWalking, 0.0f);
  // Three seconds of walking from 3 m off; the test asks only that the animal ends nearer on x,
  // not that it arrives.
  for (int i = 0; i < 60; ++i) ASSERT_TRUE(bird->Update(nullptr, 0, 0.05f));
  EXPECT_TRUE(std::isfinite(bird->Heading()));
  EXPECT_TRUE(std::isfinite(bird->Position().x));
  EXPECT_LT(bird->Position().x, kOrigin.x + 3.0f);
}

TEST_F(BirdTest, AFlierFlyingAwayFartherThanFortyMetresIsRemovedInViewOrNot) {
  CBirdEmitter* emitter = Emitter("Ravens", kOrigin, 6.0f, 6.0f);
  CBird* bird = Idle(CBirdEmitter::RavenModel(), emitter);
  bird->SetStateForTest(CBird::kFlyingAway, 1.0f);
  bird->SetPositionForTest(Vector3{-39.0f, 0.0f, 0.0f});
  // True keeps the animal, false asks for its removal. At 39 m, a step of 0.01 s is too short to
  // carry it past 40 m.
  EXPECT_TRUE(bird->Update(nullptr, 0, 0.01f));
  bird->SetPositionForTest(Vector3{45.0f, 0.0f, 0.0f});  // in front of the camera
  EXPECT_FALSE(bird->Update(nullptr, 0, 0.01f));
}

}  // namespace
