// The world objects in the program's own path: the sample level "outpost"
// through the real package request applies its weapon chunks (and refuses
// its short one), the level after it starts from the built-in records, and
// the debug console reaches the records and the game objects.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "ai/actor_handle.h"
#include "ai/ai_manager.h"
#include "ai/ai_team.h"
#include "ai/core_registry.h"
#include "ai/nav/nav_region.h"
#include "ai/nav/nav_world.h"
#include "app/level/sample_level_log_test.h"
#include "characters/human.h"
#include "characters/human_description.h"
#include "content/sample_vehicles.h"
#include "physics/vehicle.h"
#include "physics/physics_body.h"
#include "script/npc/group_manager.h"
#include "core/debug/console.h"
#include "core/math/matrix_ops.h"
#include "core/serial/bit_buffer.h"
#include "core/debug/log.h"
#include "world/ammo_pool.h"
#include "world/core.h"
#include "world/game_object.h"
#include "world/level_object_placement.h"
#include "world/world_services.h"
#include "world/mounted_weapon.h"
#include "world/weapon.h"
#include "world/weapon_record.h"

namespace {

class WorldSampleLevelTest : public SampleLevelLogTest {};

CGameObject* WorldSampleLevelLiveGameObject(const char* name) {
  for (CSerializable* o = CSerializable::FirstObject(); o != nullptr; o = CSerializable::NextObject(o)) {
    auto* object = dynamic_cast<CGameObject*>(o);
    if (object != nullptr && object->NameHash() == CrcString(0, name)) return object;
  }
  return nullptr;
}

bool Hidden(const VornBaseNode* node) {
  return node != nullptr && (static_cast<const VornObject*>(node)->flags & VornObject::kFlagHidden) != 0;
}

TEST_F(WorldSampleLevelTest, TheOutpostsWeaponChunksApplyAndTheNextLevelStartsFromTheBuiltInRecords) {
  StartUp();
  const int m4 = FindWeaponIdByName(CrcStringConst("M4"));
  ASSERT_EQ(m4, 1);
  EnterGame("outpost");
  const CWeaponRecord* record = GetWeaponRecord(m4);
  EXPECT_EQ(record->magazineSize, 40);
  EXPECT_EQ(record->burstMax, 6);
  EXPECT_FLOAT_EQ(record->shotInterval, 0.15f);
  EXPECT_FLOAT_EQ(record->damageRating, 1.5f);
  EXPECT_TRUE(Logged("overrides weapon 1 (magazine 40"));
  // The short chunk is refused with the file and chunk named; the saw keeps
  // its built-in magazine.
  EXPECT_TRUE(Logged("weapon chunk at offset"));
  EXPECT_TRUE(Logged("refused: 12 bytes, a weapon override needs 108"));
  EXPECT_EQ(GetWeaponRecord(8)->magazineSize, 200);

  log_.clear();
  ASSERT_TRUE(ExecuteConsoleCommand("Weapon.Record M4"));
  EXPECT_TRUE(Logged("weapon 1 M4: magazine 40"));
  ReturnToShell();

  EnterGame("range");
  EXPECT_EQ(GetWeaponRecord(m4)->magazineSize, 30);
  EXPECT_FLOAT_EQ(GetWeaponRecord(m4)->damageRating, 1.0f);
  ReturnToShell();
  Quit();
}

TEST_F(WorldSampleLevelTest, TheConsoleListsAndDamagesGameObjectsByName) {
  StartUp();
  EnterGame("outpost");
  // A game object of the running level, in its memory.
  auto* crate = new CGameObject;
  crate->SetName("console_crate");
  crate->SetHitPoints(60, 100, 7);
  log_.clear();
  ASSERT_TRUE(ExecuteConsoleCommand("Object.List"));
  EXPECT_TRUE(Logged("CGameObject id"));
  EXPECT_TRUE(Logged("hit points 60 of 100, vulnerability -1"));
  ASSERT_TRUE(ExecuteConsoleCommand("Object.Damage console_crate 25"));
  EXPECT_TRUE(Logged("damage 25 taken; hit points 35, damage level 34"));
  EXPECT_EQ(crate->HitPoints(), 35);
  ASSERT_TRUE(ExecuteConsoleCommand("Object.Damage console_crate 100"));
  EXPECT_TRUE(Logged("hit points 0, damage level 0, sub-model 0x00000000, destroyed"));
  ASSERT_TRUE(ExecuteConsoleCommand("Object.Damage nothing_here 5"));
  EXPECT_TRUE(Logged("no game object named nothing_here"));
  crate->Release();
  ReturnToShell();
  Quit();
}

TEST_F(WorldSampleLevelTest, TheOutpostsCrateIsBuiltFromItsImageAndBreaksIntoItsExplodedModel) {
  StartUp();
  EnterGame("outpost");
  CGameObject* crate = WorldSampleLevelLiveGameObject("supply_crate");
  CGameObject* model = WorldSampleLevelLiveGameObject("supply_crate_model");
  CGameObject* lid = WorldSampleLevelLiveGameObject("crate_lid");
  CGameObject* plank = WorldSampleLevelLiveGameObject("crate_plank");
  ASSERT_NE(crate, nullptr);
  ASSERT_NE(model, nullptr);
  ASSERT_NE(lid, nullptr);
  ASSERT_NE(plank, nullptr);
  // The image's fields: name, place, model, the flag word's upper bits and
  // the node flags and damage-state levels; the set-up's hit points.
  EXPECT_STREQ(crate->GetClassName(), "CGameObject");
  EXPECT_EQ(crate->ModelHash(), CrcStringConst("crate_supply"));
  EXPECT_EQ(crate->FlagWord(), 0x0011);
  EXPECT_EQ(crate->WorldPosition().x, -10.0f);
  EXPECT_EQ(crate->WorldPosition().z, 2.0f);
  EXPECT_EQ(crate->HitPoints(), -1);
  EXPECT_EQ(crate->MaxHitPoints(), 100);
  EXPECT_NE(model->flags & CGameObject::kNodeHasDamageStates, 0u);
  EXPECT_EQ(lid->WorldPosition().y, 0.6f);
  EXPECT_EQ(NodeDamageStateLevel(lid), 90);
  // Every game object has an id of its own.
  std::vector<uint32_t> ids;
  for (CGameObject* object : {crate, model, lid, plank}) ids.push_back(CSerializable::GetId(object));
  for (size_t i = 0; i < ids.size(); ++i) {
    EXPECT_NE(ids[i], 0u);
    for (size_t k = 0; k < i; ++k) EXPECT_NE(ids[i], ids[k]);
  }
  VornBaseNode* whole = model->FindChildByNameHash(CrcStringConst("crate_whole"));
  VornBaseNode* damaged = model->FindChildByNameHash(CrcStringConst("crate_damaged"));
  VornBaseNode* wrecked = model->FindChildByNameHash(CrcStringConst("crate_wrecked"));
  VornBaseNode* exploded = crate->FindChildByNameHash(kExplodedNodeName);
  ASSERT_NE(exploded, nullptr);
  ASSERT_NE(exploded->FindChildByNameHash(kInactivePiecesNodeName), nullptr);
  ASSERT_NE(crate->FindChildByNameHash(kEffectLocatorGroupName), nullptr);
  EXPECT_EQ(NodeDamageStateLevel(static_cast<VornObject*>(damaged)), 60);
  EXPECT_EQ(NodeDamageStateLevel(static_cast<VornObject*>(wrecked)), 30);

  // Given hit points, the crate shows its states by damage level, then
  // breaks: the model hides and "p_exploded" shows.
  ASSERT_TRUE(ExecuteConsoleCommand("Object.HitPoints supply_crate 100"));
  EXPECT_TRUE(Hidden(exploded));
  EXPECT_FALSE(Hidden(whole));
  ASSERT_TRUE(ExecuteConsoleCommand("Object.Damage supply_crate 50"));
  EXPECT_EQ(model->HitPoints(), 50);
  EXPECT_FALSE(Hidden(damaged));
  EXPECT_TRUE(Hidden(whole));
  ASSERT_TRUE(ExecuteConsoleCommand("Object.Damage supply_crate 30"));
  EXPECT_FALSE(Hidden(wrecked));
  EXPECT_TRUE(Hidden(damaged));
  ASSERT_TRUE(ExecuteConsoleCommand("Object.Damage supply_crate 20"));
  EXPECT_EQ(crate->HitPoints(), 0);
  EXPECT_FALSE(Hidden(exploded));
  EXPECT_TRUE(Hidden(model));
  ReturnToShell();
  Quit();
}

TEST_F(WorldSampleLevelTest, WeaponsTakeTheirModelsFromTheOutpostsTemplates) {
  StartUp();
  EnterGame("outpost");
  // The rifle: muzzle and shell found, its grenade launcher hidden.
  CWeapon* rifle = CWeapon::Create(FindWeaponIdByName(CrcStringConst("M4")));
  ASSERT_NE(rifle, nullptr);
  ASSERT_NE(rifle->muzzleNode, nullptr);
  ASSERT_NE(rifle->shellNode, nullptr);
  EXPECT_EQ(rifle->muzzleNode->world.m[14], 0.6f);
  EXPECT_TRUE(Hidden(FindNodeInTree(rifle, CrcStringConst("grenade"))));
  // The sniper rifle's open bipod is hidden.
  CWeapon* sniper = CWeapon::Create(CWeapon::kM82A1);
  ASSERT_NE(sniper, nullptr);
  EXPECT_NE(sniper->muzzleNode, nullptr);
  EXPECT_TRUE(Hidden(FindNodeInTree(sniper, CrcStringConst("bipod_open"))));
  // The emplaced machine gun: its gun, muzzle and gunner's place.
  CMountedWeapon* mounted = CMountedWeapon::Create(CrcStringConst("CREWSERVE"));
  ASSERT_NE(mounted, nullptr);
  EXPECT_NE(mounted->gunNode, nullptr);
  EXPECT_NE(mounted->gunnerPositionNode, nullptr);
  EXPECT_NE(mounted->muzzleNode, nullptr);
  // The package's masters stay as they are: the copies are the weapons' own.
  EXPECT_NE(rifle->muzzleNode, FindNodeInTree(sniper, CrcStringConst("muzzle")));
  // The Axis rifle has its muzzle too: its shots leave from the barrel's end.
  CWeapon* axis_rifle = CWeapon::Create(FindWeaponIdByName(CrcStringConst("AK47")));
  ASSERT_NE(axis_rifle, nullptr);
  ASSERT_NE(axis_rifle->muzzleNode, nullptr);
  EXPECT_EQ(axis_rifle->GetMuzzlePosition().z, 0.55f);
  axis_rifle->Release();
  rifle->Release();
  sniper->Release();
  mounted->Release();
  ReturnToShell();
  Quit();
}

// The real start of the outpost: its placed objects with health from
// "health.ini", regions, bodies and flags; cores from its unit records and
// the units of its start cores in the team table; a hit queued from the
// console that lands the next frame; and a teardown that leaves nothing.
TEST_F(WorldSampleLevelTest, TheOutpostsStartPlacesItsObjectsAndMakesTheUnitsOfItsStartCores) {
  StartUp();
  for (int round = 0; round < 2; ++round) {
    log_.clear();
    EnterGame("outpost");
    CWorldRegistry& registry = CWorldRegistry::Get();
    EXPECT_EQ(registry.GetHealth(CrcString(0, "crate")), 250.0f);
    // 13 records: the rifle rack's model (a drawn node, no game object) came
    // after the first 11, the wall's model left them (the walls that stand
    // are the level collision's), and the grass card joined them (drawn
    // only), then the shed window (a destructible window of class "Crate").
    EXPECT_TRUE(Logged("placed objects: 13 records, 13 placed, 9 game objects, 4 destructible, 1 with regions, 0 refused"));
    // The drum: class "Crate" at 40 per cent, its outline, both render flags.
    CGameObject* drum = registry.FindLevelObject(CrcString(0, "fuel_drum"));
    ASSERT_NE(drum, nullptr);
    EXPECT_EQ(drum->HitPoints(), 99);
    EXPECT_EQ(drum->MaxHitPoints(), 250);
    EXPECT_EQ(drum->FlagWord() & CGameObject::kFlagObject, CGameObject::kFlagObject);
    EXPECT_EQ(drum->flags & kRenderFlagMask, kRenderFlagMask);
    EXPECT_NE(registry.FindDestructible(CrcString(0, "fuel_drum")), nullptr);
    int owned_regions = 0;
    for (const CNavCellRegion* region : CNavWorld::Get()->ObstacleRegions())
      owned_regions += region->GetOwner() == CSerializable::GetId(drum) ? 1 : 0;
    EXPECT_EQ(owned_regions, 1);
    // The post's body, anchored; the wall's 10 per cent of 100; its anchor.
    CGameObject* post = registry.FindLevelObject(CrcString(0, "watch_post"));
    ASSERT_NE(post, nullptr);
    ASSERT_NE(post->GetBody(), nullptr);
    EXPECT_TRUE(post->GetBody()->IsAnchored());
    EXPECT_EQ(post->HitPoints(), 250);
    EXPECT_EQ(registry.FindLevelObject(CrcString(0, "rubble_wall"))->HitPoints(), 9);
    EXPECT_EQ(CSpawnManager::Get().rubble_anchors.size(), 1u);
    CGameObject* sack = registry.FindLevelObject(CrcString(0, "gore_sack"));
    ASSERT_NE(sack, nullptr);
    EXPECT_EQ(sack->IsHidden(), WorldGoreEnabled == 0);
    EXPECT_EQ(sack->HitPoints(), -1);
    // Its record names outline 7 of the level's 3: a warning and no region
    // (the drum's is the only one above).
    EXPECT_TRUE(Logged("navigation outline 7 is outside the table of 3; no region"));

    // Cores: fourteen soldiers (two of them the campaign's spares and two
    // the encounter's, not placed at the start), two civilians, the jeep;
    // the start ones are in (Alpha's five, Bravo's two, the guard, the
    // garrison's two and the civilians).
    CSpawnManager& spawns = CSpawnManager::Get();
    EXPECT_EQ(spawns.level_cores.size(), 17u);
    EXPECT_EQ(CCoreRegistry::Count(), 17);
    EXPECT_TRUE(Logged(
        "cores: 2 civilians, 14 soldiers, 1 vehicles (0 records refused); 12 units created at the start"));
    for (const char* spare : {"spare_1", "spare_2"}) {
      const CCore* core = spawns.FindCore(CrcString(0, spare));
      ASSERT_NE(core, nullptr) << spare;
      EXPECT_EQ(core->spawn_state, kCoreIdle) << spare;
      EXPECT_EQ(core->GetAIActor(), nullptr) << spare;
    }
    CCore* alpha = spawns.FindCore(CrcString(0, "soldier_a"));
    ASSERT_NE(alpha, nullptr);
    EXPECT_EQ(alpha->spawn_state, kCoreInWorld);
    ASSERT_NE(alpha->GetAISoldier(), nullptr);
    ASSERT_NE(alpha->GetHuman(), nullptr);
    EXPECT_EQ(alpha->GetAISoldier()->core, alpha);
    // His character speaks in the voice his record names, the voice the
    // sample banks record every line in.
    EXPECT_STREQ(alpha->GetHuman()->GetSpeakerName(), "soldier");
    ASSERT_NE(alpha->GetHuman()->Description(), nullptr);
    EXPECT_STREQ(alpha->GetHuman()->Description()->character_name, "Dan");
    CAITeam* team = alpha->GetTeam();
    ASSERT_NE(team, nullptr);
    // Made in the start units' "_TEMP" team, the soldier joined its fire
    // team's group "Alpha" at the level start.
    EXPECT_EQ(team->name_hash, CrcString(0, "Alpha"));
    EXPECT_EQ(CAIManager::Get().team_table.FindHandleByName(CrcString(0, "Alpha")), alpha->team_handle);
    EXPECT_STREQ(alpha->GetName(), "Dan");
    CCore* patrol = spawns.FindCore(CrcString(0, "enemy_2"));
    ASSERT_NE(patrol, nullptr);
    EXPECT_EQ(patrol->spawn_state, kCoreIdle);
    EXPECT_EQ(patrol->GetAIActor(), nullptr);
    EXPECT_EQ(patrol->spawn_delay, 5.0f);
    EXPECT_TRUE(patrol->IsNonPlayerSoldier());
    CCore* jeep = spawns.FindCore(CrcString(0, "jeep"));
    ASSERT_NE(jeep, nullptr);
    EXPECT_EQ(jeep->spawn_state, kCoreInWorld);
    ASSERT_NE(jeep->GetAIVehicle(), nullptr);
    EXPECT_NE(jeep->GetVehicleScript(), nullptr);
    EXPECT_EQ(jeep->GetScript(), nullptr);
    EXPECT_EQ(registry.FindVehicle(CrcString(0, "jeep")), jeep->GetVehicle());
    // Its record carries the whole physics block, read field by field: the
    // sample jeep's, usable for a rig.
    const auto* jeep_vehicle = dynamic_cast<const CVehicle*>(jeep->GetVehicle());
    ASSERT_NE(jeep_vehicle, nullptr);
    EXPECT_TRUE(jeep_vehicle->physics_usable);
    uint8_t read_back[kVehiclePhysicsBlockBytes];
    uint8_t sample[kVehiclePhysicsBlockBytes];
    WriteVehiclePhysicsBlock(jeep_vehicle->physics, read_back);
    WriteVehiclePhysicsBlock(SampleJeepPhysics(), sample);
    EXPECT_EQ(std::vector<uint8_t>(read_back, read_back + sizeof read_back),
              std::vector<uint8_t>(sample, sample + sizeof sample));
    EXPECT_EQ(jeep_vehicle->physics.chassis_mass, 1500.0f);
    EXPECT_EQ(jeep_vehicle->physics.axles[1].wheel_radius, 0.4f);
    EXPECT_STREQ(jeep_vehicle->physics.engine_variable, "rpm");

    // The console lists the cores and teams and queues a hit.
    ASSERT_TRUE(ExecuteConsoleCommand("World.Cores"));
    EXPECT_TRUE(Logged("soldier, in the world, actor CAISoldier"));
    EXPECT_TRUE(Logged(", \"Dan\", voice soldier"));
    EXPECT_TRUE(Logged("civilian, in the world, actor CAISoldier"));
    EXPECT_TRUE(Logged("17 cores"));
    ASSERT_TRUE(ExecuteConsoleCommand("World.Teams"));
    // "_TEMP" and the fire teams Alpha, Bravo and the garrison with their
    // buddy teams.
    EXPECT_TRUE(Logged("10 of 256 team slots used"));
    ASSERT_TRUE(ExecuteConsoleCommand("World.Hit fuel_drum 20"));
    EXPECT_TRUE(Logged("World.Hit: queued for the next frame on"));
    EXPECT_EQ(drum->HitPoints(), 99);
    Frame(33);
    EXPECT_EQ(drum->HitPoints(), 79);
    ASSERT_TRUE(ExecuteConsoleCommand("World.Hit nothing_here 5"));
    EXPECT_TRUE(Logged("World.Hit: nothing named nothing_here"));

    // The teardown empties the registry, the cores and the teams.
    ReturnToShell();
    EXPECT_EQ(registry.FindLevelObject(CrcString(0, "fuel_drum")), nullptr);
    EXPECT_EQ(registry.LevelObjectCount(), 0);
    EXPECT_EQ(registry.VehicleCount(), 0);
    EXPECT_EQ(registry.HealthEntryCount(), 0);
    EXPECT_TRUE(spawns.level_cores.empty());
    EXPECT_TRUE(spawns.cores.empty());
    EXPECT_EQ(CCoreRegistry::Count(), 0);
    EXPECT_EQ(CAIManager::Get().team_table.TeamCount(), 0);
  }
  Quit();
}

// The range holds one refused record of each kind.
TEST_F(WorldSampleLevelTest, TheRangesBadUnitRecordsAreRefusedByName) {
  StartUp();
  EnterGame("range");
  EXPECT_TRUE(Logged("'SLDR' record"));
  EXPECT_TRUE(Logged("'CIVL' record"));
  EXPECT_TRUE(Logged("vehicle type"));
  EXPECT_TRUE(Logged("(3 records refused)"));
  // The refused soldier makes no core; the range's other soldiers do.
  EXPECT_EQ(CSpawnManager::Get().FindCore(CrcString(0, "target")), nullptr);
  EXPECT_NE(CSpawnManager::Get().FindCore(CrcString(0, "soldier_a")), nullptr);
  // The mission's unit behaviours name the range's own units.
  EXPECT_FALSE(Logged("names no unit of the level"));
  EXPECT_FALSE(Logged("is not in the level"));
  EXPECT_NE(CSpawnManager::Get().FindCore(CrcString(0, "enemy_hidden")), nullptr);
  ReturnToShell();
  Quit();
}

// A civilian's core written with its unit and read into another level makes
// the character and the AI soldier again with the ids they had.
TEST_F(WorldSampleLevelTest, ACivilianCoreReadBackMakesItsUnitWithTheSameObjectIds) {
  StartUp();
  EnterGame("outpost");
  CCore* villager = CSpawnManager::Get().FindCore(CrcString(0, "villager"));
  ASSERT_NE(villager, nullptr);
  ASSERT_NE(villager->GetAISoldier(), nullptr);
  const uint32_t character_id = CSerializable::GetId(villager->GetAISoldier()->GetUnit());
  const uint32_t actor_id = CSerializable::GetId(villager->GetAISoldier());
  std::vector<uint8_t> bytes(4096);
  {
    CBitBuffer stream(bytes.data(), bytes.size(), false);
    for (int pass = 0; pass <= 4; pass += 2) villager->Serialize(stream, pass);
  }
  ReturnToShell();
  // The range makes no units: both ids are free there.
  EnterGame("range");
  ASSERT_EQ(CSerializable::FindById(character_id), nullptr);
  ASSERT_EQ(CSerializable::FindById(actor_id), nullptr);
  {
    CCivilianCore read;
    CBitBuffer stream(bytes.data(), bytes.size(), false);
    read.Serialize(stream, 1);
    ASSERT_NE(read.GetAISoldier(), nullptr);
    EXPECT_EQ(CSerializable::GetId(read.GetAISoldier()), actor_id);
    EXPECT_EQ(CSerializable::GetId(read.GetAISoldier()->GetUnit()), character_id);
    EXPECT_EQ(read.GetAISoldier()->core, &read);
  }
  ReturnToShell();
  Quit();
}


// Quitting the program while a level runs goes through the level's teardown
// first: the registry, the cores, the teams and the level's game objects are
// gone before the program's own objects are destroyed.
TEST_F(WorldSampleLevelTest, QuittingInsideALevelTearsTheLevelDownFirst) {
  StartUp();
  EnterGame("outpost");
  ASSERT_NE(CWorldRegistry::Get().FindLevelObject(CrcString(0, "fuel_drum")), nullptr);
  ASSERT_GT(CCoreRegistry::Count(), 0);
  Quit();
  EXPECT_EQ(CWorldRegistry::Get().LevelObjectCount(), 0);
  EXPECT_EQ(CWorldRegistry::Get().VehicleCount(), 0);
  EXPECT_EQ(CWorldRegistry::Get().HealthEntryCount(), 0);
  EXPECT_TRUE(CSpawnManager::Get().cores.empty());
  EXPECT_EQ(CCoreRegistry::Count(), 0);
  EXPECT_EQ(CAIManager::Get().team_table.TeamCount(), 0);
  EXPECT_EQ(WorldSampleLevelLiveGameObject("fuel_drum"), nullptr);
  EXPECT_EQ(GetWeaponRecord(1)->magazineSize, 40);  // the static table stays readable
}


// A soldier in the world carries a change of his loadout into his team's
// pool: grenades stay within 99, his rifle's rounds follow; a core without a
// unit only stores the counts.
TEST_F(WorldSampleLevelTest, ALoadoutChangeOfASoldierInTheWorldReachesHisTeamsPool) {
  StartUp();
  EnterGame("outpost");
  auto* alpha = dynamic_cast<CSoldierCore*>(CSpawnManager::Get().FindCore(CrcString(0, "soldier_a")));
  ASSERT_NE(alpha, nullptr);
  ASSERT_NE(alpha->GetTeam(), nullptr);
  CAmmoPool* pool = alpha->GetTeam()->GetAmmoPool();
  ASSERT_NE(pool, nullptr);
  const int rifle_kind = GetWeaponRecord(1)->bulletAmmoKind;
  ASSERT_GE(rifle_kind, 0);
  const int32_t rounds = pool->GetAllotted(rifle_kind);
  const int32_t smoke = pool->GetAllotted(CAmmoPool::kSmokeGrenades);
  int32_t counts[CSoldierCore::kLoadoutCounts];
  for (int i = 0; i < CSoldierCore::kLoadoutCounts; ++i) counts[i] = alpha->GetLoadout()[i];
  counts[1] += 30;
  counts[4] += 200;
  alpha->SetLoadout(counts);
  EXPECT_EQ(alpha->GetLoadout()[4], counts[4]);
  EXPECT_EQ(pool->GetCount(CAmmoPool::kFragGrenades), 99);
  EXPECT_EQ(pool->GetAllotted(CAmmoPool::kFragGrenades), 99);
  EXPECT_EQ(pool->GetAllotted(rifle_kind), rounds + 30);
  EXPECT_EQ(pool->GetAllotted(CAmmoPool::kSmokeGrenades), smoke);

  auto* spare = dynamic_cast<CSoldierCore*>(CSpawnManager::Get().FindCore(CrcString(0, "spare_1")));
  ASSERT_NE(spare, nullptr);
  ASSERT_EQ(spare->GetAIActor(), nullptr);
  counts[1] += 500;
  spare->SetLoadout(counts);
  EXPECT_EQ(spare->GetLoadout()[1], counts[1]);
  EXPECT_EQ(pool->GetAllotted(rifle_kind), rounds + 30);
  ReturnToShell();
  Quit();
}


// A core joins and leaves a follow group of the group manager by id, and
// finds its character in its team's member list.
TEST_F(WorldSampleLevelTest, ACoreJoinsAndLeavesAFollowGroupAndFindsItselfInItsTeam) {
  StartUp();
  EnterGame("outpost");
  CSpawnManager& spawns = CSpawnManager::Get();
  CCore* alpha = spawns.FindCore(CrcString(0, "soldier_a"));
  CCore* spare = spawns.FindCore(CrcString(0, "spare_1"));
  ASSERT_NE(alpha, nullptr);
  ASSERT_NE(spare, nullptr);
  CListNode<CGameObject*>* node = alpha->FindInTeamList();
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->value, static_cast<CGameObject*>(alpha->GetHuman()));
  EXPECT_EQ(spare->FindInTeamList(), nullptr);  // no unit in the world

