/*
 * Checks how a requested package name becomes a campaign, a level and a level name, and how saved
 * games are written. The request is a front end name, a level name, or a profile and item name
 * ending in "replay" or "save"; the tests send one through RequestPackage and read the result from
 * the setup object and the global level id and name. The fixture starts with campaign 200 and
 * "Harbour" selected, so an unwanted change shows. Autosave tests go through SaveIndicatorUpdate
 * and look at the profile flags and the save store.
 */
#include "app/game_setup.h"

#include <gtest/gtest.h>

#include <string>

#include "app/game_setup.h"
#include "app/game_status.h"
#include "app/profile/campaign_list.h"
#include "content/campaign_writer.h"
#include "core/serial/bit_buffer.h"
#include "core/text/crc_string.h"
#include "core/text/fixed_text_ops.h"
#include "foundation/profile/profile_manager.h"
#include "foundation/profile/save_store.h"
#include "hud/hud_services.h"
#include "platform/fs/temp_drive_fixture.h"
#include "platform/signature/scoped_signature_service.h"
#include "shell/match_options.h"
#include "shell/shell_state.h"
#include "ui/ui_manager.h"

namespace {

// A campaign of one chapter, made as a campaign file and read back.
CampaignEntry Campaign(uint32_t id, std::initializer_list<std::pair<uint32_t, const char*>> levels, uint8_t flag = 0) {
  CampaignFileSpec layout;
  layout.campaignId = id;
  layout.fileName = "test";
  CampaignChapterSpec chapter;
  for (const auto& [level_id, name] : levels) {
    CampaignLevelSpec level;
    level.id = level_id;
    level.name = name;
    chapter.levels.push_back(level);
  }
  layout.chapters.push_back(chapter);
  const std::vector<uint8_t> bytes = BuildCampaignFile(layout);
  // Going through the real parser means the entry is filled from data in the file format. The
  // parsed data is released once Fill has run, and the entry is used after that.
  CampaignData* data = CampaignData::Create();
  EXPECT_TRUE(data->ParseMemory(bytes.data(), bytes.size(), "test.cam"));
  CampaignEntry entry;
  entry.Fill(data, id, data->LevelCount(), 1, 0, 0, flag != 0, nullptr);
  data->Release();
  return entry;
}

// The profiles "Default" (current) and "Joe" live in a temporary save storage;
// selecting a profile selects its last campaign and level.
class GameSetupTest : public TempDriveTest {
 protected:
  void SetUp() override {
    TempDriveTest::SetUp();
    CShellState::Get().Exit();  // the front end is not running
    CProfileManager* profiles = CreateProfileManager();
    ASSERT_TRUE(profiles->InitProfiles(false));
    ASSERT_TRUE(profiles->PrepareNewProfile());
    // CreateProfile takes no name argument, so the name has to be in the shared text buffer before
    // the call.
    FixedTextOps<char16_t>::Assign(GetProfileNameText(), kProfileNameTextCapacity, u"Joe");
    profiles->CreateProfile(false);
    // These setters act on the current profile, so they have to run after Joe is created and
    // before "Default" is selected again.
    profiles->SetLastCampaign(200, false);  // Joe last played "Harbour"
    profiles->SetLastLevel(2001, true);
    ASSERT_TRUE(profiles->SelectProfileByName(u"Default"));
    CCampaignList::Get().Clear();
    CCampaignList::Get().Append(Campaign(100, {{1001, "Village"}, {1002, "Bridge"}}));
    CCampaignList::Get().Append(Campaign(200, {{2001, "Harbour"}}));
    CProfileSaveStore::Get().Clear();
    CGameStatus::Get().Reset();
    setup_ = CGameSetup::Create();
    // Campaign 200 has a single level, so this also selects level 2001, which later tests expect
    // to find unchanged.
    setup_->SelectCampaign(200);
    CopyCapped(CurrentLevelName, sizeof CurrentLevelName, "Harbour");
  }
  void TearDown() override {
    CCampaignList::Get().Clear();
    CProfileSaveStore::Get().Clear();
    DestroyProfileManager();
    CGameStatus::Get().Reset();
    ReplayMode = 0;
    // A new setup object keeps this test's requests and selection from reaching the next one.
    CGameSetup::Create();
    TempDriveTest::TearDown();
  }
  ScopedSignatureService signatures_;
  CGameSetup* setup_ = nullptr;
};

TEST_F(GameSetupTest, ShellRequestsMarkTheFrontEndAndTouchNothingElse) {
  for (const char* name : {"shell.pak", "SHELL.PAK", "shell", "D:\\Chapters\\Shell.pak"}) {
    // Cleared on each pass, or the flags from the previous spelling would let this one succeed.
    setup_->ClearFrontEndRequests();
    setup_->RequestPackage(name);
    EXPECT_TRUE(setup_->FrontEndRequested()) << name;
    EXPECT_TRUE(setup_->FrontEndRequested2()) << name;
    EXPECT_EQ(setup_->CampaignId(), 200u) << name;
    EXPECT_EQ(setup_->LevelId(), 2001u) << name;
    EXPECT_STREQ(CurrentLevelName, "Harbour") << name;
  }
}

TEST_F(GameSetupTest, LevelRequestsSelectTheCampaignLevelAndName) {
  struct Case {
    const char* request;
    uint32_t campaign, level;
    const char* name;
  };
  // The second row shows that the extension is dropped, case is ignored, and the stored name takes
  // the campaign's spelling, "Bridge", not the request's. The last row moves back to the other
  // campaign.
  const Case cases[] = {
      {"Bridge", 100, 1002, "Bridge"},
      {"bridge.PAK", 100, 1002, "Bridge"},
      {"Harbour.pak", 200, 2001, "Harbour"},
  };
  for (const Case& c : cases) {
    setup_->RequestPackage(c.request);
    EXPECT_FALSE(setup_->FrontEndRequested2()) << c.request;
    EXPECT_EQ(setup_->CampaignId(), c.campaign) << c.request;
    EXPECT_EQ(setup_->LevelId(), c.level) << c.request;
    EXPECT_EQ(CurrentLevelId, c.level) << c.request;
    EXPECT_STREQ(CurrentLevelName, c.name) << c.request;
  }
  // "Default" is the current profile here, so these are not the values SetUp gave Joe; they match
  // the last row, Harbour.
  EXPECT_EQ(CProfileManager::Get()->GetLastCampaign(), 200u);
  EXPECT_EQ(CProfileManager::Get()->GetLastLevel(), 2001u);
}

TEST_F(GameSetupTest, UnknownLevelBecomesAOneLevelCampaignWhileTheListHasRoom) {
  setup_->RequestPackage("TestRange.pak");
  // The hash is taken of the name without its extension and serves as both the campaign id and the
  // level id.
  const uint32_t hash = CrcStringConst("TestRange");
  EXPECT_EQ(setup_->CampaignId(), hash);
  EXPECT_EQ(setup_->LevelId(), hash);
  EXPECT_EQ(CCampaignList::Get().Count(), 3u);
  EXPECT_STREQ(CurrentLevelName, "TestRange");
  setup_->BuildLevelPackagePath();
  EXPECT_STREQ(setup_->PackageName(), "D:\\Chapters\\TestRange.pak");
}

TEST_F(GameSetupTest, UnknownLevelWithAFullListAppendsNothingAndStillLoadsThatLevel) {
  // Starts at the present count, 2, so the first filler is campaign 302 with level 3002; no id
  // repeats, and the list ends exactly full.
  for (uint32_t i = CCampaignList::Get().Count(); i < CCampaignList::kMaxCampaigns; ++i)
    CCampaignList::Get().Append(Campaign(300 + i, {{3000 + i, "Filler"}}));
  setup_->RequestPackage("Outpost");
  const uint32_t hash = CrcStringConst("Outpost");
  EXPECT_EQ(CCampaignList::Get().Count(), CCampaignList::kMaxCampaigns);
  EXPECT_EQ(setup_->CampaignId(), hash);
  EXPECT_EQ(setup_->LevelId(), hash);
  // The package built is the one asked for, not the first campaign's level.
  EXPECT_STREQ(CurrentLevelName, "Outpost");
}

TEST_F(GameSetupTest, NamesAndPathsAreCutAtTheirCapacity) {
  const std::string long_name(80, 'x');
  setup_->RequestPackage(long_name.c_str());
  // 63 characters are kept, which leaves the last place of the buffer for the terminator.
  EXPECT_EQ(std::string(CurrentLevelName), long_name.substr(0, 63));
  setup_->BuildLevelPackagePath();
  // Uncut, the path would be 12 characters of folder, 63 of name and 4 of extension, 79 in all.
  EXPECT_EQ(std::strlen(setup_->PackageName()), 63u);
  setup_->BuildShellPackagePath();
  EXPECT_STREQ(setup_->PackageName(), "D:\\Chapters\\Shell.pak");
}

TEST_F(GameSetupTest, ReplayRequestSelectsTheProfileAndStartsTheRecording) {
  CProfileSaveStore::Replay replay;
  replay.name = u"Night Raid";
  // Joe's last campaign is 200, so the 100 and 1002 expected below can only come from this level
  // id, looked up in the campaign list.
  replay.level_id = 1002;
  replay.bytes = {0x52, 0x50, 0x67, 0x00};
  CProfileSaveStore::Get().PutReplay(replay);
  setup_->RequestPackage("Joe.Night Raid.replay");
  EXPECT_TRUE(CProfileManager::Get()->GetCurrentName().Equals(u"Joe"));
  EXPECT_TRUE(setup_->StartFromRecordingFlag());
  EXPECT_EQ(std::u16string(setup_->RecordingName()), u"Night Raid");
  EXPECT_TRUE(CGameStatus::Get().HasPlayback());
  EXPECT_EQ(setup_->CampaignId(), 100u);
  EXPECT_EQ(setup_->LevelId(), 1002u);
  EXPECT_STREQ(CurrentLevelName, "Bridge");
}

TEST_F(GameSetupTest, ReplayThatCannotBeReadLeavesTheRecordAsTheRequestClearedIt) {
  setup_->RequestPackage("Joe.Missing.replay");
  EXPECT_FALSE(setup_->StartFromRecordingFlag());
  EXPECT_FALSE(CGameStatus::Get().HasPlayback());
  // 2001 is both the level selected in SetUp and Joe's last level, so this shows that no level was
  // taken from a replay, not which of the two supplied it.
  EXPECT_EQ(setup_->LevelId(), 2001u);
}

TEST_F(GameSetupTest, SaveRequestSetsTheSavedGameFlagOnlyForASaveOfThatLevel) {
  // A saved game of campaign 100 made at its second level.
  CBitBuffer bytes(16);
  // Two 32-bit ids, low byte first: the campaign, then the level, where 0x03EA is 3 * 256 + 234 =
  // 1002.
  const uint8_t ids[8] = {100, 0, 0, 0, 0xEA, 0x03, 0, 0};  // 100, 1002
  bytes.WriteBytes(ids, 8);
  CProfileSaveStore::CampaignSave save;
  save.campaign_id = 100;
  // Only the eight bytes written go into the save, not the buffer's whole capacity.
  save.bytes.assign(bytes.Data(), bytes.Data() + 8);
  CProfileSaveStore::Get().PutCampaignSave(save);

  setup_->RequestPackage("Joe.Bridge.save");
  EXPECT_TRUE(setup_->SavedGameFlag());
  EXPECT_EQ(setup_->LevelId(), 1002u);
  EXPECT_EQ(GameSetupSnapshotBuffer, nullptr);  // tested, then dropped

  // Village belongs to the same campaign, which does have a save, but that save holds level 1002
  // and not 1001. The flag set by the request before must drop, while the level is still selected.
  setup_->RequestPackage("Joe.Village.save");
  EXPECT_FALSE(setup_->SavedGameFlag());
  EXPECT_EQ(setup_->LevelId(), 1001u);
  EXPECT_EQ(CurrentLevelId, 1001u);
}

// A plain request for an unknown level selects its hash; a save request selects zero for both ids
// instead.
TEST_F(GameSetupTest, SaveOfAnUnknownLevelSelectsIdsZero) {
  setup_->RequestPackage("Joe.Nowhere.save");
  EXPECT_EQ(setup_->CampaignId(), 0u);
  EXPECT_EQ(setup_->LevelId(), 0u);
  EXPECT_FALSE(setup_->SavedGameFlag());
}

TEST_F(GameSetupTest, ModeFlagIsFalseInUiModes83And84WhateverTheFlags) {
  setup_->RequestPackage("shell");
  CUIManager& ui = CUIManager::Get();
  // The UI manager is shared by all tests, so its screen is put back at the end.
  const uint32_t mode = ui.current_screen;
  ui.current_screen = 12;
  EXPECT_TRUE(setup_->TestModeFlag());
  ui.current_screen = 83;
  EXPECT_FALSE(setup_->TestModeFlag());
  ui.current_screen = 84;
  EXPECT_FALSE(setup_->TestModeFlag());
  ui.current_screen = 12;
  // On a screen that gave true before, clearing the requests alone turns the answer false: both
  // conditions count.
  setup_->ClearFrontEndRequests();
  EXPECT_FALSE(setup_->TestModeFlag());
  ui.current_screen = mode;
}

TEST_F(GameSetupTest, MatchCampaignRebuildsNoChoicesOutsideTheFrontEndAndTakesTheLastMatchLevel) {
  CampaignEntry match = Campaign(500, {{5001, "Arena"}, {5002, "Docks"}}, 1);
  match.choices = {{1, 7}, {0, 8}, {-1, 9}, {2, 10}, {-2, 11}};
  CCampaignList::Get().Append(match);
  // The last match campaign and level have their own setters, apart from the last campaign and
  // level used in SetUp.
  CProfileManager::Get()->SetLastMatchCampaign(500, false);
  CProfileManager::Get()->SetLastMatchLevel(5002, false);
  // Emptied first, so that a count of 0 after the selection proves no choices were built.
  ShellMatchOptions().options.Clear();
  setup_->SelectCampaign(500);
  EXPECT_EQ(setup_->LevelId(), 5002u);
  EXPECT_EQ(ShellMatchOptions().options.count, 0);  // the "Shell" state is not active
  // The remembered level counts only while the remembered campaign is the one selected. With 0
  // stored there, 5002 is passed over and the campaign's first level, 5001, is taken.
  CProfileManager::Get()->SetLastMatchCampaign(0, false);
  setup_->SelectCampaign(500);
  EXPECT_EQ(setup_->LevelId(), 5001u);
}

TEST_F(GameSetupTest, AutosaveRequestCountsDownAndAQuietOneShowsNothing) {
  CHUDTextFrame::Get().shown_key = 0;
  // The first argument false only files the request, and true carries the save out at once; the
  // second makes it quiet.
  SaveIndicatorUpdate(false, true, *setup_);
  EXPECT_TRUE(setup_->AutosavePending());
  EXPECT_EQ(setup_->AutosaveCountdown(), 2);
  EXPECT_EQ(CHUDTextFrame::Get().shown_key, 0u);
  SaveIndicatorUpdate(false, false, *setup_);
  EXPECT_EQ(CHUDTextFrame::Get().shown_key, CrcStringConst("code.saving"));
}

TEST_F(GameSetupTest, AutosaveWritesTheSavedGameOfFixedSizeUnlessQuiet) {
  // The 0xCC filling makes bytes that the save fails to overwrite visible in the check at offset
  // 100.
  std::vector<uint8_t> block(CGameSetup::kSnapshotBytes, 0xCC);
  AutosaveBlock.memory = block.data();
  AutosaveBlock.size = static_cast<uint32_t>(block.size());
  setup_->SelectCampaign(100);

  // A quiet save reports done and successful through the profile, yet stores nothing.
  SaveIndicatorUpdate(true, true, *setup_);
  EXPECT_TRUE(CProfileManager::Get()->IsSaveDone());
  EXPECT_TRUE(CProfileManager::Get()->IsSaveOk());
  EXPECT_FALSE(CProfileSaveStore::Get().HasCampaignSave(100));

  SaveIndicatorUpdate(true, false, *setup_);
  EXPECT_FALSE(setup_->AutosavePending());
  EXPECT_EQ(AutosaveBlock.flag, 0);
  ASSERT_TRUE(CProfileSaveStore::Get().HasCampaignSave(100));
  CBitBuffer read(CGameSetup::kSnapshotBytes);
  ASSERT_TRUE(CProfileSaveStore::Get().ReadCampaignSave(100, read));
  // The position is counted in bits, hence the 8: the save is 319978 bytes long however little the
  // snapshot fills.
  EXPECT_EQ(read.GetPosition(), 319978u * 8);
  EXPECT_EQ(read.Data()[0], 100);
  EXPECT_EQ(read.Data()[4], 0xE9);  // level 1001 = 0x03E9, low byte first
  EXPECT_EQ(read.Data()[5], 0x03);
  EXPECT_EQ(read.Data()[100], 0);  // past the snapshot: zeros, not stale bytes
  // The global block points into the local vector, so it is reset before that memory goes; the
  // next test also relies on there being no block.
  AutosaveBlock = SaveBlock{};
}

TEST_F(GameSetupTest, AutosaveWithoutASaveBlockFailsThroughTheProfileFlags) {
  SaveIndicatorUpdate(true, false, *setup_);
  // A failed save is still marked done, so code waiting for the end of a save must also ask
  // whether it went well.
  EXPECT_TRUE(CProfileManager::Get()->IsSaveDone());
  EXPECT_FALSE(CProfileManager::Get()->IsSaveOk());
}

TEST_F(GameSetupTest, StartCommandDefaultsToTheNoCommandMarker) {
  // With no command set, StartCommand returns the marker text, so callers need HasStartCommand to
  // tell it from a real command.
  EXPECT_STREQ(setup_->StartCommand(), kNoStartCommand);
  EXPECT_FALSE(setup_->HasStartCommand());
  setup_->SetStartCommand("Village");
  EXPECT_TRUE(setup_->HasStartCommand());
}

}  // namespace
