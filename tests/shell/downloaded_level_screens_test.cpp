// The single-player screens in front of a level of a downloaded campaign:
// the play menu, the restart list and the replay list send a level that is
// not verified to the verification page, and that page verifies the
// campaign the UI manager selected.
#include <filesystem>
#include <string>
#include <vector>

#include "content/campaign_writer.h"
#include "app/level/campaign_content.h"
#include "app/level/downloaded_content.h"
#include "app/level/loading_screen.h"
#include "app/profile/campaign_list.h"
#include "app/profile/campaign_test_files.h"
#include "app/game_status.h"
#include "foundation/profile/profile_save_store.h"
#include "app/profile/profile_test_fixture.h"
#include "foundation/profile/replay_ui_state.h"
#include "audio/sound_system.h"
#include "core/locale/language.h"
#include "core/serial/bit_buffer.h"
#include "core/text/crc_string.h"
#include "input/input_map_table.h"
#include "net/net_session.h"
#include "platform/save/save_file_name.h"
#include "platform/signature/content_signature_set.h"
#include "platform/signature/signature_service.h"
#include "screen_handler_fixture.h"
#include "shell/replay_name_entry.h"
#include "shell/replay_saving.h"
#include "shell/shell_state.h"
#include "ui/ui_keyboard.h"

using namespace campaign_test;

namespace {

const uint32_t kPackLevel = CrcStringConst("p1");
const uint32_t kPackCampaign = CrcStringConst("Pack");

// A signed-in profile and a downloaded campaign "Pack" (one level "p1")
// on T:, with its files signed.
class DownloadedLevelTest : public ScreenHandlerTestOn<ProfileTest> {
 protected:
  void SetUp() override {
    ScreenHandlerTestOn<ProfileTest>::SetUp();
    language_ = GetLanguage();
    SetLanguage(kLanguageEnglish);
    CSoundSystem::Create();
    ResetDownloadedContentResults();
    ResetLevelContentStatus();
    SetCorruptNamesRequested(false);
    ASSERT_TRUE(manager_->InitProfiles(false));
    MakeProfile(u"Player");
    CampaignFileSpec layout = MakeCampaign("Pack", {{"p1"}});
    layout.chapters[0].levels[0].contentIndex = 5;
    const std::vector<uint8_t> cam = BuildCampaignFile(layout);
    ASSERT_FALSE(cam.empty());
    WriteHost('T', "pack/campaign.cam", std::string(cam.begin(), cam.end()));
    names_ = {"campaign.cam", "campaign.tex", "campaign.xwb", "p1.pak", "p1.cin"};
    char seed = 'a';
    for (size_t i = 1; i < names_.size(); ++i) WriteHost('T', "pack/" + names_[i], std::string(4096, seed++));
    SignDirectory();
    BuildCampaignList(0);
    ASSERT_TRUE(CCampaignList::Get().ContainsLevel(kPackLevel));
    campaign_ = CCampaignList::Get().FindCampaignOfLevel(kPackLevel);
    ASSERT_NE(CCampaignList::Get().FindCampaign(campaign_)->ContentName(), nullptr);
  }
  void TearDown() override {
    CloseLoadingScreen();
    DestroyCampaignList();
    ResetDownloadedContentResults();
    ResetLevelContentStatus();
    CUIManager::Get().SetSelectedCampaign(0);
    SetLanguage(language_);
    ScreenHandlerTestOn<ProfileTest>::TearDown();
  }
  void SignDirectory() {
    std::vector<platform::ContentSignatureEntry> entries;
    for (const auto& name : names_) {
      const std::string bytes = ReadHost('T', "pack/" + name);
      auto computation = platform::SignatureService().Begin(platform::kSignatureKindContent);
      ASSERT_NE(computation, nullptr);
      computation->Update(bytes.data(), bytes.size());
      std::vector<uint8_t> signature(platform::kContentSignatureSize);
      ASSERT_TRUE(computation->End(signature.data(), signature.size()));
      entries.push_back({name, signature});
    }
    std::string error;
    ASSERT_TRUE(platform::WriteContentSignatureSet(Host('T', "pack"), entries, &error)) << error;
  }
  // The level's files fail their check from now on.
  void DamageLevel() {
    std::string bytes = ReadHost('T', "pack/p1.pak");
    bytes[10] ^= 0x01;
    WriteHost('T', "pack/p1.pak", bytes);
  }

