// The static posts and the patrol in the program's own run of "outpost":
// the patrol walks the guard's beat once its objective opens; the gunners the
// encounter brings in man their posts once they are active, take cover and
// lay suppressing fire; a snapshot taken between two cycles reads back into
// a fresh load with the path post at its point and one cycle waiting, and
// leaving the level leaves no action of theirs behind.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ai/actions/ai_action_manager.h"
#include "app/level/sample_level_driver.h"
#include "app/world_snapshot.h"
#include "core/debug/console.h"
#include "core/debug/log.h"
#include "core/serial/bit_buffer.h"
#include "foundation/class_table.h"
#include "script/npc/move_along_path.h"
#include "script/npc/script_fire_requests.h"
#include "script/npc/static_post.h"
#include "script/script_manager.h"
#include "world/core.h"
#include "world/world_services.h"

namespace {

constexpr const char* kEncounter =
    "Spawn.Encounter axis_posts Group=AxisGroup MinValue=3 MaxValue=5 PoolSize=2 Delay=1 Priority=1 "
    "GenericString=north_gate";

class PostsSampleLevelTest : public SampleLevelDriverTest {
 protected:
  void SetUp() override {
    SampleLevelDriverTest::SetUp();
    SetLogSink([this](LogLevel, const char* category, const std::string& text) {
      lines_.push_back(std::string(category) + ": " + text);
    });
    SetLogLevel(LogLevel::Debug);
    ResetScriptFireRecord();
  }
  void TearDown() override {
    // What went wrong, for a failed run.
    if (HasFailure())
      for (const std::string& line : lines_)
        if (line.find("refused") != std::string::npos || line.find("path walker") != std::string::npos || line.find("snapshot") != std::string::npos || line.find("load") != std::string::npos)
          std::fprintf(stderr, "%s\n", line.c_str());
    SetLogLevel(LogLevel::Warning);
    SetLogSink(nullptr);
    ResetScriptFireRecord();
    SampleLevelDriverTest::TearDown();
  }
  bool Logged(const std::string& part) const {
    for (const std::string& line : lines_)
      if (line.find(part) != std::string::npos) return true;
    return false;
  }
  template <class Kind>
  static Kind* Find(const char* name) {
    return dynamic_cast<Kind*>(CScriptManager::Get().FindScriptByName(CrcString(0, name)));
  }
  static size_t PendingCycles(const CStatic* post) {
    size_t count = 0;
    for (const CPendingCallback* record : CScriptManager::Get().PendingCallbacks())
      if (record->cancelled == 0 && record->bound.IsSame(post, CScriptManager::FindCallback(CStatic::kOnStaticCallback)))
        ++count;
    return count;
  }
  // Runs frames until the condition holds (at most `frames`).
  template <class Condition>
  bool RunUntil(int frames, Condition condition) {
    for (int i = 0; i < frames && !condition(); ++i) Frame(33);
    return condition();
  }
  std::vector<std::string> lines_;
};

TEST_F(PostsSampleLevelTest, ThePatrolWalksItsBeatAndThePostsFightOnceTheirGunnersAreIn) {
  StartUp();
  EnterGame("outpost");
  CMoveAlongPath* patrol = Find<CMoveAlongPath>("guard_patrol");
  CStatic* gate = Find<CStatic>("post_gate");
  CStatic* line = Find<CStatic>("post_line");
  ASSERT_NE(patrol, nullptr);
  ASSERT_NE(gate, nullptr);
  ASSERT_NE(line, nullptr);
  // The guard is placed at the start; it sets off once the guard objective
  // opens.
  for (int i = 0; i < 30; ++i) Frame(33);
  EXPECT_EQ(patrol->MovesQueued(), 0u);
  ASSERT_TRUE(ExecuteConsoleCommand("Trigger.Set tObjGuard"));
  ASSERT_TRUE(RunUntil(300, [&] { return patrol->MovesQueued() > 0; }));
  EXPECT_EQ(patrol->PointCount(), 3);
  EXPECT_TRUE(Logged("walks path"));
  // The gunners are not in yet: their posts wait.
  EXPECT_EQ(gate->Cycles(), 0u);
  EXPECT_EQ(line->Cycles(), 0u);

  ASSERT_TRUE(ExecuteConsoleCommand(kEncounter));
  ASSERT_TRUE(RunUntil(600, [&] { return line->Cycles() > 0; }));
  // The gate post names no target: it waits for a threat its gunner senses,
  // and the squad stands at its start behind the farmhouse.
  EXPECT_EQ(gate->GetTargetMode(), CStatic::kTargetNone);
  EXPECT_EQ(gate->Cycles(), 0u);
  EXPECT_EQ(line->GetTargetMode(), CStatic::kTargetPath);
  // Alpha sets off east along the yard: the gate gunner senses a soldier of
  // it on the way and his post fights, aimed where that soldier stands, in
  // the yard south of the farmhouse.
  ASSERT_TRUE(ExecuteConsoleCommand("AI.BuddyMove Alpha 17 0 -4"));
  ASSERT_TRUE(RunUntil(900, [&] { return gate->Cycles() > 0; }));
  EXPECT_GT(gate->LastAim().x, -17.0f);
  EXPECT_LT(gate->LastAim().x, 18.0f);
  EXPECT_LT(gate->LastAim().z, 3.8f);
  EXPECT_TRUE(Logged("manned by"));
  // The suppressing post fires one shot a cycle at the squad's line.
  EXPECT_EQ(line->LastShotLimit(), 1);
  EXPECT_LT(line->LastAim().x, -11.0f);
  EXPECT_GT(LastScriptFire().queued, 1u);
  // The guard walks its beat to the end in one move.
  ASSERT_TRUE(RunUntil(1500, [&] { return patrol->Finished(); }));
  EXPECT_EQ(patrol->MovesQueued(), 1u);
  EXPECT_TRUE(Logged("the end of path"));
  EXPECT_TRUE(ExecuteConsoleCommand("Script.Posts"));

  // Back to the front end with the posts busy: nothing of theirs is left.
  ReturnToShell();
  EXPECT_EQ(CAIActionManager::Get().UsedSlotCount(), 0);
  EXPECT_EQ(CScriptManager::Get().PendingCallbackCount(), 0u);
  EXPECT_EQ(Find<CStatic>("post_line"), nullptr);
  // A second run starts its posts afresh.
  EnterGame("outpost");
  CStatic* again = Find<CStatic>("post_line");
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->Cycles(), 0u);
  EXPECT_EQ(again->PointCursor(), 0);
  Quit();
}

