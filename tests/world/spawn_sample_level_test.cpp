// Spawning on the program's own path: the sample level "outpost" builds its
// spawn nodes from its path records and brings its start units in; an
// encounter made from the debug console with the sample's parameters brings
// the Axis members in at the northern gate once its area trigger holds,
// sends the surplus away when the live limit drops, and its state is saved
// and read back mid-queue; the teardown empties the manager.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "ai/ai_actor.h"
#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "ai/nav/nav_world.h"
#include "ai/threat_actor_queries.h"
#include "ai/threat_list.h"
#include "app/level/sample_level_log_test.h"
#include "app/world_snapshot.h"
#include "core/debug/console.h"
#include "core/serial/bit_buffer.h"
#include "foundation/class_table.h"
#include "characters/human.h"
#include "script/manual_trigger.h"
#include "script/actions/spawn_encounter_behaviours.h"
#include "script/npc/entity_script.h"
#include "script/script.h"
#include "script/script_records.h"
#include "world/core.h"
#include "world/spawn_encounter.h"
#include "world/spawn_node.h"
#include "world/spawn_roster.h"
#include "world/world_services.h"

namespace {

template <class List, class Item>
bool Contains(const List& list, const Item* item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

// Every soldier unit the AI holds now (unassigned or in a team).
std::vector<CGameObject*> AISoldierUnits() {
  std::vector<CGameObject*> units(256);
  units.resize(static_cast<size_t>(CAIManager::Get().GetSoldierUnits(units.data(), 256)));
  return units;
}

class SpawnSampleLevelTest : public SampleLevelLogTest {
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
  // Frames of 33 ms until the condition holds; false after `max_frames`.
  template <class Condition>
  bool FramesUntil(Condition condition, int max_frames) {
    for (int i = 0; i < max_frames; ++i) {
      if (condition()) return true;
      Frame(33);
    }
    return condition();
  }
};

constexpr const char* kEncounter =
    "Spawn.Encounter axis_wave Group=AxisGroup MinValue=3 MaxValue=5 PoolSize=2 Delay=1 Priority=1 "
    "AreaActivator=outpost_alarm PoolAtVornTrigger=axis_pool_empty GenericString=north_gate";

TEST_F(SpawnSampleLevelTest, AnEncounterBringsTheAxisInAtTheGateAndSendsTheSurplusAway) {
  StartUp();
  EnterGame("outpost");
  CSpawnManager& spawns = CSpawnManager::Get();
  // The path records' nodes: the gate and the vehicles' road.
  CSpawnNode* gate = spawns.FindSpawnNode(CrcStringConst("north_gate"));
  ASSERT_NE(gate, nullptr);
  EXPECT_EQ(gate->WaypointCount(), 4);
  EXPECT_EQ(gate->Position().z, 14.0f);
  EXPECT_TRUE(Logged("spawn node"));
  // The start units: seven of the player's, the guard, the garrison's two
  // and two civilians.
  EXPECT_EQ(spawns.live_actors.size(), 12u);
  EXPECT_EQ(spawns.CountLiveScripted(), 12.0f);
  CCore* patrol = spawns.FindCore(CrcStringConst("enemy_2"));
  CCore* second = spawns.FindCore(CrcStringConst("enemy_3"));
  ASSERT_NE(patrol, nullptr);
  ASSERT_NE(second, nullptr);

  ASSERT_TRUE(ExecuteConsoleCommand(kEncounter));
  EXPECT_TRUE(Logged("axis_wave created and activated"));
  CSpawnEncounter* wave = spawns.FindEncounter(CrcStringConst("axis_wave"));
  ASSERT_NE(wave, nullptr);
  EXPECT_EQ(wave->members.size(), 3u);
  EXPECT_TRUE(wave->trigger_driven);
  EXPECT_TRUE(gate->in_use);
  // Off while the alarm is not raised.
  for (int i = 0; i < 10; ++i) Frame(33);
  EXPECT_FALSE(wave->switched_on);
  EXPECT_TRUE(spawns.spawn_queue.empty());

  ASSERT_TRUE(ExecuteConsoleCommand("Trigger.Set outpost_alarm"));
  ASSERT_TRUE(FramesUntil([&] { return !spawns.spawn_queue.empty(); }, 5));
  EXPECT_TRUE(wave->switched_on);
  EXPECT_EQ(spawns.spawn_queue.front(), patrol);
  EXPECT_EQ(patrol->spawn_state, kCoreQueued);
  EXPECT_EQ(wave->pool, 1);
  // Its own node after its five seconds.
  ASSERT_TRUE(FramesUntil([&] { return patrol->spawn_state == kCoreInWorld; }, 200));
  ASSERT_NE(patrol->GetAIActor(), nullptr);
  ASSERT_NE(patrol->GetGroupMemberScript(), nullptr);
  EXPECT_EQ(patrol->GetPosition().z, 14.0f);
  EXPECT_TRUE(Logged("at node"));
  EXPECT_EQ(patrol->spawning_encounter, CrcStringConst("axis_wave"));
  // The second grows the encounter towards its most: queued, the pool used up.
  ASSERT_TRUE(FramesUntil([&] { return second->spawn_state == kCoreQueued; }, 60));
  Frame(33);
  EXPECT_EQ(wave->pool, 0);
  bool empty = false;
  ASSERT_TRUE(CManualTrigger::GetValueByName(CrcStringConst("axis_pool_empty"), empty));
  EXPECT_TRUE(empty);

  // Saved with the second still queued, read into the level loaded afresh.
  std::vector<uint8_t> bytes(512 * 1024);
  CBitBuffer snapshot(bytes.data(), bytes.size(), false);
  ASSERT_TRUE(SaveWorldSnapshot(snapshot, CClassTable::Get()));
  const float timer = second->spawn_timer;
  ReturnToShell();
  EXPECT_TRUE(spawns.encounters.empty());
  EXPECT_TRUE(spawns.spawn_queue.empty());
  EXPECT_TRUE(spawns.live_actors.empty());
  EXPECT_TRUE(spawns.spawn_nodes.empty());
  EnterGame("outpost");
  ASSERT_TRUE(snapshot.SetPosition(0));
  ASSERT_TRUE(LoadWorldSnapshot(snapshot, CClassTable::Get())) << LogText();
  patrol = spawns.FindCore(CrcStringConst("enemy_2"));
  second = spawns.FindCore(CrcStringConst("enemy_3"));
  wave = spawns.FindEncounter(CrcStringConst("axis_wave"));
  ASSERT_NE(wave, nullptr);
  EXPECT_EQ(wave->pool, 0);
  EXPECT_TRUE(wave->activated);
  ASSERT_EQ(spawns.spawn_queue.size(), 1u);
  EXPECT_EQ(spawns.spawn_queue.front(), second);
  EXPECT_EQ(second->spawn_timer, timer);
  EXPECT_EQ(patrol->spawn_state, kCoreInWorld);
  // The twelve start units and the patrol.
  EXPECT_EQ(spawns.live_actors.size(), 13u);

  // The level plays on: the second comes in at one of the encounter's nodes.
  ASSERT_TRUE(FramesUntil([&] { return second->spawn_state == kCoreInWorld; }, 400));
  EXPECT_EQ(wave->SpawnedWeight(), 5);
  EXPECT_EQ(spawns.CountLiveScripted(), 14.0f);
  CAIActor* second_actor = second->GetAIActor();
  CHuman* second_body = second->GetHuman();
  CEntityScript* second_script = second->GetScript();
  ASSERT_NE(second_body, nullptr);
  ASSERT_NE(second_script, nullptr);
  const int32_t second_script_id = second_script->ScriptId();
  EXPECT_TRUE(Contains(AISoldierUnits(), second_body));
  // Thirteen places: one unit too many. The second goes (the first would
  // take the encounter below its least).
  // He walks to the nearest node of his side and leaves play there.
  ASSERT_TRUE(ExecuteConsoleCommand("Spawn.Limit 13"));
  ASSERT_TRUE(FramesUntil([&] { return second->spawn_state == kCoreIdle; }, 900)) << LogText();
  EXPECT_TRUE(Logged("leaving through spawn node"));
  EXPECT_EQ(patrol->spawn_state, kCoreInWorld);
  EXPECT_TRUE(Logged("cull: core"));
  EXPECT_TRUE(Logged("despawned: core"));
  EXPECT_EQ(spawns.CountLiveScripted(), 13.0f);
  // Out of the world: the body hidden and no longer stepped, the soldier in
  // no AI list and inactive, its script gone with its query listener.
  EXPECT_TRUE(Logged("its unit is out of the world"));
  EXPECT_EQ(second->GetAIActor(), nullptr);
  EXPECT_EQ(second->GetScript(), nullptr);
  EXPECT_FALSE(second_body->IsActive());
  EXPECT_NE(second_body->flags & VornObject::kFlagHidden, 0u);
  EXPECT_FALSE(second_actor->IsActive());
  EXPECT_EQ(CScript::FromId(second_script_id), nullptr);
  EXPECT_EQ(SendUnitQueryEvent(second_script_id), nullptr);
  EXPECT_FALSE(Contains(AISoldierUnits(), second_body));
  // Its spawn was given back, but the limit leaves no room to grow.
  EXPECT_EQ(wave->pool, 1);
  for (int i = 0; i < 60; ++i) Frame(33);
  EXPECT_TRUE(spawns.spawn_queue.empty());

  // The console lists what the manager holds.
  log_.clear();
  for (const char* command : {"Spawn.Nodes", "Spawn.Encounters", "Spawn.Queues", "Spawn.Live"})
    ASSERT_TRUE(ExecuteConsoleCommand(command));
  // One for each of the level's path records with waypoints: the road, the
  // north gate, the path through the building's rooms, the squad's line,
  // the south field (the reserves' node), the guard's beat and the
  // garrison's beat.
  EXPECT_TRUE(Logged("7 spawn nodes"));
  // The mission's own at the gate and for the Allies' reserves, and the
  // console's.
  EXPECT_TRUE(Logged("3 encounters"));
  EXPECT_TRUE(Logged("0 queued, 0 despawning, 0 despawning later"));
  // The twelve start units and the patrol, at the limit of 13 set above.
  EXPECT_TRUE(Logged("13 live units, 13 scripted of a limit of 13"));
  // Taken out at once (Now=1: the walk out is the command's plain form);
  // gone at the next frame, and the encounter, below its least again,
  // queues it.
  ASSERT_TRUE(ExecuteConsoleCommand("Spawn.Despawn enemy_2 Now=1"));
  EXPECT_TRUE(Logged("Spawn.Despawn: enemy_2 leaves at the next frame (at once, as asked)"));
  ASSERT_TRUE(FramesUntil([&] { return patrol->GetAIActor() == nullptr; }, 5));
  EXPECT_EQ(patrol->spawn_state, kCoreQueued);
  ASSERT_TRUE(ExecuteConsoleCommand("Spawn.Despawn nobody"));
  EXPECT_TRUE(Logged("no unit named nobody"));
  // It comes back as a new unit; the old body stays out of sight.
  CHuman* patrol_body = nullptr;
  for (CHuman* character : CWorldRegistry::Get().characters)
    if (character->NameHash() == CrcStringConst("enemy_2") && !character->IsActive()) patrol_body = character;
  ASSERT_NE(patrol_body, nullptr);
  ASSERT_TRUE(FramesUntil([&] { return patrol->spawn_state == kCoreInWorld; }, 250));
  ASSERT_NE(patrol->GetHuman(), nullptr);
  EXPECT_NE(patrol->GetHuman(), patrol_body);
  EXPECT_TRUE(patrol->GetHuman()->IsActive());
  EXPECT_NE(patrol_body->flags & VornObject::kFlagHidden, 0u);
  int in_ai = 0;
  for (CGameObject* unit : AISoldierUnits())
    if (unit->NameHash() == CrcStringConst("enemy_2")) ++in_ai;
  EXPECT_EQ(in_ai, 1);

  ReturnToShell();
  EXPECT_TRUE(spawns.encounters.empty());
  EXPECT_TRUE(spawns.live_actors.empty());
  EXPECT_TRUE(spawns.despawn_now.empty());
  EXPECT_TRUE(spawns.level_cores.empty());
  EXPECT_EQ(spawns.live_limit, 16.0f);
  Quit();
}

// The mission's spawn-characters kind brings an idle unit in where its core
// is placed (its spawn start); the despawn-characters kind sends it away.
TEST_F(SpawnSampleLevelTest, SpawnAndDespawnCharactersBringAnIdleUnitInWhereItIsPlacedAndOut) {
  StartUp();
  EnterGame("outpost");
  CSpawnManager& spawns = CSpawnManager::Get();
  CCore* line_gunner = spawns.FindCore(CrcStringConst("enemy_3"));
  CCore* guard = spawns.FindCore(CrcStringConst("enemy_1"));
  ASSERT_NE(line_gunner, nullptr);
  ASSERT_NE(guard, nullptr);
  ASSERT_EQ(line_gunner->spawn_state, kCoreIdle);
  const size_t live = spawns.live_actors.size();
  const uint32_t guard_spawns = guard->spawn_count;
  auto* bring = LoadRecord<CSpawnCharacters>({"[CSpawnCharactersDescriptor]", "Name = bring_line", "Enabled = 0",
                                              "GenericString = enemy_3", "GenericString = enemy_1"});
  ASSERT_NE(bring, nullptr);
  bring->Activate(true);
  EXPECT_TRUE(Logged("spawn start for core 0B7D7814"));
  EXPECT_EQ(line_gunner->spawn_state, kCoreInWorld);
  EXPECT_EQ(line_gunner->spawning, 0);
  ASSERT_NE(line_gunner->GetHuman(), nullptr);
  EXPECT_TRUE(line_gunner->GetHuman()->IsActive());
  EXPECT_EQ(line_gunner->GetPosition().x, 13.0f);
  EXPECT_EQ(line_gunner->GetPosition().z, 10.0f);
  EXPECT_EQ(line_gunner->GetHuman()->Position().z, 10.0f);
  EXPECT_EQ(spawns.live_actors.size(), live + 1);
  // The guard is in the world already: nothing for it.
  EXPECT_EQ(guard->spawn_count, guard_spawns);
  // Asked again, nothing more comes in.
  bring->Activate(true);
  EXPECT_EQ(spawns.live_actors.size(), live + 1);
  Frame(33);

  CHuman* body = line_gunner->GetHuman();
  auto* send = LoadRecord<CDespawnCharacters>(
      {"[CDespawnCharactersDescriptor]", "Name = send_line", "Enabled = 0", "GenericString = enemy_3"});
  ASSERT_NE(send, nullptr);
  send->Activate(true);
  ASSERT_TRUE(FramesUntil([&] { return line_gunner->spawn_state == kCoreIdle; }, 5));
  EXPECT_EQ(spawns.live_actors.size(), live);
  EXPECT_FALSE(body->IsActive());
  EXPECT_FALSE(Contains(AISoldierUnits(), body));
  ReturnToShell();
  Quit();
}

// A unit brought in stands where it was placed from that very moment, before
// its first update: its character's world position, its actor's position
// and the nav region it is in are those of its start, not of the origin.
TEST_F(SpawnSampleLevelTest, AUnitBroughtInReadsItsPlaceAndNavRegionBeforeItsFirstUpdate) {
  struct Case {
    const char* core;
    bool at_waypoint;
    Vector3 start;
  };
  const Case cases[] = {
      {"enemy_3", false, Vector3{13.0f, 0.0f, 10.0f}},
      {"enemy_2", true, Vector3{10.0f, 0.0f, 8.0f}},
  };
  StartUp();
  EnterGame("outpost");
  CSpawnManager& spawns = CSpawnManager::Get();
  const Vector4 origin{0.0f, 0.0f, 0.0f, 1.0f};
  const CNavRegion* origin_region = CNavWorld::FindRegionAtPoint(CNavWorld::Get(), &origin, nullptr, 2.0f);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.core) + (c.at_waypoint ? " at a waypoint" : " in place"));
    CCore* core = spawns.FindCore(CrcString(0, c.core));
    ASSERT_NE(core, nullptr);
    ASSERT_EQ(core->spawn_state, kCoreIdle);
    CWaypoint start;
    start.position = c.start;
    start.direction = Vector3{0.0f, 0.0f, 1.0f};
    ASSERT_TRUE(c.at_waypoint ? spawns.SpawnCore(core, start, &start, false, false) : spawns.SpawnCoreInPlace(core));
    CHuman* body = core->GetHuman();
    auto* soldier = dynamic_cast<CAISoldier*>(core->GetAIActor());
    ASSERT_NE(body, nullptr);
    ASSERT_NE(soldier, nullptr);
    EXPECT_EQ(body->GetPosition().x, c.start.x);
    EXPECT_EQ(body->GetPosition().z, c.start.z);
    EXPECT_EQ(soldier->GetPosition().x, c.start.x);
    EXPECT_EQ(soldier->GetPosition().z, c.start.z);
    const Vector4 at{c.start.x + soldier->nav_offset.x, c.start.y + soldier->nav_offset.y,
                     c.start.z + soldier->nav_offset.z, 1.0f};
    CNavRegion* region = CNavWorld::FindRegionAtPoint(CNavWorld::Get(), &at, nullptr, 2.0f);
    ASSERT_NE(region, nullptr);
    EXPECT_EQ(soldier->nav_region, region);
    EXPECT_NE(soldier->nav_region, origin_region);
  }
  ReturnToShell();
  Quit();
}

