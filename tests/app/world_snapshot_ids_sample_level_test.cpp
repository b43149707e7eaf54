// Object references a save writes from ids the objects stored during play,
// on the sample level "outpost": the save renumbers the objects for its
// stream, and an id stored before that must still name the same object.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/ai_soldier.h"
#include "app/app_state.h"
#include "app/game_setup.h"
#include "app/level/sample_level_log_test.h"
#include "app/saved_game_write.h"
#include "app/world_snapshot.h"
#include "characters/human.h"
#include "core/debug/console.h"
#include "core/serial/bit_buffer.h"
#include "core/serial/serializable.h"
#include "foundation/class_table.h"
#include "foundation/profile/save_store.h"
#include "script/actions/spawn_encounter_behaviours.h"
#include "script/script_records.h"
#include "world/core.h"
#include "world/game_object.h"
#include "world/world_services.h"

namespace {

class WorldSnapshotIdsSampleLevelTest : public SampleLevelLogTest {
 protected:
  // A behaviour record of the level's own kinds, made as the level start
  // makes the mission's.
  template <class Kind>
  static Kind* LoadRecord(const std::vector<std::string>& lines) {
    std::vector<uint8_t> bytes;
    for (const std::string& line : lines) {
      bytes.insert(bytes.end(), line.begin(), line.end());
      bytes.push_back(0);
    }
    return dynamic_cast<Kind*>(ScriptLoadRecord(bytes.data(), static_cast<uint32_t>(bytes.size())));
  }
  // The level started again from the saved game as the program starts one:
  // the snapshot is read while the level loads, before its first frame.
  void StartFromTheSavedGame() {
    ReturnToShell();
    log_.clear();
    CGameSetup::Get()->RequestPackage("outpost");
    ASSERT_TRUE(CGameSetup::Get()->PrepareRecordBuffer(true));
    ASSERT_TRUE(CGameSetup::Get()->SavedGameFlag());
    CAppStateManager::Get().SelectState(CrcStringConst("Game"));
    Frame(33);
    ASSERT_EQ(Logged("level restored from its start snapshot"), 1u) << LogText();
  }
  static CAISoldier* SoldierOf(const char* name) {
    const CCore* core = CSpawnManager::Get().FindCore(CrcString(0, name));
    return core != nullptr ? dynamic_cast<CAISoldier*>(core->GetAIActor()) : nullptr;
  }
};

// The guard's fall is pending with an attacker brought in during play, behind
// a gap that an object destroyed since leaves: the save packs the attacker
// (and everything after it) to lower ids, so the attacker's stored id belongs
// to another object in the stream's numbering.
TEST_F(WorldSnapshotIdsSampleLevelTest, APendingAttackerCreatedDuringPlayIsTheSameUnitAfterALoad) {
  StartUp();
  EnterGame("outpost");
  CSpawnManager& spawns = CSpawnManager::Get();
  auto* gap = new CGameObject;
  auto* bring = LoadRecord<CSpawnCharacters>(
      {"[CSpawnCharactersDescriptor]", "Name = bring_line", "Enabled = 0", "GenericString = enemy_3"});
  ASSERT_NE(bring, nullptr);
  bring->Activate(true);
  CCore* line_gunner = spawns.FindCore(CrcStringConst("enemy_3"));
  ASSERT_NE(line_gunner, nullptr);
  ASSERT_EQ(line_gunner->spawn_state, kCoreInWorld);
  CHuman* attacker = line_gunner->GetHuman();
  ASSERT_NE(attacker, nullptr);
  delete gap;
  const uint32_t attacker_id = CSerializable::GetId(attacker);
  // Made during play, after the gap: the save packs it to a lower id (the
  // spawn manager flags it, as its read makes it again, but it lies beyond
  // the level's own ids).
  ASSERT_GT(attacker_id, CSerializable::MarkedHighestId() + 1);

  CAISoldier* guard = SoldierOf("enemy_1");
  ASSERT_NE(guard, nullptr);
  guard->SetHealthState(2, attacker, true, 3);
  ASSERT_EQ(guard->pending_attacker_id, attacker_id);
  ASSERT_GT(guard->pending_health_timer, 0.0f);

  std::vector<uint8_t> bytes(512 * 1024);
  CBitBuffer snapshot(bytes.data(), bytes.size(), false);
  ASSERT_TRUE(SaveWorldSnapshot(snapshot, CClassTable::Get()));
  // The writer's own state is as it was.
  EXPECT_FALSE(CSerializable::StoredIdsKept());
  EXPECT_EQ(CSerializable::FindById(attacker_id), attacker);
  ReturnToShell();

  EnterGame("outpost");
  ASSERT_TRUE(snapshot.SetPosition(0));
  ASSERT_TRUE(LoadWorldSnapshot(snapshot, CClassTable::Get())) << LogText();
  guard = SoldierOf("enemy_1");
  ASSERT_NE(guard, nullptr);
  const CCore* read_gunner = spawns.FindCore(CrcStringConst("enemy_3"));
  ASSERT_NE(read_gunner, nullptr);
  ASSERT_NE(read_gunner->GetHuman(), nullptr);
  EXPECT_EQ(guard->pending_health_state, 2);
  ASSERT_NE(guard->pending_attacker_id, 0u);
  const CSerializable* read_attacker = CSerializable::FindById(guard->pending_attacker_id);
  EXPECT_EQ(read_attacker, read_gunner->GetHuman())
      << "pending attacker read back as " << (read_attacker != nullptr ? read_attacker->GetClassName() : "nothing");

  // The fall goes on with the right attacker.
  Frame(33);
  EXPECT_EQ(guard->pending_health_timer, 0.0f);
  ReturnToShell();
  Quit();
}

// Units came and went before the save: an encounter brought the patrol in
// at the gate and a placed garrison soldier left play.
class WorldSnapshotUnitsSampleLevelTest : public WorldSnapshotIdsSampleLevelTest {
 protected:
  void BringThePatrolInAndSendAPostAway() {
    CSpawnManager& spawns = CSpawnManager::Get();
    ASSERT_TRUE(ExecuteConsoleCommand(
        "Spawn.Encounter axis_wave Group=AxisGroup MinValue=3 MaxValue=3 PoolSize=1 Delay=1 Priority=1 "
        "AreaActivator=outpost_alarm GenericString=north_gate"));
    ASSERT_TRUE(ExecuteConsoleCommand("Trigger.Set outpost_alarm"));
    CCore* patrol = spawns.FindCore(CrcStringConst("enemy_2"));
    ASSERT_NE(patrol, nullptr);
    ASSERT_TRUE(FramesUntil([&] { return patrol->spawn_state == kCoreInWorld; }, 300)) << LogText();
    CCore* post = spawns.FindCore(CrcStringConst("garrison_2"));
    ASSERT_NE(post, nullptr);
    ASSERT_TRUE(ExecuteConsoleCommand("Spawn.Despawn garrison_2 Now=1"));
    ASSERT_TRUE(FramesUntil([&] { return post->GetAIActor() == nullptr; }, 30)) << LogText();
    for (int i = 0; i < 10; ++i) Frame(33);
  }
  // The patrol is in the world and the post out of it, with nothing of his
  // left among the objects.
  static void ExpectThePatrolInAndThePostAway() {
    CSpawnManager& spawns = CSpawnManager::Get();
    const CCore* patrol = spawns.FindCore(CrcStringConst("enemy_2"));
    const CCore* post = spawns.FindCore(CrcStringConst("garrison_2"));
    ASSERT_NE(patrol, nullptr);
    ASSERT_NE(post, nullptr);
    EXPECT_EQ(patrol->spawn_state, kCoreInWorld);
    EXPECT_NE(patrol->GetAIActor(), nullptr);
    EXPECT_EQ(post->GetAIActor(), nullptr);
    EXPECT_EQ(post->spawn_state, kCoreIdle);
    int posts = 0;
    for (CSerializable* object = CSerializable::FirstObject(); object != nullptr;
         object = CSerializable::NextObject(object)) {
      const auto* unit = dynamic_cast<const CGameObject*>(object);
      posts += unit != nullptr && unit->NameHash() == CrcStringConst("garrison_2");
    }
    EXPECT_EQ(posts, 0);
  }
  template <class Condition>
  bool FramesUntil(Condition condition, int most) {
    for (int i = 0; i < most && !condition(); ++i) Frame(33);
    return condition();
  }
};

// The player's saved game starts the level again: the units the level
// placed at its start are made anew from the save, and the post who had
// left play is not looked for.
TEST_F(WorldSnapshotUnitsSampleLevelTest, ASavedGameAfterAUnitLeftPlayStartsTheLevelFromTheSave) {
  StartUp();
  EnterGame("outpost");
  BringThePatrolInAndSendAPostAway();
  SaveTheRunningGame();
  StartFromTheSavedGame();
  EXPECT_EQ(Logged("world snapshot refused"), 0u) << LogText();
  ExpectThePatrolInAndThePostAway();
  for (int i = 0; i < 30; ++i) Frame(33);
  ReturnToShell();
  Quit();
}

}  // namespace
