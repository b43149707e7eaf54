// The state sync checksums: what each provider reads, that asking for them
// changes nothing, the soldier-physics value that drops out of the combined
// value, the session's sync word, and the values on the sample level with
// the console's Sync.Show.
#include "ui/state_sync_checksums.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <string>

#include "ai/actions/sample_delta_team.h"
#include "ai/ai_manager.h"
#include "characters/human.h"
#include "core/time/game_random.h"
#include "net/net_session.h"
#include "physics/human_ragdoll.h"
#include "world/world_services.h"

namespace {

std::array<uint32_t, 8> StreamStates() {
  std::array<uint32_t, 8> states{};
  for (int g = 1; g <= 8; ++g) states[static_cast<size_t>(g - 1)] = CGameRandom::Get().Generator(g).GetState();
  return states;
}

class StateSyncChecksumsTest : public ::testing::Test {
 protected:
  void SetUp() override { kept_ = StreamStates(); }
  void TearDown() override {
    for (int g = 1; g <= 8; ++g) CGameRandom::Get().Generator(g).SetState(kept_[static_cast<size_t>(g - 1)]);
  }
  std::array<uint32_t, 8> kept_{};
};

TEST_F(StateSyncChecksumsTest, TheRandomValueTakesStreamsOneToFourOnlyAndAdvancesNone) {
  const uint32_t states[8] = {1, 2, 4, 8, 16, 32, 64, 128};
  for (int g = 1; g <= 8; ++g) CGameRandom::Get().Generator(g).SetState(states[g - 1]);
  CGameRandom::Get().SetSeed(0x12345678u);
  EXPECT_EQ(GetRandomStateChecksum(), 15u);
  EXPECT_EQ(GetRandomStateChecksum(), 15u);
  const auto before = StreamStates();
  (void)ComputeStateSyncValues();
  EXPECT_EQ(StreamStates(), before) << "asking for the values advanced a stream";
  // A draw from a presentation stream (5 to 8) leaves it; one from a logic
  // stream changes it by exactly that stream's change.
  for (int g = 5; g <= 8; ++g) {
    CGameRandom::Get().Generator(g).NextU32();
    EXPECT_EQ(GetRandomStateChecksum(), 15u) << "stream " << g;
  }
  CGameRandom::Get().Generator(1).SetState(0);
  CGameRandom::Get().Generator(1).NextU32();
  EXPECT_EQ(CGameRandom::Get().Generator(1).GetState(), 1013904223u);
  EXPECT_EQ(GetRandomStateChecksum(), 14u ^ 1013904223u);
  CGameRandom::Get().SetSeed(0);
}

TEST_F(StateSyncChecksumsTest, EmptySetsGiveZeroAndTheCombinedValueIsTheFiveXored) {
  CProjectileManager::Get().Reset();
  ASSERT_EQ(CProjectileManager::Get().Count(), 0);
  EXPECT_EQ(GetProjectileChecksum(), 0u);
  // No soldier with a character-physics record.
  EXPECT_EQ(GetSoldierPhysicsChecksum(), 0u);
  const StateSyncValues values = ComputeStateSyncValues();
  EXPECT_EQ(values.Combined(), values.random ^ values.physics ^ values.scripts ^ values.projectiles ^ values.ai);
  EXPECT_EQ(values.scripts, GetScriptChecksum());
  EXPECT_EQ(values.ai, GetAIChecksum());
  const uint64_t count = CombinedStateChecksumCount();
  EXPECT_EQ(ComputeCombinedStateChecksum(), values.Combined());
  EXPECT_EQ(CombinedStateChecksumCount(), count + 1);
}

TEST_F(StateSyncChecksumsTest, TheStoreReturnsExactlyWhatItPutsInTheSyncWord) {
  CNetSession& session = CNetSession::Get();
  const uint32_t kept = session.current_world_checksum;
  session.current_world_checksum = 0xDEADBEEFu;
  const uint32_t stored = StoreSoldierPhysicsChecksum();
  EXPECT_EQ(stored, session.current_world_checksum);
  EXPECT_EQ(stored, GetSoldierPhysicsChecksum());
  session.current_world_checksum = kept;
}

class StateSyncSampleLevelTest : public SampleDeltaTeamTest {};

// On the outpost the soldiers' ragdolls give a physics value; a change of
// one bone changes it and the AI value alike, and the combined value stays.
TEST_F(StateSyncSampleLevelTest, SoldierPhysicsDropsOutOfTheCombinedValueAndSyncShowPrintsTheValues) {
  ASSERT_NE(EnterOutpostWithTeamInYard(), nullptr);
  Frame(33);
  const StateSyncValues before = ComputeStateSyncValues();
  ASSERT_NE(before.physics, 0u) << "the outpost's soldiers carry ragdolls";
  // One bit of one bone's matrix of the first soldier whose ragdoll counts
  // (the unit list lives in the level's heap: it goes before the level).
  float* changed = nullptr;
  const auto flip = [](float* f) {
    uint32_t bits;
    std::memcpy(&bits, f, 4);
    bits ^= 1u;
    std::memcpy(f, &bits, 4);
  };
  {
    CList<CGameObject*> units;
    CAIManager::Get().CollectSoldierUnits(units);
    for (CGameObject* unit : units) {
      if (changed != nullptr || unit == nullptr || !unit->IsType(kTypeCHuman)) continue;
      CHumanRagdoll* ragdoll = static_cast<CHuman*>(unit)->Ragdoll();
      if (ragdoll == nullptr || ragdoll->BodyCount() < 6 || ragdoll->Bone(5) == nullptr) continue;
      float* f = &ragdoll->Bone(5)->world.m[7];
      flip(f);
      if (GetSoldierPhysicsChecksum() != before.physics)
        changed = f;
      else
        flip(f);
    }
  }
  ASSERT_NE(changed, nullptr) << "no soldier's ragdoll enters the physics value";
  const StateSyncValues after = ComputeStateSyncValues();
  EXPECT_NE(after.physics, before.physics);
  EXPECT_EQ(after.ai ^ after.physics, before.ai ^ before.physics);
  EXPECT_EQ(after.Combined(), before.Combined());
  EXPECT_EQ(after.random, before.random);
  // The session's step stores the same value in its sync word.
  EXPECT_EQ(StoreSoldierPhysicsChecksum(), after.physics);
  char expected[160];
  std::snprintf(expected, sizeof expected,
                "random %08X, physics %08X, scripts %08X, projectiles %08X, ai %08X, combined %08X", after.random,
                after.physics, after.scripts, after.projectiles, after.ai, after.Combined());
  const std::string printed = Console("Sync.Show");
  EXPECT_NE(printed.find(expected), std::string::npos) << printed;
  EXPECT_NE(printed.find("session sync word"), std::string::npos) << printed;
  flip(changed);
  ReturnToShell();
  Quit();
}

}  // namespace
