// Corpses and gore chunks. The corpse list on its own: the budget of
// fifteen, the five-minute timer and the rule item that keeps a corpse. The
// chunk prop on the sample level "outpost": each burst its own prop in its
// own collision group, the chunks scattered by the particle generator, and a
// record that is burst again lets go of its old prop first.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/level/sample_level_log_test.h"
#include "app/world_snapshot.h"
#include "core/serial/bit_buffer.h"
#include "foundation/class_table.h"
#include "core/text/crc_string.h"
#include "core/time/game_random.h"
#include "effects/ambient/ambient_wind.h"
#include "effects/ambient/wind_source.h"
#include "effects/impacts/corpse.h"
#include "effects/impacts/gore.h"
#include "effects/impacts/impact_manager.h"
#include "effects/particles/particle_effect_manager.h"
#include "physics/physics_body.h"
#include "physics/physics_manager.h"
#include "physics/presentation_group.h"
#include "render/scene_node.h"
#include "script/npc/game_mode_registry.h"
#include "script/script_manager.h"
#include "world/flag.h"
#include "world/game_object.h"
#include "world/mode_object.h"
#include "world/world_services.h"

namespace {

CGameModeRegistry& Registry() { return CScriptManager::Get().GameModeRegistry(); }

// A loose flag at the point.
CFlag* AddFlag(const Vector3& at) {
  auto* flag = static_cast<CFlag*>(Registry().CreateObject(kModeFlag));
  flag->SetPosition(at);
  return flag;
}

class CorpseListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CCorpse::RemoveAll();
    Registry().Reset();
  }
  void TearDown() override {
    CCorpse::RemoveAll();
    Registry().Reset();
    // A gib's burst starts a particle effect; the level's end releases it.
    CParticleEffectManager::Get().Reset();
  }
  static CCorpse* AddCorpse(uint32_t id, const Vector3& at) {
    auto* corpse = new CCorpse(id, at, nullptr);
    CCorpse::Add(corpse);
    return corpse;
  }
  static std::vector<uint32_t> Ids() {
    std::vector<uint32_t> ids;
    for (CCorpse* corpse : CCorpse::List()) ids.push_back(corpse->id);
    return ids;
  }
};

TEST_F(CorpseListTest, ASixteenthCorpseTakesTheOldestAtTheNextFrameWithItsTimerRunning) {
  for (uint32_t id = 1; id <= 16; ++id) AddCorpse(id, Vector3{static_cast<float>(id), 0.0f, 0.0f});
  EXPECT_EQ(CCorpse::List().Count(), 16);
  CCorpse::UpdateAll(0.033f);
  ASSERT_EQ(CCorpse::List().Count(), 15);
  EXPECT_EQ(Ids().front(), 2u);
  EXPECT_EQ(Ids().back(), 16u);
  // The ones kept aged by the frame.
  EXPECT_FLOAT_EQ(CCorpse::List().Head()->value->timer, CCorpse::kLifetime - 0.033f);
}

