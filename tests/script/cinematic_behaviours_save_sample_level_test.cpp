// The outpost's bridge scene saved while it plays: the fire team's order
// into the bridge box sets the mission's cinematic behaviour off (its scene
// letterboxed, the cinematic space holding Alpha's soldiers round the
// start); a snapshot taken then and read into a fresh load of the level goes
// on frame by frame as the level that was saved: the same synchronisation
// values at the same game time, the same letterbox, the same held units, the
// scene ending on the same frame and handing the units back, and the end's
// camera swing, report and talk action following on the same frame.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ai/ai_messages.h"
#include "ai/ai_soldier.h"
#include "app/level/sample_level_log_test.h"
#include "app/recording.h"
#include "app/world_snapshot.h"
#include "cinematics/cinematic_manager.h"
#include "core/serial/bit_buffer.h"
#include "core/text/crc_string.h"
#include "core/time/clock.h"
#include "foundation/class_table.h"
#include "input/order_cursors.h"
#include "rules/unit_reporting.h"
#include "script/actions/camera_behaviours.h"
#include "script/actions/cinematic_behaviours.h"
#include "script/actions/dialog_behaviours.h"
#include "script/manual_trigger.h"
#include "script/script_manager.h"

namespace {

class CinematicBehavioursSaveSampleLevelTest : public SampleLevelLogTest {
 protected:
  CinematicBehavioursSaveSampleLevelTest() : SampleLevelLogTest(LogLevel::Info) {}

  template <class Kind>
  static Kind* Named(const char* name) {
    return dynamic_cast<Kind*>(CScriptManager::Get().FindScriptByName(CrcString(0, name)));
  }
  static bool ManualValue(const char* name) {
    bool value = false;
    return CManualTrigger::GetValueByName(CrcString(0, name), value) && value;
  }
};

TEST_F(CinematicBehavioursSaveSampleLevelTest, ASaveDuringTheBridgeSceneGoesOnFrameForFrame) {
  const bool first_letterbox = CCinematicManager::first_letterbox;
  CCinematicManager::first_letterbox = false;
  StartUp();
  EnterGame("outpost");
  for (int i = 0; i < 40; ++i) Frame(33);
  CCinematicManager& cinematics = CCinematicManager::Get();
  auto* bridge = Named<CActivateCinematic>("bridge_scene");
  auto* space = Named<CCinematicSpace>("squad_space");
  ASSERT_NE(bridge, nullptr);
  ASSERT_NE(space, nullptr);
  ASSERT_TRUE(bridge->ZoneRegistered());
  // Alpha ordered into the bridge box, as the AI's order handling tells the
  // zone's behaviour.
  UnitEventPayload order;
  order.word0 = CrcStringConst("Alpha");
  order.word1 = static_cast<uint32_t>(-1);
  order.word5 = bridge->BehaviourId();
  bridge->HandleUnitEvent(order);
  for (int i = 0; i < 200 && space->TakenUnits().size() < 2; ++i) Frame(33);
  for (int i = 0; i < 20; ++i) Frame(33);
  ASSERT_EQ(space->TakenUnits().size(), 2u) << LogText();
  ASSERT_NE(cinematics.FindRunningEvent(bridge->EventId()), nullptr);
  ASSERT_GT(cinematics.letterbox_blend, 0.0f);
  ASSERT_EQ(cinematics.cinematic_space_count, 2);
  std::vector<uint8_t> during = SaveWorld();

  struct Step {
    uint32_t sync;
    uint32_t game_ms;
    float blend;
    int32_t held;
    bool playing;
    bool over;
    bool swung;
    size_t reports;
    size_t talk_targets;
  };
  auto run = [&]() {
    std::vector<Step> steps;
    // The scene's camera sweep lasts about nine seconds.
    for (int i = 0; i < 360; ++i) {
      Frame(33);
      steps.push_back({ComputeRecordingSyncValue(), CClock::GetGameClock().GetTotal(), cinematics.letterbox_blend,
                       cinematics.cinematic_space_count, cinematics.FindEvent(bridge->EventId()) != nullptr,
                       ManualValue("bridge_scene_over"), CScriptManager::Get().scripted_view != 0,
                       CReportList::Get().Reports().size(), CCommandCursor::Get().talk_targets.size()});
    }
    return steps;
  };
  const std::vector<Step> unsaved = run();
  // Within the frames the scene ended, the units went back, the letterbox
  // closed, the camera swung and the report and the talk were offered.
  ASSERT_FALSE(unsaved.back().playing);
  EXPECT_TRUE(unsaved.back().over);
  EXPECT_EQ(unsaved.back().held, 0);
  EXPECT_EQ(unsaved.back().blend, 0.0f);
  EXPECT_TRUE(unsaved.back().swung);
  EXPECT_EQ(unsaved.back().reports, 1u);
  EXPECT_EQ(unsaved.back().talk_targets, 1u);

  LoadWorldIntoFreshLevel(during, "outpost");
  bridge = Named<CActivateCinematic>("bridge_scene");
  space = Named<CCinematicSpace>("squad_space");
  ASSERT_NE(bridge, nullptr);
  ASSERT_NE(space, nullptr);
  EXPECT_EQ(space->TakenUnits().size(), 2u);
  EXPECT_TRUE(space->HoldsBox());
  EXPECT_FALSE(bridge->ZoneRegistered());
  const std::vector<Step> loaded = run();
  ASSERT_EQ(loaded.size(), unsaved.size());
  for (size_t i = 0; i < loaded.size(); ++i) {
    EXPECT_EQ(loaded[i].sync, unsaved[i].sync) << i;
    EXPECT_EQ(loaded[i].game_ms, unsaved[i].game_ms) << i;
    EXPECT_FLOAT_EQ(loaded[i].blend, unsaved[i].blend) << i;
    EXPECT_EQ(loaded[i].held, unsaved[i].held) << i;
    EXPECT_EQ(loaded[i].playing, unsaved[i].playing) << i;
    EXPECT_EQ(loaded[i].over, unsaved[i].over) << i;
    EXPECT_EQ(loaded[i].swung, unsaved[i].swung) << i;
    EXPECT_EQ(loaded[i].reports, unsaved[i].reports) << i;
    EXPECT_EQ(loaded[i].talk_targets, unsaved[i].talk_targets) << i;
  }
  ReturnToShell();
  Quit();
  CCinematicManager::first_letterbox = first_letterbox;
}

}  // namespace
