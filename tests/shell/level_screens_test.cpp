// The in-level screens' rules and the handlers of the loading and play
// screens.
#include "shell/level_screens.h"

#include <string>

#include "app/profile/campaign_list.h"
#include "app/profile/campaign_test_files.h"
#include "app/profile/profile_test_fixture.h"
#include "content/campaign_writer.h"
#include "core/files/package_chain.h"
#include "core/locale/language.h"
#include "core/text/crc_string.h"
#include "input/input_map_table.h"
#include "screen_handler_fixture.h"
#include "shell/bonus_movie_list.h"
#include "shell/shell_services.h"

namespace {

// Each row gives a movie name, whether a path may be made from it, and the path expected. Empty
// names and names with dots or backslashes are refused. The two long rows bracket the length
// limit: with the folder and extension, 50 letters make 63 characters plus the terminator and are
// accepted, while 60 letters make 73 and are refused.
TEST(LevelScreenRules, LevelMoviesArePlainNamesUnderTheDiscsVideoFolder) {
  const struct {
    std::string name;
    bool made;
    const char* path;
  } cases[] = {
      {"X", true, "D:\\Video\\X.vid"},
      {"OutpostIntro", true, "D:\\Video\\OutpostIntro.vid"},
      {"", false, ""},
      {"..\\Profile", false, ""},
      {"a.b", false, ""},
      {std::string(50, 'a'), true, ""},
      {std::string(60, 'a'), false, ""},
  };
  for (const auto& c : cases) {
    char path[kMoviePathCapacity] = {};
    EXPECT_EQ(LevelMoviePath(c.name.c_str(), path, sizeof path), c.made) << c.name;
    // The 50-letter row leaves its path empty, so only the return value is checked for it.
    if (c.made && c.path[0] != 0) {
      EXPECT_STREQ(path, c.path);
    }
  }
}

// The second argument matters only when the first is true: the answer changes between 7 and 8.
// When the first is false the answer is 6, whether the count is 0 or 8.
TEST(LevelScreenRules, SavingAReplayNeedsThirtyTwoBlocksAndAFreePlace) {
  EXPECT_EQ(PauseReplayChoice(true, 8), 2u);
  EXPECT_EQ(PauseReplayChoice(true, 7), 3u);
  EXPECT_EQ(PauseReplayChoice(false, 0), 6u);
  EXPECT_EQ(PauseReplayChoice(false, 8), 6u);
}

TEST(LevelScreenRules, TheMapScreensLeaveWhenTheMapClosesOrChangesMode) {
  // A closed map gives 2 on both screens. While it is open the screens mirror each other: 85 stays
  // (0) in mode 0 and leaves with 3 in mode 1, and 86 does the reverse.
  const struct {
    uint32_t screen;
    bool open;
    uint32_t mode;
    uint32_t result;
  } cases[] = {{85, false, 0, 2}, {85, true, 1, 3}, {85, true, 0, 0}, {86, true, 0, 3}, {86, true, 1, 0}, {86, false, 1, 2}};
  for (const auto& c : cases)
    EXPECT_EQ(MapScreenResult(c.screen, c.open, c.mode), c.result) << c.screen << " " << c.mode;
}

using LevelScreensTest = ScreenHandlerTest;

TEST_F(LevelScreensTest, TheLoadingScreenStartsTheLevelOrReturnsToTheFrontEnd) {
  // With neither the loaded nor the failed flag set, the screen keeps waiting.
  Run(58);
  EXPECT_EQ(flow_.result, kShellResultNothing);
  CShellData::Get().SetFlag(kShellFlagLevelLoaded, true);
  Run(58);
  EXPECT_EQ(flow_.result, kShellResultProceed);
  // No level record with an intro movie.
  EXPECT_EQ(flow_.choice, 0u);

  // The loaded flag is cleared first, so that the outcome below can come only from the failure
  // flag.
  CShellData::Get().SetFlag(kShellFlagLevelLoaded, false);
  CShellData::Get().SetFlag(kShellFlagLoadFailed, true);
  Run(58);
  EXPECT_EQ(flow_.result, kShellResultProceed);
  EXPECT_EQ(flow_.choice, 2u);
  EXPECT_TRUE(setup_->FrontEndRequested());
  // Pending() is dereferenced on the next line, so a null has to end the test here.
  ASSERT_NE(CAppStateManager::Get().Pending(), nullptr);
  EXPECT_EQ(CAppStateManager::Get().Pending()->NameHash(), CrcStringConst("Shell"));
}

TEST_F(LevelScreensTest, ALevelWithAnIntroMovieAsksForItWhenLoaded) {
  CampaignEntry entry;
  entry.SetSingleLevel("x");
  CampaignEntry* added = CCampaignList::Get().Append(entry);
  ASSERT_NE(added, nullptr);
  ASSERT_NE(added->Level(0), nullptr);
  // The movies are set through the pointer Append returned, not on the local entry, because the
  // screen finds the level through the campaign list.
  added->Level(0)->SetMovies("X", "");
  setup_->SelectCampaign(added->CampaignId());
  setup_->SetLevelId(added->Level(0)->id);
  CShellData::Get().SetFlag(kShellFlagLevelLoaded, true);
  Run(58);
  EXPECT_EQ(flow_.result, kShellResultProceed);
  EXPECT_EQ(flow_.choice, 1u);
  EXPECT_EQ(ShellMovie().request, "D:\\Video\\X.vid");
  // The request lives in a shared object. Emptying it here lets the last check prove that the
  // second run wrote nothing.
  ShellMovie().request.clear();

  // A name that is not plain never becomes a path.
  added->Level(0)->SetMovies("../X", "");
  Run(58);
  EXPECT_EQ(flow_.choice, 0u);
  EXPECT_TRUE(ShellMovie().request.empty());
}

TEST_F(LevelScreensTest, AMissionOverWithoutAnEndingMovieShowsTheScores) {
  CScoreKeeper::Get().mission_over = 1;
  Run(61);
  EXPECT_EQ(flow_.result, kShellResultProceed);
  EXPECT_EQ(flow_.choice, 2u);
  EXPECT_EQ(CScoreKeeper::Get().mission_over, 0);
  // The first run reset mission_over, so the same screen now has nothing to report.
  Run(61);
  EXPECT_EQ(flow_.result, kShellResultNothing);
}

TEST_F(LevelScreensTest, ThePauseMenusReplayItemWithoutStorageAsksForSpace) {
  // Rows count from 0: this is a page of five rows with the second one selected. The answer 6 is
  // the one PauseReplayChoice gives when its first argument is false.
  ListPage(5, 1);
  Run(62, {kMenuAction});
  EXPECT_EQ(flow_.result, kShellResultProceed);
  EXPECT_EQ(flow_.choice, 6u);
  ListPage(5, 3);
  Run(62, {kMenuAction});
  EXPECT_EQ(flow_.choice, 1u);
  // Item 5 opens the objectives; the items after it do nothing.
  ListPage(7, 6);
  Run(62, {kMenuAction});
  EXPECT_EQ(flow_.result, kShellResultNothing);
}

// The main campaign "campaigns.kvl2" of three levels on the disc, the last
// with an ending movie, and a signed-in profile "Player".
class MainCampaignEndTest : public ScreenHandlerTestOn<ProfileTest> {
 protected:
  // The order matters: the old language is saved before English replaces it, and both campaign
  // files are written before the list is built from them. The assertion on MainCampaignId() stops
  // a test early if the list did not take the campaign.
  void SetUp() override {
    ScreenHandlerTestOn<ProfileTest>::SetUp();
    language_ = GetLanguage();
    SetLanguage(kLanguageEnglish);
    ASSERT_TRUE(manager_->InitProfiles(false));
    MakeProfile(u"Player");
    CampaignFileSpec layout = campaign_test::MakeCampaign("campaigns.kvl2", {{"m1", "m2", "m3"}});
    // Of the two intro movies only "bonus_two" also appears in the bonus list that the unlock test
    // loads; "M1Intro" is the counterexample.
    layout.chapters[0].levels[0].introMovie = "M1Intro";
    layout.chapters[0].levels[1].introMovie = "bonus_two";
    layout.chapters[0].levels[1].endingMovie = "M2End";
    layout.chapters[0].levels[2].endingMovie = "M3End";
    const std::vector<uint8_t> cam = BuildCampaignFile(layout);
    ASSERT_FALSE(cam.empty());
    WriteHost('D', "Campaigns/Campaigns.ini", "main.cam\n");
    // Building the string from iterators keeps zero bytes in the binary file, which a C string
    // would cut off.
    WriteHost('D', "Campaigns/main.cam", std::string(cam.begin(), cam.end()));
    BuildCampaignList(0);
    ASSERT_NE(CCampaignList::Get().FindCampaign(MainCampaignId()), nullptr);
    setup_->SelectCampaign(MainCampaignId());
    // The mission-end test counts a win when winning_faction equals this 7.
    CPlayerManager::Get().current_faction = 7;
  }
  // Undoes SetUp's global changes, which would otherwise reach later tests, and leaves the base
  // fixture's teardown for last.
  void TearDown() override {
    CPlayerManager::Get().current_faction = 0;
    DestroyCampaignList();
    SetLanguage(language_);
    ScreenHandlerTestOn<ProfileTest>::TearDown();
  }
  // The language in force before SetUp, put back by TearDown.
  int32_t language_ = 0;
};

TEST_F(MainCampaignEndTest, AnIntroMovieUnlocksItsBonusMovieOnlyWhenTheBonusListHoldsIt) {
  // Three lines make one movie, and the third is the name an intro movie is matched against. Nine
  // lines therefore give the count of 3 checked below.
  std::string bonus = "n0\nd0\nbonus_zero\nn1\nd1\nbonus_one\nn2\nd2\nbonus_two\n";
  // The entry points into the buffer of bonus, so the string must stay alive and unchanged while
  // the package is mounted.
  PackageEntry entry{CrcStringConst("bonus.dat"), static_cast<uint32_t>(bonus.size()),
                     reinterpret_cast<uint8_t*>(bonus.data())};
  PackageDirectory directory{1, &entry};
  MountPackage(&directory);
  CBonusMovieList::Get().Load("bonus.dat");
  // The directory and its entry are locals, so they are unmounted before they go out of scope. The
  // list is still used afterwards without the package.
  UnmountPackage(&directory);
  ASSERT_EQ(CBonusMovieList::Get().Count(), 3u);
  CShellData::Get().SetFlag(kShellFlagLevelLoaded, true);
  // "M1Intro" plays but is no bonus movie: nothing is unlocked.
  setup_->SetLevelId(CrcStringConst("m1"));
  Run(58);
  EXPECT_EQ(flow_.choice, 1u);
  EXPECT_EQ(manager_->GetCurrentRecord()->UnlockMask(), 0u);
  // "bonus_two" is the list's third movie: its bit alone.
  setup_->SetLevelId(CrcStringConst("m2"));
  Run(58);
  EXPECT_EQ(flow_.choice, 1u);
  // "bonus_two" has index 2, and 1 << 2 is 0b100. The exact comparison also shows that no other
  // bit was set.
  EXPECT_EQ(manager_->GetCurrentRecord()->UnlockMask(), 0b100u);
  // The list is a singleton that outlives the test, so its movies are removed here.
  CBonusMovieList::Get().Clear();
  ShellMovie().request.clear();
}

// Of the levels m1, m2 and m3, finishing m2 makes m3 the profile's last level and raises the
// notice.
TEST_F(MainCampaignEndTest, TheNextToLastLevelsEndingMovieOpensTheLastLevelWithTheNotice) {
  setup_->SetLevelId(CrcStringConst("m2"));
  ShellMovie().done = true;
  Run(60);
  EXPECT_EQ(flow_.result, kShellResultProceed);
  EXPECT_EQ(manager_->GetLastLevel(), CrcStringConst("m3"));
  EXPECT_TRUE(setup_->NewLevelNotice());
  EXPECT_TRUE(setup_->FrontEndRequested());
  EXPECT_FALSE(CShellData::Get().Flag(kShellFlagLevelLoaded));

  // The first level's ending opens nothing new.
  setup_->SetNewLevelNotice(false);
  setup_->SetLevelId(CrcStringConst("m1"));
  Run(60);
  EXPECT_EQ(flow_.result, kShellResultProceed);
  EXPECT_FALSE(setup_->NewLevelNotice());
  // Finishing an earlier level does not move the last level back from m3 to m2.
  EXPECT_EQ(manager_->GetLastLevel(), CrcStringConst("m3"));
}

TEST_F(MainCampaignEndTest, AWonMissionWithAnEndingMovieUnlocksEveryBonusAndALostOneShowsTheScores) {
  setup_->SetLevelId(CrcStringConst("m3"));
  CScoreKeeper& keeper = CScoreKeeper::Get();
  // Lost: the winner is another faction; no movie, the scores.
  keeper.mission_over = 1;
  keeper.winning_faction = 3;
  Run(61);
  EXPECT_EQ(flow_.choice, 2u);
  EXPECT_EQ(manager_->GetCurrentRecord()->UnlockMask(), 0u);
  // Won: the ending movie, every unlock bit of the profile.
  keeper.mission_over = 1;
  keeper.winning_faction = 7;
  Run(61);
  EXPECT_EQ(flow_.result, kShellResultProceed);
  EXPECT_EQ(flow_.choice, 11u);
  EXPECT_EQ(ShellMovie().request, "D:\\Video\\M3End.vid");
  // All 32 bits are set, not just one for each listed movie.
  EXPECT_EQ(manager_->GetCurrentRecord()->UnlockMask(), 0xFFFFFFFFu);
  // The movie's end shows the scores.
  ShellMovie().done = true;
  Run(60);
  EXPECT_EQ(flow_.choice, 1u);
  EXPECT_EQ(keeper.mission_over, 0);
  ShellMovie().request.clear();
}

}  // namespace
