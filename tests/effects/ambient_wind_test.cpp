// The level wind, the blast and wake sources and the particle manager's
// force list: the wind's strength and turn limits, its draws from the
// synchronised generator, the pushes of each source kind, and the sources'
// ends.
#include "effects/ambient/ambient_wind.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "audio/sound_test_fixture.h"
#include "core/debug/log.h"
#include "core/serial/bit_buffer.h"
#include "core/math/vector3_arith.h"
#include "core/time/game_random.h"
#include "effects/ambient/wind_source.h"
#include "effects/particles/particle_effect_manager.h"
#include "effects/particles/particle_pool.h"
#include "platform/audio/bank_format.h"
#include "world/world_services.h"

namespace {

class AmbientWindTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CParticleEffectManager::Get().ReleaseForces();
    Generator().SetState(12345u);
  }
  void TearDown() override {
    CParticleEffectManager::Get().ReleaseForces();
    CAmbientWind::ClearLevelDirection();
    EXPECT_EQ(CWindSource::LiveSources(), 0u);
  }
  static CRandom& Generator() { return CGameRandom::Get().Generator(CGameRandom::kPlay); }
  static CAmbientWind* LevelWind(float minSpeed, float maxSpeed) {
    return CAmbientWind::CreateLevelWind(CParticleEffectManager::Get(), 0.5f, 0.1f, minSpeed, maxSpeed, 15.0f,
                                         CAmbientWind::kGustInterval);
  }
  // How many draws took the generator from `before` to its state now.
  static int DrawsSince(uint32_t before) {
    CRandom copy(before);
    for (int n = 0; n < 64; ++n) {
      if (copy.GetState() == Generator().GetState()) return n;
      copy.NextU32();
    }
    return -1;
  }
  static CParticle At(const Vector3& position, float size = 0.0f) {
    CParticle p;
    p.position = position;
    p.size = size;
    return p;
  }
};

TEST_F(AmbientWindTest, EqualMinimumAndMaximumKeepTheStrengthWithoutAnEdgeBand) {
  CAmbientWind* wind = CAmbientWind::CreateLevelWind(CParticleEffectManager::Get(), 0.0f, 0.1f, 1.5f, 1.5f, 15.0f,
                                                     15.0f);
  for (int i = 0; i < 2000; ++i) {
    ASSERT_TRUE(wind->Update(1.0f / 30.0f));
    ASSERT_EQ(wind->strength, 1.5f) << i;
    ASSERT_TRUE(std::isfinite(wind->strength_rate)) << i;
  }
  EXPECT_FLOAT_EQ(vec3::Length(wind->wind), 0.15f);
}

TEST_F(AmbientWindTest, TurnAndStrengthRatesComeBackNearTheirBoundsInTheSameUpdate) {
  CAmbientWind* wind = LevelWind(0.0f, 2.0f);
  for (int i = 0; i < 600; ++i) {
    // Pushed far out, as a run of gusts could.
    if (i % 50 == 0) {
      wind->turn_rate = (i % 100 == 0) ? 7.0f : -7.0f;
      wind->strength_rate = (i % 100 == 0) ? -3.0f : 3.0f;
    }
    wind->Update(0.1f);
    ASSERT_GE(wind->turn_rate, -0.25f) << i;
    ASSERT_LE(wind->turn_rate, 0.25f) << i;
    // The strength rate is clamped before the soft edges, which add at most
    // the step (the strength lies within the band there).
    ASSERT_GE(wind->strength_rate, -0.1f - 0.1f) << i;
    ASSERT_LE(wind->strength_rate, 0.1f + 0.1f) << i;
    ASSERT_GE(wind->strength, 0.0f) << i;
    ASSERT_LE(wind->strength, 2.0f) << i;
  }
}

