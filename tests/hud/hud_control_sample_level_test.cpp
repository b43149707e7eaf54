// The HUD's control path on the program's own path: the sample level
// "outpost" starts with the leader of the player's first fire team
// controlled and followed by the soldier camera, the roster shows the fire
// teams, the D-pad selects Bravo and back, the team order event goes out as
// its 9 bytes, and a snapshot's HUD record brings the controlled unit back.
#include <gtest/gtest.h>

#include <cstdio>

#include "ai/ai_manager.h"
#include "ai/ai_messages.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "app/level/sample_level_pad_test.h"
#include "characters/human.h"
#include "cinematics/camera_system.h"
#include "cinematics/cinematic_manager.h"
#include "core/debug/console.h"
#include "core/serial/bit_buffer.h"
#include "core/text/crc_string.h"
#include "hud/hud_controller.h"
#include "hud/hud_services.h"
#include "hud/hud_state_machine.h"
#include "hud/hud_team_records.h"
#include "hud/unit_roster.h"
#include "hud/unit_selection.h"
#include "net/net_object_ids.h"
#include "net/net_session.h"
#include "platform/controller/controller_devices.h"
#include "platform/controller/pad_inputs.h"
#include "world/core.h"

namespace {

constexpr uint32_t kAlpha = CrcStringConst("Alpha");
constexpr uint32_t kBravo = CrcStringConst("Bravo");

class HUDControlSampleLevelTest : public SampleLevelPadTest {
 protected:
  static uint32_t ControlledTeam() {
    CAITeam* team = GetSelectedTeam();
    return team != nullptr ? team->GetNameHash() : 0;
  }
};

TEST_F(HUDControlSampleLevelTest, TheLevelStartsOnTheFirstLeaderAndTheDPadSelectsFireTeams) {
  StartUp();
  pads_.Plug(0, true);
  EnterGame("outpost");
  CHUDController& hud = CHUDController::Get();
  CUnitRoster& roster = CUnitRoster::Get();
  CHUDStateMachine& machine = CHUDStateMachine::Get();

  // Alpha's leader (its slot-4 soldier) is controlled and followed.
  CCore* leader = hud.ControlledUnit();
  ASSERT_NE(leader, nullptr);
  EXPECT_EQ(leader->GetNameHash(), CrcStringConst("soldier_d"));
  EXPECT_EQ(CCameraSystem::Get().soldier.Soldier(), static_cast<CGameObject*>(leader->GetHuman()));
  EXPECT_EQ(ControlledTeam(), kAlpha);
  EXPECT_GE(Logged("controlled unit Sam"), 1u);
  // The roster shows the faction's fire teams, Alpha lit.
  EXPECT_EQ(roster.mode, 0);
  EXPECT_EQ(roster.team_names[0], kAlpha);
  EXPECT_EQ(roster.team_names[1], kBravo);
  EXPECT_EQ(roster.team_names[2], 0u);
  Frame(33);
  EXPECT_EQ(roster.current_team_name, kAlpha);
  EXPECT_EQ(roster.lit_team, 0);
  EXPECT_EQ(machine.Current(), &machine.team_inactive);

  // Right selects Bravo: its leader is controlled, the roster lights it.
  Press("RIGHT");
  ASSERT_EQ(ControlledTeam(), kBravo) << LogText();
  CCore* bravo = hud.ControlledUnit();
  ASSERT_NE(bravo, nullptr);
  CAITeam* bravo_team = GetSelectedTeam();
  ASSERT_NE(bravo_team, nullptr);
  ASSERT_NE(bravo_team->GetLeaderSoldier(), nullptr);
  EXPECT_EQ(bravo, bravo_team->GetLeaderSoldier()->core);
  EXPECT_EQ(CCameraSystem::Get().soldier.Soldier(), static_cast<CGameObject*>(bravo->GetHuman()));
  EXPECT_EQ(machine.Current(), &machine.team_inactive);
  EXPECT_EQ(roster.lit_team, 1);
  EXPECT_GE(Logged("selected team 13C04204"), 1u);
  // Up brings Alpha back; Down names no team and changes nothing.
  Press("UP");
  EXPECT_EQ(hud.ControlledUnit(), leader);
  EXPECT_EQ(roster.lit_team, 0);
  Press("DOWN");
  EXPECT_EQ(hud.ControlledUnit(), leader);

  // The team order event: kind 15, the team's network id, the event.
  CNetSession& session = CNetSession::Get();
  session.outgoing.Init(0);
  SendTeamOrderMessage(kTeamRefusalEvent);
  const uint32_t id = CNetObjectIds::Get().NetIdOf(GetControlledUnitTeam());
  ASSERT_EQ(session.outgoing.length, 9u);
  const uint8_t expected[9] = {0x0F,
                               static_cast<uint8_t>(id),
                               static_cast<uint8_t>(id >> 8),
                               static_cast<uint8_t>(id >> 16),
                               static_cast<uint8_t>(id >> 24),
                               0x66,
                               0xDF,
                               0x03,
                               0x79};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(session.outgoing.payload[i], expected[i]) << i;
  session.outgoing.Init(0);

  // A replicated unit event of a team on the controlled team's side: kinds 0
  // to 2 make the controlled team speak their line, other kinds nothing; a
  // soldier (no team record) and a team of another side send nothing.
  struct EventCase {
    const char* what;
    CAIActor* actor;
    uint32_t kind;
    uint32_t event;
  };
  const EventCase events[] = {
      {"kind 0", bravo_team, 0, 0xE12F6CC1u},    {"kind 1", bravo_team, 1, 0xA824844Eu},
      {"kind 2", bravo_team, 2, 0x33C388E9u},    {"kind 3", bravo_team, 3, 0},
      {"a soldier", leader->GetAIActor(), 0, 0}, {"no actor", nullptr, 0, 0},
  };
  for (const EventCase& c : events) {
    session.outgoing.Init(0);
    HandleTeamUnitEvent(c.actor, c.kind, Vector3{0.0f, 0.0f, 0.0f});
    if (c.event == 0) {
      EXPECT_EQ(session.outgoing.length, 0u) << c.what;
      continue;
    }
    ASSERT_EQ(session.outgoing.length, 9u) << c.what;
    const uint8_t* p = session.outgoing.payload;
    EXPECT_EQ(p[0], 0x0F) << c.what;
    EXPECT_EQ(static_cast<uint32_t>(p[5] | p[6] << 8 | p[7] << 16 | static_cast<uint32_t>(p[8]) << 24),
              c.event)
        << c.what;
  }
  const uint16_t bravo_side = bravo_team->side;
  bravo_team->side = static_cast<uint16_t>(bravo_side + 1);
  session.outgoing.Init(0);
  HandleTeamUnitEvent(bravo_team, 0, Vector3{0.0f, 0.0f, 0.0f});
  EXPECT_EQ(session.outgoing.length, 0u);
  bravo_team->side = bravo_side;
  session.outgoing.Init(0);

  // The AI's unit events reach the HUD through the AI manager: the selected
  // team's new order is no longer shown, and an event asking for a
  // cinematic starts it for the named team's leader.
  SetSelectedTeamOrderFlag(kTeamRecordNewOrder, true);
  ASSERT_TRUE(SelectedTeamHasOrderFlag(kTeamRecordNewOrder));
  const uint32_t unit_events = hud.unit_events;
  UnitEventPayload refused;
  refused.word0 = kAlpha;
  refused.word1 = 0xFFFFFFFFu;
  CAIManager& ai = CAIManager::Get();
  EXPECT_EQ(SendUnitEventMessage(refused, ai.GetListenerId(), ai.GetSecondListenerId()), kMessagePassedOn);
  EXPECT_EQ(hud.unit_events, unit_events + 1);
  EXPECT_FALSE(SelectedTeamHasOrderFlag(kTeamRecordNewOrder));
  // The cinematic is asked of the manager, which has no such cinematic in
  // the level's file and refuses it.
  refused.byte2 = 1;
  refused.word3 = CrcStringConst("nogo_cinematic");
  SendUnitEventMessage(refused, ai.GetListenerId(), ai.GetSecondListenerId());
  char refusal[64];
  std::snprintf(refusal, sizeof refusal, "no cinematic 0x%08X", CrcStringConst("nogo_cinematic"));
  EXPECT_GE(Logged(refusal), 1u);

  // A new unit of the local player: selected when nothing is controlled
  // (unless the caller keeps the selection) and entered in the unit status
  // panel; another player's unit is ignored.
  CUnitStatusPanel& panel = CUnitStatusPanel::Get();
  panel.Reset();
  AddPlayerUnitToHUD(bravo, false, 0);
  EXPECT_EQ(panel.count, 0);
  AddPlayerUnitToHUD(bravo, true, 0);
  EXPECT_NE(panel.FindUnit(bravo), nullptr);
  const int32_t entries = panel.count;
  AddPlayerUnitToHUD(bravo, true, 0);
  EXPECT_EQ(panel.count, entries);
  EXPECT_EQ(hud.ControlledUnit(), leader);
  hud.SetControlledUnit(nullptr, 0, false, false, true);
  AddPlayerUnitToHUD(bravo, true, 1);
  EXPECT_EQ(hud.ControlledUnit(), nullptr);
  AddPlayerUnitToHUD(bravo, true, 0);
  EXPECT_EQ(hud.ControlledUnit(), bravo);
  EXPECT_EQ(machine.Current(), &machine.team_inactive);
  hud.SetControlledUnit(leader, 0, false, false, true);

  // The HUD's snapshot record restores the controlled unit.
  CBitBuffer stream(64);
  ASSERT_TRUE(HUDSerializeState(stream, 2));
  hud.SetControlledUnit(bravo, 0, false, false, true);
  stream.SetPosition(0);
  ASSERT_TRUE(HUDSerializeState(stream, 3));
  HUDRestoreControlledUnit();
  EXPECT_EQ(hud.ControlledUnit(), leader);
  ASSERT_TRUE(CConsole::Get().Execute("HUD.Units"));
  EXPECT_GE(Logged("HUD: controlled unit Sam"), 1u);
  EXPECT_GE(Logged("roster slot 0"), 1u);

  // Back to the front end: the HUD holds nothing of the level, and the AI
  // manager no longer passes it anything.
  ReturnToShell();
  EXPECT_FALSE(CAIManager::Get().HasListener(hud.GetListenerId()));
  EXPECT_EQ(hud.ControlledUnitKey(), 0u);
  EXPECT_EQ(roster.team_names[0], 0u);
  EXPECT_EQ(hud.inactive, 0);
  Quit();
}

}  // namespace
