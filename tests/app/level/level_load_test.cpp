#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/game_setup.h"
#include "app/game_state.h"
#include "app/legal_screen.h"
#include "app/level/level_load.h"
#include "content/level_load_data_root.h"
#include "app/level/level_start.h"
#include "app/profile/campaign_list.h"
#include "app/program_start.h"
#include "app/subsystem_lifecycle.h"
#include "audio/sound_system.h"
#include "core/debug/call_trace.h"
#include "core/files/disk_error.h"
#include "core/memory/memory_manager.h"
#include "core/serial/serializable.h"
#include "core/text/crc_string.h"
#include "platform/clock/clock.h"
#include "platform/fs/temp_drive_fixture.h"
#include "platform/graphics/graphics_device.h"
#include "platform/launch/launch_data.h"
#include "platform/region/console_settings.h"
#include "platform/title_image/title_sections.h"
#include "render/renderer.h"
#include "shell/shell_state.h"
#include "world/world_services.h"
#include "content/campaign_writer.h"
#include "app/profile/campaign_test_files.h"
#include "sample_level_driver.h"
#include "shell/campaign_options.h"
#include "shell/lobby_slots.h"
#include "shell/mp_level_selection.h"

namespace {

using Names = std::vector<std::string>;

TEST(CampaignWaveBankPathTest, DownloadedCampaignsUseTheirDirectoryAndDiscCampaignsTheAudioFolder) {
  struct Case {
    const char* directory;
    const char* file;
    const char* expected;
  };
  const Case cases[] = {
      {"T:\\extra", "T:\\extra\\campaign.cam", "T:\\extra\\campaign.xwb"},
      {nullptr, "D:\\Campaigns\\training.cam", "D:\\Audio\\training-HD.xwb"},
      {"", "D:\\Campaigns\\sub/desert.v2.cam", "D:\\Audio\\desert.v2-HD.xwb"},
      {nullptr, "plain", "D:\\Audio\\plain-HD.xwb"},
      {nullptr, nullptr, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(CampaignWaveBankPath(c.directory, "D:\\", c.file), c.expected) << c.file;
}

std::string g_failure;
void NoteFailure(const char* message) { g_failure = message; }

class MissionLoadFailureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_failure.clear();
    previous_ = SetMissionLoadFailedHandler(&NoteFailure);
    CGameSetup::Create();
    CCampaignList::Get().Clear();
  }
  void TearDown() override {
    SetMissionLoadFailedHandler(previous_);
    // The program ends on a failed load; here the level's state it made
    // half way is taken down as the "Game" state's exit does, and the live
    // objects' ids start again, so that the next level numbers its objects
    // from the first id as every other start does.
    TeardownLevel();
    CSerializable::ResetIds();
    CCampaignList::Get().Clear();
    CGameSetup::Create();
  }
  MissionLoadFailedHandler previous_ = nullptr;
};

TEST_F(MissionLoadFailureTest, ALevelWhoseObjectsAreNotMountedFailsTheMissionLoad) {
  ASSERT_TRUE(CCampaignList::Get().AddSingleLevelCampaign("nowhere"));
  CGameSetup::Get()->SelectCampaign(CrcString(0, "nowhere"));
  CGameState::Get().InitLevel();
  EXPECT_EQ(g_failure, kMissionLoadFailed);
}

TEST_F(MissionLoadFailureTest, WithoutALevelRecordTheHashIsZeroAndTheLoadFails) {
  SetCallTraceEnabled(true);
  ClearCallTrace();
  CGameState::Get().InitLevel();
  SetCallTraceEnabled(false);
  EXPECT_EQ(g_failure, kMissionLoadFailed);
  // The sequence stops there: nothing after the airstrike nodes ran.
  const Names& trace = CallTrace();
  EXPECT_NE(std::find(trace.begin(), trace.end(), "CAirstrike::FindNodes"), trace.end());
  EXPECT_EQ(std::find(trace.begin(), trace.end(), "CGroupManager::ResolveGroupMembers"), trace.end());
  ClearCallTrace();
}

// The program's whole path on a data root built by the data tool's code:
// start-up, the front end's boot check, the "Game" state's entry with the
// level package, the level initialisation and the frames.
class SampleLevelTest : public SampleLevelDriverTest {
 protected:
  void TearDown() override {
    SetCallTraceEnabled(false);
    ClearCallTrace();
    SampleLevelDriverTest::TearDown();
  }
  void Play(const char* level, uint32_t frames) {
    launch_ = platform::FixedLaunchData::CommandLine(level);
    SetCallTraceEnabled(true);
    ClearCallTrace();
    EXPECT_EQ(RunProgram(frames), 0);
    SetCallTraceEnabled(false);
  }
  // The names of the trace from the level initialisation to the end of the
  // loading screen.
  static Names LoadingTrace() {
    const Names& trace = CallTrace();
    auto begin = std::find(trace.begin(), trace.end(), "CGameState::InitLevel");
    auto end = std::find(begin, trace.end(), "LS 100");
    return end == trace.end() ? Names{} : Names(begin, end + 1);
  }

};

TEST_F(SampleLevelTest, TheSampleCampaignLevelLoadsInTheFixedOrderAndPlaysItsFrames) {
  EXPECT_EQ(report_.campaigns, 3);
  // The front end, "glsynth", "outpost", "outpost_match" and "range".
  EXPECT_EQ(report_.packages, 5);
  Play("outpost", 12);
  const Names loading = LoadingTrace();
  ASSERT_FALSE(loading.empty()) << "the level initialisation did not finish";

  // The percentages shown, in order, never going back.
  Names percents;
  for (const std::string& name : loading)
    if (name.rfind("LS ", 0) == 0) percents.push_back(name);
  EXPECT_EQ(percents, (Names{"LS 44", "LS 44", "LS 45", "LS 46", "LS 46", "LS 47", "LS 49", "LS 50-66", "LS 67",
                             "LS 72", "LS 73", "LS 77", "LS 78", "LS 81", "LS 82", "LS 84-94", "LS 94", "LS 100"}));

  // Later steps use what earlier steps made: the key calls keep their order.
  const Names order = {"CGameState::InitLevel",  "CRenderer::StartLevel",     "CLevelRender::Init",
                       "CScreenBloom::Init",     "CSoundSystem::LoadWaveBankFromMemory",
                       "CSoundSystem::LoadWaveBank", "CScriptManager::InitLevel", "CAITuning::Read",
                       "CWorldRegistry::InitLevel", "CSideRelations::LoadSides", "LoadLevelObjects",
                       "StartLevel",             "CBuilding::LoadWorld",      "CSpawnManager::AddSoldierCore",
                       "CWorldRegistry::FillFromLevel", "CAirstrike::FindNodes", "CGroupManager::ResolveGroupMembers",
                       "CWorldQuery::BuildTables", "CScoreKeeper::LoadFeats", "LoadHUDSettingsOnce",
                       "CLevelRender::LoadLightTree", "CFactionManager::CreateDefaults", "CAIManager::SetupLevel",
                       "CSideRelations::LoadRules", "ReadTanksIni", "CPhysicsManager::SettleWorld", "LoadRadialMenus",
                       "CSpawnManager::SpawnStartCores", "CSpawnManager::InitialFill", "CSpawnManager::LoadRoster", "HUDInitLevel",
                       "HUDSelectInitialUnit", "CVOManager::Load", "LoadCellmap",
                       "CScriptManager::RestartDisabledScripts", "LS 100"};
  auto at = loading.begin();
  for (const std::string& name : order) {
    at = std::find(at, loading.end(), name);
    ASSERT_NE(at, loading.end()) << name << " missing or out of order";
  }

  // The level ran its frames (the first frame entered the front end, whose
  // boot screen took the start command; the loading screen entered the game
  // on the fourth, updated from then on) and the teardown at the quit
  // released it again.
  EXPECT_EQ(CGameState::Get().FramesSinceEnter(), 9u);
  const Names& trace = CallTrace();
  EXPECT_NE(std::find(trace.begin(), trace.end(), "CManualTrigger::SetByName"), trace.end());
  // The sample level's soldier cores: Alpha's five, Bravo's two, three
  // opposing, the garrison's two and the campaign's two spares.
  EXPECT_EQ(std::count(trace.begin(), trace.end(), "CSpawnManager::AddSoldierCore"), 14);
  EXPECT_EQ(GetLevelWorldObject(), nullptr);
  EXPECT_EQ(LevelLoaded, 0);
  // At the frame limit the level handed back to the front end before the quit.
  EXPECT_EQ(CShellState::Get().FramesUpdated(), 1u);
  EXPECT_TRUE(CGameSetup::Get()->FrontEndRequested());
}

TEST_F(SampleLevelTest, ALevelThatNoCampaignListsPlaysFromTheStartCommand) {
  Play("range", 6);
  EXPECT_FALSE(LoadingTrace().empty());
  EXPECT_EQ(CGameState::Get().FramesSinceEnter(), 3u);
  const Names& trace = CallTrace();
  // The range's nine soldiers, the campaign's two spares, the one it
  // refuses, the two of the Axis drill of orders, the seven of the idle
  // drill, the one of the ammunition drill, the drill's gunner, the one
  // of the path drill and the squad's medic.
  EXPECT_EQ(std::count(trace.begin(), trace.end(), "CSpawnManager::AddSoldierCore"), 25);
}

// The sample's versus campaign: listed as a flagged campaign of its own
// with "outpost_match", the data tool's copy of the outpost, and the range
// (under its own key), each with a required and an optional slot, and its
// three options; the multiplayer level list offers the copy under its
// versus heading.
TEST_F(SampleLevelTest, TheVersusCampaignListsTheOutpostsMatchCopyAndTheRange) {
  StartUp();
  BuildCampaignList(0);
  const uint32_t match_level = CrcString(0, "outpost_match");
  const CampaignEntry* versus = CCampaignList::Get().FindCampaign(match_level);
  ASSERT_NE(versus, nullptr);
  EXPECT_TRUE(versus->IsSeparate());
  EXPECT_EQ(CCampaignList::Get().CountFlagged(), 1u);
  ASSERT_EQ(versus->LevelCount(), 2u);
  EXPECT_STREQ(versus->Level(0)->name, "outpost_match");
  EXPECT_STREQ(versus->Level(1)->name, "range");
  EXPECT_EQ(versus->Level(1)->id, CrcString(0, "versus.range"));
  const std::vector<MPLevelRow> rows = MPLevelListRows(false, 1);
  ASSERT_GE(rows.size(), 3u);
  EXPECT_EQ(rows[1].kind, MPLevelRow::kVersusLevel);
  EXPECT_EQ(rows[1].id, match_level);
  EXPECT_EQ(rows[2].kind, MPLevelRow::kHeading);
  const LobbyLevelSlots slots = LobbyLevelSlots::From(versus->Level(0));
  ASSERT_EQ(slots.factions.size(), 2u);
  EXPECT_TRUE(slots.IsRequired(CrcString(0, "AlliesSlot")));
  EXPECT_FALSE(slots.IsRequired(CrcString(0, "AxisSlot")));
  const std::vector<CampaignOptionRecord> options = CampaignOptionTable(versus);
  ASSERT_EQ(options.size(), 3u);
  EXPECT_EQ(options[0].count, 1);
  EXPECT_EQ(options[1].ValueCount(), 3);
  EXPECT_EQ(options[2].count, -1);
  // The training campaign still answers for the range's own id.
  EXPECT_NE(CCampaignList::Get().FindCampaignOfLevel(CrcString(0, "range")), versus->CampaignId());
  Quit();
}

TEST_F(SampleLevelTest, TheOutpostsMatchCopyPlaysFromTheStartCommandWithTheOutpostsSoldiers) {
  Play("outpost_match", 6);
  EXPECT_FALSE(LoadingTrace().empty());
  EXPECT_EQ(CGameState::Get().FramesSinceEnter(), 3u);
  // The outpost's fourteen soldier cores, its two spares among them.
  const Names& trace = CallTrace();
  EXPECT_EQ(std::count(trace.begin(), trace.end(), "CSpawnManager::AddSoldierCore"), 14);
}

TEST_F(SampleLevelTest, ACampaignLevelWithAnEmptyNameFailsOnlyWhenItIsLoaded) {
  // A second disc campaign whose second level has no name.
  std::string error;
  std::vector<uint8_t> bytes =
      BuildCampaignFile(campaign_test::MakeCampaign("Blank", {{"blank1", "blank2"}}), &error);
  ASSERT_FALSE(bytes.empty()) << error;
  const size_t levelAt = campaign_test::LevelOffset(bytes, 1);
  for (size_t i = 0; i < kLevelNameSize; ++i) bytes[levelAt + 8 + i] = 0;
  campaign_test::Reseal(bytes);
  WriteHost('D', "Campaigns/blank.cam", std::string(bytes.begin(), bytes.end()));
  WriteHost('D', "Campaigns/Campaigns.ini", ReadHost('D', "Campaigns/Campaigns.ini") + "\r\nblank.cam\r\n");
  int disk_errors = 0;
  static int* counter = nullptr;
  counter = &disk_errors;
  SetDiskErrorHandler([] { ++*counter; });

  StartUp();
  BuildCampaignList(0);  // as the front end lists every campaign
  ASSERT_TRUE(CCampaignList::Get().HasCampaign(CrcString(0, "Blank")));  // the file is not refused
  EnterGame(".pak");
  EXPECT_EQ(CGameSetup::Get()->LevelId(), CrcString(0, "blank2"));
  EXPECT_EQ(LevelLoadFailed, 1);
  EXPECT_EQ(disk_errors, 0);
  Quit();
}

}  // namespace
