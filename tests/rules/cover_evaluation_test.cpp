// The cover evaluation: one segment's depth, side and elevation tests, the
// point exposure with its cache, a soldier's cover against a threat actor or
// all its trackers, and firing from cover.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "ai/nav/nav_test_level.h"
#include "physics/collision_layers.h"
#include "physics/physics_manager.h"
#include "platform/physics/kit_body.h"
#include "platform/physics/kit_shapes.h"
#include "platform/physics/kit_world.h"
#include "rules/cover_segment.h"
#include "rules_test_support.h"
#include "world/game_object.h"
#include "world/weapon.h"
#include "world/weapon_record.h"
#include "world/core.h"

namespace {

// A room whose south wall (z = 0, x 0 to 4) is tall, and a second whose
// south wall (z = 0, x 10 to 14) is low; their fronts face +z.
constexpr const char* kWalls = R"(
region Tall
  corner 0 0 flags 0x40 height 12
  corner 4 0
  corner 4 4
  corner 0 4
end
region Low
  corner 10 0 flags 0x40 height 0.9
  corner 14 0
  corner 14 4
  corner 10 4
end
)";

class CoverEvaluationTest : public NavLevelTest {
 protected:
  void SetUp() override {
    CAIManager::Get().TeardownLevel();
    NavLevelTest::SetUp();
    ResetCombatRules();
    LoadDefaultTuning();
  }
  void TearDown() override {
    ResetCombatRules();
    // The teams let go of their members before the units go.
    CAIManager::Get().TeardownLevel();
    units_.clear();
    NavLevelTest::TearDown();
  }
  static CSideRelations& Rules() { return CSideRelations::Get(); }
  CAISoldier& Soldier(uint32_t side, float x, float z, float y = 0.0f) {
    units_.push_back(std::make_unique<RulesTestUnit>(side, Vector3{x, y, z}));
    return units_.back()->soldier;
  }
  // A segment over the south cell of a region of kWalls.
  std::unique_ptr<CCoverSegment> SouthWall(const char* region) {
    CNavCell* cell = Cell(region, 0);
    auto segment = std::make_unique<CCoverSegment>(cell->A(), cell->B(), 0);
    segment->edges.PushBack(cell);
    return segment;
  }
  int32_t Segment(const CCoverSegment& segment, const Vector4& threat, const Vector4& point,
                  const CAIActor* soldier = nullptr, bool preview = false) {
    return EvaluateSegmentCover(&threat, &point, Rules(), &segment, soldier, preview);
  }

  std::vector<std::unique_ptr<RulesTestUnit>> units_;
};

TEST_F(CoverEvaluationTest, ATallWallCoversAPointWhenTheSightLineCrossesItOrComesCloseAtASteepAngle) {
  Load(kWalls);
  const auto wall = SouthWall("Tall");
  const Vector4 point = P(2, 0, 0.6f);
  EXPECT_EQ(Segment(*wall, P(2, 0, -10), point), 4);    // the sight line crosses the wall
  EXPECT_EQ(Segment(*wall, P(2, 0, 10.6f), point), 1);  // 0.6 from the wall: not within 0.5
  // The threat on the point itself.
  EXPECT_EQ(Segment(*wall, P(2.005f, 5, 0.595f), point), 1);

  // Past the wall's end, the sight line 0.27 from it: the angle decides in
  // steps of 0.01, each step in single precision (20 x 0.01 = 0.19999999).
  for (const float lu : {0.205f, 0.215f}) {
    const float across = std::sqrt(1.0f - lu * lu);
    const Vector4 near_end = P(0.1f, 0, 0.3f);
    const Vector4 threat = P(near_end.x - 10 * across, 0, near_end.z - 10 * lu);
    EXPECT_EQ(Segment(*wall, threat, near_end), lu < 0.21f ? 1 : 4) << lu;
  }
  EXPECT_EQ(std::floor(100.0f * 0.205f) * 0.01f, 0.19999999f);
  // A sight line 0.6 from the wall's end at a steep angle: beyond the wall's
  // protection depth, within it once a soldier adds its own.
  const Vector4 beside = P(0.1f, 0, 0.75f);
  const float across = std::sqrt(0.75f);
  const Vector4 threat = P(beside.x - 10 * across, 0, beside.z - 10 * 0.5f);
  EXPECT_EQ(Segment(*wall, threat, beside), 1);
  CAISoldier& soldier = Soldier(0, 0.1f, 0.75f);
  soldier.protection_depth = 0.2f;
  EXPECT_EQ(Segment(*wall, threat, beside, &soldier), 4);
}