// A unit placed at the start faces the way its placement turns it: the
// range's enemies are placed facing south, towards the squad, and the
// squad, placed unturned, faces north.
TEST_F(SpawnSampleLevelTest, AUnitPlacedAtTheStartFacesItsPlacementsHeading) {
  struct Case {
    const char* core;
    float forward_x;
    float forward_z;
  };
  const Case cases[] = {{"enemy_yard", 0.0f, -1.0f},
                        {"enemy_window", 0.0f, -1.0f},
                        {"enemy_hidden", 0.0f, -1.0f},
                        {"soldier_a", 0.0f, 1.0f}};
  StartUp();
  EnterGame("range");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.core);
    CCore* core = CSpawnManager::Get().FindCore(CrcString(0, c.core));
    ASSERT_NE(core, nullptr);
    ASSERT_EQ(core->spawn_state, kCoreInWorld);
    const CHuman* body = core->GetHuman();
    ASSERT_NE(body, nullptr);
    EXPECT_NEAR(std::sin(body->Heading()), c.forward_x, 1e-5f);
    EXPECT_NEAR(std::cos(body->Heading()), c.forward_z, 1e-5f);
    // The soldier's own idea of where his body faces is the body's.
    const CAIActor* actor = core->GetAIActor();
    ASSERT_NE(actor, nullptr);
    const CAISoldier* soldier = static_cast<const CAISoldier*>(actor->AsSoldier());
    ASSERT_NE(soldier, nullptr);
    const Vector3 facing = soldier->GetFacing();
    EXPECT_NEAR(facing.x, c.forward_x, 1e-5f);
    EXPECT_NEAR(facing.z, c.forward_z, 1e-5f);
  }
  ReturnToShell();
  Quit();
}

