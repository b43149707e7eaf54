// Game-mode map objects: the item queries over a mixed inventory, holders
// and their lists, faction rules; flags taken from a stand, carried,
// dropped and captured at a scoring node; every kind's share through the
// registry's snapshot passes, with damaged shares refused.
#include <gtest/gtest.h>

#include <vector>

#include "core/serial/bit_buffer.h"
#include "input/order_cursors.h"
#include "rules/score_keeper.h"
#include "script/manual_trigger.h"
#include "script/npc/game_mode_registry.h"
#include "script/script_manager.h"
#include "world/capturable_spawn_node.h"
#include "world/core.h"
#include "world/flag.h"
#include "world/mode_object.h"
#include "world/objectives.h"
#include "world/spawn_node.h"
#include "world/world_services.h"

namespace {

constexpr uint32_t kFlagAllies = CrcStringConst("Allies");
constexpr uint32_t kFlagAxis = CrcStringConst("Axis");

class ModeObjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Registry().Reset();
    Registry().loading = 0;
    CObjectiveManager::Get().Reset();
  }
  void TearDown() override {
    Registry().Reset();
    CCommandCursor::Get().targets.clear();
    CObjectiveManager::Get().Reset();
  }
  static CGameModeRegistry& Registry() { return CScriptManager::Get().GameModeRegistry(); }
  template <class T>
  static T* Make(uint32_t type) {
    return static_cast<T*>(Registry().CreateObject(type));
  }
  // A soldier's core of the faction (no AI actor).
  static void Soldier(CCore& core, uint32_t faction) {
    core.control_kind = kCoreControlSoldier;
    core.SetFaction(faction);
  }
  static size_t TargetsOf(const CCursorTargetOwner* owner) {
    size_t n = 0;
    for (const CursorTargetEntry& entry : CCommandCursor::Get().targets) n += entry.object == owner ? 1 : 0;
    return n;
  }
};

TEST_F(ModeObjectTest, ItemQueriesOnAMixedInventory) {
  CCore core(1, nullptr);
  Soldier(core, kFlagAllies);
  CUnitInventory* inventory = core.GetInventory();
  ASSERT_NE(inventory, nullptr);
  EXPECT_EQ(core.GetInventory(), inventory);  // made once
  EXPECT_EQ(inventory->GetOwnerCore(), &core);
  // Empty: nothing counted or found.
  EXPECT_EQ(CountItemsOfType(inventory, kModeFlag), 0);
  EXPECT_EQ(GetFirstItem(inventory), nullptr);
  EXPECT_EQ(CountItemsOfType(nullptr, kModeFlag), 0);

  CModeItem* plain = Make<CModeItem>(kModeItem);
  CFlag* first = Make<CFlag>(kModeFlag);
  CFlag* second = Make<CFlag>(kModeFlag);
  CModeItem* loose = Make<CModeItem>(kModeItem);
  for (CModeItem* item : std::vector<CModeItem*>{plain, first, second}) item->SetHolder(inventory);
  struct Case {
    uint32_t type;
    int count;
    const CModeItem* found;
  };
  for (const Case& c : {Case{kModeFlag, 2, first}, Case{kModeItem, 1, plain}, Case{kModeExplosiveItem, 0, nullptr}}) {
    EXPECT_EQ(CountItemsOfType(inventory, c.type), c.count) << c.type;
    EXPECT_EQ(FindItemOfType(inventory, c.type), c.found) << c.type;
  }
  EXPECT_EQ(GetFirstItem(inventory), plain);
  EXPECT_EQ(GetItemCount(inventory), 3);
  EXPECT_TRUE(ContainsItem(inventory, second));
  EXPECT_FALSE(ContainsItem(inventory, loose));
  // Setting the same holder again moves the item to the end of the list.
  plain->SetHolder(inventory);
  EXPECT_EQ(GetFirstItem(inventory), first);
  EXPECT_EQ(inventory->ItemAt(2), plain);
  // A detach the holder does not list clears only the item's holder.
  inventory->items.Remove(second->id);
  second->Detach();
  EXPECT_EQ(second->Holder(), nullptr);
  EXPECT_EQ(GetItemCount(inventory), 2);
  // The carrier is asked of the holder, and only a flag counts as carried.
  EXPECT_TRUE(Registry().IsCarryingFlag(&core));
  // A held item follows its holder.
  inventory->SetPosition(Vector3{4.0f, 1.0f, -2.0f});
  plain->Update(0.1f);
  EXPECT_FLOAT_EQ(plain->GetPosition().x, 4.0f);
  first->Detach();
  EXPECT_FALSE(Registry().IsCarryingFlag(&core));
}

