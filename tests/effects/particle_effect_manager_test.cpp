// Particle effects and their manager: spawning, batches, the depth key, the
// round robin of bounds refreshes, the orphan rule, the pre-run of placed
// effects, smoke blocking segments, the snapshot share and the teardown.
#include "effects/particles/particle_effect_manager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "core/debug/log.h"
#include "core/serial/bit_buffer.h"
#include "core/text/crc_string.h"
#include "effects/particle_test_support.h"
#include "effects/particles/particle_effect.h"
#include "effects/particles/particle_emitter.h"
#include "effects/particles/particle_pool.h"
#include "effects/particles/particle_template.h"

namespace {

// Each test registers template text, spawns effects by the template's hashed name and steps the
// manager with Update. Templates must be registered before a spawn, because the spawn looks them
// up by id. The manager keeps spawned, replicated and placed effects in separate lists, and the
// tests check how the rules differ between them.
class ParticleEffectManagerTest : public ParticleTest {
 protected:
  // Get() hands out one shared manager, so a test sets the state its counts depend on, such as the
  // bounds index, instead of relying on a fresh object.
  CParticleEffectManager& manager_ = CParticleEffectManager::Get();
  // Turns a template or node name into the hash used as its id, so tests can write names where the
  // manager takes ids.
  static uint32_t Id(const char* name) { return CrcString(0, name); }
  // An endless stream (its particles die before a burst of 20 would be
  // out, so the emission duration of 1000 s holds) of big still particles.
  static std::string Cloud() {
    // The first duration is how long the emitter runs, the one under stage how long a particle
    // lives: 1000 s against 5 s. With a particle every 0.5 s, about ten are alive once the stream
    // has settled.
    return "template cloud\n count 20 0\n period 0.5\n duration 1000\n size 2 0\n offset -1 0 0 2 0 0\n"
           " texture default\n stage\n  duration 5 0\n  size 2 0\n";
  }
};

// Sprite emitters are listed in the reverse of the template chain, and only neighbours in that
// list with the same renderer are joined. C and A share texture one, but B stands between them, so
// they stay in separate batches.
TEST_F(ParticleEffectManagerTest, SpriteEmittersBatchInReverseOrderOfTheirRenderers) {
  // A (texture one), B (texture two), C (texture one), then a model emitter.
  Register(
      "template a\n period 1\n texture one\n next b\n"
      "template b\n period 1\n texture two\n next c\n"
      "template c\n period 1\n texture one\n next d\n"
      "template d\n period 1\n model crate\n"
      "template e\n period 1\n texture one\n next f\n"
      "template f\n period 1\n texture one\n");
  CParticleEffect* abc = manager_.SpawnEffectAt(Id("a"), Vector3{0, 0, 0});
  ASSERT_EQ(abc->Emitters().size(), 4u);
  ASSERT_EQ(abc->SpriteEmitters().size(), 3u);
  EXPECT_EQ(abc->SpriteEmitters()[0]->Template()->id, Id("c"));
  EXPECT_EQ(abc->SpriteEmitters()[2]->Template()->id, Id("a"));
  ASSERT_EQ(abc->Batches().size(), 3u);  // C, B, A
  for (const CParticleBatch& batch : abc->Batches()) EXPECT_EQ(batch.emitterCount, 1);
  // The model emitter d is the fourth in Emitters() but takes no part in the sprite batches.
  EXPECT_EQ(abc->MeshEmitters().size(), 1u);
  CParticleEffect* ef = manager_.SpawnEffectAt(Id("e"), Vector3{0, 0, 0});
  ASSERT_EQ(ef->Batches().size(), 1u);  // two with one renderer share a batch
  EXPECT_EQ(ef->Batches()[0].emitterCount, 2);
}

// The listed keys fit (1 - z) * 2^32 held between 0 and 0x80000000: z = 0.75 leaves 0.25, which is
// 0x40000000, and z = 0.5 already reaches the cap. A smaller z therefore never gives a smaller
// key.
TEST_F(ParticleEffectManagerTest, TheDepthKeySaturatesAndNaNGivesZero) {
  const struct {
    float z;
    uint32_t key;
  } cases[] = {{0.75f, 0x40000000u},
               {0.5f, 0x80000000u},
               {-3.0f, 0x80000000u},
               {1.0f, 0u},
               {2.0f, 0u},
               {std::numeric_limits<float>::quiet_NaN(), 0u},
               {std::numeric_limits<float>::infinity(), 0u},
               {-std::numeric_limits<float>::infinity(), 0x80000000u}};
  for (const auto& c : cases) EXPECT_EQ(CParticleEffect::DepthKey(c.z), c.key) << c.z;
}

// Spawning never hands back null here: a missing template yields an effect without emitters, which
// sits in the spawned list until the next Update removes it. Callers can use the returned pointer
// without a special case for a bad id.
TEST_F(ParticleEffectManagerTest, AnUnknownTemplateGivesAnEffectThatEndsAtOnce) {
  Register(Cloud());
  CParticleEffect* nothing = manager_.SpawnEffectAt(Id("missing"), Vector3{1, 2, 3});
  ASSERT_NE(nothing, nullptr);
  EXPECT_TRUE(nothing->Emitters().empty());
  EXPECT_EQ(nothing->GetEmissionEnd(), 0.0f);
  ASSERT_EQ(manager_.Spawned().size(), 1u);
  manager_.Update(0.033f);
  EXPECT_TRUE(manager_.Spawned().empty());
}

TEST_F(ParticleEffectManagerTest, BoundsAreRefreshedRoundRobin) {
  Register(Cloud());
  std::vector<CParticleEffect*> effects;
  for (int i = 0; i < 10; ++i) effects.push_back(manager_.SpawnEffectAt(Id("cloud"), Vector3{0, 0, 0}));
  for (CParticleEffect* e : effects) e->AddRef();  // held: they keep emitting
  manager_.SetBoundsIndex(0);
  // Each inner list names the effects refreshed in one Update, starting from index 0. After effect
  // 9 the turn wraps, and that frame takes 0 along with 1 to 5. Across the six frames each effect
  // is refreshed at least once.
  const std::vector<std::vector<int>> expected = {{1, 2, 3, 4, 5}, {6}, {7}, {8}, {9}, {0, 1, 2, 3, 4, 5}};
  for (const std::vector<int>& frame : expected) {
    // A refresh leaves a radius of zero or more, so a negative one still present after Update
    // means the effect was skipped. It has to be set again before each frame, or an earlier
    // refresh would be counted twice.
    for (CParticleEffect* e : effects) e->box.radius = -1.0f;  // untouched marker
    manager_.Update(0.05f);
    std::vector<int> refreshed;
    for (int i = 0; i < 10; ++i)
      if (effects[static_cast<size_t>(i)]->box.radius >= 0.0f) refreshed.push_back(i);
    EXPECT_EQ(refreshed, frame);
  }
  for (CParticleEffect* e : effects) e->Release();
  manager_.Update(0.05f);  // the orphan rule stops them now
  for (const CParticleEffect* e : manager_.Spawned()) {
    for (const CParticleEmitter* em : e->Emitters()) EXPECT_TRUE(em->stopped);
  }
  // An empty list sets the index to 0.
  manager_.Reset();
  // A value other than 0 is set after the Reset, so the 0 read below can only come from Update.
  manager_.SetBoundsIndex(7);
  manager_.Update(0.05f);
  EXPECT_EQ(manager_.BoundsIndex(), 0u);
}

// The three effects differ only in who holds them: nobody, the test, or a parent object together
// with the test. A reference from the parent alone does not keep an endless effect emitting.
TEST_F(ParticleEffectManagerTest, EndlessEffectsThatNobodyHoldsStopEmitting) {
  Register(Cloud());
  manager_.SpawnEffectAt(Id("cloud"), Vector3{0, 0, 0});
  CParticleEffect* held = manager_.SpawnEffectAt(Id("cloud"), Vector3{5, 0, 0});
  held->AddRef();
  auto* parent = new VornObject;
  CParticleEffect* attached = manager_.SpawnEffectAtWithOwner(Id("cloud"), parent, Vector3{0, 1, 0});
  EXPECT_EQ(attached->Parent(), parent);
  attached->AddRef();
  // Held by its parent and by the test: it keeps emitting and follows.
  manager_.Update(0.1f);
  EXPECT_FALSE(held->Emitters()[0]->stopped);
  EXPECT_FALSE(attached->Emitters()[0]->stopped);
  EXPECT_EQ(manager_.Spawned().size(), 2u);  // the loose one stopped at once and ended, particle-less
  // Element 12 is the x translation. The effect sits at local (0, 1, 0), so moving the parent to x
  // = 10 must give it a world x of 10. The parent's world matrix is brought up to date first
  // because the effect's Update follows it.
  parent->Local().m[12] = 10.0f;
  parent->UpdateWorldMatrix(true);
  manager_.Update(0.1f);
  EXPECT_EQ(attached->WorldPosition().x, 10.0f);
  // Only the parent holds it now: that reference does not count.
  attached->Release();
  manager_.Update(0.1f);
  EXPECT_EQ(manager_.Spawned().size(), 1u);
  EXPECT_EQ(manager_.Spawned()[0], held);
  EXPECT_EQ(parent->FirstChild(), nullptr);  // detached as it ended
  held->Release();
  manager_.Reset();
  parent->Release();
}

TEST_F(ParticleEffectManagerTest, PlacedEffectsRunTenSecondsAheadAndAreNeverOrphaned) {
  // The plan holds one flag per step, and 300 steps over ten seconds make each 1/30 s. Only the
  // last flag is set, so the bounds are worked out once, from the final particles.
  const std::vector<bool> plan = CParticleEffectManager::PreRunPlan();
  ASSERT_EQ(plan.size(), 300u);
  for (size_t i = 0; i + 1 < plan.size(); ++i) ASSERT_FALSE(plan[i]) << i;
  EXPECT_TRUE(plan.back());

  Register(Cloud());
  PlacedEffectRecord record;
  record.matrix = Matrix44{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 3, 0, 4, 1}};
  // The node's name and the template's id are separate hashes: the first becomes the effect's
  // NameHash, the second picks the emitters.
  record.nameHash = Id("fire_node");
  record.templateId = Id("cloud");
  record.collisionMode = 1;
  record.separation = 0.5f;
  record.forceScale = 0.25f;
  record.forceMask = 0x3;
  const std::vector<uint8_t> bytes = WritePlacedEffectRecord(record);
  manager_.CreateLevelEffect(bytes.data(), static_cast<uint32_t>(bytes.size()));
  ASSERT_EQ(manager_.Placed().size(), 1u);
  CParticleEffect* fire = manager_.Placed()[0];
  EXPECT_EQ(fire->NameHash(), Id("fire_node"));
  // The test has taken no reference, so both come from the creation of the placed effect.
  EXPECT_EQ(fire->RefCount(), 2);
  const CParticleEmitter* e = fire->Emitters()[0];
  EXPECT_EQ(e->collisionMode, 1);
  EXPECT_EQ(e->separation, 0.5f);
  EXPECT_EQ(e->forceScale, 0.25f);
  EXPECT_EQ(e->forceMask, 0x3u);
  // Ten seconds of history: a particle every half second, each living 5 s.
  EXPECT_GE(e->Count(), 9);
  // Ten particles are expected, 5 s of life at one per 0.5 s; the two limits leave room for one
  // either way at the ends of the run.
  EXPECT_LE(e->Count(), 11);
  EXPECT_GT(e->clock, 9.0f);
  EXPECT_GT(fire->box.radius, 0.0f);  // the last pre-run step refreshed the bounds
  manager_.Update(0.1f);
  // This template is endless and the test holds nothing, which would stop a loose effect in the
  // spawned list; a placed one keeps emitting.
  EXPECT_FALSE(e->stopped);
  // A record shorter than 88 bytes is refused, naming the level file.
  std::vector<std::string> lines;
  SetLogSink([&](LogLevel, const char*, const std::string& text) { lines.push_back(text); });
  manager_.CreateLevelEffect(bytes.data(), 40);
  // The sink captures the local vector by reference, so it must be removed before the test
  // returns.
  SetLogSink(nullptr);
  EXPECT_EQ(manager_.Placed().size(), 1u);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("test level object file: \"PRTC\" chunk of 40 bytes"), std::string::npos)
      << lines[0];
}

