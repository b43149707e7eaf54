// The roster's units: each player's units from the groups of its slots (the
// fire teams only under the squad interface), the radar's units of the
// faction it shows, and the single-survivor feat that counts them.
#include <gtest/gtest.h>

#include <vector>

#include "ai/ai_actor.h"
#include "ai/ai_soldier.h"
#include "rules/feat_rules.h"
#include "rules/rules_services.h"
#include "script/npc/group_manager.h"
#include "shell/shell_services.h"
#include "world/core.h"
#include "world/world_services.h"

namespace {

CList<uint32_t> Names(std::initializer_list<uint32_t> names) {
  CList<uint32_t> list;
  for (uint32_t name : names) list.PushBack(name);
  return list;
}

constexpr uint32_t kPlayerUnitsAllies = CrcStringConst("Allies");
constexpr uint32_t kPlayerUnitsAxis = CrcStringConst("Axis");
constexpr uint32_t kAlphaGroup = 0xA1, kBravoGroup = 0xB1, kLooseGroup = 0xC1, kEnemyGroup = 0xE1;

// An actor that answers as a soldier, standing or down.
struct TestSoldier final : CAISoldier {
  bool IsReady(uint32_t) const override { return true; }
  bool IsDown() const override { return down; }
  bool down = false;
};

class PlayerUnitsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CFactionManager::Get().Reset();
    CPlayerManager::Get().Reset();
    CScoreKeeper::Get().Reset();
    CGroupManager::Get().ClearLevel();
    for (uint32_t i = 0; i < 5; ++i) {
      cores_.push_back(new CCore(100 + i, &soldiers_[i]));
      CSpawnManager::Get().AddCore(cores_.back());
    }
    // Alpha holds 100 and 101, Bravo 102, a loose group 103; the enemy 104.
    Group(kAlphaGroup, {0, 1});
    Group(kBravoGroup, {2});
    Group(kLooseGroup, {3});
    Group(kEnemyGroup, {4});
    own_slot_ = CFactionManager::Get().CreateSlot(0x51, Names({kAlphaGroup, kBravoGroup, kLooseGroup}), true,
                                                  false, 0, 0, 0);
    enemy_slot_ = CFactionManager::Get().CreateSlot(0x52, Names({kEnemyGroup, kEnemyGroup}), true, false, 0, 0, 0);
  }
  void TearDown() override {
    CPlayerManager::Get().Reset();
    CScoreKeeper::Get().Reset();
    CGroupManager::Get().ClearLevel();
    for (CCore* core : cores_) {
      CSpawnManager::Get().RemoveCore(core);
      delete core;
    }
    CFactionManager::Get().Reset();
  }
  void Group(uint32_t id, std::initializer_list<int> members) {
    CGroupManager::Get().GetOrCreateGroup(id);
    for (int i : members) CGroupManager::Get().AddUnitToGroup(id, cores_[static_cast<size_t>(i)]);
  }
  void Factions(bool squad_interface) {
    const uint32_t teams[kFireTeams] = {kAlphaGroup, kBravoGroup, 0, 0, 0};
    const uint32_t none[kFireTeams] = {};
    CFactionManager::Get().CreateFaction(kPlayerUnitsAllies, Names({0x51}), 0, teams, 0, 0, 0, squad_interface);
    CFactionManager::Get().CreateFaction(kPlayerUnitsAxis, Names({0x52}), 0, none, 0, 0, 0, false);
  }
  CPlayerRecord* Player(int32_t id) {
    auto* record = new CPlayerRecord(CPlayerRecord::Blank{});
    record->player_id = id;
    record->faction = kPlayerUnitsAllies;
    record->slots.push_back(own_slot_);
    CPlayerManager::Get().records.push_back(record);
    return record;
  }
  TestSoldier soldiers_[5];
  std::vector<CCore*> cores_;
  CFactionSlot* own_slot_ = nullptr;
  CFactionSlot* enemy_slot_ = nullptr;
};

