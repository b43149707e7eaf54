// Particle effects in the program's own path: the sample level "outpost"
// started through the real package request registers its templates, pre-runs
// its placed camp fire and steps it in the world pass of its own frames; a
// smoke grenade thrown from the console raises a replicated cloud that
// blocks a line across it, widens a burst's spread and survives a recording's
// replay, a snapshot and changes of state.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "app/app_state.h"
#include "app/game_state.h"
#include "app/game_status.h"
#include "app/level/sample_level_log_test.h"
#include "app/recording.h"
#include "app/world_snapshot.h"
#include "core/debug/console.h"
#include "core/files/async_file.h"
#include "core/serial/bit_buffer.h"
#include "core/text/crc_string.h"
#include "core/time/game_random.h"
#include "effects/particles/particle_effect.h"
#include "effects/particles/particle_effect_manager.h"
#include "effects/particles/particle_emitter.h"
#include "effects/particles/particle_pool.h"
#include "effects/particles/particle_renderer.h"
#include "effects/particles/particle_template.h"
#include "foundation/class_table.h"
#include "foundation/profile/save_store.h"
#include "platform/graphics/device_call.h"
#include "render/renderer.h"
#include "world/firing.h"
#include "world/projectile.h"
#include "world/world_services.h"

namespace {

class ParticleSampleLevelTest : public SeedKeepingTest<SampleLevelLogTest> {
 protected:
  static CParticleEffectManager& Manager() { return CParticleEffectManager::Get(); }
  // Throws a smoke grenade down onto (0, 0, -10) and runs frames until its
  // cloud has particles.
  void ThrowSmoke() {
    ASSERT_TRUE(ExecuteConsoleCommand("Weapon.Throw smoke 0 1.5 -18 0 0 -10"));
    for (int i = 0; i < 300 && CloudParticles() < 3; ++i) Frame();
    ASSERT_GE(CloudParticles(), 3) << LogText();
  }
  static int CloudParticles() {
    int n = 0;
    for (const CParticleEffect* e : Manager().Replicated()) n += e->CountParticles();
    return n;
  }
  static Vector3 CloudCentre() {
    Vector3 c{0, 0, 0};
    int n = 0;
    for (const CParticleEffect* e : Manager().Replicated())
      for (const CParticleEmitter* em : e->Emitters())
        em->ForEachParticle([&](const CParticle& p) {
          c = Vector3{c.x + p.position.x, c.y + p.position.y, c.z + p.position.z};
          ++n;
        });
    return n > 0 ? Vector3{c.x / n, c.y / n, c.z / n} : c;
  }
  // What a start of the outpost has drawn by its first frame (the camp fire
  // pre-run): the particle generator's state and the camp fire's particles.
  std::pair<uint32_t, int> DrawnCampFire() {
    EnterGame("outpost");
    const std::pair<uint32_t, int> drawn{CGameRandom::Get().Generator(CGameRandom::kParticles).GetState(),
                                         Manager().Placed().empty() ? 0 : Manager().Placed()[0]->CountParticles()};
    ReturnToShell();
    return drawn;
  }
  // Copies a disc file to the utility drive the way a level start does, so
  // that the starts that follow find the copy current.
  static void CopyToUtilityDrive(const char* path) {
    CAsyncFile file;
    file.Open(path);
    if (file.AlignedSize() != 0) {
      file.BeginCacheCopy();
      file.WaitIdle();
    }
    file.Close();
  }
  void TwoStartsInAFreshRun() {
    StartUp();
    // The first level start of a process copies the cinematic files to the
    // utility drive, and waiting for that copy lengthens its first game step
    // against the next start's. What is compared here is the particle state
    // a fresh run builds, not the copy: both starts find current copies.
    CopyToUtilityDrive("D:\\Cinematics\\common.CIN");
    CopyToUtilityDrive("D:\\Cinematics\\outpost.CIN");
    const std::pair<uint32_t, int> first = DrawnCampFire();
    const std::pair<uint32_t, int> second = DrawnCampFire();
    Quit();
    std::_Exit(first.second > 10 && first == second ? 0 : 1);
  }
  void ExpectSmokeRunReplays(int32_t skip_period, const char* replay_camera);
};

TEST_F(ParticleSampleLevelTest, TheLevelRegistersItsTemplatesAndStepsItsPreRunCampFire) {
  StartUp();
  EnterGame("outpost");
  EXPECT_TRUE(Logged("outpost: 47 particle templates (49 stages), 1 placed effects pre-run")) << LogText();
  ASSERT_EQ(Manager().Placed().size(), 1u);
  CParticleEffect* fire = Manager().Placed()[0];
  EXPECT_EQ(fire->TemplateId(), CrcString(0, "campfire"));
  EXPECT_EQ(fire->NameHash(), CrcString(0, "campfire_node"));
  EXPECT_EQ(fire->WorldPosition().x, 4.0f);
  EXPECT_EQ(fire->WorldPosition().z, 8.0f);
  ASSERT_EQ(fire->Emitters().size(), 3u);  // the flames, the smoke and the heat chained to them
  EXPECT_EQ(fire->HeatEmitters().size(), 1u);
  EXPECT_EQ(fire->Emitters()[0]->collisionMode, 1);
  EXPECT_GT(fire->CountParticles(), 10);  // ten seconds of history
  // Flames and smoke are drawn with the level's smoke puff, never with the
  // magenta and black "default" that marks a missing texture.
  CTexture* puff = GetRenderer()->LookupTexture(CrcString(0, "smoke_dxt5"));
  ASSERT_NE(puff, nullptr);
  for (const CParticleEmitter* emitter : fire->SpriteEmitters()) {
    ASSERT_NE(emitter->Template()->renderer, nullptr);
    EXPECT_EQ(emitter->Template()->renderer->Texture(), puff);
  }
  EXPECT_EQ(fire->SpriteEmitters().size(), 2u);
  const float clock = fire->Emitters()[0]->clock;
  for (int i = 0; i < 10; ++i) Frame();
  EXPECT_GT(fire->Emitters()[0]->clock, clock);  // the world pass steps it
  EXPECT_GT(CParticlePool::Effects().Used(), 0u);
  log_.clear();
  ASSERT_TRUE(ExecuteConsoleCommand("Effects.Particles"));
  EXPECT_TRUE(Logged("spawned at (4.00, 0.00, 8.00) emitters 3")) << LogText();
  // Beside the fire, the dust of a body that came to rest as the level began.
  EXPECT_TRUE(Logged("2 spawned (1 placed), 0 replicated; pools")) << LogText();
  ReturnToShell();
  EXPECT_TRUE(Manager().Placed().empty());
  EXPECT_EQ(Manager().TemplateCount(), 0);
  EXPECT_EQ(CParticlePool::Effects().Used(), 0u);
  Quit();
}

// Every sprite template of the level names a texture of its own package:
// smoke and dust the puff, grit the rubble, glass the pane, sparks, flashes
// and metal strikes the spark; none falls back to the magenta and black
// "default" that marks a missing texture.
TEST_F(ParticleSampleLevelTest, EverySpriteTemplateDrawsATextureOfTheLevel) {
  StartUp();
  EnterGame("outpost");
  const CTexture* missing = GetRenderer()->LookupTexture(CrcString(0, "default"));
  int sprites = 0;
  int others = 0;
  for (const ParticleTemplate& t : Manager().Templates().templates) {
    if (t.fileKind != 1 || t.textureHash == kHeatTextureHash || t.textureHash == 0) {
      ++others;
      continue;
    }
    ++sprites;
    SCOPED_TRACE(testing::Message() << "template 0x" << std::hex << t.id);
    const CTexture* texture = GetRenderer()->LookupTexture(t.textureHash);
    ASSERT_NE(texture, nullptr);
    EXPECT_NE(texture, missing);
    ASSERT_NE(t.renderer, nullptr);
    EXPECT_EQ(t.renderer->Texture(), texture);
  }
  EXPECT_GT(sprites, 0);
  EXPECT_EQ(sprites + others, Manager().TemplateCount());
  ReturnToShell();
  Quit();
}

// The first start of a run draws what every later start draws: in a process
// of its own (nothing before it has made the run-long particle state), two
// starts of the outpost leave the same particles and generator state.
TEST_F(ParticleSampleLevelTest, TheFirstStartOfARunDrawsTheSameParticlesAsTheNext) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(TwoStartsInAFreshRun(), ::testing::ExitedWithCode(0), "");
}