TEST_F(AmbientWindTest, DrawsThreeAtCreationTwoPerUpdateAndFourMoreAtAGust) {
  uint32_t before = Generator().GetState();
  CAmbientWind* wind = LevelWind(0.0f, 2.0f);
  EXPECT_EQ(DrawsSince(before), 3);
  struct Case {
    float next_gust;
    int draws;
  };
  const Case cases[] = {{10.0f, 2}, {0.05f, 6}, {0.2f, 2}, {0.0f, 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.next_gust);
    wind->next_gust = c.next_gust;
    before = Generator().GetState();
    wind->Update(0.1f);
    EXPECT_EQ(DrawsSince(before), c.draws);
  }
}

TEST_F(AmbientWindTest, TheLevelWindPublishesItsDirectionAndGoesOnTheForceList) {
  CAmbientWind* wind = LevelWind(0.5f, 4.0f);
  EXPECT_EQ(CAmbientWind::level_direction, 0.5f);
  EXPECT_EQ(CBuilding::GetInstanceList().wind_direction, 0.5f);
  EXPECT_EQ(CParticleEffectManager::Get().LevelWind(), wind);
  EXPECT_EQ(wind->KindMask(), wind_kind::kAmbient);
  EXPECT_GE(wind->strength, 0.5f);
  EXPECT_LE(wind->strength, 4.0f);
  // The probe gets the wind vector.
  CParticleEffectManager::Get().Update(0.1f);
  const Vector3 probe = CParticleEffectManager::Get().GetWindAt(Vector3{3, 0, 4});
  EXPECT_GT(vec3::Length(probe), 0.0f);
  EXPECT_EQ(probe.x, wind->wind.x);
  EXPECT_EQ(probe.z, wind->wind.z);
}

TEST_F(AmbientWindTest, BadSkySettingsAreRefusedByNameAndTheDefaultsStandIn) {
  struct Case {
    LevelWindSettings wanted;
    const char* named;
    float max_speed;
  };
  const float nan = std::nanf("");
  const float inf = INFINITY;
  const Case cases[] = {
      {{0.0f, 0.1f, 0.0f, nan, 15.0f, 15.0f}, "WindMaxSpeed", 2.0f},
      {{inf, 0.1f, 0.0f, 3.0f, 15.0f, 15.0f}, "WindDirection", 3.0f},
      {{0.0f, 0.1f, 0.0f, 3.0f, -inf, 15.0f}, "WindGustFrequency", 3.0f},
      {{0.0f, 0.1f, 5.0f, 3.0f, 15.0f, 15.0f}, "WindMinSpeed above WindMaxSpeed", 2.0f},
      {{0.0f, 0.1f, 1.0f, 3.0f, 15.0f, 15.0f}, "", 3.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.named);
    std::string refused;
    const LevelWindSettings s = CAmbientWind::CheckedSettings(c.wanted, &refused);
    EXPECT_EQ(refused, c.named);
    EXPECT_EQ(s.max_speed, c.max_speed);
    EXPECT_TRUE(std::isfinite(s.direction) && std::isfinite(s.gust_frequency));
  }
}

