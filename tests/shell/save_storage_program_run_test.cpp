// The program's save storage across runs: what one run stored, the next
// finds, also when a file of it was damaged in between.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "app/profile/profile_test_fixture.h"
#include "foundation/profile/profile_manager.h"
#include "foundation/profile/save_storage_start.h"
#include "foundation/profile/score_records.h"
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

// The front end's own road to a won mission: the pad script
// "profile_score.txt" makes the profile "KVL", picks "outpost" at the easy
// difficulty and plays it as the score run does (the same presses and
// console commands, 211 frames later, for the level's first frame comes at
// frame 215 instead of 4): one kill and one loss reach the log, both
// objectives are done and the mission is won. Leaving the score screens
// records the mission in the profile's level score and, with the main
// campaign's next level made the profile's last, saves the profile with its
// score file; the front end comes back. The score file, read back after the
// run by the profile manager, holds the mission: one finish, the rating of
// the performance page, each feat as often as the run awarded it, the easy
// difficulty and the day.
class ProfileScoreProgramRun : public SaveStorageFixtureRun {
 protected:
  // The run starts on empty storage, as a first run of the program does.
  void SetUp() override { ProfileTest::SetUp(); }
};

TEST_F(ProfileScoreProgramRun, AMissionWonThroughTheFrontEndIsInTheProfilesScoreFileAfterTheReturn) {
  constexpr int kLevelStart = 211;  // the level's first frame, less the start command's
  ProgramRunSetup setup;
  setup.script_path = GAME_TEST_BINARY_DIR "/data/profile_score.txt";
  setup.frames = 1700;
  // The score run's console commands (ScoreProgramRun): the squad does not
  // answer on its own, the guard downs Alpha's second soldier, the rifleman
  // kills the guard, a soldier walks into the yard and the mission ends.
  const std::pair<int, const char*> consoles[] = {
      {10, "AI.SelfPreservation Alpha off"}, {10, "AI.SelfPreservation Bravo off"},
      {20, "Char.Fire enemy_1 soldier_a"},   {40, "AI.Path Alpha 1 8 0 -5"},
      {40, "AI.Path Alpha 2 6 0 -5"},        {450, "Char.Fire soldier_b enemy_1"},
      {520, "Char.Fire soldier_b enemy_1"},  {600, "Char.Fire enemy_1 soldier_a"},
      {700, "Char.Fire enemy_1 soldier_a"},  {760, "AI.Path Alpha 2 4 0 2"},
      {1150, "Mission.End victory"},         {1220, "Score.Feats"}};
  for (const auto& [frame, command] : consoles)
    setup.consoles.push_back(std::to_string(frame + kLevelStart) + ":" + command);
  const ProgramRun run = RunSaveStorage(setup);
  const std::string& log = run.log;
  ASSERT_TRUE(run.exited_cleanly) << log;
  ExpectStepsInOrder(log, {
                              "profile KVL created",
                              "difficulty 0 chosen",
                              "level outpost, difficulty 0",
                              "frame 215: state Game entered",
                              "score: action 2: Soldier killed Soldier by bullet at (6.0, -5.0) at time",
                              "score: action 1: Soldier killed Soldier by bullet at (10.0, 8.0) at time",
                              "mission over: won",
                              "screen 80 ScoreOverviewUI",
                              "reprimands 1, ribbons 0",
                              "Score.Feats: target 0 (KVL",
                              "score performance: player 0 rating ",
                              "screen 82 ScoreMedalsUI",
                              "profile level score: 1 finish(es), average rating ",
                              // the next level becomes the profile's last: the profile is saved
                              // with the score file ("outpost" is 1C7D38F8)
                              "score file written with 2 level record(s), level 1C7D38F8: 1 finish(es)",
                              "scores left: mission won",
                              "level left for the front end",
                              "state Shell entered",
                              "screen 42 PlayMenuUI",
                          });
  EXPECT_EQ(CountInLog(log, "is not used: it "), 0u) << log;

  // What the run said: the performance page's rating, the feats awarded.
  const size_t shown = log.find("score performance: player 0 rating ");
  const int rating = std::stoi(log.substr(shown + std::strlen("score performance: player 0 rating ")));
  // Each awarding of the feats logs them; awarding again gives the same
  // counts.
  uint16_t awarded[ScoreRecord::kFeatCount] = {};
  const std::string feat = "score: feat ";
  for (size_t at = log.find(feat); at != std::string::npos; at = log.find(feat, at + 1)) {
    const std::string line = log.substr(at, log.find('\n', at) - at);
    const int index = std::stoi(line.substr(feat.size()));
    const size_t times = line.find(" awarded ");
    ASSERT_TRUE(index >= 0 && index < static_cast<int>(ScoreRecord::kFeatCount) && times != std::string::npos)
        << line;
    awarded[index] = static_cast<uint16_t>(std::stoi(line.substr(times + 9)));
  }
  // A reprimand (too few of the squad fired) and a feat (no civilian died).
  EXPECT_EQ(awarded[6], 1u);
  EXPECT_EQ(awarded[19], 1u);

  // The profile as the next run finds it, read by the profile manager.
  StartStorage();
  ASSERT_TRUE(manager_->SelectProfileByName(u"KVL"));
  CBitBuffer buffer(kScoreFileCapacity);
  uint32_t payload = 0;
  std::string why;
  ASSERT_TRUE(ReadScoreStream(*manager_->GetCurrentRecord(), &buffer, &payload, &why)) << why;
  std::vector<ScoreRecord> records;
  ASSERT_TRUE(ReadScoreRecords(buffer, payload, &records, &why)) << why;
  const ScoreRecord* outpost = nullptr;
  for (const ScoreRecord& record : records)
    if (record.levelId == CrcStringConst("outpost")) outpost = &record;
  ASSERT_NE(outpost, nullptr) << records.size() << " record(s)";
  EXPECT_EQ(outpost->campaignId, 0xA3945D54u);  // the main campaign
  EXPECT_EQ(outpost->finishes, 1u);
  EXPECT_EQ(outpost->difficulty, 0u);
  EXPECT_EQ(outpost->averageRating, static_cast<float>(rating));
  for (uint32_t i = 0; i < ScoreRecord::kFeatCount; ++i) EXPECT_EQ(outpost->featCounts[i], awarded[i]) << i;
  EXPECT_EQ(outpost->awardCount, 0u);  // "ribbons 0" on the summary
  EXPECT_NE(outpost->time.day, 0u);
  // The manager's own view of the level agrees.
  const ScoreRecord* level = manager_->GetLevelScoreFrom(CrcStringConst("outpost"));
  EXPECT_EQ(level->finishes, 1u);
  EXPECT_EQ(level->averageRating, static_cast<float>(rating));
}

}  // namespace