TEST_F(ParticleEffectManagerTest, OnlyReplicatedParticlesBlockASegmentStrictly) {
  Register(
      "template puff\n count 1 0\n period 0.01\n size 2 0\n texture default\n stage\n  duration 30 0\n"
      "  size 2 0\n");
  CParticleEffect* spawned = manager_.SpawnEffectAt(Id("puff"), Vector3{0, 0, 0});
  spawned->AddRef();
  for (int i = 0; i < 3; ++i) manager_.Update(0.02f);
  ASSERT_EQ(spawned->CountParticles(), 1);
  // The segment passes through the spawn point, yet the live particle there does not block it,
  // because its effect was not spawned as a replicated one.
  EXPECT_FALSE(manager_.SegmentBlocked(Vector3{-5, 0, 0}, Vector3{5, 0, 0}));
  CParticleEffect* cloud = manager_.SpawnReplicatedEffect(Id("puff"), Vector3{0, 0, 10});
  for (int i = 0; i < 3; ++i) manager_.Update(0.02f);
  ASSERT_EQ(cloud->CountParticles(), 1);
  Vector3 centre{0, 0, 0};
  // The centre is read from the live particle, so the offsets below are measured from where it
  // really is.
  cloud->Emitters()[0]->ForEachParticle([&](const CParticle& p) { centre = p.position; });
  // Radius 1 (half the size): a segment 1 away only touches it.
  const struct {
    float offset;
    bool blocked;
  } cases[] = {{0.0f, true}, {0.5f, true}, {0.999f, true}, {1.0f, false}, {1.5f, false}};
  // The segment runs along x, so its distance from the centre equals the offset. At 0.999 it cuts
  // the sphere, at exactly 1.0 it only touches and is not blocked. The reported direction has unit
  // length although the segment is 10 long.
  for (const auto& c : cases) {
    const Vector3 a{centre.x - 5, centre.y + c.offset, centre.z};
    const Vector3 b{centre.x + 5, centre.y + c.offset, centre.z};
    Vector3 at{0, 0, 0}, along{0, 0, 0};
    EXPECT_EQ(manager_.SegmentBlocked(a, b, &at, &along), c.blocked) << c.offset;
    if (c.blocked) {
      EXPECT_EQ(at.x, centre.x);
      EXPECT_EQ(along.x, 1.0f);
    }
  }
  const Vector4 a{centre.x, centre.y - 5, centre.z, 1}, b{centre.x, centre.y + 5, centre.z, 1};
  Vector4 blocker{0, 0, 0, 0};
  // The Vector4 form is tried with a segment along y instead of x, straight through the same
  // particle.
  EXPECT_TRUE(manager_.SegmentBlocked(&a, &b, &blocker));
  EXPECT_EQ(blocker.z, centre.z);
  spawned->Release();
}

