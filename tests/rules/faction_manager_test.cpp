// The faction manager: its records, defaults, unit binding, status pass,
// tickets and reserves, and its snapshot share.
#include "rules/faction_manager.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ai/ai_test_support.h"
#include "core/serial/bit_buffer.h"
#include "rules/rules_services.h"
#include "script/manual_trigger.h"
#include "script/npc/group_manager.h"
#include "shell/lobby_slots.h"
#include "shell/shell_services.h"
#include "world/core.h"
#include "world/spawn_encounter.h"
#include "world/spawn_node.h"
#include "world/world_services.h"

namespace {

// Drives the shared faction manager from creation to snapshot: factions and slots are made by
// default, by call or from byte records, cores take a faction's name through the groups its slots
// list, and a timed pass sets triggers from what can still spawn or is alive. A faction holds slot
// names and a slot holds group names, so the links are hashes looked up when needed, and either
// side may be created first. Those lookups run through other singletons (groups, spawns, triggers,
// lobby, player), which the fixture therefore empties or restores around a test.
constexpr uint32_t kAlpha = CrcStringConst("Alpha");
constexpr uint32_t kBravo = CrcStringConst("Bravo");
constexpr uint32_t kFirstGroup = CrcStringConst("FirstGroup");
constexpr uint32_t kFirstFaction = CrcStringConst("FirstFaction");
constexpr uint32_t kAllies = CrcStringConst("Allies");

// Little-endian payload writer.
struct Payload {
  std::vector<uint8_t> bytes;
  // Shifting out the low byte first fixes the byte order whatever the host's is; returning the
  // payload lets a whole record be written as one chain.
  Payload& U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return *this;
  }
  Payload& U8(uint8_t v) {
    bytes.push_back(v);
    return *this;
  }
  Payload& Zeros(size_t n) {
    bytes.insert(bytes.end(), n, 0);
    return *this;
  }
};

// Builds a faction record: thirteen words, the count of slot names, the squad byte and three bytes
// of padding, 60 bytes in all, then one word per slot name. A value in declared replaces the count
// without adding names, so a record can claim more than it carries; ~0u stands for the real
// number.
Payload FactionPayload(uint32_t name, bool squad, std::vector<uint32_t> slots, uint32_t declared = ~0u) {
  Payload p;
  p.U32(name).U32(7).U32(0).U32(0x112233);
  for (uint32_t team : {kAlpha, kBravo, 3u, 4u, 5u}) p.U32(team);
  p.U32(0).U32(0).U32(CrcStringConst("elim")).U32(CrcStringConst("won"));
  p.U32(declared != ~0u ? declared : static_cast<uint32_t>(slots.size())).U8(squad ? 1 : 0).Zeros(3);
  for (uint32_t slot : slots) p.U32(slot);
  return p;
}

// Builds a slot record with a 32-byte header: six words, the count of groups, the optional byte
// and three of padding, then one word per group. Negative tickets travel as their unsigned bit
// pattern, and declared works as in FactionPayload.
Payload SlotPayload(uint32_t name, int32_t tickets, std::vector<uint32_t> groups, uint8_t optional = 0,
                    uint32_t declared = ~0u) {
  Payload p;
  p.U32(name).U32(0).U32(0).U32(CrcStringConst("cannot")).U32(CrcStringConst("out")).U32(static_cast<uint32_t>(tickets));
  p.U32(declared != ~0u ? declared : static_cast<uint32_t>(groups.size())).U8(optional).Zeros(3);
  for (uint32_t group : groups) p.U32(group);
  return p;
}

