// The sky file and the particles' drawing in the program's own path: the
// sample level "outpost" started through the real package request sets its
// fog, clear colour, ambient colour and far plane from its "level.sky", and
// its camp fire's sprites go through the renderer's depth-sorted list to the
// device as quads; "range", started after it, has fog of its own.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/level/sample_level_log_test.h"
#include "audio/sound_handle.h"
#include "audio/sound_system.h"
#include "content/particle_template_source.h"
#include "core/debug/console.h"
#include "core/text/crc_string.h"
#include "effects/ambient/ambient_wind.h"
#include "effects/particles/particle_effect.h"
#include "effects/particles/particle_effect_manager.h"
#include "effects/particles/particle_renderer.h"
#include "effects/sky/sky.h"
#include "physics/physics_manager.h"
#include "platform/graphics/device_call.h"
#include "render/geometry_buffer.h"
#include "render/level_render.h"
#include "render/render_primitive.h"
#include "render/renderer.h"
#include "render/vorn_camera.h"
#include "render/water_effect.h"

namespace {

uint32_t Bits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

class SkySampleLevelTest : public SampleLevelLogTest {
 protected:
  size_t CountCalls(platform::DeviceOp op, uint32_t first_arg) const {
    size_t n = 0;
    for (const platform::DeviceCall& call : device_.Calls())
      n += call.op == op && !call.args.empty() && call.args[0] == first_arg;
    return n;
  }
  bool ClearedWith(uint32_t argb) const {
    for (const platform::DeviceCall& call : device_.Calls())
      if (call.op == platform::DeviceOp::kClear && call.args.size() > 1 && call.args[1] == argb) return true;
    return false;
  }
};

TEST_F(SkySampleLevelTest, TheOutpostsSkyFileSetsItsFogLightAndFarPlane) {
  StartUp();
  EnterGame("outpost");
  for (int i = 0; i < 3; ++i) Frame();
  EXPECT_TRUE(Logged("level.sky: 10 blocks, fog 0 (60.0 to 320.0, colour FF96A0AF), visibility 450.0, 3 strikes"))
      << LogText();
  CRenderer* renderer = GetRenderer();
  ASSERT_NE(renderer, nullptr);
  struct Expected {
    uint32_t state;
    uint32_t value;
  };
  for (const Expected e : {Expected{0x15, 0xFF96A0AFu}, Expected{0x16, 3}, Expected{0x17, Bits(60.0f)},
                           Expected{0x18, Bits(320.0f)}, Expected{0x19, Bits(0.02f)}, Expected{0x25, 0xFF303038u}})
    EXPECT_EQ(renderer->StateValue(e.state), e.value) << std::hex << e.state;
  ASSERT_NE(renderer->MainCamera(), nullptr);
  EXPECT_EQ(renderer->MainCamera()->far_plane, 450.0f);
  EXPECT_EQ(CLevelRender::Get().clear_colour, 0x0096A0AFu);
  // The sun's shadow scale and the water: the renderer's water takes the
  // reflection flag, height and transparency, the physics world a water
  // plane just under the surface.
  EXPECT_FLOAT_EQ(renderer->ShadowScale(), 0.6f);
  EXPECT_EQ(CWater::Get().enabled, 0);
  EXPECT_FLOAT_EQ(CWater::Get().waterHeight, -0.2f);
  EXPECT_FLOAT_EQ(CWater::Get().reflectionLevel, 0.8f);
  ASSERT_NE(CPhysicsManager::Get().WaterPlane(), nullptr);
  EXPECT_FLOAT_EQ(CPhysicsManager::Get().WaterLevel(), -0.2f);
  device_.SetRecordCalls(true);
  Frame();
  EXPECT_TRUE(ClearedWith(0x0096A0AFu)) << "every frame clears to the fog colour, alpha 0";
  device_.SetRecordCalls(false);
  device_.ClearCalls();
  // The level wind went on from the five values and the gust interval.
  const CAmbientWind* wind = CParticleEffectManager::Get().LevelWind();
  ASSERT_NE(wind, nullptr);
  EXPECT_EQ(wind->target_direction, 1.570796f);
  EXPECT_EQ(wind->change_speed, 0.05f);
  EXPECT_EQ(wind->min_speed, 0.5f);
  EXPECT_EQ(wind->max_speed, 4.0f);
  EXPECT_EQ(wind->gust_frequency, 12.0f);
  EXPECT_EQ(wind->gust_interval, 15.0f);
  Quit();
}

// The outpost's storm: the level render's frame update runs the lightning,
// its first strike comes with the first frame, the ground strike lights the
// level, and each thunder sounds the ambient bank's cue through the sound
// core from where it struck, the first one its delay after the strike.
TEST_F(SkySampleLevelTest, TheOutpostsStormStrikesAndItsThunderSounds) {
  StartUp();
  CSky& sky = CSky::Get();
  const uint32_t strikes = sky.strikes, fired = sky.ground_strikes_fired, played = sky.thunders_played;
  EnterGame("outpost");
  EXPECT_EQ(sky.lightning_enabled, 1);
  EXPECT_EQ(sky.strike_interval, 8.0f);
  ASSERT_EQ(sky.ground_strikes.size(), 1u);
  ASSERT_EQ(sky.sky_flashes.size(), 2u);
  const uint32_t thunder = CrcString(0, "ambient::thunder");
  EXPECT_EQ(sky.ground_strikes[0].thunder, thunder);
  CSoundSystem* sound = CSoundSystem::Get();
  ASSERT_NE(sound, nullptr);
  // The thunder cue is live on the sound core while it sounds.
  int frames_heard = 0;
  for (int i = 0; i < 130; ++i) {
    Frame(33);
    bool live = false;
    for (const CSoundCue* cue : sound->ActiveCues()) live = live || cue->cue_hash == thunder;
    frames_heard += live;
  }
  // The first strike comes with the level's first frame, the next 6 to 10
  // seconds later: one within these four seconds.
  EXPECT_EQ(sky.strikes, strikes + 1);
  EXPECT_EQ(sky.ground_strikes_fired, fired + 1);
  EXPECT_GT(CLevelRender::Get().dynamic_lights_added, 0u) << "the ground strike lights the level";
  EXPECT_GT(sky.thunders_played, played);
  EXPECT_EQ(sky.last_thunder, thunder);
  EXPECT_GT(frames_heard, 0);
  // The console shows the storm as the sky file holds it.
  ASSERT_TRUE(ExecuteConsoleCommand("Sky.Show"));
  EXPECT_TRUE(Logged("RealtimeLight(230.000000, 230.000000, 255.000000, 12.000000, 0.000000, 70.000000, 30.000000, "
                     "0.250000, \"ambient::thunder\", 0.600000);"))
      << LogText();
  Quit();
}

TEST_F(SkySampleLevelTest, TheCampFiresSpritesAreDrawnThroughTheSortedList) {
  StartUp();
  EnterGame("outpost");
  CParticleEffectManager& manager = CParticleEffectManager::Get();
  ASSERT_EQ(manager.Placed().size(), 1u);
  CParticleEffect* fire = manager.Placed()[0];
  // A view over the yard with the fire in it (sprites out of view are not
  // queued).
  ASSERT_TRUE(ExecuteConsoleCommand("Camera.Fixed -4 9 -16 45 -25"));
  for (int i = 0; i < 30; ++i) Frame();
  device_.SetRecordCalls(true);
  for (int i = 0; i < 3; ++i) Frame();
  CRenderer* renderer = GetRenderer();
  EXPECT_GT(renderer->SortedDrawn(), 0u);
  EXPECT_GT(fire->spritesDrawn, 0) << LogText();
  EXPECT_EQ(fire->spritesDrawn, fire->CountSpriteParticles());
  // Each batch reaches the device as one draw of quads (four vertices a
  // particle).
  size_t quads = 0;
  for (const platform::DeviceCall& call : device_.Calls())
    if ((call.op == platform::DeviceOp::kDrawVertices || call.op == platform::DeviceOp::kDrawIndexedVertices) &&
        !call.args.empty() && call.args[0] == static_cast<uint32_t>(platform::Primitive::kQuadList))
      ++quads;
  EXPECT_GE(quads, 3u) << "the fire's flames and smoke on each frame";
  // The sprites face the view's camera (the main camera, no other being
  // current): each quad's two edges lie across its forward row.
  const float* forward = renderer->MainCamera()->world.Row(0);
  for (const CParticleBatch& batch : fire->Batches()) {
    ASSERT_NE(batch.primitive, nullptr);
    ASSERT_NE(batch.primitive->geometry, nullptr);
    const CGeometryBuffer::Stream& stream = batch.primitive->geometry->streams[0];
    const uint8_t* bytes = stream.block->Bytes() + stream.offset;
    float corner[3][3];
    for (int v = 0; v < 3; ++v) std::memcpy(corner[v], bytes + v * stream.stride, sizeof corner[v]);
    for (int edge = 1; edge < 3; ++edge) {
      float along = 0.0f, length = 0.0f;
      for (int k = 0; k < 3; ++k) {
        const float d = corner[edge][k] - corner[edge - 1][k];
        along += d * forward[k];
        length += d * d;
      }
      EXPECT_GT(length, 1e-4f);
      EXPECT_NEAR(along, 0.0f, 1e-3f) << "edge " << edge;
    }
  }
  device_.SetRecordCalls(false);
  device_.ClearCalls();
  ASSERT_TRUE(ExecuteConsoleCommand("Sky.Show"));
  EXPECT_TRUE(Logged("FogColor(150, 160, 175);")) << LogText();
  Quit();
}

TEST_F(SkySampleLevelTest, HeatParticlesAreDrawnInOnePassAFrame) {
  StartUp();
  EnterGame("outpost");
  Frame();
  CRenderer* renderer = GetRenderer();
  const VornCamera* camera = renderer->MainCamera();
  ASSERT_NE(camera, nullptr);
  // In front of the camera: its position plus its view direction (row 0).
  const Vector3 ahead{camera->world.m[12] + 6.0f * camera->world.m[0],
                      camera->world.m[13] + 6.0f * camera->world.m[1],
                      camera->world.m[14] + 6.0f * camera->world.m[2]};
  CParticleEffectManager& manager = CParticleEffectManager::Get();
  manager.SpawnEffectAt(CrcString(0, "explosion_heat"), ahead);
  const int32_t passes = HeatPassesDrawn();
  const int32_t written = HeatParticlesWritten();
  for (int i = 0; i < 10; ++i) Frame();
  EXPECT_GT(HeatPassesDrawn(), passes) << "one heat pass a frame while heat particles live";
  EXPECT_GT(HeatParticlesWritten(), written);
  Quit();
}

// An include in the sky text that leaves the data root is refused and
// reported naming the file; what came before it is kept.
TEST_F(SkySampleLevelTest, AnIncludeLeavingTheDataRootIsRefused) {
  StartUp();
  CSky& sky = CSky::Get();
  const std::string text =
      "SkyInfo()\n{\n\tFogRange(11, 22);\n}\n#include \"levels/../../../../etc/hostname\"\n"
      "SkyInfo() { FogType(2); }\n";
  sky.ReadSkyText("level.sky", reinterpret_cast<const uint8_t*>(text.data()), static_cast<uint32_t>(text.size()));
  EXPECT_GT(sky.read_errors, 0u);
  EXPECT_EQ(sky.first_read_error.rfind("level.sky: line 5: #include error", 0), 0u) << sky.first_read_error;
  EXPECT_EQ(sky.settings.fog_start, 11.0f);
  EXPECT_EQ(sky.settings.fog_type, 2) << "reading goes on after the refused include";
  sky.ResetSettings();
  Quit();
}

// A heat particle at or before the camera's near plane is left out of the
// heat pass (its corners would divide by a depth near nothing); one beyond
// it is written each frame.
TEST_F(SkySampleLevelTest, AHeatParticleBeforeTheNearPlaneIsSkipped) {
  StartUp();
  EnterGame("outpost");
  ASSERT_TRUE(ExecuteConsoleCommand("Camera.Fixed -4 9 -16 45 -25"));
  for (int i = 0; i < 30; ++i) Frame();
  CompiledParticleTemplates compiled;
  std::string error;
  ASSERT_TRUE(CompileParticleTemplateImage(
      "template heat_still\n count 1 0\n period 0.00001\n duration 1000\n size 0.5 0\n colour 255 255 255 255 0 0 0 0\n heat\n"
      " stage\n  mode 1\n  duration 1000 0\n  size 0.5 0\n",
      "test", &compiled, &error))
      << error;
  ASSERT_TRUE(RegisterCompiledParticleTemplates(compiled, "test"));
  const VornCamera* camera = GetRenderer()->MainCamera();
  ASSERT_NE(camera, nullptr);
  ASSERT_GT(camera->near_plane, 0.0f);
  auto ahead = [&](float d) {
    return Vector3{camera->world.m[12] + d * camera->world.m[0], camera->world.m[13] + d * camera->world.m[1],
                   camera->world.m[14] + d * camera->world.m[2]};
  };
  CParticleEffectManager& manager = CParticleEffectManager::Get();
  for (float d : {0.0f, 0.5f * camera->near_plane, 0.9f * camera->near_plane, 6.0f})
    ASSERT_NE(manager.SpawnEffectAt(CrcString(0, "heat_still"), ahead(d)), nullptr);
  Frame();
  const int32_t written = HeatParticlesWritten();
  for (int i = 0; i < 2; ++i) Frame();
  EXPECT_EQ(HeatParticlesWritten() - written, 2) << "only the particle beyond the near plane, once a frame";
  Quit();
}

TEST_F(SkySampleLevelTest, EachLevelHasItsOwnFogAndItsResourcesGoWithIt) {
  StartUp();
  EnterGame("outpost");
  Frame();
  EXPECT_EQ(CSky::Get().settings.fog_colour.Packed(), 0xFF96A0AFu);
  EXPECT_NE(CSky::Get().sun_texture, nullptr) << "the sun's texture is held for the level";
  const int32_t renderers = ParticleRendererCount();
  EXPECT_GT(renderers, 0);
  EXPECT_NE(CPhysicsManager::Get().WaterPlane(), nullptr);
  ReturnToShell();
  EXPECT_EQ(CSky::Get().sun_texture, nullptr);
  EXPECT_EQ(ParticleRendererCount(), 0) << "the renderer caches are swept with the level";
  EXPECT_EQ(CPhysicsManager::Get().WaterPlane(), nullptr) << "the water plane goes with the level";
  EnterGame("range");
  Frame();
  EXPECT_TRUE(Logged("level.sky: 8 blocks, fog 2")) << LogText();
  EXPECT_FALSE(CPhysicsManager::Get().HasWater()) << "the range has no water";
  EXPECT_TRUE(CSky::Get().WriteWaterInfo().empty());
  EXPECT_EQ(CSky::Get().settings.fog_type, 2);
  EXPECT_EQ(GetRenderer()->StateValue(0x16), 2u);
  ASSERT_NE(GetRenderer()->MainCamera(), nullptr);
  EXPECT_EQ(GetRenderer()->MainCamera()->far_plane, 260.0f);
  ReturnToShell();
  Quit();
}

}  // namespace