TEST_F(ModeObjectTest, FactionRules) {
  struct Case {
    uint32_t owner;
    uint32_t faction;
    bool allowed;
  };
  for (const Case& c : {Case{kModeAnyFaction, kFlagAllies, true}, Case{kModeAnyFaction, kModeNoFaction, true},
                        Case{kFlagAllies, kFlagAllies, true}, Case{kFlagAllies, kFlagAxis, false},
                        Case{kModeNoFaction, kModeNoFaction, true}})
    EXPECT_EQ(IsFactionAllowed(c.owner, c.faction), c.allowed) << c.owner << " " << c.faction;
  // A flag of nobody can never be taken, even by a faction named like it.
  CFlag* flag = Make<CFlag>(kModeFlag);
  CCore nobody(2, nullptr);
  Soldier(nobody, kModeNoFaction);
  flag->owner_faction = kModeNoFaction;
  EXPECT_FALSE(flag->CanUse(&nobody));
  flag->owner_faction = kFlagAllies;
  CCore axis(3, nullptr);
  Soldier(axis, kFlagAxis);
  CCore allies(4, nullptr);
  Soldier(allies, kFlagAllies);
  EXPECT_FALSE(flag->CanUse(&axis));
  EXPECT_TRUE(flag->CanUse(&allies));
  allies.control_kind = 1;  // a civilian takes no flag
  EXPECT_FALSE(flag->CanUse(&allies));
}

TEST_F(ModeObjectTest, AStandMakesOneFlagThatAUnitTakesCarriesDropsAndThatComesBack) {
  CFlagStand* stand = Make<CFlagStand>(kModeFlagStand);
  stand->SetPosition(Vector3{10.0f, 0.0f, 5.0f});
  stand->regen_on_drop = 1;
  stand->regen_delay = 2.0f;
  stand->flag_parameters.show_dropped_objective = 1;
  stand->flag_parameters.carried_message = CrcStringConst("flag.carried");
  CFlag* flag = stand->SpawnFlag();
  ASSERT_NE(flag, nullptr);
  EXPECT_EQ(stand->SpawnFlag(), nullptr);  // the stand holds one already
  EXPECT_EQ(flag->GetPosition().x, 10.0f);
  EXPECT_EQ(flag->Holder(), nullptr);      // waits in the list, held by nobody
  EXPECT_EQ(GetFirstItem(stand), flag);

  CCore carrier(5, nullptr);
  Soldier(carrier, kFlagAllies);
  EXPECT_TRUE(stand->CanUse(&carrier));
  // Without a pick-up cinematic the stand ignores Use; the flag itself may
  // be taken.
  stand->Use(&carrier);
  EXPECT_EQ(GetItemCount(stand), 1);
  stand->items.Remove(flag->id);
  flag->Use(&carrier);
  EXPECT_EQ(flag->Carrier(), &carrier);
  EXPECT_EQ(Registry().MessageKey(), CrcStringConst("flag.carried"));
  EXPECT_FLOAT_EQ(Registry().MessageTimer(), 3.0f);
  // A unit carrying a flag takes no other one, neither loose nor at a stand.
  CFlag* other = Make<CFlag>(kModeFlag);
  EXPECT_FALSE(other->CanUse(&carrier));
  stand->SpawnFlag();
  EXPECT_FALSE(stand->CanUse(&carrier));
  stand->items.Clear();

  // The carrier has no soldier: the flag drops where he stands, becomes a
  // cursor target and shows its marker.
  carrier.GetInventory()->SetPosition(Vector3{1.0f, 0.0f, 2.0f});
  flag->Update(0.1f);
  EXPECT_EQ(flag->Carrier(), nullptr);
  EXPECT_FLOAT_EQ(flag->GetPosition().z, 2.0f);
  EXPECT_EQ(TargetsOf(flag), 1u);
  EXPECT_EQ(flag->markers.Count(), 1);
  EXPECT_EQ(CObjectiveManager::Get().Count(), 1);
  // The stand counts the loose flag and makes a new one after its delay.
  stand->Update(0.5f);
  EXPECT_EQ(stand->regen_pending, 1);
  stand->Update(1.0f);
  EXPECT_EQ(GetItemCount(stand), 0);
  stand->Update(1.0f);
  EXPECT_EQ(GetItemCount(stand), 1);
  // Taking the loose flag up again clears its target and marker.
  CCore second(6, nullptr);
  Soldier(second, kFlagAllies);
  flag->Use(&second);
  EXPECT_EQ(TargetsOf(flag), 0u);
  EXPECT_EQ(CObjectiveManager::Get().Count(), 0);
}