// The yard's enemy, placed facing the squad across the yard, has the squad
// in his view and takes its soldiers for threats when he looks about; what
// stands behind him is out of his view.
TEST_F(SpawnSampleLevelTest, TheYardsEnemyPlacedFacingTheSquadSensesItWhenHeLooksAbout) {
  StartUp();
  EnterGame("range");
  CCore* enemy_core = CSpawnManager::Get().FindCore(CrcString(0, "enemy_yard"));
  CCore* rifleman_core = CSpawnManager::Get().FindCore(CrcString(0, "soldier_a"));
  ASSERT_NE(enemy_core, nullptr);
  ASSERT_NE(rifleman_core, nullptr);
  CAIActor* enemy = enemy_core->GetAIActor();
  const CAIActor* rifleman = rifleman_core->GetAIActor();
  ASSERT_NE(enemy, nullptr);
  ASSERT_NE(rifleman, nullptr);
  const Vector3 at = enemy->GetPosition();
  const Vector3 squad = rifleman->GetEyePosition();
  ASSERT_LT(squad.z, at.z - 5.0f);
  EXPECT_TRUE(ThreatInFieldOfView(*enemy, squad, enemy->view_cone, true));
  EXPECT_FALSE(ThreatInFieldOfView(*enemy, Vector3{at.x, squad.y, at.z + 10.0f}, enemy->view_cone, true));
  enemy->threat_list.Update(0.0f, true, false);
  bool rifleman_sensed = false;
  for (const CAIThreatEntry& entry : enemy->threat_list.Entries())
    rifleman_sensed = rifleman_sensed || entry.TargetActor() == rifleman;
  EXPECT_TRUE(rifleman_sensed);
  ReturnToShell();
  Quit();
}

