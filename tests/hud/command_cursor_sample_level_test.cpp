// The cursors on the program's own path: the sample level "outpost" starts
// with the command cursor parked on the ground at the controlled soldier, a
// held stick opens it and walks it over the level's collision and cells,
// the HUD pass draws its ring, pointer and waypoints, a no-go area turns the
// ring red, team paths last while their team moves, talk targets and the
// area chain reach the scripts, the fire-sector state opens the target cursor on the camera's
// aim, and leaving the level clears what the cursors kept of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "ai/actor_handle.h"
#include "ai/ai_actor.h"
#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "ai/core_registry.h"
#include "app/game_status.h"
#include "app/level/sample_level_driver.h"
#include "app/level/sample_level_log_test.h"
#include "app/recording.h"
#include "cinematics/camera_geometry.h"
#include "core/debug/console.h"
#include "core/text/crc_string.h"
#include "core/time/game_random.h"
#include "foundation/profile/save_store.h"
#include "hud/hud_controller.h"
#include "hud/hud_markers.h"
#include "hud/hud_settings.h"
#include "hud/hud_state_machine.h"
#include "hud/selected_team.h"
#include "input/order_cursors.h"
#include "render/renderer.h"
#include "render/vorn_camera.h"
#include "script/manual_trigger.h"
#include "world/core.h"
#include "world/cursor_target_pick.h"

namespace {

class CommandCursorSampleLevelTest : public SampleLevelLogTest {
 protected:
  static float FlatDistance(const Vector3& a, const Vector3& b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.z - b.z) * (a.z - b.z));
  }
};

