// The short orders of the AI manager: bad records and held teams change
// nothing, take cover merges a split team before it queues, the face order
// queues the turn, the grenade goes to the member of the slot with the
// target as its throw vector, the map, revive and place orders act on the
// soldiers they name.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "ai/actions/soldier_actions.h"
#include "ai/actions/team_actions.h"
#include "ai/actor_handle.h"
#include "ai/ai_team.h"
#include "ai/ai_test_support.h"
#include "cinematics/cinematic_manager.h"
#include "core/text/crc_string.h"
#include "net/game_order_messages.h"

namespace {

// Drives the AI manager's order handlers by calling them directly, then checks the integer each
// one returns and the unfinished actions left in the actor's lists. The fixture builds the team
// "Alpha" soldier by soldier, and orders address it by its name hash. Actions are held as handles
// and looked up in one shared table, whose used-slot count shows whether an order created
// something. State carries over between the calls of a test: an action queued by one order is
// still there for the next until something ends it, so the order of the steps matters.
constexpr uint32_t kDefault = CrcStringConst("DEFAULT");
constexpr uint32_t kShortOrdersAlpha = CrcStringConst("Alpha");
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

class ShortOrdersTest : public AITest {
 protected:
  void TearDown() override {
    // The cinematic manager is a shared object. Without this reset, a test that raises the count
    // would leave a cinematic running for the tests after it.
    CCinematicManager::Get().running_events = 0;
    AITest::TearDown();
  }
  CAIManager& AI() { return CAIManager::Get(); }
  CAISoldier& Soldier(Vector3 at = Vector3{0, 0, 0}) {
    CAISoldier& soldier = NewSoldier();
    soldier.GetUnit()->faction_hash = kDefault;
    soldier.GetUnit()->SetPosition(at);
    return soldier;
  }
  // The soldiers stand one unit apart along x, at 0, 1, 2 and so on. Slots are handed out from 4
  // downwards, so three soldiers hold 4, 3 and 2, and slot 1 stays empty.
  CAITeam* TeamOfSize(int n) {
    for (int i = 0; i < n; ++i)
      AI().AddSoldierToTeam(&Soldier(Vector3{static_cast<float>(i), 0, 0}), kShortOrdersAlpha, true, false, true);
    return AI().FindTeamByName(kShortOrdersAlpha);
  }
  // The classes of the unfinished actions the actor's lists hold.
  std::vector<std::string> Queued(const CAIActor& actor) {
    std::vector<std::string> names;
    for (int list = 0; list < CAIActor::kListCount; ++list) {
      for (const CAIActionHandle& handle : actor.List(list)) {
        // A handle may no longer lead to an action, and a finished action can still sit in a list.
        // Both are skipped, so a cancelled action counts as gone. Names come out list by list from
        // list 0, which matters when a test compares the whole vector.
        const CAIAction* action = Table().Find(handle);
        if (action != nullptr && !action->IsFinished()) names.emplace_back(action->GetClassName());
      }
    }
    return names;
  }
  GrenadeThrowOrderMessage Grenade(uint32_t slot, Vector3 target) {
    GrenadeThrowOrderMessage order;
    order.team = kShortOrdersAlpha;
    order.thrower_slot = slot;
    order.target = target;
    return order;
  }
};

TEST_F(ShortOrdersTest, ABadRecordAnswersThreeAndChangesNothing) {
  CAITeam* team = TeamOfSize(4);
  // Taken before the case array is built, because building the array is what issues the orders.
  const int used = Table().UsedSlotCount();
  const uint32_t nobody = CrcStringConst("Nobody");
  GrenadeThrowOrderMessage nan_grenade = Grenade(1, Vector3{kNaN, 0, 0});
  GrenadeThrowOrderMessage unknown_grenade = Grenade(1, Vector3{1, 0, 1});
  // Each grenade record has one fault only: this one has a finite target but no such team, the
  // other a real team but a NaN target.
  unknown_grenade.team = nobody;
  struct Case {
    const char* what;
    int answer;
  };
  // The initialisers run the orders from top to bottom, so all of them have been given before the
  // first check. The checks after the loop therefore cover their combined effect, not one order at
  // a time.
  const Case cases[] = {
      {"take cover, buddy 2", AI().OnTakeCoverOrder(kShortOrdersAlpha, 2)},
      {"take cover, buddy -2", AI().OnTakeCoverOrder(kShortOrdersAlpha, -2)},
      {"take cover, no team", AI().OnTakeCoverOrder(nobody, -1)},
      {"face, NaN", AI().OnFaceOrder(kShortOrdersAlpha, Vector3{kNaN, 0, 1})},
      {"face, infinite", AI().OnFaceOrder(kShortOrdersAlpha, Vector3{0, std::numeric_limits<float>::infinity(), 1})},
      {"face, no team", AI().OnFaceOrder(nobody, Vector3{0, 0, 1})},
      {"cancel, buddy 3", AI().OnCancelOrder(kShortOrdersAlpha, 3, nullptr)},
      {"cancel, no team", AI().OnCancelOrder(nobody, -1, nullptr)},
      {"halt, no team", AI().OnHaltOrder(nobody)},
      {"reload, no team", AI().OnReloadOrder(nobody)},
      {"grenade, NaN", AI().OnGrenadeOrder(nan_grenade)},
      {"grenade, no team", AI().OnGrenadeOrder(unknown_grenade)},
      {"place, NaN facing", AI().OnPlaceTeam(kShortOrdersAlpha, Vector3{0, 0, 0}, Vector3{kNaN, 0, 0})},
  };
  for (const Case& c : cases) EXPECT_EQ(c.answer, 3) << c.what;
  // Orders that are carried out can answer 3 as well, so the answer alone does not show a refusal.
  // The unchanged slot count and the empty lists do.
  EXPECT_EQ(Table().UsedSlotCount(), used);
  EXPECT_TRUE(Queued(*team).empty());
  EXPECT_EQ(team->team_flags & kTeamSplit, 0u);
}

TEST_F(ShortOrdersTest, AHeldTeamAnswersFourAndKeepsItsActions) {
  CAITeam* team = TeamOfSize(4);
  CAIActionHandle probe;
  QueueProbe(*team, &probe);
  team->AddAction(probe, kChannelTeam, nullptr, false);
  ASSERT_EQ(Queued(*team).size(), 1u);
  // A cinematic holds a fire team without flag bit 9.
  team->team_flags &= ~uint32_t{kTeamFlag9};
  GrenadeThrowOrderMessage grenade = Grenade(1, Vector3{5, 0, 5});
  struct Case {
    const char* what;
    int answer;
  };
  // The count of running cinematics is raised only further down. These four calls meet the cleared
  // flag bit alone.
  const Case cases[] = {
      {"take cover", AI().OnTakeCoverOrder(kShortOrdersAlpha, -1)},
      {"face", AI().OnFaceOrder(kShortOrdersAlpha, Vector3{0, 0, 1})},
      {"cancel", AI().OnCancelOrder(kShortOrdersAlpha, -1, nullptr)},
      {"grenade", AI().OnGrenadeOrder(grenade)},
  };
  for (const Case& c : cases) EXPECT_EQ(c.answer, 4) << c.what;
  // An exact match on one name shows both that the probe survived and that no order added an
  // action beside it.
  EXPECT_EQ(Queued(*team), (std::vector<std::string>{"TestProbeAction"}));
  // The reload order finishes what runs before it asks whether the team is
  // held; it queues nothing.
  const int used = Table().UsedSlotCount();
  EXPECT_EQ(AI().OnReloadOrder(kShortOrdersAlpha), 4);
  EXPECT_TRUE(Queued(*team).empty());
  // The finished probe still counts as a used slot here, so an equal count means the reload order
  // created nothing.
  EXPECT_EQ(Table().UsedSlotCount(), used);
  // The reload order finished the first probe, so a new one is needed to show that the next
  // refusal leaves running actions alone.
  QueueProbe(*team, &probe);
  team->AddAction(probe, kChannelTeam, nullptr, false);
  team->team_flags |= kTeamFlag9;
  // A running cinematic holds take cover too.
  CCinematicManager::Get().running_events = 1;
  EXPECT_EQ(AI().OnTakeCoverOrder(kShortOrdersAlpha, -1), 4);
  EXPECT_EQ(Queued(*team), (std::vector<std::string>{"TestProbeAction"}));
}

TEST_F(ShortOrdersTest, TakeCoverOnASplitTeamMergesThenQueuesOneAction) {
  CAITeam* team = TeamOfSize(4);
  ASSERT_TRUE(team->SplitIntoBuddyTeams(true));
  EXPECT_EQ(AI().OnTakeCoverOrder(kShortOrdersAlpha, -1), 3);
  EXPECT_EQ(team->team_flags & kTeamSplit, 0u);
  // All four soldiers are back in the fire team, so the merge lost nobody from either half.
  EXPECT_EQ(team->CountMembers(false), 4);
  EXPECT_EQ(Queued(*team), (std::vector<std::string>{"CAITeamTakeCoverAction"}));
  EXPECT_TRUE(Queued(*team->buddy_teams[0]).empty());
  // The spoken answer is recorded in last_move_order for a take-cover order too.
  EXPECT_EQ(AI().last_move_order.voice_event, 0x5D8E2787u);
  // While the fire team takes cover, which no order cancels, a buddy
  // team's order is refused.
  ASSERT_TRUE(team->SplitIntoBuddyTeams(true));
  EXPECT_EQ(AI().OnTakeCoverOrder(kShortOrdersAlpha, 1), 3);
  // The refused order also answered 3. Only the empty list of this half tells it from the accepted
  // one below.
  EXPECT_TRUE(Queued(*team->buddy_teams[1]).empty());
  // Once it is over, a buddy team's order goes to that half.
  ASSERT_TRUE(team->CancelActions(false, nullptr, false, 0, 0));
  EXPECT_EQ(AI().OnTakeCoverOrder(kShortOrdersAlpha, 1), 3);
  // Argument 1 picks buddy_teams[1], while -1 in the earlier calls addressed the whole team.
  EXPECT_EQ(Queued(*team->buddy_teams[1]), (std::vector<std::string>{"CAITeamTakeCoverAction"}));
}

TEST_F(ShortOrdersTest, FaceQueuesTheTurnTowardsAPointAlongTheDirection) {
  CAITeam* team = TeamOfSize(3);
  EXPECT_EQ(AI().OnFaceOrder(kShortOrdersAlpha, Vector3{0, 0, 1}), 3);
  ASSERT_EQ(Queued(*team), (std::vector<std::string>{"CAITeamTurnAction"}));
  const CAIAction* action = Table().Find(team->GetListHead(0));
  ASSERT_NE(action, nullptr);
  // The cast relies on the class name asserted above; the table hands out only the base type.
  const auto* turn = static_cast<const CAITeamTurnAction*>(action);
  const Vector3 centre = team->GetCentroid();
  EXPECT_FLOAT_EQ(turn->GetRequest().point.x, centre.x);
  // The direction has length 1, yet the point lies more than 10 units ahead of the centroid. With
  // no x part in the direction, the point keeps the centroid's x.
  EXPECT_GT(turn->GetRequest().point.z, centre.z + 10.0f);
  // Cancel and halt: the halt is queued by the cancel, the halt order only
  // ends what runs.
  EXPECT_EQ(AI().OnCancelOrder(kShortOrdersAlpha, -1, nullptr), 3);
  const std::vector<std::string> after_cancel = Queued(*team);
  // Looks only for the halt among the names, so other unfinished actions would not fail the check.
  EXPECT_NE(std::find(after_cancel.begin(), after_cancel.end(), "CAITeamHaltAction"), after_cancel.end());
  EXPECT_EQ(AI().OnHaltOrder(kShortOrdersAlpha), 3);
  EXPECT_TRUE(Queued(*team).empty());
  EXPECT_EQ(AI().OnReloadOrder(kShortOrdersAlpha), 4);
  // Answer 4 also came back from the held team, where nothing was queued. The list shows that this
  // time the reload was.
  EXPECT_EQ(Queued(*team), (std::vector<std::string>{"CAITeamReloadAction"}));
}

TEST_F(ShortOrdersTest, AGrenadeGoesToTheSlotsMemberAsAThrowVector) {
  CAITeam* team = TeamOfSize(3);
  const int used = Table().UsedSlotCount();
  // Slots 4, 3 and 2 are held: slot 1 is empty.
  GrenadeThrowOrderMessage empty = Grenade(1, Vector3{5, 0, 5});
  EXPECT_EQ(AI().OnGrenadeOrder(empty), 3);
  EXPECT_EQ(Table().UsedSlotCount(), used);
  CAISoldier* thrower = team->FindMemberBySlot(3, true);
  ASSERT_NE(thrower, nullptr);
  // Setting the field directly keeps the soldier in its team and in slot 3. Going down through
  // SetHealthState would take it out, and the order would then meet an empty slot instead of a
  // downed thrower.
  thrower->down = true;
  GrenadeThrowOrderMessage to_downed = Grenade(3, Vector3{5, 0, 5});
  EXPECT_EQ(AI().OnGrenadeOrder(to_downed), 3);
  EXPECT_EQ(Table().UsedSlotCount(), used);
  thrower->down = false;
  const Vector3 from = thrower->GetPosition();
  GrenadeThrowOrderMessage order = Grenade(3, Vector3{from.x + 4.0f, 1.0f, from.z + 3.0f});
  order.grenade_type = 1;
  EXPECT_EQ(AI().OnGrenadeOrder(order), 3);
  ASSERT_EQ(Queued(*thrower), (std::vector<std::string>{"CAISoldierGrenadeAction"}));
  const CAIAction* action = nullptr;
  // The test does not assume which list the throw went to. It takes the head of the first list
  // that holds anything.
  for (int list = 0; list < CAIActor::kListCount && action == nullptr; ++list)
    if (!thrower->List(list).IsEmpty()) action = Table().Find(thrower->GetListHead(list));
  ASSERT_NE(action, nullptr);
  const auto& request = static_cast<const CAISoldierGrenadeAction*>(action)->GetRequest();
  // The request holds the target relative to the thrower: (from.x + 4) - from.x gives 4, and z
  // gives 3 in the same way. The height is relative too, so 1 becomes 1 - from.y.
  EXPECT_FLOAT_EQ(request.target.x, 4.0f);
  EXPECT_FLOAT_EQ(request.target.y, 1.0f - from.y);
  EXPECT_FLOAT_EQ(request.target.z, 3.0f);
  EXPECT_EQ(request.grenade_kind, 1);
}

TEST_F(ShortOrdersTest, TheMapOrderOpensAndPutsAwayEvenWithoutATeam) {
  CAISoldier& alone = Soldier();
  // Putting away a map that is not out queues nothing. The answer is 4 in every call of this test,
  // even for a null unit, so the lists carry the real check.
  EXPECT_EQ(AI().OnSoldierMap(alone.GetUnit(), false), 4);
  EXPECT_TRUE(Queued(alone).empty());
  EXPECT_EQ(AI().OnSoldierMap(alone.GetUnit(), true), 4);
  EXPECT_EQ(Queued(alone), (std::vector<std::string>{"CAISoldierMapAction"}));
  EXPECT_EQ(AI().OnSoldierMap(alone.GetUnit(), false), 4);
  EXPECT_TRUE(Queued(alone).empty());
  EXPECT_EQ(AI().OnSoldierMap(nullptr, true), 4);
}

TEST_F(ShortOrdersTest, ReviveStandsTheDownedUpAndLeavesTheAbleAlone) {
  CAITeam* team = TeamOfSize(3);
  CAISoldier* downed = team->FindMemberBySlot(3, false);
  ASSERT_NE(downed, nullptr);
  const uint32_t before = AI().ComputeChecksum();
  EXPECT_EQ(AI().OnReviveTeam(kShortOrdersAlpha), 4);
  // Nobody is down yet, so the revive must leave the manager's checksum exactly as it was.
  EXPECT_EQ(AI().ComputeChecksum(), before);
  // Down, still listed in its team.
  downed->ApplyCharacterHealthState(2);
  ASSERT_TRUE(downed->IsDown());
  EXPECT_EQ(AI().OnReviveTeam(kShortOrdersAlpha), 4);
  EXPECT_FALSE(downed->IsIncapacitated());
  EXPECT_EQ(downed->health_state, 0);
}

TEST_F(ShortOrdersTest, ReviveReachesASoldierThatLeftItsTeamWhenItWentDown) {
  CAITeam* team = TeamOfSize(3);
  const uint32_t handle = CActorHandle::FromActor(team);
  CAISoldier* downed = team->FindMemberBySlot(3, false);
  ASSERT_NE(downed, nullptr);
  // Going down takes the soldier out of its team into the unassigned units.
  downed->SetHealthState(2, nullptr, false, 7);
  ASSERT_TRUE(downed->IsDown());
  ASSERT_EQ(downed->GetTeam(), nullptr);
  ASSERT_EQ(team->members.Find(downed->GetUnit()), nullptr);
  EXPECT_EQ(downed->former_team_handle, handle);
  // With no team handle and no entry in the member list, the former team's handle is what still
  // ties the soldier to Alpha.
  EXPECT_TRUE(downed->BelongsTo(team));
  // Another team's revive does not reach it.
  AI().AddSoldierToTeam(&Soldier(Vector3{9, 0, 0}), CrcStringConst("Bravo"), true, false, true);
  EXPECT_EQ(AI().OnReviveTeam(CrcStringConst("Bravo")), 4);
  // Bravo exists and its revive answers 4 like Alpha's, so only the soldier's state shows that it
  // was passed over.
  EXPECT_TRUE(downed->IsDown());
  EXPECT_EQ(AI().OnReviveTeam(kShortOrdersAlpha), 4);
  EXPECT_FALSE(downed->IsIncapacitated());
  // It has its team's handle again and rejoins it once near.
  EXPECT_EQ(downed->GetTeam(), team);
  // The former handle is cleared once the team handle is back, so the two are not both set.
  EXPECT_EQ(downed->former_team_handle, 0u);
  EXPECT_NE(downed->flag_a & kSoldierRejoin, 0u);
}

TEST_F(ShortOrdersTest, AClaimIsClearedForTheAbleSoldiersThatAttendToTheCharacter) {
  CAISoldier& casualty = Soldier();
  CAISoldier& medic = Soldier(Vector3{1, 0, 0});
  CAISoldier& downed = Soldier(Vector3{2, 0, 0});
  CAISoldier& other = Soldier(Vector3{3, 0, 0});
  for (CAISoldier* soldier : {&casualty, &medic, &downed, &other}) AI().AddUnassignedUnit(soldier->GetUnit());
  // A claim holds the id of the casualty's unit, not of its soldier object.
  const uint32_t id = CSerializable::GetId(casualty.GetUnit());
  medic.claim_id = id;
  downed.claim_id = id;
  other.claim_id = id + 1;
  downed.ApplyCharacterHealthState(2);
  // The answer is the number of claims cleared. Medic and downed both hold this id, but downed is
  // not able and keeps its claim, and other holds id + 1, so the result is 1.
  EXPECT_EQ(AI().ClearSoldierClaim(casualty.GetUnit()), 1);
  EXPECT_EQ(medic.claim_id, 0u);
  EXPECT_EQ(downed.claim_id, id);
  EXPECT_EQ(other.claim_id, id + 1);
  EXPECT_EQ(AI().ClearSoldierClaim(nullptr), 0);
}

TEST_F(ShortOrdersTest, PlaceTeamPlacesAtMostFiveAndTheRestStay) {
  CAITeam* team = TeamOfSize(5);
  // A sixth soldier of the team stands among the unassigned units.
  CAISoldier& sixth = Soldier(Vector3{50, 0, 50});
  AI().AddUnassignedUnit(sixth.GetUnit());
  // The sixth soldier carries the team's handle without being in its member list, so it belongs to
  // the team but must not be placed.
  sixth.SetTeamHandle(CActorHandle::FromActor(team));
  EXPECT_EQ(AI().OnPlaceTeam(kShortOrdersAlpha, Vector3{20, 0, 20}, Vector3{1, 0, 0}), 4);
  int placed = 0;
  team->ForEachMemberSoldier([&placed](CAIActor* member) {
    const float yaw = static_cast<CAISoldier*>(member)->body_yaw;
    // Facing (1, 0, 0) is a yaw of pi/2, about 1.5707964. An unplaced soldier such as the sixth
    // keeps yaw 0, so the turned yaw marks the placed ones, and each match adds 1.
    placed += std::fabs(yaw - 1.5707964f) < 1e-5f;
  });
  EXPECT_EQ(placed, 5);
  EXPECT_EQ(sixth.GetPosition().x, 50.0f);
  EXPECT_EQ(sixth.GetPosition().z, 50.0f);
  EXPECT_EQ(sixth.body_yaw, 0.0f);
}

}  // namespace
