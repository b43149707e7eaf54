// The soldier enter and exit vehicle action on the sample level "outpost"
// with its jeep (its back left seat "LB_enter" / "LB_exit"): a get-in at
// once is put at the seat, sits and joins the crew; a get-out waits half a
// second, plays its clip and leaves the crew; a seat the vehicle lacks ends
// the action at once; a vehicle the registry does not know takes nobody
// on; the last of a group sets its trigger and turns the doors, once; the
// saved share reads back into a factory-made action.
#include <gtest/gtest.h>

#include <cmath>

#include "ai/actions/action_geometry.h"
#include "ai/actions/sample_delta_team.h"
#include "ai/actions/soldier_enter_exit_vehicle_action.h"
#include "cinematics/vehicle_enter_exit_cinematic.h"
#include "core/serial/bit_buffer.h"
#include "physics/vehicle.h"
#include "render/scene_node.h"
#include "script/manual_trigger.h"

namespace {

constexpr uint32_t kSeatJeep = CrcStringConst("jeep");
constexpr uint32_t kSeatEnter = CrcStringConst("LB_enter");
constexpr uint32_t kSeatExit = CrcStringConst("LB_exit");
constexpr uint32_t kSeatTrigger = CrcStringConst("seat_test_done");

using Action = CAISoldierEnterExitVehicleAction;

class SoldierEnterExitVehicleActionTest : public SampleDeltaTeamTest {
 protected:
  void SetUp() override {
    SampleDeltaTeamTest::SetUp();
    team = EnterOutpostWithTeamInYard();
    if (team == nullptr) return;
    QuietenSenses(team);
    HoldOthersFromSelfPreservation(team);
    first = team->FindMemberBySlot(1, false);
    second = team->FindMemberBySlot(2, false);
    CGameObject* object = CWorldRegistry::Get().FindVehicle(kSeatJeep);
    jeep = object != nullptr && object->IsType(kTypeCVehicle) ? static_cast<CVehicle*>(object) : nullptr;
  }
  Action* Queue(CAISoldier* soldier, uint32_t seat, bool enter, bool immediate, uint32_t group = 0,
                uint32_t vehicle = kSeatJeep) {
    CAISoldierEnterExitVehicleActionRequest request(soldier, vehicle, seat, 0, 0, enter, kSeatTrigger, group,
                                                    immediate);
    soldier->CancelActions(false, nullptr, false, 0, kFinishInterrupted);
    const CAIActionHandle handle = Action::Queue(request);
    soldier->AddAction(handle, kChannelKindCode, nullptr, false);
    return static_cast<Action*>(CAIActionManager::Get().Find(handle));
  }
  CHuman* Body(CAISoldier* soldier) { return static_cast<CHuman*>(soldier->GetUnit()); }
  // Frames while the soldier still runs the action (at most `limit`).
  int RunSeat(CAISoldier* soldier, int limit = 300) { return RunWhile<Action>(soldier, limit); }
  Vector3 Locator(uint32_t hash) {
    VornObject* node = jeep->FindPart(hash);
    return node != nullptr ? Vector3{node->world.m[12], node->world.m[13], node->world.m[14]} : Vector3{};
  }
  CAITeam* team = nullptr;
  CAISoldier* first = nullptr;
  CAISoldier* second = nullptr;
  CVehicle* jeep = nullptr;
};

TEST_F(SoldierEnterExitVehicleActionTest, AGetInAtOnceSitsAtTheSeatAndJoinsTheCrewThenAGetOutLeavesIt) {
  ASSERT_NE(first, nullptr);
  ASSERT_NE(jeep, nullptr);
  CTrigger trigger = CManualTrigger::Create(false, true, kSeatTrigger);
  Action* in = Queue(first, kSeatEnter, true, true);
  ASSERT_NE(in, nullptr);
  EXPECT_TRUE(Body(first)->IsEnteringVehicle());
  EXPECT_TRUE(in->HasFlag(kActionNoCancel));
  EXPECT_LT(RunSeat(first), 300) << LogText();
  EXPECT_FALSE(Body(first)->IsEnteringVehicle());
  EXPECT_TRUE(Body(first)->IsSeatedInVehicle());
  EXPECT_TRUE(jeep->HasPassenger(first->GetUnit()));
  EXPECT_EQ(Body(first)->VehicleNameHash(), kSeatJeep);
  const Vector3 seat = Locator(kSeatEnter);
  EXPECT_LT(AIHorizontalDistance(Body(first)->GetPosition(), seat), 0.3f);
  bool value = false;
  ASSERT_TRUE(CManualTrigger::GetValueByName(kSeatTrigger, value));
  EXPECT_TRUE(value);
  EXPECT_EQ(Logged("state 1 -> 4"), 1u) << LogText();
  EXPECT_EQ(Logged("state 4 -> 5"), 1u) << LogText();
  EXPECT_EQ(Logged("joins the crew of 0x"), 1u) << LogText();
  // Out again by the left back exit: half a second's wait, the clip, off
  // the crew and on foot.
  CManualTrigger::SetByName(kSeatTrigger, false, 0);
  Action* out = Queue(first, kSeatExit, false, false);
  ASSERT_NE(out, nullptr);
  EXPECT_TRUE(Body(first)->IsExitingVehicle());
  int frames = 0;
  while (out->state != Action::kExitDelay && frames < 10) {
    Frame(33);
    ++frames;
  }
  ASSERT_EQ(out->state, Action::kExitDelay) << LogText();
  EXPECT_LE(out->timer, Action::kShortExitDelay);
  // The wait runs down by the frame's time and ends on the frame that takes
  // it below 0.
  float step = 0.0f;
  float last = out->timer;
  for (frames = 0; out->state == Action::kExitDelay && frames < 100; ++frames) {
    Frame(33);
    if (out->state == Action::kExitDelay) {
      step = last - out->timer;
      last = out->timer;
    }
  }
  EXPECT_GT(step, 0.0f);
  EXPECT_GE(last, 0.0f);
  EXPECT_LT(last, step + 1e-4f);
  EXPECT_NEAR(static_cast<float>(frames) * step, Action::kShortExitDelay, 2.0f * step);
  EXPECT_LT(RunSeat(first), 300) << LogText();
  EXPECT_FALSE(Body(first)->IsExitingVehicle());
  EXPECT_FALSE(Body(first)->IsSeatedInVehicle());
  EXPECT_FALSE(jeep->HasPassenger(first->GetUnit()));
  EXPECT_EQ(Logged("leaves the crew of 0x"), 1u) << LogText();
  EXPECT_EQ(Logged("state 3 -> 6"), 1u) << LogText();
  ASSERT_TRUE(CManualTrigger::GetValueByName(kSeatTrigger, value));
  EXPECT_TRUE(value);
  EXPECT_LT(AIHorizontalDistance(Body(first)->GetPosition(), Locator(kSeatExit)), 1.0f);
}

TEST_F(SoldierEnterExitVehicleActionTest, AnyOtherExitWaitsADrawBelowOneSecond) {
  ASSERT_NE(first, nullptr);
  Action* out = Queue(first, CrcStringConst("RB_exit"), false, false);
  ASSERT_NE(out, nullptr);
  out->Start();
  ASSERT_TRUE(out->Update(0.0f));
  ASSERT_TRUE(out->Update(0.0f));
  ASSERT_EQ(out->state, Action::kExitDelay);
  EXPECT_GE(out->timer, 0.0f);
  EXPECT_LT(out->timer, 1.0f);
  out->CAIAction::Finish(kFinishInterrupted);
}

TEST_F(SoldierEnterExitVehicleActionTest, ASeatTheVehicleLacksEndsTheGetInAtOnce) {
  ASSERT_NE(first, nullptr);
  ASSERT_NE(jeep, nullptr);
  // The jeep has no right back locator.
  Action* in = Queue(first, CrcStringConst("RB_enter"), true, false);
  ASSERT_NE(in, nullptr);
  in->Start();
  EXPECT_TRUE(in->Update(0.033f)) << LogText();   // 0 -> 1
  EXPECT_EQ(in->state, Action::kBegin);
  EXPECT_FALSE(in->Update(0.033f)) << LogText();  // 1: no locator
  EXPECT_TRUE(in->IsFinished());
  EXPECT_FALSE(Body(first)->IsEnteringVehicle());
  EXPECT_FALSE(jeep->HasPassenger(first->GetUnit()));
  EXPECT_EQ(Logged("has no locator"), 1u) << LogText();
}

TEST_F(SoldierEnterExitVehicleActionTest, AVehicleTheRegistryDoesNotKnowTakesNobodyOn) {
  ASSERT_NE(first, nullptr);
  // A seat change needs no locator: the action runs through, but no vehicle
  // takes the soldier on.
  Action* in = Queue(first, 0x393F2CD2u, true, false, 0, CrcStringConst("no_such_vehicle"));
  ASSERT_NE(in, nullptr);
  EXPECT_LT(RunSeat(first), 300) << LogText();
  EXPECT_EQ(first->linked_object, nullptr);
  EXPECT_FALSE(Body(first)->IsEnteringVehicle());
  EXPECT_EQ(Logged("joins the crew"), 0u) << LogText();
}

TEST_F(SoldierEnterExitVehicleActionTest, TheLastOfTheFireTeamSetsTheTriggerAndTurnsTheDoorsOnce) {
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  CTrigger trigger = CManualTrigger::Create(false, true, kSeatTrigger);
  Action* a = Queue(first, kSeatEnter, true, true, Action::kFireTeamGroup);
  Action* b = Queue(second, kSeatEnter, true, false, Action::kFireTeamGroup);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  // While they get in, the fire team does not react to fire.
  Frame(33);
  Frame(33);
  EXPECT_NE(team->team_flags & kTeamNoFireReaction, 0u);
  // The first sits at once; the second still walks and climbs in.
  EXPECT_LT(RunSeat(first), 300) << LogText();
  bool value = true;
  ASSERT_TRUE(CManualTrigger::GetValueByName(kSeatTrigger, value));
  EXPECT_FALSE(value) << LogText();
  EXPECT_EQ(Logged("the doors of 0x"), 0u) << LogText();
  EXPECT_TRUE(Body(second)->IsEnteringVehicle());
  EXPECT_LT(RunSeat(second, 600), 600) << LogText();
  ASSERT_TRUE(CManualTrigger::GetValueByName(kSeatTrigger, value));
  EXPECT_TRUE(value) << LogText();
  EXPECT_EQ(Logged("the doors of 0x"), 1u) << LogText();
  EXPECT_EQ(Logged("vehicle seat: trigger 0x"), 1u) << LogText();
  EXPECT_EQ(team->team_flags & kTeamNoFireReaction, 0u);
  EXPECT_TRUE(jeep->HasPassenger(second->GetUnit())) << LogText();
}

// Two members that climb in together: each clip's ride clears the entering
// flag before either action ends, yet the team's trigger and doors still
// turn once, on the last finish.
TEST_F(SoldierEnterExitVehicleActionTest, MembersWhoSitInTheSameFrameSetTheTriggerAndTurnTheDoorsOnce) {
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  CTrigger trigger = CManualTrigger::Create(false, true, kSeatTrigger);
  Action* a = Queue(first, kSeatEnter, true, true, Action::kFireTeamGroup);
  Action* b = Queue(second, kSeatEnter, true, true, Action::kFireTeamGroup);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  int frames = 0;
  while (frames < 300 && (Logged("done (0) in state 5") < 2u)) {
    Frame(33);
    ++frames;
  }
  ASSERT_LT(frames, 300) << LogText();
  EXPECT_FALSE(Body(first)->IsEnteringVehicle());
  EXPECT_FALSE(Body(second)->IsEnteringVehicle());
  bool value = false;
  ASSERT_TRUE(CManualTrigger::GetValueByName(kSeatTrigger, value));
  EXPECT_TRUE(value) << LogText();
  EXPECT_EQ(Logged("vehicle seat: trigger 0x"), 1u) << LogText();
  EXPECT_EQ(Logged("the doors of 0x"), 1u) << LogText();
  EXPECT_TRUE(jeep->HasPassenger(first->GetUnit()));
  EXPECT_TRUE(jeep->HasPassenger(second->GetUnit()));
}

TEST_F(SoldierEnterExitVehicleActionTest, TheCinematicQueuesTheActionForTheWholeTeam) {
  ASSERT_NE(team, nullptr);
  const std::vector<CVehicleEnterExitCinematic::Started> started =
      CVehicleEnterExitCinematic::StartForTeam(kSampleDelta, kSeatJeep, true, false, kSeatTrigger, false, true);
  ASSERT_EQ(started.size(), 4u);
  uint32_t seats[4];
  Action::TeamSeats(true, false, seats);
  for (size_t i = 0; i < started.size(); ++i) {
    auto* action = static_cast<Action*>(CAIActionManager::Get().Find(started[i].action));
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->GetRequest().seat, seats[i]);
    EXPECT_EQ(action->GetRequest().group, Action::kFireTeamGroup);
    EXPECT_TRUE(action->GetRequest().enter);
    EXPECT_TRUE(action->GetRequest().immediate);
  }
  EXPECT_TRUE(CVehicleEnterExitCinematic::StartForTeam(CrcStringConst("no_team"), kSeatJeep, true, false, 0, false,
                                                        false)
                  .empty());
}