  std::vector<std::string> names_;
  uint32_t campaign_ = 0;
  int32_t language_ = 0;
};

TEST_F(DownloadedLevelTest, TheVerificationStateDecidesThePlayMenuAndTheRestartList) {
  // state 0: not verified yet.
  int8_t state = 5;
  EXPECT_TRUE(UnverifiedDownloadedLevel(campaign_, kPackLevel, &state));
  EXPECT_EQ(state, 0);
  setup_->SelectCampaign(campaign_);
  setup_->SetLevelId(kPackLevel);
  ListPage(4, 0);
  Run(42, {kMenuAction});
  EXPECT_EQ(flow_.result, kShellResultProceed);
  EXPECT_EQ(flow_.choice, 6u);
  EXPECT_EQ(CUIManager::Get().selected_level, kPackLevel);
  EXPECT_EQ(CNetSession::Get().selected_level, kPackLevel);

  CShellData::Get().selected_level = kPackLevel;
  CCampaignList::Get().SetFlagB(1);
  Run(50);
  EXPECT_EQ(flow_.result, kShellResultProceed);
  EXPECT_EQ(flow_.choice, 1u);
  EXPECT_EQ(CCampaignList::Get().GetFlagB(), 0);
  EXPECT_EQ(CShellData::Get().level_picked, 0);

  // The verification page: the files verify (state 1), and the menus then
  // play the level as any other.
  CUIManager::Get().SetSelectedCampaign(kPackLevel);
  EXPECT_TRUE(VerifySelectedContent());
  EXPECT_EQ(GetLevelContentStatus(kPackLevel), 1);
  EXPECT_FALSE(UnverifiedDownloadedLevel(campaign_, kPackLevel, &state));
  Run(42, {kMenuAction});
  EXPECT_EQ(flow_.choice, 2u);  // no saved game
  CCampaignList::Get().SetFlagB(1);
  Run(50);
  EXPECT_EQ(flow_.choice, 2u);
  EXPECT_EQ(CShellData::Get().level_picked, 1);
  EXPECT_EQ(setup_->LevelId(), kPackLevel);
}

TEST_F(DownloadedLevelTest, AFailedVerificationSendsTheMenusToTheCorruptMessage) {
  DamageLevel();
  CUIManager::Get().SetSelectedCampaign(kPackLevel);
  EXPECT_FALSE(VerifySelectedContent());
  int8_t state = 0;
  EXPECT_TRUE(UnverifiedDownloadedLevel(campaign_, kPackLevel, &state));
  EXPECT_EQ(state, -1);

  setup_->SelectCampaign(campaign_);
  setup_->SetLevelId(kPackLevel);
  ListPage(4, 0);
  Run(42, {kMenuStart});
  EXPECT_EQ(flow_.choice, 7u);
  CShellData::Get().selected_level = kPackLevel;
  CCampaignList::Get().SetFlagB(1);
  Run(50);
  EXPECT_EQ(flow_.choice, 3u);
  // Remembered for the run: the page answers at once, also with the files
  // repaired.
  SignDirectory();
  EXPECT_FALSE(VerifySelectedContent());
}

TEST_F(DownloadedLevelTest, AReplayOfADownloadedLevelIsVerifiedOrReportedBeforeItPlays) {
  // The replays are read from the profile's containers, as in the program.
  CProfileContainerStore store;
  ISaveStore* previous_store = SetSaveStore(&store);
  CreateReplayUiState();
  setup_->SelectCampaign(campaign_);
  setup_->SetLevelId(kPackLevel);
  host_.SetSetupLevel(kPackLevel);
  StoreReplays({u"Pack run"});
  ASSERT_EQ(manager_->GetReplayCount(), 1u);
  ASSERT_EQ(manager_->GetReplayRecord(0)->level, kPackLevel);

  // Not verified yet (state 0): the verification page (choice 5).
  ListPage(2, 0);
  Run(52, {kMenuAction});
  EXPECT_EQ(flow_.result, kShellResultProceed);
  EXPECT_EQ(flow_.choice, 5u);
  EXPECT_TRUE(setup_->StartFromRecordingFlag());
  EXPECT_EQ(CUIManager::Get().selected_level, kPackLevel);

  // Failed (state -1): the missing-content message (choice 6).
  DamageLevel();
  EXPECT_FALSE(VerifySelectedContent());
  CGameStatus::Get().Reset();
  Run(52, {kMenuAction});
  EXPECT_EQ(flow_.choice, 6u);

  // A replay whose file cannot be read is not started: the damaged
  // replay's message (choice 1).
  CGameStatus::Get().Reset();
  CGameSetup::Release();
  setup_ = CGameSetup::Create();
  const std::string file = platform::EncodeSaveFileName(NarrowSaveName(u"Pack run"));
  int cut = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(Host('U', "")))
    if (entry.is_regular_file() && entry.path().filename() == file) {
      std::filesystem::resize_file(entry.path(), 3);
      ++cut;
    }
  ASSERT_EQ(cut, 1);
  Run(52, {kMenuAction});
  EXPECT_EQ(flow_.result, kShellResultProceed);
  EXPECT_EQ(flow_.choice, 1u);
  EXPECT_FALSE(setup_->StartFromRecordingFlag());
  CGameStatus::Get().Reset();
  DestroyReplayUiState();
  SetSaveStore(previous_store);
}

