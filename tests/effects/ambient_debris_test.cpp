// Paper and leaves: the leaves' first piece, their limit, a landed leaf
// fading out and being replaced, the nine draws of a new leaf, nothing
// simulated while the camera is over 30 m away, paper gusts without any
// wind, no sheet activated close in front of the camera, and the record's
// bounded counts. The pieces here have no models (no level package is
// loaded), so the kinds' own set-up runs after the common one.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/text/crc_string.h"
#include "core/time/game_random.h"
#include "effects/ambient/ambient_debris.h"
#include "effects/ambient/environment_emitter_record.h"
#include "effects/ambient_animals_test_support.h"
#include "effects/particles/particle_effect_manager.h"

namespace {

EnvironmentEmitterRecord DebrisRecord(const char* type, int32_t count, float interval, const Vector3& half,
                                      const Vector3& origin = Vector3{0, 0, 0}) {
  EnvironmentEmitterRecord r;
  r.type = CrcString(0, type);
  r.origin = origin;
  r.half_extents = half;
  r.size = 1.0f;
  r.count = count;
  r.interval = interval;
  r.text = "no_such_model";
  for (float& c : r.colour) c = 1.0f;
  return r;
}

class AmbientDebrisTest : public AmbientAnimalsTest {
 protected:
  void SetUp() override {
    AmbientAnimalsTest::SetUp();
    CParticleEffectManager::Get().ReleaseForces();
  }
  // The kind set up as the dispatch would, less the models.
  template <class Kind>
  static void Make(Kind& kind, const EnvironmentEmitterRecord& r) {
    EXPECT_FALSE(kind.LoadMeshes(r));  // no model of that name loads
    kind.Lay(r);
  }
};

TEST_F(AmbientDebrisTest, LeavesComeOneAtATimeUpToTheirCapacity) {
  CAmbientLeaves leaves;
  Make(leaves, DebrisRecord("Leaf", 5, 2.0f, Vector3{1.5f, 3.0f, 1.5f}));
  EXPECT_EQ(leaves.Count(), 0);
  leaves.Update(1.0f / 30.0f);
  EXPECT_EQ(leaves.Count(), 1);
  int most = 0;
  for (int i = 0; i < 1800; ++i) {
    leaves.Update(1.0f / 30.0f);
    most = std::max(most, leaves.Count());
    for (int p = 0; p < leaves.Count(); ++p) ASSERT_GE(leaves.At(p).position.y, 0.0f);
  }
  EXPECT_EQ(most, 5);
  EXPECT_GT(leaves.Started(), 5u);
}

TEST_F(AmbientDebrisTest, ALandedLeafFadesOutOverTenSecondsAndIsReplaced) {
  CAmbientLeaves leaves;
  Make(leaves, DebrisRecord("Leaf", 1, 2.0f, Vector3{1.5f, 3.0f, 1.5f}));
  const float dt = 0.05f;
  leaves.Update(dt);
  ASSERT_EQ(leaves.Count(), 1);
  CAmbientDebris::Piece& leaf = leaves.At(0);
  leaf.position.y = 0.0f;
  leaf.velocity = Vector3{0, 0, 0};
  leaf.fade = 1.0f;
  const Vector3 rest = leaf.position;
  // 9.5 s on the ground: still there, fading.
  for (int i = 0; i < 190; ++i) leaves.Update(dt);
  ASSERT_EQ(leaves.Count(), 1);
  EXPECT_EQ(leaves.Started(), 1u);
  EXPECT_FALSE(leaves.At(0).airborne);
  EXPECT_NEAR(leaves.At(0).fade, 0.05f, 1e-3f);
  // A leaf on the ground stays where it came down.
  EXPECT_EQ(leaves.At(0).position.x, rest.x);
  EXPECT_EQ(leaves.At(0).position.z, rest.z);
  // Gone after 10 s; the next comes within the spawn interval.
  int gone_at = -1;
  for (int i = 0; i < 60 && leaves.Started() < 2u; ++i) {
    leaves.Update(dt);
    if (gone_at < 0 && (leaves.Count() == 0 || leaves.Started() == 2u)) gone_at = i;
  }
  EXPECT_GE(gone_at, 8);
  EXPECT_LE(gone_at, 12);
  EXPECT_EQ(leaves.Started(), 2u);
  ASSERT_EQ(leaves.Count(), 1);
  EXPECT_TRUE(leaves.At(0).airborne);
}

TEST_F(AmbientDebrisTest, ANewLeafTakesNineDrawsInOrder) {
  CAmbientLeaves leaves;
  Make(leaves, DebrisRecord("Leaf", 5, 2.0f, Vector3{3.0f, 4.0f, 4.0f}, Vector3{10, 0, 20}));
  CRandom& random = CGameRandom::Get().Generator(CGameRandom::kParticles);
  random.SetState(777);
  float r[10];
  for (int i = 1; i <= 9; ++i) {
    if (i == 4)
      (void)random.NextU32();
    else
      r[i] = random.NextFloat();
  }
  const uint32_t after = random.NextU32();
  random.SetState(777);
  CAmbientDebris::Piece leaf;
  leaves.SpawnLeaf(leaf);
  const float R = 5.0f, pi = 3.14159265f;
  EXPECT_FLOAT_EQ(leaves.CrownRadius(), R);
  float x = r[3] * R - R / 2.0f, z = r[1] * R - R / 2.0f;
  EXPECT_FLOAT_EQ(leaf.position.x, 10.0f + x);
  EXPECT_FLOAT_EQ(leaf.position.z, 20.0f + z);
  EXPECT_FLOAT_EQ(leaf.position.y, r[2] - 0.5f + 4.0f);
  EXPECT_FLOAT_EQ(leaf.orientation.y, std::sin(r[5] * pi));
  EXPECT_FLOAT_EQ(leaf.orientation.w, std::cos(r[5] * pi));
  EXPECT_FLOAT_EQ(leaf.wind_response, r[7] + 0.2f);
  EXPECT_FLOAT_EQ(leaf.spin, r[8] * pi + pi / 2.0f);
  EXPECT_FLOAT_EQ(leaf.drag, -3.0f * (r[9] + 1.0f));
  EXPECT_EQ(leaf.fade, 0.0f);
  EXPECT_TRUE(leaf.airborne && leaf.active);
  EXPECT_EQ(random.NextU32(), after);
}

TEST_F(AmbientDebrisTest, NothingMovesWithTheCameraOverThirtyMetresAway) {
  CAmbientLeaves leaves;
  Make(leaves, DebrisRecord("Leaf", 4, 0.1f, Vector3{1.5f, 3.0f, 1.5f}));
  for (int i = 0; i < 30; ++i) leaves.Update(1.0f / 30.0f);
  ASSERT_GE(leaves.Count(), 2);
  // One on the ground, the others in the air.
  leaves.At(0).position.y = 0.0f;
  leaves.At(0).airborne = false;
  // 31 m from the bounds' centre (0, 1.5, 0).
  PlaceCamera(Vector3{31.0f, 1.5f, 0.0f}, -1.0f);
  leaves.Draw(nullptr);
  EXPECT_FALSE(leaves.Near());
  const int count = leaves.Count();
  std::vector<Vector3> before;
  for (int i = 0; i < count; ++i) {
    EXPECT_EQ(leaves.At(i).fade, 0.0f);
    before.push_back(leaves.At(i).position);
  }
  for (int i = 0; i < 30; ++i) leaves.Update(1.0f / 30.0f);
  ASSERT_EQ(leaves.Count(), count);
  for (int i = 0; i < count; ++i) EXPECT_EQ(leaves.At(i).position.y, before[static_cast<size_t>(i)].y);
  // Back within 30 m: the airborne fade in, the grounded one goes.
  PlaceCamera(Vector3{29.0f, 1.5f, 0.0f}, -1.0f);
  leaves.Draw(nullptr);
  EXPECT_TRUE(leaves.Near());
  leaves.Update(1.0f / 30.0f);
  EXPECT_LE(leaves.Count(), count);
  for (int i = 0; i < leaves.Count(); ++i) {
    if (leaves.At(i).airborne) {
      EXPECT_GT(leaves.At(i).fade, 0.0f);
    }
  }
  EXPECT_NE(leaves.At(0).position.y, 0.0f);
}

TEST_F(AmbientDebrisTest, PaperGustsWithoutWindFollowEveryCalmOfThreeSeconds) {
  ASSERT_TRUE(CParticleEffectManager::Get().Forces().empty());
  CAmbientPaper paper;
  Make(paper, DebrisRecord("Paper", 6, 4.0f, Vector3{5.0f, 0.0f, 4.0f}, Vector3{0, 0, 0}));
  EXPECT_EQ(paper.Count(), 6);
  EXPECT_FLOAT_EQ(paper.GustRadius(), std::sqrt(41.0f));
  EXPECT_EQ(paper.Gusts(), 0u);
  std::vector<float> starts;
  const float dt = 0.05f;
  for (int i = 1; i <= 1200; ++i) {
    const uint32_t gusts = paper.Gusts();
    paper.Update(dt);
    if (paper.Gusts() != gusts) {
      starts.push_back(static_cast<float>(i) * dt);
      EXPECT_GE(paper.GustTimer(), 4.0f);
      EXPECT_LE(paper.GustTimer(), 9.0f);
      EXPECT_EQ(paper.GustWind().x, 1.0f);
      EXPECT_EQ(paper.GustWind().z, 1.0f);
    }
  }
  ASSERT_GE(starts.size(), 3u);
  EXPECT_NEAR(starts[0], 3.0f, 2.0f * dt);
  for (size_t i = 1; i < starts.size(); ++i) {
    EXPECT_GE(starts[i] - starts[i - 1], 7.0f - 2.0f * dt);
    EXPECT_LE(starts[i] - starts[i - 1], 12.0f + 2.0f * dt);
  }
  // The sheets stayed in their box (the walls turn them back).
  for (int i = 0; i < paper.Count(); ++i) {
    EXPECT_GE(paper.At(i).position.x, -6.0f);
    EXPECT_LE(paper.At(i).position.x, 6.0f);
    EXPECT_GE(paper.At(i).position.y, 0.0f);
  }
}

TEST_F(AmbientDebrisTest, NoSheetIsMadeActiveCloseInFrontOfTheCamera) {
  CAmbientPaper paper;
  Make(paper, DebrisRecord("Paper", 3, 4.0f, Vector3{40.0f, 0.0f, 40.0f}));
  // The camera at the origin looks along +x.
  const Vector3 at[3] = {{10, 0, 0}, {-5, 0, 0}, {25, 0, 0}};
  for (int i = 0; i < 3; ++i) {
    paper.At(i).active = false;
    paper.At(i).position = at[i];
  }
  for (int i = 0; i < 10; ++i) paper.Update(0.05f);
  EXPECT_FALSE(paper.At(0).active);
  EXPECT_EQ(paper.At(0).position.x, 10.0f);
  EXPECT_TRUE(paper.At(1).active);
  EXPECT_TRUE(paper.At(2).active);
  // The far one came in from a fade of 0.
  EXPECT_LE(paper.At(2).fade, 10 * 0.05f + 1e-5f);
}

TEST_F(AmbientDebrisTest, TheRecordsCountsAreBoundedAndANewSheetStartsInsideItsArea) {
  const struct {
    int32_t count;
    int32_t capacity;
  } cases[] = {{-4, 0}, {0, 0}, {7, 7}, {1 << 30, CAmbientDebris::kMaxPieces}};
  for (const auto& c : cases) {
    CAmbientPaper paper;
    Make(paper, DebrisRecord("Paper", c.count, 4.0f, Vector3{5.0f, 0.0f, 4.0f}));
    EXPECT_EQ(paper.Capacity(), c.capacity);
    EXPECT_EQ(paper.Count(), c.capacity);
    // A capacity of 0 never shows a piece.
    for (int i = 0; i < 10; ++i) paper.Update(0.1f);
    EXPECT_LE(paper.Count(), c.capacity);
  }
  CAmbientPaper paper;
  Make(paper, DebrisRecord("Paper", 1, 4.0f, Vector3{5.0f, 0.0f, 4.0f}, Vector3{10, 2, 10}));
  CAmbientDebris::Piece sheet;
  paper.ResetPiece(sheet);
  EXPECT_GE(sheet.position.x, 5.0f + 0.2f * 10.0f);
  EXPECT_LE(sheet.position.x, 5.0f + 0.8f * 10.0f);
  EXPECT_GE(sheet.position.z, 6.0f + 0.2f * 8.0f);
  EXPECT_LE(sheet.position.z, 6.0f + 0.8f * 8.0f);
  EXPECT_EQ(sheet.position.y, 2.0f);
  EXPECT_EQ(sheet.fade, 1.0f);
  EXPECT_EQ(sheet.life, 5.0f);
  EXPECT_FALSE(sheet.active);
  EXPECT_GE(sheet.wind_response, 0.4f);
  EXPECT_LT(sheet.wind_response, 0.9f);
}

}  // namespace