TEST_F(ParticleEffectManagerTest, SpawnAlongBuildsAFrameAroundTheDirection) {
  Register(Cloud());
  // A zero direction cannot be normalised, so the effect falls back to unaligned axes and keeps
  // its position.
  CParticleEffect* flat = manager_.SpawnEffectAlong(Id("cloud"), Vector3{1, 2, 3}, Vector3{0, 0, 0});
  const Matrix44& m = flat->world;
  EXPECT_EQ(m.m[0], 1.0f);
  EXPECT_EQ(m.m[5], 1.0f);
  EXPECT_EQ(m.m[10], 1.0f);
  EXPECT_EQ(m.m[12], 1.0f);
  // The direction has length 2, and the Y row must still come out as the unit vector (0, 0, 1).
  // The two dot products below check that the X and Z rows are perpendicular to it.
  CParticleEffect* along = manager_.SpawnEffectAlong(Id("cloud"), Vector3{0, 0, 0}, Vector3{0, 0, 2});
  const Matrix44& n = along->world;
  EXPECT_EQ(n.m[4], 0.0f);
  EXPECT_EQ(n.m[5], 0.0f);
  EXPECT_EQ(n.m[6], 1.0f);  // Y axis along the direction
  EXPECT_NEAR(n.m[0] * n.m[4] + n.m[1] * n.m[5] + n.m[2] * n.m[6], 0.0f, 1e-6f);
  EXPECT_NEAR(n.m[8] * n.m[4] + n.m[9] * n.m[5] + n.m[10] * n.m[6], 0.0f, 1e-6f);
}

