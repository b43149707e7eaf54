// The level render on the program's own path: the sample level "outpost"
// starts through the real request path, its placed objects become entries,
// each drawn frame lights them and draws them through the pass schedule on
// the recording device with the level's real primitives, a single-node entry
// moved into the bunker falls into the sun's shadow, and the change of state
// back to the front end leaves nothing of the level in the level render.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "app/level/sample_level_log_test.h"
#include "characters/human.h"
#include "core/debug/log.h"
#include "core/math/matrix_ops.h"
#include "platform/graphics/device_call.h"
#include "core/text/crc_string.h"
#include "render/level_render.h"
#include "render/render_primitive.h"
#include "render/renderer.h"
#include "render/scene_node.h"
#include "render/vorn_mesh.h"

namespace {

class LevelRenderSampleTest : public SampleLevelLogTest {
 protected:
  LevelRenderSampleTest() : SampleLevelLogTest(LogLevel::Info) {}
  static CLevelRender& Level() { return CLevelRender::Get(); }
  std::set<uint32_t> EntryNames() const {
    std::set<uint32_t> names;
    for (uint32_t i = 0; i < Level().EntryCount(); ++i) names.insert(Level().Entry(i)->object->NameHash());
    return names;
  }
  size_t DeviceCalls(platform::DeviceOp op) const {
    return static_cast<size_t>(std::count_if(device_.Calls().begin(), device_.Calls().end(),
                                             [op](const platform::DeviceCall& c) { return c.op == op; }));
  }
  static const VornObject* EntryObject(const char* name) {
    for (uint32_t i = 0; i < Level().EntryCount(); ++i)
      if (Level().Entry(i)->object->NameHash() == CrcString(0, name)) return Level().Entry(i)->object;
    return nullptr;
  }
  // True when the placed object's origin projects into the picture through
  // the renderer's view and projection (a margin of a fifth of the picture
  // outside it counts as in).
  static bool InStartView(const char* name) {
    const VornObject* object = EntryObject(name);
    if (object == nullptr) return false;
    Matrix44 view_projection;
    MatrixMultiply(&view_projection, &GetRenderer()->ViewMatrix44(), &GetRenderer()->ProjectionMatrix44());
    const Vector4 at{object->world.m[12], object->world.m[13], object->world.m[14], 1.0f};
    Vector4 clip;
    Mat4TransformPoint4(&clip, &view_projection, &at);
    if (clip.w <= 0.0f) return false;
    return std::fabs(clip.x / clip.w) <= 1.2f && std::fabs(clip.y / clip.w) <= 1.2f;
  }
  const LevelRenderEntry* EntryOf(const VornObject* object) const {
    for (uint32_t i = 0; i < Level().EntryCount(); ++i)
      if (Level().Entry(i)->object == object) return Level().Entry(i);
    return nullptr;
  }

};

TEST_F(LevelRenderSampleTest, TheOutpostsObjectsAreEntriesLitAndDrawnWithTheirPrimitives) {
  // Made before the engine heap exists, the marker outlives the level.
  auto* marker = new VornObject(CrcString(0, "shadow_marker"));
  StartUp();
  EnterGame("outpost");
  // Level start: the world's drawn part and the placed objects are entries.
  const std::set<uint32_t> names = EntryNames();
  for (const char* placed : {"physics_yard", "fuel_drum", "watch_post", "rubble_wall", "supply_crate", "figure", "prop", "rifle_rack_model"})
    EXPECT_EQ(names.count(CrcString(0, placed)), 1u) << placed;
  // The soldiers placed at the start are characters of the level render.
  for (const char* soldier : {"soldier_a", "bravo_2", "enemy_1"}) {
    EXPECT_EQ(names.count(CrcString(0, soldier)), 1u) << soldier;
    for (uint32_t i = 0; i < Level().EntryCount(); ++i) {
      if (Level().Entry(i)->object->NameHash() == CrcString(0, soldier)) {
        EXPECT_EQ(Level().Entry(i)->flags & 0xFFu, 0x4Eu) << soldier;
      }
    }
  }
  EXPECT_GT(Level().RecordCount(), 0u);
  ASSERT_NE(Level().OccluderMesh(), nullptr) << "the farmhouse's walls as \"level.occ\"";
  EXPECT_EQ(Level().OccluderMesh()->VertexCount(), 12u * 36u);
  // The farmhouse's two long walls are occluder nodes (flag 0x2000), hidden.
  ASSERT_EQ(Level().OccluderNodes().size(), 2u);
  for (const VornObject* node : Level().OccluderNodes()) EXPECT_NE(node->flags & VornObject::kFlagHidden, 0u);
  EXPECT_TRUE(Logged(", 2 occluder nodes, "));
  EXPECT_TRUE(Logged("level render: "));
  EXPECT_TRUE(Logged(" entries, "));

  // The level's first update started its visibility tests afresh: in the
  // next frame the records are still pending and their nodes culled (the
  // yard's ground among them); from the frame after, the tests' counts
  // apply.
  const VornObject* yard = nullptr;
  for (uint32_t i = 0; i < Level().EntryCount(); ++i)
    if (Level().Entry(i)->object->NameHash() == CrcString(0, "physics_yard")) yard = Level().Entry(i)->object;
  ASSERT_NE(yard, nullptr);
  EXPECT_FALSE(CLevelRender::VisibilityResetPending());
  Frame(33);
  EXPECT_NE(yard->flags & VornObject::kFlagExcluded, 0u) << "pending in the frame after the reset";
  // A drawn frame with the counts applied: every entry is handed on, the
  // passes draw the ground and the bunker's real primitives, and the device
  // finds nothing wrong.
  device_.SetRecordCalls(true);
  device_.ClearViolations();
  Frame(33);
  EXPECT_EQ(yard->flags & VornObject::kFlagExcluded, 0u) << "the headless device counts every box visible";
  EXPECT_EQ(Level().pass_steps.size(), 25u);
  EXPECT_GT(Level().VisibleCount(), 0u);
  std::set<uint32_t> visible;
  for (uint32_t i = 0; i < Level().VisibleCount(); ++i) visible.insert(Level().VisibleEntry(i)->object->NameHash());
  // The placed objects the package gives no bounds of their own are tested
  // with the box of their meshes: those in the start view are drawn, those
  // off to its side are culled by the frustum pass.
  EXPECT_EQ(visible.count(CrcString(0, "physics_yard")), 1u) << "the ground";
  EXPECT_EQ(visible.count(CrcString(0, "supply_crate")), 1u);
  EXPECT_TRUE(InStartView("supply_crate"));
  for (const char* aside : {"figure", "prop", "rifle_rack_model"}) {
    EXPECT_EQ(visible.count(CrcString(0, aside)), 0u) << aside;
    EXPECT_FALSE(InStartView(aside)) << aside;
    const VornObject* object = EntryObject(aside);
    ASSERT_NE(object, nullptr) << aside;
    EXPECT_NE(object->flags & VornObject::kFlagExcluded, 0u) << aside;
  }
  const size_t draws = DeviceCalls(platform::DeviceOp::kDrawIndexedVertices) +
                       DeviceCalls(platform::DeviceOp::kDrawVertices);
  EXPECT_GE(draws, 26u) << "the ground, the bunker's seven pieces, the ramp, the crate, the wall, the figure, and "
                           "the rifle rack's and the jeep's seven boxes each";
  // The level's light map is the one the data tool baked, in the package.
  CTexture* baked = GetRenderer()->FindTexture(CrcString(0, "outpost_light"));
  ASSERT_NE(baked, nullptr);
  EXPECT_NE(baked, GetRenderer()->FindTexture(CrcString(0, "no texture of this name"))) << "not the fallback";
  EXPECT_EQ(device_.CountViolations(platform::DeviceViolation::kNoProgram), 0u);
  EXPECT_EQ(device_.CountViolations(platform::DeviceViolation::kDeadResource), 0u);
  EXPECT_EQ(device_.CountViolations(platform::DeviceViolation::kConstantOutOfTable), 0u);
  device_.SetRecordCalls(false);

  // A single-node entry inside the farmhouse's east room, low behind its
  // south wall (out of reach of the west room's light):
  // its first ray toward the sun meets the wall, it stays in shadow, and no
  // ray is cast while it stands.
  marker->world.m[12] = 7.5f;
  marker->world.m[13] = 0.5f;
  marker->world.m[14] = 4.35f;
  ASSERT_TRUE(Level().AddObject(marker, LevelRenderEntry::kSingleNode | LevelRenderEntry::kNoFrustumTest));
  const uint32_t rays = Level().ShadowRaysCast();
  Frame(33);
  EXPECT_EQ(Level().ShadowRaysCast(), rays + 1);
  const LevelRenderEntry* entry = EntryOf(marker);
  ASSERT_NE(entry, nullptr);
  EXPECT_NE(entry->flags & LevelRenderEntry::kInShadow, 0u);
  bool lit = false;
  for (uint32_t i = 0; i < Level().LitCount(); ++i) lit = lit || Level().LitEntry(i) == entry;
  EXPECT_TRUE(lit);
  for (int i = 0; i < 5; ++i) Frame(33);
  EXPECT_EQ(Level().ShadowRaysCast(), rays + 1) << "a standing entry casts no ray";
  entry = EntryOf(marker);
  ASSERT_NE(entry, nullptr);
  const float* sun = GetRenderer()->SunColour();
  // The outpost's sky file sets SunShadowScale(0.6) as the renderer's shadow scale.
  EXPECT_FLOAT_EQ(GetRenderer()->ShadowScale(), 0.6f);
  EXPECT_FLOAT_EQ(entry->light_colour[0], sun[0] * 0.6f);
  // Settled in shadow it would share set 0; the outpost's point light at
  // (12, 3, -4) reaches it, so it has a set of its own with that light.
  ASSERT_GE(entry->light_set, 3);
  const LightSet& set = GetRenderer()->GetLightSet(entry->light_set);
  EXPECT_EQ(set.count, 1u);
  EXPECT_FLOAT_EQ(set.colour[0], entry->light_colour[0]);
  EXPECT_EQ(set.lights[0]->position[0], 12.0f);
  // Out in the open the next ray is free.
  marker->world.m[12] = -60.0f;
  marker->world.m[14] = -60.0f;
  Frame(33);
  EXPECT_EQ(Level().ShadowRaysCast(), rays + 2);
  entry = EntryOf(marker);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->flags & LevelRenderEntry::kInShadow, 0u);