// A fire team's leader taken out of the world leaves the team to another.
TEST_F(SpawnSampleLevelTest, ADespawnedLeaderLeavesItsTeamLedByAnother) {
  StartUp();
  EnterGame("outpost");
  CAITeam* alpha = CAIManager::Get().FindTeamByName(CrcStringConst("Alpha"));
  ASSERT_NE(alpha, nullptr);
  CAISoldier* leader = alpha->GetLeaderSoldier();
  ASSERT_NE(leader, nullptr);
  CCore* core = FindCoreOfActor(leader);
  ASSERT_NE(core, nullptr);
  const int members = alpha->members.Count();
  CSpawnManager::Get().DespawnCore(core);
  ASSERT_TRUE(FramesUntil([&] { return core->GetAIActor() == nullptr; }, 5));
  EXPECT_EQ(alpha->members.Count(), members - 1);
  EXPECT_EQ(leader->GetTeam(), nullptr);
  ASSERT_NE(alpha->GetLeaderSoldier(), nullptr);
  EXPECT_NE(alpha->GetLeaderSoldier(), leader);
  for (int i = 0; i < 10; ++i) Frame(33);
  ReturnToShell();
  Quit();
}

// A soldier of Alpha lost in the outpost is replaced from the chapter's
// list for his slot by the first spare, brought in where it is placed, while
// the mission's replacement record (off until the guard is down) has no say
// in single player. The team record is given here as the group manager keeps
// it for a fire team's member.
TEST_F(SpawnSampleLevelTest, ALostAlphaSoldierIsReplacedByTheFirstSpareOfHisSlotsList) {
  StartUp();
  EnterGame("outpost");
  CSpawnManager& spawns = CSpawnManager::Get();
  CCore* lost = spawns.FindCore(CrcStringConst("soldier_d"));
  CCore* spare = spawns.FindCore(CrcStringConst("spare_1"));
  ASSERT_NE(lost, nullptr);
  ASSERT_NE(spare, nullptr);
  ASSERT_NE(lost->GetAIActor(), nullptr);
  ASSERT_EQ(spare->spawn_state, kCoreIdle);
  // The level start put Alpha's members in its follow group; the spares
  // belong to none.
  for (const char* name : {"soldier_a", "soldier_b", "soldier_c", "soldier_d"})
    EXPECT_EQ(spawns.FindCore(CrcString(0, name))->team_record, CrcStringConst("Alpha")) << name;
  EXPECT_EQ(spawns.FindCore(CrcStringConst("bravo_1"))->team_record, CrcStringConst("Bravo"));
  EXPECT_EQ(spare->team_record, 0u);
  ASSERT_TRUE(ExecuteConsoleCommand("Spawn.Lose soldier_d"));
  EXPECT_EQ(Logged("replacement of"), 0u) << LogText();
  EXPECT_EQ(Logged("Spawn.Lose: soldier_d lost, " +
                   [] {
                     char text[9];
                     std::snprintf(text, sizeof text, "%08X", CrcStringConst("spare_1"));
                     return std::string(text);
                   }() +
                   " takes his place"),
            1u)
      << LogText();
  // The spare holds the lost soldier's place: his slot and fire team.
  EXPECT_EQ(spare->team_record, CrcStringConst("Alpha"));
  EXPECT_EQ(lost->team_record, 0u);
  const auto* spare_soldier = dynamic_cast<const CSoldierCore*>(spare);
  ASSERT_NE(spare_soldier, nullptr);
  EXPECT_EQ(spare_soldier->team_slot, 4u);
  EXPECT_EQ(spare->spawn_state, kCoreInWorld);
  ASSERT_NE(spare->GetAIActor(), nullptr);
  // He fights in Alpha's AI team, in the lost soldier's slot.
  const auto* spare_ai = static_cast<const CAISoldier*>(spare->GetAIActor()->AsSoldier());
  ASSERT_NE(spare_ai, nullptr);
  ASSERT_NE(spare_ai->GetTeam(), nullptr);
  EXPECT_EQ(spare_ai->GetTeam()->name_hash, CrcStringConst("Alpha"));
  Frame(33);
  const Vector3 at = spare->GetAIActor()->GetPosition();
  EXPECT_NEAR(at.x, -18.0f, 0.5f);
  EXPECT_NEAR(at.z, -4.0f, 0.5f);
  // The roster keeps the pair and the loss for the next level.
  const CSpawnRoster& roster = spawns.Roster();
  EXPECT_EQ(
      roster.pairs,
      (std::vector<std::pair<uint32_t, uint32_t>>{{CrcStringConst("soldier_d"), CrcStringConst("spare_1")}}));
  EXPECT_EQ(roster.lost, std::vector<uint32_t>{CrcStringConst("soldier_d")});
  ASSERT_TRUE(FramesUntil([&] { return lost->GetAIActor() == nullptr; }, 5));
  ReturnToShell();
  Quit();
}

