// The projectile object, its manager, its flight and detonation, and its
// creators, launches, throws and preview.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "ai/ai_soldier.h"
#include "audio/positional_sound.h"
#include "core/math/matrix_ops.h"
#include "core/serial/bit_buffer.h"
#include "core/serial/object_ref.h"
#include "core/time/game_random.h"
#include "effects/effects_services.h"
#include "effects/impacts/impact_manager.h"
#include "effects/particles/particle_effect_manager.h"
#include "physics/collision_layers.h"
#include "physics/physics_body.h"
#include "physics/physics_manager.h"
#include "platform/physics/kit_world.h"
#include "render/level_render.h"
#include "render/scene_node.h"
#include "rules/score_keeper.h"
#include "script/recent_explosions.h"
#include "world/fixed_box_body.h"
#include "world/core.h"
#include "world/game_object.h"
#include "world/projectile.h"
#include "world/world_services.h"

namespace {

class ProjectileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kept_random_ = CGameRandom::Get();
    CGameRandom::Get().ClearGenerators();
    CPhysicsManager::Get().ShutdownLevel();
    ASSERT_TRUE(CPhysicsManager::Get().InitLevel());
    CProjectileManager::Get().InitLevel();
    ProjectileEffectCounter = 0;
    CSoundSource::ClearCuesPlayed();
    g_smokeLauncher = SmokeLauncherSettings{};
  }
  void TearDown() override {
    // The impacts, smoke and blast lights the shots left go as at a level's
    // end, not into the next test.
    CParticleEffectManager::Get().Reset();
    CLevelRender::Get().ClearLights();
    CImpactManager::Get().Teardown();
    CProjectileManager::Get().Reset();
    for (CProjectile* p : owned_) p->Release();
    RemoveFixedBoxes(bodies_);
    CPhysicsManager::Get().ShutdownLevel();
    CGameRandom::Get() = kept_random_;
    g_smokeLauncher = SmokeLauncherSettings{};
  }
  CProjectile* Make(int32_t kind, const Vector3& at = {0.0f, 0.0f, 0.0f}, bool ghost = false) {
    auto* p = new CProjectile(nullptr, at, 0, kind, ghost, 0);
    owned_.push_back(p);
    return p;
  }
  CPhysicsBody* Box(const Vector3& c, const Vector3& half, uint8_t material) {
    bodies_.push_back(AddFixedBox(c, half, material));
    return bodies_.back();
  }
  static int CuesOf(uint32_t cue) {
    int n = 0;
    for (const CSoundSource::Cue& c : CSoundSource::CuesPlayed()) n += c.cue == cue ? 1 : 0;
    return n;
  }

  CGameRandom kept_random_;
  std::vector<CProjectile*> owned_;
  std::vector<CPhysicsBody*> bodies_;
};

constexpr uint32_t kBounceCue = 0x0C41AD40u;

// --- The object ------------------------------------------------------------

TEST_F(ProjectileTest, AGhostTakesNoIdAndLeavesTheCounterWhereItWas) {
  const uint32_t first = CProjectileManager::Get().nextId;
  EXPECT_EQ(first, 0x524F5551u);
  CProjectile* ghost = Make(kProjectileFragGrenade, {}, true);
  EXPECT_EQ(ghost->id, 0u);
  EXPECT_EQ(ghost->flags, 0xF7u);
  EXPECT_EQ(CProjectileManager::Get().nextId, first);
  CProjectile* real = Make(kProjectileFragGrenade);
  EXPECT_EQ(real->id, first);
  EXPECT_EQ(real->flags, 0xF6u);
  EXPECT_EQ(CProjectileManager::Get().nextId, first + 1);
}