class FactionManagerTest : public AITest {
 protected:
  void SetUp() override {
    // A lobby row left by a front end run would choose the local faction.
    CLobbySlots::Create();
    AITest::SetUp();
    Manager().Reset();
    CGroupManager::Get().ClearLevel();
    CSpawnManager::Get().cores.clear();
    ForgetEncounters();
    CSpawnManager::Get().spawn_nodes.clear();
    CManualTrigger::ForgetAll();
    CScoreKeeper::Get().Reset();
    // CreateDefaults writes the player's current faction, so the value found here is put back in
    // TearDown.
    kept_faction_ = CPlayerManager::Get().current_faction;
  }
  // The managers hold plain pointers to the cores in cores_ and to spawn nodes local to a test
  // body. They are emptied here, while the cores still exist, because cores_ is destroyed only
  // after TearDown has returned.
  void TearDown() override {
    Manager().Reset();
    CGroupManager::Get().ClearLevel();
    CSpawnManager::Get().cores.clear();
    ForgetEncounters();
    CSpawnManager::Get().spawn_nodes.clear();
    triggers_.clear();
    CManualTrigger::ForgetAll();
    CPlayerManager::Get().current_faction = kept_faction_;
    AITest::TearDown();
  }
  static CFactionManager& Manager() { return CFactionManager::Get(); }
  static void ForgetEncounters() {
    CSpawnManager& spawns = CSpawnManager::Get();
    // Clearing the list alone would leak the encounters, as it holds plain pointers; they are
    // deleted first, and the list is emptied straight after so that no dead pointer stays in it.
    for (CSpawnEncounter* encounter : spawns.encounters) delete encounter;
    spawns.encounters.clear();
  }
  // A spawn group: an encounter of that name spawning into `group`.
  static CSpawnEncounter& SpawnGroup(uint32_t name, uint32_t group) {
    CSpawnEncounterParams params;
    params.name = name;
    params.group = group;
    params.max_value = 4;
    // The encounter refers to its node by name. It has a place to spawn only in a test that also
    // registers a CSpawnNode called "node".
    params.nodes = {CrcStringConst("node")};
    return *CSpawnManager::Get().CreateEncounter(params);
  }
  // A soldier core of the side and fire team, in the spawn manager's list.
  CCore& Soldier(uint16_t side, uint8_t fire_team) {
    // The cores are held by unique_ptr so that their addresses stay put when the vector grows; the
    // spawn manager and the groups keep those addresses.
    cores_.push_back(std::make_unique<CCore>());
    CCore& core = *cores_.back();
    // Ids count up from 1, so cores_[i] has the id i + 1 and no core has the id 0.
    core.entity_id = static_cast<uint32_t>(cores_.size());
    // Kind 2 is what the fire team set-up takes for a soldier; a later test changes one core to 3
    // to make it a vehicle.
    core.control_kind = 2;
    core.side = side;
    core.fire_team_index = fire_team;
    CSpawnManager::Get().AddCore(&core);
    return core;
  }
  // A named manual trigger the pass can set.
  void Trigger(const char* name) { triggers_.push_back(CManualTrigger::Create(false, true, CrcString(0, name))); }
  static bool Value(const char* name) {
    bool value = false;
    // A trigger that does not exist fails here. Otherwise its name would read as false and satisfy
    // an EXPECT_FALSE by accident.
    EXPECT_TRUE(CManualTrigger::GetValueByName(CrcString(0, name), value)) << name;
    return value;
  }
  static std::vector<uint32_t> Ids(const CList<uint32_t>& list) {
    std::vector<uint32_t> ids;
    // List order is kept, so comparing the result checks the order of the names as well as their
    // presence.
    for (uint32_t id : list) ids.push_back(id);
    return ids;
  }

  std::vector<std::unique_ptr<CCore>> cores_;
  std::vector<CTrigger> triggers_;
  uint32_t kept_faction_ = 0;
};

TEST_F(FactionManagerTest, WithoutRecordsTheDefaultsMakeThreeFactionsAndTheFirstSlot) {
  struct Case {
    const char* what;
    std::vector<std::pair<uint16_t, uint8_t>> soldiers;  // side, fire team
    bool squad;
  };
  // A squad needs a soldier that is both of side 0 and in fire team 0 or 1. {1, 1} with {0, 1}
  // passes through its second soldier; {0, 2} fails on the team and {1, 0} on the side.
  const Case cases[] = {
      {"no soldiers", {}, false},
      {"an Alpha soldier of side 0", {{0, 0}}, true},
      {"a Bravo soldier of side 0", {{1, 1}, {0, 1}}, true},
      {"side-0 soldiers of fire team 2 only", {{0, 2}}, false},
      {"an enemy in Alpha's fire team", {{1, 0}}, false},
  };
  for (const Case& c : cases) {
    Manager().Reset();
    CGroupManager::Get().ClearLevel();
    // The spawn manager lets go of the cores before the next line destroys them.
    CSpawnManager::Get().cores.clear();
    cores_.clear();
    for (auto [side, team] : c.soldiers) Soldier(side, team);
    Manager().CreateDefaults();
    ASSERT_EQ(Manager().FactionCount(), 3) << c.what;
    EXPECT_NE(Manager().FindFaction(CrcStringConst("Default")), nullptr);
    EXPECT_NE(Manager().FindFaction(CrcStringConst("SpectatorFaction")), nullptr);
    const CFaction* first = Manager().FindFaction(kFirstFaction);
    ASSERT_NE(first, nullptr) << c.what;
    ASSERT_EQ(Manager().SlotCount(), 1) << c.what;
    const CFactionSlot* slot = Manager().FindSlot(CrcStringConst("FirstSlot"));
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->required, 1);
    EXPECT_EQ(first->squad_interface, c.squad ? 1 : 0) << c.what;
    EXPECT_EQ(first->Alpha(), c.squad ? kAlpha : 0u) << c.what;
    // One soldier in either team is enough for the slot to list both Alpha and Bravo; without a
    // squad it lists "FirstGroup" alone.
    EXPECT_EQ(Ids(slot->groups), c.squad ? (std::vector<uint32_t>{kAlpha, kBravo}) : std::vector<uint32_t>{kFirstGroup})
        << c.what;
    EXPECT_EQ(Manager().default_name, kFirstFaction);
    EXPECT_EQ(Manager().GetDefaultFaction(), first);
    EXPECT_EQ(CScoreKeeper::Get().faction_count, 3);
    // The score keeper has its own faction count, which is cleared here so that the 3 checked in
    // the next case comes from that case.
    CScoreKeeper::Get().Reset();
  }
}