// The replay name page over a profile holding one replay "Dawn".
class ReplayNameTest : public ScreenHandlerTestOn<ProfileTest> {
 protected:
  void SetUp() override {
    ScreenHandlerTestOn<ProfileTest>::SetUp();
    ASSERT_TRUE(manager_->InitProfiles(false));
    MakeProfile(u"Player");
    StoreReplays({u"Dawn"});
    CreateReplayUiState();
  }
  void TearDown() override {
    DestroyReplayUiState();
    SetNewReplayNameFlag(false);
    ScreenHandlerTestOn<ProfileTest>::TearDown();
  }
};

TEST_F(ReplayNameTest, AnEnteredNameIsSavedOrOverwritesOrIsRefused) {
  const struct {
    const char16_t* name;
    bool entered;
    uint32_t result;
    uint32_t choice;
    bool still_entered;
  } cases[] = {
      {u"Dusk", false, kShellResultNothing, 0, false},  // the keyboard is still open
      {u"Dusk", true, kShellResultProceed, 1, false},   // a new name: saved at once
      {u"Dawn", true, kShellResultProceed, 0, true},    // a stored name: overwrite?
      {u"..\\Dawn", true, kShellResultNothing, 0, false},
      {u"a/b", true, kShellResultNothing, 0, false},
      {u"", true, kShellResultNothing, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name)));
    SetReplayNameText(c.name);
    SetReplayNameEntered(c.entered);
    Run(68);
    EXPECT_EQ(flow_.result, c.result);
    EXPECT_EQ(flow_.choice, c.choice);
    EXPECT_EQ(ReplayNameEntered(), c.still_entered);
  }
  SetReplayNameEntered(false);
  Run(68, {kMenuBack});
  EXPECT_EQ(flow_.result, kShellResultBack);
}

TEST_F(ReplayNameTest, TheKeyboardActionMarksTheNameAndTheListPageAndKeyboardClearIt) {
  AddReplayAction();
  EXPECT_TRUE(ReplayNameEntered());
  // Choosing a stored replay to overwrite takes its name and clears the mark.
  ListPage(3, 0);
  Run(67, {kMenuAction});
  EXPECT_EQ(flow_.result, kShellResultProceed);
  EXPECT_EQ(std::u16string(GetReplayNameText()), u"Dawn");
  EXPECT_FALSE(ReplayNameEntered());

  // The keyboard's first update: its user word, the accept key focused for
  // a suggested name, the mark cleared.
  AddReplayAction();
  SetNewReplayNameFlag(true);
  CUIKeyboard keyboard;
  keyboard.LayoutKeys();
  ReplayNameSelectorUpdate(0, &keyboard, true, 0);
  EXPECT_EQ(keyboard.Tag(), CrcStringConst("REPLAY"));
  EXPECT_TRUE(keyboard.ClearOnFirstKey());
  EXPECT_FALSE(NewReplayNameFlag());
  EXPECT_FALSE(ReplayNameEntered());
  // Later updates leave the mark alone.
  AddReplayAction();
  ReplayNameSelectorUpdate(0, &keyboard, true, 1);
  EXPECT_TRUE(ReplayNameEntered());
}

TEST_F(ReplayNameTest, TheSavingPageFinishesAtOnceWithoutARecordingAndShowsHowTheSaveEnded) {
  ASSERT_FALSE(CGameStatus::Get().HasRecord());
  manager_->SetSaveDone(true);
  manager_->SetSaveOk(false);
  ReplaySavingUpdate(0, nullptr, true, 0);
  EXPECT_TRUE(manager_->IsSaveDone());
  EXPECT_TRUE(manager_->IsSaveOk());
  // Later updates leave the flags to the save.
  manager_->SetSaveDone(false);
  ReplaySavingUpdate(0, nullptr, true, 1);
  EXPECT_FALSE(manager_->IsSaveDone());
  Run(70);
  EXPECT_EQ(flow_.result, kShellResultNothing);
  // Saved: the saved notice (0); failed: the failure (1).
  manager_->SetSaveDone(true);
  manager_->SetSaveOk(true);
  Run(70);
  EXPECT_EQ(flow_.result, kShellResultProceed);
  EXPECT_EQ(flow_.choice, 0u);
  manager_->SetSaveOk(false);
  Run(70);
  EXPECT_EQ(flow_.choice, 1u);
}

}  // namespace