TEST_F(AmbientWindTest, WindStrengthStaysWithinZeroAndOne) {
  struct Case {
    float strength, max_speed, share;
  };
  const Case cases[] = {{1.0f, 2.0f, 0.5f}, {3.0f, 2.0f, 1.0f}, {-1.0f, 2.0f, 0.0f},
                        {0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {1.0f, -1.0f, 0.0f}};
  for (const Case& c : cases) {
    EXPECT_EQ(CAmbientWind::StrengthShare(c.strength, c.max_speed), c.share) << c.strength << " / " << c.max_speed;
  }
}

TEST_F(AmbientWindTest, DebugTextGivesDirectionStrengthAndNextGust) {
  CAmbientWind* wind = LevelWind(0.0f, 2.0f);
  wind->direction = 1.0f;
  wind->target_direction = 0.5f;
  wind->strength = 1.0f;
  wind->next_gust = 7.25f;
  EXPECT_EQ(wind->DebugText(), "[AmbientWind]\nDirection: 57(28)\nStrength: 0.50\nNext Gust: 7.2s\n");
}

TEST_F(AmbientWindTest, BlastPushesOutwardSkipsItsCentreAndShrinksToItsEnd) {
  CBlastWind* blast = CAmbientWind::AddBlastSource(CParticleEffectManager::Get(), Vector3{10, 0, 0}, 8.0f, 1.0f);
  struct Case {
    Vector3 at;
    uint32_t sequence;
    Vector3 drift;
  };
  const Case cases[] = {
      {{12, 0, 0}, 0u, {1.2f, 0, 0}},         // 2 m out: (8 - 2) x 0.2
      {{10, 0, -4}, 7u, {0, 0, -0.8f}},       // 4 m out the other way
      {{10, 0, 0}, 0u, {0, 0, 0}},            // the centre: no direction
      {{10, 0.0001f, 0}, 0u, {0, 0, 0}},      // within the centre's tolerance
      {{19, 0, 0}, 0u, {0, 0, 0}},            // beyond the radius
      {{12, 0, 0}, 0x80000000u, {0, 0, 0}},   // a record marked unused
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.at.x << "," << c.at.y << "," << c.at.z);
    CParticle p = At(c.at);
    p.sequence = c.sequence;
    blast->Apply(p, 1.0f);
    EXPECT_NEAR(p.drift.x, c.drift.x, 1e-6f);
    EXPECT_NEAR(p.drift.y, c.drift.y, 1e-6f);
    EXPECT_NEAR(p.drift.z, c.drift.z, 1e-6f);
  }
  // Half its life on, the radius is half.
  EXPECT_TRUE(blast->Update(0.5f));
  EXPECT_TRUE(blast->Update(0.5f));
  EXPECT_FLOAT_EQ(blast->radius, 4.0f);
  // At its lifetime it ends without shrinking again; the manager drops it.
  EXPECT_FALSE(blast->Update(0.1f));
  EXPECT_FLOAT_EQ(blast->radius, 4.0f);
  CParticleEffectManager::Get().Update(0.1f);
  EXPECT_TRUE(CParticleEffectManager::Get().Forces().empty());
}