TEST_F(CommandCursorSampleLevelTest, TheCursorWalksTheGroundDrawsAndAimsInOutpost) {
  StartUp();
  EnterGame("outpost");
  for (int i = 0; i < 6; ++i) Frame(33);
  CCommandCursor& cursor = CCommandCursor::Get();
  ASSERT_NE(CHUDController::Get().ControlledUnit(), nullptr);
  const Vector3 unit = GetControlledUnitPosition();

  // Parked at the controlled soldier, on the level's ground and cells.
  EXPECT_EQ(cursor.mode, kCursorParked);
  EXPECT_NE(cursor.region, nullptr);
  EXPECT_EQ(cursor.on_navigation, 1);
  EXPECT_LT(FlatDistance(cursor.position, unit), 0.5f);
  EXPECT_LT(std::fabs(cursor.position.y - unit.y), 2.0f);
  EXPECT_GT(cursor.draws, 0u);
  EXPECT_EQ(cursor.drawn_ring_mesh, CrcStringConst("cursor_amber"));
  EXPECT_EQ(cursor.drawn_ring_colour, HUDSettings.CursorMeshFgColor);

  // A held stick opens it and walks it ahead over the ground.
  ASSERT_TRUE(ExecuteConsoleCommand("Cursor.Stick 0 1"));
  const uint32_t queries = cursor.ground_queries;
  const uint32_t mesh_draws = cursor.ring_mesh_draws;
  const uint32_t behind_draws = cursor.ring_behind_draws;
  for (int i = 0; i < 20; ++i) Frame(33);
  EXPECT_EQ(cursor.mode, kCursorActive);
  EXPECT_GT(cursor.ground_queries, queries);
  EXPECT_GT(FlatDistance(cursor.position, unit), 2.0f) << LogText();
  EXPECT_LE(FlatDistance(cursor.position, GetControlledUnitPosition()), HUDSettings.MaxCursorDist + 0.05f);
  EXPECT_NE(cursor.region, nullptr);
  EXPECT_EQ(cursor.committed_position.x, cursor.position.x);
  // The ring is the level's "cursor_amber" mesh, drawn each frame in its
  // colour and again in its see-through pass, with no outline; the pointer
  // is 9 lines.
  EXPECT_NE(cursor.RingMesh(CrcStringConst("cursor_amber")), nullptr);
  EXPECT_GE(cursor.ring_mesh_draws - mesh_draws, 20u);
  EXPECT_EQ(cursor.ring_behind_draws - behind_draws, cursor.ring_mesh_draws - mesh_draws);
  EXPECT_EQ(cursor.drawn_lines, 9u);
  ASSERT_TRUE(ExecuteConsoleCommand("Cursor.Stick 0 0"));
  Frame(33);
  const Vector3 stopped = cursor.position;
  Frame(33);
  EXPECT_EQ(cursor.position.x, stopped.x);
  EXPECT_EQ(cursor.position.z, stopped.z);
  ASSERT_TRUE(ExecuteConsoleCommand("cursor"));
  EXPECT_GE(Logged("cursor: mode 1 at"), 1u);

  // A soldier of the squad down beside the cursor is a casualty (kind 12),
  // and a no-go area under him does not turn the ring red; carried away, he
  // is none.
  CAISoldier* casualty = nullptr;
  for (int32_t i = 0; i < CCoreRegistry::Count() && casualty == nullptr; ++i) {
    CCore* core = CCoreRegistry::At(i);
    if (core == nullptr || core == CHUDController::Get().ControlledUnit() ||
        core->GetFaction() != CHUDController::Get().ControlledUnit()->GetFaction() ||
        core->GetAISoldier() == nullptr)
      continue;
    casualty = static_cast<CAISoldier*>(core->GetAISoldier());
  }
  ASSERT_NE(casualty, nullptr);
  // The open cursor is put beside him.
  const Vector3 beside{casualty->GetPosition().x + 0.5f, cursor.position.y, casualty->GetPosition().z};
  cursor.position = cursor.committed_position = cursor.last_visible_position = beside;
  Frame(33);
  ASSERT_LT(FlatDistance(cursor.committed_position, casualty->GetPosition()),
            HUDSettings.DeadOrInjuredRadius);
  CursorArea under;
  under.min = cursor.position - Vector3{3.0f, 5.0f, 3.0f};
  under.max = cursor.position + Vector3{3.0f, 5.0f, 3.0f};
  ASSERT_TRUE(cursor.AddTemporaryNoGo(under));
  casualty->ApplyCharacterHealthState(2);
  Frame(33);
  EXPECT_EQ(cursor.hover_kind, CCommandCursor::kHoverCasualty);
  EXPECT_EQ(cursor.casualty_id, casualty->unique_id);
  EXPECT_EQ(cursor.kind_under_casualty, CCommandCursor::kHoverTemporaryNoGo);
  EXPECT_EQ(cursor.drawn_ring_mesh, CrcStringConst("cursor_amber"));
  casualty->ApplyCharacterHealthState(3);
  Frame(33);
  EXPECT_EQ(cursor.casualty_id, 0u);
  EXPECT_EQ(cursor.hover_kind, CCommandCursor::kHoverTemporaryNoGo);
  EXPECT_EQ(cursor.drawn_ring_mesh, CrcStringConst("UI_level_no_go"));
  // The outpost now carries a "UI_level_no_go" mesh: the ring is drawn as
  // that mesh, no longer as its outline.
  ASSERT_NE(cursor.RingMesh(CrcStringConst("UI_level_no_go")), nullptr);
  EXPECT_EQ(cursor.ring_model.model, cursor.RingMesh(CrcStringConst("UI_level_no_go")));
  EXPECT_EQ(cursor.drawn_lines, 0u);
  casualty->ApplyCharacterHealthState(0);
  cursor.RemoveTemporaryNoGo(under);
  Frame(33);
  EXPECT_EQ(cursor.hover_kind, CCommandCursor::kHoverGround);

  // A no-go area over the cursor: hover kind 19 and a red ring.
  CursorArea area;
  area.min = cursor.position - Vector3{2.0f, 5.0f, 2.0f};
  area.max = cursor.position + Vector3{2.0f, 5.0f, 2.0f};
  ASSERT_TRUE(cursor.AddPermanentNoGo(area));
  Frame(33);
  EXPECT_EQ(cursor.hover_kind, CCommandCursor::kHoverPermanentNoGo);
  EXPECT_EQ(cursor.drawn_ring_mesh, CrcStringConst("UI_endLevel_no"));
  EXPECT_EQ(cursor.drawn_ring_colour, 0xFFFF0000u);
  Frame(33);
  EXPECT_EQ(cursor.shown_hint, 6u);
  cursor.RemovePermanentNoGo(area);

  // The pending path's waypoints are drawn on the ground.
  const Vector3 points[3] = {unit, cursor.position, cursor.position + Vector3{1.0f, 0.0f, 0.0f}};
  cursor.SetPendingPath(points, 3);
  for (int i = 0; i < 3; ++i) Frame(33);
  EXPECT_EQ(cursor.drawn_waypoints, 3u);
  EXPECT_GT(cursor.path_alpha, 0);

  // A team path is drawn only while its fire team follows it: the slot of
  // the idle fire team and that of a team that is gone are freed.
  CAITeam* team = GetSelectedTeam();
  ASSERT_NE(team, nullptr);
  CursorPath* idle = cursor.AllocPathRecord(CActorHandle::FromActor(team), -1);
  idle->count = 2;
  CursorPath* gone = cursor.AllocPathRecord(0xFFFFFF00u, -1);
  gone->count = 1;
  Frame(33);
  EXPECT_EQ(idle->count, 0);
  EXPECT_EQ(gone->count, 0);
  EXPECT_EQ(idle->owner, 0u);

  // The overlay pass's part of the cursor: over a script hold the hover
  // icon's transform goes to the renderer's matrix constants.
  const uint32_t pushed = cursor.icon_transforms_pushed;
  cursor.Draw3D(CursorViewCamera());
  EXPECT_EQ(cursor.icon_transforms_pushed, pushed);
  cursor.hover_kind = CCommandCursor::kHoverScriptHold;
  cursor.Draw3D(CursorViewCamera());
  EXPECT_EQ(cursor.icon_transforms_pushed, pushed + 1);
  Frame(33);
  EXPECT_NE(cursor.hover_kind, CCommandCursor::kHoverScriptHold);

  // A listed talk target sends the selected fire team to it.
  CCore* enemy = nullptr;
  for (int32_t i = 0; i < CCoreRegistry::Count() && enemy == nullptr; ++i) {
    CCore* core = CCoreRegistry::At(i);
    if (core != nullptr && core->GetAIActor() != nullptr && core->GetAIActor()->AsSoldier() != nullptr &&
        core->GetFaction() != CHUDController::Get().ControlledUnit()->GetFaction())
      enemy = core;
  }
  ASSERT_NE(enemy, nullptr);
  CAIActor* talker = enemy->GetAIActor()->AsSoldier();
  cursor.TalkToTarget(talker);
  EXPECT_EQ(Logged("sent to talk"), 0u);
  ASSERT_TRUE(cursor.AddTalkTarget("talk.bubble", talker, 7));
  cursor.TalkToTarget(talker);
  EXPECT_EQ(Logged("sent to talk to actor"), 1u) << LogText();

  // An area of the chain that holds the ordered point sets the level's
  // manual trigger it names, once.
  CursorArea chain;
  chain.min = cursor.position - Vector3{1.0f, 5.0f, 1.0f};
  chain.max = cursor.position + Vector3{1.0f, 5.0f, 1.0f};
  chain.value = CrcStringConst("gate_alarm");
  ASSERT_TRUE(cursor.AddToAreaChain(chain));
  bool alarm = true;
  ASSERT_TRUE(CManualTrigger::GetValueByName(chain.value, alarm));
  EXPECT_FALSE(alarm);
  const CGameObject* ordered = CHUDController::Get().ControlledUnit()->GetAIActor()->GetUnit();
  EXPECT_FALSE(cursor.FireAreaChainEvents(cursor.position + Vector3{5.0f, 0.0f, 5.0f}, ordered));
  EXPECT_TRUE(cursor.FireAreaChainEvents(cursor.position, ordered));
  ASSERT_TRUE(CManualTrigger::GetValueByName(chain.value, alarm));
  EXPECT_TRUE(alarm);
  EXPECT_TRUE(cursor.area_chain.empty());

  // The movement-cursor state opens the command interface at the controlled
  // unit, and leaving it closes the cursor and its flags.
  CHUDStateMachine& machine = CHUDStateMachine::Get();
  machine.SetInactive();
  CHUDController::Get().flag_word |= CHUDController::kCursorOpen;
  machine.SetState(&machine.team_movement_cursor, true);
  ASSERT_EQ(machine.Current(), &machine.team_movement_cursor);
  EXPECT_EQ(cursor.mode, kCursorActive);
  machine.SetInactive();
  EXPECT_EQ(cursor.mode, kCursorOff);
  EXPECT_EQ(CHUDController::Get().flag_word & CHUDController::kCursorOpen, 0u);
  // A soldier who cannot use his weapon gets no command cursor.
  CHUDController::Get().flag_word |= CHUDController::kWeaponUnusable;
  SetCommandCursorOpen(true);
  EXPECT_EQ(cursor.mode, kCursorOff);
  CHUDController::Get().flag_word &= ~CHUDController::kWeaponUnusable;

  // The fire-sector state opens the target cursor along the camera.
  machine.SetState(&machine.team_target_sector, true);
  CTargetCursor& target = CTargetCursor::Get();
  ASSERT_EQ(target.active, 1) << machine.Current()->Name();
  EXPECT_EQ(target.mode, CTargetCursor::kModeFireSector);
  EXPECT_EQ(target.state, kCursorActive);
  const VornCamera* camera = CursorViewCamera();
  ASSERT_NE(camera, nullptr);
  EXPECT_NEAR(target.yaw, std::atan2(camera->world.m[2], camera->world.m[0]), 1e-4f);
  EXPECT_GE(target.pitch, -0.4f - 1e-4f);
  EXPECT_NEAR(target.fire_cone.cos_half_angle, 0.95f, 1e-5f);
  Frame(33);
  EXPECT_GT(target.trail.Count(), 0);
  ASSERT_TRUE(ExecuteConsoleCommand("Cursor.Target"));
  EXPECT_GE(Logged("target cursor: FireCone"), 1u);
  machine.SetInactive();
  EXPECT_EQ(target.active, 0);

  // Leaving the level clears the cursors' level state.
  ReturnToShell();
  EXPECT_EQ(cursor.mode, kCursorOff);
  EXPECT_EQ(cursor.region, nullptr);
  EXPECT_EQ(cursor.pending_path.count, 0);
  EXPECT_TRUE(cursor.permanent_no_go.empty());
  EXPECT_EQ(target.trail.Count(), 0);
}

