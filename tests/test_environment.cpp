// Settings shared by every test: keep the log to warnings and errors so test
// output stays readable, and run the program (in this process or as a child)
// on the recording graphics device unless a test asks for a video backend by
// name, so that no test opens a window on a developer's desktop.
//
// Every test also starts from the program-wide state a new process has, and a
// test that leaves that state changed fails itself: the tests share one
// process, so a change left behind would otherwise make a later test pass or
// fail by the order the tests happen to run in.
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/debug/log.h"
#include "core/serial/serializable.h"
#include "core/time/game_random.h"
#include "rules/combat_tuning.h"
#include "rules/side_relations.h"
#include "script/npc/entity_script.h"

namespace {
class QuietLogEnvironment final : public ::testing::Environment {
 public:
  void SetUp() override { SetLogLevel(LogLevel::Warning); }
};

class ProcessStateCheck final : public ::testing::EmptyTestEventListener {
 public:
  void OnTestStart(const ::testing::TestInfo&) override {
    // A network game's lobby and the replay tests set the session seed, and a
    // refused script read raises the load fault until a load takes it: both
    // are program-wide, so each test starts from a new process's (seed and
    // generators 0, no fault pending) and a level start draws the same.
    CGameRandom::Get() = CGameRandom{};
    TakeScriptLoadFault();
    // A level's combat tuning ("rules.ini") stays until the next level loads
    // (its teardown keeps it): each test starts from the cleared block a new
    // process has, not from the reach and timers of the last level entered.
    ClearCombatTuning(&CSideRelations::Get().rules);
  }
  void OnTestEnd(const ::testing::TestInfo&) override {
    // Objects made while ids are off are never saved, looked up or replicated:
    // ids are on at program start and only a scope may turn them off.
    if (!CSerializable::IdsOn()) {
      ADD_FAILURE() << "the test left object ids off (restore the earlier setting, or use CSerializableIdsOff)";
      CSerializable::SetIdsOn(true);
    }
  }
};

const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new QuietLogEnvironment);
const int g_video = setenv("SQUAD_TACTICS_VIDEO", "null", 1);
const bool g_state_check = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new ProcessStateCheck);
  return true;
}();
}  // namespace