TEST_F(CoverEvaluationTest, ALowWallCoversUnlessTheThreatLooksDownOnThePointOrTheSightLineMissesTheWall) {
  Load(kWalls);
  const auto wall = SouthWall("Low");
  const Vector4 point = P(12, 0, 0.6f);
  EXPECT_EQ(Segment(*wall, P(12, 0, -10), point), 4);
  EXPECT_EQ(Segment(*wall, P(12, 5, -10), point), 1);     // about 25 degrees above
  EXPECT_EQ(Segment(*wall, P(12, 1.5f, -10), point), 4);  // about 8 degrees
  // A threat beyond the wall's end sees past it.
  EXPECT_EQ(Segment(*wall, P(20, 0, -3), P(14.5f, 0, 0.6f)), 1);
  // Without the elevation test the threat above sees nothing; the cheat
  // exposes everything it would test.
  GetCoverEvaluationSwitches().elevation = false;
  EXPECT_EQ(Segment(*wall, P(12, 5, -10), point), 4);
}

TEST_F(CoverEvaluationTest, ASightLinePassingTheWallsEndIsBlockedOnlyWhereTheWallGoesOnRoundACorner) {
  Load(kWalls);
  // The sight line passes 0.06 beyond the east end of the low wall, where
  // the room's east wall turns toward the point: covered.
  const Vector4 point = P(14.05f, 0, 0.6f), threat = P(14.15f, 0, -10);
  const auto wall = SouthWall("Low");
  EXPECT_EQ(Segment(*wall, threat, point), 4);
  // A wall cell with no next wall along any boundary counts as ending there.
  CNavCell lone(0, nullptr, nav_cell_flag::kLowWall, 0.9f);
  lone.SetEnds(Vector3{10, 0, 0}, Vector3{14, 0, 0});
  CCoverSegment alone(Vector3{10, 0, 0}, Vector3{14, 0, 0}, 0);
  alone.edges.PushBack(&lone);
  EXPECT_EQ(Segment(alone, threat, point), 1);
}

TEST_F(CoverEvaluationTest, APointsExposureIsItsBestSegmentCachedAndAPreviewStoresNothing) {
  Load(kWalls);
  BuildCoverSegments(Rules());
  CCoverQueryCache& cache = CCoverQueryCache::Get();
  const Vector4 point = P(2, 0, 0.6f), behind = P(2, 0, -10), in_front = P(2, 0, 10);
  CCoverSegment* segment = nullptr;
  EXPECT_EQ(EvaluatePointExposure(&point, Rules(), &behind, nullptr, &segment, false, false), 4);
  ASSERT_NE(segment, nullptr);
  EXPECT_EQ(segment, Cell("Tall", 0)->CoverSegment());
  EXPECT_EQ(EvaluatePointExposure(&point, Rules(), &in_front, nullptr, &segment, false, false), 1);
  EXPECT_EQ(segment, nullptr);
  // Asked again the same way: the cache answers. With the ray the question
  // is another one: a miss, then a record of its own.
  const uint32_t hits = cache.exposure_hits;
  EXPECT_EQ(EvaluatePointExposure(&point, Rules(), &behind, nullptr, &segment, false, false), 4);
  EXPECT_EQ(cache.exposure_hits, hits + 1);
  EXPECT_EQ(EvaluatePointExposure(&point, Rules(), &behind, nullptr, &segment, true, false), 4);
  EXPECT_EQ(cache.exposure_hits, hits + 1);
  EXPECT_EQ(EvaluatePointExposure(&point, Rules(), &behind, nullptr, &segment, true, false), 4);
  EXPECT_EQ(cache.exposure_hits, hits + 2);
  // A preview is answered alike but leaves nothing behind.
  const Vector4 other = P(3, 0, 0.6f);
  EXPECT_EQ(EvaluatePointExposure(&other, Rules(), &behind, nullptr, &segment, false, true), 4);
  int32_t level = 0;
  EXPECT_FALSE(cache.FindExposure(&other, &behind, CoverQuerySoldier{}, false, &segment, &level, true));
  // No segment near the point: exposed.
  const Vector4 open = P(2, 0, 2);
  EXPECT_EQ(EvaluatePointExposure(&open, Rules(), &behind, nullptr, &segment, false, false), 1);
}