// The cursor is console-local: the replay of a run made without it, played
// with the cursor held open and walking, keeps every synchronisation value
// and generator word the run recorded (a differing value would end the
// playback).
class CommandCursorSyncTest : public SeedKeepingTest<CommandCursorSampleLevelTest> {};

TEST_F(CommandCursorSampleLevelTest, TheLevelDrawPicksTheUnitUnderTheCursorAndTheFormationSlotsShowAsMarkers) {
  StartUp();
  EnterGame("outpost");
  for (int i = 0; i < 6; ++i) Frame(33);
  CCommandCursor& cursor = CCommandCursor::Get();
  const CCore* controlled = CHUDController::Get().ControlledUnit();
  ASSERT_NE(controlled, nullptr);
  // Parked at the controlled soldier: the pick finds the unit nearest the
  // cursor, one the hover's own query finds too.
  const CursorTargetPick& pick = CursorPick();
  EXPECT_GT(pick.picks, 0u);
  const CCore* nearest = FindCursorUnit(cursor.committed_position, HUDSettings.CursorInteractDist, {}, true);
  ASSERT_NE(nearest, nullptr);
  EXPECT_EQ(pick.core_id, CSerializable::GetId(nearest));
  // Away from every unit: nothing under the cursor.
  cursor.position = cursor.committed_position = cursor.last_visible_position = Vector3{0.0f, 0.0f, 30.0f};
  cursor.mode = kCursorActive;
  for (int i = 0; i < kCursorPickFrames + 2; ++i) Frame(33);
  EXPECT_EQ(FindCursorUnit(cursor.committed_position, HUDSettings.CursorInteractDist, {}, true), nullptr);
  EXPECT_EQ(pick.core_id, 0u);
  // Off the navigation the move lays no formation: no markers.
  EXPECT_EQ(cursor.drawn_formation_slots, 0u);
  // Walked over the ground from the soldier, the cursor shows the formation
  // the move would lay: a marker for each slot.
  cursor.position = cursor.committed_position = cursor.last_visible_position = controlled->GetAIActor()->GetPosition();
  ASSERT_TRUE(ExecuteConsoleCommand("Cursor.Stick 0 1"));
  for (int i = 0; i < 20; ++i) Frame(33);
  ASSERT_TRUE(ExecuteConsoleCommand("Cursor.Stick 0 0"));
  Frame(33);
  EXPECT_EQ(cursor.mode, kCursorActive);
  EXPECT_GT(cursor.formation_slot_count, 0u) << LogText();
  EXPECT_EQ(cursor.drawn_formation_slots, cursor.formation_slot_count);
  // Over a corner (hint 1) the HUD's formation display lays the same
  // formation out as a plan about its centre, the move from the soldier to
  // the cursor as its order.
  CHUDMarkers& markers = CHUDMarkers::Get();
  markers.enabled = 1;
  markers.SetMode(1);
  const uint32_t layouts = markers.layouts;
  CAIManager::Get().UpdateFormationPreview();
  EXPECT_EQ(markers.layouts, layouts + 1);
  EXPECT_GE(markers.placed, 1);
  EXPECT_TRUE(markers.members[CHUDMarkers::kLeaderSlot].element.flags & hud_element_flag::kShown);
  EXPECT_TRUE(markers.has_segment);
  EXPECT_EQ(markers.segment_end.x, cursor.position.x);
  markers.SetMode(0);
  // Closed, the cursor shows none.
  cursor.mode = kCursorOff;
  Frame(33);
  EXPECT_EQ(cursor.drawn_formation_slots, 0u);
  ReturnToShell();
  Quit();
}

