// Bursts, spread, hit-scan shots, launches and the smoke launcher's
// settings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "audio/positional_sound.h"
#include "core/debug/log.h"
#include "core/files/mounted_text_file.h"
#include "core/files/package_chain.h"
#include "core/text/crc_string.h"
#include "core/time/game_random.h"
#include "effects/effects_services.h"
#include "effects/impacts/impact_manager.h"
#include "effects/particle_test_support.h"
#include "effects/particles/particle_effect.h"
#include "effects/particles/particle_effect_manager.h"
#include "effects/particles/particle_emitter.h"
#include "physics/collision_layers.h"
#include "physics/physics_body.h"
#include "physics/physics_manager.h"
#include "platform/physics/kit_world.h"
#include "world/ammo_pool.h"
#include "world/firing.h"
#include "world/mounted_weapon.h"
#include "render/scene_node.h"
#include "world/fixed_box_body.h"
#include "world/projectile.h"
#include "world/weapon.h"
#include "world/weapon_record.h"
#include "world/world_services.h"

namespace {

// Spread and bursts both draw from this shared generator. It is returned by reference so that a
// test can set its state before a call and compare it afterwards; an unchanged state means that
// nothing was drawn.
CRandom& Generator3() { return CGameRandom::Get().Generator(3); }

class WeaponFiringTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The whole random state is copied before the tests reseed it and put back in TearDown, so
    // seeds set here do not reach other tests.
    kept_ = CGameRandom::Get();
    CGameRandom::Get().ClearGenerators();
    // Shutting down first drops whatever physics level an earlier test left, so InitLevel starts
    // from an empty one.
    CPhysicsManager::Get().ShutdownLevel();
    ASSERT_TRUE(CPhysicsManager::Get().InitLevel());
    CProjectileManager::Get().InitLevel();
  }
  void TearDown() override {
    // The impacts and smoke the shots left go as at a level's end, not into
    // the next test.
    CParticleEffectManager::Get().Reset();
    CImpactManager::Get().Teardown();
    CProjectileManager::Get().Reset();
    // The boxes come out while the physics level they were added to still stands, so this must
    // stay ahead of ShutdownLevel.
    RemoveFixedBoxes(bodies_);
    CPhysicsManager::Get().ShutdownLevel();
    CGameRandom::Get() = kept_;
  }
  // A fixed box of the level mesh's layer, centred at c.
  CPhysicsBody* Wall(const Vector3& c, const Vector3& half, uint8_t material) {
    // The list is what TearDown removes, so a test must not remove the returned body itself.
    bodies_.push_back(AddFixedBox(c, half, material));
    return bodies_.back();
  }

  CGameRandom kept_;
  std::vector<CPhysicsBody*> bodies_;
};

TEST_F(WeaponFiringTest, PrecisionFireDrawsNothingAndMovesNothing) {
  Vector3 end{0.0f, 0.0f, 50.0f};
  Generator3().SetState(1234);
  ApplyBulletSpread(Vector3{0.0f, 0.0f, 0.0f}, &end, 0.0f);
  // An equal state shows that zero spread returns before any draw, so a precise shot does not
  // shift the random sequence for later ones.
  EXPECT_EQ(Generator3().GetState(), 1234u);
  EXPECT_EQ(end.z, 50.0f);
  EXPECT_EQ(end.x, 0.0f);
  EXPECT_EQ(end.y, 0.0f);
}

TEST_F(WeaponFiringTest, SpreadTenAtFiftyMetresStaysWithinItsHalfDisc) {
  // 0.0075 x 50 x 10 = 3.75 m at most, never toward -h (here -x).
  float widest = 0.0f;
  for (uint32_t seed = 0; seed < 400; ++seed) {
    // The product wraps modulo 2^32, and since the multiplier is odd the 400 seeds give 400
    // different states.
    Generator3().SetState(seed * 2654435761u);
    Vector3 end{0.0f, 0.0f, 50.0f};
    ApplyBulletSpread(Vector3{0.0f, 0.0f, 0.0f}, &end, 10.0f);
    const float moved = std::sqrt(end.x * end.x + end.y * end.y + (end.z - 50.0f) * (end.z - 50.0f));
    EXPECT_LE(moved, 3.75f + 1e-4f);
    // h = (-n.z, 0, n.x) = (-1, 0, 0): the end only goes to -x.
    EXPECT_LE(end.x, 0.0f);
    // The offset lies in the plane across the shot, so for a shot along z the depth must be
    // exactly unchanged.
    EXPECT_EQ(end.z, 50.0f);
    widest = std::max(widest, moved);
  }
  // The upper bound alone would also pass if the end never moved; this asks that some seed comes
  // near the 3.75 m edge.
  EXPECT_GT(widest, 3.0f);
}

