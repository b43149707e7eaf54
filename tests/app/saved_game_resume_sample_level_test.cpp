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
#include <utility>
#include <vector>

#include "app/level/sample_level_log_test.h"
#include "app/saved_game_resume.h"
#include "core/serial/serializable.h"
#include "script/actions/vehicle_behaviours.h"
#include "script/actions/vehicle_script.h"
#include "script/actions/vehicle_switches.h"
#include "script/expression.h"
#include "script/script.h"
#include "script/trigger.h"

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

// The conditions every script of the level holds, by the script's id and
// the condition's place in its list: the expression's class, 0 for none. (A
// saved game numbers its objects afresh, so the ids of expressions made
// since the level started differ after a load; the values they hold are
// what the scripts' sync value compares.)
using HeldMap = std::map<std::pair<uint32_t, size_t>, uint32_t>;
HeldMap HeldConditions() {
  HeldMap held;
  for (CSerializable* object = CSerializable::FirstObject(); object != nullptr;
       object = CSerializable::NextObject(object)) {
    auto* script = dynamic_cast<CScript*>(object);
    if (script == nullptr) continue;
    const std::vector<CTrigger*> conditions = script->HeldConditions();
    for (size_t i = 0; i < conditions.size(); ++i) {
      const CExpression* expression = conditions[i]->Get();
      held[{CSerializable::GetId(object), i}] = expression != nullptr ? expression->GetType() : 0u;
    }
  }
  return held;
}

// How many of the level's scripts of the class hold a condition.
template <class Kind>
int HoldingScripts() {
  int holding = 0;
  for (CSerializable* object = CSerializable::FirstObject(); object != nullptr;
       object = CSerializable::NextObject(object)) {
    auto* script = dynamic_cast<Kind*>(object);
    if (script == nullptr) continue;
    const std::vector<CTrigger*> conditions = script->HeldConditions();
    holding += std::any_of(conditions.begin(), conditions.end(), [](const CTrigger* t) { return !t->IsEmpty(); });
  }
  return holding;
}

// The outpost's objectives, popups and soldiers' behaviours keep holding the
// conditions they waited on after those came true (no callback waits on them
// any longer): they come back held, the very expressions saved.
TEST_F(SavedGameResumeSampleLevelTest, AnOutpostSavedWithNothingQueuedGoesOnInStepWithTheUnsavedRun) {
  StartUp();
  EnterGame("outpost");
  for (int i = 0; i < kFramesBeforeSave; ++i) Frame(33);
  const auto saved = HeldConditions();
  ASSERT_FALSE(saved.empty());
  EXPECT_TRUE(std::any_of(saved.begin(), saved.end(), [](const auto& entry) { return entry.second != 0; }));
  SaveAndResumeInStep("outpost", kFramesAfterSave, [&saved] { EXPECT_EQ(HeldConditions(), saved); });
  ReturnToShell();
  Quit();
}

// The range's armoured vehicle set going, then handed to its hold behaviour:
// the turret behaviour holds its stun timer with nothing waiting on it until
// a blast, the change keeps its list's condition once it ran, and the hold
// behaviour holds its point timer between its shots. A saved game holds them
// all again and goes on in step.
TEST_F(SavedGameResumeSampleLevelTest, ARangeSavedWithTheVehicleHandedToItsHoldBehaviourGoesOnInStep) {
  StartUp();
  EnterGame("range");
  for (int i = 0; i < kFramesBeforeSave; ++i) Frame(33);
  Console("Trigger.Set range_apc_go");
  for (int i = 0; i < 10; ++i) Frame(33);
  ASSERT_EQ(HoldingScripts<CVehBMP>(), 1) << LogText();
  Console("Trigger.Set range_apc_hold");
  // The change waits two seconds.
  for (int i = 0; i < 75; ++i) Frame(33);
  ASSERT_EQ(HoldingScripts<CVehicleChange>(), 1) << LogText();
  ASSERT_EQ(HoldingScripts<CVehStatic>(), 1) << LogText();
  const auto saved = HeldConditions();
  SaveAndResumeInStep("range", kFramesAfterSave, [&saved] {
    EXPECT_EQ(HeldConditions(), saved);
    EXPECT_EQ(HoldingScripts<CVehBMP>(), 1);
    EXPECT_EQ(HoldingScripts<CVehStatic>(), 1);
  });
  ReturnToShell();
  Quit();
}

}  // namespace
