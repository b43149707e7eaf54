// Particle emitters: emission on the period, the stage chain, collision with
// the ground plane, separation, the two pools, the random generators each
// kind of emitter draws from, and the saved state.
#include "effects/particles/particle_emitter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/math/math_types.h"
#include "core/serial/bit_buffer.h"
#include "core/text/crc_string.h"
#include "effects/particle_test_support.h"
#include "effects/particles/particle_effect_manager.h"
#include "effects/particles/particle_pool.h"
#include "effects/particles/particle_template.h"

namespace {

class ParticleEmitterTest : public ParticleTest {
 protected:
  const ParticleTemplate* Template(const char* label) {
    const ParticleTemplate* t = CParticleEffectManager::Get().FindTemplate(CrcString(0, label));
    EXPECT_NE(t, nullptr) << label;
    return t;
  }
  static Matrix44 At(float x, float y, float z) {
    return Matrix44{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1}};
  }
  static int Emitted(CParticleEmitter& e) {
    int n = 0;
    e.ForEachParticle([&](const CParticle& p) { n = std::max(n, static_cast<int>(p.sequence) + 1); });
    return n;
  }
  const Vector3 still_{0, 0, 0};
};

TEST_F(ParticleEmitterTest, ABurstEndsAfterItsCountUnlessTheParticlesDieFirst) {
  Register(BurstSource("long", 3, 0.1f, 2.0f) + BurstSource("short", 3, 0.1f, 0.15f, 5.0f));
  // Stages of 2 s outlive the burst: emission ends at (3 - 1) x 0.1.
  CParticleEmitter burst(Template("long"), false);
  EXPECT_EQ(burst.emissionEnd, 0.2f);
  std::vector<int> counts;
  for (int i = 0; i < 10; ++i) {
    burst.Update(At(0, 0, 0), still_, nullptr, 0.1f, false);
    counts.push_back(burst.Count());
  }
  // Strict comparison: nothing on the first step, the first particle on the
  // second; three in all.
  EXPECT_EQ(counts[0], 0);
  EXPECT_EQ(counts[1], 1);
  EXPECT_EQ(counts.back(), 3);
  EXPECT_EQ(Emitted(burst), 3);
  // Stages of 0.15 s die before the burst is complete: the emission
  // duration holds.
  CParticleEmitter stream(Template("short"), false);
  EXPECT_EQ(stream.emissionEnd, 5.0f);
}

TEST_F(ParticleEmitterTest, ALimitOfZeroNeverLetsAParticleOut) {
  Register(BurstSource("none", 0.5f, 0.01f, 1.0f));
  CParticleEmitter e(Template("none"), false);
  // (Its burst ends before it starts: (0.5 - 1) x period is below 0.)
  for (int i = 0; i < 20; ++i) e.Update(At(0, 0, 0), still_, nullptr, 0.05f, false);
  EXPECT_EQ(e.Count(), 0);
  EXPECT_EQ(e.Limit(), 0);
}

TEST_F(ParticleEmitterTest, StagesLastAtLeastOneHundredthAndSlowSpinNeverTurns) {
  Register("template z\n period 1\n stage\n  duration 0 0\n stage\n  duration 1 0\n");
  CParticleEmitter e(Template("z"), false);
  CParticle p;
  ASSERT_TRUE(e.StepParticle(p, 0.005f));
  EXPECT_EQ(p.stage, 0);
  EXPECT_EQ(p.timeLeft, 0.01f);
  // A stage shorter than the step takes the whole step; the next step
  // enters the next stage.
  p.timeLeft = 0.01f;
  ASSERT_TRUE(e.StepParticle(p, 0.033f));
  EXPECT_EQ(p.stage, 1);
  // Spin: 100/4096 turn per second over 5 ms is below one step.
  const struct {
    int32_t spin;
    float seconds;
    uint16_t angle;
  } spins[] = {
      {100, 0.005f, 7}, {-100, 0.005f, 7}, {4096, 0.25f, 7 + 1024}, {-4096, 0.25f, 7 - 1024 + 65536}};
  for (const auto& c : spins) {
    CParticle q;
    q.angle = 7;
    q.spin = c.spin;
    q.stage = 1;
    q.timeLeft = 10.0f;
    ASSERT_TRUE(e.StepParticle(q, c.seconds));
    EXPECT_EQ(q.angle, c.angle) << c.spin;
  }
  // Past the last stage the particle ends.
  p.timeLeft = 0.0f;
  EXPECT_FALSE(e.StepParticle(p, 0.033f));
}