// A shot through a smoke cloud spreads twice as wide: 7.5 m at 50 m. Only a
// replicated cloud (a smoke grenade's) blocks a shot; a precision shot
// through it still draws nothing.
class WeaponSmokeSpreadTest : public ParticleTest {};

TEST_F(WeaponSmokeSpreadTest, SpreadTenAtFiftyMetresThroughSmokeStaysWithinTwiceItsHalfDisc) {
  // One long-lived particle makes the cloud a single puff, so one known centre is enough to aim
  // through.
  Register("template puff\n count 1 0\n period 0.01\n size 2 0\n texture default\n stage\n  duration 30 0\n"
           "  size 2 0\n");
  CParticleEffectManager& particles = CParticleEffectManager::Get();
  CParticleEffect* cloud = particles.SpawnReplicatedEffect(CrcString(0, "puff"), Vector3{0.0f, 1.0f, 25.0f});
  ASSERT_NE(cloud, nullptr);
  for (int i = 0; i < 3; ++i) particles.Update(0.02f);
  ASSERT_EQ(cloud->CountParticles(), 1);
  Vector3 centre{0.0f, 0.0f, 0.0f};
  // The aim uses the particle's actual position, not the spawn point, so the shot passes through
  // the puff wherever the emitter placed it.
  cloud->Emitters()[0]->ForEachParticle([&](const CParticle& p) { centre = p.position; });
  // A 50 m shot along z whose middle passes through the puff's centre.
  const Vector3 start{centre.x, centre.y, centre.z - 25.0f};
  const Vector3 aim{centre.x, centre.y, centre.z + 25.0f};
  float widest = 0.0f;
  for (uint32_t seed = 0; seed < 400; ++seed) {
    Generator3().SetState(seed * 2654435761u);
    Vector3 end = aim;
    ApplyBulletSpread(start, &end, 10.0f);
    const float moved = std::sqrt((end.x - aim.x) * (end.x - aim.x) + (end.y - aim.y) * (end.y - aim.y));
    EXPECT_LE(moved, 7.5f + 1e-4f);
    EXPECT_LE(end.x, aim.x);
    EXPECT_EQ(end.z, aim.z);
    widest = std::max(widest, moved);
  }
  // Wider than the 3.75 m that clear air allows.
  EXPECT_GT(widest, 6.0f);
  Generator3().SetState(99);
  Vector3 end = aim;
  ApplyBulletSpread(start, &end, 0.0f);
  EXPECT_EQ(Generator3().GetState(), 99u);
  EXPECT_EQ(end.x, aim.x);
  EXPECT_EQ(end.y, aim.y);
}

TEST_F(WeaponFiringTest, AnM4BurstFromGeneratorZeroDrawsItsPauseThenItsCount) {
  CWeapon weapon(FindWeaponIdByName(CrcStringConst("M4")));
  // The built-in record, whatever a level left in the working copy.
  weapon.record = GetBuiltInWeaponRecord(weapon.weaponId);
  ASSERT_NE(weapon.record, nullptr);
  Generator3().SetState(0);
  EXPECT_TRUE(weapon.StartBurst(Vector3{0.0f, 0.0f, 10.0f}, nullptr, nullptr));
  // The pause is drawn before the count. Swapping the two draws would give each the other's random
  // number and change both expected values.
  EXPECT_NEAR(weapon.burstPause, 0.618034f, 1e-6f);
  EXPECT_EQ(weapon.shotsLeft, 3);
  // The timer covers the shots and then the pause: 3 x 0.2 + 0.618034 = 1.218034 s.
  EXPECT_NEAR(weapon.burstTimer, 1.218034f, 1e-6f);
  EXPECT_EQ(Generator3().GetState(), 0x47502932u);
  // While it runs a new start draws nothing: a shot is due now.
  EXPECT_TRUE(weapon.StartBurst(Vector3{0.0f, 0.0f, 10.0f}, nullptr, nullptr));
  EXPECT_EQ(Generator3().GetState(), 0x47502932u);
}

