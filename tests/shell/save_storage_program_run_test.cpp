// The program's save storage across runs: what one run stored, the next
// finds, also when a file of it was damaged in between.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/profile/profile_test_fixture.h"
#include "foundation/profile/save_storage_start.h"
#include "platform/save/save_root_lock.h"
#include "core/serial/bit_buffer.h"
#include "core/text/crc_string.h"
#include "program_run_support.h"

namespace {

// The pad on port 1 from the start screen to a new profile "KVL" and the
// main menu.
constexpr const char* kNewProfileScript =
    "1 1 insert\n"
    "20 1 down START\n22 1 up START\n"
    "40 1 down UP\n42 1 up UP\n44 1 down ACTION\n46 1 up ACTION\n"
    "60 1 down ACTION\n62 1 up ACTION\n"
    "80 1 down ACTION\n82 1 up ACTION\n";
// START on port 1 on the start screen, nothing more.
constexpr const char* kStartOnlyScript = "1 1 insert\n20 1 down START\n22 1 up START\n";
// START, then a confirm (the global-settings or the excess-profiles screen).
constexpr const char* kStartThenConfirmScript =
    "1 1 insert\n20 1 down START\n22 1 up START\n40 1 down ACTION\n42 1 up ACTION\n";
constexpr const char* kConfirmSettingsScript = kStartThenConfirmScript;

class SaveStorageProgramRun : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = std::filesystem::temp_directory_path() / ("save_storage_" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(home_);
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(home_, ec);
  }
  ProgramRun Run(const std::string& script, int frames) {
    ProgramRunSetup setup;
    setup.script = script;
    setup.frames = frames;
    setup.home = home_;
    return RunGame("save_storage", setup);
  }
  std::filesystem::path home_;
};

TEST_F(SaveStorageProgramRun, DamagedSettingsAreMadeAgainOnceThePlayerConfirmsAndTheProfilesOfTheLastRunKept) {
  const ProgramRun first = Run(kNewProfileScript, 120);
  ASSERT_TRUE(first.exited_cleanly) << first.log;
  ExpectStepsInOrder(first.log, {"profile KVL created", "screen 19 MainMenuUI"});
  ASSERT_EQ(DamageSettingsFiles(home_ / "data"), 1);

  // Nothing is made again before the player says so on the global-settings
  // screen; "Default" and "KVL" are still there afterwards.
  const ProgramRun second = Run(kConfirmSettingsScript, 60);
  ASSERT_TRUE(second.exited_cleanly) << second.log;
  ExpectStepsInOrder(second.log, {"Profile-Settings' does not verify",
                                  "profile settings damaged; the player is asked to make them again",
                                  "start pressed on controller 1", "screen 8 GlobalSettingsCorruptUI",
                                  "profile settings damaged; making them again", "2 player profiles",
                                  "global settings written anew", "screen 9 ProfileSelectionUI"});

  // The settings made again verify.
  const ProgramRun third = Run("", 30);
  ASSERT_TRUE(third.exited_cleanly) << third.log;
  EXPECT_EQ(CountInLog(third.log, "does not verify"), 0u) << third.log;
  EXPECT_EQ(CountInLog(third.log, "2 player profiles"), 1u) << third.log;
}

TEST_F(SaveStorageProgramRun, DamagedSettingsStayAsTheyAreWhileNoOneConfirms) {
  ASSERT_TRUE(Run(kNewProfileScript, 120).exited_cleanly);
  ASSERT_EQ(DamageSettingsFiles(home_ / "data"), 1);
  const ProgramRun waiting = Run(kStartOnlyScript, 60);
  ASSERT_TRUE(waiting.exited_cleanly) << waiting.log;
  ExpectStepsInOrder(waiting.log, {"screen 8 GlobalSettingsCorruptUI"});
  EXPECT_EQ(CountInLog(waiting.log, "making them again"), 0u) << waiting.log;
  EXPECT_EQ(CountInLog(waiting.log, "screen 9 ProfileSelectionUI"), 0u) << waiting.log;
  // Still damaged for the next run.
  EXPECT_NE(Run("", 30).log.find("Profile-Settings' does not verify"), std::string::npos);
}

// Save storage made by this process for a program run: the profile manager
// over temporary drives writes it with a fixed signature key, and the
// program reads it from the drive U: folder with the same key.
class SaveStorageFixtureRun : public ProfileTest {
 protected:
  static constexpr const char* kKeyHex = "3c3c3c3c3c3c3c3c3c3c3c3c3c3c3c3c3c3c3c3c3c3c3c3c3c3c3c3c3c3c3c3c";

