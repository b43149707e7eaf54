// The line-of-sight and fire variants on test soldiers without a level: the
// smart fire's variants, children and voice, the circle search's angles and
// its watched list, the clear-area box (outside test, side order, first
// candidate, stagger), the cover-window aim, the pre-bound spots and its
// refusals, the buddy-team swap's split and missing point man, the drop's
// clips and release, and the saved forms of the new fields.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "ai/actions/soldier_actions.h"
#include "ai/actions/team_actions.h"
#include "ai/ai_squad.h"
#include "ai/ai_team.h"
#include "ai/ai_test_support.h"
#include "ai/nav/nav_cell.h"
#include "audio/vo_test_support.h"
#include "ai/actions/segment_probe.h"
#include "ai/actor_handle.h"
#include "core/debug/stand_in.h"
#include "core/serial/bit_buffer.h"
#include "core/serial/serializable.h"
#include "core/text/crc_string.h"

namespace {

constexpr uint32_t kBravo = CrcStringConst("Bravo");

// Fixture for actions run on bare test soldiers and teams, with no level loaded. A test builds a
// request, lets Queue make the action, puts its handle on the actor with AddAction, and then
// drives Start or Update by hand, so each step of a decision can be checked on its own.
// Serialisation ids are on for the length of a test, because the watched unit and the carried man
// are compared by id.
class LOSFireActionsTest : public VOTest {
 protected:
  void SetUp() override {
    VOTest::SetUp();
    // The earlier setting comes back from the call and is kept, so that TearDown can restore it
    // rather than assume that ids were off.
    ids_were_on_ = CSerializable::SetIdsOn(true);
  }
  void TearDown() override {
    // The watched unit and its points belong to the manager reached through Get(), not to the
    // fixture. They are cleared before the base class tears down, so a watch set by the circle
    // search test does not stay on for a later search.
    CAIManager::Get().watched_unit = 0;
    CAIManager::Get().watched_points.Clear();
    VOTest::TearDown();
    // Restored last, in the reverse order of SetUp, so that ids stay on while the base class takes
    // down what the test made.
    CSerializable::SetIdsOn(ids_were_on_);
  }
  // A fire team with members in the slots, slot s standing at (s, 0, 0).
  CAITeam* TeamOf(std::initializer_list<int32_t> slots) {
    // Since slot s stands at x = s, a test can tell members apart by position alone; the swap test
    // reads 4.0 and 2.0 as the places of slots 4 and 2.
    CAITeam* team = TeamInSlots(kBravo, slots);
    team->RenumberOrder();
    return team;
  }
  // The lists of the actor that hold the action.
  static std::vector<int> ListsHolding(const CAIActor& actor, const CAIAction* action) {
    // Handles are resolved through the action table and compared by address. An action held by two
    // lists gives two entries, so a comparison with a one-element vector proves both that the list
    // holds it and that no other list does. Callers check first that the action is not null.
    std::vector<int> lists;
    for (int list = 0; list < CAIActor::kListCount; ++list) {
      for (const CAIActionHandle& handle : actor.List(list)) {
        if (CAIActionManager::Get().Find(handle) == action) lists.push_back(list);
      }
    }
    return lists;
  }