// The number of possible counts, high - low + 1, is 2^32 for the full range, too large for 32-bit
// arithmetic. The equal bounds leave a single possible count, and a negative one is still a valid
// result of the draw.
TEST_F(WeaponFiringTest, ExtremeBurstBoundsDrawACountBetweenThem) {
  struct Case {
    int32_t low, high;
  };
  const Case cases[] = {
      {INT32_MIN, INT32_MAX}, {1, INT32_MAX}, {INT32_MAX, INT32_MAX}, {INT32_MIN, INT32_MIN}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.low) + " " + std::to_string(c.high));
    // The record is edited as a copy, so the shared built-in one keeps its bounds. It is declared
    // before the weapon that points to it and so outlives it.
    CWeaponRecord record = *GetBuiltInWeaponRecord(FindWeaponIdByName(CrcStringConst("M4")));
    record.burstMin = c.low;
    record.burstMax = c.high;
    CWeapon weapon(1);
    weapon.record = &record;
    for (uint32_t seed : {0u, 77u, 0xFFFFFFFFu}) {
      Generator3().SetState(seed);
      // Clearing the timer ends the burst of the seed before; otherwise StartBurst would keep that
      // burst and draw nothing from the new state.
      weapon.burstTimer = 0.0f;
      ASSERT_TRUE(weapon.StartBurst(Vector3{0.0f, 0.0f, 20.0f}, nullptr, nullptr));
      EXPECT_GE(weapon.shotsLeft, c.low);
      EXPECT_LE(weapon.shotsLeft, c.high);
    }
  }
}

TEST_F(WeaponFiringTest, BurstLengthsAndAmmunition) {
  struct Case {
    const char* what;
    uint8_t no_ammo_use;
    int32_t magazine;
    bool pool;
    int32_t burst_min, burst_max;
    int32_t magazine_after_min, magazine_after_max;
  };
  // The last two columns bound the magazine after one burst: 30 rounds less 5 or 3 shots leaves 25
  // to 27. With minimum 4 and maximum 1 the count is fixed at 4, which leaves 26.
  const Case cases[] = {
      {"a magazine loses one a shot", 0, 30, false, 3, 5, 25, 27},
      {"no ammunition use never empties", 1, 30, false, 3, 5, 30, 30},
      {"an empty magazine without a pool fires and consumes nothing", 0, 0, false, 3, 5, 0, 0},
      {"a maximum below the minimum fires the minimum", 0, 30, false, 4, 1, 26, 26},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CWeaponRecord record = *GetBuiltInWeaponRecord(FindWeaponIdByName(CrcStringConst("M4")));
    record.noAmmoUse = c.no_ammo_use;
    record.burstMin = c.burst_min;
    record.burstMax = c.burst_max;
    record.shotInterval = 0.2f;
    record.pauseMin = 0.5f;
    record.pauseMax = 1.0f;
    CWeapon weapon(1);
    weapon.record = &record;
    weapon.magazineCount = c.magazine;
    Generator3().SetState(77);
    ASSERT_TRUE(weapon.StartBurst(Vector3{0.0f, 0.0f, 20.0f}, nullptr, nullptr));
    // Count and pause are taken before the first Update, since shotsLeft runs down to zero as the
    // burst plays.
    const int shots = weapon.shotsLeft;
    const float pause = weapon.burstPause;
    // The bounds are sorted because one row has them reversed. This check alone would allow 1 to 4
    // shots there; the magazine check below narrows it to 4.
    EXPECT_GE(shots, std::min(c.burst_min, c.burst_max));
    EXPECT_LE(shots, std::max(c.burst_min, c.burst_max));
    // 3-5 shots at 0.2 s with a 0.5-1.0 s pause last 1.1 to 2.0 s, and a
    // start while it runs draws no new burst.
    float lasted = 0.0f;
    // The ten-second cap turns a burst that never ends into a failed check instead of a hang.
    while (weapon.IsBurstRunning() && lasted < 10.0f) {
      weapon.Update(0.01f);
      lasted += 0.01f;
      const int left = weapon.shotsLeft;
      // The guard matters: after the last Update the burst is over, and a start then would draw a
      // new one and refill shotsLeft.
      if (weapon.IsBurstRunning()) weapon.StartBurst(Vector3{0.0f, 0.0f, 20.0f}, nullptr, nullptr);
      EXPECT_EQ(weapon.burstPause, pause);
      EXPECT_EQ(weapon.shotsLeft, left);
    }
    EXPECT_EQ(weapon.shotsLeft, 0);
    // The slack of 0.02 s is two update steps. A burst of 3 shots must last 1.1 to 1.6 s, one of 5
    // shots 1.5 to 2.0 s.
    EXPECT_GE(lasted, static_cast<float>(shots) * 0.2f + 0.5f - 0.02f);
    EXPECT_LE(lasted, static_cast<float>(shots) * 0.2f + 1.0f + 0.02f);
    EXPECT_GE(weapon.magazineCount, c.magazine_after_min);
    EXPECT_LE(weapon.magazineCount, c.magazine_after_max);
    if (c.no_ammo_use == 0 && c.magazine > 0) {
      EXPECT_EQ(weapon.magazineCount, c.magazine - shots);
    }
  }
}