  void SetUp() override {
    ProfileTest::SetUp();
    StartStorage();
  }
  // The storage as a run leaves it: the identity of its key, the settings
  // and "Default".
  void StartStorage() {
    platform::SaveRootLock lock;
    ASSERT_TRUE(StartSaveStorage(lock));
    ASSERT_TRUE(manager_->InitProfiles(false));
  }
  // Runs the program on the save storage as this process left it.
  ProgramRun RunSaveStorage(ProgramRunSetup setup) {
    // Everything this process wrote is on disk before the program reads it.
    DestroyProfileManager();
    setup.home = base_ / "run";
    setup.signature_key = kKeyHex;
    setup.arguments += " --save '" + Host('U', "").string() + "'";
    const ProgramRun run = RunGame("save_storage_fixture", setup);
    manager_ = CreateProfileManager();
    return run;
  }
  // Empty save storage with the settings and "Default" made again.
  void FreshStorage() {
    DestroyProfileManager();
    std::filesystem::remove_all(Host('U', ""));
    std::filesystem::create_directories(Host('U', ""));
    manager_ = CreateProfileManager();
    StartStorage();
  }
  // The profiles "P01" to "Pnn" beside "Default", stored as another run
  // would have left them.
  void StoreProfiles(int count) {
    for (int i = 1; i <= count; ++i) {
      const std::string name = (i < 10 ? "P0" : "P") + std::to_string(i);
      const std::u16string wide(name.begin(), name.end());
      StoreProfile(wide.c_str());
    }
  }
  // The current profile "Player" with `count` replays of the sample level,
  // named in its settings as the profile used last.
  void PlayerWithReplays(int count) {
    MakeProfile(u"Player");
    host_.SetSetupLevel(CrcStringConst("outpost"));
    for (int i = 0; i < count; ++i) StoreReplays({u"Replay " + std::u16string(1, static_cast<char16_t>(u'1' + i))});
    ASSERT_EQ(manager_->GetReplayCount(), static_cast<uint32_t>(count));
  }
};

TEST_F(SaveStorageFixtureRun, SeventeenProfilesFillTheListAndAnEighteenthBringsTheWarningOnce) {
  StoreProfiles(16);
  ProgramRunSetup setup;
  setup.script = kStartOnlyScript;
  setup.frames = 60;
  const ProgramRun full = RunSaveStorage(setup);
  ASSERT_TRUE(full.exited_cleanly) << full.log;
  ExpectStepsInOrder(full.log, {"17 player profiles", "start pressed on controller 1", "screen 179", "screen 9 ProfileSelectionUI"});
  EXPECT_EQ(CountInLog(full.log, "ProfileExcessWarningUI"), 0u) << full.log;

  // One more than the list holds: the warning shows between the checks and
  // the profiles, and its confirm goes on to them.
  StoreProfile(u"P17");
  setup.script = kStartThenConfirmScript;
  const ProgramRun excess = RunSaveStorage(setup);
  ASSERT_TRUE(excess.exited_cleanly) << excess.log;
  ExpectStepsInOrder(excess.log, {"17 player profiles", "screen 179", "screen 15 ProfileExcessWarningUI",
                                  "screen 9 ProfileSelectionUI"});
  EXPECT_EQ(CountInLog(excess.log, "screen 15 ProfileExcessWarningUI"), 1u) << excess.log;
}

TEST_F(SaveStorageFixtureRun, DamagedSettingsOfStoredProfilesGoThroughTheirScreen) {
  StoreProfiles(2);
  // The manager's own settings file, damaged.
  ASSERT_EQ(DamageSettingsFiles(Host('U', "")), 1);
  ProgramRunSetup setup;
  setup.script = kConfirmSettingsScript;
  setup.frames = 60;
  const ProgramRun run = RunSaveStorage(setup);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  ExpectStepsInOrder(run.log, {"profile settings damaged; the player is asked to make them again",
                               "screen 8 GlobalSettingsCorruptUI", "profile settings damaged; making them again",
                               "3 player profiles", "screen 9 ProfileSelectionUI"});
}

// The launched level's pause menu, its second item (saving a replay) chosen.
constexpr const char* kPauseSaveReplayScript =
    "1 0 insert\n"
    "40 0 down START\n42 0 up START\n"
    "100 0 down DOWN\n102 0 up DOWN\n"
    "110 0 down ACTION\n112 0 up ACTION\n";

TEST_F(SaveStorageFixtureRun, SavingAReplayAsksForANameWithSevenStoredAndForAnOverwriteWithEight) {
  const struct {
    int replays;
    const char* screen;
    uint32_t choice;
  } cases[] = {{7, "screen 68 ReplayNameSelectionUI", 3}, {8, "screen 66 ReplayMaxReachedUI", 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.replays);
    FreshStorage();
    PlayerWithReplays(c.replays);
    ProgramRunSetup setup;
    setup.script = kPauseSaveReplayScript;
    setup.frames = 160;
    setup.launch_command = "outpost";
    const ProgramRun run = RunSaveStorage(setup);
    ASSERT_TRUE(run.exited_cleanly) << run.log;
    const std::string choice = "flow result 2, choice " + std::to_string(c.choice) + " on screen 62";
    ExpectStepsInOrder(run.log, {"screen 62 PauseMenuUI", choice.c_str(), c.screen});
  }
}

