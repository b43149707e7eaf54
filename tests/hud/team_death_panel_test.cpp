// The team-death panel: its fade between hidden and shown states, the state
// rules of its per-frame step, the talking-player list, which looks at each
// of the 8 session slots once whatever player count the session holds, the
// units it counts, the team pick and the spectator mode.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "hud/gameplay_input_context.h"
#include "hud/hud_controller.h"
#include "hud/hud_elements.h"
#include "hud/hud_state_machine.h"
#include "hud/hud_units_test_support.h"
#include "hud/team_death_panel.h"
#include "hud/unit_selection.h"
#include "net/net_session.h"
#include "net/slot_table.h"
#include "script/script_manager.h"
#include "ui/ui_manager.h"

namespace {

class TeamDeathPanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetGameplayContextPanel();
    CTeamDeathPanel::Get().Reset();
  }
  void TearDown() override {
    ResetGameplayContextPanel();
    CTeamDeathPanel::Get().Reset();
  }
};

TEST_F(TeamDeathPanelTest, StatesFadeTheMessageInAndOut) {
  CTeamDeathPanel& panel = CTeamDeathPanel::Get();
  struct Step {
    int32_t state;
    float fade_seconds;
    float target, rate, alpha;
  };
  const Step steps[] = {
      {1, 0.5f, 1.0f, 1.0f, 0.5f},    // hidden to select: one second to full
      {1, 0.25f, 1.0f, 1.0f, 0.75f},  // the same state again restarts nothing
      {3, 0.5f, 1.0f, 1.0f, 1.0f},    // between two shown states the target stays
      {0, 0.5f, 0.0f, -1.0f, 0.5f},   // to hidden: the rate is the way down
      {9, 2.0f, 1.0f, 0.5f, 1.0f},    // a state outside 0..4 is stored without a text
  };
  for (const Step& step : steps) {
    panel.SetState(step.state);
    panel.StepFade(step.fade_seconds);
    EXPECT_EQ(GameplayPanel().state, step.state);
    EXPECT_FLOAT_EQ(panel.alpha_target, step.target) << step.state;
    EXPECT_FLOAT_EQ(panel.alpha_rate, step.rate) << step.state;
    EXPECT_FLOAT_EQ(panel.alpha, step.alpha) << step.state;
  }
  EXPECT_EQ(CTeamDeathPanel::StateKey(9), 0u);
  EXPECT_EQ(CTeamDeathPanel::StateKey(0), 0u);
  EXPECT_NE(CTeamDeathPanel::StateKey(1), 0u);
}