  CGroupManager& groups = CGroupManager::Get();
  ASSERT_FALSE(groups.groups.empty());
  const uint32_t group_id = groups.groups.front().name_hash;
  spare->JoinTeamRecord(group_id);
  spare->JoinTeamRecord(group_id);
  EXPECT_EQ(spare->team_record, group_id);
  EXPECT_TRUE(groups.IsUnitInGroup(group_id, spare));
  const auto& units = groups.FindGroup(group_id)->units;
  EXPECT_EQ(std::count(units.begin(), units.end(), spare), 1);
  spare->LeaveTeamRecord();
  EXPECT_EQ(spare->team_record, 0u);
  EXPECT_FALSE(groups.IsUnitInGroup(group_id, spare));
  ReturnToShell();
  Quit();
}


// A core set as the gunner of the emplaced gun: each frame his character
// stands at the gun's "gunner_position" locator, facing its way.
TEST_F(WorldSampleLevelTest, TheGunnerOfTheEmplacedGunStandsAtItsLocatorFacingItsWay) {
  StartUp();
  EnterGame("outpost");
  CMountedWeapon* gun = nullptr;
  for (CSerializable* o = CSerializable::FirstObject(); o != nullptr && gun == nullptr;
       o = CSerializable::NextObject(o))
    gun = dynamic_cast<CMountedWeapon*>(o);
  ASSERT_NE(gun, nullptr);
  ASSERT_NE(gun->gunnerPositionNode, nullptr);
  CCore* alpha = CSpawnManager::Get().FindCore(CrcString(0, "soldier_a"));
  ASSERT_NE(alpha, nullptr);
  CHuman* human = alpha->GetHuman();
  ASSERT_NE(human, nullptr);
  gun->SetGunner(alpha);
  Frame(33);
  const Matrix44& at = gun->GetGunnerPositionMatrix();
  EXPECT_NEAR(human->world.m[12], at.m[12], 0.01f);
  EXPECT_NEAR(human->world.m[14], at.m[14], 0.01f);
  EXPECT_NEAR(human->Heading(), std::atan2(at.At(2, 0), at.At(2, 2)), 1e-4f);

  // With a gun joint on the gunner turned away from the weapon, the gun's
  // parent takes a pure turn about the vertical axis and the gun the
  // opposite one: the gun keeps its orientation in the world.
  ASSERT_NE(gun->gunNode, nullptr);
  auto* joint = new VornObject;
  joint->SetName("sld1_ac_gun_joint");
  Mat4FromYaw(&joint->Local(), 0.6f);
  joint->AttachTo(human);
  joint->Release();
  joint->UpdateWorldMatrix(false);  // as the skeleton's pose would place it
  Matrix44 before = gun->gunNode->world;
  Frame(33);
  const auto* parent = static_cast<const VornObject*>(gun->gunNode->Parent());
  EXPECT_NEAR(parent->Local().m[5], 1.0f, 1e-5f);
  EXPECT_NEAR(parent->Local().m[1], 0.0f, 1e-5f);
  EXPECT_LT(parent->Local().m[0], 0.9999f);  // turned
  for (int i = 0; i < 11; ++i) EXPECT_NEAR(gun->gunNode->world.m[i], before.m[i], 1e-4f) << i;
  Frame(33);  // a second frame turns no further
  for (int i = 0; i < 11; ++i) EXPECT_NEAR(gun->gunNode->world.m[i], before.m[i], 1e-4f) << i;
  joint->Detach();
  gun->SetGunner(nullptr);
  ReturnToShell();
  Quit();
}

}  // namespace

