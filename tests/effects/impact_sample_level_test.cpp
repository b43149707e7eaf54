// Bullet impacts in the program's own path: the sample level "outpost"
// started through the real package request, bursts fired from the console
// at the farmhouse's wall and the crate, a soldier struck, and the frames that
// advance, fade and draw what they leave.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "ai/ai_soldier.h"
#include "app/game_state.h"
#include "app/game_status.h"
#include "app/level/sample_level_log_test.h"
#include "app/level/sample_source_copy.h"
#include "app/recording.h"
#include "content/level_load_data_root.h"
#include "core/debug/console.h"
#include "core/debug/stand_in.h"
#include "core/text/crc_string.h"
#include "core/time/game_random.h"
#include "effects/ambient/tumbleweed.h"
#include "effects/effects_services.h"
#include "effects/impacts/decal_manager.h"
#include "effects/impacts/impact_manager.h"
#include "effects/impacts/shell_casing.h"
#include "effects/particles/particle_effect_manager.h"
#include "effects/sky/screen_bloom.h"
#include "effects/weapon_laser.h"
#include "foundation/profile/save_store.h"
#include "platform/graphics/gl/software_gl_fixture.h"
#include "render/material_kinds.h"
#include "render/render_primitive.h"
#include "render/renderer.h"
#include "render/screen_fade.h"
#include "render/simple_shadow.h"
#include "world/core.h"
#include "world/firing.h"
#include "world/prop.h"
#include "world/world_services.h"