TEST_F(PlayerUnitsTest, PlayersTakeTheirSlotsUnitsAndTheRadarShowsItsFaction) {
  struct Case {
    bool squad_interface;
    std::vector<uint32_t> units;
  } cases[] = {{false, {100, 101, 102, 103}}, {true, {100, 101, 102}}};
  for (const Case& c : cases) {
    CFactionManager::Get().Reset();
    own_slot_ = CFactionManager::Get().CreateSlot(0x51, Names({kAlphaGroup, kBravoGroup, kLooseGroup}), true,
                                                  false, 0, 0, 0);
    enemy_slot_ =
        CFactionManager::Get().CreateSlot(0x52, Names({kEnemyGroup, kEnemyGroup}), true, false, 0, 0, 0);
    Factions(c.squad_interface);
    CPlayerManager& roster = CPlayerManager::Get();
    roster.Reset();
    CPlayerRecord* player = Player(7);
    roster.SetRadarFaction(kPlayerUnitsAxis);
    roster.RefreshAll();
    EXPECT_EQ(player->unit_ids, c.units) << c.squad_interface;
    EXPECT_EQ(cores_[0]->player_id, 7);
    EXPECT_EQ(cores_[4]->player_id, -1);
    // The enemy unit sits in two of the slot's groups: listed twice.
    EXPECT_EQ(roster.radar_unit_ids, (std::vector<uint32_t>{104, 104}));
    EXPECT_EQ(&roster.GetDisplayedUnits(true), &roster.radar_unit_ids);
    EXPECT_EQ(&roster.GetDisplayedUnits(false), &player->unit_ids);
    for (CCore* core : cores_) core->player_id = -1;
  }
  // A faction that does not exist gives no units.
  CPlayerManager::Get().SetRadarFaction(0x1234);
  EXPECT_TRUE(CPlayerManager::Get().radar_unit_ids.empty());
  CPlayerManager::Get().Reset();
  EXPECT_EQ(CPlayerManager::Get().radar_faction, kInvalidHash);
}

// A level lists a group's members by name before they join its units: the
// player's units and the radar's still include them.
TEST_F(PlayerUnitsTest, MembersListedOnlyByNameAreThePlayersUnits) {
  CGroupManager& groups = CGroupManager::Get();
  groups.ClearLevel();
  groups.GetOrCreateGroup(kAlphaGroup).members = {100, 101};
  groups.GetOrCreateGroup(kEnemyGroup).members = {104};
  // The level start turns the listed ids into the groups' units.
  groups.ResolveGroupMembers();
  Factions(true);
  CPlayerManager& roster = CPlayerManager::Get();
  CPlayerRecord* player = Player(7);
  roster.SetRadarFaction(kPlayerUnitsAxis);
  roster.RefreshAll();
  EXPECT_EQ(player->unit_ids, (std::vector<uint32_t>{100, 101}));
  EXPECT_EQ(cores_[1]->player_id, 7);
  EXPECT_EQ(roster.radar_unit_ids, (std::vector<uint32_t>{104, 104}));
  for (CCore* core : cores_) core->player_id = -1;
}

TEST_F(PlayerUnitsTest, TheSingleSurvivorOfAWonMissionEarnsItsFeat) {
  Factions(false);
  Player(-1);
  CPlayerManager::Get().RefreshAll();
  CScoreKeeper& keeper = CScoreKeeper::Get();
  struct Case {
    int standing;
    uint32_t winner;
    uint8_t ended;
    uint8_t count;
  } cases[] = {{1, kPlayerUnitsAllies, 1, 1}, {2, kPlayerUnitsAllies, 1, 0}, {1, kPlayerUnitsAxis, 1, 0}, {1, kPlayerUnitsAllies, 0, 0}, {0, kPlayerUnitsAllies, 1, 0}};
  for (const Case& c : cases) {
    for (int i = 0; i < 5; ++i) soldiers_[i].down = i >= c.standing;
    // The enemy's soldier stands and is not the player's.
    soldiers_[4].down = false;
    keeper.winning_faction = c.winner;
    keeper.mission_ended = c.ended;
    keeper.AwardFeats();
    // Awarding twice gives the same counts.
    keeper.AwardFeats();
    EXPECT_EQ(keeper.FindOrCreatePlayer(-1)->feat_counts[FindFeatIndex("level_won_single_survivor")], c.count)
        << c.standing << " " << static_cast<int>(c.ended);
  }
}

