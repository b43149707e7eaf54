#pragma once
// A sample-level fixture for a run that is saved as the player saves it and
// started again from that saved game as the program starts one (the level
// loads and reads the snapshot before its first frame), compared frame for
// frame with the run that went on: the game time and every value the
// consoles compare (the generators, the soldiers' physics, the scripts, the
// projectiles and the AI).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/game_setup.h"
#include "app/game_status.h"
#include "app/level/sample_level_driver.h"
#include "app/saved_game_write.h"
#include "core/text/crc_string.h"
#include "core/time/clock.h"
#include "ui/state_sync_checksums.h"

template <class Base>
class SavedGameResumeTest : public SeedKeepingTest<Base> {
 protected:
  // The game steps by the fixed game step, as the program's unpaced run
  // does: a real-time step would count the load's own time, and the frame
  // that enters the level would step the game by another amount than the
  // next frame of the run that went on.
  void SetUp() override {
    SeedKeepingTest<Base>::SetUp();
    previous_fixed_step_ = CGameStatus::Get().fixed_step_run;
    CGameStatus::Get().fixed_step_run = 1;
  }
  void TearDown() override {
    SeedKeepingTest<Base>::TearDown();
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
  std::vector<Values> RunValues(int frames) {
    std::vector<Values> values;
    for (int frame = 0; frame < frames; ++frame) {
      this->Frame(33);
      values.push_back(Now());
    }
    return values;
  }
  static void ExpectSame(const Values& resumed, const Values& uninterrupted, const std::string& when) {
    EXPECT_EQ(resumed.game_ms, uninterrupted.game_ms) << when;
    EXPECT_EQ(resumed.parts.random, uninterrupted.parts.random) << when;
    EXPECT_EQ(resumed.parts.physics, uninterrupted.parts.physics) << when;
    EXPECT_EQ(resumed.parts.scripts, uninterrupted.parts.scripts) << when;
    EXPECT_EQ(resumed.parts.projectiles, uninterrupted.parts.projectiles) << when;
    EXPECT_EQ(resumed.parts.ai, uninterrupted.parts.ai) << when;
  }
  // The resumed run gives the run that went on frame for frame; the first
  // frame apart is named, the rest would only repeat it.
  static void ExpectSameRun(const std::vector<Values>& resumed, const std::vector<Values>& uninterrupted) {
    ASSERT_EQ(resumed.size(), uninterrupted.size());
    for (size_t i = 0; i < resumed.size(); ++i) {
      ExpectSame(resumed[i], uninterrupted[i], "frame " + std::to_string(i + 1) + " after the save");
      if (!(resumed[i] == uninterrupted[i])) break;
    }
  }
  // Back to the front end and into the level from the saved game; the
  // frame that enters the level reads the snapshot and then steps the game
  // once, as the next frame of the run that went on did.
  void StartFromTheSavedGame(const char* level) {
    this->ReturnToShell();
    this->log_.clear();
    CGameSetup::Get()->RequestPackage(level);
    ASSERT_TRUE(CGameSetup::Get()->PrepareRecordBuffer(true));
    ASSERT_TRUE(CGameSetup::Get()->SavedGameFlag());
    CAppStateManager::Get().SelectState(CrcStringConst("Game"));
    this->Frame(33);
    ASSERT_EQ(this->Logged("level restored from its start snapshot"), 1u) << this->LogText();
    EXPECT_EQ(this->Logged("world snapshot refused"), 0u) << this->LogText();
  }
  // Saves the running game, runs on for `frames`, starts from the saved
  // game, runs `restored()` (the test's checks of what was read) and the
  // same frames again: both runs go frame for frame alike (the frame that
  // enters the level is the first of them).
  template <class Restored>
  void SaveAndResumeInStep(const char* level, int frames, Restored restored) {
    ASSERT_NO_FATAL_FAILURE(SaveTheRunningGame());
    const std::vector<Values> uninterrupted = RunValues(frames);
    ASSERT_NO_FATAL_FAILURE(StartFromTheSavedGame(level));
    std::vector<Values> resumed{Now()};
    ASSERT_NO_FATAL_FAILURE(restored());
    for (const Values& values : RunValues(frames - 1)) resumed.push_back(values);
    ExpectSameRun(resumed, uninterrupted);
  }

 private:
  uint8_t previous_fixed_step_ = 0;
};