TEST_F(FactionManagerTest, FiveAlphaSoldiersGiveFourToAlphaAndOneToTheFirstGroup) {
  for (int i = 0; i < 5; ++i) Soldier(0, 0);
  Manager().CreateDefaults();
  const CGroupManager& groups = CGroupManager::Get();
  // A fire team takes four units. Cores are handed out in the order they were added, so the fifth,
  // cores_[4], is the one left over.
  EXPECT_EQ(groups.FindGroup(kAlpha)->units.size(), 4u);
  EXPECT_EQ(groups.FindGroup(kAlpha)->changed, 1);
  EXPECT_EQ(groups.FindGroup(kAlpha)->byte, 1);
  ASSERT_EQ(groups.FindGroup(kFirstGroup)->units.size(), 1u);
  EXPECT_EQ(groups.FindGroup(kFirstGroup)->units[0], cores_[4].get());
  EXPECT_EQ(groups.FindGroup(kFirstGroup)->byte, 0);
  EXPECT_EQ(Ids(Manager().FindSlot(CrcStringConst("FirstSlot"))->groups), (std::vector<uint32_t>{kAlpha, kBravo}));

  // The binding gives every core of the faction's groups its name, and the
  // group commands go to the squad's fire teams.
  // The fifth stays in "FirstGroup", which the slot does not list.
  Manager().AssignCoreFactions();
  for (int i = 0; i < 4; ++i) EXPECT_EQ(cores_[static_cast<size_t>(i)]->GetFaction(), kFirstFaction);
  EXPECT_EQ(cores_[4]->GetFaction(), CrcStringConst("Default"));
  Manager().SetUpGroupCommands();
  EXPECT_EQ(CGroupManager::Get().commanded_groups, (std::vector<uint32_t>{kAlpha, kBravo}));
  // The unit leads to its slot through its group: cores_[0] is in Alpha, which "FirstSlot" lists.
  // A null unit simply has no slot.
  EXPECT_EQ(Manager().FindSlotOfUnit(cores_[0].get()), Manager().FindSlot(CrcStringConst("FirstSlot")));
  EXPECT_EQ(Manager().FindSlotOfUnit(nullptr), nullptr);
}

// A level's group lists its members by entity id; they join the group's
// units at the level start, beside those that join later. The binding reaches
// both, so the player's soldiers carry the faction of the slot that lists
// their fire team.
TEST_F(FactionManagerTest, CoresListedByNameInASlotsGroupTakeTheFaction) {
  CCore& listed = Soldier(0, 0);
  CCore& joined = Soldier(0, 0);
  CCore& other = Soldier(1, 0);
  CGroupManager& groups = CGroupManager::Get();
  // Only the id goes into the group here; the unit itself appears once ResolveGroupMembers has
  // run. The core called joined skips this step and enters as a unit directly.
  groups.GetOrCreateGroup(kAlpha).members.push_back(listed.entity_id);
  // The level start turns the listed ids into the group's units.
  groups.ResolveGroupMembers();
  groups.MarkChanged(groups.GetOrCreateGroup(kAlpha), &joined);
  const uint32_t slot_name = CrcStringConst("AlliesSlot");
  CList<uint32_t> slot_groups;
  slot_groups.PushBack(kAlpha);
  Manager().CreateSlot(slot_name, slot_groups, true, false, 0, 0, 0);
  CList<uint32_t> slot_names;
  slot_names.PushBack(slot_name);
  const uint32_t none[kFireTeams] = {};
  // The slot is tied to the faction by the name in slot_names, not by a pointer.
  ASSERT_NE(Manager().CreateFaction(kAllies, slot_names, 1, none, 0, 0, 0, false), nullptr);
  Manager().AssignCoreFactions();
  EXPECT_EQ(listed.GetFaction(), kAllies);
  EXPECT_EQ(joined.GetFaction(), kAllies);
  // In no group at all, so no slot reaches it and it falls back to "Default".
  EXPECT_EQ(other.GetFaction(), CrcStringConst("Default"));
}