TEST_F(ModeObjectTest, NoDropAndCaptureOnCollection) {
  struct Case {
    const char* what;
    bool no_drop;
    bool capture_on_collection;
    bool enabled_after;
    bool captured_after;
  };
  for (const Case& c : {Case{"plain", false, false, true, false}, Case{"no drop", true, false, false, false},
                        Case{"capture on collection", false, true, false, true}}) {
    SCOPED_TRACE(c.what);
    Registry().Reset();
    CFlag* flag = Make<CFlag>(kModeFlag);
    flag->no_drop = c.no_drop ? 1 : 0;
    flag->capture_on_collection = c.capture_on_collection ? 1 : 0;
    CCore core(7, nullptr);
    Soldier(core, kFlagAllies);
    flag->Use(&core);
    flag->Update(0.1f);  // no soldier: the carrier cannot hold it
    EXPECT_EQ(flag->IsEnabled(), c.enabled_after);
    EXPECT_EQ(flag->captured != 0, c.captured_after);
    EXPECT_EQ(flag->Holder(), nullptr);
    CCommandCursor::Get().targets.clear();
  }
}

TEST_F(ModeObjectTest, AFlagCarriedToAScoreZoneIsCapturedAndScored) {
  CSpawnNode node;
  node.name_hash = CrcStringConst("gate");
  node.score_zone = true;
  node.owner_faction = kFlagAllies;
  node.despawn_on_score = false;
  CCore core(8, nullptr);
  Soldier(core, kFlagAllies);
  EXPECT_FALSE(CanScoreAtNode(&core, &node));
  // Nothing carried: the unit leaves.
  EXPECT_TRUE(CSpawnManager::Get().OnMemberDespawnAtNode(&core, &node));
  CFlag* flag = Make<CFlag>(kModeFlag);
  flag->captured_trigger = CrcStringConst("flag_scored");
  flag->PickUp(&core);
  EXPECT_TRUE(CanScoreAtNode(&core, &node));
  CCore enemy(9, nullptr);
  Soldier(enemy, kFlagAxis);
  Make<CFlag>(kModeFlag)->PickUp(&enemy);
  EXPECT_FALSE(CanScoreAtNode(&enemy, &node));  // not his faction's node

  CScoreKeeper::Get().Reset();
  core.player_id = 0;
  // The scorer plays on: the node's despawn-on-score flag answers.
  EXPECT_FALSE(CSpawnManager::Get().OnMemberDespawnAtNode(&core, &node));
  EXPECT_EQ(flag->captured, 1);
  EXPECT_FALSE(flag->IsEnabled());
  EXPECT_STREQ(Registry().MessageText(), "Score!");
  EXPECT_FLOAT_EQ(Registry().MessageTimer(), 3.0f);
  ASSERT_EQ(CScoreKeeper::Get().Actions().size(), 1u);
  EXPECT_EQ(CScoreKeeper::Get().Actions()[0]->GetKind(), kScoreCapture);
  EXPECT_EQ(CScoreKeeper::Get().CountCaptures(CScoreKeeper::Get().GetUnitPlayerTarget(&core)), 1);
  // The message goes after its 3.0 s.
  Registry().Update(3.0f);
  EXPECT_STREQ(Registry().MessageText(), "");
  CScoreKeeper::Get().Reset();
}

TEST_F(ModeObjectTest, TheCapturableNodeOffersScoringFirst) {
  CSpawnNode* node = CSpawnManager::Get().AddNodeFromPath(CrcStringConst("no_such_path"));
  EXPECT_EQ(node, nullptr);
  CCapturableSpawnNode* zone = Registry().AddCaptureZone(CrcStringConst("hill_node"));
  CCore core(10, nullptr);
  Soldier(core, kFlagAllies);
  // No spawn node of that name: no action.
  zone->Setup(CrcStringConst("nowhere"), CrcStringConst("hill"), 0, 0);
  EXPECT_FALSE(zone->CanUse(&core));
  EXPECT_EQ(zone->GetTypeKey(), 0u);
}