TEST_F(CommandCursorSyncTest, ACursorHeldOpenKeepsTheSyncValuesOfARunWithout) {
  StartUp();
  CGameRandom::Get().SetSeed(0x5EED0054u);
  EnterGame("outpost");
  ASSERT_TRUE(CGameStatus::Get().HasRecord());
  std::vector<uint32_t> recorded, words;
  for (uint32_t frame = 1; frame < 120; ++frame) {
    Frame();
    recorded.push_back(ComputeRecordingSyncValue());
    words.push_back(CGameRandom::Get().GetChecksum());
  }
  EXPECT_EQ(CCommandCursor::Get().mode, kCursorParked);
  ASSERT_TRUE(CGameStatus::Get().SaveRecordingAs(u"cursor_run", false));
  ReturnToShell();
  CGameRandom::Get().SetSeed(0xBAD5EEDu);
  EnterGame("Default.cursor_run.replay");
  std::vector<uint32_t> replayed, replayed_words;
  float farthest = 0.0f;
  for (uint32_t frame = 1; frame < 120; ++frame) {
    if (frame == 5) {
      ASSERT_TRUE(ExecuteConsoleCommand("Cursor.Stick 0.2 1"));
    }
    if (frame == 90) {
      ASSERT_TRUE(ExecuteConsoleCommand("Cursor.Stick 0 0"));
    }
    Frame();
    ASSERT_TRUE(CGameStatus::Get().HasPlayback()) << "the replay took over at frame " << frame;
    replayed.push_back(ComputeRecordingSyncValue());
    replayed_words.push_back(CGameRandom::Get().GetChecksum());
    farthest = std::max(farthest, FlatDistance(CCommandCursor::Get().position, GetControlledUnitPosition()));
  }
  EXPECT_EQ(CCommandCursor::Get().mode, kCursorActive);
  EXPECT_GT(farthest, 2.0f);
  EXPECT_EQ(replayed, recorded);
  EXPECT_EQ(replayed_words, words);
  ReturnToShell();
  Quit();
}

}  // namespace