// The level's unit set-up: the soldiers a faction's fire-team groups list take
// that fire team's index. A launched level whose player plays the synthesized
// "FirstFaction" then keeps the level's own Alpha and Bravo (each member once)
// and puts only the rest in "FirstGroup", so Bravo plays on the player's side.
TEST_F(FactionManagerTest, FireTeamGroupsGiveTheirSoldiersTheirIndexAndTheDefaultsKeepThem) {
  // The starting indices are deliberately wrong: the Alpha pair has 3 and the Bravo pair 0, so a
  // right result can only come from the group lists.
  CCore& alpha_1 = Soldier(0, 3);
  CCore& alpha_2 = Soldier(0, 3);
  CCore& bravo_1 = Soldier(0, 0);
  CCore& bravo_2 = Soldier(0, 0);
  CCore& enemy = Soldier(1, 0);
  CCore& loose = Soldier(0, 0);
  CCore& vehicle = Soldier(0, 2);
  // Listed in Bravo below, yet it keeps its index 2, since only soldiers are renumbered.
  vehicle.control_kind = 3;
  CGroupManager& groups = CGroupManager::Get();
  groups.GetOrCreateGroup(kAlpha).members = {alpha_1.entity_id, alpha_2.entity_id};
  groups.GetOrCreateGroup(kAlpha).byte = 1;
  groups.GetOrCreateGroup(kBravo).members = {bravo_1.entity_id, bravo_2.entity_id, vehicle.entity_id};
  groups.GetOrCreateGroup(kBravo).byte = 1;
  groups.ResolveGroupMembers();
  const uint32_t teams[kFireTeams] = {kAlpha, kBravo, 0, 0, 0};
  ASSERT_NE(Manager().CreateFaction(kAllies, CList<uint32_t>{}, 1, teams, 0, 0, 0, true), nullptr);
  // A faction without the squad interface names no fire team.
  const uint32_t swapped[kFireTeams] = {kBravo, kAlpha, 0, 0, 0};
  ASSERT_NE(Manager().CreateFaction(CrcStringConst("Axis"), CList<uint32_t>{}, 1, swapped, 0, 0, 0, false), nullptr);

  // This has to precede CreateDefaults, which sorts side-0 soldiers by their index: until now the
  // Bravo pair still carries 0, the number of Alpha.
  Manager().AssignFireTeamIndices();
  struct Case {
    const char* what;
    const CCore* core;
    uint8_t index;
  };
  const Case cases[] = {{"Alpha's first", &alpha_1, 0}, {"Alpha's second", &alpha_2, 0}, {"Bravo's first", &bravo_1, 1},
                        {"Bravo's second", &bravo_2, 1}, {"an enemy", &enemy, 0},    {"an unlisted soldier", &loose, 0},
                        {"a vehicle", &vehicle, 2}};
  for (const Case& c : cases) EXPECT_EQ(c.core->fire_team_index, c.index) << c.what;

  CLobbySlots* lobby = CLobbySlots::Create();
  lobby->count = 1;
  // Without this row the player would not be playing "FirstFaction", and CreateDefaults makes that
  // faction only for a player who does.
  lobby->rows[0].faction = kFirstFaction;
  Manager().CreateDefaults();
  ASSERT_NE(Manager().FindFaction(kFirstFaction), nullptr);
  EXPECT_EQ(Manager().FindFaction(kFirstFaction)->squad_interface, 1);
  // The unlisted soldier joins Alpha behind the level's own two, because it is of side 0 with
  // index 0 and Alpha still has room.
  EXPECT_EQ(groups.FindGroup(kAlpha)->units, (std::vector<const CCore*>{&alpha_1, &alpha_2, &loose}));
  EXPECT_EQ(groups.FindGroup(kBravo)->units, (std::vector<const CCore*>{&bravo_1, &bravo_2, &vehicle}));
  // The enemy has index 0 too, but its side keeps it out of Alpha. It lands in a group the slot
  // does not list and so stays in "Default" below.
  EXPECT_EQ(groups.FindGroup(kFirstGroup)->units, (std::vector<const CCore*>{&enemy}));
  Manager().AssignCoreFactions();
  EXPECT_EQ(CPlayerManager::Get().current_faction, kFirstFaction);
  for (const CCore* core : {&alpha_1, &alpha_2, &bravo_1, &bravo_2, &loose})
    EXPECT_EQ(core->GetFaction(), kFirstFaction) << core->entity_id;
  EXPECT_EQ(enemy.GetFaction(), CrcStringConst("Default"));
}

TEST_F(FactionManagerTest, ALobbyFactionOtherThanTheFirstOrAFirstFactionAlreadyMadeStopsAfterTwo) {
  CLobbySlots* lobby = CLobbySlots::Create();
  lobby->count = 1;
  lobby->rows[0].faction = kAllies;
  Soldier(0, 0);
  // The soldier would be enough for a squad, but the lobby's choice of another faction ends the
  // work after "Default" and "SpectatorFaction".
  Manager().CreateDefaults();
  EXPECT_EQ(Manager().FactionCount(), 2);
  EXPECT_EQ(CPlayerManager::Get().current_faction, kAllies);
  lobby->rows[0].faction = kInvalidHash;  // the level's own faction, here none: the first one
  Manager().Reset();
  const uint32_t none[kFireTeams] = {};
  // With "FirstFaction" already there, the defaults add their two others and stop: 1 + 2 makes 3,
  // with no slot and no default name set.
  Manager().CreateFaction(kFirstFaction, CList<uint32_t>{}, 1, none, 0, 0, 0, false);
  Manager().CreateDefaults();
  EXPECT_EQ(Manager().FactionCount(), 3);
  EXPECT_EQ(Manager().SlotCount(), 0);
  EXPECT_EQ(Manager().default_name, 0u);
}

