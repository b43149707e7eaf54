/*
 * Drives the HUD state machine through its switches and checks which state ends up current, which
 * state operations ran in which order, and what the switch left behind in the radar, cursors,
 * markers and cameras. These objects are shared by the whole process, so the fixture resets the
 * machine and several of them around the tests. Call order is read from the call trace: StartIn
 * goes to a starting state and drops the trace, the test switches again, and Calls returns what
 * was recorded since. The fixture leaves no unit under control, so states that need one show how
 * they behave without it.
 */
#include "hud/hud_state_machine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cinematics/camera_system.h"
#include "core/debug/call_trace.h"
#include "core/text/crc_string.h"
#include "hud/hud_cursor_records.h"
#include "hud/hud_services.h"
#include "hud/vehicle_move_cursor.h"
#include "input/input_action_handlers.h"
#include "input/order_cursors.h"

namespace {

class HUDStateMachineTest : public ::testing::Test {
 protected:
  // The trace is cleared last, so nothing the resets record can show up in a test's first Calls.
  // The target, grenade and vehicle move cursors and the markers are not reset here; a test that
  // depends on their starting values has to set them itself.
  void SetUp() override {
    Machine().ResetForTest();
    CHUDController& hud = CHUDController::Get();
    hud.blocked = 0;
    hud.spectator_state = 0;
    hud.report_cooldowns[0] = hud.report_cooldowns[1] = 0.0f;
    hud.SetControlledUnit(nullptr, 0, false, false, true);
    CRadar::Get().Reset();
    CPrecisionCursor::Get().Reset();
    CharacterFadeOverride() = 0;
    CCameraSystem::Get().Init();
    SetCallTraceEnabled(true);
    ClearCallTrace();
  }
  // Tracing goes off before the machine is reset, so the reset leaves no entries for whatever runs
  // next.
  void TearDown() override {
    SetCallTraceEnabled(false);
    ClearCallTrace();
    Machine().ResetForTest();
  }
  static CHUDStateMachine& Machine() { return CHUDStateMachine::Get(); }
  // The state operations traced since the last call, without the other
  // subsystems' entries.
  static std::vector<std::string> Calls() {
    std::vector<std::string> calls;
    // A match at position 0 keeps only names that begin with the prefix, so a state's class name
    // has to begin with HUDState for its operations to be seen here.
    for (const std::string& name : CallTrace())
      if (name.rfind("HUDState", 0) == 0) calls.push_back(name);
    // Emptying the trace makes each call return only the operations since the one before, which
    // lets a test check several switches in a row.
    ClearCallTrace();
    return calls;
  }
  // Puts the machine in `state` and forgets the calls that took it there.
  static void StartIn(CHUDState& state) {
    // The switch is not forced, so if the state is already current only its input map is activated
    // and it is not entered afresh. A failed check below ends this helper, not the test that
    // called it.
    Machine().SetState(&state, false);
    ASSERT_EQ(Machine().Current(), &state);
    ClearCallTrace();
  }
};

using CallList = std::vector<std::string>;

// The table's order is the order of States(), and the count of 17 stands in both the size check
// and the loop, so a new state has to be added to all three. The group number decides whether a
// switch makes the group calls: 1 to 1 makes none, 1 to 9 makes both.
TEST_F(HUDStateMachineTest, SeventeenStatesInOrderWithTheirGroupsAndNames) {
  const struct {
    const char* name;
    int32_t group;
  } expected[] = {{"HUDStateDummy", 0},           {"HUDStateGPS", 4},
                  {"HUDStateGrenade", 7},         {"HUDStatePrecision", 6},
                  {"HUDStateTeamSpectator", 1},   {"HUDStateTeamInactive", 1},
                  {"HUDStateTeamMovementCursor", 1}, {"HUDStateTeamRadar", 1},
                  {"HUDStateVehicleRadar", 9},    {"HUDStateTeamTargetSector", 1},
                  {"HUDStateVehicleSpectator", 9}, {"HUDStateVehicleInactive", 9},
                  {"HUDStateVehicleMove", 9},     {"HUDStateVehicleTarget", 9},
                  {"HUDStateVehicleTargetSmoke", 9}, {"HUDStateVehiclePrecision", 9},
                  {"HUDStateReplayControls", 10}};
  ASSERT_EQ(Machine().States().size(), 17u);
  for (size_t i = 0; i < 17; ++i) {
    const CHUDState* state = Machine().States()[i];
    EXPECT_STREQ(state->Name(), expected[i].name);
    EXPECT_EQ(state->GetGroup(), expected[i].group) << expected[i].name;
    EXPECT_EQ(state->NameHash(), CrcStringConst(expected[i].name));
    EXPECT_EQ(Machine().FindState(CrcStringConst(expected[i].name)), state);
  }
  // After a reset the current state is the dummy and not null, so even the first switch has a
  // state to leave.
  EXPECT_EQ(Machine().Current(), &Machine().dummy);
}

TEST_F(HUDStateMachineTest, SwitchCallOrders) {
  CHUDStateMachine& m = Machine();
  // The current state again: its input map only; forced: exit and enter.
  StartIn(m.team_inactive);
  m.SetState(&m.team_inactive, false);
  EXPECT_EQ(Calls(), (CallList{"HUDStateTeamInactive::ActivateInputMap"}));
  m.SetState(&m.team_inactive, true);
  EXPECT_EQ(Calls(), (CallList{"HUDStateTeamInactive::ActivateInputMap", "HUDStateTeamInactive::OnExit",
                            "HUDStateTeamInactive::OnEnter"}));
  // Within a group: exit and enter.
  m.SetState(&m.team_radar, false);
  EXPECT_EQ(Calls(), (CallList{"HUDStateTeamRadar::ActivateInputMap", "HUDStateTeamInactive::OnExit",
                            "HUDStateTeamRadar::OnEnter"}));
  // Team to vehicle: the group calls, and the close view goes.
  StartIn(m.team_inactive);
  // The flag is set by hand so that the switch from group 1 to group 9 has something to clear.
  CCameraSystem::Get().mode_flags |= CCameraSystem::kCloseView;
  m.SetState(&m.vehicle_inactive, false);
  EXPECT_EQ(Calls(), (CallList{"HUDStateVehicleInactive::ActivateInputMap", "HUDStateTeamInactive::OnExit",
                            "HUDStateTeamInactive::OnGroupLeave", "HUDStateVehicleInactive::OnGroupEnter",
                            "HUDStateVehicleInactive::OnEnter"}));
  EXPECT_EQ(CCameraSystem::Get().mode_flags & CCameraSystem::kCloseView, 0);
  EXPECT_EQ(m.Current(), &m.vehicle_inactive);
}

TEST_F(HUDStateMachineTest, RefusedLockedNullAndBlockedRadarChangeNothing) {
  CHUDStateMachine& m = Machine();
  StartIn(m.team_inactive);
  // A refused state: not even its input map.
  m.precision.SetRefused(1);
  // One request goes by pointer and unforced, the other by name and forced: forcing does not get
  // past a refusal.
  m.SetState(&m.precision, false);
  m.SetStateByName(CrcStringConst("HUDStatePrecision"), true);
  EXPECT_TRUE(Calls().empty());
  EXPECT_EQ(m.Current(), &m.team_inactive);
  m.SetState(nullptr, true);
  EXPECT_TRUE(Calls().empty());
  // The radar test answering 1.0 keeps the team radar shut.
  CHUDController::Get().report_cooldowns[1] = 0.5f;
  m.SetStateByName(CrcStringConst("HUDStateTeamRadar"), false);
  EXPECT_TRUE(Calls().empty());
  EXPECT_EQ(m.Current(), &m.team_inactive);
  // The cooldown goes back to 0 so that the radar test can no longer be what keeps the state
  // unchanged below.
  CHUDController::Get().report_cooldowns[1] = 0.0f;
  // An unknown name.
  m.SetStateByName(CrcStringConst("HUDStateNoSuch"), false);
  EXPECT_TRUE(Calls().empty());
  // Locked by the replay start: the input action changes nothing but still
  // reports the input as handled.
  m.SetLocked(true);
  // The action returns true even though nothing switched, so its result says that the input was
  // taken and not that the state changed.
  EXPECT_TRUE(InputActionSetHUDState(0, 0, 0, CrcStringConst("HUDStateTeamRadar"), false, 0.0f));
  EXPECT_TRUE(InputActionSetHUDState(0, 0, 0, CrcStringConst("Default"), false, 0.0f));
  EXPECT_TRUE(Calls().empty());
  EXPECT_EQ(m.Current(), &m.team_inactive);
  // The teardown clears every refused flag and leaves state and lock.
  m.ResetAllStates();
  EXPECT_EQ(m.precision.IsRefused(), 0);
  // The lock is still on when this test ends. ResetForTest has to release it, or StartIn in the
  // next test could not leave the dummy state.
  EXPECT_TRUE(m.Locked());
  EXPECT_EQ(m.Current(), &m.team_inactive);
}

TEST_F(HUDStateMachineTest, TheInputActionSwitchesByNameAndDefaultMeansInactive) {
  CHUDStateMachine& m = Machine();
  StartIn(m.team_inactive);
  EXPECT_TRUE(InputActionSetHUDState(0, 0, 0, CrcStringConst("HUDStateTeamRadar"), false, 0.0f));
  EXPECT_EQ(m.Current(), &m.team_radar);
  EXPECT_EQ(CRadar::Get().shown, 1);
  EXPECT_EQ(m.team_radar.flags & 1, 1);  // no unit to show
  EXPECT_TRUE(InputActionSetHUDState(0, 0, 0, CrcStringConst("Default"), false, 0.0f));
  EXPECT_EQ(m.Current(), &m.team_inactive);
  EXPECT_EQ(CRadar::Get().shown, 0);
  // Leaving the inactive state takes the markers down and the radar state does not raise them, so
  // this 1 comes from entering the inactive state again.
  EXPECT_EQ(CHUDMarkers::Get().enabled, 1);
}

TEST_F(HUDStateMachineTest, SpectatingPicksTheSpectatorStates) {
  CHUDStateMachine& m = Machine();
  CHUDController::Get().spectator_state = CHUDController::kTemporarySpectator;
  m.SetInactive();  // no unit: the team's form
  EXPECT_EQ(m.Current(), &m.team_spectator);
  m.SetVehicleInactive();
  EXPECT_EQ(m.Current(), &m.vehicle_spectator);
  // Writing the field switches nothing by itself. The machine stays in the vehicle spectator state
  // until the next call picks a state from the new value.
  CHUDController::Get().spectator_state = CHUDController::kPlaying;
  m.SetTeamInactive();
  EXPECT_EQ(m.Current(), &m.team_inactive);
  m.SetVehicleInactive();
  EXPECT_EQ(m.Current(), &m.vehicle_inactive);
}

TEST_F(HUDStateMachineTest, ARefusedPrecisionEntryLandsInTheInactiveStateWhoseEnterRunsTwice) {
  CHUDStateMachine& m = Machine();
  StartIn(m.team_inactive);
  CHUDController::Get().blocked = 1;
  m.SetState(&m.precision, false);
  EXPECT_EQ(m.Current(), &m.team_inactive);
  // The precision state is already current when its OnGroupEnter runs, which is why the nested
  // switch exits it and leaves its group. Its own OnEnter is never called, so its OnExit must cope
  // with an entry that was not completed, and the inactive state's OnEnter must bear being run
  // twice in a row.
  EXPECT_EQ(Calls(), (CallList{"HUDStatePrecision::ActivateInputMap", "HUDStateTeamInactive::OnExit",
                            "HUDStateTeamInactive::OnGroupLeave", "HUDStatePrecision::OnGroupEnter",
                            // the nested switch back
                            "HUDStateTeamInactive::ActivateInputMap", "HUDStatePrecision::OnExit",
                            "HUDStatePrecision::OnGroupLeave", "HUDStateTeamInactive::OnGroupEnter",
                            "HUDStateTeamInactive::OnEnter",
                            // step 9 of the outer switch re-reads the current state
                            "HUDStateTeamInactive::OnEnter"}));
  // The cursor and the camera slot belong to the precision state's OnEnter, which did not run, so
  // both are still as SetUp left them.
  EXPECT_EQ(CPrecisionCursor::Get().shown, 0);
  EXPECT_EQ(CCameraSystem::Get().slots[1], 0);
}

TEST_F(HUDStateMachineTest, PrecisionEntryShowsTheCursorAndPutsTheCamerasInSlotsOneAndTwo) {
  CHUDStateMachine& m = Machine();
  StartIn(m.team_inactive);
  m.SetState(&m.precision, false);
  ASSERT_EQ(m.Current(), &m.precision);
  const CPrecisionCursor& cursor = CPrecisionCursor::Get();
  EXPECT_EQ(cursor.shown, 1);
  EXPECT_EQ(cursor.mode, 1);
  EXPECT_FLOAT_EQ(cursor.distance, 1.75f);
  CCameraSystem& cameras = CCameraSystem::Get();
  EXPECT_EQ(cameras.slots[1], CCameraSystem::kPrecision);
  EXPECT_EQ(cameras.slots[2], CCameraSystem::kBlend);
  // With both slots filled, the blend in slot 2 is the active controller, ahead of the precision
  // camera in slot 1.
  EXPECT_EQ(cameras.ActiveController(), CCameraSystem::kBlend);
  EXPECT_EQ(CharacterFadeOverride(), 1);
  // The entry found the fade override at 0, raised it to 1 and noted that in its flags. The exit
  // relies on this note to put the 0 back.
  EXPECT_EQ(m.precision.flags, HUDStatePrecision::kFadeWasClear);
  // The exit hides the cursor, empties both slots and restores the flag.
  m.SetInactive();
  EXPECT_EQ(m.Current(), &m.team_inactive);
  EXPECT_EQ(cursor.shown, 0);
  EXPECT_EQ(cursor.mode, 0);
  EXPECT_EQ(cameras.slots[1], 0);
  EXPECT_EQ(cameras.slots[2], 0);
  EXPECT_EQ(CharacterFadeOverride(), 0);
  EXPECT_EQ(cameras.mode_flags & CCameraSystem::kAimPointValid, 0);
}

TEST_F(HUDStateMachineTest, VehiclePrecisionWithoutAVehicleDoesNothing) {
  CHUDStateMachine& m = Machine();
  StartIn(m.vehicle_inactive);
  m.SetState(&m.vehicle_precision, false);
  // Unlike the blocked precision state above, this one does not fall back: it stays current and
  // merely leaves the cursor and the cameras alone.
  EXPECT_EQ(m.Current(), &m.vehicle_precision);
  EXPECT_EQ(CPrecisionCursor::Get().shown, 0);
  EXPECT_EQ(CCameraSystem::Get().slots[1], 0);
  EXPECT_EQ(HUDSettings.PrecisionDistanceVehicle, 5.0f);
}

TEST_F(HUDStateMachineTest, ClosingTheRadarWithBothScriptFlagsLandsInTheInactiveState) {
  CHUDStateMachine& m = Machine();
  StartIn(m.team_inactive);
  m.SetState(&m.team_radar, false);
  CRadar& radar = CRadar::Get();
  radar.script_flags[0] = radar.script_flags[1] = 1;
  radar.zoomed_in = 1;
  m.SetState(&m.team_movement_cursor, false);
  // The radar's close switched to the inactive state, then the outer switch
  // made the cursor state current.
  EXPECT_EQ(radar.shown, 0);
  EXPECT_EQ(radar.zoomed_in, 1);  // not taken down
  // With both flags at 1 the close left the zoom standing. With flags 0 and 1 it takes the zoom
  // and the delay down, so one set flag is not enough to keep them.
  radar.script_flags[0] = 0;
  m.SetState(&m.team_radar, false);
  // Both values are written after the radar has opened, so whatever the opening does to them, the
  // close has something to clear.
  radar.zoomed_in = 1;
  radar.open_delay = 2.0f;
  m.SetState(&m.team_inactive, false);
  EXPECT_EQ(radar.zoomed_in, 0);
  EXPECT_EQ(radar.open_delay, 0.0f);
  EXPECT_EQ(m.Current(), &m.team_inactive);
}

TEST_F(HUDStateMachineTest, TheGPSMapHidesTheElementsAndTheReplayExitClearsTheAimPoint) {
  CHUDStateMachine& m = Machine();
  StartIn(m.team_inactive);
  m.SetState(&m.gps, false);
  EXPECT_EQ(CharacterFadeOverride(), 1);
  m.SetInactive();
  EXPECT_EQ(CharacterFadeOverride(), 0);
  CCameraSystem& cameras = CCameraSystem::Get();
  m.SetState(&m.replay_controls, false);
  // The flag and the point are set after the entry, so only the exit can have cleared them: y goes
  // from 2 to 0.
  cameras.mode_flags |= CCameraSystem::kAimPointValid;
  cameras.aim_point = Vector3{1, 2, 3};
  m.SetInactive();
  EXPECT_EQ(cameras.mode_flags & CCameraSystem::kAimPointValid, 0);
  EXPECT_EQ(cameras.aim_point.y, 0.0f);
}

TEST_F(HUDStateMachineTest, TeamStatesShareTheirGroupAndTheGrenadeGroupFallsBackWithoutAUnit) {
  CHUDStateMachine& m = Machine();
  StartIn(m.team_inactive);
  m.SetState(&m.team_movement_cursor, false);
  EXPECT_EQ(Calls(), (CallList{"HUDStateTeamMovementCursor::ActivateInputMap", "HUDStateTeamInactive::OnExit",
                            "HUDStateTeamMovementCursor::OnEnter"}));
  StartIn(m.team_inactive);
  // No controlled unit: the grenade group's entry goes back to the
  // inactive state.
  m.SetState(&m.grenade, false);
  const CallList calls = Calls();
  // The group entry is the fourth call, after the input map, the exit and the group leave. The
  // size check ends the test before a shorter list could be read past its end.
  ASSERT_GE(calls.size(), 4u);
  EXPECT_EQ(calls[3], "HUDStateGrenade::OnGroupEnter");
  EXPECT_EQ(m.Current(), &m.team_inactive);
  EXPECT_EQ(CGrenadeCursor::Get().active, 0);
}

TEST_F(HUDStateMachineTest, TheKeepCursorFlagLeavesTheMarkersAlone) {
  CHUDStateMachine& m = Machine();
  StartIn(m.team_inactive);
  // The team state's exit took the markers down; kept, the cursor state
  // does not raise them, and the flag is used up.
  m.team_movement_cursor.flags = 1;
  m.SetState(&m.team_movement_cursor, false);
  EXPECT_EQ(CHUDMarkers::Get().enabled, 0);
  EXPECT_EQ(m.team_movement_cursor.flags, 0);
  EXPECT_EQ(m.team_movement_cursor.entered & 1, 1);
  // Kept on the way out: the markers stay as they are.
  CHUDMarkers::Get().enabled = 1;
  // The entry used the flag up, so it has to be set again to be seen by the exit. The same flag
  // thus covers one way in or one way out, not both.
  m.team_movement_cursor.flags = 1;
  m.SetState(&m.team_radar, false);
  EXPECT_EQ(CHUDMarkers::Get().enabled, 1);
  EXPECT_EQ(m.team_movement_cursor.entered & 1, 0);
  // Not kept: the markers come with the cursor state and go with it.
  m.team_movement_cursor.flags = 0;
  // The markers start at 0 here so that the 1 below can only come from the cursor state's entry.
  CHUDMarkers::Get().enabled = 0;
  m.SetState(&m.team_movement_cursor, false);
  EXPECT_EQ(CHUDMarkers::Get().enabled, 1);
  m.SetState(&m.team_radar, false);
  EXPECT_EQ(CHUDMarkers::Get().enabled, 0);
}

TEST_F(HUDStateMachineTest, AVehicleTargetStateWithoutAUnitChangesNothing) {
  CHUDStateMachine& m = Machine();
  StartIn(m.vehicle_inactive);
  CTargetCursor& cursor = CTargetCursor::Get();
  cursor.Close();
  cursor.brightness = 0.25f;
  // The mode is noted after Close, so the comparison does not depend on what closing does to it.
  const uint32_t mode = cursor.mode;
  // The casts give both entries one pointer type; without them the braced list has no single type
  // for the loop to deduce.
  for (CHUDState* state : {static_cast<CHUDState*>(&m.vehicle_target), static_cast<CHUDState*>(&m.vehicle_target_smoke)}) {
    m.SetState(state, false);
    EXPECT_EQ(m.Current(), state) << state->Name();
    EXPECT_EQ(cursor.active, 0) << state->Name();
    EXPECT_EQ(cursor.brightness, 0.25f) << state->Name();
    EXPECT_EQ(cursor.mode, mode) << state->Name();
    // Going back exits the target state too, so the second pass also shows that the first state's
    // exit left the brightness at 0.25.
    m.SetState(&m.vehicle_inactive, false);
  }
}

TEST_F(HUDStateMachineTest, TheVehicleMoveStateWithoutAVehicleLeavesTheCursorOffAndItsExitTurnsItOff) {
  CHUDStateMachine& m = Machine();
  StartIn(m.vehicle_inactive);
  CVehicleMoveCursor& cursor = GetVehicleMoveCursor();
  // SetUp does not reset this cursor, so the test tears it down before use and again at the end.
  cursor.Teardown();
  m.SetState(&m.vehicle_move, false);
  EXPECT_EQ(m.Current(), &m.vehicle_move);
  EXPECT_EQ(cursor.mode, CVehicleMoveCursor::kOff);
  // An active cursor holds the camera's look; the exit turns the cursor
  // off (its point stays) and drops the look.
  cursor.mode = CVehicleMoveCursor::kActive;
  cursor.position = Vector3{4.0f, 0.0f, 5.0f};
  CCameraSystem& cameras = CCameraSystem::Get();
  cameras.aim_point = cursor.position;
  cameras.mode_flags |= CCameraSystem::kAimPointValid;
  m.SetState(&m.vehicle_inactive, false);
  EXPECT_EQ(cursor.mode, CVehicleMoveCursor::kOff);
  // The exit sets the alpha the ring is heading for to 0 while the position keeps its 4, so the
  // mode and not the position tells whether the cursor is in use.
  EXPECT_EQ(cursor.ring.target_alpha, 0.0f);
  EXPECT_EQ(cursor.position.x, 4.0f);
  EXPECT_EQ(cameras.mode_flags & CCameraSystem::kAimPointValid, 0);
  EXPECT_EQ(cameras.aim_point.z, 0.0f);
  cursor.Teardown();
}

}  // namespace
