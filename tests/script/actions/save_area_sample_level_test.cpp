// The save point and the save request on the sample level "outpost": a save
// area that reports only soldiers of the player's Charlie fire team is not
// spent; one that reports a soldier of another team raises the request
// (pending, not quiet, the saving text shown) and the point goes inactive.
// In a network game the request is raised quiet, with no saving text, and
// nothing is written. Without a profile name no save point is made.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "app/game_setup.h"
#include "app/level/sample_level_log_test.h"
#include "content/mission_source.h"
#include "core/text/crc_string.h"
#include "foundation/profile/profile_manager.h"
#include "hud/hud_text_frame.h"
#include "net/net_session.h"
#include "rules/faction_manager.h"
#include "script/actions/behaviour_lookups.h"
#include "script/actions/save_behaviours.h"
#include "script/npc/group_manager.h"
#include "script/script_manager.h"
#include "script/script_test_support.h"
#include "shell/shell_services.h"
#include "world/core.h"
#include "world/world_services.h"

namespace {

class SaveAreaSampleLevelTest : public SampleLevelLogTest {
 protected:
  void SetUp() override {
    SampleLevelLogTest::SetUp();
    StartUp();
    EnterGame("outpost");
    for (int i = 0; i < 6; ++i) Frame(33);
  }
  void TearDown() override {
    CNetSession::Get().mode = CNetSession::kModeIdle;
    SampleLevelLogTest::TearDown();
  }
  // A group box around the first fire team's start, the area of a new save
  // point; false when the box is refused.
  static bool AddSaveArea() {
    std::vector<MissionChunk> chunks;
    std::string error;
    if (!CompileMissionSource("box Group start_save_area target 0xD7E8F4E7 centre -15 0 -4 half 3 3\n", "test",
                              &chunks, &error))
      return false;
    for (const MissionChunk& chunk : chunks)
      if (chunk.tag == kMissionBoxTag &&
          !CScriptManager::Get().LoadLevelBox(chunk.payload.data(), static_cast<uint32_t>(chunk.payload.size())))
        return false;
    return true;
  }
};

TEST_F(SaveAreaSampleLevelTest, OnlyASoldierOutsideTheCharlieTeamSpendsTheSavePoint) {
  CGameSetup* setup = CGameSetup::Get();
  ASSERT_NE(setup, nullptr);
  CFaction* faction = CFactionManager::Get().FindFaction(CPlayerManager::Get().current_faction);
  ASSERT_NE(faction, nullptr);
  const CAISoldier* soldier = AISoldierOfCore(CSpawnManager::Get().FindCore(CrcStringConst("soldier_a")));
  ASSERT_NE(soldier, nullptr);
  ASSERT_NE(soldier->GetTeam(), nullptr);
  ASSERT_NE(soldier->GetTeam()->GetFireTeam(), nullptr);
  const uint32_t first_team = soldier->GetTeam()->GetFireTeam()->GetNameHash();
  const uint32_t charlie = faction->fire_teams[2];
  ASSERT_NE(first_team, charlie);

  // The first fire team stands in the area while it is the faction's
  // Charlie team: the point stays active and nothing is requested.
  faction->fire_teams[2] = first_team;
  ASSERT_TRUE(AddSaveArea());
  auto* save = LoadTestBehaviourRecord<CActivateSave>("[CActivateSaveDescriptor]", "start_save",
                                                      {"SaveTrigger = start_save_area", "Name = start_save"});
  ASSERT_NE(save, nullptr);
  save->Activate(true);
  CSavePointManager& points = CSavePointManager::Get();
  const CSavePointManager::SavePoint* point = points.FindSavePoint(CrcStringConst("start_save_area"));
  ASSERT_NE(point, nullptr);
  for (int i = 0; i < 6; ++i) Frame(33);
  EXPECT_TRUE(CScriptManager::Get().GetTrigger(CrcStringConst("start_save_area")).IsTrue());
  EXPECT_EQ(point->active, 1);
  EXPECT_FALSE(setup->AutosavePending());
  EXPECT_EQ(Logged("save requested by the save point"), 0u) << LogText();

  // The same soldiers as another team: the point is spent with a request
  // that writes.
  faction->fire_teams[2] = charlie;
  CHUDTextFrame::Get().shown_key = 0;
  Frame(33);
  EXPECT_EQ(point->active, 0);
  EXPECT_EQ(points.current_save_point, CrcStringConst("start_save_area"));
  char reached[64];
  std::snprintf(reached, sizeof reached, "save point 0x%08X reached", CrcStringConst("start_save_area"));
  EXPECT_EQ(Logged(reached), 1u) << LogText();
  EXPECT_EQ(Logged("save requested by the save point: the saved game is written"), 1u) << LogText();
  EXPECT_EQ(points.last_request, "save point");
  EXPECT_TRUE(points.last_no_write.empty());
  EXPECT_EQ(CHUDTextFrame::Get().shown_key, CrcStringConst("code.saving"));
  for (int i = 0; i < 4; ++i) Frame(33);
  EXPECT_EQ(Logged(reached), 1u) << "spent once";
}

TEST_F(SaveAreaSampleLevelTest, ARequestInANetworkGameIsQuietAndShowsNoSavingText) {
  CGameSetup* setup = CGameSetup::Get();
  ASSERT_NE(setup, nullptr);
  for (const uint32_t mode : {CNetSession::kModeHosting, CNetSession::kModeJoining, CNetSession::kModeInSession}) {
    SCOPED_TRACE(mode);
    CNetSession::Get().mode = mode;
    CHUDTextFrame::Get().shown_key = 0;
    RequestSave("autosave");
    EXPECT_TRUE(setup->AutosavePending());
    EXPECT_TRUE(setup->AutosaveQuiet());
    EXPECT_EQ(setup->AutosaveCountdown(), 2);
    EXPECT_EQ(CHUDTextFrame::Get().shown_key, 0u);
    EXPECT_EQ(CSavePointManager::Get().last_no_write, "a network game");
  }
  EXPECT_EQ(Logged("save requested by the autosave: no-write (a network game)"), 3u) << LogText();
}

TEST_F(SaveAreaSampleLevelTest, WithoutAProfileNameNoSavePointIsMadeAndNothingIsRequested) {
  CProfileManager* profiles = CProfileManager::Get();
  ASSERT_NE(profiles, nullptr);
  const std::u16string kept = profiles->CurrentProfileName().Text();
  ASSERT_FALSE(kept.empty());
  profiles->SetCurrentProfileName(u"");
  ASSERT_TRUE(AddSaveArea());
  auto* save = LoadTestBehaviourRecord<CActivateSave>("[CActivateSaveDescriptor]", "start_save",
                                                      {"SaveTrigger = start_save_area", "Name = start_save"});
  ASSERT_NE(save, nullptr);
  save->Activate(true);
  for (int i = 0; i < 6; ++i) Frame(33);
  EXPECT_TRUE(CScriptManager::Get().GetTrigger(CrcStringConst("start_save_area")).IsTrue());
  EXPECT_EQ(CSavePointManager::Get().FindSavePoint(CrcStringConst("start_save_area")), nullptr);
  EXPECT_EQ(Logged("without a profile name"), 1u) << LogText();
  EXPECT_EQ(Logged("save requested by the save point"), 0u) << LogText();
  EXPECT_FALSE(CGameSetup::Get()->AutosavePending());
  profiles->SetCurrentProfileName(kept.c_str());
}

}  // namespace
