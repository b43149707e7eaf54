// Firing and projectiles stay in step with a recording: a run of the sample
// level with a burst and a thrown grenade replays with every
// synchronisation record matching (their values carry the projectiles'
// checksum), and a snapshot taken while the grenade flies brings it back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/game_setup.h"
#include "app/game_status.h"
#include "app/level/sample_level_driver.h"
#include "foundation/profile/save_store.h"
#include "app/recording.h"
#include "app/world_snapshot.h"
#include "foundation/class_table.h"
#include "core/debug/console.h"
#include "core/serial/bit_buffer.h"
#include "core/time/game_random.h"
#include "effects/effects_services.h"
#include "world/projectile.h"
#include "world/world_services.h"

namespace {

constexpr uint32_t kFrames = 200;
constexpr uint32_t kFireFrame = 10;

class FiringReplayTest : public SeedKeepingTest<SampleLevelDriverTest> {
 protected:
  // The same commands at the same frame of the recorded and the replayed run.
  static void Act(uint32_t frame) {
    if (frame != kFireFrame) return;
    ASSERT_TRUE(ExecuteConsoleCommand("Weapon.Fire M4 12 1 12 12 1 6"));
    ASSERT_TRUE(ExecuteConsoleCommand("Weapon.Throw frag 0 1.5 -18 0 0 -10"));
  }
};

TEST_F(FiringReplayTest, ARunWithABurstAndAGrenadeReplaysWithEverySynchronisationValueMatching) {
  StartUp();
  CGameRandom::Get().SetSeed(0x5EED0041u);
  EnterGame("outpost");
  ASSERT_TRUE(CGameStatus::Get().HasRecord());
  std::vector<uint32_t> recorded;
  for (uint32_t frame = 1; frame < kFrames; ++frame) {
    Act(frame);
    Frame();
    recorded.push_back(ComputeRecordingSyncValue());
  }
  const uint32_t explosions = CEffectsManager::Get().explosions_spawned;
  ASSERT_TRUE(CGameStatus::Get().SaveRecordingAs(u"firing_run", false));
  ReturnToShell();
  CGameRandom::Get().SetSeed(0xBAD5EEDu);

  EnterGame("Default.firing_run.replay");
  std::vector<uint32_t> replayed;
  for (uint32_t frame = 1; frame < kFrames; ++frame) {
    Act(frame);
    Frame();
    ASSERT_TRUE(CGameStatus::Get().HasPlayback()) << "the replay took over at frame " << frame;
    replayed.push_back(ComputeRecordingSyncValue());
  }
  EXPECT_EQ(replayed, recorded);
  // The grenade went off in both runs.
  EXPECT_EQ(CEffectsManager::Get().explosions_spawned, explosions + 1);
  ReturnToShell();
  Quit();
}

TEST_F(FiringReplayTest, ASnapshotTakenWhileAGrenadeFliesBringsItBackIntoTheFreshLevel) {
  StartUp();
  EnterGame("outpost");
  ASSERT_TRUE(ExecuteConsoleCommand("Weapon.Throw frag 0 1.5 -18 0 0 -10"));
  for (int i = 0; i < 5; ++i) Frame();
  ASSERT_EQ(CProjectileManager::Get().Count(), 1);
  const uint32_t checksum = CProjectileManager::Get().Checksum();
  const float life = CProjectileManager::Get().live.front()->life;
  // Memory of the test's own: the engine heap goes with the change of state.
  std::vector<uint8_t> storage(CGameSetup::kSnapshotBytes);
  CBitBuffer snapshot(storage.data(), storage.size(), false);
  ASSERT_TRUE(SaveWorldSnapshot(snapshot, CClassTable::Get()));
  ReturnToShell();

  EnterGame("outpost");
  ASSERT_EQ(CProjectileManager::Get().Count(), 0);
  ASSERT_TRUE(snapshot.SetPosition(0));
  ASSERT_TRUE(LoadWorldSnapshot(snapshot, CClassTable::Get()));
  ASSERT_EQ(CProjectileManager::Get().Count(), 1);
  EXPECT_EQ(CProjectileManager::Get().Checksum(), checksum);
  EXPECT_EQ(CProjectileManager::Get().live.front()->life, life);
  const uint32_t explosions = CEffectsManager::Get().explosions_spawned;
  for (int i = 0; i < 200 && CProjectileManager::Get().Count() > 0; ++i) Frame();
  EXPECT_EQ(CProjectileManager::Get().Count(), 0);
  EXPECT_EQ(CEffectsManager::Get().explosions_spawned, explosions + 1);
  ReturnToShell();
  Quit();
}

}  // namespace
