// The script core in the program's own run of the sample level "outpost":
// the level start makes the default script and takes the level's named
// points and trigger records, the frame steps the manager, the debug
// console sets a manual trigger by name, and the level's snapshot reads back
// into a fresh load of the level with the same checksum.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/game_setup.h"
#include "app/level/sample_level_driver.h"
#include "app/world_snapshot.h"
#include "core/debug/console.h"
#include "core/debug/log.h"
#include "core/serial/bit_buffer.h"
#include "foundation/class_table.h"
#include "script/manual_trigger.h"
#include "script/npc/default_script.h"
#include "script/script_manager.h"
#include "script/script_utilities.h"
#include "world/anim_prop.h"
#include "world/prop.h"
#include "world/world_services.h"

namespace {

constexpr uint32_t kScriptSampleLevelAlarm = CrcStringConst("outpost_alarm");

class ScriptSampleLevelTest : public SampleLevelDriverTest {
 protected:
  void SetUp() override {
    SampleLevelDriverTest::SetUp();
    SetLogSink([this](LogLevel, const char* category, const std::string& text) {
      if (std::string(category) == "script") lines_.push_back(text);
    });
    SetLogLevel(LogLevel::Debug);
  }
  void TearDown() override {
    SetLogLevel(LogLevel::Warning);
    SetLogSink(nullptr);
    SampleLevelDriverTest::TearDown();
  }
  bool Logged(const std::string& part) const {
    for (const std::string& line : lines_)
      if (line.find(part) != std::string::npos) return true;
    return false;
  }

