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
#include "characters/soldier.h"
#include "core/debug/console.h"
#include "core/debug/log.h"
#include "effects/effects_services.h"
#include "effects/particles/particle_effect_manager.h"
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
  ASSERT_TRUE(ExecuteConsoleCommand("Weapon.Throw frag 0 1.5 -18 0 0 -10"));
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

TEST_F(FiringSampleLevelTest, TheBloodOfAHitLocationIsAtTheBoneOfThatLocation) {
  StartUp();
  EnterGame("outpost");
  CAISoldier* soldier = FirstLevelAISoldier();
  ASSERT_NE(soldier, nullptr);
  const CHuman* character = soldier->Character();
  ASSERT_NE(character, nullptr);
  ASSERT_GT(character->BoneCount(), 10);
  // Location -> bone: 0->10, 1->5, 2->8, 3->6, 4->9, 5->7, 6->3, 7->1, 8->4.
  constexpr int32_t kBones[9] = {10, 5, 8, 6, 9, 7, 3, 1, 4};
  const Vector3 far_away{1000.0f, 0.0f, 0.0f};
  for (int32_t location = 0; location < 9; ++location) {
    const VornObject* bone = character->BoneNode(kBones[location]);
    ASSERT_NE(bone, nullptr) << location;
    const Vector3 at = HitLocationPoint(soldier, location, far_away);
    EXPECT_FLOAT_EQ(at.x, bone->world.m[12]) << location;
    EXPECT_FLOAT_EQ(at.y, bone->world.m[13]) << location;
    EXPECT_FLOAT_EQ(at.z, bone->world.m[14]) << location;
  }
  // A location outside the table: the chest, a unit above the soldier.
  const Vector3 chest = HitLocationPoint(soldier, 9, far_away);
  EXPECT_FLOAT_EQ(chest.y, soldier->GetUnit()->world.m[13] + 1.0f);
  EXPECT_FLOAT_EQ(HitLocationPoint(nullptr, 0, far_away).x, far_away.x);
  ReturnToShell();
  Quit();
}

TEST_F(FiringSampleLevelTest, AThrowReleasesFromTheHandBoneOfItsThrowClipAndAHeldGrenadeSitsInTheHand) {
  StartUp();
  EnterGame("outpost");
  CAISoldier* soldier = FirstLevelAISoldier();
  ASSERT_NE(soldier, nullptr);
  CSoldier* character = soldier->SoldierCharacter();
  ASSERT_NE(character, nullptr);
  const Vector3 fast{0.0f, 3.0f, 8.0f};
  const Vector3 slow{0.0f, 1.0f, 2.0f};
  const struct {
    int mode;
    int side;
    Vector3 velocity;
    bool long_throw;
    int32_t choice;  // -1: no hand point
    bool overhand;
  } cases[] = {
      {1, 0, fast, false, 0, true},  {2, 0, fast, false, 0, true},  {1, 0, slow, false, 1, false},
      {1, 0, slow, true, 0, true},   {1, -1, slow, false, 2, true}, {1, 1, fast, false, 3, true},
      {3, 0, fast, false, -1, true}, {5, 0, fast, false, -1, true},
  };
  for (const auto& c : cases) {
    Vector3 hand{0.0f, 0.0f, 0.0f};
    if (c.choice >= 0) character->GetGrenadeReleasePoint(&hand, c.choice, true);
    bool overhand = !c.overhand;
    const Vector3 offset =
        CProjectile::GetReleaseOffset(c.mode, c.side, c.velocity, c.long_throw, character, &overhand);
    // The hand point in the character's axes, turned into the frame's.
    EXPECT_FLOAT_EQ(offset.x, hand.z) << c.mode << " " << c.side;
    EXPECT_FLOAT_EQ(offset.y, hand.y) << c.mode << " " << c.side;
    EXPECT_FLOAT_EQ(offset.z, -hand.x) << c.mode << " " << c.side;
    EXPECT_EQ(overhand, c.overhand) << c.mode << " " << c.side;
  }
  // The throw clips' release points lie off the character's origin.
  Vector3 standard{0.0f, 0.0f, 0.0f};
  character->GetGrenadeReleasePoint(&standard, 0, true);
  EXPECT_GT(standard.y, 0.5f);
  // Not a soldier: no hand point.
  CGameObject object;
  bool overhand = false;
  const Vector3 none = CProjectile::GetReleaseOffset(1, 0, fast, false, &object, &overhand);
  EXPECT_EQ(none.x, 0.0f);
  EXPECT_EQ(none.y, 0.0f);
  EXPECT_EQ(none.z, 0.0f);
  EXPECT_TRUE(overhand);
  // A grenade held while no throw is queued sits at the hand bone.
  auto* held = new CProjectile;
  held->holder = character;
  held->FollowHand();
  const VornObject* hand_bone = character->BoneNodeSlot(kBoneNodeRightHand);
  ASSERT_NE(hand_bone, nullptr);
  EXPECT_FLOAT_EQ(held->position.x, hand_bone->world.m[12]);
  EXPECT_FLOAT_EQ(held->position.z, hand_bone->world.m[14]);
  held->holder = nullptr;
  held->Release();
  ReturnToShell();
  Quit();
}

TEST_F(FiringSampleLevelTest, AShotAtADownedBodyLeavesAFleshHitWhereItMeetsSomethingWithGoreOn) {
  StartUp();
  EnterGame("outpost");
  CAISoldier* soldier = FirstLevelAISoldier();
  ASSERT_NE(soldier, nullptr);
  CHuman* character = soldier->Character();
  ASSERT_NE(character, nullptr);
  const Vector3 at = soldier->GetPosition();
  // A shot from above and aside, down through the body into the ground.
  const Vector3 from{at.x + 3.0f, at.y + 3.0f, at.z};
  const Vector3 to{at.x - 0.5f, at.y - 2.0f, at.z};
  const uint8_t gore = WorldGoreEnabled;
  const struct {
    int32_t health;
    uint8_t gore;
    size_t spawned;
  } cases[] = {{0, 1, 0}, {2, 0, 0}, {2, 1, 1}, {4, 1, 1}};
  for (const auto& c : cases) {
    character->SetHealthState(c.health);
    WorldGoreEnabled = c.gore;
    const size_t before = CParticleEffectManager::Get().Spawned().size();
    character->OnHit(from, to);
    EXPECT_EQ(CParticleEffectManager::Get().Spawned().size() - before, c.spawned) << c.health << " " << int(c.gore);
  }
  WorldGoreEnabled = gore;
  ReturnToShell();
  Quit();
}

TEST_F(FiringSampleLevelTest, AGrenadeInFlightAtAChangeOfStateGoesWithTheLevel) {
  StartUp();
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    EnterGame("outpost");
    ASSERT_TRUE(ExecuteConsoleCommand("Weapon.Throw frag 0 1.5 -18 0 0 -10"));
    ASSERT_TRUE(ExecuteConsoleCommand("Weapon.Fire RPG7 -5 1.5 -18 -5 1 -3"));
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