TEST_F(SoldierEnterExitVehicleActionTest, TheSavedShareReadsBackAndBadValuesAreRefused) {
  ASSERT_NE(first, nullptr);
  CAIActionManager& table = CAIActionManager::Get();
  Action* action = Queue(first, kSeatExit, false, true, Action::kFireTeamGroup);
  ASSERT_NE(action, nullptr);
  action->GetRequest().locomotion = 3;
  action->state = Action::kExitDelay;
  action->timer = 0.25f;
  action->path_child = CAIActionHandle{9, 77};
  action->saved_script_state = 0;
  CAIAction* copy = table.CreateByHash(Action::ClassHash());
  ASSERT_NE(copy, nullptr);
  uint32_t own_share_end = 0;
  for (int pass = 0; pass <= 4; pass += 2) {
    CBitBuffer buffer(8192);
    ASSERT_TRUE(action->Serialize(buffer, pass)) << pass;
    const uint32_t end = buffer.GetPosition();
    CBitBuffer reader(buffer.Data(), (end + 7) / 8, false);
    ASSERT_TRUE(copy->Serialize(reader, pass + 1)) << pass;
    if (pass == 4) {
      own_share_end = end;
      CBitBuffer short_reader(buffer.Data(), (end - 40) / 8, false);
      CAIAction* cut = table.CreateByHash(Action::ClassHash());
      EXPECT_FALSE(cut->Serialize(short_reader, 5));
      CAIActionManager::DestroyAction(cut);
    }
  }
  const auto* read = static_cast<const Action*>(copy);
  EXPECT_EQ(read->state, Action::kExitDelay);
  EXPECT_FLOAT_EQ(read->timer, 0.25f);
  EXPECT_EQ(read->path_child, (CAIActionHandle{9, 77}));
  EXPECT_EQ(read->saved_script_state, 0);
  EXPECT_EQ(read->GetRequest().vehicle, kSeatJeep);
  EXPECT_EQ(read->GetRequest().seat, kSeatExit);
  EXPECT_EQ(read->GetRequest().locomotion, 3);
  EXPECT_EQ(read->GetRequest().cinematic, 0u);
  EXPECT_FALSE(read->GetRequest().enter);
  EXPECT_EQ(read->GetRequest().trigger, kSeatTrigger);
  EXPECT_EQ(read->GetRequest().group, Action::kFireTeamGroup);
  EXPECT_TRUE(read->GetRequest().immediate);
  EXPECT_GT(own_share_end, 0u);
  // A state beyond 6 and a timer that is no number are refused.
  for (const bool bad_state : {true, false}) {
    action->state = bad_state ? 7u : Action::kExitDelay;
    action->timer = bad_state ? 0.25f : std::nanf("");
    CBitBuffer buffer(8192);
    ASSERT_TRUE(action->Serialize(buffer, 4));
    CBitBuffer reader(buffer.Data(), (buffer.GetPosition() + 7) / 8, false);
    CAIAction* bad = table.CreateByHash(Action::ClassHash());
    EXPECT_FALSE(bad->Serialize(reader, 5)) << bad_state;
    CAIActionManager::DestroyAction(bad);
  }
  action->state = Action::kExitDelay;
  action->timer = 0.25f;
  CAIActionManager::DestroyAction(copy);
}

}  // namespace