namespace {

class ImpactSampleLevelTest : public SampleLevelLogTest {
 protected:
  static CDecalManager& Decals() { return CDecalManager::Get(); }
  static CImpactManager& Impacts() { return CImpactManager::Get(); }
  static int32_t Live(int32_t ring) {
    const CDecalBuffer* b = Decals().Buffer(ring);
    return b != nullptr ? b->LiveDecals() : -1;
  }
  static CProp* Crate() {
    for (CSerializable* o = CSerializable::FirstObject(); o != nullptr; o = CSerializable::NextObject(o)) {
      auto* prop = dynamic_cast<CProp*>(o);
      if (prop != nullptr && prop->NameHash() == CrcString(0, "prop_crate")) return prop;
    }
    return nullptr;
  }
  void ExpectBurstsReplayToTheSameSyncValues(int32_t skip_period);
};

TEST_F(ImpactSampleLevelTest, ABurstAtTheBunkerWallLeavesTracersPuffsSoundsAndHoles) {
  StartUp();
  EnterGame("outpost");
  ASSERT_NE(Decals().Buffer(CDecalManager::kHoleBuffer), nullptr);
  ASSERT_NE(Decals().Material(), nullptr) << "the outpost carries the atlas";
  const uint32_t tracers = Impacts().tracers, sounds = Impacts().hit_sounds,
                 effects = Impacts().effects_spawned;
  log_.clear();
  // The farmhouse's west wall (stone), its outer face at x = -8.2, across
  // the west yard.
  ASSERT_TRUE(ExecuteConsoleCommand("Weapon.Fire M4 -18 1.5 8 -6 1.5 8"));
  for (int i = 0; i < 60; ++i) Frame();
  EXPECT_GT(Live(CDecalManager::kHoleBuffer), 0) << LogText();
  EXPECT_GT(Impacts().hit_sounds, sounds);
  EXPECT_GT(Impacts().effects_spawned, effects);
  EXPECT_TRUE(Logged("surface 10, effect bullet_hit_stone, cue weapons::wpn_bullet_hits_tile")) << LogText();
  EXPECT_TRUE(Logged("hole ring 3 id 0")) << LogText();
  EXPECT_GE(Impacts().tracers, tracers);
  // The rings are drawn in one call.
  EXPECT_GT(Decals().LastDrawVertices(), 0);
  ASSERT_TRUE(ExecuteConsoleCommand("Effects.Decals"));
  EXPECT_TRUE(Logged("ring 3: ")) << LogText();
  // Holes and tracers alive at the change of state go with the level; the
  // decal shader stays for the next one.
  Impacts().SpawnImpact(Vector3{-6, 1.5f, 8}, Vector3{-18, 1.5f, 8}, true, 0, false);
  ReturnToShell();
  EXPECT_EQ(Decals().Buffer(CDecalManager::kHoleBuffer), nullptr);
  EXPECT_EQ(Impacts().first_effects.Count(), 0);
  EXPECT_TRUE(Decals().ShaderCreated());
  EnterGame("outpost");
  ASSERT_NE(Decals().Buffer(CDecalManager::kHoleBuffer), nullptr);
  EXPECT_EQ(Live(CDecalManager::kHoleBuffer), 0);
  ReturnToShell();
  Quit();
}

// The atlas hands a kind's rectangles out in turn, and each trip to the
// outpost starts the turns again: a blood decal and a stone hole laid on
// the farmhouse's wall on the second trip take the same rectangles (the same
// texture coordinates) as on the first, whatever the first trip laid after
// them.
TEST_F(ImpactSampleLevelTest, EachTripToTheLevelLaysTheAtlasRectanglesFromTheFirstTurn) {
  // The packed texture coordinates of a ring's decal, vertex by vertex.
  const auto coordinates = [](int32_t ring, int32_t id) {
    std::vector<std::pair<int16_t, int16_t>> uv;
    const CDecalBuffer* buffer = Decals().Buffer(ring);
    if (buffer == nullptr || id < 0) return uv;
    const DecalRecord& record = buffer->Record(id % buffer->DecalCapacity());
    const int32_t first = record.firstVertex & ~CDecalBuffer::kRecomputeBit;
    for (int32_t i = 0; i < record.vertexCount; ++i) {
      const DecalVertex& v = buffer->WorldVertex((first + i) % buffer->VertexCapacity());
      uv.emplace_back(v.u, v.v);
    }
    return uv;
  };
  struct Laid {
    int32_t ring, kind;
  } const laid[] = {{CDecalManager::kBloodBuffer, 3}, {CDecalManager::kHoleBuffer, 4}};
  // Each kind laid twice at one spot of the farmhouse's west wall (stone).
  const auto layTwice = [&](const Laid& l) {
    std::vector<std::vector<std::pair<int16_t, int16_t>>> both;
    for (int i = 0; i < 2; ++i) {
      const int32_t id = Decals().PutDecal(l.ring, Vector3{-12.2f, 2.2f, 8.6f}, Vector3{-7.2f, 2.2f, 8.6f},
                                           0.25f, l.kind, 1.0f, true);
      EXPECT_GE(id, 0);
      both.push_back(coordinates(l.ring, id));
    }
    return both;
  };
  StartUp();
  std::vector<std::vector<std::pair<int16_t, int16_t>>> first[2];
  for (int trip = 0; trip < 2; ++trip) {
    EnterGame("outpost");
    ASSERT_NE(Decals().Material(), nullptr) << "the outpost carries the atlas";
    for (int k = 0; k < 2; ++k) {
      SCOPED_TRACE(testing::Message() << "trip " << trip << ", kind " << laid[k].kind);
      const auto both = layTwice(laid[k]);
      ASSERT_EQ(both.size(), 2u);
      ASSERT_FALSE(both[0].empty());
      // The same spot, the next rectangle of the kind.
      EXPECT_NE(both[0], both[1]);
      if (trip == 0) {
        first[k] = both;
      } else {
        EXPECT_EQ(both, first[k]);
      }
    }
    for (int i = 0; i < 3; ++i) Frame();
    ReturnToShell();
  }
  Quit();
}

// A range built without "decals_02" (the data tool's code over a copy of
// the sources whose texture list leaves the atlas out): the renderer's
// fallback texture is not taken for the atlas, the holes are kept but
// nothing is drawn, and the level says so once, naming the texture.
TEST_F(ImpactSampleLevelTest, ALevelWithoutTheAtlasDrawsNoDecalsAndSaysSoOnce) {
  const std::filesystem::path source = base_ / "no_atlas_source";
  ASSERT_TRUE(CopySampleSourcesWithEdit(source, "levels/range/textures.txt", "decals_02\n", ""));
  DataRootReport report;
  std::string error;
  ASSERT_TRUE(BuildLevelDataRoot(source, base_ / "D", &report, &error)) << error;
  StartUp();
  EnterGame("range");
  EXPECT_EQ(Decals().Material(), nullptr);
  log_.clear();
  for (float x : {0.0f, 0.5f, 1.0f})
    EXPECT_GE(Decals().PutDecal(CDecalManager::kHoleBuffer, Vector3{x, 2.0f, 0.0f}, Vector3{x, -2.0f, 0.0f}, 0.1f, 4,
                                1.0f, true),
              0);
  for (int i = 0; i < 5; ++i) Frame();
  EXPECT_EQ(Live(CDecalManager::kHoleBuffer), 3);
  EXPECT_EQ(Decals().LastDrawVertices(), 0);
  EXPECT_EQ(Logged("the level has no texture \"decals_02\": decals are not drawn"), 1u) << LogText();
  ReturnToShell();
  Quit();
}

TEST_F(ImpactSampleLevelTest, AHoleInTheCrateMovesWithIt) {
  StartUp();
  EnterGame("outpost");
  CProp* crate = Crate();
  ASSERT_NE(crate, nullptr);
  const Vector3 c{crate->world.m[12], crate->world.m[13], crate->world.m[14]};
  const int32_t before = Live(CDecalManager::kHoleBuffer);
  log_.clear();
  // From the north, square onto the crate's side.
  Impacts().SpawnImpactWithSound(Vector3{c.x, c.y + 0.2f, c.z + 10.0f}, Vector3{c.x, c.y + 0.2f, c.z + 0.5f},
                                 8, 0.1f, true);
  ASSERT_EQ(Live(CDecalManager::kHoleBuffer), before + 1) << LogText();
  const CDecalBuffer& ring = *Decals().Buffer(CDecalManager::kHoleBuffer);
  const DecalRecord& record = ring.Record((ring.NextId() - 1) % ring.DecalCapacity());
  EXPECT_EQ(record.owner, static_cast<VornObject*>(crate));
  Decals().Render();
  const float x = ring.WorldVertex(record.firstVertex & 0x7FFF).x;
  crate->world.m[12] += 1.0f;
  // The frame it moves draws the hole from its own frame; the next one
  // keeps the moved vertices.
  Decals().Render();
  Decals().Render();
  EXPECT_NEAR(ring.WorldVertex(record.firstVertex & 0x7FFF).x, x + 1.0f, 1e-4f);
  crate->world.m[12] -= 1.0f;
  ReturnToShell();
  Quit();
}

TEST_F(ImpactSampleLevelTest, AStruckSoldierBleedsOntoTheGround) {
  StartUp();
  EnterGame("outpost");
  CAISoldier* soldier = FirstLevelAISoldier();
  ASSERT_NE(soldier, nullptr);
  const int32_t before = Live(CDecalManager::kBloodBuffer);
  log_.clear();
  ApplyImpactDamage(soldier, nullptr, nullptr, 0, nullptr, 0);
  EXPECT_GT(Live(CDecalManager::kBloodBuffer), before) << LogText();
  EXPECT_TRUE(Logged("blood at")) << LogText();
  // Without gore nothing is laid.
  WorldGoreEnabled = 0;
  const int32_t with = Live(CDecalManager::kBloodBuffer);
  Impacts().PutBloodDecals(Vector3{-14, 0.5f, -4}, Vector3{0, 0, 1});
  EXPECT_EQ(Live(CDecalManager::kBloodBuffer), with);
  WorldGoreEnabled = 1;
  ReturnToShell();
  Quit();
}

TEST_F(ImpactSampleLevelTest, ABodyThatFallsRaisesDust) {
  StartUp();
  const uint32_t before = Impacts().collision_impacts;
  EnterGame("outpost");
  for (int i = 0; i < 10; ++i) Frame();
  EXPECT_GT(Impacts().collision_impacts, before);
  const uint32_t dust[] = {CrcString(0, "dust_hit_s"), CrcString(0, "dust_hit_m"), CrcString(0, "dust_hit_l"),
                           CrcString(0, "dust_hit_xl")};
  EXPECT_NE(std::find(std::begin(dust), std::end(dust), Impacts().last_collision_dust), std::end(dust))
      << std::hex << Impacts().last_collision_dust;
  ReturnToShell();
  Quit();
}

TEST_F(ImpactSampleLevelTest, TheOutpostCarriesEveryImpactEffectOfTheTable) {
  StartUp();
  EnterGame("outpost");
  const CParticleEffectManager& particles = CParticleEffectManager::Get();
  for (int32_t i = 0; i < CImpactManager::kImpactEffects; ++i) {
    SCOPED_TRACE(i);
    const uint32_t id = Impacts().ImpactEffect(i);
    if (i == 2 || i == 9) {
      EXPECT_EQ(id, 0u);
      continue;
    }
    EXPECT_NE(particles.FindTemplate(id), nullptr) << std::hex << id;
  }
  ReturnToShell();
  Quit();
}

TEST_F(ImpactSampleLevelTest, TheRangeTheLakeAndTheRampGiveTheirOwnStrikes) {
  StartUp();
  EnterGame("outpost");
  struct Case {
    const char* command;
    const char* logged;
    const char* cue;
  } cases[] = {
      {"Weapon.Fire M4 55 1.5 65 62 1.5 65", "surface 4, effect bullet_hit_cement", "weapons::wpn_bullet_hits_gravel"},
      {"Weapon.Fire M4_1 55 1.5 76.5 62 1.5 76.5", "surface 3, effect none", "weapons::wpn_bullet_hits_glass"},
      // The lake beyond the ground's north edge (the sky file's water level).
      {"Weapon.Fire M4 0 3 95 0 -3 115", "surface 16, effect bullet_hit_water_gun", "weapons::bullet_hits_water"},
      // The stairs up the watch tower are metal.
      {"Weapon.Fire M4_1 22 5 -15 22 -1 -15", "surface 1, effect bullet_hit_metal", "weapons::wpn_bullet_hits_metal"},
      // The jeep's body, north-west of the yard, is hollow metal.
      {"Weapon.Fire M4_2 -22.5 1 8 -22.5 1 20", "surface 2, effect bullet_hit_metal",
       "weapons::wpn_bullet_hits_metal_hollow"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    log_.clear();
    ASSERT_TRUE(ExecuteConsoleCommand(c.command));
    for (int i = 0; i < 30; ++i) Frame();
    EXPECT_TRUE(Logged(c.logged)) << LogText();
    EXPECT_TRUE(Logged(std::string("cue ") + c.cue)) << LogText();
  }
  ReturnToShell();
  Quit();
}

TEST_F(ImpactSampleLevelTest, ARifleBurstThrowsShellCasesThatLandAndAreHeardOnce) {
  StartUp();
  EnterGame("outpost");
  ASSERT_NE(Impacts().shell_model, nullptr) << "the outpost carries \"shell_case\"";
  EXPECT_EQ(CShellCasing::bounceCounter, CShellCasing::kBounceGap);
  const uint32_t ejected = Impacts().shells, sounds = CShellCasing::landingSounds;
  // Fired from 1.5 m up over open ground, away from the bunker.
  ASSERT_TRUE(ExecuteConsoleCommand("Weapon.Fire M4 -30 1.5 20 -40 1.5 20"));
  for (int i = 0; i < 10; ++i) Frame();
  ASSERT_GT(Impacts().shells, ejected);
  ASSERT_GT(Impacts().shell_cases.Count(), 0);
  EXPECT_GT(Impacts().DrawShellCases(), 0);
  for (int i = 0; i < 150; ++i) Frame();
  int32_t landed = 0;
  for (CShellCasing* shell : Impacts().shell_cases) {
    if (!shell->InFirstFlight()) ++landed;
    EXPECT_GT(shell->Position().y, -0.1f) << "the ground holds the case (resting " << shell->Resting() << ")";
    EXPECT_LT(shell->Position().y, 1.6f);
  }
  EXPECT_GT(landed, 0);
  // The level's first landing sounds; the next ten are silent.
  EXPECT_EQ(CShellCasing::landingSounds, sounds + 1);
  ReturnToShell();
  EXPECT_EQ(Impacts().shell_cases.Count(), 0);
  EXPECT_EQ(Impacts().shell_model, nullptr);
  Quit();
}

// Whether a rifle shot draws a tracer is a draw of the camera generator,
// which every level start begins anew; the camera shake draws the same
// generator when its retarget timer runs out, so that timer starts anew too.
// The same bursts after two starts of the level in one process, with other
// draws of the generator and a shake between them, draw the same numbers at
// the same frames and the same tracers.
TEST_F(ImpactSampleLevelTest, TwoStartsOfTheLevelDrawTheSameTracersForTheSameBurst) {
  StartUp();
  struct Run {
    std::vector<uint32_t> tracers, camera_draws;
    uint32_t shots = 0;
  } runs[2];
  for (Run& run : runs) {
    // Whatever ran before the level (another level, a replay) leaves the
    // generator somewhere else.
    for (int i = 0; i < 17; ++i) CGameRandom::Get().Generator(CGameRandom::kCamera).NextU32();
    EnterGame("outpost");
    const uint32_t before = Impacts().tracers, shots = Impacts().shots;
    for (int burst = 0; burst < 90; ++burst) {
      // A burst at the bunker's wall every ten frames, at six heights.
      if (burst % 10 == 0) {
        const std::string z = std::to_string(2 + burst / 10 % 6);
        ASSERT_TRUE(ExecuteConsoleCommand(("Weapon.Fire M4 0 1.5 " + z + " 12 1.5 " + z).c_str()));
      }
      Frame();
      run.tracers.push_back(Impacts().tracers - before);
      run.camera_draws.push_back(CGameRandom::Get().Generator(CGameRandom::kCamera).GetState());
    }
    run.shots = Impacts().shots - shots;
    // The first level leaves a shake with time left on its timer.
    ASSERT_TRUE(ExecuteConsoleCommand("Camera.Shake 1"));
    Frame();
    ReturnToShell();
  }
  EXPECT_GT(runs[0].shots, 0u);
  EXPECT_EQ(runs[0].shots, runs[1].shots);
  EXPECT_EQ(runs[0].camera_draws, runs[1].camera_draws);
  EXPECT_EQ(runs[0].tracers, runs[1].tracers);
  Quit();
}

// Three bursts (the bunker's wall, the crate, soldiers), recorded and replayed: every per-frame sync value and the logic
// generators' words come out the same, the effects stream disturbed on
// replay and, with `skip_period` above 1, only one replayed frame in that
// many drawn (the fast-forward of a replay).
void ImpactSampleLevelTest::ExpectBurstsReplayToTheSameSyncValues(int32_t skip_period) {
  CProfileSaveStore::Get().Clear();
  const uint32_t seed = CGameRandom::Get().GetSeed();
  StartUp();
  CGameRandom::Get().SetSeed(0x5EED0075u);
  auto act = [](uint32_t frame) {
    if (frame == 5) {
      ASSERT_TRUE(ExecuteConsoleCommand("Weapon.Fire M4 0 1.5 3 12 1.5 3"));
    }
    if (frame == 40) {
      ASSERT_TRUE(ExecuteConsoleCommand("Weapon.Fire SAW -16 0.3 10 -16 0.3 0"));
    }
    if (frame == 80) {
      ASSERT_TRUE(ExecuteConsoleCommand("Weapon.Fire M4 -14 1 4 -15 1 -5"));
    }
  };
  EnterGame("outpost");
  ASSERT_TRUE(CGameStatus::Get().HasRecord());
  std::vector<uint32_t> recorded, words;
  for (uint32_t frame = 1; frame < 150; ++frame) {
    act(frame);
    Frame();
    recorded.push_back(ComputeRecordingSyncValue());
    words.push_back(CGameRandom::Get().GetChecksum());
  }
  EXPECT_GT(Live(CDecalManager::kHoleBuffer), 0);
  ASSERT_TRUE(CGameStatus::Get().SaveRecordingAs(u"impact_run", false));
  ReturnToShell();
  CGameRandom::Get().SetSeed(0xBAD5EEDu);
  EnterGame("Default.impact_run.replay");
  CGameStatus::Get().skip_period = skip_period;
  std::vector<uint32_t> replayed, replayedWords;
  int32_t drawn = 0;
  for (uint32_t frame = 1; frame < 150; ++frame) {
    act(frame);
    // The effects stream may stand anywhere: it never reaches the game.
    CGameRandom::Get().Generator(CGameRandom::kParticles).NextU32();
    Frame();
    ASSERT_TRUE(CGameStatus::Get().HasPlayback()) << "the replay took over at frame " << frame;
    drawn += CGameState::Get().LastFrameDrawn() ? 1 : 0;
    replayed.push_back(ComputeRecordingSyncValue());
    replayedWords.push_back(CGameRandom::Get().GetChecksum());
  }
  EXPECT_EQ(replayed, recorded);
  EXPECT_EQ(replayedWords, words);
  if (skip_period > 1) {
    EXPECT_LT(drawn, 150 / skip_period + 2) << "frames were skipped";
  } else {
    EXPECT_EQ(drawn, 149);
  }
  CGameStatus::Get().skip_period = 1;
  ReturnToShell();
  Quit();
  CGameRandom::Get().SetSeed(seed);
  CProfileSaveStore::Get().Clear();
}

TEST_F(ImpactSampleLevelTest, BurstsAtWallsCrateAndSoldiersReplayWithEverySyncValueMatching) {
  ExpectBurstsReplayToTheSameSyncValues(1);
}

TEST_F(ImpactSampleLevelTest, BurstsReplayToTheSameSyncValuesWithFramesSkipped) {
  ExpectBurstsReplayToTheSameSyncValues(3);
}

// The effects' level start keeps the display's gamma ramp as the level found
// it and builds the blob shadows' material and quad; the world pass draws
// each listed disc with the shared quad, faded by its opacity, and leaves
// the renderer's tint as it was; the level's end lets both resources go, and
// the next start builds them again.
TEST_F(ImpactSampleLevelTest, TheLevelStartSavesTheGammaRampAndBuildsTheBlobShadows) {
  StartUp();
  CGammaEffect& gamma = CGammaEffect::Get();
  CSimpleShadow& shadows = CSimpleShadow::Get();
  const uint32_t saves = gamma.saves;
  EnterGame("outpost");
  EXPECT_EQ(gamma.saves, saves + 1);
  EXPECT_TRUE(gamma.saved_ramp == platform::GraphicsDevice().GetGammaRamp());
  EXPECT_FALSE(gamma.saved_ramp == platform::GammaRamp::Identity()) << "the options set the ramp at start-up";
  auto* material = dynamic_cast<DeviceTranslucentMaterial*>(shadows.Material());
  ASSERT_NE(material, nullptr) << "SimpleShadowMat is a translucent material";
  EXPECT_EQ(material->NameHash(), CrcString(0, "SimpleShadowMat"));
  CTexture* disc = GetRenderer()->FindTexture(CrcString(0, "simpleshadow"));
  ASSERT_NE(disc, nullptr);
  EXPECT_NE(disc, GetRenderer()->FindTexture(CrcString(0, "no texture of this name"))) << "not the fallback";
  EXPECT_EQ(material->textures[0], disc);
  EXPECT_FALSE(Logged("no texture \"simpleshadow\""));
  auto* quad = dynamic_cast<CRenderPrimitive*>(shadows.Primitive());
  ASSERT_NE(quad, nullptr);
  EXPECT_EQ(quad->VertexCount(), 4u);
  EXPECT_EQ(quad->type, uint32_t{CRenderPrimitive::kTriangleStrip});
  EXPECT_EQ(quad->formatWord, 0x01000110u);

  // The frame's environment update empties the list, and the outpost's
  // tumbleweeds (none yet, so early in the level) add theirs again; discs
  // added after it are drawn by the world pass too, one draw each.
  shadows.AddShadow(Vector3{0.0f, 0.0f, 0.0f}, 1.0f, 1.0f);
  Frame();
  int32_t rolling = 0;
  for (CEnvironmentEffect* effect : Impacts().first_effects.Effects())
    if (auto* emitter = dynamic_cast<CTumbleweedEmitter*>(effect)) rolling += emitter->Count();
  EXPECT_EQ(shadows.Count(), rolling);
  shadows.AddShadow(Vector3{2.0f, 0.02f, 3.0f}, 2.0f, 0.5f);
  shadows.AddShadow(Vector3{4.0f, 0.02f, 3.0f}, 1.0f, 1.0f);
  CRenderer* renderer = GetRenderer();
  ASSERT_NE(renderer, nullptr);
  renderer->SetTintColour(0xFF336699u);
  const int32_t draws = shadows.Draws();
  Impacts().DrawWorldPass(renderer->MainCamera());
  EXPECT_EQ(shadows.Draws(), draws + 2 + rolling);
  EXPECT_EQ(renderer->TintColour(), 0xFF336699u);
  renderer->SetTintColour(0xFFFFFFFFu);

  ReturnToShell();
  EXPECT_EQ(shadows.Material(), nullptr);
  EXPECT_EQ(shadows.Primitive(), nullptr);
  EnterGame("outpost");
  EXPECT_NE(shadows.Material(), nullptr);
  EXPECT_NE(shadows.Primitive(), nullptr);
  EXPECT_EQ(gamma.saves, saves + 2);
  ReturnToShell();
  Quit();
}

// The outpost's tumbleweed emitter (its level record) is made at level
// start into the first effect list. With the camera in range its
// tumbleweeds are born on the upwind edge, one tried every 3 seconds and
// never more than five; each asks for its blob shadow every frame, and the
// level draw's world pass draws them and their sprites.
TEST_F(ImpactSampleLevelTest, TheOutpostsTumbleweedsRollAndAskForBlobShadowsEveryFrame) {
  StartUp();
  CSimpleShadow& shadows = CSimpleShadow::Get();
  EnterGame("outpost");
  // A camera about 25 m from the emitter: in range.
  ASSERT_TRUE(ExecuteConsoleCommand("Camera.Fixed -12.2 1.5 10 0 0"));
  Frame();
  const CTumbleweedEmitter* emitter = nullptr;
  for (CEnvironmentEffect* effect : Impacts().first_effects.Effects())
    if (auto* found = dynamic_cast<CTumbleweedEmitter*>(effect)) emitter = found;
  ASSERT_NE(emitter, nullptr) << LogText();
  EXPECT_EQ(emitter->MaxCount(), 5);
  EXPECT_FLOAT_EQ(emitter->Origin().x, -4.0f);
  EXPECT_FLOAT_EQ(emitter->Origin().z, -14.0f);
  // The level's breeze blows toward +z, across the rectangle's long axis
  // (x): the drift runs along that axis, 4.5 m/s until a gust changes it.
  EXPECT_EQ(emitter->Drift().z, 0.0f);
  EXPECT_GT(std::fabs(emitter->Drift().x), 1.0f);
  int32_t most = 0;
  for (int i = 0; i < 450; ++i) {
    Frame();
    most = std::max(most, emitter->Count());
    EXPECT_LE(emitter->Count(), 5);
    EXPECT_GE(shadows.Count(), emitter->Count());
  }
  EXPECT_GE(emitter->Spawned(), 2u) << LogText();
  EXPECT_GE(most, 1);
  const std::vector<std::string>& noted = StandInsNoted();
  EXPECT_EQ(std::find(noted.begin(), noted.end(), "CTumbleweedEmitter::Update"), noted.end());
  ReturnToShell();
  // The emitter went with the level's effect lists, and its material with it.
  EXPECT_EQ(Impacts().first_effects.Count(), 0);
  EXPECT_EQ(CTumbleweedEmitter::LiveEmitters(), 0);
  EXPECT_EQ(CTumbleweedEmitter::SharedMaterial(), nullptr);
  Quit();
}

// The outpost's sky turns the screen bloom on; it draws every frame of the
// level. Back in the front end its quads and material are gone (the flags
// stay, in storage that outlives the level), and the next level start makes
// them again and draws again. The weapon lasers' shared material goes with
// the level's lasers.
TEST_F(ImpactSampleLevelTest, TheBloomDrawsInEachLevelAndKeepsItsFlagsBetween) {
  StartUp();
  CScreenBloom& bloom = CScreenBloom::Get();
  for (int visit = 0; visit < 2; ++visit) {
    SCOPED_TRACE(visit);
    EnterGame("outpost");
    EXPECT_EQ(bloom.enable, 1);
    EXPECT_TRUE(bloom.Ready());
    const uint32_t renders = bloom.renders;
    for (int i = 0; i < 10; ++i) Frame();
    EXPECT_GE(bloom.renders, renders + 10);
    ReturnToShell();
    EXPECT_EQ(bloom.Material(), nullptr);
    EXPECT_EQ(bloom.DownsampleQuad(), nullptr);
    EXPECT_FALSE(bloom.Ready());
    EXPECT_EQ(bloom.enable, 1);
    EXPECT_EQ(CWeaponLaser::Material(), nullptr);
  }
  Quit();
}

// The same recording and replay drawn by the OpenGL backend.
class GlImpactReplayTest : public OnSoftwareGl<ImpactSampleLevelTest> {};

TEST_F(GlImpactReplayTest, BurstsReplayToTheSameSyncValuesOnTheGlBackend) {
  ExpectBurstsReplayToTheSameSyncValues(1);
}

}  // namespace
