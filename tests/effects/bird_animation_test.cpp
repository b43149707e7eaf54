// The ambient animals with the outpost's own animation sets: every clip of
// a kind is in its set, the clips' root motion carries the animal (the walk
// forward along its heading, the take-off up), the root bone's pose keeps
// none of it, the other bones take the clip's pose, and a change of clip
// fades the travel from the old clip's into the new one's.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "characters/animation/anim_page_cache.h"
#include "characters/animation/anim_set_list.h"
#include "characters/animation/anim_store.h"
#include "content/sample_animation.h"
#include "core/math/matrix_ops.h"
#include "core/text/crc_string.h"
#include "effects/ambient/bird.h"
#include "effects/ambient/bird_emitter.h"
#include "effects/ambient_animals_test_support.h"
#include "game_test_paths.h"

namespace {

class BirdAnimationTest : public AmbientAnimalsTest {
 protected:
  void SetUp() override {
    AmbientAnimalsTest::SetUp();
    CAnimPageCache::Get().Construct();
    for (const char* name : {"ch_buzzard_01", "ch_raven_01", "ch_chicken_01"}) {
      SampleAnimSet set;
      std::string error;
      ASSERT_TRUE(LoadSampleAnimSet(GAME_TEST_SOURCE_DIR "/data/levels/outpost", name, &set, &error)) << error;
      images_.emplace_back();
      ASSERT_TRUE(BuildSampleAnimSetImage(set, &images_.back(), &error)) << error;
      ASSERT_NE(AddAnimSetImage(images_.back().data(), images_.back().size(), "outpost"), nullptr) << name;
    }
  }
  void TearDown() override {
    for (CBird* bird : made_) bird->Release();
    made_.clear();
    ReleaseAnimSets();
    CAnimPageCache::Get().Shutdown();
    AmbientAnimalsTest::TearDown();
  }
  CBird* Make(uint32_t model, CBirdEmitter* emitter) {
    CBird* bird = nullptr;
    {
      CSerializableIdsOff ids_off;
      bird = new CBird();
    }
    made_.push_back(bird);
    bird->Init(model, emitter->Origin(), emitter);
    return bird;
  }
  // One frame of the clip player, as the animal's update runs it.
  static void Frame(CBird* bird, float dt) {
    bird->AdvanceClip();
    bird->Animate(dt);
  }
  static const TrackRt* Clip(const CBird* bird, const char* name) {
    return AnimSet::FindTrack(bird->GetAnimSet(), CrcString(0, name));
  }
  std::vector<std::vector<uint8_t>> images_;
  std::vector<CBird*> made_;
};

const Vector3 kOrigin{-20.0f, 0.0f, 0.0f};

struct KindClips {
  const char* type;
  uint32_t (*model)();
  std::vector<const char*> clips;
};

TEST_F(BirdAnimationTest, EveryKindFindsItsClipsInTheOutpostsSets) {
  const KindClips kinds[] = {
      {"Buzzards", &CBirdEmitter::BuzzardModel,
       {"look_loop", "peck_loop", "breath_loop", "wing_flap_loop", "walk", "take_off", "fly_up", "fly_straight",
        "soar"}},
      {"Ravens", &CBirdEmitter::RavenModel,
       {"look_loop", "feed_loop", "high_breath_loop", "fidget_loop", "walk", "hop", "take_off", "rise",
        "fly_straight", "soar"}},
      {"Chickens", &CBirdEmitter::ChickenModel,
       {"look_loop", "feed_loop", "breath_loop", "scratch_loop", "walk", "run"}},
  };
  for (const KindClips& kind : kinds) {
    SCOPED_TRACE(kind.type);
    CBirdEmitter* emitter = Emitter(kind.type, kOrigin, 6.0f, 6.0f);
    CBird* bird = Make(kind.model(), emitter);
    ASSERT_NE(bird->GetAnimSet(), nullptr);
    EXPECT_GE(bird->BoneCount(), 4);
    for (const char* clip : kind.clips) {
      const TrackRt* track = Clip(bird, clip);
      ASSERT_NE(track, nullptr) << clip;
      EXPECT_GT(track->length, 0.0f) << clip;
    }
    // A flier by its clips; a chicken has no take-off.
    EXPECT_EQ(bird->IsFlier(), !bird->IsChicken());
    // The first update starts the first idle clip, looping.
    bird->Update(nullptr, 0, 0.0f);
    EXPECT_EQ(bird->CurrentClip(), Clip(bird, "look_loop"));
  }
}

TEST_F(BirdAnimationTest, TheWalksRootMotionCarriesTheAnimalAlongItsHeadingAndLeavesTheRootPoseAtRest) {
  struct Case {
    const char* type;
    uint32_t (*model)();
    const char* clip;
    float metres_per_second;
  };
  const Case cases[] = {
      {"Ravens", &CBirdEmitter::RavenModel, "walk", 0.3f},
      {"Chickens", &CBirdEmitter::ChickenModel, "walk", 0.4f},
      {"Chickens", &CBirdEmitter::ChickenModel, "run", 3.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + c.clip);
    CBirdEmitter* emitter = Emitter(c.type, kOrigin, 6.0f, 6.0f);
    CBird* bird = Make(c.model(), emitter);
    const TrackRt* clip = Clip(bird, c.clip);
    ASSERT_NE(clip, nullptr);
    bird->PlayClip(clip, true);
    const Vector3 start = bird->Position();
    const float heading = bird->Heading();
    // Past any fade from the clip before, then a measured stretch.
    for (int i = 0; i < 10; ++i) Frame(bird, 0.05f);
    const Vector3 from = bird->Position();
    const int frames = 8;
    for (int i = 0; i < frames; ++i) Frame(bird, 0.05f);
    const Vector3 to = bird->Position();
    const float dx = to.x - from.x;
    const float dz = to.z - from.z;
    const float travelled = std::sqrt(dx * dx + dz * dz);
    EXPECT_NEAR(travelled, c.metres_per_second * 0.05f * frames, 0.15f * c.metres_per_second * 0.05f * frames);
    // Along the heading's forward axis (the yaw matrix's z row).
    Matrix44 yaw;
    Mat4FromYaw(&yaw, heading);
    EXPECT_GT((dx * yaw.m[8] + dz * yaw.m[10]) / travelled, 0.99f);
    EXPECT_NE(start.x, to.x);
    // The body's own pose stays at the animal's place.
    const Vector3 root = bird->BonePositions()[0];
    EXPECT_EQ(root.x, 0.0f);
    EXPECT_EQ(root.y, 0.0f);
    EXPECT_EQ(root.z, 0.0f);
    bird->PlayClip(nullptr, false);
  }
}

TEST_F(BirdAnimationTest, TheTakeOffLiftsARavenAndTheIdleClipsMoveOnlyItsOtherBones) {
  CBirdEmitter* emitter = Emitter("Ravens", kOrigin, 6.0f, 6.0f);
  CBird* bird = Make(CBirdEmitter::RavenModel(), emitter);
  const TrackRt* look = Clip(bird, "look_loop");
  ASSERT_NE(look, nullptr);
  bird->PlayClip(look, true);
  const Vector3 before = bird->Position();
  // A quarter of the look: the head has turned about y, the animal stayed.
  for (int i = 0; i < 10; ++i) Frame(bird, 0.05f);
  const Quaternion head = bird->BoneRotations()[1];
  EXPECT_GT(std::fabs(head.y), 0.1f);
  EXPECT_NEAR(bird->Position().x, before.x, 1e-4f);
  EXPECT_NEAR(bird->Position().y, before.y, 1e-4f);
  EXPECT_NEAR(bird->Position().z, before.z, 1e-4f);
  // The take-off rises 0.9 m over its 0.8 s (once the fade from the look
  // has passed, the whole rate).
  const TrackRt* take_off = Clip(bird, "take_off");
  ASSERT_NE(take_off, nullptr);
  bird->PlayClip(take_off, false);
  for (int i = 0; i < 15; ++i) Frame(bird, 0.05f);
  const float risen = bird->Position().y - before.y;
  EXPECT_GT(risen, 0.6f);
  EXPECT_LT(risen, 0.9f);
  EXPECT_NEAR(bird->NormalisedClipTime(), 15 * 0.05f / take_off->length, 1e-5f);
  bird->PlayClip(nullptr, false);
}

TEST_F(BirdAnimationTest, AChangeOfClipFadesTheTravelFromTheOldClipsIntoTheNewOnes) {
  CBirdEmitter* emitter = Emitter("Chickens", kOrigin, 6.0f, 6.0f);
  CBird* bird = Make(CBirdEmitter::ChickenModel(), emitter);
  const TrackRt* run = Clip(bird, "run");
  const TrackRt* look = Clip(bird, "look_loop");
  ASSERT_NE(run, nullptr);
  ASSERT_NE(look, nullptr);
  bird->PlayClip(run, true);
  for (int i = 0; i < 10; ++i) Frame(bird, 0.02f);
  // From the run (3 m/s) to standing: the first steps of the fade still
  // carry most of the run's step, and after a quarter second nothing moves.
  bird->PlayClip(look, true);
  Vector3 last = bird->Position();
  std::vector<float> steps;
  for (int i = 0; i < 20; ++i) {
    Frame(bird, 0.02f);
    const Vector3 now = bird->Position();
    steps.push_back(std::hypot(now.x - last.x, now.z - last.z));
    last = now;
  }
  EXPECT_GT(steps[1], 0.5f * 3.0f * 0.02f);
  for (size_t i = 2; i + 1 < 12; ++i) EXPECT_LE(steps[i + 1], steps[i] + 1e-5f) << i;
  EXPECT_LT(steps.back(), 1e-4f);
  bird->PlayClip(nullptr, false);
}

}  // namespace
