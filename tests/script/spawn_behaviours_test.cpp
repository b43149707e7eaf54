// The spawn-encounter and spawn-node behaviour kinds on a small hand-made
// level: the encounters they define and change, the live limit, the node
// lists, usable and capturable nodes, and names that find nothing.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/game_setup.h"
#include "content/mission_source.h"
#include "core/text/crc_string.h"
#include "rules/side_relations.h"
#include "script/actions/behaviour_sites.h"
#include "script/actions/spawn_encounter_behaviours.h"
#include "script/actions/spawn_node_behaviours.h"
#include "script/behaviour_kinds.h"
#include "script/npc/game_mode_registry.h"
#include "script/npc/group_manager.h"
#include "script/script_registries.h"
#include "script_test_support.h"
#include "world/capturable_spawn_node.h"
#include "world/core.h"
#include "world/objectives.h"
#include "world/spawn_encounter.h"
#include "world/spawn_node.h"
#include "world/world_services.h"

namespace {

// Records name an owner as text while the node keeps a hash, so owner checks compare with this.
constexpr uint32_t kSpawnBehavioursAllies = CrcStringConst("Allies");

// Adds to the empty level a reset spawn manager, medium difficulty and two registered nodes,
// "gate" and "yard". Tests load behaviour records against these and read the result from the
// manager, the nodes or the encounters.
class SpawnBehavioursTest : public ScriptCoreTest {
 protected:
  void SetUp() override {
    ScriptCoreTest::SetUp();
    // Reset comes before the nodes are added, so that each test starts with just the two
    // registered below.
    CSpawnManager::Get().Reset();
    CSideRelations::Get().difficulty = CSideRelations::kMedium;
    AddNode("gate");
    AddNode("yard");
  }
  void TearDown() override {
    ScriptCoreTest::TearDown();
    // The manager holds plain pointers to the nodes that nodes_ owns. The fixture is destroyed
    // after TearDown, so this reset still runs while those nodes exist.
    CSpawnManager::Get().Reset();
    // The difficulty lives in a singleton that outlasts the test, so the medium or hard value used
    // here must not carry over.
    CSideRelations::Get().difficulty = CSideRelations::kEasy;
  }

  // Registers a node whose own name and path name are the same hash, since lookups go by hash. The
  // path gets two default waypoints.
  CSpawnNode* AddNode(const char* name) {
    CWaypointPath path;
    path.name_hash = CrcString(0, name);
    path.waypoints.resize(2);
    // Each node is allocated on its own, so its address stays valid in the manager when nodes_
    // grows.
    nodes_.push_back(std::make_unique<CSpawnNode>());
    CSpawnNode* node = nodes_.back().get();
    node->name_hash = path.name_hash;
    node->SetPath(path);
    CSpawnManager::Get().spawn_nodes.push_back(node);
    return node;
  }
  static CSpawnNode* Node(const char* name) { return CSpawnManager::Get().FindSpawnNode(CrcString(0, name)); }
  // Null when no encounter has the name, which the tests use to show that a record defined
  // nothing.
  static CSpawnEncounter* Encounter(const char* name) {
    return CSpawnManager::Get().FindEncounter(CrcString(0, name));
  }
  // An encounter "enc" with the pool and weights given.
  static CSpawnEncounter* MakeEncounter(int pool, int min_value, int max_value) {
    // Goes straight to the manager without a record, so a test starts from known numbers; the
    // fields not set here keep their defaults.
    CSpawnEncounterParams p;
    p.name = CrcStringConst("enc");
    p.pool = pool;
    p.min_value = min_value;
    p.max_value = max_value;
    return CSpawnManager::Get().CreateEncounter(p);
  }
  // Loads the record disabled (enable 0) and then activates it once by hand, as a trigger would. A
  // kind that fails to load marks the test failed but does not stop it, because a fatal assertion
  // cannot be used in a function that returns a value.
  template <class Kind>
  static Kind* Fire(const char* header, const std::vector<std::string>& params) {
    Kind* kind = LoadBehaviourRecord<Kind>(header, "fired", params);
    EXPECT_NE(kind, nullptr) << header;
    if (kind != nullptr) kind->Activate(true);
    return kind;
  }