TEST_F(ParticleEffectManagerTest, AnEmptySnapshotShareIsZeroBitsForCloudsWindAndBlasts) {
  CBitBuffer stream(64);
  EXPECT_TRUE(manager_.Serialize(stream, 4));
  // No cloud (1 bit), no level wind (1 bit), no blast wind (8 bits).
  EXPECT_EQ(stream.GetPosition(), 10u);
  EXPECT_EQ(stream.Data()[0], 0);
  // Bits fill each byte from the top, so the ninth and tenth are the two high bits of the second
  // byte.
  EXPECT_EQ(stream.Data()[1] & 0xC0, 0);
  // Pass 4 writes and pass 5 reads; the other passes must succeed without moving the stream.
  for (int pass : {0, 1, 2, 3}) {
    EXPECT_TRUE(manager_.Serialize(stream, pass));
    EXPECT_EQ(stream.GetPosition(), 10u);
  }
  stream.SetPosition(0);
  EXPECT_TRUE(manager_.Serialize(stream, 5));
  EXPECT_TRUE(manager_.Replicated().empty());
}

TEST_F(ParticleEffectManagerTest, CloudsReadBackFromTheSnapshotAndStepOnAlike) {
  const std::string source = Cloud() + "template other\n period 1\n";
  Register(source);
  // Held, as a spent grenade holds its cloud.
  std::vector<CParticleEffect*> held;
  for (float x : {0.0f, 20.0f}) held.push_back(manager_.SpawnReplicatedEffect(Id("cloud"), Vector3{x, 1, 2}));
  for (CParticleEffect* e : held) e->AddRef();
  // Sixty steps of 1/30 s make two seconds, enough for at least three particles in each of the two
  // clouds.
  for (int i = 0; i < 60; ++i) manager_.Update(0.033333335f);
  for (CParticleEffect* e : held) e->Release();
  CBitBuffer stream(32768);
  ASSERT_TRUE(manager_.Serialize(stream, 4));
  const uint32_t written = stream.GetPosition();
  // Copies the particles by value, in list order, so the result outlives the Reset below. The next
  // field is zeroed so that the byte comparison leaves it out.
  auto particles = [&] {
    std::vector<CParticle> all;
    for (const CParticleEffect* e : manager_.Replicated())
      for (const CParticleEmitter* em : e->Emitters())
        em->ForEachParticle([&](const CParticle& p) {
          all.push_back(p);
          all.back().next = 0;
        });
    return all;
  };
  const std::vector<CParticle> before = particles();
  ASSERT_GE(before.size(), 6u);
  const uint32_t generator4 = CGameRandom::Get().Generator(4).GetState();
  manager_.Reset();
  // The snapshot carries template ids, not the templates, so the same text must be registered
  // before the read can rebuild the emitters.
  Register(source);
  stream.SetPosition(0);
  ASSERT_TRUE(manager_.Serialize(stream, 5));
  // The read must end exactly where the write ended, or whatever follows this share in a stream
  // would be read from the wrong bit.
  EXPECT_EQ(stream.GetPosition(), written);
  EXPECT_EQ(CGameRandom::Get().Generator(4).GetState(), generator4);  // nothing redrawn on read
  const std::vector<CParticle> after = particles();
  ASSERT_EQ(after.size(), before.size());
  // The comparison is byte for byte with no tolerance, since any rounding in the stream would make
  // the two sides drift apart as they step on.
  EXPECT_EQ(std::memcmp(after.data(), before.data(), before.size() * sizeof(CParticle)), 0);
  EXPECT_EQ(manager_.Replicated()[1]->WorldPosition().x, 20.0f);

  // Refusals: an unknown template, an emitter count unlike the chain, a
  // share cut short.
  std::vector<uint8_t> bytes(stream.Data(), stream.Data() + (written + 7) / 8);
  // Each attempt starts from an emptied manager with the templates registered again, so one
  // refusal cannot affect the next. Logging is off only during the read, and the previous level is
  // put back.
  auto refused = [&](const std::vector<uint8_t>& data) {
    manager_.Reset();
    Register(source);
    std::vector<uint8_t> copy = data;
    CBitBuffer in(copy.data(), copy.size(), false);
    const LogLevel level = GetLogLevel();
    SetLogLevel(LogLevel::Off);
    const bool read = manager_.Serialize(in, 5);
    SetLogLevel(level);
    return !read;
  };
  // Bits: 1 flag, 8 count, then x, y, z (96), the id (32), the emitter count (8).
  auto patched = [&](uint32_t bit, uint32_t value, uint32_t count) {
    std::vector<uint8_t> copy = bytes;
    CBitBuffer out(copy.data(), copy.size(), false);
    out.SetPosition(bit);
    // The buffer writes straight into the copy's memory, so the returned bytes carry the change
    // while the original snapshot stays intact.
    out.WriteBits(value, count);
    return copy;
  };
  EXPECT_TRUE(refused(patched(9 + 96, Id("missing"), 32)));
  // The emitter count starts at bit 9 + 96 + 32 = 137. The cloud template has no next, so its
  // chain holds one emitter and a count of 2 must be refused.
  EXPECT_TRUE(refused(patched(9 + 96 + 32, 2, 8)));
  EXPECT_TRUE(refused(
      std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() / 2))));
  // The unchanged bytes must be accepted, which shows that the refusals above come from the damage
  // and not from the helper.
  EXPECT_FALSE(refused(bytes));
}