namespace {

// A change of seat inside the range's armoured vehicle, whose turret is
// turned away: the get-in swings the turret back along the hull and then
// goes on to its clip, though nothing marks the swing done on the vehicle.
class SeatChangeInTurretVehicleTest : public SampleDeltaTeamTest {};

TEST_F(SeatChangeInTurretVehicleTest, TheGetInGoesOnOnceTheTurretLiesAlongTheHull) {
  StartUp();
  EnterGame("range");
  CAISoldier* soldier = AlphaMember(1);
  ASSERT_NE(soldier, nullptr);
  CGameObject* object = CWorldRegistry::Get().FindVehicle(CrcStringConst("apc"));
  ASSERT_TRUE(object != nullptr && object->IsType(kTypeCVehicle));
  auto* apc = static_cast<CVehicle*>(object);
  ASSERT_TRUE(apc->HasTurretNode());
  // The turret turned off the hull's axis.
  const Vector3 side{apc->world.m[8], 0.0f, apc->world.m[10]};
  apc->AimTurret(side);
  for (int frame = 0; frame < 60 && apc->IsTurretTurning(); ++frame) Frame(33);
  ASSERT_FALSE(apc->IsTurretTurning());
  soldier->linked_object = apc;
  constexpr uint32_t kDriverToGunner = 0x393F2CD2u;
  ASSERT_EQ(Action::GetLocatorHash(kDriverToGunner), 0u);
  CAISoldierEnterExitVehicleActionRequest request(soldier, CrcStringConst("apc"), kDriverToGunner, 0, 0, true, 0,
                                                  0, false);
  soldier->CancelActions(false, nullptr, false, 0, kFinishInterrupted);
  const CAIActionHandle handle = Action::Queue(request);
  soldier->AddAction(handle, kChannelKindCode, nullptr, false);
  auto* seat = static_cast<Action*>(CAIActionManager::Get().Find(handle));
  ASSERT_NE(seat, nullptr);
  bool waited_for_turret = false;
  int frames = 0;
  for (; frames < 300 && !seat->IsFinished() && seat->state != Action::kWaitToSit; ++frames) {
    Frame(33);
    if (seat->state == Action::kGetIn && apc->IsTurretTurning()) waited_for_turret = true;
  }
  EXPECT_TRUE(waited_for_turret) << LogText();
  EXPECT_LT(frames, 300) << "the get-in stayed in state " << seat->state;
  EXPECT_TRUE(apc->IsTurretOnTarget());
  EXPECT_EQ(apc->vehicle_flags & CVehicle::kFlagSnapDone, 0u) << "nobody marks the swing done";
  EXPECT_GE(Logged("state 4 -> 5"), 1u) << LogText();
  soldier->linked_object = nullptr;
}

}  // namespace

