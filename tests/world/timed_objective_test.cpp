// The timed objective (mode-object kind 10): no level makes one, but a saved
// match that names it is read back by the registry, its countdown and
// objective entry kept; a damaged time refuses the load; while enabled it
// runs down to 0 and stays there.
#include "world/timed_objective.h"

#include <gtest/gtest.h>

#include <limits>

#include "core/serial/bit_buffer.h"
#include "script/npc/game_mode_registry.h"
#include "script/npc/mode_registry_round_trip.h"
#include "script/script_manager.h"

namespace {

class TimedObjectiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Registry().Reset();
    Registry().loading = 0;
  }
  void TearDown() override { Registry().Reset(); }
  static CGameModeRegistry& Registry() { return CScriptManager::Get().GameModeRegistry(); }
  static CTimedObjective* Make() {
    return static_cast<CTimedObjective*>(Registry().CreateObject(kModeTimedObjective));
  }
};

TEST_F(TimedObjectiveTest, TheRegistryMakesItAndASavedMatchBringsItBack) {
  CTimedObjective* objective = Make();
  ASSERT_NE(objective, nullptr);
  ASSERT_EQ(objective->type_id, kModeTimedObjective);
  // It is an item: the kind-checked view takes it.
  EXPECT_EQ(AsItem(objective), objective);
  objective->time_left = 42.5f;
  objective->objective = CrcStringConst("obj_hold");
  objective->SetPosition(Vector3{3.0f, 0.5f, -2.0f});
  objective->Disable();
  const int32_t id = objective->id;

  ASSERT_NO_FATAL_FAILURE(RoundTripModeRegistry(Registry(), 1024));
  ASSERT_EQ(Registry().ObjectCount(), 1u);
  auto* back = dynamic_cast<CTimedObjective*>(Registry().FindById(id));
  ASSERT_NE(back, nullptr);
  EXPECT_FLOAT_EQ(back->time_left, 42.5f);
  EXPECT_EQ(back->objective, CrcStringConst("obj_hold"));
  EXPECT_FLOAT_EQ(back->GetPosition().z, -2.0f);
  EXPECT_FALSE(back->IsEnabled());
}

TEST_F(TimedObjectiveTest, ItCountsDownWhileEnabledAndStopsAtZero) {
  CTimedObjective* objective = Make();
  objective->time_left = 1.0f;
  struct Step {
    float seconds;
    bool enabled;
    float left;
  };
  const Step steps[] = {
      {0.25f, true, 0.75f},
      {0.5f, false, 0.75f},  // disabled: held
      {std::numeric_limits<float>::quiet_NaN(), true, 0.75f},
      {-1.0f, true, 0.75f},  // a step backwards is no step
      {0.5f, true, 0.25f},
      {1.0f, true, 0.0f},  // never below 0
      {1.0f, true, 0.0f},
  };
  for (const Step& step : steps) {
    objective->enabled = step.enabled ? 1 : 0;
    objective->Update(step.seconds);
    EXPECT_FLOAT_EQ(objective->time_left, step.left) << step.seconds;
  }
  EXPECT_TRUE(objective->TimeIsUp());
}

TEST_F(TimedObjectiveTest, ADamagedTimeOrACutShareIsRefused) {
  const float bad_times[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -3.0f};
  for (float bad : bad_times) {
    Registry().Reset();
    Registry().loading = 0;
    CTimedObjective* objective = Make();
    CBitBuffer buffer(256);
    objective->Serialize(buffer, 0);
    // Overwrite the time: it follows the base share (3 words, 2 bits) and
    // the position (3 floats).
    ASSERT_TRUE(buffer.SetPosition(3 * 32 + 2 + 3 * 32));
    buffer.WriteFloat(bad);
    ASSERT_TRUE(buffer.SetPosition(0));
    EXPECT_FALSE(objective->Serialize(buffer, 1)) << bad;
  }
  // A share cut short of the bits the kind reads.
  Registry().Reset();
  Registry().loading = 0;
  CTimedObjective* objective = Make();
  CBitBuffer cut(16);
  for (int i = 0; i < 4; ++i) cut.WriteBits(0, 32);
  ASSERT_TRUE(cut.SetPosition(0));
  EXPECT_FALSE(objective->Serialize(cut, 1));
}

}  // namespace