// Every kind through passes 0 to 3: written by one registry, read back by a
// fresh one into objects made again in list order.
TEST_F(ModeObjectTest, EveryKindRoundTripsThroughTheSnapshotPasses) {
  CCore core(11, nullptr);
  Soldier(core, kFlagAllies);
  CFlagStand* stand = Make<CFlagStand>(kModeFlagStand);
  stand->owner_faction = kFlagAxis;
  stand->regen_delay = 4.5f;
  stand->regen_on_capture = 1;
  stand->flag_parameters.inventory_key = CrcStringConst("code.inventory.flag");
  stand->SetAreas(CrcStringConst("pickup"), CrcStringConst("view"));
  CFlag* waiting = stand->SpawnFlag();
  CFlag* carried = Make<CFlag>(kModeFlag);
  carried->show_dropped_objective = 1;
  carried->PickUp(&core);
  CModeContainer* box = Make<CModeContainer>(kModeContainer);
  CCapturableSpawnNode* zone = Registry().AddCaptureZone(CrcStringConst("zone"));
  zone->Setup(CrcStringConst("gate"), CrcStringConst("hill"), CrcStringConst("cappers"), CrcStringConst("taken"));
  box->SetPosition(Vector3{1.0f, 2.0f, 3.0f});
  const int32_t inventory = core.inventory_id;
  const int32_t stand_id = stand->id, waiting_id = waiting->id, carried_id = carried->id, box_id = box->id,
                zone_id = zone->id;

  CBitBuffer values(4096), references(4096);
  ASSERT_TRUE(Registry().Serialize(values, 2));
  ASSERT_TRUE(Registry().Serialize(references, 4));
  const uint32_t count = Registry().ObjectCount();
  ASSERT_TRUE(values.SetPosition(0));
  ASSERT_TRUE(references.SetPosition(0));
  Registry().Reset();
  Registry().loading = 0;
  ASSERT_TRUE(Registry().Serialize(values, 3));
  ASSERT_TRUE(Registry().Serialize(references, 5));
  ASSERT_EQ(Registry().ObjectCount(), count);

  auto* stand2 = static_cast<CFlagStand*>(Registry().FindById(stand_id));
  ASSERT_EQ(stand2->type_id, kModeFlagStand);
  EXPECT_EQ(stand2->owner_faction, kFlagAxis);
  EXPECT_FLOAT_EQ(stand2->regen_delay, 4.5f);
  EXPECT_EQ(stand2->regen_on_capture, 1);
  EXPECT_EQ(stand2->pickup_area, CrcStringConst("pickup"));
  EXPECT_EQ(stand2->cursor_mode, 1);
  EXPECT_EQ(stand2->cursor_armed, 0);
  EXPECT_EQ(stand2->flag_parameters.inventory_key, CrcStringConst("code.inventory.flag"));
  EXPECT_EQ(stand2->CurrentFlag()->id, waiting_id);
  EXPECT_EQ(GetFirstItem(stand2), stand2->CurrentFlag());
  auto* carried2 = static_cast<CFlag*>(Registry().FindById(carried_id));
  EXPECT_EQ(carried2->Holder()->id, inventory);
  EXPECT_EQ(carried2->show_dropped_objective, 1);
  // The core's own share carries its inventory id; the owner link itself is
  // an object reference of the whole-world snapshot.
  EXPECT_EQ(AsInventory(Registry().FindById(inventory))->items.Count(), 1);
  EXPECT_FLOAT_EQ(AsItem(Registry().FindById(box_id))->GetPosition().y, 2.0f);
  auto* zone2 = static_cast<CCapturableSpawnNode*>(Registry().FindById(zone_id));
  EXPECT_EQ(zone2->node, CrcStringConst("gate"));
  EXPECT_EQ(zone2->captured_trigger, CrcStringConst("taken"));
  // The flag waiting at its stand is not held, so it is a cursor target again.
  EXPECT_EQ(TargetsOf(stand2->CurrentFlag()), 1u);
}

// A holder or item id of the wrong kind (or of nothing), or a stand's flag
// that is no flag, reads as none and refuses the load.
TEST_F(ModeObjectTest, ReferencesOfTheWrongKindAreRefused) {
  struct Case {
    const char* what;
    uint32_t reader_type;
    void (*write)(CBitBuffer&);  // pass 3 of object 0 (object 1 is a plain item)
  };
  const Case cases[] = {
      {"an item held by an item", kModeItem, [](CBitBuffer& b) { b.WriteBits(1, 32); }},
      {"a container listing nothing there", kModeContainer,
       [](CBitBuffer& b) {
         for (uint32_t word : {0xFFFFFFFFu, 1u, 9u}) b.WriteBits(word, 32);
       }},
      {"a stand whose flag is a plain item", kModeFlagStand,
       [](CBitBuffer& b) {
         for (uint32_t word : {0xFFFFFFFFu, 0u}) b.WriteBits(word, 32);
         b.WriteBool(false);  // no cinematic unit
         b.WriteBits(1, 32);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Registry().Reset();
    Registry().loading = 0;
    Registry().CreateObject(c.reader_type);
    Registry().CreateObject(kModeItem);
    CBitBuffer buffer(64);
    buffer.WriteBits(2, 32);
    c.write(buffer);
    buffer.WriteBits(0xFFFFFFFFu, 32);  // the plain item's holder
    ASSERT_TRUE(buffer.SetPosition(0));
    EXPECT_FALSE(Registry().Serialize(buffer, 5));
  }
}

}  // namespace
