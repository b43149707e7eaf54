// The sample level "outpost" started through the program's own path on the
// recording device with scripted visibility counts: each drawn frame puts
// the farmhouse's occluders into depth with colour writes off; the supply
// crate, in the start view, is culled while its box shows at most 10
// pixels and comes back the frame after it shows 11; a blast's light joins
// the light set of the soldier it reaches and is gone after its second;
// the level's own lights pulse, flicker and ride the fan's blade.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "app/level/sample_level_log_test.h"
#include "core/text/crc_string.h"
#include "platform/graphics/device_call.h"
#include "render/dynamic_light.h"
#include "render/level_render.h"
#include "render/renderer.h"
#include "render/scene_node.h"
#include "render/state_tables.h"

namespace {

class VisibilityLightsSampleLevelTest : public SampleLevelLogTest {
 protected:
  VisibilityLightsSampleLevelTest() : SampleLevelLogTest(LogLevel::Info) {}
  static CLevelRender& Level() { return CLevelRender::Get(); }
  static LevelRenderEntry* EntryNamed(const char* name) {
    for (uint32_t i = 0; i < Level().EntryCount(); ++i)
      if (Level().Entry(i)->object->NameHash() == CrcString(0, name)) return Level().Entry(i);
    return nullptr;
  }
  static bool Culled(const VornObject* node) { return (node->flags & VornObject::kFlagExcluded) != 0; }
  // Whether `light` is in the light set of the entry.
  static bool Lights(const LevelRenderEntry& entry, const DynamicLight* light) {
    if (entry.light_set < 3) return false;
    const LightSet& set = GetRenderer()->GetLightSet(entry.light_set);
    for (uint32_t i = 0; i < set.count; ++i)
      if (set.lights[i] == &light->record) return true;
    return false;
  }
  static const DynamicLight* LightOfKind(uint32_t kind) {
    for (const DynamicLight* light : Level().DynamicLights())
      if (light->kind == kind) return light;
    return nullptr;
  }
};

TEST_F(VisibilityLightsSampleLevelTest, AnOccludedObjectIsCulledUntilItsBoxShowsAgain) {
  StartUp();
  EnterGame("outpost");
  // The reset frame, the pending frame, then the counts apply.
  for (int i = 0; i < 3; ++i) Frame(33);
  LevelRenderEntry* crate = EntryNamed("supply_crate");
  ASSERT_NE(crate, nullptr);
  const VisibilityTestRecord* record = Level().FindVisibilityRecord(crate->object);
  ASSERT_NE(record, nullptr);
  EXPECT_FALSE(Culled(crate->object)) << "the headless device counts every box visible";

  // One recorded frame: the first draws of the frame are the occluder mesh
  // and the two occluder nodes, all with colour writes off; colour writes
  // are on again for the frame's drawing proper.
  const uint32_t colour_write = GetRenderer()->States().render[render_state::kColourWrite].device;
  uint32_t value = device_.RenderState(colour_write);
  device_.SetRecordCalls(true);
  device_.ClearCalls();
  Frame(33);
  int dark_draws = 0, lit_draws = 0;
  bool tests_begun = false;
  for (const platform::DeviceCall& call : device_.Calls()) {
    if (call.op == platform::DeviceOp::kSetRenderState && call.args.size() == 2 && call.args[0] == colour_write)
      value = call.args[1];
    if (call.op == platform::DeviceOp::kBeginVisibilityTest) tests_begun = true;
    const bool draw = call.op == platform::DeviceOp::kDrawVertices || call.op == platform::DeviceOp::kDrawIndexedVertices;
    if (!draw) continue;
    if (!tests_begun && lit_draws == 0) dark_draws += value == 0 ? 1 : 0;
    if (tests_begun) lit_draws += value != 0 ? 1 : 0;
  }
  device_.SetRecordCalls(false);
  EXPECT_GE(dark_draws, 1) << "the occluders' depth, before any test box";
  EXPECT_GT(lit_draws, 0) << "the level is drawn in colour after the tests";

  // The occluder hides the crate: its box shows 10 pixels (the threshold)
  // for three frames, then 11. A visible record may skip up to ten frames'
  // tests, so the first low count may take that long to be read.
  int frames = 0;
  do {
    device_.ScriptVisibilityResult(record->test_index, 10, 0);
    Frame(33);
  } while (!Culled(crate->object) && ++frames < 12);
  ASSERT_TRUE(Culled(crate->object)) << "10 pixels cull";
  EXPECT_EQ(record->visible_pixels, 10u);
  for (int i = 0; i < 2; ++i) {
    device_.ScriptVisibilityResult(record->test_index, 10, 0);
    Frame(33);
    EXPECT_TRUE(Culled(crate->object)) << "held hidden while the occluder covers it";
  }
  const std::string table = Console("Render.Visibility");
  EXPECT_NE(table.find("culled"), std::string::npos) << table;
  device_.ScriptVisibilityResult(record->test_index, 11, 0);
  Frame(33);
  EXPECT_FALSE(Culled(crate->object)) << "11 pixels show it again";
  EXPECT_EQ(record->visible_pixels, 11u);
}

TEST_F(VisibilityLightsSampleLevelTest, ABlastsLightReachesTheLeaderAndTheLevelsLightsPulseFlickerAndRide) {
  StartUp();
  EnterGame("outpost");
  for (int i = 0; i < 3; ++i) Frame(33);
  // The level file's lights: a pulsing one, a flickering one and the fan's,
  // carried by its blade's light locator.
  const DynamicLight* pulse = LightOfKind(DynamicLight::kPulse);
  const DynamicLight* flicker = LightOfKind(DynamicLight::kFlicker);
  ASSERT_NE(pulse, nullptr);
  ASSERT_NE(flicker, nullptr);
  EXPECT_FLOAT_EQ(pulse->base_radius, 3.0f);
  EXPECT_FLOAT_EQ(pulse->record.position[2], -14.0f);
  EXPECT_FLOAT_EQ(flicker->record.position[0], -21.0f);
  const DynamicLight* carried = nullptr;
  for (const DynamicLight* light : Level().DynamicLights())
    if (light->owner != nullptr && light->owner->NameHash() == 0xE2CF402Au) carried = light;
  ASSERT_NE(carried, nullptr) << "the fan's light hangs on its light locator";
  // It rides the turning blade: 1.1 from the hub at (6, 1.5, -6), in the
  // blades' plane, and somewhere else a few frames on.
  const auto from_hub = [](const DynamicLight* light) {
    const float dx = light->record.position[0] - 6.0f, dy = light->record.position[1] - 1.5f;
    return std::sqrt(dx * dx + dy * dy);
  };
  EXPECT_NEAR(from_hub(carried), 1.1f, 1e-3f);
  EXPECT_NEAR(carried->record.position[2], -6.0f, 1e-3f);
  const float was[2] = {carried->record.position[0], carried->record.position[1]};
  for (int i = 0; i < 5; ++i) Frame(33);
  EXPECT_NEAR(from_hub(carried), 1.1f, 1e-3f);
  EXPECT_GT(std::fabs(carried->record.position[0] - was[0]) + std::fabs(carried->record.position[1] - was[1]), 0.01f)
      << "the blade turned it";
  for (const DynamicLight* light : {pulse, flicker, carried}) EXPECT_LT(light->lifetime, 0.0f) << "for the level";

  // A blast 1.5 m from the squad's leader (of the kind that hurts no
  // soldier) lights him for its second.
  LevelRenderEntry* leader = EntryNamed("soldier_a");
  ASSERT_NE(leader, nullptr);
  const float* c = leader->object->world.m + 12;
  char command[96];
  std::snprintf(command, sizeof command, "Effects.Explode 7 %.2f %.2f %.2f", static_cast<double>(c[0] + 1.5f),
                static_cast<double>(c[1] + 0.2f), static_cast<double>(c[2]));
  const size_t lights_before = Level().DynamicLights().size();
  Console(command);
  ASSERT_EQ(Level().DynamicLights().size(), lights_before + 1);
  const DynamicLight* blast = Level().DynamicLights().back();
  EXPECT_GT(blast->lifetime, 0.0f);
  const uint32_t live_with_blast = DynamicLightsLive();
  bool lit = false;
  for (int i = 0; i < 5 && !lit; ++i) {
    Frame(33);
    lit = Lights(*leader, blast);
  }
  EXPECT_TRUE(lit) << "the leader is in the blast's light";
  for (int i = 0; i < 40; ++i) Frame(33);
  EXPECT_EQ(Level().DynamicLights().size(), lights_before) << "the blast's light is over";
  EXPECT_EQ(DynamicLightsLive(), live_with_blast - 1) << "and freed";
  const std::string listed = Console("Render.Lights");
  EXPECT_NE(listed.find("Render.Lights: "), std::string::npos) << listed;
}

}  // namespace