TEST_F(ParticleEffectManagerTest, TheReplicatedListHoldsAtMostTwoHundredFiftyFive) {
  Register("template tiny\n count 1 0\n period 10\n stage\n  duration 100 0\n");
  const LogLevel level = GetLogLevel();
  SetLogLevel(LogLevel::Off);
  for (int i = 0; i < 256; ++i) manager_.SpawnReplicatedEffect(Id("tiny"), Vector3{0, 0, 0});
  SetLogLevel(level);
  // The snapshot stores the number of clouds in 8 bits, so 255 is the most it can carry. The 256th
  // spawn lands in the spawned list as an effect without emitters.
  EXPECT_EQ(manager_.Replicated().size(), 255u);
  ASSERT_EQ(manager_.Spawned().size(), 1u);
  EXPECT_TRUE(manager_.Spawned()[0]->Emitters().empty());
}

TEST_F(ParticleEffectManagerTest, ResetEmptiesHeldEffectsBeforeThePoolsGo) {
  Register(Cloud());
  CParticleEffect* held = manager_.SpawnReplicatedEffect(Id("cloud"), Vector3{0, 0, 0});
  held->AddRef();
  CParticleEffect* trail = manager_.SpawnEffectAt(Id("cloud"), Vector3{0, 0, 0});
  trail->AddRef();
  // Fifteen steps of 0.05 s make 0.75 s, past the 0.5 s period, so both pools have particles in
  // use before the Reset.
  for (int i = 0; i < 15; ++i) manager_.Update(0.05f);
  EXPECT_GT(CParticlePool::Replicated().Used(), 0u);
  EXPECT_GT(CParticlePool::Effects().Used(), 0u);
  manager_.Reset();
  EXPECT_EQ(CParticlePool::Replicated().Used(), 0u);
  EXPECT_EQ(CParticlePool::Effects().Used(), 0u);
  // Reset takes the emitters away even from an effect someone still holds, so no emitter is left
  // pointing at particles of an emptied pool.
  EXPECT_TRUE(held->Emitters().empty());
  manager_.ClearLists();
  // The holders let go after the pools were reset.
  EXPECT_FALSE(held->Update(Matrix44{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}, 0.1f, true));
  // The test's references keep both objects alive past Reset and ClearLists, so these releases
  // come after the pools are emptied and must not need them.
  held->Release();
  trail->Release();
  // Twice is harmless.
  manager_.Reset();
  manager_.Reset();
}

}  // namespace