TEST_F(FactionManagerTest, RecordsAreReadFieldByFieldAndDuplicatesAndOverrunsAreRefused) {
  // 68 is the 60-byte header plus two slot names of 4 bytes.
  ASSERT_NE(Manager().CreateFactionFromRecord(FactionPayload(kAllies, true, {11, 12}).bytes.data(), 68), nullptr);
  // This pointer is used again after more factions have been created, so the manager has to keep
  // its records at fixed addresses.
  const CFaction* allies = Manager().FindFaction(kAllies);
  ASSERT_NE(allies, nullptr);
  EXPECT_EQ(allies->display_key, 7u);
  EXPECT_EQ(allies->colour, 0x112233u);
  EXPECT_EQ(allies->fire_teams[4], 5u);
  EXPECT_EQ(allies->eliminated_trigger, CrcStringConst("elim"));
  EXPECT_EQ(allies->victory_trigger, CrcStringConst("won"));
  EXPECT_EQ(allies->hot_move_default, 1);
  // A new faction starts in this mode, and nothing in the record changes it.
  EXPECT_EQ(allies->reserves_mode, kTicketsOnly);
  EXPECT_EQ(Ids(allies->slot_names), (std::vector<uint32_t>{11, 12}));
  // The squad interface off keeps the fire teams at 0.
  const Payload axis = FactionPayload(CrcStringConst("Axis"), false, {});
  const CFaction* made = Manager().CreateFactionFromRecord(axis.bytes.data(), static_cast<uint32_t>(axis.bytes.size()));
  ASSERT_NE(made, nullptr);
  for (uint32_t team : made->fire_teams) EXPECT_EQ(team, 0u);
  // A second record of a name is ignored, slot names included.
  const Payload again = FactionPayload(kAllies, false, {13});
  EXPECT_EQ(Manager().CreateFactionFromRecord(again.bytes.data(), static_cast<uint32_t>(again.bytes.size())), nullptr);
  EXPECT_EQ(Ids(allies->slot_names), (std::vector<uint32_t>{11, 12}));
  EXPECT_EQ(Manager().FactionCount(), 2);
  // More names than the payload holds, and a short header.
  const Payload overrun = FactionPayload(CrcStringConst("Big"), false, {1}, 2);
  EXPECT_EQ(Manager().CreateFactionFromRecord(overrun.bytes.data(), static_cast<uint32_t>(overrun.bytes.size())),
            nullptr);
  // 0x40000000 names of 4 bytes make 2^32, which wraps to 0 in 32 bits. A size check done in 32
  // bits would let this 60-byte payload through.
  const Payload huge = FactionPayload(CrcStringConst("Huge"), false, {}, 0x40000000u);
  EXPECT_EQ(Manager().CreateFactionFromRecord(huge.bytes.data(), static_cast<uint32_t>(huge.bytes.size())), nullptr);
  // One byte less than the header, which has to be caught before the count is read from it.
  EXPECT_EQ(Manager().CreateFactionFromRecord(huge.bytes.data(), 59), nullptr);

  const Payload slot = SlotPayload(11, -7, {kAlpha}, 1);
  CFactionSlot* s = Manager().CreateSlotFromRecord(slot.bytes.data(), static_cast<uint32_t>(slot.bytes.size()));
  ASSERT_NE(s, nullptr);
  // Whatever the negative number, it is kept as -1, the mark for unlimited; -7 therefore reads
  // back as -1, and adding to it changes nothing.
  EXPECT_EQ(s->GetTickets(), -1);
  EXPECT_EQ(s->required, 0);
  EXPECT_EQ(s->resolve_spawn_groups, 0);
  EXPECT_EQ(s->cannot_spawn_trigger, CrcStringConst("cannot"));
  s->AddTickets(-1);
  EXPECT_EQ(s->GetTickets(), -1);
  // Three groups would need 32 + 12 = 44 bytes, and this payload has 36.
  const Payload short_slot = SlotPayload(12, 3, {kAlpha}, 0, 3);
  EXPECT_EQ(Manager().CreateSlotFromRecord(short_slot.bytes.data(), static_cast<uint32_t>(short_slot.bytes.size())),
            nullptr);
  // The faction was made before the slot and lists the name 11, so the search goes by name through
  // the factions' slot lists. Slot 99 is in none of them.
  EXPECT_EQ(Manager().FindFactionOfSlot(s), allies);
  const CFactionSlot* loose = Manager().CreateSlot(99, CList<uint32_t>{}, true, false, 0, 0, 0);
  EXPECT_EQ(Manager().FindFactionOfSlot(loose), nullptr);
  EXPECT_EQ(Manager().FindFactionOfSlot(nullptr), nullptr);
}