TEST_F(AmbientWindTest, WakePushesByBandAndSize) {
  // From B at the origin to A 10 m along x, radius 10.
  CWakeWind* wake =
      CAmbientWind::AddWindSource(CParticleEffectManager::Get(), Vector3{10, 0, 0}, Vector3{0, 0, 0}, 10.0f);
  wake->AddRef();
  ASSERT_TRUE(wake->Update(0.0f));
  EXPECT_FLOAT_EQ(wake->length, 10.0f);
  EXPECT_FLOAT_EQ(wake->direction.x, -1.0f);
  struct Case {
    const char* what;
    Vector3 at;
    float size;
    Vector3 drift;
  };
  // f = 0.2 up to size 3, 0.2 x (10 - s) / 7 above.
  const Case cases[] = {
      {"on the axis", {5, 0.05f, 0}, 1.0f, {0, 0, 0}},
      {"larger than 10", {5, 9, 0}, 11.0f, {0, 0, 0}},
      {"before B", {-1, 2, 0}, 1.0f, {0, 0, 0}},
      {"past A", {11, 2, 0}, 1.0f, {0, 0, 0}},
      {"outside the radius", {5, 11, 0}, 1.0f, {0, 0, 0}},
      // Middle band, at the edge: drawn in by r x 2 x f.
      {"middle edge", {5, 9, 0}, 1.0f, {0, -4.0f, 0}},
      {"middle edge, size 6.5", {5, 9, 0}, 6.5f, {0, -2.0f, 0}},
      {"middle core", {5, 2, 0}, 1.0f, {0, 0, 0}},
      // Near A (t above 0.6), in the core: along D by L x 4 x f.
      {"front core", {8, 2, 0}, 1.0f, {-8.0f, 0, 0}},
      // Near B, outside the core: back against D by L x 2 x f.
      {"back edge", {2, 9, 0}, 1.0f, {4.0f, 0, 0}},
      // Near B, in the core: out by r f (0.8 - n) 1.25, back by 0.1 f n.
      {"back core", {2, 5, 0}, 1.0f, {0.01f, 0.75f, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CParticle p = At(c.at, c.size);
    wake->Apply(p, 1.0f);
    EXPECT_NEAR(p.drift.x, c.drift.x, 1e-5f);
    EXPECT_NEAR(p.drift.y, c.drift.y, 1e-5f);
    EXPECT_NEAR(p.drift.z, c.drift.z, 1e-5f);
  }
  // A wake of no length applies nothing.
  wake->MoveEnds(Vector3{3, 0, 0}, Vector3{3, 0, 0});
  ASSERT_TRUE(wake->Update(0.0f));
  CParticle p = At(Vector3{3, 2, 0}, 1.0f);
  wake->Apply(p, 1.0f);
  EXPECT_EQ(p.drift.x, 0.0f);
  EXPECT_EQ(p.drift.y, 0.0f);
  EXPECT_FALSE(std::isnan(p.drift.z));
  // It ends at the first update after its creator has let go.
  wake->Release();
  CParticleEffectManager::Get().Update(0.1f);
  EXPECT_TRUE(CParticleEffectManager::Get().Forces().empty());
}

TEST_F(AmbientWindTest, ProbesSumEverySourceAndStayFiniteAtABlastCentre) {
  LevelWind(1.0f, 1.0f);
  CParticleEffectManager::Get().Update(0.1f);
  const Vector3 ambient = CParticleEffectManager::Get().GetWindAt(Vector3{0, 0, 0});
  CAmbientWind::AddBlastSource(CParticleEffectManager::Get(), Vector3{0, 0, 0}, 8.0f, 2.0f);
  const Vector3 centre = CParticleEffectManager::Get().GetWindAt(Vector3{0, 0, 0});
  EXPECT_EQ(centre.x, ambient.x);
  EXPECT_EQ(centre.z, ambient.z);
  const Vector3 aside = CParticleEffectManager::Get().GetWindAt(Vector3{0, 2, 0});
  EXPECT_NEAR(aside.y, 1.2f, 1e-6f);
  EXPECT_EQ(CParticleEffectManager::Get().Forces().size(), 2u);
}

}  // namespace

namespace {

TEST_F(AmbientWindTest, TheSnapshotCarriesTheLevelWindAndBlastsAndRefusesBadShares) {
  CParticleEffectManager& manager = CParticleEffectManager::Get();
  CAmbientWind* wind = LevelWind(0.0f, 3.0f);
  CAmbientWind::AddBlastSource(manager, Vector3{1, 2, 3}, 8.0f, 1.5f);
  for (int i = 0; i < 7; ++i) manager.Update(0.1f);
  CBitBuffer stream(4096);
  CAmbientWind::WriteSnapshot(stream, manager);
  const uint32_t written = stream.GetPosition();
  EXPECT_EQ(written, 1u + 15u * 32u + 8u + 7u * 32u);
  const float direction = wind->direction, strength = wind->strength, next = wind->next_gust;
  const float blast_radius = static_cast<const CBlastWind*>(manager.Forces()[1])->radius;
  // Another course, then the read puts the saved one back.
  for (int i = 0; i < 40; ++i) manager.Update(0.1f);
  ASSERT_EQ(manager.Forces().size(), 1u);
  stream.SetPosition(0);
  ASSERT_TRUE(CAmbientWind::ReadSnapshot(stream, manager));
  EXPECT_EQ(stream.GetPosition(), written);
  EXPECT_EQ(wind->direction, direction);
  EXPECT_EQ(wind->strength, strength);
  EXPECT_EQ(wind->next_gust, next);
  ASSERT_EQ(manager.Forces().size(), 2u);
  const auto* blast = static_cast<const CBlastWind*>(manager.Forces()[1]);
  EXPECT_EQ(blast->radius, blast_radius);
  EXPECT_EQ(blast->centre.z, 3.0f);

  std::vector<uint8_t> bytes(stream.Data(), stream.Data() + (written + 7) / 8);
  auto refused = [&](std::vector<uint8_t> data) {
    CBitBuffer in(data.data(), data.size(), false);
    const LogLevel level = GetLogLevel();
    SetLogLevel(LogLevel::Off);
    const bool read = CAmbientWind::ReadSnapshot(in, manager);
    SetLogLevel(level);
    return !read;
  };
  auto patched = [&](uint32_t bit, uint32_t value) {
    std::vector<uint8_t> copy = bytes;
    CBitBuffer out(copy.data(), copy.size(), false);
    out.SetPosition(bit);
    out.WriteBits(value, 32);
    return copy;
  };
  const uint32_t nan_bits = 0x7FC00000u;
  EXPECT_TRUE(refused(patched(1 + 12 * 32, nan_bits)));                // the strength
  EXPECT_TRUE(refused(patched(1 + 15 * 32 + 8 + 4 * 32, nan_bits)));   // a blast's radius
  EXPECT_TRUE(refused(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 20)));
  EXPECT_FALSE(refused(bytes));
  // A level without a wind refuses a share that carries one.
  manager.ReleaseForces();
  EXPECT_TRUE(refused(bytes));
}

// The level wind's looping cue over the call recorder: it waits while half
// the voices or more are busy and starts at a later update; a cue that does
// not start at all leaves the wind silent for the rest of the level.
class AmbientWindSoundTest : public SoundSystemTest {
 protected:
  void SetUp() override {
    SoundSystemTest::SetUp();
    CParticleEffectManager::Get().ReleaseForces();
  }
  void TearDown() override {
    CParticleEffectManager::Get().ReleaseForces();
    CAmbientWind::ClearLevelDirection();
    SoundSystemTest::TearDown();
  }
  static CAmbientWind* Wind() {
    return CAmbientWind::CreateLevelWind(CParticleEffectManager::Get(), 0.5f, 0.1f, 0.0f, 2.0f, 15.0f,
                                         CAmbientWind::kGustInterval);
  }
};

TEST_F(AmbientWindSoundTest, TheCueWaitsWhileHalfTheVoicesAreBusyAndStartsAtALaterUpdate) {
  ASSERT_TRUE(LoadBank("Ambient", {Cue("amb_wind_2d", sound_bank::kLoops)}));
  // The device reports its free voices out of 32: 16 free is a load of 0.5.
  // None free as the wind is made: it waits.
  engine_.status_voice_count = 0;
  CAmbientWind* wind = Wind();
  EXPECT_EQ(wind->sound, nullptr);
  struct Step {
    int free_voices;
    bool playing;
  };
  const Step steps[] = {{0, false}, {16, false}, {16, false}, {17, true}, {0, true}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.free_voices);
    engine_.status_voice_count = step.free_voices;
    EXPECT_TRUE(wind->Update(1.0f / 30.0f));
    EXPECT_EQ(wind->sound != nullptr, step.playing);
    EXPECT_FALSE(wind->sound_failed) << "a busy device is no failure";
  }
}

TEST_F(AmbientWindSoundTest, ACueThatDoesNotStartSilencesTheWindForTheLevel) {
  CAmbientWind* wind = Wind();
  engine_.status_voice_count = 32;
  EXPECT_TRUE(wind->Update(1.0f / 30.0f));
  EXPECT_EQ(wind->sound, nullptr) << "no bank holds the wind cue";
  EXPECT_TRUE(wind->sound_failed);
  // The bank arriving later does not bring the cue back in this level.
  ASSERT_TRUE(LoadBank("Ambient", {Cue("amb_wind_2d", sound_bank::kLoops)}));
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(wind->Update(1.0f / 30.0f));
  EXPECT_EQ(wind->sound, nullptr);
  // A new level's wind tries again.
  CParticleEffectManager::Get().ReleaseForces();
  CAmbientWind* next = Wind();
  EXPECT_TRUE(next->Update(1.0f / 30.0f));
  EXPECT_NE(next->sound, nullptr);
}

}  // namespace