TEST_F(ProjectileTest, RandomSpinDrawsThreeTimesFromGeneratorThree) {
  CProjectile* p = Make(kProjectileNone);
  p->SetRandomSpin(0.0f);
  EXPECT_EQ(p->spin.x, 0.0f);
  EXPECT_EQ(p->spin.z, 0.0f);
  CRandom three(0);
  for (int i = 0; i < 3; ++i) three.NextU32();
  EXPECT_EQ(CGameRandom::Get().Generator(3).GetState(), three.GetState());
  CGameRandom::Get().Generator(3).SetState(0);
  p->SetRandomSpin(1.0f);
  EXPECT_NEAR(p->spin.x, -0.527864f, 1e-5f);
  EXPECT_NEAR(p->spin.y, -0.442866f, 1e-5f);
  EXPECT_NEAR(p->spin.z, 0.639068f, 1e-5f);
}

TEST_F(ProjectileTest, ChecksumAndDanger) {
  CProjectile* p = Make(kProjectileFragGrenade);
  p->id = 7;
  EXPECT_EQ(p->Checksum(), 6u);
  struct Case {
    int32_t kind;
    const char* anchor;  // null: free
    bool dangerous;
  };
  const Case cases[] = {{0, nullptr, false}, {1, nullptr, true}, {2, nullptr, false}, {3, nullptr, true},
                        {4, nullptr, true},  {5, nullptr, true}, {5, "muzzle", false}, {5, "hand", true},
                        {6, nullptr, true},  {7, nullptr, true}, {8, nullptr, true},   {9, nullptr, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    CProjectile* q = Make(c.kind);
    if (c.anchor != nullptr) {
      auto* node = new VornObject;
      node->SetName(c.anchor);
      q->SetAnchorNode(node);
      node->Release();
    }
    EXPECT_EQ(q->IsDangerous(), c.dangerous);
  }
}

TEST_F(ProjectileTest, SavedStateRoundTripsWithAndWithoutABody) {
  for (const bool with_body : {false, true}) {
    SCOPED_TRACE(with_body);
    CProjectile* p = Make(kProjectileRocket, {1.0f, 2.0f, 3.0f});
    p->velocity = {4.0f, -5.0f, 6.0f};
    p->pushOut = {0.25f, 0.0f, -0.25f};
    p->stepRemainder = 0.0125f;
    p->life = 2.5f;
    p->flags |= CProjectile::kFlagDiscard | CProjectile::kFlagHasTarget;
    if (with_body) {
      ASSERT_TRUE(p->CreateRigidBody());
      EXPECT_FALSE(p->CreateRigidBody());  // a second body is refused
      p->body->SetAngularVelocity(kit::Vec3{0.5f, 0.0f, 0.0f});
    }
    CBitBuffer stream(1024);
    p->Serialize(stream, 4);
    // Every field of its own and the bit of a held cloud; a body adds its
    // velocities and transform.
    EXPECT_EQ(stream.GetPosition(), with_body ? 1711u : 1007u);
    ASSERT_TRUE(stream.SetPosition(0));
    CProjectile* q = Make(kProjectileNone);
    q->Serialize(stream, 5);
    EXPECT_EQ(q->id, p->id);
    EXPECT_EQ(q->kind, kProjectileRocket);
    EXPECT_EQ(q->Checksum(), p->Checksum());
    EXPECT_EQ(q->stepRemainder, 0.0125f);
    EXPECT_EQ(q->life, 2.5f);
    // The discard is not saved.
    EXPECT_FALSE(q->Has(CProjectile::kFlagDiscard));
    EXPECT_TRUE(q->Has(CProjectile::kFlagHasTarget));
    EXPECT_EQ(q->body != nullptr, with_body);
    if (with_body) {
      EXPECT_EQ(q->body->GetAngularVelocity().x, 0.5f);
      EXPECT_EQ(q->body->GetLinearVelocity().x, p->body->GetLinearVelocity().x);
    }
  }
}

// --- The manager -----------------------------------------------------------

TEST_F(ProjectileTest, ManagerChecksumsFindsUpdatesAndResets) {
  CProjectileManager& manager = CProjectileManager::Get();
  EXPECT_EQ(manager.Checksum(), 0u);
  CProjectile* a = CProjectile::CreateGrenadeInHand(nullptr, manager.live, nullptr, 2);
  EXPECT_EQ(manager.Checksum(), a->Checksum());
  CProjectile* b = CProjectile::CreateGrenadeInHand(nullptr, manager.live, nullptr, 2);
  b->id = a->id;
  EXPECT_EQ(manager.Checksum(), 0u);  // two identical projectiles cancel
  EXPECT_EQ(manager.FindById(a->id), a);
  EXPECT_EQ(manager.FindById(12345), nullptr);
  // A dropped entry does not stop the one after it.
  a->flags |= CProjectile::kFlagDiscard;
  b->velocity = {1.0f, 0.0f, 0.0f};
  manager.Update(0.1f);
  EXPECT_EQ(manager.Count(), 1);
  EXPECT_EQ(manager.live.front(), b);
  EXPECT_GT(b->position.x, 0.0f);
  a->Release();
  b->Release();
  ProjectileEffectCounter = 3;
  manager.Reset();
  EXPECT_EQ(manager.Count(), 0);
  EXPECT_EQ(ProjectileEffectCounter, 0);
  manager.InitLevel();
  CProjectile* c = CProjectile::CreateGrenadeInHand(nullptr, manager.live, nullptr, 2);
  EXPECT_EQ(c->id, 0x524F5551u);
  c->Release();
}

TEST_F(ProjectileTest, ManagerReadSkipsWhatDoesNotResolveAndBoundsItsCount) {
  CProjectileManager& manager = CProjectileManager::Get();
  CProjectile* p = Make(kProjectileRocket);
  auto* other = new VornObject;  // not serialisable: an id no projectile has
  CBitBuffer stream(256);
  stream.WriteBits(3, 32);
  WriteObjectRef(stream, p);
  WriteObjectRef(stream, nullptr);
  stream.WriteBool(true);
  stream.WriteBits(0x7FFFFF00u, CSerializable::IdWidth());
  ASSERT_TRUE(stream.SetPosition(0));
  p->AddRef();  // the list's reference
  manager.Serialize(stream, 3);
  EXPECT_EQ(manager.Count(), 1);
  EXPECT_EQ(manager.live.front(), p);
  // A count larger than the bits left reads nothing.
  CBitBuffer huge(16);
  huge.WriteBits(0xFFFFFFFFu, 32);
  ASSERT_TRUE(huge.SetPosition(0));
  manager.Serialize(huge, 3);
  EXPECT_EQ(manager.Count(), 1);
  other->Release();
}

// --- Flight ----------------------------------------------------------------

TEST_F(ProjectileTest, AStillProjectileKeepsItsFuseRunningAndDetonatesWhereItLies) {
  CProjectile* p = Make(kProjectileFragGrenade, {0.0f, 5.0f, 0.0f});
  p->life = 1.0f;
  const uint32_t explosions = CEffectsManager::Get().explosions_spawned;
  EXPECT_TRUE(p->Update(0.5f));
  EXPECT_EQ(p->position.y, 5.0f);
  EXPECT_EQ(p->life, 0.5f);
  EXPECT_FALSE(p->Has(CProjectile::kFlagAtRest));
  // Without a camera the blast still goes off: a grenade's explosion (kind
  // 0) where it lies, recorded for the mission's explosion triggers.
  EXPECT_FALSE(p->Update(0.5f));
  EXPECT_TRUE(p->Has(CProjectile::kFlagDetonated));
  ASSERT_EQ(CEffectsManager::Get().explosions_spawned, explosions + 1);
  ASSERT_GT(RecentExplosionCount(), 0u);
  const CRecentExplosion* e = RecentExplosion(RecentExplosionCount() - 1);
  EXPECT_EQ(e->kind, 0);
  EXPECT_EQ(e->position.y, 5.0f);
  EXPECT_EQ(e->radius_squared, 81.0f);
}

TEST_F(ProjectileTest, FixedStepKindsIntegrateAtMostOneSecondAFrame) {
  CProjectile* p = Make(kProjectileRock, {0.0f, 100.0f, 0.0f});
  p->velocity = {1.0f, 0.0f, 0.0f};
  ASSERT_TRUE(p->Update(2.0f));
  // 60 steps of 1/60 s: x = 60 x (1/60) in float.
  float x = 0.0f;
  for (int i = 0; i < 60; ++i) x += 1.0f * (1.0f / 60.0f);
  EXPECT_EQ(p->position.x, x);
  EXPECT_GT(p->stepRemainder, 0.0f);
  EXPECT_LT(p->stepRemainder, 1e-6f);
  // Other kinds take one step of the whole frame.
  CProjectile* rocket = Make(kProjectileRocket, {0.0f, 100.0f, 0.0f});
  rocket->velocity = {1.0f, 0.0f, 0.0f};
  ASSERT_TRUE(rocket->Update(2.0f));
  EXPECT_EQ(rocket->position.x, 2.0f);
}

TEST_F(ProjectileTest, AGrenadeIsSilentOnAWallAtOneMetreASecondAndBouncesAtThree) {
  struct Case {
    float speed;
    int bounces;
    float z;  // each case has a wall of its own
  };
  for (const Case c : {Case{1.0f, 0, 0.0f}, Case{3.0f, 1, 5.0f}}) {
    SCOPED_TRACE(c.speed);
    CSoundSource::ClearCuesPlayed();
    Box({0.5f, 1.0f, c.z}, {0.3f, 1.0f, 1.0f}, 10);  // its face at x = 0.2
    CProjectile* p = Make(kProjectileFragGrenade, {0.0f, 1.0f, c.z});
    p->velocity = {c.speed, 0.0f, 0.0f};
    p->life = 5.0f;
    ASSERT_TRUE(p->Update(0.25f));
    EXPECT_NEAR(p->lastNormal.x, -1.0f, 1e-3f);
    EXPECT_EQ(CuesOf(kBounceCue), c.bounces);
    // The hit turned it into a physics object: one body, kept.
    ASSERT_NE(p->body, nullptr);
    const CPhysicsBody* body = p->body;
    p->Update(0.25f);
    EXPECT_EQ(p->body, body);
  }
}

TEST_F(ProjectileTest, RocketsDetonateShortOfTheGroundAndSplashThroughWater) {
  Box({0.0f, -0.5f, 0.0f}, {10.0f, 0.5f, 10.0f}, 12);   // ground, top at y 0
  CPhysicsBody* water = Box({20.0f, 0.5f, 0.0f}, {2.0f, 0.5f, 2.0f}, 16);  // top at y 1
  water->SetCollisionFilter(collision_layer::kWaterPlane, 0);
  // Straight down onto the ground: type 9 on a floor, 0.02 m short.
  CProjectile* down = Make(kProjectileRocket, {0.0f, 2.0f, 0.0f});
  down->Launch({}, {}, {}, {0.0f, -10.0f, 0.0f});
  const uint32_t explosions = CEffectsManager::Get().explosions_spawned;
  EXPECT_FALSE(down->Update(0.5f));
  EXPECT_NEAR(down->position.y, 0.02f, 1e-4f);
  ASSERT_EQ(CEffectsManager::Get().explosions_spawned, explosions + 1);
  EXPECT_EQ(RecentExplosion(RecentExplosionCount() - 1)->kind, 9);
  // Down through the water: a splash, and it flies on.
  CProjectile* wet = Make(kProjectileRocket, {20.0f, 1.5f, 0.0f});
  wet->Launch({}, {}, {}, {0.0f, -1.0f, 0.0f});
  EXPECT_TRUE(wet->Update(1.0f));
  EXPECT_EQ(CuesOf(0x819A26EEu), 1);
  EXPECT_NEAR(wet->position.y, 0.5f, 1e-5f);
}

TEST_F(ProjectileTest, ALaunchCountsInTheWordOfItsKindOfTheLaunchersPlayer) {
  struct Case {
    int32_t kind;
    int word;
  } cases[] = {
      {kProjectileRifleGrenade, 1}, {kProjectileRocket, 4}, {kProjectileBradleyShell, 5},
      {kProjectileTankShell, 0},    {kProjectileSmokeGrenade, 0},
  };
  CScoreKeeper& keeper = CScoreKeeper::Get();
  for (const Case& c : cases) {
    keeper.Reset();
    keeper.StartLevel();
    // A soldier of player 3 holds the launcher.
    CGameObject holder;
    CAISoldier soldier;
    soldier.SetUnit(&holder);
    CCore core(0x4000u, &soldier);
    core.player_id = 3;
    soldier.core = &core;
    auto* p = new CProjectile(&holder, Vector3{0.0f, 2.0f, 0.0f}, 0, c.kind, false, 0);
    owned_.push_back(p);
    ASSERT_TRUE(p->Launch({}, {}, {}, {0.0f, 0.0f, 5.0f}));
    ASSERT_EQ(keeper.Targets().size(), 1u) << c.kind;
    const auto* target = static_cast<const CPlayerScoreTarget*>(keeper.Targets()[0].get());
    EXPECT_EQ(target->key.player_id, 3);
    for (int word = 0; word < CPlayerScoreTarget::kWords; ++word)
      EXPECT_EQ(target->words[word], word == c.word ? 1 : 0) << "kind " << c.kind << " word " << word;
    p->holder = nullptr;
    soldier.core = nullptr;
  }
  // Nobody's launcher counts for nobody.
  keeper.Reset();
  ASSERT_TRUE(Make(kProjectileRocket)->Launch({}, {}, {}, {0.0f, 0.0f, 5.0f}));
  EXPECT_TRUE(keeper.Targets().empty());
  keeper.Reset();
  keeper.StartLevel();
}

TEST_F(ProjectileTest, EachKindDetonatesIntoItsExplosion) {
  struct Case {
    int32_t kind;
    float normal_y;
    int32_t type;  // -1: no explosion
  };
  const Case cases[] = {{1, 0.0f, 0}, {2, 0.0f, -1}, {3, 0.0f, 3}, {3, 1.0f, 2},  {4, 0.0f, 4},
                        {5, 0.0f, 8}, {5, 0.9f, 9},  {6, 0.0f, 6}, {7, 0.0f, 5},  {8, 0.0f, 4},
                        {9, 0.0f, -1}, {0, 0.0f, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    CProjectile* p = Make(c.kind);
    p->lastNormal = {0.0f, c.normal_y, 1.0f};
    const uint32_t before = CEffectsManager::Get().explosions_spawned;
    p->Detonate();
    EXPECT_TRUE(p->Has(CProjectile::kFlagDetonated));
    EXPECT_EQ(p->life, 0.0f);
    if (c.type < 0) {
      EXPECT_EQ(CEffectsManager::Get().explosions_spawned, before);
    } else {
      ASSERT_EQ(CEffectsManager::Get().explosions_spawned, before + 1);
      EXPECT_EQ(RecentExplosion(RecentExplosionCount() - 1)->kind, c.type);
    }
  }
}

// --- Launching, throwing and the preview -----------------------------------

TEST_F(ProjectileTest, SmokeShellsCoverTheirVelocityTimesTheTimeBase) {
  struct Case {
    Vector3 given;
    float detonation;
    Vector3 expected;
    float fuse;
  };
  const Case cases[] = {
      {{10.0f, 5.0f, 0.0f}, 0.3f, {11.18034f, -8.333333f, 0.0f}, 0.9f},
      {{10.0f, -5.0f, 0.0f}, 0.3f, {10.0f, -13.333333f, 0.0f}, 0.9f},
      // A time base of 0 or less is clamped: finite velocities.
      {{10.0f, 0.0f, 0.0f}, 0.0f, {10.0f, -250.0f, 0.0f}, 0.03f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.detonation);
    g_smokeLauncher.detonation = c.detonation;
    CProjectile* p = Make(kProjectileSmokeGrenade);
    ASSERT_TRUE(p->Launch({}, {}, {}, c.given));
    EXPECT_NEAR(p->velocity.x, c.expected.x, 1e-3f);
    EXPECT_NEAR(p->velocity.y, c.expected.y, 1e-3f);
    EXPECT_NEAR(p->life, c.fuse, 1e-6f);
    EXPECT_TRUE(std::isfinite(p->velocity.y));
    EXPECT_TRUE(p->Has(CProjectile::kFlagLaunched));
    EXPECT_FALSE(p->Has(CProjectile::kFlagSlides));
  }
}

TEST_F(ProjectileTest, ThrowsAndHands) {
  // A rocket thrown stops sliding, tumbles at 15 and burns 20 s; its
  // gravity stays.
  CProjectile* rocket = Make(kProjectileRocket);
  rocket->gravity = -1.0f;
  ASSERT_TRUE(rocket->Throw({1.0f, 1.0f, 0.0f}, nullptr, nullptr));
  EXPECT_FALSE(rocket->Has(CProjectile::kFlagSlides));
  EXPECT_EQ(rocket->life, 20.0f);
  EXPECT_EQ(rocket->gravity, -1.0f);
  EXPECT_LE(std::fabs(rocket->spin.x), 15.0f);
  struct Case {
    int type;
    int32_t kind;
    bool keep;
  };
  CProjectileManager& manager = CProjectileManager::Get();
  for (const Case c : {Case{1, kProjectileSmokeGrenade, true}, Case{2, kProjectileFragGrenade, false},
                       Case{7, kProjectileNone, false}}) {
    SCOPED_TRACE(c.type);
    CProjectile* p = CProjectile::CreateGrenadeInHand(nullptr, manager.live, nullptr, c.type);
    EXPECT_EQ(p->kind, c.kind);
    EXPECT_EQ(p->Has(CProjectile::kFlagKeepAfterDetonation), c.keep);
    EXPECT_TRUE(p->Has(CProjectile::kFlagSlides));
    EXPECT_EQ(p->gravity, -9.82f);
    p->Release();
  }
  // The smoke spawner takes an id and leaves the counter raised.
  const uint32_t next = manager.nextId;
  CProjectile::SpawnSmokeAt({1.0f, 0.0f, 1.0f});
  EXPECT_EQ(manager.nextId, next + 1);
  EXPECT_EQ(ProjectileEffectCounter, 1);
}

TEST_F(ProjectileTest, AThrownGrenadeSweepsFromWhereItIsReleasedNotFromWhereItWasMade) {
  // Made on one side of a wall (where a hand first held it), released 10 m
  // away on the other side over open ground: its first flight does not meet
  // the wall between; the sweep follows it from each update's start.
  Box({0.0f, 1.5f, 3.0f}, {2.0f, 1.5f, 0.2f}, 10);
  Box({0.0f, -0.5f, 10.0f}, {5.0f, 0.5f, 5.0f}, 12);  // ground, top at y 0
  CProjectile* grenade = Make(kProjectileFragGrenade, {0.0f, 1.0f, -2.0f});
  ASSERT_NE(grenade->phantom, nullptr);
  const Vector3 release{0.0f, 1.5f, 10.0f};
  ASSERT_TRUE(grenade->Throw({0.0f, 0.0f, 1.0f}, nullptr, &release));
  EXPECT_TRUE(grenade->Update(1.0f / 30.0f));
  EXPECT_EQ(grenade->body, nullptr);
  EXPECT_EQ(grenade->lastNormal.y, 0.0f);
  // One fixed step of 1/60 s (the rest waits for the next update).
  EXPECT_NEAR(grenade->position.z, 10.0f + 1.0f / 60.0f, 1e-4f);
  // It falls onto the ground below the release point, not onto the wall.
  for (int i = 0; i < 60 && grenade->body == nullptr; ++i) grenade->Update(1.0f / 30.0f);
  ASSERT_NE(grenade->body, nullptr);
  EXPECT_NEAR(grenade->lastNormal.y, 1.0f, 1e-3f);
  EXPECT_NEAR(grenade->position.z, 10.0f, 1.0f);
}

TEST_F(ProjectileTest, ThePreviewNeedsRoomForAPointAndTheEndVelocity) {
  Matrix44 frame{};
  for (int i = 0; i < 16; ++i) frame.m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
  frame.m[13] = 1.5f;
  Vector3 points[64];
  const int before = CProjectileManager::Get().Count();
  struct Case {
    int max_points;
    int expected;
  };
  for (const Case c : {Case{0, 0}, Case{1, 0}, Case{2, 1}}) {
    SCOPED_TRACE(c.max_points);
    EXPECT_EQ(CProjectile::PredictTrajectory(kProjectileFragGrenade, frame, nullptr, 0, {5.0f, 3.0f, 0.0f}, 0.2f,
                                             c.max_points, points, 1, false, nullptr),
              c.expected);
  }
  EXPECT_EQ(points[1].x, 5.0f);  // the end velocity of the two-point preview
  // A free arc fills the points until its fuse runs out; ghosts are never
  // listed.
  const int n = CProjectile::PredictTrajectory(kProjectileFragGrenade, frame, nullptr, 0, {5.0f, 3.0f, 0.0f}, 0.2f,
                                               64, points, 1, false, nullptr);
  EXPECT_GT(n, 20);
  EXPECT_LT(n, 63);
  EXPECT_GT(points[n - 1].x, points[1].x);
  EXPECT_EQ(CProjectileManager::Get().Count(), before);
  EXPECT_EQ(CProjectile::PredictTrajectory(kProjectileNone, frame, nullptr, 0, {5.0f, 3.0f, 0.0f}, 0.2f, 64, points,
                                           1, false, nullptr),
            0);
}

TEST_F(ProjectileTest, ThePreviewStartsAtTheThrowFramesOrigin) {
  // A frame turned a quarter about y and standing away from the world's
  // origin: with no holder the release offset is 0, so the first point is
  // the frame's origin backed off by 0.05 of the velocity, the origin taken
  // once.
  Matrix44 frame{};
  Mat4FromYaw(&frame, 1.5707964f);
  frame.m[12] = 9.9f;
  frame.m[13] = 0.5f;
  frame.m[14] = 3.9f;
  const Vector3 velocity{0.35f, 6.2f, 3.0f};
  Vector3 points[64];
  const int n =
      CProjectile::PredictTrajectory(kProjectileFragGrenade, frame, nullptr, 0, velocity, 0.2f, 64, points, 1, false,
                                     nullptr);
  ASSERT_GE(n, 2);
  EXPECT_FLOAT_EQ(points[0].x, 9.9f - 0.35f * 0.05f);
  EXPECT_FLOAT_EQ(points[0].y, 0.5f - 6.2f * 0.05f);
  EXPECT_FLOAT_EQ(points[0].z, 3.9f - 3.0f * 0.05f);
  // The first step leaves from there along the velocity.
  EXPECT_NEAR(points[1].x, points[0].x + 0.35f * 0.2f, 0.05f);
  EXPECT_NEAR(points[1].z, points[0].z + 3.0f * 0.2f, 0.05f);
}

}  // namespace