TEST_F(FactionManagerTest, TicketsAndReservesNeverGoBelowZeroAndUnlimitedStaysUnlimited) {
  struct Case {
    int32_t start, delta, result;
  };
  // 3 - 5 stops at 0 rather than reaching -1, which would mean unlimited. The last case stops at
  // INT32_MAX, as a wrap would turn a full count negative.
  const Case cases[] = {{3, -5, 0}, {0, 1, 1}, {-1, -1, -1}, {-1, 5, -1}, {2, 3, 5}, {INT32_MAX, 1, INT32_MAX}};
  for (const Case& c : cases) {
    CFactionSlot slot;
    slot.SetTickets(c.start);
    slot.AddTickets(c.delta);
    EXPECT_EQ(slot.GetTickets(), c.result) << c.start << " " << c.delta;
    CFaction faction;
    faction.SetReserves(c.start);
    faction.AddReserves(c.delta);
    EXPECT_EQ(faction.GetReserves(), c.result) << c.start << " " << c.delta;
  }
  CFactionSlot slot;
  slot.SetTickets(-7);
  EXPECT_EQ(slot.GetTickets(), -1);
  CFaction faction;
  EXPECT_FALSE(faction.HasSpawnReserves());  // mode 2
  faction.reserves_mode = kReservesFirst;
  EXPECT_FALSE(faction.HasSpawnReserves());  // none
  faction.SetReserves(-3);
  EXPECT_TRUE(faction.HasSpawnReserves());  // unlimited
  // The word tells when the reserves are spent: "LAST" puts the tickets first. An unknown word
  // gives -1, which is no mode.
  EXPECT_EQ(ReservesModeOfWord(CrcStringConst("LAST")), kTicketsFirst);
  EXPECT_EQ(ReservesModeOfWord(CrcStringConst("Sometimes")), -1);
}

TEST_F(FactionManagerTest, AScriptSlotLosesTheSpawnGroupsThatDoNotExist) {
  SpawnGroup(CrcStringConst("north"), CrcStringConst("north_squad"));
  CList<uint32_t> names;
  names.PushBack(CrcStringConst("missing"));
  names.PushBack(CrcStringConst("north"));
  // The fourth argument marks the names as spawn groups to be resolved. Creation leaves them as
  // they are; AssignCoreFactions drops "missing" and replaces "north" by the group it spawns into.
  CFactionSlot* slot = Manager().CreateSlot(5, names, true, true, 0, 0, 0);
  Manager().AssignCoreFactions();
  // The slot now lists the script group the spawn group spawns into.
  EXPECT_EQ(Ids(slot->groups), (std::vector<uint32_t>{CrcStringConst("north_squad")}));
  EXPECT_EQ(slot->resolve_spawn_groups, 1);
}

TEST_F(FactionManagerTest, SpawnsSpendByTheFactionsReservesMode) {
  struct Case {
    const char* what;
    int32_t mode, tickets, reserves;
    bool may_spawn;
    int32_t tickets_after, reserves_after;
  };
  // A finite count above 0 in the preferred pool pays; an unlimited one is never reduced. So with
  // mode 0 and reserves of -1 the tickets go from 2 to 1, with mode 1 and no tickets the reserves
  // go from 5 to 4, and mode 2 refuses at 0 tickets even though 5 reserves are left.
  const Case cases[] = {
      {"mode 0 with reserves", kReservesFirst, 0, 5, true, 0, 4},
      {"mode 0, unlimited reserves spend tickets", kReservesFirst, 2, -1, true, 1, -1},
      {"mode 1 spends tickets first", kTicketsFirst, 2, 5, true, 1, 5},
      {"mode 1 at 0 tickets", kTicketsFirst, 0, 5, true, 0, 4},
      {"mode 2 at 0 tickets", kTicketsOnly, 0, 5, false, 0, 5},
      {"mode 2 unlimited tickets", kTicketsOnly, -1, 5, true, -1, 5},
  };
  for (const Case& c : cases) {
    Manager().Reset();
    CList<uint32_t> slots;
    slots.PushBack(1);
    const uint32_t none[kFireTeams] = {};
    CFaction* faction = Manager().CreateFaction(2, slots, 0, none, 0, 0, 0, false);
    CFactionSlot* slot = Manager().CreateSlot(1, CList<uint32_t>{}, true, false, 0, 0, c.tickets);
    faction->reserves_mode = c.mode;
    faction->SetReserves(c.reserves);
    EXPECT_EQ(Manager().SlotMaySpawn(slot), c.may_spawn) << c.what;
    // Charging follows a successful SlotMaySpawn; in the refused case both counts must stay as
    // they were.
    if (c.may_spawn) Manager().ChargeSpawn(slot);
    EXPECT_EQ(slot->GetTickets(), c.tickets_after) << c.what;
    EXPECT_EQ(faction->GetReserves(), c.reserves_after) << c.what;
  }
  // A slot without a faction spends its own tickets.
  CFactionSlot* lone = Manager().CreateSlot(3, CList<uint32_t>{}, true, false, 0, 0, 2);
  Manager().ChargeSpawn(lone);
  EXPECT_EQ(lone->GetTickets(), 1);
  // Kills: another faction's kill earns a reserve when the flag is set.
  CFaction* faction = Manager().FindFaction(2);
  faction->SetReserves(0);
  Manager().RewardKill(2, 2);
  Manager().RewardKill(2, 9);
  EXPECT_EQ(faction->GetReserves(), 0);
  faction->reserves_on_kill = 1;
  // With the flag set, a kill within faction 2 still earns nothing, and a kill by the unknown
  // faction 7 has no one to credit.
  Manager().RewardKill(2, 2);
  Manager().RewardKill(7, 9);
  EXPECT_EQ(faction->GetReserves(), 0);
  Manager().RewardKill(2, 9);
  EXPECT_EQ(faction->GetReserves(), 1);
}