TEST_F(CorpseListTest, ACorpseWhoseTimerRunsOutGoesUnlessALooseFlagLiesWithinTwoAndAHalf) {
  struct Case {
    const char* what;
    bool has_item;
    float distance;
    uint8_t active;
    uint32_t carrier;
    bool kept;
  };
  const Case cases[] = {
      {"no flag", false, 0.0f, 1, 0, false},
      {"a loose flag at 2.4", true, 2.4f, 1, 0, true},
      {"a loose flag at 2.6", true, 2.6f, 1, 0, false},
      {"a held flag at 2.4", true, 2.4f, 1, 77, false},
      {"a disabled flag at 2.4", true, 2.4f, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CCorpse::RemoveAll();
    Registry().Reset();
    const Vector3 at{5.0f, 0.0f, -3.0f};
    CCorpse* corpse = AddCorpse(1, at);
    if (c.has_item) {
      CFlag* flag = AddFlag(Vector3{at.x + c.distance, at.y, at.z});
      flag->enabled = c.active;
      if (c.carrier != 0) flag->SetHolder(AsContainer(Registry().CreateObject(kModeContainer)));
    }
    EXPECT_EQ(CCorpse::IsHeld(*corpse), c.kept);
    // Not yet run out: every corpse stays.
    CCorpse::UpdateAll(CCorpse::kLifetime - 1.0f);
    ASSERT_EQ(CCorpse::List().Count(), 1);
    CCorpse::UpdateAll(1.0f);
    EXPECT_EQ(CCorpse::List().Count(), c.kept ? 1 : 0);
  }
}

TEST_F(CorpseListTest, AHeldCorpseGoesInTheFirstFrameAfterItsItemIsCarriedAway) {
  const Vector3 at{0.0f, 0.0f, 0.0f};
  AddCorpse(1, at);
  CFlag* flag = AddFlag(Vector3{2.4f, 0.0f, 0.0f});
  CCorpse::UpdateAll(CCorpse::kLifetime + 10.0f);
  ASSERT_EQ(CCorpse::List().Count(), 1);
  flag->SetHolder(AsContainer(Registry().CreateObject(kModeContainer)));
  CCorpse::UpdateAll(0.033f);
  EXPECT_EQ(CCorpse::List().Count(), 0);
}

TEST_F(CorpseListTest, AnExplosionGibsTheCorpsesWithinItsReachThatNothingHolds) {
  AddCorpse(1, Vector3{1.0f, 0.0f, 0.0f});
  AddCorpse(2, Vector3{10.0f, 0.0f, 0.0f});
  AddCorpse(3, Vector3{0.0f, 0.0f, 2.0f});
  AddFlag(Vector3{0.0f, 0.0f, 3.0f});  // beside corpse 3
  const uint32_t bursts = CGoreChunks::bursts;
  EXPECT_EQ(GibCorpsesNear(Vector3{0.0f, 0.0f, 0.0f}, 4.5f), 1);
  EXPECT_EQ(Ids(), (std::vector<uint32_t>{2, 3}));
  EXPECT_EQ(CGoreChunks::bursts, bursts + 1);
  // The burst's record is the impact manager's until its timer runs out.
  ASSERT_GT(CImpactManager::Get().body_parts.Count(), 0);
  EXPECT_FLOAT_EQ(CImpactManager::Get().body_parts.Tail()->value->seconds, CGoreChunks::kLifetime);
  CImpactManager::Get().Teardown();
}

class GoreChunkTest : public SampleLevelLogTest {
 protected:
  static VornBaseNode* Chunks(VornObject* prop) {
    return prop != nullptr ? prop->FindChildByNameHash(CrcString(0, CGoreChunks::kTemplate)) : nullptr;
  }
  static std::vector<CPhysicsBody*> Bodies(VornObject* prop) {
    std::vector<CPhysicsBody*> bodies;
    VornBaseNode* chunks = Chunks(prop);
    if (chunks == nullptr) return bodies;
    for (VornBaseNode* c = chunks->FirstChild(); c != nullptr; c = c->NextSibling())
      if (CGameObject* chunk = CGameObject::FromNode(c); chunk != nullptr && chunk->GetBody() != nullptr)
        bodies.push_back(chunk->GetBody());
    return bodies;
  }
};

TEST_F(GoreChunkTest, EachBurstThrowsItsOwnChunksInItsOwnGroupFromTheParticleGenerator) {
  StartUp();
  EnterGame("outpost");
  CGameRandom& random = CGameRandom::Get();
  const CRandom play = random.Generator(CGameRandom::kPlay);
  CRandom particles = random.Generator(CGameRandom::kParticles);
  const uint32_t highest_id = CSerializable::HighestId();
  CPhysicsManager& physics = CPhysicsManager::Get();
  const uint16_t next_body_id = physics.NextBodyId();
  const uint16_t game_group = physics.TakeSystemGroup();
  const Vector3 at{-30.0f, 0.0f, 20.0f};
  GoreRecord first, second;
  CGoreChunks::Burst(first, at);
  CGoreChunks::Burst(second, at);
  ASSERT_NE(first.prop, nullptr) << "the outpost carries \"" << CGoreChunks::kTemplate << "\"";
  ASSERT_NE(second.prop, nullptr);
  EXPECT_NE(first.prop, second.prop);
  EXPECT_FLOAT_EQ(first.seconds, CGoreChunks::kLifetime);
  ASSERT_NE(Chunks(first.prop), nullptr);
  ASSERT_NE(CPhysicsManager::Get().FindTemplate(CrcString(0, CGoreChunks::kTemplate)), nullptr);
  ASSERT_NE(CGameObject::FromNode(Chunks(first.prop)->FirstChild()), nullptr);
  const std::vector<CPhysicsBody*> a = Bodies(first.prop), b = Bodies(second.prop);
  ASSERT_EQ(a.size(), 2u);
  ASSERT_EQ(b.size(), 2u);
  // Groups g and g + 1 of the seen-only range; each chunk on layer 10 of
  // its burst's group. The game's groups and body ids go on as before.
  const uint32_t g = a[0]->GetCollisionFilterInfo() >> 16;
  EXPECT_EQ(g, kFirstPresentationGroup);
  EXPECT_EQ(physics.TakeSystemGroup(), game_group + 1);
  EXPECT_EQ(physics.NextBodyId(), next_body_id);
  for (CPhysicsBody* body : a) EXPECT_EQ(body->GetCollisionFilterInfo(), (g << 16) + 10);
  for (CPhysicsBody* body : b) EXPECT_EQ(body->GetCollisionFilterInfo(), ((g + 1) << 16) + 10);
  // The instance 0.2 above the point; each chunk shown, within 1 m of it
  // at the offsets the particle generator drew.
  EXPECT_FLOAT_EQ(first.prop->Local().m[13], 0.2f);
  for (VornBaseNode* c = Chunks(first.prop)->FirstChild(); c != nullptr; c = c->NextSibling()) {
    auto* chunk = static_cast<VornObject*>(c);
    EXPECT_EQ(chunk->flags & VornObject::kFlagHidden, 0u);
    EXPECT_FLOAT_EQ(chunk->Local().m[12], 2.0f * particles.NextFloat() - 1.0f);
    EXPECT_FLOAT_EQ(chunk->Local().m[14], 2.0f * particles.NextFloat() - 1.0f);
  }
  // Gore is presentation: the play generator and the object ids are untouched.
  CRandom play_now = random.Generator(CGameRandom::kPlay);
  CRandom play_before = play;
  EXPECT_EQ(play_now.NextU32(), play_before.NextU32());
  EXPECT_EQ(CSerializable::HighestId(), highest_id);
  // Bursting a record again replaces its prop: the old chunks leave the
  // physics world first.
  ASSERT_TRUE(a[0]->IsInWorld());
  for (CPhysicsBody* body : a) body->AddReference();
  VornObject* old = first.prop;
  CGoreChunks::Spawn(first, at);
  EXPECT_NE(first.prop, nullptr);
  EXPECT_NE(first.prop, old);
  for (CPhysicsBody* body : a) {
    EXPECT_FALSE(body->IsInWorld());
    EXPECT_EQ(body->GetOwner(), nullptr);
    body->RemoveReference();
  }
  ReleaseGoreProp(first);
  ReleaseGoreProp(second);
  EXPECT_EQ(first.prop, nullptr);
  ReturnToShell();
  Quit();
}

// A burst's body parts lie for two minutes: the record holds its prop while
// its 120 s run down to 0 and goes at the first update beyond.
TEST_F(GoreChunkTest, BodyPartsLieForTwoMinutesAndGoAtTheFirstUpdateBeyond) {
  StartUp();
  EnterGame("outpost");
  CImpactManager& impacts = CImpactManager::Get();
  const int32_t before = impacts.body_parts.Count();
  impacts.SpawnBodyParts(Vector3{-30.0f, 0.0f, 20.0f});
  ASSERT_EQ(impacts.body_parts.Count(), before + 1);
  ASSERT_NE(impacts.body_parts.Tail()->value->prop, nullptr)
      << "the outpost carries \"" << CGoreChunks::kTemplate << "\"";
  EXPECT_EQ(impacts.body_parts.Tail()->value->seconds, 120.0f);
  struct Step {
    float seconds;
    bool kept;
  };
  const Step steps[] = {{60.0f, true}, {59.5f, true}, {0.5f, true}, {0.1f, false}};
  float total = 0.0f;
  for (const Step& step : steps) {
    total += step.seconds;
    SCOPED_TRACE(testing::Message() << total << " s");
    impacts.UpdateEnvironment(step.seconds);
    EXPECT_EQ(impacts.body_parts.Count(), before + (step.kept ? 1 : 0));
  }
  ReturnToShell();
  Quit();
}

// A level left while a corpse lies in it, a blast's body parts fly and an
// aircraft's wake blows leaves none of them for the engine heap's reset: the
// level's end empties the corpse list, the body-part records and the wind
// sources, and the level comes back clean after the front end.
TEST_F(GoreChunkTest, ALevelLeftWithACorpseBodyPartsAndAWakeAliveLeavesNothingForTheHeapReset) {
  const uint8_t gore_kept = WorldGoreEnabled;
  WorldGoreEnabled = 1;
  StartUp();
  EnterGame("outpost");
  // A soldier shot dead is retired as a corpse once his body has settled.
  ASSERT_TRUE(ExecuteConsoleCommand("AI.Health soldier_b 4"));
  for (int i = 0; i < 400 && CCorpse::List().Count() == 0; ++i) Frame(33);
  ASSERT_EQ(CCorpse::List().Count(), 1) << LogText();
  // A grenade beside the soldier at (10, 0, 8) kills him and blows his body
  // apart.
  ASSERT_TRUE(ExecuteConsoleCommand("Effects.Explode 0 11 0.2 7"));
  for (int i = 0; i < 5; ++i) Frame(33);
  ASSERT_GT(CImpactManager::Get().body_parts.Count(), 0) << LogText();
  // The wake an aircraft leaves over the yard.
  ASSERT_NE(CAmbientWind::AddWindSource(CParticleEffectManager::Get(), Vector3{0.0f, 20.0f, 0.0f},
                                        Vector3{0.0f, 19.0f, 0.0f}, 8.0f),
            nullptr);
  Frame(33);
  EXPECT_GE(CWindSource::LiveSources(), 2u) << "the level wind and the wake";
  ReturnToShell();
  EXPECT_EQ(CCorpse::List().Count(), 0);
  EXPECT_EQ(CImpactManager::Get().body_parts.Count(), 0);
  EXPECT_EQ(CWindSource::LiveSources(), 0u);
  EXPECT_FALSE(Logged("engine heap reset with")) << LogText();
  // The level again, and out again: nothing carried over.
  EnterGame("outpost");
  for (int i = 0; i < 5; ++i) Frame(33);
  EXPECT_EQ(CCorpse::List().Count(), 0);
  EXPECT_EQ(CImpactManager::Get().body_parts.Count(), 0);
  ReturnToShell();
  EXPECT_FALSE(Logged("engine heap reset with")) << LogText();
  WorldGoreEnabled = gore_kept;
  Quit();
}

// The seen-only groups run through their range and start it again; a new
// level starts them afresh.
TEST(PresentationGroupTest, GroupsCycleWithinTheirOwnRange) {
  ResetPresentationGroups();
  uint16_t last = 0;
  for (int i = 0; i < 0x1000; ++i) {
    last = TakePresentationGroup();
    ASSERT_GE(last, kFirstPresentationGroup);
  }
  EXPECT_EQ(TakePresentationGroup(), kFirstPresentationGroup);
  EXPECT_EQ(static_cast<uint16_t>(last - 0x0FFF), kFirstPresentationGroup);
}

// Gore is presentation: the world saved before a burst and the world saved
// with the burst's chunks flying save the same bytes.
TEST_F(GoreChunkTest, AWorldWithGoreChunksSavesTheBytesOfOneWithout) {
  StartUp();
  EnterGame("outpost");
  for (int i = 0; i < 5; ++i) Frame(33);
  const auto save = [](std::vector<uint8_t>& bytes) {
    bytes.assign(512 * 1024, 0);
    CBitBuffer buffer(bytes.data(), bytes.size(), false);
    const bool saved = SaveWorldSnapshot(buffer, CClassTable::Get());
    bytes.resize((buffer.GetPosition() + 7) / 8);
    return saved;
  };
  std::vector<uint8_t> without, with;
  ASSERT_TRUE(save(without));
  GoreRecord record;
  CGoreChunks::Burst(record, Vector3{-30.0f, 0.0f, 20.0f});
  ASSERT_NE(record.prop, nullptr);
  ASSERT_FALSE(Bodies(record.prop).empty());
  ASSERT_TRUE(save(with));
  EXPECT_GT(without.size(), 64u);
  EXPECT_TRUE(with == without) << "sizes " << with.size() << " and " << without.size();
  ReleaseGoreProp(record);
  ReturnToShell();
  Quit();
}

}  // namespace