// A block of the physics world between an open point and the threat: only
// the ray sees it, so the answers with and without the ray differ, and
// neither may be handed out for the other, in either order.
TEST_F(CoverEvaluationTest, AnExposureAskedWithTheRayIsNeverAnsweredByOneAskedWithoutIt) {
  Load(kWalls);
  BuildCoverSegments(Rules());
  CPhysicsManager& physics = CPhysicsManager::Get();
  physics.ShutdownLevel();
  ASSERT_TRUE(physics.InitLevel());
  auto* shape = new kit::BoxShape({2.0f, 3.0f, 0.2f}, 0.0f);
  kit::RigidBodyCinfo info;
  info.shape = shape;
  info.motionType = kit::MotionType::Fixed;
  info.position = {22.0f, 1.0f, 5.0f};
  info.collisionFilterInfo = static_cast<uint32_t>(collision_layer::kMovingBody);
  auto* body = new kit::RigidBody(info);
  physics.GetWorld()->AddEntity(body);

  CCoverSegment* segment = nullptr;
  const Vector4 first = P(22, 1, 2), second = P(22.5f, 1, 2), threat = P(22, 1, 9);
  EXPECT_EQ(EvaluatePointExposure(&first, Rules(), &threat, nullptr, &segment, false, false), 1);
  EXPECT_EQ(EvaluatePointExposure(&first, Rules(), &threat, nullptr, &segment, true, false), 4);
  EXPECT_EQ(EvaluatePointExposure(&second, Rules(), &threat, nullptr, &segment, true, false), 4);
  EXPECT_EQ(EvaluatePointExposure(&second, Rules(), &threat, nullptr, &segment, false, false), 1);
  // Both kinds of answer stay cached side by side.
  const uint32_t hits = CCoverQueryCache::Get().exposure_hits;
  EXPECT_EQ(EvaluatePointExposure(&first, Rules(), &threat, nullptr, &segment, false, false), 1);
  EXPECT_EQ(EvaluatePointExposure(&first, Rules(), &threat, nullptr, &segment, true, false), 4);
  EXPECT_EQ(CCoverQueryCache::Get().exposure_hits, hits + 2);

  physics.GetWorld()->RemoveEntity(body);
  body->RemoveReference();
  shape->RemoveReference();
  physics.ShutdownLevel();
}

TEST_F(CoverEvaluationTest, ADestroyedOwnersLowWallNoLongerCovers) {
  Load(kWalls);
  CGameObject owner;
  owner.hit_points = 0;
  auto wall = SouthWall("Low");
  wall->owner = CSerializable::GetId(&owner);
  Cell("Low", 0)->SetCoverSegment(wall.get());
  const Vector4 point = P(12, 0, 0.6f), behind = P(12, 0, -10);
  EXPECT_EQ(EvaluatePointExposure(&point, Rules(), &behind, nullptr, nullptr, false, true), 1);
  owner.hit_points = 50;
  EXPECT_EQ(EvaluatePointExposure(&point, Rules(), &behind, nullptr, nullptr, false, true), 4);
  Cell("Low", 0)->SetCoverSegment(nullptr);
}