TEST_F(ParticleEmitterTest, TheGroundPlaneStopsAFallingParticleJustAboveIt) {
  Register(
      "template rain\n count 1 0\n period 0.01\n speed 3 0\n direction 0 -1 0 0 0 0\n size 0.1 0\n"
      " stage\n  duration 5 0\n");
  CParticleEmitter e(Template("rain"), false);
  e.collisionMode = 1;
  const Matrix44 start = At(1, 0.1f, 2);
  // Steps of 0.02 s: the burst of one particle comes on the first step
  // whose time exceeds the period.
  int steps = 0;
  while (e.Count() == 0 && steps < 10) {
    e.Update(start, still_, nullptr, 0.02f, false);
    ++steps;
  }
  ASSERT_EQ(e.Count(), 1);
  bool landed = false;
  for (int i = 0; i < 10 && !landed; ++i) {
    CParticle before;
    e.ForEachParticle([&](const CParticle& p) { before = p; });
    e.Update(start, still_, nullptr, 0.02f, false);
    e.ForEachParticle([&](const CParticle& p) {
      if (p.position.y < 0.01f) {
        landed = true;
        EXPECT_NEAR(p.position.y, 0.001f, 1e-6f);
        EXPECT_EQ(p.position.x, 1.0f);
        // The correction carries it back to its old height next step.
        EXPECT_NEAR(p.displacement.y, before.position.y - p.position.y, 1e-6f);
      }
    });
  }
  EXPECT_TRUE(landed);
}

TEST_F(ParticleEmitterTest, ParticlesAtOnePointUnderSeparationStayFinite) {
  Register("template heap\n count 8 0\n period 0.001\n size 1 0\n stage\n  duration 5 0\n");
  CParticleEmitter e(Template("heap"), false);
  e.separation = 1.0f;
  for (int i = 0; i < 5; ++i) e.Update(At(0, 0, 0), still_, nullptr, 0.01f, false);
  ASSERT_EQ(e.Count(), 8);
  e.ForEachParticle([](const CParticle& p) {
    EXPECT_TRUE(std::isfinite(p.position.x) && std::isfinite(p.position.y) && std::isfinite(p.position.z));
  });
}

TEST_F(ParticleEmitterTest, ThePoolsHoldTheirCapacityAndTakeListsBackInOneStep) {
  CParticlePool& pool = CParticlePool::Effects();
  std::vector<uint32_t> taken;
  for (uint32_t i = 0; i < CParticlePool::kEffectCapacity; ++i) taken.push_back(pool.Take());
  EXPECT_EQ(pool.Used(), 1024u);
  EXPECT_EQ(pool.Take(), kNoParticle);  // the 1,025th
  for (uint32_t i = 0; i + 1 < taken.size(); ++i) pool.At(taken[i]).next = taken[i + 1];
  pool.GiveList(taken.front(), taken.back(), static_cast<uint32_t>(taken.size()));
  EXPECT_EQ(pool.Used(), 0u);
  EXPECT_NE(pool.Take(), kNoParticle);
  CParticlePool::Replicated();
  EXPECT_EQ(CParticlePool::Replicated().Capacity(), 512u);
  pool.ResetAll();
  EXPECT_EQ(pool.Used(), 0u);
  EXPECT_EQ(pool.Capacity(), 1024u);
}

TEST_F(ParticleEmitterTest, AnEmitterGivesItsParticlesBackAndAFullPoolSkipsEmission) {
  Register(BurstSource("many", 2000, 0.0001f, 5.0f));
  {
    CParticleEmitter a(Template("many"), false);
    a.Update(At(0, 0, 0), still_, nullptr, 0.2f, false);
    EXPECT_EQ(a.Count(), 1024);
    EXPECT_EQ(CParticlePool::Effects().Used(), 1024u);
    // The pool is full: the clock moves on, nothing is emitted.
    const float clock = a.clock;
    a.Update(At(0, 0, 0), still_, nullptr, 0.1f, false);
    EXPECT_EQ(a.Count(), 1024);
    EXPECT_GT(a.clock, clock);
  }
  EXPECT_EQ(CParticlePool::Effects().Used(), 0u);
}