TEST_F(TeamDeathPanelTest, ThePanelStateFollowsTheUnitsAndTheSpectatorMode) {
  const CTeamDeathPanel& panel = CTeamDeathPanel::Get();
  GameplayPanel().state = CTeamDeathPanel::kSelect;
  struct Case {
    const char* what;
    bool controlled;
    int32_t spectator;
    bool squad, own, spectated, reinforcements;
    int32_t state;
  };
  const Case cases[] = {
      {"permanent spectator", false, 2, false, true, true, true, 0},
      {"controlled", true, 0, false, false, false, true, 0},
      {"controlled while watching, reinforcements", true, 1, false, false, false, true, 4},
      {"controlled while watching, squad", true, 1, true, false, false, true, 0},
      {"nothing left but reinforcements", false, 0, false, false, false, true, 4},
      {"watching with units to watch", false, 1, true, false, true, false, 2},
      {"watching without", false, 1, true, false, false, false, 3},
      {"squad, nothing controlled: the state stays", false, 0, true, false, false, true, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(panel.NextState(c.controlled, c.spectator, c.squad, c.own, c.spectated, c.reinforcements), c.state)
        << c.what;
}

TEST_F(TeamDeathPanelTest, TalkingPlayersAreTheEightSlotsOnceWithoutTheLocalOne) {
  CNetSlotTable table;
  bool talking[CTeamDeathPanel::kTalkingSlots] = {};
  for (int32_t i = 0; i < CNetSlotTable::kSlots; ++i) {
    table.slots[i].flags = 0;  // in use
    talking[i] = true;
  }
  table.slots[2].flags = kSlotLocal;
  table.slots[5].flags = kSlotFree;
  talking[6] = false;
  int32_t out[CTeamDeathPanel::kTalkingSlots] = {};
  const int32_t n = CollectTalkingPlayers(table, talking, out);
  ASSERT_EQ(n, 5);
  const int32_t expected[] = {0, 1, 3, 4, 7};
  for (int32_t i = 0; i < n; ++i) EXPECT_EQ(out[i], expected[i]);
}

TEST_F(TeamDeathPanelTest, TheTalkingPlayersNamesStackUpwardsFromTheFirstLine) {
  CNetSlotTable& slots = CNetSession::Get().slots;
  const CNetSlotTable saved_slots = slots;
  CUIManager& ui = CUIManager::Get();
  uint8_t saved_talking[CTeamDeathPanel::kTalkingSlots];
  std::memcpy(saved_talking, ui.talking, sizeof saved_talking);
  const char* const names[CNetSlotTable::kSlots] = {"Local", "Ann", "Free", "Bo", "Cy", "Di", "Ed", "Flo"};
  for (int32_t i = 0; i < CNetSlotTable::kSlots; ++i) {
    slots.slots[i].flags = 0;
    std::snprintf(slots.slots[i].name, sizeof slots.slots[i].name, "%s", names[i]);
    ui.talking[i] = 0;
  }
  slots.slots[0].flags = kSlotLocal;
  slots.slots[2].flags = kSlotFree;
  for (int32_t i : {0, 1, 2, 3, 4}) ui.talking[i] = 1;
  CTeamDeathPanel& panel = CTeamDeathPanel::Get();
  panel.UpdateTalkingPlayers();
  // The local player and the free slot are skipped: Ann, Bo and Cy talk.
  ASSERT_EQ(panel.talking_count, 3);
  struct Line {
    const char16_t* name;
    float y;
  };
  const Line lines[] = {{u"Ann", 308.0f}, {u"Bo", 292.0f}, {u"Cy", 276.0f}};
  for (int32_t n = 0; n < 3; ++n) {
    SCOPED_TRACE(n);
    const CHUDWidget& line = CTeamDeathPanel::TalkingNameLine(n);
    EXPECT_EQ(line.element.y, lines[n].y);
    EXPECT_EQ(line.element.x, 530.0f);
    ASSERT_NE(line.element.text, nullptr);
    EXPECT_EQ(std::u16string(line.element.text), std::u16string(lines[n].name));
  }
  slots = saved_slots;
  std::memcpy(ui.talking, saved_talking, sizeof saved_talking);
}

}  // namespace

namespace {

// The panel's steps over units: what counts as a unit to take, the team
// pick, the spectator mode and the take-over while watching.
class TeamDeathPanelUnitsTest : public HUDUnitsTest {
 protected:
  void SetUp() override {
    HUDUnitsTest::SetUp();
    ResetGameplayContextPanel();
    CTeamDeathPanel::Get().Reset();
    CHUDStateMachine::Get().ResetForTest();
    CHUDController::Get().SetControlledUnit(nullptr, 0, false, false, true);
  }
  void TearDown() override {
    CHUDController::Get().SetControlledUnit(nullptr, 0, false, false, true);
    CHUDStateMachine::Get().ResetForTest();
    ResetGameplayContextPanel();
    CTeamDeathPanel::Get().Reset();
    CScriptManager::Get().cinematicLock = 0;
    HUDUnitsTest::TearDown();
  }
};

TEST_F(TeamDeathPanelUnitsTest, OnlyUnitsInActionWithALedTeamCountAsUnitsToTake) {
  EXPECT_FALSE(HasSelectableUnit(false)) << "no units";
  EXPECT_FALSE(HasUnitsOrReinforcements()) << "no slots, no reserves";
  CCore* loner = OwnUnit(11, Vector3{0.0f, 0.0f, 0.0f}, 0);
  EXPECT_FALSE(IsUsableUnit(loner)) << "a soldier without a team";
  EXPECT_FALSE(HasSelectableUnit(false));
  CCore* leader = OwnUnit(12, Vector3{1.0f, 0.0f, 0.0f}, kAlpha);
  EXPECT_TRUE(IsUsableUnit(leader));
  EXPECT_TRUE(HasSelectableUnit(false));
  EXPECT_FALSE(HasSelectableUnit(true)) << "the watched side's list (the radar's) is empty";
  Soldier(leader)->down = true;
  EXPECT_FALSE(IsUsableUnit(leader)) << "a soldier out of action";
  EXPECT_FALSE(HasSelectableUnit(false));
  EXPECT_FALSE(IsUsableUnit(nullptr));
  CFaction* allies = CFactionManager::Get().FindFaction(kAllies);
  ASSERT_NE(allies, nullptr);
  allies->SetReserves(3);
  EXPECT_TRUE(HasUnitsOrReinforcements());
  allies->SetReserves(-1);
  EXPECT_TRUE(HasUnitsOrReinforcements()) << "unlimited reserves";
}

TEST_F(TeamDeathPanelUnitsTest, WithoutATeamThatTakesOrdersTheHUDKeepsOnlyThePickStates) {
  CHUDStateMachine& machine = CHUDStateMachine::Get();
  CCore* leader = OwnUnit(21, Vector3{0.0f, 0.0f, 0.0f}, kAlpha);
  CAITeam* alpha = Soldier(leader)->GetTeam();
  ASSERT_NE(alpha, nullptr);
  struct Case {
    const char* what;
    bool controlled;
    bool orders;
    CHUDState* state;
    CHUDState* after;
  };
  const Case cases[] = {
      {"a team that takes orders keeps its state", true, true, &machine.team_movement_cursor,
       &machine.team_movement_cursor},
      {"orders held by a cinematic: back to inactive", true, false, &machine.team_movement_cursor,
       &machine.team_inactive},
      {"no unit: back to inactive", false, true, &machine.team_movement_cursor, &machine.team_inactive},
      {"no unit: the spectator state stays", false, true, &machine.team_spectator, &machine.team_spectator},
      {"no unit: the vehicle states stay", false, true, &machine.vehicle_move, &machine.vehicle_move},
      {"no unit: the map (group 4) without a vehicle drops", false, true, &machine.gps, &machine.team_inactive},
  };
  for (const Case& c : cases) {
    CHUDController::Get().SetControlledUnit(c.controlled ? leader : nullptr, 0, false, false, true);
    if (c.orders) alpha->team_flags |= kTeamFlag9;
    else alpha->team_flags &= ~uint32_t{kTeamFlag9};
    machine.SetState(c.state, true);
    ASSERT_EQ(machine.Current(), c.state) << c.what;
    CTeamDeathPanel::Get().UpdateTeamPick();
    EXPECT_EQ(machine.Current(), c.after) << c.what;
  }
  // (The radar, which needs a level to open, is kept in the outpost's run.)
  // A locked state machine is not switched.
  CHUDController::Get().SetControlledUnit(nullptr, 0, false, false, true);
  machine.SetState(&machine.team_movement_cursor, true);
  machine.SetLocked(true);
  CTeamDeathPanel::Get().UpdateTeamPick();
  EXPECT_EQ(machine.Current(), &machine.team_movement_cursor);
  machine.SetLocked(false);
}

TEST_F(TeamDeathPanelUnitsTest, WatchingEndsWhenAnOwnUnitCanBeTakenAndWaitingHoldsIt) {
  CHUDController& hud = CHUDController::Get();
  CCore* leader = OwnUnit(31, Vector3{0.0f, 0.0f, 0.0f}, kAlpha);
  CCore* watched = Unit(32, Vector3{5.0f, 0.0f, 0.0f}, kBravo);
  CTeamDeathPanel& panel = CTeamDeathPanel::Get();
  // Starting to watch gives control to nobody and takes the spectator state.
  hud.SetControlledUnit(leader, 0, false, false, true);
  panel.SetSpectatorMode(CHUDController::kTemporarySpectator);
  EXPECT_EQ(hud.ControlledUnit(), nullptr);
  EXPECT_EQ(hud.spectator_state, CHUDController::kTemporarySpectator);
  EXPECT_EQ(CHUDStateMachine::Get().Current(), &CHUDStateMachine::Get().team_spectator);
  // While a unit is watched, the waiting flag holds the take-over.
  hud.SetControlledUnit(watched, 0, false, false, true);
  GameplayPanel().flags |= GameplayContextPanel::kWaiting;
  panel.AutoSelectWhileSpectating();
  EXPECT_EQ(hud.ControlledUnit(), watched);
  EXPECT_EQ(hud.spectator_state, CHUDController::kTemporarySpectator);
  // Without it the player's own leader takes over and the watch ends.
  GameplayPanel().flags = 0;
  panel.AutoSelectWhileSpectating();
  EXPECT_EQ(hud.spectator_state, CHUDController::kPlaying);
  EXPECT_EQ(hud.ControlledUnit(), leader);
  EXPECT_EQ(CHUDStateMachine::Get().Current(), &CHUDStateMachine::Get().team_inactive);
  // Playing (mode 0), nothing is taken.
  hud.SetControlledUnit(nullptr, 0, false, false, true);
  panel.AutoSelectWhileSpectating();
  EXPECT_EQ(hud.ControlledUnit(), nullptr);
  // Outside a network game nobody starts watching.
  panel.CheckTemporarySpectate();
  EXPECT_EQ(hud.spectator_state, CHUDController::kPlaying);
}

TEST_F(TeamDeathPanelUnitsTest, TheMessageDrawsOnlyWithoutTheScriptLock) {
  CTeamDeathPanel& panel = CTeamDeathPanel::Get();
  InitGameplayInputContext();
  // The last unit is lost: the select message fades in and is drawn.
  panel.SetState(CTeamDeathPanel::kSelect);
  panel.Update(0.25f);
  EXPECT_EQ(GameplayPanel().state, CTeamDeathPanel::kSelect) << "a squad side keeps the select state";
  EXPECT_FLOAT_EQ(panel.alpha, 0.25f);
  EXPECT_EQ(panel.messages_drawn, 1u);
  CScriptManager::Get().cinematicLock = 1;
  panel.Update(0.25f);
  EXPECT_FLOAT_EQ(panel.alpha, 0.5f) << "the fade runs on";
  EXPECT_EQ(panel.messages_drawn, 1u) << "nothing drawn under the script's lock";
  CScriptManager::Get().cinematicLock = 0;
  // A unit taken again hides the panel over a second.
  CCore* leader = OwnUnit(41, Vector3{0.0f, 0.0f, 0.0f}, kAlpha);
  CHUDController::Get().SetControlledUnit(leader, 0, false, false, true);
  panel.Update(0.25f);
  EXPECT_EQ(GameplayPanel().state, CTeamDeathPanel::kHidden);
  EXPECT_FLOAT_EQ(panel.alpha_target, 0.0f);
  EXPECT_FLOAT_EQ(panel.alpha_rate, -0.5f) << "the fade down takes a second from where it stood";
  EXPECT_FLOAT_EQ(panel.alpha, 0.375f);
}

}  // namespace

namespace {

// A fall hands control on inside the fallen soldier's team only: with
// nobody of Alpha left the panel asks for another team and the player waits,
// though Bravo is there; selecting Bravo then gives Bravo's leader
// control and the next step hides the panel and ends the wait.
TEST_F(TeamDeathPanelUnitsTest, TheLastOfTheControlledTeamDownAsksForAnotherTeamThatThePickGives) {
  CHUDController& hud = CHUDController::Get();
  CCore* alpha_leader = OwnUnit(41, Vector3{0.0f, 0.0f, 0.0f}, kAlpha);
  CCore* alpha_member = OwnUnit(42, Vector3{1.0f, 0.0f, 0.0f}, kAlpha);
  CCore* bravo_leader = OwnUnit(43, Vector3{5.0f, 0.0f, 0.0f}, kBravo);
  CTeamDeathPanel& panel = CTeamDeathPanel::Get();
  hud.SetControlledUnit(alpha_leader, 0, false, false, true);
  Soldier(alpha_member)->down = true;
  Soldier(alpha_leader)->down = true;
  HandlePlayerUnitLost(alpha_leader, false);
  EXPECT_EQ(hud.ControlledUnit(), nullptr) << "Bravo is not taken without the player";
  EXPECT_EQ(GameplayPanel().state, CTeamDeathPanel::kSelect);
  EXPECT_NE(GameplayPanel().flags & GameplayContextPanel::kWaiting, 0);
  panel.Update(0.1f);
  EXPECT_EQ(GameplayPanel().state, CTeamDeathPanel::kSelect) << "the question stays until a team is picked";
  EXPECT_TRUE(SelectTeam(Soldier(bravo_leader)->GetTeam(), true, false));
  EXPECT_EQ(hud.ControlledUnit(), bravo_leader);
  panel.Update(0.1f);
  EXPECT_EQ(GameplayPanel().state, CTeamDeathPanel::kHidden);
  EXPECT_EQ(GameplayPanel().flags & GameplayContextPanel::kWaiting, 0);
}

}  // namespace
