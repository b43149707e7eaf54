// The player's saved games of the sample levels "range" and "outpost",
// written as the game writes them and started from as the program starts a
// saved game (the level loads and reads the snapshot before its first frame): the run goes on in
// step with the run that was never saved, frame for frame, in every value
// the consoles compare (the generators, the soldiers' physics, the scripts,
// the projectiles and the AI) and in game time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>

#include "app/level/sample_level_log_test.h"
#include "app/saved_game_resume.h"
#include "core/serial/serializable.h"
#include "script/actions/objective_behaviours.h"
#include "script/actions/vehicle_script.h"
#include "script/npc/behaviour/triggered_group_order.h"
#include "script/trigger.h"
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

// The conditions the outpost's objectives and group orders hold, by the
// script's id: the expression's id, 0 for none.
std::map<uint32_t, uint32_t> HeldConditions() {
  std::map<uint32_t, uint32_t> held;
  for (CSerializable* object = CSerializable::FirstObject(); object != nullptr;
       object = CSerializable::NextObject(object)) {
    const CTrigger* trigger = nullptr;
    if (const auto* objective = dynamic_cast<const CActivateObjective*>(object)) trigger = &objective->HeldTrigger();
    if (const auto* order = dynamic_cast<const CTriggeredGroupOrder*>(object)) trigger = &order->HeldTrigger();
    if (trigger == nullptr) continue;
    held[CSerializable::GetId(object)] = trigger->Get() != nullptr ? CSerializable::GetId(trigger->Get()) : 0u;
  }
  return held;
}

// The outpost's objectives, popups and soldiers' behaviours keep holding the
// conditions they waited on after those came true (no callback waits on them
// any longer): they come back held, the very expressions saved.
TEST_F(SavedGameResumeSampleLevelTest, AnOutpostSavedWithNothingQueuedGoesOnInStepWithTheUnsavedRun) {
  StartUp();
  EnterGame("outpost");
  for (int i = 0; i < kFramesBeforeSave; ++i) Frame(33);
  const std::map<uint32_t, uint32_t> saved = HeldConditions();
  ASSERT_FALSE(saved.empty());
  EXPECT_TRUE(std::any_of(saved.begin(), saved.end(), [](const auto& entry) { return entry.second != 0; }));
  SaveAndResumeInStep("outpost", kFramesAfterSave, [&saved] { EXPECT_EQ(HeldConditions(), saved); });
  ReturnToShell();
  Quit();
}

}  // namespace