TEST_F(ParticleEmitterTest, EachKindOfEmitterDrawsFromItsOwnGenerator) {
  Register(BurstSource("b", 5, 0.05f, 1.0f));
  for (bool replicated : {false, true}) {
    SCOPED_TRACE(replicated);
    const CGameRandom::RecordingWords before = CGameRandom::Get().GetRecordingWords();
    CParticleEmitter e(Template("b"), replicated);
    for (int i = 0; i < 10; ++i) e.Update(At(0, 0, 0), still_, nullptr, 0.05f, false);
    EXPECT_GT(e.Count(), 0);
    for (int g = 1; g <= 8; ++g) {
      const bool moved = CGameRandom::Get().Generator(g).GetState() != [&] {
        CGameRandom copy;
        copy.SetRecordingWords(before);
        return copy.Generator(g).GetState();
      }();
      EXPECT_EQ(moved, g == (replicated ? 4 : 7)) << "generator " << g;
    }
  }
}

TEST_F(ParticleEmitterTest, AReducedUpdateLetsNothingOutUnlessTheEmitterIsReplicated) {
  Register(BurstSource("b", 10, 0.05f, 1.0f));
  CParticleEmitter plain(Template("b"), false);
  CParticleEmitter replicated(Template("b"), true);
  for (int i = 0; i < 4; ++i) {
    plain.Update(At(0, 0, 0), still_, nullptr, 0.1f, true);
    replicated.Update(At(0, 0, 0), still_, nullptr, 0.1f, true);
  }
  EXPECT_EQ(plain.Count(), 0);
  EXPECT_GT(plain.clock, 0.2f);  // the clock went on: no catch-up later
  EXPECT_GT(replicated.Count(), 0);
}

TEST_F(ParticleEmitterTest, AStoppedEmitterWithoutParticlesIsFinished) {
  Register(BurstSource("b", 10, 0.05f, 1.0f, 100.0f));
  CParticleEmitter e(Template("b"), false);
  e.StopChain();
  EXPECT_FALSE(e.Update(At(0, 0, 0), still_, nullptr, 0.1f, false));
}

// A stop after some seconds ends emission that far past the emitter's own
// clock, never later than it would end anyway; none (or a bad value) stops
// at once. Particles already out live on.
TEST_F(ParticleEmitterTest, ATimedStopEndsEmissionThatFarPastTheClock) {
  Register(BurstSource("b", 100, 0.01f, 0.5f, 5.0f));
  struct Case {
    float seconds;
    float end;  // past the clock; < 0: stopped at once
  };
  const Case cases[] = {{0.1f, 0.1f}, {1.0f, 1.0f}, {10.0f, 5.0f}, {0.0f, -1.0f}, {-1.0f, -1.0f},
                        {std::nanf(""), -1.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seconds);
    CParticleEmitter e(Template("b"), false);
    e.Update(At(0, 0, 0), still_, nullptr, 0.05f, false);
    const float clock = e.clock;
    ASSERT_FLOAT_EQ(e.emissionEnd, 5.0f);
    e.StopChainAfter(c.seconds);
    if (c.end < 0.0f) {
      EXPECT_TRUE(e.stopped);
      continue;
    }
    EXPECT_FALSE(e.stopped);
    EXPECT_FLOAT_EQ(e.emissionEnd, std::min(5.0f, clock + c.seconds));
  }
  // The short burst: a tenth of a second more of particles, then no more,
  // and those out go on living.
  CParticleEmitter e(Template("b"), false);
  e.Update(At(0, 0, 0), still_, nullptr, 0.05f, false);
  e.StopChainAfter(0.1f);
  for (int i = 0; i < 3; ++i) e.Update(At(0, 0, 0), still_, nullptr, 0.05f, false);
  const int32_t out = e.Count();
  EXPECT_GT(out, 0);
  e.Update(At(0, 0, 0), still_, nullptr, 0.05f, false);
  EXPECT_EQ(e.Count(), out);
}