// The order gate's answers: what each player commands by the groups of its
// slots, a fire team inside a slot's larger group, and the session whose
// roster gives nobody a slot (every unit shared among those taking part).
TEST_F(PlayerUnitsTest, APlayerCommandsTheTeamsAndUnitsOfItsSlotsGroupsOnly) {
  constexpr uint32_t kWholeSquadGroup = 0xD1;
  Group(kWholeSquadGroup, {0, 1, 2});
  CFactionSlot* squad_slot = CFactionManager::Get().CreateSlot(0x53, Names({kWholeSquadGroup}), true, false, 0, 0, 0);
  CPlayerManager& roster = CPlayerManager::Get();
  Player(7);                                  // the own slot: Alpha, Bravo, the loose group
  Player(8)->slots = {enemy_slot_};           // the enemy's slot
  Player(9)->spectator = 1;                   // watching
  Player(10)->active = 0;                     // left the match
  Player(12)->slots = {squad_slot};           // one group holding Alpha's and Bravo's men
  struct TeamCase {
    uint32_t player;
    uint32_t team;
    bool commands;
  } teams[] = {{7, kAlphaGroup, true}, {7, kLooseGroup, true}, {7, kEnemyGroup, false}, {8, kEnemyGroup, true},
               {8, kAlphaGroup, false}, {9, kAlphaGroup, false}, {10, kAlphaGroup, false}, {11, kAlphaGroup, false},
               {7, 0xDEAD, false}, {12, kAlphaGroup, true}, {12, kBravoGroup, true}, {12, kLooseGroup, false}};
  for (const TeamCase& c : teams)
    EXPECT_EQ(roster.PlayerCommandsTeam(c.player, c.team), c.commands) << c.player << " " << std::hex << c.team;
  struct CoreCase {
    uint32_t player;
    int core;  // -1: none
    bool commands;
  } cores[] = {{7, 0, true}, {7, 3, true}, {7, 4, false}, {8, 4, true}, {8, 0, false}, {9, 0, false},
               {10, 0, false}, {11, 0, false}, {12, 2, true}, {12, 3, false}, {7, -1, false}};
  for (const CoreCase& c : cores) {
    const CCore* core = c.core < 0 ? nullptr : cores_[static_cast<size_t>(c.core)];
    EXPECT_EQ(roster.PlayerCommandsCore(c.player, core), c.commands) << c.player << " " << c.core;
  }
  EXPECT_FALSE(roster.PlayerCommandsUnit(7, nullptr));
  EXPECT_TRUE(roster.PlayerTakesPart(7));
  EXPECT_FALSE(roster.PlayerTakesPart(9));
  EXPECT_FALSE(roster.PlayerTakesPart(10));
  EXPECT_FALSE(roster.PlayerTakesPart(11));

  // Nobody holds a slot: those taking part share every unit; the watcher,
  // the leaver and a stranger still command nothing.
  for (CPlayerRecord* record : roster.records) record->slots.clear();
  EXPECT_TRUE(roster.PlayerCommandsTeam(7, kEnemyGroup));
  EXPECT_TRUE(roster.PlayerCommandsCore(8, cores_[0]));
  EXPECT_FALSE(roster.PlayerCommandsTeam(9, kAlphaGroup));
  EXPECT_FALSE(roster.PlayerCommandsCore(10, cores_[0]));
  EXPECT_FALSE(roster.PlayerCommandsTeam(11, kAlphaGroup));
  EXPECT_FALSE(roster.PlayerCommandsCore(7, nullptr));
}

}  // namespace