  std::vector<std::unique_ptr<CSpawnNode>> nodes_;
};

// Loading with enable 1 is enough here: the encounter is defined, its nodes are marked and its
// name is queued with no call to Activate.
TEST_F(SpawnBehavioursTest, AnEnabledRecordDefinesItsEncounterAndQueuesIt) {
  auto* create = LoadBehaviourRecord<CCreateSpawnEncounter>(
      "[CCreateSpawnEncounterDescriptor]", "enc",
      {"Group = axis", "GenericString = gate", "GenericString = yard", "MaxValue = 3", "MinValue = 1",
       "PoolSize = -5", "AreaActivator = approach", "Delay = 2.5", "Infinite = 2"},
      1);
  ASSERT_NE(create, nullptr);
  const CSpawnEncounter* e = Encounter("enc");
  ASSERT_NE(e, nullptr);
  // A negative size is not kept as written: -5 becomes -1, the pool value that later additions
  // leave alone.
  EXPECT_EQ(e->pool, -1);
  EXPECT_EQ(e->group, CrcStringConst("axis"));
  EXPECT_EQ(e->nodes, (std::vector<uint32_t>{CrcStringConst("gate"), CrcStringConst("yard")}));
  EXPECT_EQ(e->max_value, 3);
  EXPECT_EQ(e->min_value, 1);
  EXPECT_FLOAT_EQ(e->delay, 2.5f);
  // "Infinite = 2" does not count as on.
  EXPECT_FALSE(e->infinite);
  EXPECT_EQ(e->area_trigger_name, CrcStringConst("approach"));
  EXPECT_TRUE(Node("gate")->in_use);
  // The encounter is only queued by its name hash at this point.
  EXPECT_EQ(CSpawnManager::Get().to_activate, (std::vector<uint32_t>{CrcStringConst("enc")}));

  // A disabled record defines nothing, even when enabled later.
  auto* disabled = LoadBehaviourRecord<CCreateSpawnEncounter>("[CCreateSpawnEncounterDescriptor]", "later",
                                                              {"AreaActivator = <None>"}, 0);
  ASSERT_NE(disabled, nullptr);
  disabled->Activate(true);
  EXPECT_EQ(Encounter("later"), nullptr);
}

// The same record is tried on easy, which "Easy = 0" excludes, and then on hard. On easy it still
// defines and queues its encounter at load; only Activate looks at the difficulty.
TEST_F(SpawnBehavioursTest, TheDifficultyGateRefusesOnlyTheActivation) {
  CSideRelations::Get().difficulty = CSideRelations::kEasy;
  auto* create = LoadBehaviourRecord<CCreateSpawnEncounter>("[CCreateSpawnEncounterDescriptor]", "enc",
                                                            {"Easy = 0", "AreaActivator = <None>"}, 1);
  ASSERT_NE(create, nullptr);
  ASSERT_NE(Encounter("enc"), nullptr);
  EXPECT_EQ(CSpawnManager::Get().to_activate.size(), 1u);
  create->Activate(true);
  EXPECT_FALSE(Encounter("enc")->activated);
  // The script is not loaded again, so this shows that the difficulty is read at each activation
  // and not stored at load.
  CSideRelations::Get().difficulty = CSideRelations::kHard;
  create->Activate(true);
  EXPECT_TRUE(Encounter("enc")->activated);
  EXPECT_TRUE(Encounter("enc")->switched_on);
}

TEST_F(SpawnBehavioursTest, PoolAndMaximumChangesFollowTheirRules) {
  // One change to a pool: the record's lines, the pool before and the pool expected after.
  struct Case {
    std::vector<std::string> params;
    int pool;
    int expected;
  };
  // Without "Set = 1" the value is added: 2 with -3 stops at 0 instead of reaching -1, and a pool
  // of -1 stays -1 when 10 is added. With "Set = 1" the value replaces the pool, so 5 becomes -1
  // and 2 becomes 7. "Set = 2" still adds, giving 2 + 3 = 5.
  const Case pools[] = {
      {{"Encounter = enc", "Value = -3"}, 2, 0},       {{"Encounter = enc", "Value = 10"}, -1, -1},
      {{"Encounter = enc", "Set = 1", "Value = -1"}, 5, -1}, {{"Encounter = enc", "Set = 2", "Value = 3"}, 2, 5},
      {{"Encounter = enc", "Set = 1", "Value = 7"}, 2, 7},
  };
  for (const Case& c : pools) {
    // Every case makes an encounter of the same name, so the one before is cleared first.
    CSpawnManager::Get().Reset();
    CSpawnEncounter* e = MakeEncounter(c.pool, 0, 0);
    Fire<CAlterSpawnPoolSize>("[CAlterSpawnPoolSizeDescriptor]", c.params);
    EXPECT_EQ(e->pool, c.expected) << c.params.back() << " on " << c.pool;
  }
  struct MaxCase {
    int max_value;
    int min;
    int max;
  };
  // Each case starts from a minimum of 4 and a maximum of 6. A new maximum of 2 lies below the
  // minimum and pulls it down to 2; a new maximum of 8 leaves the minimum at 4.
  for (const MaxCase& c : {MaxCase{2, 2, 2}, MaxCase{8, 4, 8}}) {
    CSpawnManager::Get().Reset();
    CSpawnEncounter* e = MakeEncounter(-1, 4, 6);
    Fire<CChangeMaxSpawn>("[CChangeMaxSpawnDescriptor]",
                          {"Encounter = enc", "MaxValue = " + std::to_string(c.max_value)});
    EXPECT_EQ(e->min_value, c.min) << c.max_value;
    EXPECT_EQ(e->max_value, c.max) << c.max_value;
  }
  // An encounter that does not exist: nothing changes, nothing breaks.
  CSpawnManager::Get().Reset();
  CSpawnEncounter* e = MakeEncounter(3, 0, 0);
  // The value 5 would show as 8 if the change reached "enc" by mistake.
  Fire<CAlterSpawnPoolSize>("[CAlterSpawnPoolSizeDescriptor]", {"Encounter = other", "Value = 5"});
  EXPECT_EQ(e->pool, 3);
}

// The record carries the limit as a code tied to the level id. The loop takes values at and beyond
// both ends of the range, plus one inside it.
TEST_F(SpawnBehavioursTest, TheCountLimitIsTakenOnlyFromOneToTwenty) {
  const CGameSetup* setup = CGameSetup::Get();
  // With no game setup the id is 0. The code has to be made with the id the behaviour decodes
  // with, or Limit() would not give the number back.
  const uint32_t level = setup != nullptr ? setup->LevelId() : 0;
  for (int limit : {0, 21, 12, 1, 20}) {
    CSpawnManager::Get().Reset();
    const int32_t code = EncodeSpawnCountLimit(limit, level);
    auto* kind = LoadBehaviourRecord<CSetSpawnCountLimit>("[CSetSpawnCountLimitDescriptor]", "limit",
                                                          {"Code = " + std::to_string(code)});
    ASSERT_NE(kind, nullptr);
    // Decoding does not check the range: 0 and 21 come back as they are, and it is Activate that
    // turns them down.
    EXPECT_EQ(kind->Limit(), limit);
    kind->Activate(true);
    // A refused limit leaves the 16 that the manager has after Reset, so 21 gives 16 while 12
    // gives 12.
    const float expected = limit >= 1 && limit <= 20 ? static_cast<float>(limit) : 16.0f;
    EXPECT_FLOAT_EQ(CSpawnManager::Get().live_limit, expected) << limit;
  }
  // The round trip also holds for another level id, and the next check shows that the code is not
  // simply the plain limit.
  EXPECT_EQ(DecodeSpawnCountLimit(EncodeSpawnCountLimit(7, 0xDEADBEEFu), 0xDEADBEEFu), 7);
  EXPECT_NE(EncodeSpawnCountLimit(7, 0xDEADBEEFu), 7);
}

TEST_F(SpawnBehavioursTest, CharactersComeInOnlyFromOutsideAndLeaveOnlyFromInside) {
  CCore idle(CrcStringConst("idle_one"), nullptr);
  CCore queued(CrcStringConst("queued_one"), nullptr);
  // Both cores get the same control kind, so apart from their names they differ only in spawn
  // state.
  idle.control_kind = queued.control_kind = kCoreControlSoldier;
  queued.spawn_state = kCoreQueued;
  CSpawnManager::Get().AddCore(&idle);
  CSpawnManager::Get().AddCore(&queued);
  // Taking out: only units in the world; nothing else moves.
  Fire<CDespawnCharacters>("[CDespawnCharactersDescriptor]",
                           {"GenericString = idle_one", "GenericString = queued_one", "GenericString = nobody"});
  // Neither an idle nor a queued core is in the world, and "nobody" matches no core, so none of
  // the three names is put up for removal.
  EXPECT_TRUE(CSpawnManager::Get().despawn_now.empty());
  EXPECT_EQ(idle.spawn_state, kCoreIdle);
  EXPECT_EQ(queued.spawn_state, kCoreQueued);
  // The manager was given the addresses of two local objects. They are taken out here because the
  // reset in TearDown runs after both are gone.
  CSpawnManager::Get().RemoveCore(&idle);
  CSpawnManager::Get().RemoveCore(&queued);
}

TEST_F(SpawnBehavioursTest, NodeListsKeepOneEntryAndTheInUseFlag) {
  MakeEncounter(-1, 0, 0);
  CSpawnNode* yard = Node("yard");
  // Cleared first, so that the flag found set below must come from adding the node.
  yard->in_use = false;
  Fire<CAddSpawnNode>("[CAddSpawnNodeDescriptor]", {"Node = yard", "Encounter = enc"});
  Fire<CAddSpawnNode>("[CAddSpawnNodeDescriptor]", {"Node = yard", "Encounter = enc"});
  // The node was added twice, yet the list holds it once, so a single removal is enough to empty
  // it.
  EXPECT_EQ(Encounter("enc")->nodes, (std::vector<uint32_t>{CrcStringConst("yard")}));
  EXPECT_TRUE(yard->in_use);
  Fire<CRemoveSpawnNode>("[CRemoveSpawnNodeDescriptor]", {"Node = yard", "Encounter = enc"});
  EXPECT_TRUE(Encounter("enc")->nodes.empty());
  // Removing the node from the encounter does not clear the flag.
  EXPECT_TRUE(yard->in_use);
  // The multi kinds go through their list; an encounter that is missing is skipped.
  Fire<CMultiAddSpawnNode>("[CMultiAddSpawnNodeDescriptor]",
                           {"Node = gate", "GenericString = nothing", "GenericString = enc"});
  // The missing encounter stands first in the list, so reaching "enc" shows that the loop goes on
  // past a name it cannot find.
  EXPECT_EQ(Encounter("enc")->nodes, (std::vector<uint32_t>{CrcStringConst("gate")}));
  Fire<CMultiRemoveSpawnNode>("[CMultiRemoveSpawnNodeDescriptor]", {"Node = gate", "GenericString = enc"});
  EXPECT_TRUE(Encounter("enc")->nodes.empty());
}

// Takes one node through held, destructible and destroyed, then activates it and expects state 0.
TEST_F(SpawnBehavioursTest, ADeactivatedOrDestroyedNodeIsUsableAgainAfterActivation) {
  CSpawnNode* gate = Node("gate");
  Fire<CDeactivateSpawnNode>("[CDeactivateSpawnNodeDescriptor]", {"Node = gate"});
  EXPECT_EQ(gate->state, CSpawnNode::kHeld);
  Fire<CSetDestructableSpawnNodes>("[CSetDestructableSpawnNodesDescriptor]",
                                   {"GenericString = gate", "GenericString = missing"});
  EXPECT_TRUE(gate->destructible);
  // Set by hand, without any damage. It replaces the held state, so the activation below is tested
  // on a destroyed node.
  gate->state = CSpawnNode::kDestroyed;
  Fire<CActivateSpawnNode>("[CActivateSpawnNodeDescriptor]", {"Node = gate"});
  EXPECT_EQ(gate->state, 0);
  // A node name that finds nothing changes no node.
  Fire<CDeactivateSpawnNode>("[CDeactivateSpawnNodeDescriptor]", {"Node = nowhere"});
  EXPECT_EQ(gate->state, 0);
  EXPECT_EQ(Node("yard")->state, 0);
}

// Follows one fully described node from load through two firings, then a sparse one with no
// trigger and no area. The box and the group are made before the record that names them.
TEST_F(SpawnBehavioursTest, ACapturableNodeBelongsToNobodyUntilItsTriggerAndKeepsOneZone) {
  std::vector<MissionChunk> chunks;
  std::string error;
  ASSERT_TRUE(CompileMissionSource("box GPS hill centre 0 0 0 half 4 4\n", "boxes", &chunks, &error)) << error;
  ASSERT_TRUE(CScriptManager::Get().LoadLevelBox(chunks[0].payload.data(), uint32_t(chunks[0].payload.size())));
  CGroupManager::Get().GetOrCreateGroup(CrcStringConst("cappers"));
  const std::vector<std::string> keys = {"UseTrigger = 1",   "SpawnNode = gate",   "InitialOwner = Allies",
                                         "CaptureArea = hill", "CaptureGroup = cappers", "Capturable = 1",
                                         "InitialReserves = 3", "ChangeOnCap = 5", "IsScoreZone = 1",
                                         "ShowScoreObjective = 1", "ScoreObjectiveMsg = hill.score",
                                         "DespawnOnScore = 0"};
  auto* capture =
      LoadBehaviourRecord<CCreateCapturableSpawnNode>("[CCreateCapturableSpawnNodeDescriptor]", "hill_node", keys, 1);
  ASSERT_NE(capture, nullptr);
  CSpawnManager::Get().ApplyInitialNodeOwners();
  CSpawnNode* gate = Node("gate");
  // "UseTrigger = 1" holds the owner back: the initial pass leaves the node with no faction
  // although the record names Allies.
  EXPECT_EQ(gate->owner_faction, kNoFaction);
  capture->Activate(true);
  // The second firing checks that activation can be repeated without making another zone or score
  // objective.
  capture->Activate(true);
  EXPECT_EQ(gate->owner_faction, kSpawnBehavioursAllies);
  EXPECT_TRUE(gate->capturable);
  EXPECT_EQ(gate->reserves, 3);
  EXPECT_EQ(gate->capture_gain, 5);
  EXPECT_EQ(gate->capture_group, CrcStringConst("cappers"));
  EXPECT_TRUE(gate->blocked);
  // Two firings, one score objective, at the node with the record's text.
  EXPECT_TRUE(gate->score_zone);
  EXPECT_FALSE(gate->despawn_on_score);
  ASSERT_EQ(CObjectiveManager::Get().Count(), 1);
  // The manager lists the very object the node holds, not a second one.
  EXPECT_EQ(CObjectiveManager::Get().At(0), gate->score_objective.get());
  EXPECT_EQ(gate->score_objective->GetDescription(), CrcStringConst("hill.score"));
  // Two firings, one zone, bound to the node.
  const CGameModeRegistry& registry = CScriptManager::Get().GameModeRegistry();
  ASSERT_EQ(registry.ObjectCount(), 1u);
  // The zone is the first object made in this level and is found under id 0.
  const auto* zone = static_cast<const CCapturableSpawnNode*>(registry.FindById(0));
  // The cast above checks nothing at run time, so the type id is confirmed with a fatal assertion
  // before the zone's own fields are read.
  ASSERT_EQ(zone->type_id, kModeCapturableNode);
  EXPECT_EQ(zone->name_hash, CrcStringConst("hill_node"));
  EXPECT_EQ(zone->node, CrcStringConst("gate"));
  EXPECT_EQ(zone->area, CrcStringConst("hill"));

  // "<None>" gives no zone; without UseTrigger the owner is there from the start.
  auto* plain = LoadBehaviourRecord<CCreateCapturableSpawnNode>(
      "[CCreateCapturableSpawnNodeDescriptor]", "yard_node",
      {"SpawnNode = yard", "InitialOwner = Allies", "CaptureArea = <None>"}, 1);
  ASSERT_NE(plain, nullptr);
  CSpawnManager::Get().ApplyInitialNodeOwners();
  // The yard's record has no "UseTrigger", so the initial pass alone gives it its owner, before
  // any activation.
  EXPECT_EQ(Node("yard")->owner_faction, kSpawnBehavioursAllies);
  plain->Activate(true);
  // The registry is held by reference, so this is the current count: still just the zone of the
  // first record.
  EXPECT_EQ(registry.ObjectCount(), 1u);
  // Without "ShowScoreObjective" the yard shows none.
  EXPECT_EQ(Node("yard")->score_objective.get(), nullptr);
  EXPECT_EQ(CObjectiveManager::Get().Count(), 1);
  gate->Reset();
  // The objective goes away when its node is reset, which takes the count from 1 to 0.
  EXPECT_EQ(CObjectiveManager::Get().Count(), 0);
  // The group manager is a singleton, so the group made for this test is cleared before the next
  // one.
  CGroupManager::Get().ClearLevel();
}

// Walks the table of behaviour sites and checks that each header's hash is also known to the
// header table and the script descriptors, so that a record with that header can be recognised and
// loaded.
TEST_F(SpawnBehavioursTest, EveryKindWithAPlaceIsRegisteredUnderAKnownHeader) {
  for (size_t i = 0; i < BehaviourSiteCount(); ++i) {
    const BehaviourSiteEntry& entry = BehaviourSiteAt(i);
    const uint32_t hash = CrcString(0, entry.header);
    EXPECT_NE(FindBehaviourHeader(hash), nullptr) << entry.header;
    EXPECT_NE(FindScriptDescriptor(hash), nullptr) << entry.header;
    // Compares addresses, not contents: if two entries shared a header, the lookup could return
    // only one of them and the other would fail here.
    EXPECT_EQ(FindBehaviourSite(hash), &entry);
    EXPECT_STRNE(BehaviourSiteText(entry.sites), "-") << entry.header;
  }
}

}  // namespace
