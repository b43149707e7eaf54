// Firing and projectiles in the program's own path: the sample level
// "outpost" started through the real package request, its own frames, and the
// console commands that fire a weapon, throw a grenade and list what flies.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "ai/ai_soldier.h"
#include "app/level/sample_level_log_test.h"
#include "audio/positional_sound.h"
#include "core/debug/console.h"
#include "core/debug/log.h"
#include "effects/effects_services.h"
#include "rules/side_relations.h"
#include "world/core.h"
#include "world/firing.h"
#include "world/game_object.h"
#include "world/projectile.h"
#include "world/world_services.h"

namespace {

class FiringSampleLevelTest : public SampleLevelLogTest {};

// The grenade's bounce cue ("weapons" bank).
constexpr uint32_t kGrenadeBounceCue = 0x0C41AD40u;

CGameObject* LiveGameObject(const char* name) {
  for (CSerializable* o = CSerializable::FirstObject(); o != nullptr; o = CSerializable::NextObject(o)) {
    auto* object = dynamic_cast<CGameObject*>(o);
    if (object != nullptr && object->NameHash() == CrcString(0, name)) return object;
  }
  return nullptr;
}

TEST_F(FiringSampleLevelTest, ABurstFromTheConsoleHitsAPlacedObjectThroughItsDamage) {
  StartUp();
  EnterGame("outpost");
  // The watch post stands north of the bunker; the burst comes from further
  // north.
  CGameObject* post = LiveGameObject("watch_post");
  ASSERT_NE(post, nullptr);
  const int before = post->HitPoints();
  log_.clear();
  ASSERT_TRUE(ExecuteConsoleCommand("Weapon.Fire M4 12 1 12 12 1 6"));
  EXPECT_TRUE(Logged("M4 fires")) << LogText();
  for (int i = 0; i < 60; ++i) Frame();
  // The outpost's M4 rates 1.5: each hit deals 2 x 1.
  EXPECT_TRUE(Logged(", damage 2")) << LogText();
  EXPECT_LT(post->HitPoints(), before) << LogText();
  EXPECT_EQ((before - post->HitPoints()) % 2, 0);
  EXPECT_GT(CImpactManager::Get().shots, 0u);
  ReturnToShell();
  Quit();
}

TEST_F(FiringSampleLevelTest, AThrownGrenadeLandsOnTheLevelAndDetonates) {
  StartUp();
  EnterGame("outpost");
  const uint32_t explosions = CEffectsManager::Get().explosions_spawned;
  log_.clear();
  ASSERT_TRUE(ExecuteConsoleCommand("Weapon.Throw frag 0 1.5 -20 0 0 -12"));
  ASSERT_EQ(CProjectileManager::Get().Count(), 1);
  const CProjectile* grenade = CProjectileManager::Get().live.front();
  EXPECT_EQ(grenade->id, CProjectileManager::kFirstId);
  EXPECT_TRUE(Logged("thrown")) << LogText();
  ASSERT_TRUE(ExecuteConsoleCommand("Projectile.List"));
  EXPECT_TRUE(Logged("1 projectiles, checksum")) << LogText();
  // It meets the level mesh's ground (normal up, at y 0), slides on it with
  // the grenade's bounce cue there, and stays above it until it goes off.
  CSoundSource::ClearCuesPlayed();
  bool grounded = false;
  float lowest = 100.0f;
  for (int i = 0; i < 200 && CProjectileManager::Get().Count() > 0; ++i) {
    Frame();
    if (CProjectileManager::Get().Count() == 0) break;
    const CProjectile* flying = CProjectileManager::Get().live.front();
    grounded = grounded || flying->lastNormal.y > 0.99f;
    lowest = std::min(lowest, flying->position.y);
  }
  EXPECT_TRUE(grounded) << LogText();
  EXPECT_GT(lowest, -0.05f);
  EXPECT_LT(lowest, 0.5f);
  int bounces = 0;
  for (const CSoundSource::Cue& cue : CSoundSource::CuesPlayed())
    bounces += cue.cue == kGrenadeBounceCue && std::fabs(cue.position.y) < 0.2f ? 1 : 0;
  EXPECT_GE(bounces, 1);
  EXPECT_EQ(CProjectileManager::Get().Count(), 0) << LogText();
  EXPECT_TRUE(Logged("(frag grenade) detonates")) << LogText();
  EXPECT_EQ(CEffectsManager::Get().explosions_spawned, explosions + 1);
  ReturnToShell();
  Quit();
}

TEST_F(FiringSampleLevelTest, ALethalHitOnAStartSoldierReachesItsAISoldier) {
  StartUp();
  EnterGame("outpost");
  CAISoldier* soldier = FirstLevelAISoldier();
  ASSERT_NE(soldier, nullptr);
  ASSERT_NE(soldier->GetUnit(), nullptr);
  EXPECT_EQ(soldier->health_state, 0);
  ImpactDamageResult result;
  const uint32_t impacts = CImpactManager::Get().directional_hits;
  ApplyImpactDamage(soldier, nullptr, nullptr, 0, &result, 0);
  // A soldier of a side that dies slowly goes down (2), any other dies (4).
  const int32_t expected = CSideRelations::Get().HasSlowDeath(soldier->side) ? 2 : 4;
  EXPECT_EQ(result.wound_level, expected);
  EXPECT_GE(result.hit_location, 0);
  EXPECT_LE(result.hit_location, 8);
  // The hit reaches the soldier's health-change listener as a delayed
  // change, carried out by its next update.
  EXPECT_TRUE(soldier->HasPendingHealthChange());
  EXPECT_EQ(soldier->pending_health_state, expected);
  EXPECT_EQ(soldier->health_state, 0);
  Frame();
  EXPECT_FALSE(soldier->HasPendingHealthChange());
  EXPECT_EQ(soldier->health_state, expected);
  EXPECT_TRUE(soldier->IsOutOfAction());
  EXPECT_EQ(CImpactManager::Get().directional_hits, impacts + 1);
  ReturnToShell();
  Quit();
}

TEST_F(FiringSampleLevelTest, AGrenadeInFlightAtAChangeOfStateGoesWithTheLevel) {
  StartUp();
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    EnterGame("outpost");
    ASSERT_TRUE(ExecuteConsoleCommand("Weapon.Throw frag 0 1.5 -20 0 0 -12"));
    ASSERT_TRUE(ExecuteConsoleCommand("Weapon.Fire RPG7 -5 1.5 -20 -5 1 -5"));
    Frame();
    ASSERT_EQ(CProjectileManager::Get().Count(), 2);
    // The first projectile of each level takes the level's first id.
    EXPECT_EQ(CProjectileManager::Get().live.front()->id, CProjectileManager::kFirstId);
    ReturnToShell();
    EXPECT_EQ(CProjectileManager::Get().Count(), 0);
    EXPECT_EQ(ProjectileEffectCounter, 0);
  }
  Quit();
}

}  // namespace