TEST_F(FactionManagerTest, ThePassRunsAboutOnceASecondAndDropsTheOvershoot) {
  Manager().UpdateSlotSpawning(0.5f);
  EXPECT_EQ(Manager().StatusPasses(), 0u);
  EXPECT_EQ(Manager().StatusTimer(), 0.5f);
  Manager().Reset();
  // The timer runs down from 1. A step of 2.5 passes zero by 1.5, yet gives a single pass and a
  // fresh 1.0: long frames neither catch up nor shorten the next wait.
  Manager().UpdateSlotSpawning(2.5f);
  EXPECT_EQ(Manager().StatusPasses(), 1u);
  EXPECT_EQ(Manager().StatusTimer(), 1.0f);
  Manager().UpdateSlotSpawning(1.0f);
  EXPECT_EQ(Manager().StatusPasses(), 2u);
}

TEST_F(FactionManagerTest, ThePassSetsEachSlotsAndFactionsTriggersOnce) {
  for (const char* name : {"held_cannot", "held_out", "free_cannot", "free_out", "squad_down", "alive", "empty"})
    Trigger(name);
  // A latched cannot-spawn trigger on a slot that can spawn must not latch.
  CManualTrigger::FindByName(CrcStringConst("free_cannot"))->SetLatched(true);
  CGroupManager& groups = CGroupManager::Get();
  // "held": no spawn group, 0 tickets, a living unit; "free": a ready spawn group.
  // The ready spawn group is an encounter switched on with a member it may
  // bring in at its node.
  CSpawnEncounter& spawn_group = SpawnGroup(CrcStringConst("free_spawns"), CrcStringConst("free_group"));
  CSpawnNode node{CrcStringConst("node"), 0};
  CSpawnManager::Get().spawn_nodes.push_back(&node);
  CCore& reserve = Soldier(1, 0);
  reserve.spawn_weight = 1;
  spawn_group.members.push_back(&reserve);
  CSpawnManager::Get().ActivateEncounter(spawn_group.name);
  CList<uint32_t> held_groups;
  held_groups.PushBack(CrcStringConst("held_group"));
  CList<uint32_t> free_groups;
  free_groups.PushBack(CrcStringConst("free_group"));
  Manager().CreateSlot(CrcStringConst("held"), held_groups, true, false, CrcStringConst("held_cannot"),
                       CrcStringConst("held_out"), 0);
  Manager().CreateSlot(CrcStringConst("free"), free_groups, true, false, CrcStringConst("free_cannot"),
                       CrcStringConst("free_out"), -1);
  CAISoldier& living = NewSoldier();
  CCore& living_core = Soldier(1, 0);
  // A core counts as a living unit through its AI actor, so the link is needed for the "held" slot
  // to have one.
  living_core.ai_actor = &living;
  groups.MarkChanged(groups.GetOrCreateGroup(CrcStringConst("held_group")), &living_core);
  // A squad faction whose fire team's only member is down; a faction whose
  // only slot cannot spawn but has a living unit; one without slots.
  CAISoldier& down = NewSoldier();
  down.down = true;
  CCore& down_core = Soldier(0, 0);
  down_core.ai_actor = &down;
  groups.MarkChanged(groups.GetOrCreateGroup(kAlpha), &down_core);
  const uint32_t teams[kFireTeams] = {kAlpha, 0, 0, 0, 0};
  CList<uint32_t> free_slot;
  free_slot.PushBack(CrcStringConst("free"));
  // For a squad faction the fire teams decide: its only member is down, so it is eliminated
  // although its slot could still spawn.
  Manager().CreateFaction(1, free_slot, 0, teams, CrcStringConst("squad_down"), 0, 0, true);
  CList<uint32_t> held_slot;
  held_slot.PushBack(CrcStringConst("held"));
  const uint32_t none[kFireTeams] = {};
  // No squad here, so a living unit in the slot's group is enough to keep the faction going even
  // though that slot can bring in nobody.
  Manager().CreateFaction(2, held_slot, 0, none, CrcStringConst("alive"), 0, 0, false);
  Manager().CreateFaction(3, CList<uint32_t>{}, 0, none, CrcStringConst("empty"), 0, 0, false);

  Manager().RunStatusPass();
  EXPECT_TRUE(Value("held_cannot"));
  // "Out" goes by the tickets, 0 here, and is set although the slot still has a living unit.
  EXPECT_TRUE(Value("held_out"));
  EXPECT_FALSE(Value("free_cannot"));
  EXPECT_FALSE(Value("free_out"));  // unlimited tickets
  EXPECT_TRUE(Value("squad_down"));  // even though its slot can spawn
  EXPECT_FALSE(Value("alive"));
  EXPECT_TRUE(Value("empty"));
  EXPECT_EQ(Manager().FindSlot(CrcStringConst("held"))->no_unit_alive, 0);
  // Having nobody alive is noted separately from being able to spawn: this slot has no unit yet
  // and can still bring one in.
  EXPECT_EQ(Manager().FindSlot(CrcStringConst("free"))->no_unit_alive, 1);

  // A ready group whose nodes are all destroyed cannot spawn either, nor
  // one that is not switched on, nor one with no member to bring in.
  struct Case {
    const char* what;
    int32_t node_state;
    bool switched_on;
    int32_t member_state;
    bool cannot;
  };
  // The first row is the ready state and the others change a single condition each, so a failure
  // points at that condition.
  const Case cases[] = {
      {"ready", 0, true, kCoreIdle, false},
      {"node destroyed", CSpawnNode::kDestroyed, true, kCoreIdle, true},
      {"switched off", 0, false, kCoreIdle, true},
      {"its member already in the world", 0, true, kCoreInWorld, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    node.state = c.node_state;
    spawn_group.switched_on = c.switched_on;
    reserve.spawn_state = c.member_state;
    // Cleared before the pass so that a true left by the previous case cannot pass for this one's
    // result.
    CManualTrigger::FindByName(CrcStringConst("free_cannot"))->SetLatched(false);
    Manager().RunStatusPass();
    EXPECT_EQ(Value("free_cannot"), c.cannot);
  }
  // The cores live on in cores_ after this body ends, so their links to the two AI soldiers are
  // cut here.
  reserve.spawn_state = kCoreIdle;
  down.down = false;
  living_core.ai_actor = nullptr;
  down_core.ai_actor = nullptr;
}

TEST_F(FactionManagerTest, TheSnapshotCarriesFireTeamsGroupsTicketsAndReservesAndRefusesOtherLists) {
  const uint32_t teams[kFireTeams] = {kAlpha, kBravo, 0, 0, 0};
  CList<uint32_t> groups;
  groups.PushBack(kAlpha);
  CFaction* faction = Manager().CreateFaction(1, CList<uint32_t>{}, 0, teams, 0, 0, 0, true);
  CFactionSlot* slot = Manager().CreateSlot(2, groups, true, false, 0, 0, 4);
  faction->SetReserves(6);
  faction->reserves_mode = kTicketsFirst;
  Manager().UpdateSlotSpawning(0.25f);
  std::vector<uint8_t> bytes(256);
  CBitBuffer out(bytes.data(), bytes.size(), false);
  // The even passes write and pass 5 reads. Reading once must end at the very position the three
  // writing passes reached.
  for (int pass = 0; pass <= 4; pass += 2) ASSERT_TRUE(Manager().Serialize(out, pass));
  const uint32_t written = out.GetPosition();

  // The saved values are overwritten before reading, so those checked afterwards can only have
  // come from the stream.
  faction->fire_teams[1] = 0;
  faction->SetReserves(0);
  faction->reserves_mode = kTicketsOnly;
  slot->groups.Clear();
  slot->SetTickets(0);
  Manager().UpdateSlotSpawning(0.5f);
  CBitBuffer in(bytes.data(), bytes.size(), false);
  ASSERT_TRUE(Manager().Serialize(in, 5));
  EXPECT_EQ(in.GetPosition(), written);
  EXPECT_EQ(faction->Bravo(), kBravo);
  EXPECT_EQ(faction->GetReserves(), 6);
  EXPECT_EQ(faction->reserves_mode, kTicketsFirst);
  EXPECT_EQ(Ids(slot->groups), (std::vector<uint32_t>{kAlpha}));
  EXPECT_EQ(slot->GetTickets(), 4);
  // 1.0 - 0.25 was left when the snapshot was written. The later step of 0.5 took it to 0.25, and
  // loading brings 0.75 back.
  EXPECT_EQ(Manager().StatusTimer(), 0.75f);

  // A level with one more slot does not read it, nor does a cut stream.
  Manager().CreateSlot(3, CList<uint32_t>{}, true, false, 0, 0, 0);
  CBitBuffer mismatch(bytes.data(), bytes.size(), false);
  EXPECT_FALSE(Manager().Serialize(mismatch, 5));
  // The level is rebuilt with the one faction and one slot of the snapshot, so that the missing
  // bytes are the sole reason left for a refusal.
  Manager().Reset();
  Manager().CreateFaction(1, CList<uint32_t>{}, 0, teams, 0, 0, 0, true);
  Manager().CreateSlot(2, CList<uint32_t>{}, true, false, 0, 0, 0);
  // The position counts bits, hence the division; the stream ends two bytes before the data does.
  CBitBuffer cut(bytes.data(), (written / 8) - 2, false);
  EXPECT_FALSE(Manager().Serialize(cut, 5));
}

}  // namespace
