// The player's saved game of the sample level "range", written as the game
// writes it and started from as the program starts a saved game (the level
// loads and reads the snapshot before its first frame): the run goes on in
// step with the run that was never saved, frame for frame, in every value
// the consoles compare (the generators, the soldiers' physics, the scripts,
// the projectiles and the AI) and in game time.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/game_setup.h"
#include "app/game_status.h"
#include "app/level/sample_level_log_test.h"
#include "app/saved_game_write.h"
#include "core/serial/serializable.h"
#include "core/time/clock.h"
#include "script/actions/vehicle_script.h"
#include "script/expression.h"
#include "ui/state_sync_checksums.h"

namespace {

class SavedGameResumeSampleLevelTest : public SeedKeepingTest<SampleLevelLogTest> {
 protected:
  // The game steps by the fixed game step, as the program's unpaced run
  // does: a real-time step would count the load's own time, and the frame
  // that enters the level would step the game by another amount than the
  // next frame of the run that went on.
  void SetUp() override {
    SeedKeepingTest<SampleLevelLogTest>::SetUp();
    previous_fixed_step_ = CGameStatus::Get().fixed_step_run;
    CGameStatus::Get().fixed_step_run = 1;
  }
  void TearDown() override {
    SeedKeepingTest<SampleLevelLogTest>::TearDown();
    CGameStatus::Get().fixed_step_run = previous_fixed_step_;
  }

  // What the consoles compare after a frame, and the game time.
  struct Values {
    uint32_t game_ms = 0;
    StateSyncValues parts;
    bool operator==(const Values& other) const {
      return game_ms == other.game_ms && parts.random == other.parts.random &&
             parts.physics == other.parts.physics && parts.scripts == other.parts.scripts &&
             parts.projectiles == other.parts.projectiles && parts.ai == other.parts.ai;
    }
  };
  static Values Now() { return Values{CClock::GetGameClock().GetTotal(), ComputeStateSyncValues()}; }
  std::vector<Values> RunTraced(int frames) {
    std::vector<Values> traces;
    for (int frame = 0; frame < frames; ++frame) {
      Frame(33);
      traces.push_back(Now());
    }
    return traces;
  }
  static void ExpectSame(const Values& resumed, const Values& uninterrupted, const std::string& when) {
    EXPECT_EQ(resumed.game_ms, uninterrupted.game_ms) << when;
    EXPECT_EQ(resumed.parts.random, uninterrupted.parts.random) << when;
    EXPECT_EQ(resumed.parts.physics, uninterrupted.parts.physics) << when;
    EXPECT_EQ(resumed.parts.scripts, uninterrupted.parts.scripts) << when;
    EXPECT_EQ(resumed.parts.projectiles, uninterrupted.parts.projectiles) << when;
    EXPECT_EQ(resumed.parts.ai, uninterrupted.parts.ai) << when;
  }
  // Back to the front end and into the level from the saved game; the
  // frame that enters the level reads the snapshot and then steps the game
  // once.
  void StartFromTheSavedGame(const char* level) {
    ReturnToShell();
    log_.clear();
    CGameSetup::Get()->RequestPackage(level);
    ASSERT_TRUE(CGameSetup::Get()->PrepareRecordBuffer(true));
    ASSERT_TRUE(CGameSetup::Get()->SavedGameFlag());
    CAppStateManager::Get().SelectState(CrcStringConst("Game"));
    Frame(33);
    ASSERT_EQ(Logged("level restored from its start snapshot"), 1u) << LogText();
  }

 private:
  uint8_t previous_fixed_step_ = 0;
};

constexpr int kFramesBeforeSave = 20;
constexpr int kFramesAfterSave = 60;

// The range's vehicle script holds the busy and threat conditions of its
// auto-fire rules, and the enemies' first step after the read looks through
// the AI's unit lists for who threatens them.
TEST_F(SavedGameResumeSampleLevelTest, ARangeSavedWithNothingQueuedGoesOnInStepWithTheUnsavedRun) {
  StartUp();
  EnterGame("range");
  for (int i = 0; i < kFramesBeforeSave; ++i) Frame(33);
  ASSERT_NO_FATAL_FAILURE(SaveTheRunningGame());
  const std::vector<Values> uninterrupted = RunTraced(kFramesAfterSave);

  // The frame that enters the level from the save is the first step after
  // it, as the next frame was in the run that went on.
  ASSERT_NO_FATAL_FAILURE(StartFromTheSavedGame("range"));
  EXPECT_EQ(Logged("world snapshot refused"), 0u) << LogText();
  // The vehicle script came back holding the conditions it held.
  int vehicle_scripts = 0;
  for (CSerializable* object = CSerializable::FirstObject(); object != nullptr;
       object = CSerializable::NextObject(object)) {
    const auto* script = dynamic_cast<const CVehicleScript*>(object);
    if (script == nullptr) continue;
    ++vehicle_scripts;
    EXPECT_NE(script->BusyTrigger().Get(), nullptr);
    EXPECT_NE(script->ThreatTrigger().Get(), nullptr);
  }
  EXPECT_GT(vehicle_scripts, 0);
  std::vector<Values> resumed{Now()};
  for (const Values& values : RunTraced(kFramesAfterSave - 1)) resumed.push_back(values);
  // The first frame apart is named; the rest would only repeat it.
  for (int i = 0; i < kFramesAfterSave; ++i) {
    ExpectSame(resumed[i], uninterrupted[i], "frame " + std::to_string(i + 1) + " after the save");
    if (!(resumed[i] == uninterrupted[i])) break;
  }
  ReturnToShell();
  Quit();
}

}  // namespace