TEST_F(WeaponFiringTest, AShotThatHitsAWallSpawnsItsImpactAndOneThatMissesDoesNot) {
  Wall(Vector3{0.0f, 1.0f, 10.0f}, Vector3{2.0f, 2.0f, 0.25f}, 10);
  Vector3 hit{};
  // The counter is compared with its value before the shot, so impacts counted earlier do not
  // matter.
  const uint32_t impacts = CImpactManager::Get().impacts;
  ASSERT_TRUE(TraceBullet(Vector3{0.0f, 1.0f, 0.0f}, Vector3{0.0f, 1.0f, 30.0f}, 4, 0.5f, nullptr, 1, &hit));
  // The wall is centred at z = 10 with a half depth of 0.25, so its near face is at 9.75.
  EXPECT_NEAR(hit.z, 9.75f, 0.06f);
  EXPECT_EQ(CImpactManager::Get().impacts, impacts + 1);
  EXPECT_EQ(CImpactManager::Get().last_impact.material, 10);
  // The wall spans x from -2 to 2, so a shot at x = 10 passes beside it.
  EXPECT_FALSE(TraceBullet(Vector3{10.0f, 1.0f, 0.0f}, Vector3{10.0f, 1.0f, 30.0f}, 4, 0.5f, nullptr, 1, &hit));
  EXPECT_EQ(CImpactManager::Get().impacts, impacts + 1);
}

TEST_F(WeaponFiringTest, ALauncherLoadsItsProjectileAtTheMuzzleAndFiresItOnce) {
  CWeapon* weapon = CWeapon::CreateByName(CrcStringConst("RPG7"));
  ASSERT_NE(weapon, nullptr);
  CProjectile* loaded = weapon->LaunchProjectile(nullptr);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->kind, kProjectileRocket);
  EXPECT_EQ(loaded->gravity, 0.0f);
  EXPECT_FALSE(loaded->Has(CProjectile::kFlagSlides));
  // Creating the projectile does not arm the weapon; it must be handed over here before FireShot
  // has anything to launch.
  weapon->SetLoadedProjectile(loaded);
  EXPECT_TRUE(weapon->FireShot(nullptr, Vector3{0.0f, 0.0f, 30.0f}));
  EXPECT_TRUE(loaded->Has(CProjectile::kFlagLaunched));
  // The target lies straight along z from the muzzle, so the whole launch speed ends up in that
  // component.
  EXPECT_NEAR(loaded->velocity.z, weapon->record->launchSpeed, 1e-4f);
  EXPECT_EQ(weapon->launcherLoaded, 0);
  // Nothing is loaded any more.
  EXPECT_FALSE(weapon->FireShot(nullptr, Vector3{0.0f, 0.0f, 30.0f}));
  // The test still holds its own reference from LaunchProjectile after the shot and has to give it
  // back.
  loaded->Release();
  weapon->Release();
  // A rifle has no projectile of its own.
  CWeapon* rifle = CWeapon::CreateByName(CrcStringConst("M4"));
  EXPECT_EQ(rifle->LaunchProjectile(nullptr), nullptr);
  rifle->Release();
}

// A weapon whose model has no muzzle (no model in the level's templates)
// fires from where it is, its holder's hand, never from the world's origin.
TEST_F(WeaponFiringTest, AWeaponWithoutAMuzzleFiresFromItsOwnPlace) {
  CWeapon* rifle = CWeapon::CreateByName(CrcStringConst("AK47"));
  ASSERT_NE(rifle, nullptr);
  ASSERT_EQ(rifle->muzzleNode, nullptr);
  // The place is written straight into the world matrix, whose elements 12 to 14 are the
  // translation. No matrix update follows, as the weapon's local matrix does not hold this place.
  rifle->world.m[12] = 4.0f;
  rifle->world.m[13] = 1.5f;
  rifle->world.m[14] = -2.0f;
  const Vector3 muzzle = rifle->GetMuzzlePosition();
  EXPECT_EQ(muzzle.x, 4.0f);
  EXPECT_EQ(muzzle.y, 1.5f);
  EXPECT_EQ(muzzle.z, -2.0f);
  rifle->Release();
}