// Model particles draw the model their template names: the water thrown up
// by a heavy round draws the supply crate's model once a particle, each
// through its mesh's subsets.
TEST_F(ParticleSampleLevelTest, ModelParticlesDrawTheirTemplatesModel) {
  StartUp();
  EnterGame("outpost");
  ASSERT_TRUE(ExecuteConsoleCommand("Camera.Fixed -4 9 -16 45 -25"));
  for (int i = 0; i < 30; ++i) Frame();
  CParticleEffect* splash = Manager().SpawnEffectAt(CrcString(0, "bullet_hit_water_biggun"), Vector3{4, 1, 8});
  ASSERT_NE(splash, nullptr);
  ASSERT_EQ(splash->MeshEmitters().size(), 1u);
  const CParticleRenderer* renderer = splash->MeshEmitters()[0]->Template()->renderer;
  ASSERT_NE(renderer, nullptr);
  EXPECT_NE(renderer->ModelNode(), nullptr) << "the template's model \"crate_supply\" is found";
  // The particles' copies of the crate reach the device in the level draw:
  // a frame with n model particles draws more, at most n more, times than
  // one without (the faded ones are drawn as nothing).
  auto drawsInAFrame = [&] {
    device_.ClearCalls();
    device_.SetRecordCalls(true);
    Frame();
    device_.SetRecordCalls(false);
    size_t draws = 0;
    for (const platform::DeviceCall& call : device_.Calls())
      if (call.op == platform::DeviceOp::kDrawVertices || call.op == platform::DeviceOp::kDrawIndexedVertices) ++draws;
    return draws;
  };
  const size_t before = drawsInAFrame();
  ASSERT_NE(Manager().SpawnEffectAt(CrcString(0, "bullet_hit_water_biggun"), Vector3{4, 1, 8}), nullptr);
  const size_t with = drawsInAFrame();
  EXPECT_GT(Manager().meshParticlesDrawn, 0);
  EXPECT_GT(with, before);
  EXPECT_LE(with, before + static_cast<size_t>(Manager().meshParticlesDrawn));
  EXPECT_EQ(device_.ViolationCount(), 0u);
  ReturnToShell();
  Quit();
}