  std::vector<std::string> lines_;
};

TEST_F(ScriptSampleLevelTest, TheLevelStartsItsScriptsStepsThemAndSetsATriggerFromTheConsole) {
  StartUp();
  EnterGame("outpost");
  Frame(33);
  CScriptManager& scripts = CScriptManager::Get();
  // The default script is the level's script 1.
  ASSERT_NE(CDefaultScript::Find(), nullptr);
  EXPECT_EQ(CDefaultScript::Find()->ScriptId(), 1);
  EXPECT_EQ(scripts.FindScriptByName(CrcStringConst("Default")), CDefaultScript::Find());
  EXPECT_TRUE(Logged("default script \"Default\" has script id 1"));
  // The six named points of the level file (the last two the building's
  // door and east room, which the garrison's alert watches).
  ASSERT_EQ(scripts.NamedPoints().size(), 6u);
  const CNamedPoint* south = scripts.FindNamedRecord(CrcStringConst("spawn_south"));
  ASSERT_NE(south, nullptr);
  EXPECT_FLOAT_EQ(south->position.x, 12.0f);
  EXPECT_FLOAT_EQ(south->position.z, -6.5f);
  EXPECT_FLOAT_EQ(south->direction.x, 1.0f);
  EXPECT_NE(scripts.FindNamedRecord(CrcStringConst("spawn_north")), nullptr);
  EXPECT_TRUE(Logged("named point"));
  EXPECT_TRUE(Logged("script step:"));
  // The level's manual record, set by name from the debug console.
  ASSERT_NE(scripts.FindLevelTriggerRecord(kScriptSampleLevelAlarm), nullptr);
  // The manual record built its trigger as the level loaded, with its initial value.
  bool value = true;
  ASSERT_TRUE(CManualTrigger::GetValueByName(kScriptSampleLevelAlarm, value));
  EXPECT_FALSE(value);
  ASSERT_TRUE(ExecuteConsoleCommand("Trigger.Set outpost_alarm"));
  ASSERT_TRUE(CManualTrigger::GetValueByName(kScriptSampleLevelAlarm, value));
  EXPECT_TRUE(value);
  // It keeps its value through the frames: the record keeps its trigger.
  Frame(33);
  Frame(33);
  ASSERT_TRUE(CManualTrigger::GetValueByName(kScriptSampleLevelAlarm, value));
  EXPECT_TRUE(value);
  ASSERT_TRUE(ExecuteConsoleCommand("Script.ManualTriggers"));
  ASSERT_TRUE(ExecuteConsoleCommand("Script.Expressions"));
  EXPECT_FALSE(scripts.Expressions().empty());
  // The level's end empties the script core.
  ReturnToShell();
  EXPECT_TRUE(scripts.Expressions().empty());
  EXPECT_TRUE(scripts.Scripts().empty());
  EXPECT_EQ(CDefaultScript::Find(), nullptr);
  EXPECT_EQ(CManualTrigger::NamedCount(), 0);
  Quit();
}

TEST_F(ScriptSampleLevelTest, TheLevelsSnapshotReadsBackIntoAFreshLoadWithTheSameChecksum) {
  StartUp();
  EnterGame("outpost");
  Frame(33);
  ASSERT_TRUE(ExecuteConsoleCommand("Trigger.Set outpost_alarm"));
  Frame(33);
  CScriptManager& scripts = CScriptManager::Get();
  const uint32_t checksum = scripts.ComputeSyncChecksum();
  const size_t expressions = scripts.Expressions().size();
  ASSERT_GT(expressions, 0u);
  // The snapshot's bytes outlive the level (the stream's own storage is
  // level memory).
  std::vector<uint8_t> bytes;
  {
    CBitBuffer saved(CGameSetup::kSnapshotBytes);
    ASSERT_TRUE(SaveWorldSnapshot(saved, CClassTable::Get()));
    bytes.assign(saved.Data(), saved.Data() + saved.GetPosition() / 8);
  }
  // What the level's next frame makes of it (the guard post's activation
  // delay counts while the alarm is raised).
  Frame(33);
  const uint32_t next_checksum = scripts.ComputeSyncChecksum();
  ReturnToShell();

  EnterGame("outpost");
  // The fresh level's own manual trigger, not yet set.
  bool fresh = true;
  ASSERT_TRUE(CManualTrigger::GetValueByName(kScriptSampleLevelAlarm, fresh));
  EXPECT_FALSE(fresh);
  CBitBuffer saved(bytes.data(), bytes.size(), false);
  ASSERT_TRUE(LoadWorldSnapshot(saved, CClassTable::Get()));
  EXPECT_EQ(scripts.ComputeSyncChecksum(), checksum);
  EXPECT_EQ(scripts.Expressions().size(), expressions);
  bool value = false;
  ASSERT_TRUE(CManualTrigger::GetValueByName(kScriptSampleLevelAlarm, value));
  EXPECT_TRUE(value);
  // The restored level plays on as the saved one did.
  Frame(33);
  EXPECT_EQ(scripts.ComputeSyncChecksum(), next_checksum);
  Quit();
}

TEST_F(ScriptSampleLevelTest, TheUtilitiesByNameReachTheLevelsAnimatedPropsAndSceneNodes) {
  StartUp();
  EnterGame("outpost");
  // The mission's fan record starts the fan once the squad takes the field,
  // in the level's first script step.
  Frame(33);
  auto* fan = dynamic_cast<CAnimProp*>(CWorldRegistry::Get().FindAnimProp(CrcStringConst("fan")));
  ASSERT_NE(fan, nullptr);
  ASSERT_NE(fan->AnimFlags() & CAnimProp::kPlaying, 0u);
  fan->SetHidden(true);
  // Stopped, and shown again.
  ASSERT_TRUE(ScriptSetObjectFlagByName("fan", false));
  EXPECT_EQ(fan->AnimFlags() & CAnimProp::kPlaying, 0u);
  EXPECT_FALSE(fan->IsHidden());
  const float stopped_at = fan->Time();
  Frame(33);
  EXPECT_EQ(fan->Time(), stopped_at);
  ASSERT_TRUE(ScriptSetObjectFlagByName("fan", true));
  EXPECT_NE(fan->AnimFlags() & CAnimProp::kPlaying, 0u);
  Frame(33);
  EXPECT_GT(fan->Time(), stopped_at);
  // A placed object's scene node, hidden, is shown by its name.
  CProp* shed = CWorldRegistry::Get().FindObject(CrcStringConst("shed"));
  ASSERT_NE(shed, nullptr);
  shed->SetHidden(true);
  ASSERT_TRUE(ScriptShowNodeByName("shed"));
  EXPECT_FALSE(shed->IsHidden());
  EXPECT_FALSE(ScriptShowNodeByName("no_such_node"));
  Quit();
}

}  // namespace
