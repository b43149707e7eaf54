// The player's saved game of the sample level "range", written as the game
// writes it and started from as the program starts a saved game (the level
// loads and reads the snapshot before its first frame): the run goes on in
// step with the run that was never saved, frame for frame, in every value
// the consoles compare (the generators, the soldiers' physics, the scripts,
// the projectiles and the AI) and in game time.
#include <gtest/gtest.h>

#include "app/level/sample_level_log_test.h"
#include "app/saved_game_resume.h"
#include "core/serial/serializable.h"
#include "script/actions/vehicle_script.h"
#include "script/expression.h"

namespace {

using SavedGameResumeSampleLevelTest = SavedGameResumeTest<SampleLevelLogTest>;

constexpr int kFramesBeforeSave = 20;
constexpr int kFramesAfterSave = 60;

// The range's vehicle script holds the busy and threat conditions of its
// auto-fire rules, and the enemies' first step after the read looks through
// the AI's unit lists for who threatens them.
TEST_F(SavedGameResumeSampleLevelTest, ARangeSavedWithNothingQueuedGoesOnInStepWithTheUnsavedRun) {
  StartUp();
  EnterGame("range");
  for (int i = 0; i < kFramesBeforeSave; ++i) Frame(33);
  // The vehicle script came back holding the conditions it held.
  SaveAndResumeInStep("range", kFramesAfterSave, [] {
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
  });
  ReturnToShell();
  Quit();
}

}  // namespace