TEST_F(ParticleEmitterTest, TheSavedStateReadsBackExactly) {
  Register(
      "template smoke\n count 12 0\n period 0.05\n duration 3\n size 1 0.5\n angle 0 1\n spin 0.1 0.2\n"
      " speed 1 0.5\n direction -1 0 -1 2 1 2\n colour 200 200 200 255 10 10 10 0\n"
      " stage\n  mode 1\n  duration 1 0.5\n  colour 100 100 100 0 0 0 0 0\n  size 3 1\n"
      "  acceleration 0 1 0 0 1 0\n");
  CParticleEmitter a(Template("smoke"), true);
  a.collisionMode = 1;
  a.separation = 0.5f;
  a.inheritShare = 0.25f;
  for (int i = 0; i < 12; ++i) a.Update(At(1, 2, 3), Vector3{0.5f, 0, 0}, nullptr, 0.033333335f, false);
  ASSERT_GT(a.Count(), 3);
  CBitBuffer stream(4096);
  a.Write(stream);
  stream.SetPosition(0);
  CParticleEmitter b(Template("smoke"), true);
  ASSERT_TRUE(b.Read(stream));
  EXPECT_EQ(b.forceMask, 0xFFu);  // eight bits of the mask
  EXPECT_EQ(b.collisionMode, 1);
  EXPECT_EQ(b.separation, 0.5f);
  EXPECT_EQ(b.clock, a.clock);
  EXPECT_EQ(b.carry, a.carry);
  EXPECT_EQ(b.emissionEnd, a.emissionEnd);
  EXPECT_EQ(b.Limit(), a.Limit());
  ASSERT_EQ(b.Count(), a.Count());
  std::vector<CParticle> pa, pb;
  a.ForEachParticle([&](const CParticle& p) { pa.push_back(p); });
  b.ForEachParticle([&](const CParticle& p) { pb.push_back(p); });
  bool fading = false;
  for (size_t i = 0; i < pa.size(); ++i) {
    pa[i].next = pb[i].next = 0;
    EXPECT_EQ(std::memcmp(&pa[i], &pb[i], sizeof(CParticle)), 0) << i;
    fading = fading || pb[i].colourRates[3] < 0.0f;
  }
  EXPECT_TRUE(fading);  // negative colour rates keep their sign
  // The two step on alike.
  for (int i = 0; i < 30; ++i) {
    a.Update(At(1, 2, 3), Vector3{0, 0, 0}, nullptr, 0.033333335f, false);
    b.Update(At(1, 2, 3), Vector3{0, 0, 0}, nullptr, 0.033333335f, false);
  }
  ASSERT_EQ(a.Count(), b.Count());
}

TEST_F(ParticleEmitterTest, AReadThatDoesNotFitIsRefused) {
  Register(BurstSource("b", 40, 0.01f, 5.0f));
  CParticleEmitter a(Template("b"), true);
  for (int i = 0; i < 10; ++i) a.Update(At(0, 0, 0), still_, nullptr, 0.05f, false);
  ASSERT_EQ(a.Count(), 40);
  CBitBuffer stream(8192);
  a.Write(stream);
  const uint32_t written = stream.GetPosition();
  // Cut short: refused, whatever was taken goes back with the emitter.
  {
    std::vector<uint8_t> bytes(stream.Data(), stream.Data() + (written / 8) / 2);
    CBitBuffer shortStream(bytes.data(), bytes.size(), false);
    CParticleEmitter b(Template("b"), true);
    EXPECT_FALSE(b.Read(shortStream));
  }
  // The replicated pool too full for the particles: refused.
  std::vector<uint32_t> held;
  while (CParticlePool::Replicated().Free() > 20) held.push_back(CParticlePool::Replicated().Take());
  stream.SetPosition(0);
  CParticleEmitter c(Template("b"), true);
  EXPECT_FALSE(c.Read(stream));
  EXPECT_EQ(c.Count(), 0);
}

}  // namespace
