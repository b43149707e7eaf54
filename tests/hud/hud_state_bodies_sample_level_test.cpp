// The HUD states' bodies with the outpost's squad under the player's hand:
// the GPS map hides and restores the side elements and, when put away,
// sends the chosen map report or the soldier's map-away message; the team
// radar finds the controlled soldier's fire team; the movement cursor takes
// its order target and holds the follow camera's look; a soldier carrying a
// comrade cannot take the precision view; the input map follows the state,
// except for the GPS map's.
#include <gtest/gtest.h>

#include "ai/actor_handle.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "app/level/sample_level_pad_test.h"
#include "cinematics/camera_system.h"
#include "core/text/crc_string.h"
#include "hud/hud_controller.h"
#include "hud/hud_cursor_records.h"
#include "hud/hud_draw.h"
#include "hud/hud_services.h"
#include "hud/hud_state_machine.h"
#include "hud/precision_cursor.h"
#include "hud/selected_team.h"
#include "hud/unit_roster.h"
#include "hud/unit_status_panel.h"
#include "input/order_cursors.h"
#include "net/game_message_kinds.h"
#include "net/net_session.h"
#include "rules/unit_reporting.h"
#include "world/core.h"

namespace {

uint32_t U32At(const uint8_t* p) {
  return static_cast<uint32_t>(p[0] | p[1] << 8 | p[2] << 16) | static_cast<uint32_t>(p[3]) << 24;
}

class HUDStateBodiesSampleLevelTest : public SampleLevelPadTest {
 protected:
  void EnterOutpost() {
    StartUp();
    pads_.Plug(0, true);
    EnterGame("outpost");
    Frame(5);
    CHUDStateMachine& machine = CHUDStateMachine::Get();
    ASSERT_EQ(machine.Current(), &machine.team_inactive);
    ASSERT_NE(CHUDController::Get().ControlledUnit(), nullptr);
  }
};

TEST_F(HUDStateBodiesSampleLevelTest, TheGPSMapHidesTheSideElementsAndSendsTheChosenReportOrTheMapAway) {
  EnterOutpost();
  CHUDStateMachine& machine = CHUDStateMachine::Get();
  CNetSession& session = CNetSession::Get();
  CReportList& reports = CReportList::Get();
  CAIActor* soldier = CHUDController::Get().ControlledUnit()->GetAIActor();
  ASSERT_NE(soldier, nullptr);
  // The team state's input map is the one named like it.
  EXPECT_EQ(HUDInputMapHash(), 0x6D243CABu);

  struct Case {
    const char* what;
    bool pending;
    uint8_t kind;
  };
  const Case cases[] = {{"no report chosen", false, kMsgMapActionStop},
                        {"a report chosen on the map", true, kMsgScriptUnitEvent}};
  for (const Case& c : cases) {
    machine.SetState(&machine.gps, false);
    ASSERT_EQ(machine.Current(), &machine.gps) << c.what;
    // The GPS state keeps the input map it found.
    EXPECT_EQ(HUDInputMapHash(), 0x6D243CABu) << c.what;
    EXPECT_EQ(HUDElementRenderer().enabled, 0) << c.what;
    EXPECT_EQ(CUnitStatusPanel::Get().focus, 1) << c.what;
    EXPECT_EQ(CUnitRoster::Get().hidden, 1) << c.what;
    EXPECT_EQ(CCursorInfo::Get().visible, 0) << c.what;
    EXPECT_EQ(CharacterFadeOverride(), 1) << c.what;
    reports.chosen = c.pending ? 1 : 0;
    reports.chosen_id = 0x1234u;
    reports.chosen_entity = 0xBEEFu;
    ASSERT_NE(GetUnitReportingState(), nullptr);
    GetUnitReportingState()->bytes[UnitReportingState::kRequest] = 1;
    session.outgoing.Init(0);

    machine.SetInactive();
    ASSERT_EQ(machine.Current(), &machine.team_inactive) << c.what;
    EXPECT_EQ(HUDElementRenderer().enabled, 1) << c.what;
    EXPECT_EQ(CUnitStatusPanel::Get().focus, 0) << c.what;
    EXPECT_EQ(CUnitRoster::Get().hidden, 0) << c.what;
    EXPECT_EQ(CCursorInfo::Get().visible, 1) << c.what;
    EXPECT_EQ(CharacterFadeOverride(), 0) << c.what;
    EXPECT_EQ(reports.chosen, 0) << c.what;
    const UnitReportingState* reporting = GetUnitReportingState();
    ASSERT_NE(reporting, nullptr);
    EXPECT_EQ(reporting->bytes[UnitReportingState::kRequest], 0) << c.what;
    // One record: kind 27 with the report's two values, or kind 21.
    ASSERT_GE(session.outgoing.length, 1u) << c.what;
    EXPECT_EQ(session.outgoing.payload[0], c.kind) << c.what;
    if (c.pending) {
      ASSERT_EQ(session.outgoing.length, 9u) << c.what;
      EXPECT_EQ(U32At(session.outgoing.payload + 1), 0x1234u);
      EXPECT_EQ(U32At(session.outgoing.payload + 5), 0xBEEFu);
    }
  }
  session.outgoing.Init(0);
}

TEST_F(HUDStateBodiesSampleLevelTest, TheRadarFindsTheFireTeamTheCursorsTakeTheirTargetsACarrierRefusesPrecision) {
  EnterOutpost();
  CHUDStateMachine& machine = CHUDStateMachine::Get();
  CHUDController& hud = CHUDController::Get();

  // The team radar: the controlled soldier has a team in a fire team.
  machine.SetState(&machine.team_radar, false);
  ASSERT_EQ(machine.Current(), &machine.team_radar);
  EXPECT_EQ(machine.team_radar.flags & 1, 0);
  machine.SetInactive();

  // The movement cursor takes the selected fire team as its order target
  // and, while placing, holds the follow camera's look on the cursor.
  machine.team_movement_cursor.fire_team = 0;
  machine.team_movement_cursor.buddy_team = 5;
  machine.SetState(&machine.team_movement_cursor, false);
  ASSERT_EQ(machine.Current(), &machine.team_movement_cursor);
  ASSERT_NE(GetSelectedTeam(), nullptr);
  EXPECT_EQ(machine.team_movement_cursor.fire_team, CActorHandle::FromActor(GetSelectedTeam()));
  EXPECT_NE(machine.team_movement_cursor.fire_team, 0u);
  EXPECT_EQ(machine.team_movement_cursor.buddy_team, -1);
  machine.team_movement_cursor.Update(0);
  const CCommandCursor& command = CCommandCursor::Get();
  CCameraSystem& cameras = CCameraSystem::Get();
  ASSERT_EQ(command.mode, kCursorActive);
  EXPECT_NE(cameras.mode_flags & CCameraSystem::kAimPointValid, 0);
  EXPECT_EQ(cameras.aim_point.x, command.position.x);
  EXPECT_EQ(cameras.aim_point.z, command.position.z);
  machine.SetInactive();
  EXPECT_EQ(cameras.mode_flags & CCameraSystem::kAimPointValid, 0);

  // The fire sector opens at the controlled soldier, fully bright.
  CTargetCursor& cursor = CTargetCursor::Get();
  cursor.brightness = 0.25f;
  machine.SetState(&machine.team_target_sector, false);
  EXPECT_EQ(machine.Current(), &machine.team_target_sector);
  EXPECT_NE(cursor.active, 0);
  EXPECT_EQ(cursor.mode, CTargetCursor::kModeFireSector);
  EXPECT_EQ(cursor.brightness, 1.0f);
  machine.SetInactive();
  EXPECT_EQ(cursor.active, 0);

  // A soldier carrying a comrade stays out of the precision view; free
  // hands take it.
  auto* soldier = static_cast<CAISoldier*>(hud.ControlledUnit()->GetAIActor()->AsSoldier());
  ASSERT_NE(soldier, nullptr);
  CAITeam* team = soldier->GetTeam();
  ASSERT_NE(team, nullptr);
  CAISoldier* comrade = nullptr;
  team->ForEachMemberSoldier([&](CAIActor* member) {
    if (comrade == nullptr && member != soldier) comrade = static_cast<CAISoldier*>(member);
  });
  ASSERT_NE(comrade, nullptr);
  soldier->linked_object = comrade->GetUnit();
  machine.SetState(&machine.precision, false);
  EXPECT_EQ(machine.Current(), &machine.team_inactive);
  EXPECT_EQ(CPrecisionCursor::Get().shown, 0);
  soldier->linked_object = nullptr;
  machine.SetState(&machine.precision, false);
  EXPECT_EQ(machine.Current(), &machine.precision);
  EXPECT_EQ(CPrecisionCursor::Get().shown, 1);
  machine.SetInactive();
  EXPECT_EQ(CPrecisionCursor::Get().shown, 0);
}

}  // namespace