namespace {

// The range's truck with its driver's seat taken: a soldier who drives it
// gives the seat up as he gets out (the bed's gun body shown, the seat's
// flag cleared); one who does not drive it leaves both as they are.
class DriverSeatReleaseTest : public SampleDeltaTeamTest {};

TEST_F(DriverSeatReleaseTest, OnlyTheDriverGivesUpTheSeatAsHeGetsOut) {
  StartUp();
  EnterGame("range");
  CGameObject* object = CWorldRegistry::Get().FindVehicle(CrcStringConst("truck"));
  ASSERT_TRUE(object != nullptr && object->IsType(kTypeCVehicle));
  auto* truck = static_cast<CVehicle*>(object);
  VornObject* gun = truck->FindPart(CrcStringConst("Gun_body"));
  ASSERT_NE(gun, nullptr);
  for (const bool drives : {false, true}) {
    CAISoldier* soldier = AlphaMember(drives ? 2 : 1);
    ASSERT_NE(soldier, nullptr);
    gun->SetHidden(true);
    truck->vehicle_flags |= CVehicle::kFlagDriverSeated;
    soldier->linked_object = drives ? truck : nullptr;
    CAISoldierEnterExitVehicleActionRequest request(soldier, CrcStringConst("truck"), CrcStringConst("LB_exit"), 0,
                                                    0, false, 0, 0, false);
    soldier->CancelActions(false, nullptr, false, 0, kFinishInterrupted);
    const CAIActionHandle handle = Action::Queue(request);
    soldier->AddAction(handle, kChannelKindCode, nullptr, false);
    auto* seat = static_cast<Action*>(CAIActionManager::Get().Find(handle));
    ASSERT_NE(seat, nullptr);
    for (int frame = 0; frame < 60 && !seat->IsFinished() && seat->state != Action::kWaitToStand; ++frame) Frame(33);
    ASSERT_EQ(seat->state, Action::kWaitToStand) << drives << LogText();
    EXPECT_EQ((truck->vehicle_flags & CVehicle::kFlagDriverSeated) == 0, drives) << drives;
    EXPECT_EQ((gun->flags & VornObject::kFlagHidden) == 0, drives) << drives;
    soldier->linked_object = nullptr;
  }
  EXPECT_EQ(Logged("gives up the driver's seat of"), 1u) << LogText();
}

}  // namespace