TEST_F(ParticleSampleLevelTest, AThrownSmokeGrenadeRaisesACloudThatBlocksSightAndWidensSpread) {
  StartUp();
  EnterGame("outpost");
  ThrowSmoke();
  ASSERT_EQ(Manager().Replicated().size(), 1u);
  EXPECT_EQ(ProjectileEffectCounter, 1);
  const Vector3 c = CloudCentre();
  // The grenade lands about its target (0, 0, -10) and rolls on along the
  // throw (+z) before the smoke starts.
  EXPECT_NEAR(c.x, 0.0f, 4.0f);
  EXPECT_GT(c.z, -16.0f);
  EXPECT_LT(c.z, -2.0f);
  // A line across the cloud is blocked; one high above it is not.
  const Vector3 a{c.x - 15, c.y, c.z}, b{c.x + 15, c.y, c.z};
  EXPECT_TRUE(Manager().SegmentBlocked(a, b));
  EXPECT_FALSE(Manager().SegmentBlocked(Vector3{a.x, c.y + 40, a.z}, Vector3{b.x, c.y + 40, b.z}));
  // The smoke adds 10 to a burst's spread: the same draws scatter the end
  // (1 + 10) / 1 times as far.
  const uint32_t state = CGameRandom::Get().Generator(CGameRandom::kWorld).GetState();
  Vector3 through = b;
  ApplyBulletSpread(a, &through, 1.0f);
  CGameRandom::Get().Generator(CGameRandom::kWorld).SetState(state);
  Vector3 clear{b.x, c.y + 40, b.z};
  ApplyBulletSpread(Vector3{a.x, c.y + 40, a.z}, &clear, 1.0f);
  const float dThrough = std::fabs(through.y - b.y), dClear = std::fabs(clear.y - (c.y + 40));
  ASSERT_GT(dClear, 0.0f);
  EXPECT_NEAR(dThrough / dClear, 11.0f, 0.01f);
  log_.clear();
  ASSERT_TRUE(ExecuteConsoleCommand("Effects.Particles"));
  EXPECT_TRUE(Logged("replicated at (")) << LogText();
  ReturnToShell();
  EXPECT_TRUE(Manager().Replicated().empty());
  EXPECT_EQ(CParticlePool::Replicated().Used(), 0u);
  Quit();
}

TEST_F(ParticleSampleLevelTest, AHeldCloudGoesWithTheLevelAtEveryChangeOfState) {
  StartUp();
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    EnterGame("outpost");
    ThrowSmoke();
    ASSERT_EQ(CProjectileManager::Get().Count(), 1);  // the spent grenade holds its cloud
    ASSERT_NE(CProjectileManager::Get().live.front()->effect, nullptr);
    ReturnToShell();
    EXPECT_TRUE(Manager().Replicated().empty());
    EXPECT_EQ(CParticlePool::Replicated().Used(), 0u);
  }
  // A restart (the state's exit, then its entry) with a cloud held.
  EnterGame("outpost");
  ThrowSmoke();
  CAppStateManager::Get().RequestRestart();
  Frame();
  for (int i = 0; i < 100 && Manager().Placed().empty(); ++i) Frame();
  EXPECT_TRUE(Manager().Replicated().empty());
  EXPECT_EQ(Manager().Placed().size(), 1u);  // the level's own effects again
  ReturnToShell();
  Quit();
}