TEST_F(CoverEvaluationTest, ASoldiersOwnClaimAndAMissingThreatAnswerFirst) {
  CAISoldier& soldier = Soldier(0, 0, 0);
  CAISoldier& threat = Soldier(1, 5, 0);
  soldier.cover_level_override = 3;
  EXPECT_EQ(EvaluateUnitCover(Rules(), &soldier, &threat, nullptr, false, false), 3);
  EXPECT_EQ(GetSoldierCoverLevel(Rules(), &soldier, nullptr, nullptr, false), 3);
  soldier.cover_level_override = 0;
  EXPECT_EQ(EvaluateUnitCover(Rules(), &soldier, nullptr, nullptr, false, false), 0);
  EXPECT_EQ(GetSoldierCoverLevel(Rules(), &soldier, nullptr, nullptr, false), 0);
  // Within reach on open ground, and even behind a wall: exposed.
  EXPECT_EQ(EvaluateUnitCover(Rules(), &soldier, &threat, nullptr, false, false), 1);
}

TEST_F(CoverEvaluationTest, WithinReachAWallIsNoCoverButBeyondItThePointExposureDecides) {
  Load(kWalls);
  BuildCoverSegments(Rules());
  CAISoldier& soldier = Soldier(0, 2, 0.6f);
  CAISoldier& near = Soldier(1, 2, -10);
  CAISoldier& far = Soldier(1, 2, -20);
  EXPECT_EQ(EvaluateUnitCover(Rules(), &soldier, &near, nullptr, false, false), 1);
  CCoverSegment* segment = nullptr;
  EXPECT_EQ(EvaluateUnitCover(Rules(), &soldier, &far, &segment, false, false), 4);
  EXPECT_EQ(segment, Cell("Tall", 0)->CoverSegment());
}

TEST_F(CoverEvaluationTest, InACoverPostureTheSoldiersFacingDecidesInStepsOfATenth) {
  CAISoldier& soldier = Soldier(0, 0, 0);
  CAISoldier& threat = Soldier(1, 10, 0);  // straight along +x
  soldier.state_word |= CAISoldier::kStateCoverPosture;
  // Facing 75 degrees from the threat: 0.259 -> 0.2, not above 0.2.
  soldier.body_yaw = 15.0f * 0.017453292f;
  EXPECT_EQ(EvaluateUnitCover(Rules(), &soldier, &threat, nullptr, false, false), 1);
  soldier.body_yaw = 20.0f * 0.017453292f;  // 70 degrees: 0.342 -> 0.3
  EXPECT_EQ(EvaluateUnitCover(Rules(), &soldier, &threat, nullptr, false, false), 4);
  // A threat high above sees into the cover.
  units_.back()->unit.SetPosition(Vector3{10, 5, 0});
  EXPECT_EQ(EvaluateUnitCover(Rules(), &soldier, &threat, nullptr, false, false), 1);
}