TEST_F(SaveStorageFixtureRun, TheLevelsNameAcceptedOnTheKeyboardSavesTheEighthReplay) {
  PlayerWithReplays(7);
  ProgramRunSetup setup;
  // The keyboard's accept key has the focus; three keys to the left is the
  // last character key: A types it in place of the offered name, and three
  // keys to the right A accepts the name.
  std::string script = kPauseSaveReplayScript;
  for (int frame : {200, 206, 212}) script += std::to_string(frame) + " 0 down LEFT\n" + std::to_string(frame + 2) + " 0 up LEFT\n";
  script += "220 0 down ACTION\n222 0 up ACTION\n";
  for (int frame : {230, 236, 242}) script += std::to_string(frame) + " 0 down RIGHT\n" + std::to_string(frame + 2) + " 0 up RIGHT\n";
  script += "250 0 down ACTION\n252 0 up ACTION\n";
  setup.script = script;
  setup.frames = 340;
  setup.launch_command = "outpost";
  const ProgramRun run = RunSaveStorage(setup);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  ExpectStepsInOrder(run.log, {"screen 68 ReplayNameSelectionUI", "replay name entered",
                               "flow result 2, choice 1 on screen 68", "screen 70 ReplaySavingUI",
                               "replay save requested", "replay saved", "screen 72 ReplaySavedUI"});
  // The profile holds the eighth replay now.
  ASSERT_TRUE(manager_->InitProfiles(false));
  manager_->SelectProfileByName(u"Player");
  EXPECT_EQ(manager_->GetReplayCount(), 8u);
}

TEST_F(SaveStorageFixtureRun, AStartCommandsLevelOffersItsNameForTheReplay) {
  // The keyboard opens with the level's name (the campaign's text for it)
  // offered and its accept key focused: A at once saves the replay under
  // that name.
  PlayerWithReplays(7);
  ProgramRunSetup setup;
  setup.script = std::string(kPauseSaveReplayScript) + "200 0 down ACTION\n202 0 up ACTION\n";
  setup.frames = 300;
  setup.launch_command = "outpost";
  const ProgramRun run = RunSaveStorage(setup);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  ExpectStepsInOrder(run.log, {"screen 68 ReplayNameSelectionUI", "replay name entered",
                               "flow result 2, choice 1 on screen 68", "replay saved", "screen 72 ReplaySavedUI"});
  ASSERT_TRUE(manager_->InitProfiles(false));
  manager_->SelectProfileByName(u"Player");
  ASSERT_EQ(manager_->GetReplayCount(), 8u);
  bool named = false;
  for (uint32_t i = 0; i < 8; ++i) named = named || std::u16string(manager_->GetReplayRecord(i)->name) == u"Outpost";
  EXPECT_TRUE(named) << "no replay took the level's name";
}

TEST_F(SaveStorageFixtureRun, AProfileWithUnlockBitsZeroAndTwoListsThoseTwoBonusMovies) {
  // The stored profile "Player" has unlocked bonus movies 0 and 2: START, the
  // profile, the main menu's bonus, its third item.
  MakeProfile(u"Player");
  manager_->SetUnlockBit(0);
  manager_->SetUnlockBit(2);
  ASSERT_TRUE(manager_->Save());
  ProgramRunSetup setup;
  auto press = [&setup](int frame, const char* button) {
    setup.script += std::to_string(frame) + " 0 down " + button + "\n" + std::to_string(frame + 2) + " 0 up " + button + "\n";
  };
  setup.script = "1 0 insert\n";
  press(20, "START");
  press(40, "ACTION");
  press(60, "DOWN");
  press(64, "DOWN");
  press(68, "ACTION");
  press(90, "DOWN");
  press(94, "DOWN");
  press(110, "ACTION");
  setup.frames = 160;
  setup.screen_shots = true;
  const ProgramRun run = RunSaveStorage(setup);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  ExpectStepsInOrder(run.log, {"screen 32 BonusUI", "screen 40 BonusMoviesUI", "bonus movies listed: 2",
                               "screen 40 pictured in"});
}

TEST_F(SaveStorageFixtureRun, ThePauseMenusSaveItemShowsTheSavingPageAndSavesTheGame) {
  // Pause, down to the fifth item (save the game), A: the saving page starts
  // the save with its indicator.
  PlayerWithReplays(1);
  ProgramRunSetup setup;
  setup.script = "1 0 insert\n40 0 down START\n42 0 up START\n";
  for (int frame : {100, 106, 112, 118}) {
    setup.script += std::to_string(frame) + " 0 down DOWN\n" + std::to_string(frame + 2) + " 0 up DOWN\n";
  }
  setup.script += "130 0 down ACTION\n132 0 up ACTION\n";
  setup.frames = 200;
  setup.launch_command = "outpost";
  setup.screen_shots = true;
  const ProgramRun run = RunSaveStorage(setup);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  ExpectStepsInOrder(run.log, {"flow result 2, choice 4 on screen 62", "screen 74 SaveSavedUI", "game save requested"});
}

}  // namespace