// A smoke launcher hung on a vehicle's dischargers fires each shell of a
// salvo from its own tube, "Smoke1" to "Smoke4" under the node it hangs on;
// past the tubes the node holds, from its own place.
TEST_F(WeaponFiringTest, ASmokeLaunchersShellsLeaveFromTheTubesOfTheNodeItHangsOn) {
  auto* dischargers = new VornObject(CrcStringConst("smoke_dischargers"));
  for (int tube = 1; tube <= 4; ++tube) {
    auto* node = new VornObject(CrcString(0, ("Smoke" + std::to_string(tube)).c_str()));
    node->AttachTo(dischargers);
    // Each tube gets its own x, 10 to 40, so the position returned tells which tube was chosen.
    node->world.m[12] = 10.0f * static_cast<float>(tube);
    node->world.m[13] = 2.0f;
    // Once attached, the node is kept alive by its parent, so the creating reference can go.
    node->Release();
  }
  CMountedWeapon* launcher = CMountedWeapon::Create(CrcStringConst("SMOKE_LAUNCHER"));
  ASSERT_NE(launcher, nullptr);
  ASSERT_EQ(launcher->muzzleNode, nullptr);
  launcher->AttachTo(dischargers);
  launcher->world.m[12] = -1.0f;
  for (int shot = 0; shot < 4; ++shot) {
    // Shots count from 0 and tube names from 1: shot 0 leaves from Smoke1 at x = 10, shot 3 from
    // Smoke4 at x = 40.
    launcher->salvoShot = shot;
    const Vector3 muzzle = launcher->GetMuzzlePosition();
    EXPECT_EQ(muzzle.x, 10.0f * static_cast<float>(shot + 1)) << shot;
    EXPECT_EQ(muzzle.y, 2.0f) << shot;
  }
  // A fifth shot would need Smoke5, which is not there, so the launcher's own x of -1 is expected.
  launcher->salvoShot = 4;
  EXPECT_EQ(launcher->GetMuzzlePosition().x, -1.0f);
  launcher->Release();
  dischargers->Release();
}

class SmokeLauncherSettingsTest : public ::testing::Test {
 protected:
  void TearDown() override {
    file_.Unmount();
    g_smokeLauncher = SmokeLauncherSettings{};
    // The sink refers to a string local to the test body, so it must not stay installed for later
    // tests.
    SetLogSink(nullptr);
  }
  void Mount(const std::string& text) { file_.Mount("tanks.ini", text); }
  MountedTextFile file_;
};

TEST_F(SmokeLauncherSettingsTest, MissingFileKeysAndBadValues) {
  struct Case {
    const char* what;
    const char* text;  // null: no file
    float arc, detonation, delay;
    bool warned;
  };
  // The delay has two defaults: 0.5 when there is no file, but 0.3 when the file exists and the
  // key is missing or unreadable. Merging them would break one of the first two rows.
  const Case cases[] = {
      {"no file keeps the built-in values", nullptr, 120.0f, 0.3f, 0.5f, false},
      {"a file without the keys gives the fallbacks", "[SmokeLauncher]\n", 120.0f, 0.3f, 0.3f, false},
      {"every key read", "[SmokeLauncher]\nSMOKE_ARC = 90\nSMOKE_DETONATION = 0.4\nSMOKE_DELAY = 0.6\n", 90.0f, 0.4f,
       0.6f, false},
      {"a value that does not parse takes its fallback", "[SmokeLauncher]\nSMOKE_DELAY = soon\nSMOKE_ARC = 45\n",
       45.0f, 0.3f, 0.3f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    file_.Unmount();
    // The level before left other values.
    g_smokeLauncher = SmokeLauncherSettings{1.0f, 2.0f, 3.0f};
    std::string warning;
    SetLogSink([&](LogLevel level, const char*, const std::string& text) {
      if (level == LogLevel::Warning) warning = text;
    });
    if (c.text != nullptr) Mount(c.text);
    // The result says only whether the file was found; the row with an unreadable delay still
    // returns true.
    EXPECT_EQ(ReadSmokeLauncherSettings(), c.text != nullptr);
    EXPECT_FLOAT_EQ(g_smokeLauncher.arc, c.arc);
    EXPECT_FLOAT_EQ(g_smokeLauncher.detonation, c.detonation);
    EXPECT_FLOAT_EQ(g_smokeLauncher.delay, c.delay);
    EXPECT_EQ(!warning.empty(), c.warned) << warning;
    if (c.warned) {
      EXPECT_NE(warning.find("tanks.ini"), std::string::npos);
      EXPECT_NE(warning.find("SMOKE_DELAY"), std::string::npos);
    }
  }
}

}  // namespace