TEST_F(CoverEvaluationTest, TheSoldiersLevelIsTheLowestAgainstTheHostileActorsThatTrackIt) {
  CAISoldier& soldier = Soldier(0, 0, 0);
  soldier.state_word |= CAISoldier::kStateCoverPosture;
  soldier.body_yaw = 90.0f * 0.017453292f;  // facing +x
  CAISoldier& ahead = Soldier(1, 10, 0);    // gives 4
  CAISoldier& behind = Soldier(1, -10, 0);  // gives 1
  // Threat entries name their units by core.
  CCore cores[3] = {{0x7E570001u, &soldier}, {0x7E570002u, &ahead}, {0x7E570003u, &behind}};
  soldier.core = &cores[0];
  ahead.core = &cores[1];
  behind.core = &cores[2];
  for (CAISoldier* tracker : {&ahead, &behind}) {
    CAIThreatEntry entry;
    entry.Init(tracker->core, soldier.core);
    entry.value = 1.0f;
    tracker->threat_list.Add(entry);
    CAIManager::Get().AddUnassignedUnit(tracker->GetUnit());
  }
  CAIManager::Get().Update(0.0f);
  EXPECT_EQ(GetSoldierCoverLevel(Rules(), &soldier, nullptr, nullptr, false), 1);

  // Each way of not tracking the soldier leaves only the tracker ahead.
  struct Skip {
    const char* what;
    void (*apply)(CAISoldier& tracker, bool on);
  };
  const Skip skips[] = {
      {"inactive",
       [](CAISoldier& t, bool on) {
         if (on)
           t.actor_flags &= ~static_cast<uint32_t>(kActorActive);
         else
           t.actor_flags |= kActorActive;
       }},
      {"down", [](CAISoldier& t, bool on) { t.down = on; }},
      {"not hostile", [](CAISoldier& t, bool on) { t.threat_list.hostile_mask = on ? 0u : 0xFFFFFFFFu; }},
      {"not tracking",
       [](CAISoldier& t, bool on) { t.threat_list.Entries().Head()->value.value = on ? 0.0f : 1.0f; }},
      {"lost",
       [](CAISoldier& t, bool on) { t.threat_list.Entries().Head()->value.flags = on ? kThreatLost : 0u; }},
  };
  for (const Skip& skip : skips) {
    skip.apply(behind, true);
    EXPECT_EQ(GetSoldierCoverLevel(Rules(), &soldier, nullptr, nullptr, false), 4) << skip.what;
    skip.apply(behind, false);
  }
  EXPECT_EQ(GetSoldierCoverLevel(Rules(), &soldier, nullptr, nullptr, false), 1);
  // Only the trackers of a team count when a team is given.
  CAITeam* team = CAIManager::Get().CreateTeam(1, CrcString(0, "Ahead"), 0, 0, nullptr);
  ASSERT_NE(team, nullptr);
  team->AddMember(&ahead, false);
  EXPECT_EQ(GetSoldierCoverLevel(Rules(), &soldier, team, nullptr, false), 4);
  team->RemoveMember(ahead.GetUnit());
}

TEST_F(CoverEvaluationTest, FiringFromCoverNeedsAFullFireValueAndIsRefusedOnlyFromFullCover) {
  CAISoldier& soldier = Soldier(0, 0, 0);
  CAISoldier& target = Soldier(1, 10, 0);
  EXPECT_FALSE(CanFireFromCover(&target, &soldier, Rules(), 0.999f));
  EXPECT_TRUE(CanFireFromCover(&target, &soldier, Rules(), 1.0f));  // not holding cover
  // Holding cover (posture 3, moving) and fully covered from the target.
  soldier.posture = 3;
  soldier.movement_state = 5;
  soldier.state_word |= CAISoldier::kStateCoverPosture;
  soldier.body_yaw = 90.0f * 0.017453292f;
  EXPECT_FALSE(CanFireFromCover(&target, &soldier, Rules(), 1.0f));
  soldier.movement_state = 41;  // a movement state that holds no cover
  EXPECT_TRUE(CanFireFromCover(&target, &soldier, Rules(), 1.0f));
  soldier.movement_state = 5;
  // Against the "M82A1" the soldier may always fire.
  CWeaponRecord record;
  CWeapon rifle(CWeapon::kM82A1);
  rifle.record = &record;
  units_.back()->unit.weapon = &rifle;
  EXPECT_TRUE(CanFireFromCover(&target, &soldier, Rules(), 1.0f));
  EXPECT_FALSE(CanFireFromCover(&target, &soldier, Rules(), 0.999f));
  units_.back()->unit.weapon = nullptr;
}

}  // namespace