TEST_F(PostsSampleLevelTest, ASnapshotBetweenCyclesReadsBackWithThePathPostAtItsPoint) {
  StartUp();
  EnterGame("outpost");
  ASSERT_TRUE(ExecuteConsoleCommand(kEncounter));
  CStatic* line = Find<CStatic>("post_line");
  ASSERT_NE(line, nullptr);
  // Between cycles: one aimed, the next waiting for the gunner to be idle.
  ASSERT_TRUE(RunUntil(900, [&] { return line->Cycles() >= 1 && PendingCycles(line) == 1; }));
  const int32_t cursor = line->PointCursor();
  std::vector<uint8_t> bytes;
  {
    CBitBuffer saved(1 << 18);
    ASSERT_TRUE(SaveWorldSnapshot(saved, CClassTable::Get()));
    bytes.assign(saved.Data(), saved.Data() + saved.GetPosition() / 8);
  }
  ReturnToShell();
  // Nothing of the level's posts is left in the action table.
  EXPECT_EQ(CAIActionManager::Get().UsedSlotCount(), 0);

  EnterGame("outpost");
  CBitBuffer saved(bytes.data(), bytes.size(), false);
  ASSERT_TRUE(LoadWorldSnapshot(saved, CClassTable::Get()));
  CStatic* loaded = Find<CStatic>("post_line");
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->PointCursor(), cursor);
  EXPECT_EQ(loaded->PathStep(), cursor + 1);
  EXPECT_EQ(PendingCycles(loaded), 1u);
  Quit();
}

}  // namespace
