// The civilian follow action on the sample level "outpost": the villager
// follows a soldier, moves first within 1.25 seconds, watches 1 to 2.25
// seconds, moves again only when the followed point drifts beyond the
// follow distance + 0.1, ends when its leader is gone or out of action,
// and its saved share (the followed unit and the tracked threat as ids)
// reads back.
#include <gtest/gtest.h>

#include <string>

#include "ai/actions/civilian_follow_action.h"
#include "ai/actions/sample_delta_team.h"
#include "core/math/vector3_arith.h"
#include "core/serial/bit_buffer.h"

namespace {

// Drives the follow action by hand on a loaded level. A fixture enters "outpost" and finds the
// villager and the guard who serves as its leader, and one helper queues each follow on the
// villager. The tests then call Start, Update, SendTo or Serialize directly instead of running
// game frames, so an action's clock advances only by the step passed in. Several tests write the
// action's fields first to place it just before the decision under test. The cover level check
// needs no level and stands outside the fixture.
constexpr uint32_t kFollowVillager = CrcStringConst("villager");
constexpr float kFollowDistanceUsed = 5.0f;
constexpr int32_t kFollowDeadState = 4;

class CivilianFollowActionTest : public SampleDeltaTeamTest {
 protected:
  void SetUp() override {
    SampleDeltaTeamTest::SetUp();
    StartUp();
    EnterGame("outpost");
    CAIActor* actor = CAIManager::Get().FindActorByName(kFollowVillager);
    // A missing villager or guard stays null here rather than failing SetUp, so each fixture test
    // asserts both pointers before calling Follow, which dereferences the villager.
    villager = actor != nullptr ? static_cast<CAISoldier*>(actor->AsSoldier()) : nullptr;
    leader = FindSampleGuard();
  }
  // Queues a request, gives its handle to the villager and looks the handle up again to reach the
  // action itself. The manager keeps the action, so callers must not destroy it. The unit may be
  // null, and the script value 7 is there to be recognised when the request is read back.
  CAICivilianFollowAction* Follow(const CGameObject* unit, bool open_ground = false) {
    CAICivilianFollowActionRequest request(villager, unit, kFollowDistanceUsed, open_ground, 7u);
    const CAIActionHandle handle = CAICivilianFollowAction::Queue(request);
    villager->AddAction(handle, kChannelKindCode, nullptr, false);
    return static_cast<CAICivilianFollowAction*>(CAIActionManager::Get().Find(handle));
  }
  CAISoldier* villager = nullptr;
  CAISoldier* leader = nullptr;
};

TEST_F(CivilianFollowActionTest, TheFirstMoveComesWithinItsTimeAndTheWatchLastsOneToTwoAndAQuarterSeconds) {
  ASSERT_NE(villager, nullptr);
  ASSERT_NE(leader, nullptr);
  CAICivilianFollowAction* follow = Follow(leader->GetUnit());
  ASSERT_NE(follow, nullptr);
  EXPECT_EQ(follow->state, CAICivilianFollowAction::kWaiting);
  // -1 lies below the 0 to 8 s range of a drawn look time. The look check at the end of this test
  // sets only an upper bound, so it accepts this starting value too.
  EXPECT_FLOAT_EQ(follow->look_timer, -1.0f);
  EXPECT_FALSE(follow->hold);
  EXPECT_EQ(follow->tracked_threat, 0u);
  EXPECT_GE(follow->state_timer, 0.0f);
  EXPECT_LT(follow->state_timer, CAICivilianFollowAction::kFirstMoveSpread);
  EXPECT_EQ(follow->GetRequest().script_value, 7u);
  // Driven by hand so each step is seen: 0 -> 3 -> 1 -> 2.
  follow->Start();
  float waited = 0.0f;
  // The 2 s limit makes an action stuck in waiting fail the state check below instead of looping
  // for good.
  while (follow->state == CAICivilianFollowAction::kWaiting && waited < 2.0f) {
    ASSERT_TRUE(follow->Update(0.05f));
    waited += 0.05f;
  }
  EXPECT_EQ(follow->state, CAICivilianFollowAction::kMoving);
  // Time is counted in whole steps, so it can pass the drawn delay by up to one step: a draw of
  // 1.22 s runs out on the 25th step, at 1.25 s.
  EXPECT_LE(waited, CAICivilianFollowAction::kFirstMoveSpread + 0.05f);
  EXPECT_LE(AIHorizontalDistance(follow->last_destination, leader->GetBodyPosition()),
            kFollowDistanceUsed + CAICivilianFollowAction::kFallbackSpread + 1.0f);
  // Each Update from here advances one state, with no game frame in between.
  ASSERT_TRUE(follow->Update(0.05f));
  EXPECT_EQ(follow->state, CAICivilianFollowAction::kSettling);
  ASSERT_TRUE(follow->Update(0.05f));
  EXPECT_EQ(follow->state, CAICivilianFollowAction::kWatching);
  // Read straight after the state is entered, before a further Update can take time off the drawn
  // watch.
  EXPECT_GE(follow->state_timer, CAICivilianFollowAction::kWatchBase);
  EXPECT_LT(follow->state_timer, CAICivilianFollowAction::kWatchBase + CAICivilianFollowAction::kWatchSpread);
  // The look timer is drawn (0 to 8 s) once the civilian stands free, or
  // the civilian was asked to look about.
  EXPECT_LT(follow->look_timer, CAICivilianFollowAction::kLookSpread);
  EXPECT_GE(Logged("civilian follow: unit"), 1u) << LogText();
}

TEST_F(CivilianFollowActionTest, OnlyADriftBeyondTheFollowDistanceAndATenthSendsTheCivilianAgain) {
  ASSERT_NE(villager, nullptr);
  ASSERT_NE(leader, nullptr);
  struct Case {
    float drift;
    bool moves;
  };
  // With a follow distance of 5 m the limit is 5.1 m: 5.05 settles, 5.2 moves. No case sits on 5.1
  // itself, where float rounding could decide the result.
  const Case cases[] = {{0.0f, false}, {kFollowDistanceUsed, false}, {kFollowDistanceUsed + 0.05f, false}, {kFollowDistanceUsed + 0.2f, true},
                        {12.0f, true}};
  for (const Case& c : cases) {
    CAICivilianFollowAction* follow = Follow(leader->GetUnit());
    ASSERT_NE(follow, nullptr);
    follow->Start();
    // The followed point pinned (as the civilian script pins it), so the
    // drift is exact.
    const Vector3 base = villager->GetBodyPosition();
    const Vector3 point{base.x + c.drift, base.y, base.z};
    follow->SetHoldPoint(&point);
    // Drift is measured from the last destination, so placing that at the villager's own position
    // makes it exactly the case's offset along x.
    follow->last_destination = base;
    follow->state = CAICivilianFollowAction::kWatching;
    // A watch that has just run out makes the next Update decide between moving and settling.
    follow->state_timer = -0.01f;
    ASSERT_TRUE(follow->Update(0.033f));
    EXPECT_EQ(follow->state, c.moves ? CAICivilianFollowAction::kMoving : CAICivilianFollowAction::kSettling)
        << c.drift;
    if (c.moves) {
      EXPECT_LE(AIHorizontalDistance(follow->last_destination, point),
                kFollowDistanceUsed + CAICivilianFollowAction::kFallbackSpread + 1.0f)
          << c.drift;
    } else {
      // An unchanged destination shows that no new place was chosen.
      EXPECT_FLOAT_EQ(follow->last_destination.x, base.x) << c.drift;
    }
    // The qualified call runs the base class's Finish even where a derived class overrides it,
    // ending this follow before the next case queues another on the same villager.
    follow->CAIAction::Finish(kFinishInterrupted);
  }
}

TEST_F(CivilianFollowActionTest, TheOpenGroundFallbackKeepsNearTheFollowPoint) {
  ASSERT_NE(villager, nullptr);
  ASSERT_NE(leader, nullptr);
  for (int run = 0; run < 4; ++run) {
    CAICivilianFollowAction* follow = Follow(leader->GetUnit(), true);
    ASSERT_NE(follow, nullptr);
    // Offset from the leader, so the distance check below is made against the point passed in and
    // not the leader's position.
    const Vector3 point = vec3::Add(leader->GetBodyPosition(), Vector3{2.0f, 0.0f, 1.0f});
    follow->SendTo(villager, leader, point, leader->GetFacing());
    EXPECT_EQ(follow->state, CAICivilianFollowAction::kMoving);
    // Cover inside the follow distance, or a standing spot within r + 1 of
    // the point itself (r below 3).
    EXPECT_LE(AIHorizontalDistance(follow->last_destination, point),
              kFollowDistanceUsed + CAICivilianFollowAction::kFallbackSpread + 1.0f);
    follow->CAIAction::Finish(kFinishInterrupted);
  }
}

// The function is called without an action, so a plain TEST with no level loaded is enough.
TEST(CivilianFollowCoverTest, OnlyCoverLevelsOneAndTwoCallForAMove) {
  const bool expected[] = {false, true, true, false, false};
  for (int level = 0; level < 5; ++level)
    EXPECT_EQ(CAICivilianFollowAction::CoverCallsForMove(level), expected[level]) << level;
}

TEST_F(CivilianFollowActionTest, AGoneOrFallenLeaderEndsTheFollow) {
  ASSERT_NE(villager, nullptr);
  ASSERT_NE(leader, nullptr);
  // Gone: an id no live object holds.
  CAICivilianFollowAction* lost = Follow(nullptr);
  ASSERT_NE(lost, nullptr);
  // Written into the queued request because Follow takes a unit pointer, which cannot express an
  // id without an object.
  lost->GetRequest().followed_unit = 0x7FFFFFF0u;
  lost->Start();
  // Update returns true even on the call that ends the follow; the end shows only in IsFinished.
  EXPECT_TRUE(lost->Update(0.033f));
  EXPECT_TRUE(lost->IsFinished());
  EXPECT_EQ(Logged("its leader is gone"), 1u) << LogText();
  // Out of action.
  CAICivilianFollowAction* follow = Follow(leader->GetUnit());
  ASSERT_NE(follow, nullptr);
  follow->Start();
  // One step with a healthy leader shows that the later finish comes from the health change.
  EXPECT_TRUE(follow->Update(0.033f));
  EXPECT_FALSE(follow->IsFinished());
  leader->SetHealthState(kFollowDeadState, nullptr, false, 0);
  EXPECT_TRUE(follow->Update(0.033f));
  EXPECT_TRUE(follow->IsFinished());
  EXPECT_EQ(Logged("its leader is out of action"), 1u) << LogText();
}

TEST_F(CivilianFollowActionTest, TheSavedShareReadsBackAndAnUnknownThreatReadsAsNone) {
  ASSERT_NE(villager, nullptr);
  ASSERT_NE(leader, nullptr);
  CAIActionManager& table = CAIActionManager::Get();
  CAICivilianFollowAction* follow = Follow(leader->GetUnit(), true);
  ASSERT_NE(follow, nullptr);
  follow->state = CAICivilianFollowAction::kWatching;
  follow->state_timer = 0.75f;
  follow->look_timer = 3.5f;
  follow->last_destination = Vector3{1, 2, 3};
  follow->leader_facing = Vector3{0, 0, 1};
  follow->threat_timer = 2.5f;
  const Vector3 hold{4, 5, 6};
  follow->SetHoldPoint(&hold);
  // The first round saves an id that resolves to a live unit and expects it back; the second saves
  // one that does not and expects 0.
  for (const bool threat_known : {true, false}) {
    follow->tracked_threat = threat_known ? CSerializable::GetId(leader->GetUnit()) : 0x7FFFFFF0u;
    CAIAction* copy = table.CreateByHash(CAICivilianFollowAction::ClassHash());
    ASSERT_NE(copy, nullptr);
    // Even passes write and the odd pass after each reads: 0 and 1, 2 and 3, 4 and 5. Each pair
    // has its own buffer, while the copy gathers state over all three.
    for (int pass = 0; pass <= 4; pass += 2) {
      CBitBuffer buffer(8192);
      ASSERT_TRUE(follow->Serialize(buffer, pass)) << pass;
      const uint32_t end = buffer.GetPosition();
      // The position counts bits, so the size is rounded up to whole bytes: 101 bits need 13.
      CBitBuffer reader(buffer.Data(), (end + 7) / 8, false);
      ASSERT_TRUE(copy->Serialize(reader, pass + 1)) << pass;
      if (pass == 4) {
        // Cuts at least five bytes off the end, so the read runs short and must return false. With
        // 101 bits written, 7 bytes remain.
        CBitBuffer short_reader(buffer.Data(), (end - 40) / 8, false);
        CAIAction* cut = table.CreateByHash(CAICivilianFollowAction::ClassHash());
        EXPECT_FALSE(cut->Serialize(short_reader, 5));
        CAIActionManager::DestroyAction(cut);
      }
    }
    const auto* read = static_cast<CAICivilianFollowAction*>(copy);
    EXPECT_EQ(read->state, CAICivilianFollowAction::kWatching);
    EXPECT_FLOAT_EQ(read->state_timer, 0.75f);
    EXPECT_FLOAT_EQ(read->look_timer, 3.5f);
    EXPECT_FLOAT_EQ(read->last_destination.z, 3.0f);
    EXPECT_FLOAT_EQ(read->leader_facing.z, 1.0f);
    EXPECT_FLOAT_EQ(read->threat_timer, 2.5f);
    EXPECT_TRUE(read->hold);
    EXPECT_FLOAT_EQ(read->hold_point.y, 5.0f);
    EXPECT_EQ(read->tracked_threat, threat_known ? CSerializable::GetId(leader->GetUnit()) : 0u);
    EXPECT_EQ(read->GetRequest().FollowedUnit(), leader->GetUnit());
    EXPECT_FLOAT_EQ(read->GetRequest().follow_distance, kFollowDistanceUsed);
    EXPECT_TRUE(read->GetRequest().open_ground);
    EXPECT_EQ(read->GetRequest().script_value, 7u);
    // The copy came from the factory and was never given to the villager, so the test destroys it
    // itself.
    CAIActionManager::DestroyAction(copy);
  }
}

}  // namespace