  bool ids_were_on_ = false;
};

// --- Smart fire ------------------------------------------------------------

TEST_F(LOSFireActionsTest, TheFireVariantFollowsTheCoverTakenAndTheFireMode) {
  using A = CAISoldierSmartFireAction;
  struct Case {
    uint32_t cover_state;
    uint32_t fire_mode;
    A::Variant variant;
  };
  // Each row gives cover state, fire mode and the variant expected. In mode 0 the cover decides:
  // ordinary gives A, close gives B, none gives C. The close cover that gives B in mode 0 gives C
  // in modes 1 and 2.
  const Case cases[] = {
      {A::kCoverOrdinary, 0, A::kVariantA}, {A::kCoverClose, 0, A::kVariantB}, {0, 0, A::kVariantC},
      // Fire mode 1 always fires where the soldier stands.
      {A::kCoverOrdinary, 1, A::kVariantC}, {A::kCoverClose, 1, A::kVariantC}, {0, 1, A::kVariantC},
      {A::kCoverClose, 2, A::kVariantC},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(A::ChooseVariant(c.cover_state, c.fire_mode), c.variant) << c.cover_state << " " << c.fire_mode;
  }
}

TEST_F(LOSFireActionsTest, ASmartFireWithLineOfSightRunsALineOfSightChildBesideAFireChild) {
  CAISoldier& soldier = NewSoldier();
  // 0x20 alone: a line-of-sight child on channel 98 and a variant-C fire.
  CAISoldierSmartFireActionRequest request(&soldier, Vector3{10, 0, 0}, 7, nullptr, 0.0f, 0, 0, nullptr, 0x20);
  const CAIActionHandle handle = CAISoldierSmartFireAction::Queue(request);
  auto* action = static_cast<CAISoldierSmartFireAction*>(Table().Find(handle));
  ASSERT_NE(action, nullptr);
  // Queue only enters the action in the table; this call puts its handle on the soldier. The test
  // must do it before Start, as nothing else here attaches the action to its owner.
  soldier.AddAction(handle, kChannelKindCode, nullptr, false);
  // The voice answer travels as a message, so the manager's last event is read only after
  // delivery.
  Deliver();
  EXPECT_EQ(Manager().last_event, CAISoldierSmartFireAction::kVOAccepted);
  ASSERT_TRUE(action->Start());
  EXPECT_EQ(action->variant, CAISoldierSmartFireAction::kVariantC);
  EXPECT_TRUE(action->cover_action.IsNone());
  CAIAction* sight = Table().Find(action->sight_action);
  CAIAction* fire = Table().Find(action->fire_action);
  ASSERT_NE(sight, nullptr);
  ASSERT_NE(fire, nullptr);
  // Exactly one list holds the sight child, which shows that it runs beside the fire child instead
  // of taking a second place of its own.
  EXPECT_EQ(ListsHolding(soldier, sight), (std::vector<int>{2}));
  EXPECT_EQ(sight->parent, handle);
  EXPECT_EQ(fire->parent, handle);
  const auto& fired = static_cast<CAISoldierFireAction*>(fire)->GetRequest();
  EXPECT_EQ(fired.kind, CAISoldierFireActionRequest::kPlain);
  // The 7 given as the order's third argument reaches the fire child unchanged as its parameter.
  EXPECT_FLOAT_EQ(fired.parameter, 7.0f);
  // Cancelling the order ends its children with the same result.
  action->Finish(kFinishInterrupted);
  // Neither child was finished by the test itself: both ended through their parent, which holds
  // their handles in sight_action and fire_action.
  EXPECT_TRUE(sight->IsFinished());
  EXPECT_TRUE(fire->IsFinished());
}

TEST_F(LOSFireActionsTest, ThePlayersOrderQueuesNoLineOfSightChildAndFiresFromWhereHeStandsWithoutCover) {
  CAISoldier& soldier = NewSoldier();
  // No navigation: no cover is found, so the fire is variant C and asks
  // for its own line of sight.
  CAISoldierSmartFireActionRequest request(&soldier, Vector3{10, 0, 0}, 0, nullptr, 0.0f, 0, 0, nullptr,
                                           0x200 | 0x100 | 0x20 | 0x10);
  const CAIActionHandle handle = CAISoldierSmartFireAction::Queue(request);
  auto* action = static_cast<CAISoldierSmartFireAction*>(Table().Find(handle));
  ASSERT_NE(action, nullptr);
  soldier.AddAction(handle, kChannelKindCode, nullptr, false);
  ASSERT_TRUE(action->Start());
  // Bit 0x20 gave a line-of-sight child when it stood alone in the test before. Together with the
  // other three bits it gives none, and the fire child carries kGetLOSFirst instead, so the sight
  // line is still asked for, only by the fire itself.
  EXPECT_TRUE(action->sight_action.IsNone());
  EXPECT_EQ(action->cover_state, 0u);
  EXPECT_EQ(action->variant, CAISoldierSmartFireAction::kVariantC);
  const auto* fire = static_cast<CAISoldierFireAction*>(Table().Find(action->fire_action));
  ASSERT_NE(fire, nullptr);
  EXPECT_TRUE(fire->GetRequest().HasOption(CAISoldierFireActionRequest::kGetLOSFirst));
  EXPECT_TRUE(fire->GetRequest().HasOption(CAISoldierFireActionRequest::kAimAtPoint));
}

TEST_F(LOSFireActionsTest, ASoldierWhoMayNotTakeOrdersRefusesBySpeech) {
  CAISoldier& soldier = NewSoldier();
  // With this health state Queue refuses the order: it returns an empty handle, so there is no
  // action to start, yet a voice event is still posted to say so.
  soldier.health_state = 2;
  CAISoldierSmartFireActionRequest request(&soldier, Vector3{10, 0, 0}, 0, nullptr, 0.0f, 0, 0, nullptr, 0x20);
  EXPECT_TRUE(CAISoldierSmartFireAction::Queue(request).IsNone());
  Deliver();
  EXPECT_EQ(Manager().last_event, CAISoldierSmartFireAction::kVORefused);
}

TEST_F(LOSFireActionsTest, TheSmartFireSetUpAnswersOnceByVoiceAndTakesTheLocalFlag) {
  using A = CAISoldierSmartFireAction;
  const struct {
    int32_t health;
    bool local;
    bool taken;
  } cases[] = {{0, false, true}, {0, true, true}, {2, false, false}, {2, true, false}};
  for (const auto& c : cases) {
    // A new soldier for each case, so that no action or health state from the case before plays a
    // part.
    CAISoldier& soldier = NewSoldier();
    soldier.health_state = c.health;
    CAISoldierSmartFireActionRequest request(&soldier, Vector3{10, 0, 0}, 0, nullptr, 0.0f, 0, 0, nullptr, 0x20);
    request.local = c.local;
    // The count runs on through all the cases, so each one compares with the value taken just
    // before its own order.
    const uint32_t heard = Manager().events_heard;
    const CAIActionHandle handle = A::Queue(request);
    ASSERT_EQ(handle.IsNone(), !c.taken) << c.health << " " << c.local;
    Deliver();
    // Exactly one answer: taken or refused.
    EXPECT_EQ(Manager().events_heard, heard + 1) << c.health << " " << c.local;
    // The event ids are written out as numbers here, not through kVOAccepted and kVORefused, so a
    // change to either constant fails this test even though the tests that use the names would
    // still pass.
    EXPECT_EQ(Manager().last_event, c.taken ? 0x5D8E2787u : 0x42941681u);
    if (!c.taken) continue;
    const auto* action = static_cast<const A*>(Table().Find(handle));
    ASSERT_NE(action, nullptr);
    // The flags are read before any Start: a queued action is already active, not finished, and
    // carries the local mark exactly when its request did.
    EXPECT_EQ((action->flags & kActionLocal) != 0, c.local);
    EXPECT_EQ(action->flags & kActionFinished, 0u);
    EXPECT_NE(action->flags & kActionActive, 0u);
  }
  // An owner without an AI soldier: no answer is posted, and no action.
  CAISoldier& soldier = NewSoldier();
  CAISoldierSmartFireActionRequest request(&soldier, Vector3{10, 0, 0}, 0, nullptr, 0.0f, 0, 0, nullptr, 0x20);
  // The constructor was given a valid soldier, so the owner is cleared afterwards to reach this
  // case. It differs from the refusal above: there the soldier answers no, here nobody answers at
  // all.
  request.owner_unit = nullptr;
  const uint32_t heard = Manager().events_heard;
  EXPECT_TRUE(A::Queue(request).IsNone());
  Deliver();
  EXPECT_EQ(Manager().events_heard, heard);
}

TEST_F(LOSFireActionsTest, ASmartFireWhoseFireCannotBeQueuedEndsRatherThanWaitForEver) {
  CAISoldier& soldier = NewSoldier();
  // No option bits are set, so the order rests on its fire child alone. The order must be queued
  // before the table is filled, or it would find no slot itself.
  CAISoldierSmartFireActionRequest request(&soldier, Vector3{10, 0, 0}, 0, nullptr, 0.0f, 0, 0, nullptr, 0);
  const CAIActionHandle handle = CAISoldierSmartFireAction::Queue(request);
  auto* action = static_cast<CAISoldierSmartFireAction*>(Table().Find(handle));
  ASSERT_NE(action, nullptr);
  soldier.AddAction(handle, kChannelKindCode, nullptr, false);
  // Every other slot taken: the fire child finds none.
  std::vector<CAIActionHandle> fillers;
  // The loop ends when Queue returns an empty handle, which is how a full table shows itself.
  for (;;) {
    CAIActionRequest filler(&soldier);
    const CAIActionHandle h = ProbeAction::Queue(filler);
    if (h.IsNone()) break;
    fillers.push_back(h);
  }
  // Start still reports success when the fire child cannot be queued. The order finishes itself
  // inside the call, because with no child there would be nothing whose end could finish it later.
  ASSERT_TRUE(action->Start());
  EXPECT_TRUE(action->IsFinished());
}

// --- Get line of sight ----------------------------------------------------

TEST_F(LOSFireActionsTest, TheCircleSearchStepsAndReachFollowTheRadius) {
  float step = 0.0f;
  float largest = 0.0f;
  ASSERT_TRUE(CAISoldierGetLOSAction::CircleAngles(10.0f, 0.8f, step, largest));
  EXPECT_NEAR(step, 0.0200013f, 1e-7f);
  EXPECT_NEAR(largest, 0.6107260f, 1e-7f);
  // 0.6107260 / 0.0200013 is about 30.5, cut to 30 whole steps. The search tries each step to both
  // sides of the start, which makes the sixty candidates counted in the next test.
  EXPECT_EQ(static_cast<int>(largest / step), 30);
  struct Case {
    float r;
    float spacing;
  };
  // Below 1.0 across, or a spacing that gives no step: no search.
  for (const Case c : {Case{0.99f, 0.8f}, Case{0.0f, 0.8f}, Case{-5.0f, 0.8f}, Case{NAN, 0.8f}, Case{INFINITY, 0.8f},
                       Case{10.0f, 0.0f}, Case{1.0f, 100.0f}}) {
    // The NaN case matters for how the check is written: every ordered comparison with NaN is
    // false, so a plain "r < 1" test would let it through. The last case has a radius that is just
    // large enough and fails on its spacing alone.
    EXPECT_FALSE(CAISoldierGetLOSAction::CircleAngles(c.r, c.spacing, step, largest)) << c.r << " " << c.spacing;
  }
}

TEST_F(LOSFireActionsTest, ASearchThatFindsNothingListsItsSixtyCandidatesForTheWatchedUnit) {
  CAISoldier& soldier = NewSoldier();
  soldier.GetUnit()->SetPosition(Vector3{0, 0, 0});
  CAIManager& manager = CAIManager::Get();
  // The search lists its candidates for the unit whose id stands here, so the id must be that of
  // this soldier's unit, not of the soldier.
  manager.watched_unit = CSerializable::GetId(soldier.GetUnit());
  // The target 10 away; no navigation, so every candidate fails.
  CAISoldierGetLOSActionRequest request(&soldier, Vector3{10, 0, 0}, nullptr, Vector3{10, 0, 0},
                                        CAIActionHandle::None(), nullptr, 0.0f, nullptr, nullptr, 0, -1.5f, nullptr,
                                        CAISoldierGetLOSAction::kMayMove);
  const CAIActionHandle handle = CAISoldierGetLOSAction::Queue(request);
  auto* action = static_cast<CAISoldierGetLOSAction*>(Table().Find(handle));
  ASSERT_NE(action, nullptr);
  soldier.AddAction(handle, kChannelKindCode, nullptr, false);
  Vector3 out;
  uint32_t stance = 0;
  // The search is called directly, without an Update, so the list holds the points of one search
  // and nothing that a whole decision might add.
  EXPECT_FALSE(action->CircleSearch(out, stance));
  ASSERT_EQ(manager.watched_points.Count(), 60);
  // The first two candidates lie one step either way round the target, at
  // the start's distance.
  const Vector3 first = manager.watched_points.Head()->value;
  const Vector3 second = manager.watched_points.Head()->next->value;
  EXPECT_NEAR(std::sqrt((first.x - 10) * (first.x - 10) + first.z * first.z), 10.0f, 1e-4f);
  // The two are mirror images across the line from soldier to target, so they share x and differ
  // in the sign of z.
  EXPECT_NEAR(first.z, -second.z, 1e-6f);
  // Both differences are turned round so that the soldier's own place counts as angle 0. With
  // radius 10 and one step of 0.0200013 the first candidate lies near (0.002, 0, -0.2), and
  // atan2(0.2, 9.998) gives the step back.
  EXPECT_NEAR(std::atan2(-first.z, 10.0f - first.x), 0.0200013f, 1e-5f);
}

TEST_F(LOSFireActionsTest, AFailedDecisionOfASoldierWhoMayNotMoveEndsTheAction) {
  CAISoldier& soldier = NewSoldier();
  CAISoldierGetLOSActionRequest request(&soldier, Vector3{10, 0, 0}, nullptr, Vector3{10, 0, 0},
                                        CAIActionHandle::None(), nullptr, 0.0f, nullptr, nullptr, 0, -1.5f, nullptr, 0);
  const CAIActionHandle handle = CAISoldierGetLOSAction::Queue(request);
  auto* action = static_cast<CAISoldierGetLOSAction*>(Table().Find(handle));
  ASSERT_NE(action, nullptr);
  soldier.AddAction(handle, kChannelKindCode, nullptr, false);
  // Without kMayMove there is no search or walk to fall back on, so one update both decides and
  // ends the action.
  action->Update(0.1f);
  EXPECT_TRUE(action->IsFinished());
  // Reported is a separate mark from finished. An action waiting on this one looks for a decision,
  // so a failed decision must be reported too, or the partner would wait on.
  EXPECT_TRUE(action->IsReported());
  EXPECT_TRUE(action->children.IsEmpty());
}

TEST_F(LOSFireActionsTest, ALineOfSightActionWaitsForItsPartnersDecision) {
  CAISoldier& first = NewSoldier();
  CAISoldier& second = NewSoldier();
  CAISoldierGetLOSActionRequest lead(&first, Vector3{10, 0, 0}, nullptr, Vector3{10, 0, 0}, CAIActionHandle::None(),
                                     nullptr, 0.0f, nullptr, nullptr, 0, -1.5f, nullptr, 0);
  const CAIActionHandle lead_handle = CAISoldierGetLOSAction::Queue(lead);
  first.AddAction(lead_handle, kChannelKindCode, nullptr, false);
  CAISoldierGetLOSActionRequest follow(&second, Vector3{10, 0, 0}, nullptr, Vector3{10, 0, 0},
                                       CAIActionHandle::None(), nullptr, 0.0f, nullptr, nullptr, 0, -1.5f,
                                       &lead_handle, 0);
  const CAIActionHandle follow_handle = CAISoldierGetLOSAction::Queue(follow);
  second.AddAction(follow_handle, kChannelKindCode, nullptr, false);
  auto* waiting = static_cast<CAISoldierGetLOSAction*>(Table().Find(follow_handle));
  auto* partner = static_cast<CAISoldierGetLOSAction*>(Table().Find(lead_handle));
  ASSERT_NE(waiting, nullptr);
  ASSERT_NE(partner, nullptr);
  // The follower is updated first on purpose: its partner has not decided yet, so it must stay in
  // the waiting phase and not make a decision of its own.
  waiting->Update(0.1f);
  EXPECT_EQ(waiting->phase, CAISoldierGetLOSAction::kWaiting);
  partner->Update(0.1f);
  ASSERT_TRUE(partner->IsReported());
  // The partner may not move and so has only a failed decision to give. That is enough: the
  // follower waits for a decision, not for a good one.
  waiting->Update(0.1f);
  EXPECT_EQ(waiting->phase, CAISoldierGetLOSAction::kDecidedPhase);
}

TEST_F(LOSFireActionsTest, TheStanceClassFollowsTheEyeHeight) {
  EXPECT_EQ(AIStanceClassOf(CAISoldierGetLOSAction::kStanceUpper), 2u);
  EXPECT_EQ(AIStanceClassOf(CAISoldierGetLOSAction::kStanceLower), 1u);
  EXPECT_EQ(AIStanceClassOf(0), 0u);
  // A code that is neither stance falls back to class 0, the same as no stance.
  EXPECT_EQ(AIStanceClassOf(7), 0u);
}

// A get-LOS from a given point toward (10, 0, 0) with a given spot at
// (0, 0, 3): without navigation the search finds nothing and the soldier
// walks to the given spot.
CAISoldierGetLOSAction* GivenSpotSight(CAISoldier& soldier, uint32_t path_value, uint32_t extra) {
  const Vector3 from{0, 0, 0};
  const Vector3 spot{0, 0, 3};
  CAISoldierGetLOSActionRequest request(&soldier, Vector3{10, 0, 0}, &from, from, CAIActionHandle::None(), nullptr,
                                        0.0f, &spot, nullptr, path_value, -1.5f, nullptr,
                                        CAISoldierGetLOSAction::kMayMove);
  // The extra bits are added before Queue, so the action sees them from the start. Only kMayMove
  // goes through the constructor.
  request.options |= extra;
  const CAIActionHandle handle = CAISoldierGetLOSAction::Queue(request);
  soldier.AddAction(handle, kChannelKindCode, nullptr, false);
  // The table owns the action, and the result can be null when nothing was queued. Callers check
  // it before use.
  return static_cast<CAISoldierGetLOSAction*>(CAIActionManager::Get().Find(handle));
}

TEST_F(LOSFireActionsTest, TheWalkTakesThePathValueAndRunsWithoutLineTests) {
  struct Case {
    uint32_t path_value;
    uint32_t extra;
    int32_t movement_word;
  };
  // Notes from earlier tests would satisfy the check at the end, so the list is emptied first.
  ClearStandInsNoted();
  const Case cases[] = {
      {12, 0, 12},
      {12, CAISoldierGetLOSAction::kNoLineTests, 1},
      {0xFFFFFFFFu, 0, -1},
      {0, 0, 0},
  };
  for (const Case& c : cases) {
    CAISoldier& soldier = NewSoldier();
    CAISoldierGetLOSAction* action = GivenSpotSight(soldier, c.path_value, c.extra);
    ASSERT_NE(action, nullptr);
    // One update carries the whole decision: the search fails for want of navigation, the given
    // spot is taken, and the walk is queued and stored in walk_action.
    action->Update(0.1f);
    const auto* walk = static_cast<const CAISoldierPathAction*>(Table().Find(action->walk_action));
    ASSERT_NE(walk, nullptr) << c.path_value;
    // The path value passes straight through as the walk's movement word, with 0xFFFFFFFF read as
    // -1. With kNoLineTests the word is 1 whatever the value, as the second case shows with 12.
    EXPECT_EQ(walk->GetRequest().locomotion, c.movement_word) << c.path_value << " " << c.extra;
    EXPECT_FLOAT_EQ(walk->GetRequest().destination.z, 3.0f);
    EXPECT_TRUE(action->IsReported());
  }
  // The soldier is told of the walk's destination first.
  const std::vector<std::string>& noted = StandInsNoted();
  EXPECT_NE(std::find(noted.begin(), noted.end(), "CAISoldier::NoticeDestination"), noted.end());
}

TEST_F(LOSFireActionsTest, SupportingFireGoesWithTheDecisionOnlyFromAGivenPoint) {
  struct Case {
    bool from_given;
    bool support;
    bool fires;
  };
  const Case cases[] = {{true, true, true}, {true, false, false}, {false, true, false}};
  for (const Case& c : cases) {
    CAISoldier& soldier = NewSoldier();
    soldier.GetUnit()->SetPosition(Vector3{0, 0, 0});
    CAISoldierGetLOSAction* action =
        GivenSpotSight(soldier, 12, c.support ? CAISoldierGetLOSAction::kSupportingFire : 0u);
    ASSERT_NE(action, nullptr);
    // The helper always passes a given start point, so the option is taken off the queued action's
    // own request. This must come before Update, which reads it when it decides.
    if (!c.from_given) action->GetRequest().options &= ~CAISoldierGetLOSAction::kFromGiven;
    action->Update(0.1f);
    const auto* fire = static_cast<const CAISoldierFireAction*>(soldier.FindFireAction());
    ASSERT_EQ(fire != nullptr, c.fires) << c.from_given << " " << c.support;
    if (fire == nullptr) continue;
    // The supporting fire is a child of the sight action, so it is tied to that action and does
    // not stand as an order of its own.
    EXPECT_EQ(Table().Find(fire->parent), action);
    const CAISoldierFireActionRequest& request = fire->GetRequest();
    EXPECT_FLOAT_EQ(request.aim_point.x, 10.0f);
    EXPECT_TRUE(request.HasOption(CAISoldierFireActionRequest::kNoPositioning));
    EXPECT_TRUE(request.HasOption(CAISoldierFireActionRequest::kFinishInPosition));
    EXPECT_TRUE(request.HasOption(1u << 29));
    EXPECT_FALSE(request.HasOption(CAISoldierFireActionRequest::kRequirePosition));
  }
}

TEST_F(LOSFireActionsTest, SupportingFireGoesInFrontOfTheFireTheSoldierIsAt) {
  CAISoldier& soldier = NewSoldier();
  CAISoldierFireActionRequest running_request(&soldier);
  running_request.aim_point = Vector3{0, 0, 10};
  const CAIActionHandle running_handle = CAISoldierFireAction::Queue(running_request);
  // The list that took the running fire is remembered, because the supporting fire has to land in
  // the same one.
  const int list = soldier.AddAction(running_handle, kChannelKindCode, nullptr, false);
  ASSERT_NE(list, kNoActionList);
  CAISoldierGetLOSAction* action = GivenSpotSight(soldier, 12, CAISoldierGetLOSAction::kSupportingFire);
  ASSERT_NE(action, nullptr);
  action->Update(0.1f);
  // FindFireAction gives the supporting fire now, though the other fire was added first: being at
  // the head of the list decides, not age.
  const CAIAction* support = soldier.FindFireAction();
  ASSERT_NE(support, nullptr);
  EXPECT_NE(support, Table().Find(running_handle));
  EXPECT_EQ(ListsHolding(soldier, support), std::vector<int>{list});
  EXPECT_EQ(Table().Find(soldier.List(list).Head()->value), support);
}

// Writes the action's passes 0, 2 and 4 (the last 32 bits replaced by
// `last_word` when given) and reads them into a fresh action; null when the
// read is refused.
CAISoldierGetLOSAction* SightReadBack(CAISoldierGetLOSAction& original, const uint32_t* last_word) {
  // Even passes write and odd passes read, each read pass taking what the pass one below it wrote.
  // The order of the passes must match on both sides, since the buffer holds bare bits with no
  // marks between the parts.
  CBitBuffer writer(16384);
  for (int pass : {0, 2, 4}) {
    if (!original.Serialize(writer, pass)) return nullptr;
  }
  const uint32_t end = writer.GetPosition();
  if (last_word != nullptr) {
    // Positions count bits, so this steps back over exactly one 32-bit word. The caller relies on
    // the action's state being the last thing written; a field added after it would be overwritten
    // in its place.
    writer.SetPosition(end - 32);
    writer.WriteBits(*last_word, 32);
  }
  CBitBuffer reader(writer.Data(), (end + 7) / 8, false);
  CAIAction* made = CAIActionManager::Get().CreateByHash(CAISoldierGetLOSAction::ClassHash());
  auto* copy = static_cast<CAISoldierGetLOSAction*>(made);
  bool read = copy != nullptr;
  // The && stops at the first refused pass, so no later pass reads on from a wrong position.
  for (int pass : {1, 3, 5}) read = read && copy->Serialize(reader, pass);
  // An action made by hash belongs to whoever made it. A refused one is destroyed here; an
  // accepted one is handed to the caller, who must destroy it.
  if (!read && made != nullptr) CAIActionManager::DestroyAction(made);
  return read ? copy : nullptr;
}

TEST_F(LOSFireActionsTest, AWalkingLineOfSightActionIsSavedWithItsDecision) {
  CAISoldier& soldier = NewSoldier();
  CAISoldierGetLOSAction* action =
      GivenSpotSight(soldier, 12, CAISoldierGetLOSAction::kSupportingFire | CAISoldierGetLOSAction::kNoLineTests);
  ASSERT_NE(action, nullptr);
  action->Update(0.1f);
  ASSERT_FALSE(action->walk_action.IsNone());
  CAISoldierGetLOSAction* copy = SightReadBack(*action, nullptr);
  ASSERT_NE(copy, nullptr);
  // The walk is saved as a handle, slot and id together, so the copy names the same walk without
  // owning a second one.
  EXPECT_EQ(copy->walk_action.slot, action->walk_action.slot);
  EXPECT_EQ(copy->walk_action.id, action->walk_action.id);
  EXPECT_TRUE(copy->move_action.IsNone());
  EXPECT_EQ(copy->phase, CAISoldierGetLOSAction::kDecidedPhase);
  EXPECT_EQ(copy->state, action->state);
  EXPECT_EQ(copy->stance_code, action->stance_code);
  EXPECT_FLOAT_EQ(copy->facing.x, action->facing.x);
  EXPECT_FLOAT_EQ(copy->delay, action->delay);
  const CAISoldierGetLOSActionRequest& read = copy->GetRequest();
  EXPECT_EQ(read.value, 12u);
  EXPECT_EQ(read.options, action->GetRequest().options);
  EXPECT_FLOAT_EQ(read.point_c.z, 3.0f);
  EXPECT_FLOAT_EQ(read.position.x, 10.0f);
  CAIActionManager::DestroyAction(copy);
}

TEST_F(LOSFireActionsTest, ASavedLineOfSightStateOutsideItsBitsRefusesTheRead) {
  CAISoldier& soldier = NewSoldier();
  CAISoldierGetLOSAction* action = GivenSpotSight(soldier, 12, 0);
  ASSERT_NE(action, nullptr);
  action->Update(0.1f);
  // Only the two lowest bits are valid, so 0 to 3 pass and 4 is the first refused. The value with
  // only the top bit set would be negative as a signed number and slip through a signed "at most
  // 3" check.
  for (uint32_t state : {0u, 1u, 3u, 4u, 0x80000000u}) {
    CAISoldierGetLOSAction* copy = SightReadBack(*action, &state);
    EXPECT_EQ(copy != nullptr, state <= 3) << state;
    if (copy != nullptr) CAIActionManager::DestroyAction(copy);
  }
}

// --- Clear area -------------------------------------------------------------

CAITeamClearAreaActionRequest ClearBox(float half_x, float half_z, const Vector3* direction = nullptr) {
  CAITeamClearAreaActionRequest request;
  // Elements 0, 5, 10 and 15 are the diagonal, so this is the identity: the box is centred on the
  // origin with its sides along x and z.
  for (int i = 0; i < 16; ++i) request.area.m[i] = i % 5 == 0 ? 1.0f : 0.0f;
  request.point = Vector3{half_x, 0.0f, half_z};
  if (direction != nullptr) {
    request.second_point = *direction;
    request.second_given = true;
  }
  return request;
}

TEST_F(LOSFireActionsTest, TheFirstExitCandidateLiesOnTheNearSideBesideTheSoldier) {
  const AIClearAreaBox box(ClearBox(2.0f, 1.0f));
  // Side 0 from its first corner (-2, -1): the soldier at the origin
  // projects to t = 2; half the spacing on and the snap distance out.
  const Vector3 first = box.Candidate(0, 2.0f, 0.8f, 0.5f);
  // Worked through: x = -2 + 2.0 + 0.8 / 2 = 0.4 along the side, and z = -1 - 0.5 = -1.5 beyond
  // it.
  EXPECT_FLOAT_EQ(first.x, 0.4f);
  EXPECT_FLOAT_EQ(first.y, 0.0f);
  EXPECT_FLOAT_EQ(first.z, -1.5f);
  EXPECT_TRUE(box.IsOutside(first));
  struct Case {
    Vector3 point;
    bool outside;
  };
  // Height plays no part: points at y = 5 and y = -3 are still inside. A point exactly on the
  // edge, x = 2 with a half width of 2, counts as inside too.
  for (const Case& c : {Case{{0, 0, 0}, false}, Case{{2, 5, 1}, false}, Case{{2.01f, 0, 0}, true},
                        Case{{0, 0, -1.01f}, true}, Case{{-1.9f, -3, 0.9f}, false}}) {
    EXPECT_EQ(box.IsOutside(c.point), c.outside) << c.point.x << " " << c.point.z;
  }
}

TEST_F(LOSFireActionsTest, AGivenExitDirectionIsSearchedFirstThenItsOppositeThenTheOthers) {
  struct Case {
    Vector3 direction;
    int order[4];
  };
  // Sides 0 to 3 face -z, +x, +z and -x. When side s fits best the order is s, s + 2, s + 1, s +
  // 3, counted round modulo 4: for +x that is 1, 3, 2, 0. The diagonal in the last row fits sides
  // 0 and 1 equally, and the lower number is taken.
  const Case cases[] = {
      {{0, 0, -1}, {0, 2, 1, 3}},
      {{1, 0, 0}, {1, 3, 2, 0}},
      {{0, 0, 1}, {2, 0, 3, 1}},
      {{-1, 0, 0}, {3, 1, 0, 2}},
      // Equal scores: the first side wins.
      {{1, 0, -1}, {0, 2, 1, 3}},
  };
  for (const Case& c : cases) {
    const AIClearAreaBox box(ClearBox(2.0f, 1.0f, &c.direction));
    int order[4];
    box.SideOrder(&c.direction, order);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(order[i], c.order[i]) << c.direction.x << " " << c.direction.z << " " << i;
  }
  const AIClearAreaBox plain(ClearBox(2.0f, 1.0f));
  int order[4];
  // With no direction given the sides keep their plain order.
  plain.SideOrder(nullptr, order);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(order[i], i);
}

TEST_F(LOSFireActionsTest, ASoldierAlreadyOutsideTheBoxEndsAtOnceWhereHeStands) {
  CAISoldier& soldier = NewSoldier();
  soldier.GetUnit()->SetPosition(Vector3{5, 0, 0});
  const CAITeamClearAreaActionRequest box = ClearBox(2.0f, 1.0f);
  CAISoldierClearAreaActionRequest request(&soldier, box.point, box.area, nullptr);
  const CAIActionHandle handle = CAISoldierClearAreaAction::Queue(request);
  auto* action = static_cast<CAISoldierClearAreaAction*>(Table().Find(handle));
  ASSERT_NE(action, nullptr);
  // Queue itself ends the action, before any Start or Update, yet still returns a handle that
  // finds it in the table.
  EXPECT_TRUE(action->IsFinished());
  EXPECT_FLOAT_EQ(action->exit_point.x, 5.0f);
  EXPECT_TRUE(action->children.IsEmpty());
}

TEST_F(LOSFireActionsTest, ASoldierActionWithoutAWalkEndsAfterTheStaggerOfItsSlot) {
  struct Case {
    int32_t slot;
    float delay;
    int updates;  // of 0.2 s each, up to the one that ends it
  };
  // Slots 1 to 4 wait (4 - slot) * 0.25 s; slots 0 and 5 do not wait. At 0.2 s an update, slot 1
  // needs 0.75 s and ends on the fourth (0.8 s), slot 2 on the third (0.6 s) and slot 3 on the
  // second (0.4 s). A delay of zero still takes one update.
  for (const Case& c : {Case{0, 0.0f, 1}, Case{1, 0.75f, 4}, Case{2, 0.5f, 3}, Case{3, 0.25f, 2}, Case{4, 0.0f, 1},
                        Case{5, 0.0f, 1}}) {
    CAISoldier& soldier = NewSoldier();
    soldier.fire_team_slot = c.slot;
    soldier.GetUnit()->SetPosition(Vector3{5, 0, 0});
    const CAITeamClearAreaActionRequest box = ClearBox(2.0f, 1.0f);
    CAISoldierClearAreaActionRequest request(&soldier, box.point, box.area, nullptr);
    // Made by hash and set up by hand, because Queue would end the action at once for a soldier
    // standing outside the box, and the delay would never count down.
    CAIAction* made = Table().CreateByHash(CAISoldierClearAreaAction::ClassHash());
    ASSERT_NE(made, nullptr);
    auto* action = static_cast<CAISoldierClearAreaAction*>(made);
    // As a soldier inside the box whose walk could not be queued: the delay
    // counts, no child.
    action->InitFromRequest(request);
    action->GetRequest() = request;
    action->delay = soldier.GetStaggerDelay();
    EXPECT_FLOAT_EQ(action->delay, c.delay) << c.slot;
    int updates = 0;
    // The limit of 100 turns an action that never ends into a failed count instead of a hanging
    // test.
    while (!action->IsFinished() && updates < 100) {
      action->Update(0.2f);
      ++updates;
    }
    EXPECT_EQ(updates, c.updates) << c.slot;
    CAIActionManager::DestroyAction(made);
  }
}

TEST_F(LOSFireActionsTest, ATeamWhoseMembersAllFailEndsAtItsFirstUpdate) {
  CAITeam* team = TeamOf({4, 3});
  // Wide enough that the members at x = 4 and x = 3 are both inside; in the smaller box used above
  // they would already be out.
  const CAITeamClearAreaActionRequest box = ClearBox(20.0f, 10.0f);
  CAITeamClearAreaActionRequest request(team);
  request.area = box.area;
  request.point = box.point;
  const CAIActionHandle handle = CAITeamClearAreaAction::Queue(request);
  CAIAction* action = Table().Find(handle);
  ASSERT_NE(action, nullptr);
  team->AddAction(handle, kChannelKindCode, nullptr, false);
  // The order is announced by voice when it is queued, before it is known that no member can carry
  // it out.
  Deliver();
  EXPECT_EQ(Manager().last_event, CAITeamClearAreaAction::kVOClearArea);
  // Inside the box, no navigation: no member finds a way out.
  action->Update(0.1f);
  EXPECT_TRUE(action->IsFinished());
}

// --- Cover window -------------------------------------------------------------

TEST_F(LOSFireActionsTest, WithTheBeyondFlagTheAimLiesTwentyBeyondTheMiddleOfTheOpening) {
  CAITeam* team = TeamOf({4, 3, 2});
  CNavCell opening;
  // The middle of the opening is at x = 1, which is where the 1.0 in the expected aim comes from.
  opening.SetEnds(Vector3{0, 0, 0}, Vector3{2, 0, 0});
  CAITarget goal;
  goal.Reset();
  goal.cell = &opening;
  CAIPositionRecord slot;
  slot.facing = Vector3{1, 0, 0};
  // The move order's form: aim beyond, hold fire.
  CAITeamCoverWindowActionRequest request(team, goal, slot, false, true);
  CAIAction* made = Table().CreateByHash(CAITeamCoverWindowAction::ClassHash());
  ASSERT_NE(made, nullptr);
  auto* action = static_cast<CAITeamCoverWindowAction*>(made);
  action->InitFromRequest(request);
  action->GetRequest() = request;
  // The expected aim is built from this direction, so the test fixes the distance of 20 and its
  // sign, against the side direction, but not which way the side of a cell points.
  const Vector3 side = SegmentSideDirection(&opening);
  const Vector3 aim = action->AimPoint(team->GetLeaderSoldier());
  EXPECT_FLOAT_EQ(aim.x, 1.0f - 20.0f * side.x);
  EXPECT_FLOAT_EQ(aim.z, 0.0f - 20.0f * side.z);
  // Whatever the fire slot's direction.
  action->GetRequest().record.facing = Vector3{0, 0, -1};
  const Vector3 again = action->AimPoint(team->GetLeaderSoldier());
  EXPECT_FLOAT_EQ(again.x, aim.x);
  EXPECT_FLOAT_EQ(again.z, aim.z);
  CAIActionManager::DestroyAction(made);
}

TEST_F(LOSFireActionsTest, TheCoverWindowFlagsAreSavedAndUnknownFlagsRefused) {
  CAITarget goal;
  goal.Reset();
  CAIPositionRecord slot;
  CAITeamCoverWindowActionRequest written(nullptr, goal, slot, true, true);
  CBitBuffer buffer(4096);
  ASSERT_TRUE(written.Serialize(buffer, 4));
  const uint32_t end = buffer.GetPosition();
  CAITeamCoverWindowActionRequest read;
  CBitBuffer reader(buffer.Data(), (end + 7) / 8, false);
  ASSERT_TRUE(read.Serialize(reader, 5));
  EXPECT_EQ(read.options, CAITeamCoverWindowActionRequest::kOptionA | CAITeamCoverWindowActionRequest::kOptionB);
  // A flag word with a bit no option has is refused.
  buffer.SetPosition(end - 32);
  // The options are the last word written, so replacing the final 32 bits changes nothing else.
  // 0x4 is a lone bit that neither kOptionA nor kOptionB uses.
  buffer.WriteBits(0x4u, 32);
  CBitBuffer bad(buffer.Data(), (end + 7) / 8, false);
  CAITeamCoverWindowActionRequest refused;
  EXPECT_FALSE(refused.Serialize(bad, 5));
}

// --- Pre-bound --------------------------------------------------------------

TEST_F(LOSFireActionsTest, ThePreBoundSpotsLieOutFromTheWallAndBackFromTheCorner) {
  Vector3 first;
  Vector3 second;
  const Vector3 corner{10, 0, 5};
  const Vector3 along{1, 0, 0};
  const Vector3 side{0, 0, 1};
  // Here 0.5 is the distance from the wall and 0.8 the spacing. The second spot lies 0.5 back and
  // 0.5 out. The first stands behind it: two spacings back, 1.6, and one spacing further out, 0.5
  // + 0.8 = 1.3.
  AIPreBoundSpots(corner, along, side, 0.5f, 0.8f, first, second);
  EXPECT_FLOAT_EQ(first.x, 10.0f - 1.6f);
  EXPECT_FLOAT_EQ(first.z, 5.0f + 1.3f);
  EXPECT_FLOAT_EQ(second.x, 10.0f - 0.5f);
  EXPECT_FLOAT_EQ(second.z, 5.0f + 0.5f);
}

TEST_F(LOSFireActionsTest, APreBoundIsRefusedForAKindOneTargetOrOneThatKeepsTheSplit) {
  CAITeam* team = TeamOf({4, 3, 2});
  struct Case {
    int32_t kind;
    uint32_t flags;
  };
  for (const Case& c : {Case{1, 0}, Case{2, kTargetKeepBuddySplit}, Case{1, kTargetKeepBuddySplit},
                        // No wall end near the leader (no navigation).
                        Case{2, 0}}) {
    CAITarget target;
    target.Reset();
    target.kind = c.kind;
    target.flags |= c.flags;
    target.point = Vector3{20, 0, 0};
    EXPECT_FALSE(CAITeamPreBoundAction::CanPreBound(team, target)) << c.kind << " " << c.flags;
  }
  EXPECT_FALSE(CAITeamPreBoundAction::CanPreBound(nullptr, CAITarget{}));
}

TEST_F(LOSFireActionsTest, APreBoundWithoutACornerEndsAtStartAndTheTargetTeamFollowsTheIndex) {
  CAITeam* team = TeamOf({4, 3, 2});
  CAITarget goal;
  goal.Reset();
  CAITeamPreBoundActionRequest request(team, 0, goal);
  const CAIActionHandle handle = CAITeamPreBoundAction::Queue(request);
  CAIAction* action = Table().Find(handle);
  ASSERT_NE(action, nullptr);
  team->AddAction(handle, kChannelKindCode, nullptr, false);
  // Index -1 means the whole team, and 0 and 1 its buddy teams. Any index past those, or a null
  // action, gives null, so callers have to check the result.
  EXPECT_EQ(AIActionGetTargetTeam(action, -1), team);
  EXPECT_EQ(AIActionGetTargetTeam(action, 0), team->buddy_teams[0]);
  EXPECT_EQ(AIActionGetTargetTeam(action, 1), team->buddy_teams[1]);
  EXPECT_EQ(AIActionGetTargetTeam(action, 2), nullptr);
  EXPECT_EQ(AIActionGetTargetTeam(nullptr, 0), nullptr);
  action->Start();
  EXPECT_TRUE(action->IsFinished());
  EXPECT_TRUE(action->children.IsEmpty());
}

// --- Buddy-team swap -----------------------------------------------------------

TEST_F(LOSFireActionsTest, ASwapWithinOneWholeTeamSplitsItFirst) {
  CAITeam* team = TeamOf({4, 3, 2, 1});
  CAITarget goal;
  goal.Reset();
  goal.index = 0;
  // The partner handle is the team's own, which makes this a swap between its two halves. They
  // have to exist first, so the action splits the team itself and notes that in split_here.
  CAIBuddyTeamSwapActionRequest request(team, CActorHandle::FromActor(team), 1, goal);
  const CAIActionHandle handle = CAIBuddyTeamSwapAction::Queue(request);
  auto* action = static_cast<CAIBuddyTeamSwapAction*>(Table().Find(handle));
  ASSERT_NE(action, nullptr);
  team->AddAction(handle, kChannelKindCode, nullptr, false);
  // Both men are looked up before Start, while the team is whole, as the split may change how
  // members are found.
  CAISoldier* slot4 = team->FindMemberBySlot(4, false);
  CAISoldier* slot2 = team->FindMemberBySlot(2, false);
  ASSERT_NE(slot4, nullptr);
  ASSERT_NE(slot2, nullptr);
  action->Start();
  EXPECT_TRUE(action->IsFinished());
  EXPECT_TRUE(action->split_here);
  EXPECT_NE(team->team_flags & kTeamSplit, 0u);
  // Each point man's spot is where he stood; the marks are gone again.
  EXPECT_FLOAT_EQ(action->first_spot.x, 4.0f);
  EXPECT_FLOAT_EQ(action->second_spot.x, 2.0f);
  // The swap marks are used only while Start runs. If they stayed set, the men would still look
  // like part of a swap that is over.
  EXPECT_EQ(slot4->flag_b & CAIBuddyTeamSwapAction::kSwapMarks, 0u);
  EXPECT_EQ(slot2->flag_b & CAIBuddyTeamSwapAction::kSwapMarks, 0u);
}

TEST_F(LOSFireActionsTest, ASwapWithoutAPointManOrPartnerGivesNoOrder) {
  CAITeam* team = TeamOf({4, 3, 2});
  CAITarget goal;
  goal.Reset();
  goal.index = 0;
  // No partner team.
  CAIBuddyTeamSwapActionRequest lonely(team, 0, 1, goal);
  auto* first = static_cast<CAIBuddyTeamSwapAction*>(Table().Find(CAIBuddyTeamSwapAction::Queue(lonely)));
  ASSERT_NE(first, nullptr);
  first->Start();
  EXPECT_TRUE(first->IsFinished());
  EXPECT_EQ(team->team_flags & kTeamSplit, 0u);
  // Split, then the first buddy team's point man is taken out of its slot.
  ASSERT_TRUE(team->SplitIntoBuddyTeams(true));
  CAISoldier* point = team->buddy_teams[0]->FindMemberByOrderWord(3);
  ASSERT_NE(point, nullptr);
  point->order_word = 0;
  CAIBuddyTeamSwapActionRequest request(team, CActorHandle::FromActor(team), 1, goal);
  auto* second = static_cast<CAIBuddyTeamSwapAction*>(Table().Find(CAIBuddyTeamSwapAction::Queue(request)));
  ASSERT_NE(second, nullptr);
  // The record is reset so that its default kind of -1 can serve as proof: had the swap given a
  // move order, the kind would have changed.
  CAIManager::Get().last_move_order = CAIManager::MoveOrderRecord{};
  second->Start();
  EXPECT_TRUE(second->IsFinished());
  EXPECT_EQ(CAIManager::Get().last_move_order.kind, -1);
}

TEST_F(LOSFireActionsTest, TheSwapSavesItsPartnerWithItsValues) {
  CAITeam* team = TeamOf({4, 3, 2});
  CAITarget goal;
  goal.Reset();
  CAIBuddyTeamSwapActionRequest written(team, CActorHandle::FromActor(team), 1, goal);
  CBitBuffer buffer(4096);
  ASSERT_TRUE(written.Serialize(buffer, 4));
  const uint32_t end = buffer.GetPosition();
  CAIBuddyTeamSwapActionRequest read;
  CBitBuffer reader(buffer.Data(), (end + 7) / 8, false);
  ASSERT_TRUE(read.Serialize(reader, 5));
  EXPECT_EQ(read.other, written.other);
  EXPECT_EQ(read.value, 1u);
  // A stream cut short is refused.
  CBitBuffer short_reader(buffer.Data(), (end + 7) / 8 - 4, false);
  CAIBuddyTeamSwapActionRequest refused;
  EXPECT_FALSE(refused.Serialize(short_reader, 5));
}

// --- Drop ---------------------------------------------------------------------

TEST_F(LOSFireActionsTest, TheCarrierLetsGoOnceHisClipsHavePlayed) {
  CAISoldier& carrier = NewSoldier();
  CAISoldier& wounded = NewSoldier();
  // Carrying has two sides, and both are set by hand: the carrier's link to the unit and the
  // wounded man's own carried flag.
  carrier.linked_object = wounded.GetUnit();
  wounded.BeginCarried();
  ASSERT_TRUE(carrier.IsCarrying());
  CAISoldierDropActionRequest request(&carrier);
  const CAIActionHandle handle = CAISoldierDropAction::Queue(request);
  auto* action = static_cast<CAISoldierDropAction*>(Table().Find(handle));
  ASSERT_NE(action, nullptr);
  carrier.AddAction(handle, kChannelKindCode, nullptr, false);
  // The carried man is already noted when the action is queued, and by id, not by pointer.
  EXPECT_EQ(action->carried_id, CSerializable::GetId(wounded.GetUnit()));
  // The first update only queues the clips. The man is still held after it, since letting go waits
  // until the clip queue is empty.
  action->Update(0.1f);
  EXPECT_EQ(action->state, CAISoldierDropAction::kClipsQueued);
  EXPECT_TRUE(carrier.IsCarrying());
  // No character: its queue counts as empty at the next update.
  action->Update(0.1f);
  EXPECT_TRUE(action->IsFinished());
  EXPECT_FALSE(carrier.IsCarrying());
  EXPECT_EQ(wounded.flag_a & kSoldierCarried, 0u);
}

TEST_F(LOSFireActionsTest, ACarrierWhoGoesDownLetsGoOfNothing) {
  CAISoldier& carrier = NewSoldier();
  CAISoldier& wounded = NewSoldier();
  carrier.linked_object = wounded.GetUnit();
  wounded.BeginCarried();
  CAISoldierDropActionRequest request(&carrier);
  const CAIActionHandle handle = CAISoldierDropAction::Queue(request);
  auto* action = static_cast<CAISoldierDropAction*>(Table().Find(handle));
  ASSERT_NE(action, nullptr);
  carrier.AddAction(handle, kChannelKindCode, nullptr, false);
  action->Update(0.1f);
  // He goes down between the two updates, at the point where the second one would have let go.
  carrier.down = true;
  action->Update(0.1f);
  EXPECT_TRUE(action->IsFinished());
  // The action ends, but the link and the wounded man's flag both stay as they were, so the two
  // sides still agree.
  EXPECT_TRUE(carrier.IsCarrying());
  EXPECT_NE(wounded.flag_a & kSoldierCarried, 0u);
}

TEST_F(LOSFireActionsTest, TheDropsStateIsSavedAndAnUnknownStateRefused) {
  for (uint32_t state : {0u, 1u, 2u}) {
    CBitBuffer buffer(64);
    buffer.WriteBits(state, 32);
    // Four bytes hold exactly the one 32-bit state, which is all the action's own part reads.
    // States 0 and 1 are accepted and 2 is the first refused.
    CBitBuffer in(buffer.Data(), 4, false);
    CAIAction* made = Table().CreateByHash(CAISoldierDropAction::ClassHash());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(static_cast<CAISoldierDropAction*>(made)->SerializeOwn(in, 5), state <= 1) << state;
    CAIActionManager::DestroyAction(made);
  }
}

}  // namespace
