// The game program on the sample "outpost" with the sample pad: the verbose
// log names none of the operations that the level's frames reach and that
// once stood in, and shows the work of a few of them (the player's reload
// order reaching the members, the characters' description records at the
// level start, the cursor's pick).
#include <string>

#include "shell/program_run_support.h"
#include "game_test_paths.h"

namespace {

TEST(LooseEndsProgramRun, TheOutpostRunsTheOperationsThatStoodInAndLogsNoneAsAStandIn) {
  ProgramRunSetup setup;
  setup.script_path = GAME_TEST_BINARY_DIR "/data/pad.txt";
  setup.frames = 420;
  setup.launch_command = "outpost";
  // Alpha fires (and spends rounds), then the player orders its reload.
  setup.consoles = {"60:AI.DrawDebug 1", "90:AI.TeamFire Alpha -6 1.5 14", "300:Net.Send 25 Alpha"};
  const ProgramRun run = RunGame("loose_ends_run", setup);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  for (const char* name :
       {"CAITeamLOSState::Recompute", "CCharacter::GetCollisionRadius", "CVehicle::GetPhysicsComponent",
        "CBuilding::UpdateInstances", "PostSpecialActionVoiceEvent", "PickCursorTarget", "CSoldier::StartReload",
        "CEntityScript::SetPlayerControl", "CAIManager::DrawDebug", "CAIManager::OnActionsCancelled",
        "CUIManager::SystemEvent", "CAITeam::CurrentOrder", "ClearTeamOrderMarker", "RefreshTeamOrderMarker"})
    EXPECT_EQ(CountInLog(run.log, std::string("stand-in: ") + name), 0u) << name;
  // The level start reaches the characters' description records.
  EXPECT_EQ(CountInLog(run.log, "level render: 0 characters with a description"), 0u);
  EXPECT_GT(CountInLog(run.log, "characters with a description"), 0u) << run.log;
  // The cursor's pick runs in the drawn frames and finds the soldier the
  // cursor stands at.
  EXPECT_GT(CountInLog(run.log, "cursor pick: unit"), 0u) << run.log;
  // The player's reload order reaches the team's members (their reloads run
  // their clips: a magazine still full has nothing to reload).
  ExpectStepsInOrder(run.log, {"AI.TeamFire: team", "AI manager received ForceReloadMessage", "team reload: unit"});
}

}  // namespace
