// The single soldier's pickup and the medic's carry away from the level:
// the walk-or-run distance, the rejoin distance at an evacuation point, the
// walk cycles a carry length plays, and the saved state of both actions
// (what they read back, and the reads they refuse).
#include <gtest/gtest.h>

#include <vector>

#include "ai/actions/ai_action_manager.h"
#include "ai/actions/medic_carry.h"
#include "ai/actions/medic_casevac_action.h"
#include "ai/actions/medic_treat_action.h"
#include "ai/actions/soldier_pickup_action.h"
#include "core/serial/bit_buffer.h"

namespace {

TEST(CarryActionsTest, ACarrierRunsOnlyBeyondTwoAndAHalfMetres) {
  struct Case {
    float distance;
    int32_t locomotion;
  };
  const Case cases[] = {{0.0f, 0}, {2.4f, 0}, {2.5f, 0}, {2.5001f, 1}, {9.0f, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.distance);
    EXPECT_EQ(AICarryLocomotion(Vector3{1.0f, 0.0f, 2.0f}, Vector3{1.0f, 0.0f, 2.0f + c.distance}), c.locomotion);
  }
}

TEST(CarryActionsTest, AHealedCasualtyRejoinsOnlyUnderFifteenMetresFromAnOpenFireTeamsLeader) {
  struct Case {
    const char* what;
    Vector3 leader;
    uint32_t flags;
    bool rejoins;
  };
  const Case cases[] = {
      {"14.9 away", {14.9f, 0.0f, 0.0f}, 0, true},
      {"15.0 away", {15.0f, 0.0f, 0.0f}, 0, false},
      {"16 away", {0.0f, 0.0f, 16.0f}, 0, false},
      // Only the horizontal distance counts.
      {"14.9 away and 30 above", {0.0f, 30.0f, 14.9f}, 0, true},
      {"near, team closed", {1.0f, 0.0f, 0.0f}, kPickupRejoinClosedFlag, false},
      {"near, other flags", {1.0f, 0.0f, 0.0f}, 0x1u | 0x8u, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(AIPickupRejoinsFireTeam(Vector3{0.0f, 0.0f, 0.0f}, c.leader, c.flags), c.rejoins);
  }
}

TEST(CarryActionsTest, ACarryPlaysOneWalkCycleForEachStretchOfItsLengthAndAtLeastOne) {
  // The cycle lengths are added up one by one: the third sum is the length
  // at which a carry still plays three cycles.
  float third = kMedicWalkCycle;
  third += kMedicWalkCycle;
  third += kMedicWalkCycle;
  struct Case {
    float length;
    int32_t cycles;
  };
  const Case cases[] = {{0.0f, 1},  {0.5f, 1},  {kMedicWalkCycle, 1}, {0.8f, 2},
                        {1.6f, 3},  {third, 3}, {2.3710422f, 3},      {2.38f, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    EXPECT_EQ(AIMedicCarryCycles(c.length), c.cycles);
  }
}

// Writes passes 0, 2 and 4 of the action; answers the bits written.
uint32_t CarryWriteAction(CAIAction& action, CBitBuffer& buffer) {
  for (int pass : {0, 2, 4}) EXPECT_TRUE(action.Serialize(buffer, pass));
  return buffer.GetPosition();
}

// Reads passes 1, 3 and 5 from the first `bits` of the buffer into a fresh
// action of the class; answers whether every pass was taken.
template <class T>
bool CarryReadAction(const CBitBuffer& buffer, uint32_t bits, T** out) {
  std::vector<uint8_t> bytes(buffer.Data(), buffer.Data() + (bits + 7) / 8);
  CBitBuffer in(bytes.data(), bytes.size(), false);
  T* copy = static_cast<T*>(T::Create());
  bool read = true;
  for (int pass : {1, 3, 5}) read = read && copy->Serialize(in, pass);
  *out = copy;
  return read;
}

// The action as it stands, written and read into a fresh one, is refused.
template <class T>
void ExpectCarryReadRefused(T& action, const char* what) {
  CBitBuffer bad(4096);
  const uint32_t bits = CarryWriteAction(action, bad);
  T* refused = nullptr;
  EXPECT_FALSE(CarryReadAction(bad, bits, &refused)) << what;
  CAIActionManager::DestroyAction(refused);
}

TEST(CarryActionsTest, APickupReadsBackItsPhaseSideTimerPointsAndFlags) {
  auto* pickup = static_cast<CAISoldierPickupAction*>(CAISoldierPickupAction::Create());
  pickup->GetRequest().mode = 1;
  pickup->phase = CAISoldierPickupAction::kPhaseClips;
  pickup->approach_kind = 3;
  pickup->timer = 4.25f;
  pickup->approach_point = Vector3{1.5f, 0.25f, -7.0f};
  pickup->approach_direction = Vector3{0.0f, 0.0f, -1.0f};
  pickup->pickup_flags = CAISoldierPickupAction::kClipsQueued;
  CBitBuffer buffer(4096);
  const uint32_t bits = CarryWriteAction(*pickup, buffer);
  CAISoldierPickupAction* copy = nullptr;
  ASSERT_TRUE(CarryReadAction(buffer, bits, &copy));
  EXPECT_EQ(copy->GetRequest().mode, 1u);
  EXPECT_EQ(copy->phase, CAISoldierPickupAction::kPhaseClips);
  EXPECT_EQ(copy->approach_kind, 3);
  EXPECT_EQ(copy->timer, 4.25f);
  EXPECT_EQ(copy->approach_point.z, -7.0f);
  EXPECT_EQ(copy->approach_direction.z, -1.0f);
  EXPECT_EQ(copy->pickup_flags, CAISoldierPickupAction::kClipsQueued);
  CAIActionManager::DestroyAction(copy);

  // Cut short in its last word, the read is refused.
  CAISoldierPickupAction* cut = nullptr;
  EXPECT_FALSE(CarryReadAction(buffer, bits - 8, &cut));
  CAIActionManager::DestroyAction(cut);
  // A phase no pickup has, or a side outside N, E, S, W, is refused.
  pickup->phase = 2;
  ExpectCarryReadRefused(*pickup, "phase 2");
  pickup->phase = 8;
  ExpectCarryReadRefused(*pickup, "phase 8");
  pickup->phase = CAISoldierPickupAction::kPhaseDrop;
  pickup->approach_kind = 4;
  ExpectCarryReadRefused(*pickup, "side 4");
  CAIActionManager::DestroyAction(pickup);
}

TEST(CarryActionsTest, ATreatActionReadsBackItsRouteReplacementPointAndRepathTimer) {
  auto* treat = static_cast<CAIMedicTreatAction*>(CAIMedicTreatAction::Create());
  treat->GetRequest().point_a = Vector3{-20.0f, 0.0f, -10.0f};
  treat->GetRequest().point_b = Vector3{-21.0f, 0.0f, -9.0f};
  treat->state = CAIMedicTreatAction::kStateCarry;
  treat->carry.waypoint = Vector3{-18.0f, 0.0f, -8.0f};
  treat->carry.direction = Vector3{0.0f, 0.0f, -1.0f};
  treat->start_position = Vector3{-20.0f, 0.0f, -10.0f};
  treat->carry.timer = 0.5f;
  treat->carry.lift_duration = 3.25f;
  treat->carry.route.PushBack(Vector3{-18.0f, 0.0f, -8.0f});
  treat->carry.route.PushBack(Vector3{-20.0f, 0.0f, -10.0f});
  treat->repath_timer = 0.375f;
  treat->approaches = 2;
  CBitBuffer buffer(4096);
  const uint32_t bits = CarryWriteAction(*treat, buffer);
  CAIMedicTreatAction* copy = nullptr;
  ASSERT_TRUE(CarryReadAction(buffer, bits, &copy));
  EXPECT_EQ(copy->state, CAIMedicTreatAction::kStateCarry);
  EXPECT_EQ(copy->GetRequest().point_a.x, -20.0f);
  // The replacement point and the repath timer are read after a load, so
  // they are saved.
  EXPECT_EQ(copy->GetRequest().point_b.x, -21.0f);
  EXPECT_EQ(copy->repath_timer, 0.375f);
  EXPECT_EQ(copy->approaches, 2);
  EXPECT_EQ(copy->carry.waypoint.x, -18.0f);
  EXPECT_EQ(copy->carry.lift_duration, 3.25f);
  ASSERT_EQ(copy->carry.route.Count(), 2);
  EXPECT_EQ(copy->carry.route.Tail()->value.z, -10.0f);
  CAIActionManager::DestroyAction(copy);

  CAIMedicTreatAction* cut = nullptr;
  EXPECT_FALSE(CarryReadAction(buffer, bits - 16, &cut));
  CAIActionManager::DestroyAction(cut);
  treat->state = 4;
  ExpectCarryReadRefused(*treat, "state 4");
  CAIActionManager::DestroyAction(treat);
}

TEST(CarryActionsTest, AMedicEvacuationReadsBackItsStateHomeAndRoute) {
  auto* evacuation = static_cast<CAIMedicCASEVACAction*>(CAIMedicCASEVACAction::Create());
  evacuation->GetRequest().value = 3;
  // Units that no longer exist are saved as none.
  evacuation->casualty = 0x7FFFFF41u;
  evacuation->replacement = 0;
  evacuation->state = CAIMedicCASEVACAction::kStateHome;
  evacuation->home = Vector3{-9.0f, 0.0f, 4.0f};
  evacuation->carry.waypoint = Vector3{-9.0f, 0.0f, 4.0f};
  evacuation->carry.timer = 0.75f;
  evacuation->carry.lift_duration = 2.5f;
  evacuation->carry.route.PushBack(Vector3{-8.0f, 0.0f, 3.0f});
  CBitBuffer buffer(4096);
  const uint32_t bits = CarryWriteAction(*evacuation, buffer);
  CAIMedicCASEVACAction* copy = nullptr;
  ASSERT_TRUE(CarryReadAction(buffer, bits, &copy));
  EXPECT_EQ(copy->GetRequest().value, 3u);
  EXPECT_EQ(copy->casualty, 0u);
  EXPECT_EQ(copy->replacement, 0u);
  EXPECT_EQ(copy->state, CAIMedicCASEVACAction::kStateHome);
  EXPECT_EQ(copy->home.z, 4.0f);
  EXPECT_EQ(copy->carry.timer, 0.75f);
  EXPECT_EQ(copy->carry.lift_duration, 2.5f);
  ASSERT_EQ(copy->carry.route.Count(), 1);
  CAIActionManager::DestroyAction(copy);
  // State 4 is none of the medic's: the read is refused.
  evacuation->state = 4;
  ExpectCarryReadRefused(*evacuation, "state 4");
  CAIActionManager::DestroyAction(evacuation);
}

}  // namespace