TEST_F(ParticleSampleLevelTest, ASnapshotTakenMidCloudBringsTheCloudBackExactly) {
  StartUp();
  EnterGame("outpost");
  ThrowSmoke();
  for (int i = 0; i < 20; ++i) Frame();
  std::vector<uint8_t> storage(1 << 18);
  CBitBuffer snapshot(storage.data(), storage.size(), false);
  ASSERT_TRUE(SaveWorldSnapshot(snapshot, CClassTable::Get()));
  const int particles = CloudParticles();
  const Vector3 centre = CloudCentre();
  // The writer steps on.
  std::vector<int> counts;
  std::vector<float> heights;
  std::vector<uint32_t> g4;
  for (int i = 0; i < 30; ++i) {
    Frame();
    counts.push_back(CloudParticles());
    heights.push_back(CloudCentre().y);
    g4.push_back(CGameRandom::Get().Generator(4).GetState());
  }
  ReturnToShell();

  EnterGame("outpost");
  ASSERT_TRUE(snapshot.SetPosition(0));
  ASSERT_TRUE(LoadWorldSnapshot(snapshot, CClassTable::Get()));
  ASSERT_EQ(Manager().Replicated().size(), 1u);
  EXPECT_EQ(CloudParticles(), particles);
  EXPECT_EQ(CloudCentre().y, centre.y);
  ASSERT_EQ(CProjectileManager::Get().Count(), 1);
  EXPECT_EQ(CProjectileManager::Get().live.front()->effect, Manager().Replicated()[0]);
  for (int i = 0; i < 30; ++i) {
    Frame();
    EXPECT_EQ(CloudParticles(), counts[static_cast<size_t>(i)]) << i;
    // Generator 4 (the cloud's draws) stays in step. The spent grenade
    // still slides, and its restored body does not slide bit for bit as the
    // writer's did; the new particles follow it, hence the tolerance.
    EXPECT_EQ(CGameRandom::Get().Generator(4).GetState(), g4[static_cast<size_t>(i)]) << i;
    EXPECT_NEAR(CloudCentre().y, heights[static_cast<size_t>(i)], 0.01f) << i;
  }
  ReturnToShell();
  Quit();
}

// A run with a smoke grenade and a burst through its cloud, recorded and
// replayed: every per-frame sync value and the cloud come out the same; on
// replay `skip_period` above 1 draws one frame in that many, and
// `replay_camera` (when given) looks from elsewhere.
void ParticleSampleLevelTest::ExpectSmokeRunReplays(int32_t skip_period, const char* replay_camera) {
  StartUp();
  CGameRandom::Get().SetSeed(0x5EED0073u);
  auto act = [](uint32_t frame) {
    if (frame == 5) {
      ASSERT_TRUE(ExecuteConsoleCommand("Weapon.Throw smoke 0 1.5 -18 0 0 -10"));
    }
    if (frame == 120) {
      ASSERT_TRUE(ExecuteConsoleCommand("Weapon.Fire M4 -12 1 -12 12 1 -12"));
    }
  };
  EnterGame("outpost");
  ASSERT_TRUE(CGameStatus::Get().HasRecord());
  std::vector<uint32_t> recorded;
  std::vector<int> clouds;
  for (uint32_t frame = 1; frame < 200; ++frame) {
    act(frame);
    Frame();
    recorded.push_back(ComputeRecordingSyncValue());
    clouds.push_back(CloudParticles());
  }
  EXPECT_GT(clouds.back(), 0);
  ASSERT_TRUE(CGameStatus::Get().SaveRecordingAs(u"smoke_run", false));
  ReturnToShell();
  CGameRandom::Get().SetSeed(0xBAD5EEDu);
  EnterGame("Default.smoke_run.replay");
  CGameStatus::Get().skip_period = skip_period;
  if (replay_camera != nullptr) {
    ASSERT_TRUE(ExecuteConsoleCommand(replay_camera));
  }
  std::vector<uint32_t> replayed;
  std::vector<int> replayedClouds;
  int32_t drawn = 0;
  for (uint32_t frame = 1; frame < 200; ++frame) {
    act(frame);
    Frame();
    ASSERT_TRUE(CGameStatus::Get().HasPlayback()) << "the replay took over at frame " << frame;
    drawn += CGameState::Get().LastFrameDrawn() ? 1 : 0;
    replayed.push_back(ComputeRecordingSyncValue());
    replayedClouds.push_back(CloudParticles());
  }
  EXPECT_EQ(replayed, recorded);
  EXPECT_EQ(replayedClouds, clouds);
  if (skip_period > 1) {
    EXPECT_LT(drawn, 200 / skip_period + 2) << "frames were skipped";
  }
  CGameStatus::Get().skip_period = 1;
  ReturnToShell();
  Quit();
}

TEST_F(ParticleSampleLevelTest, ARunWithABurstThroughSmokeReplaysWithEverySyncValueMatching) {
  ExpectSmokeRunReplays(1, nullptr);
}

TEST_F(ParticleSampleLevelTest, TheSmokeRunReplaysAlikeWithFramesSkippedAndAnotherCamera) {
  ExpectSmokeRunReplays(4, "Camera.Fixed -20 12 -30 30 -20");
}

}  // namespace