  // The front end: Unload and Reset leave nothing; the marker has only the
  // test's reference.
  ReturnToShell();
  EXPECT_EQ(Level().EntryCount(), 0u);
  EXPECT_EQ(Level().FirstRecord(), nullptr);
  EXPECT_EQ(Level().OccluderMesh(), nullptr);
  EXPECT_TRUE(Level().OccluderNodes().empty());
  EXPECT_TRUE(Level().DynamicLights().empty());
  EXPECT_TRUE(Level().LevelDataLights().empty());
  EXPECT_EQ(DynamicLightsLive(), 0u);
  EXPECT_EQ(marker->RefCount(), 1);
  // And the level starts clean again.
  EnterGame("outpost");
  EXPECT_EQ(EntryNames().count(CrcString(0, "shadow_marker")), 0u);
  EXPECT_EQ(EntryNames().count(CrcString(0, "fuel_drum")), 1u);
  Frame(33);
  EXPECT_EQ(Level().pass_steps.size(), 25u);
  ReturnToShell();
  Quit();
  marker->Release();
}

// The level start's last step sets the fade of every character entry whose
// description asks for it whole at once; characters without a description,
// or whose description does not ask, keep fading in.
TEST_F(LevelRenderSampleTest, CharactersWhoseDescriptionAsksStartWhole) {
  StartUp();
  EnterGame("outpost");
  std::vector<CHuman*> humans;
  for (uint32_t i = 0; i < Level().EntryCount(); ++i)
    if (Level().Entry(i)->object->IsType(kTypeCHuman)) humans.push_back(static_cast<CHuman*>(Level().Entry(i)->object));
  ASSERT_GE(humans.size(), 3u) << "the outpost's soldiers are entries";
  // Each fades halfway out: hidden, one step of a quarter second.
  for (CHuman* human : humans) {
    human->SetHidden(true);
    human->UpdateFade(0.25f);
    human->SetHidden(false);
    ASSERT_FLOAT_EQ(human->Fade(), 0.5f);
  }
  const CHumanDescription asks{1}, does_not{0};
  humans[0]->SetDescription(&asks);
  humans[1]->SetDescription(&does_not);
  Level().PresetHumanBlend();
  EXPECT_FLOAT_EQ(humans[0]->Fade(), 1.0f);
  EXPECT_FLOAT_EQ(humans[1]->Fade(), 0.5f);
  EXPECT_FLOAT_EQ(humans[2]->Fade(), 0.5f);
  for (CHuman* human : humans) human->SetDescription(nullptr);
  ReturnToShell();
  Quit();
}

}  // namespace