// Shell, Game, Shell, Game with units queued and live: the manager keeps
// nothing of the first level.
TEST_F(SpawnSampleLevelTest, ALevelLeftWithUnitsQueuedAndLiveLeavesNothingBehind) {
  StartUp();
  EnterGame("outpost");
  ASSERT_TRUE(ExecuteConsoleCommand(kEncounter));
  ASSERT_TRUE(ExecuteConsoleCommand("Trigger.Set outpost_alarm"));
  Frame(33);
  Frame(33);
  CSpawnManager& spawns = CSpawnManager::Get();
  ASSERT_EQ(spawns.spawn_queue.size(), 1u);
  ReturnToShell();
  EnterGame("outpost");
  // Only the mission's own encounters, made again from their records.
  ASSERT_EQ(spawns.encounters.size(), 2u);
  EXPECT_EQ(spawns.encounters[0]->name, CrcStringConst("axis_gate"));
  EXPECT_EQ(spawns.encounters[1]->name, CrcStringConst("allies_reserves"));
  EXPECT_TRUE(spawns.spawn_queue.empty());
  // The twelve start units (Alpha's five, Bravo's two, the guard, the
  // garrison's two, two civilians).
  EXPECT_EQ(spawns.live_actors.size(), 12u);
  ASSERT_TRUE(ExecuteConsoleCommand("Spawn.Request axis_wave"));
  EXPECT_TRUE(Logged("no encounter named axis_wave"));
  ReturnToShell();
  Quit();
}

}  // namespace
