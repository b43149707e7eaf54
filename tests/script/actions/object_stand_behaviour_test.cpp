// The object-stand record: the flag stand it makes when loaded enabled, the
// areas and initial state each activation gives, the placing and switching
// on behind the difficulty gates, the records that cannot do it (loaded
// disabled, a position that names no point), and the stand found again by
// its id through a saved game.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/world_snapshot.h"
#include "core/serial/bit_buffer.h"
#include "core/text/crc_string.h"
#include "foundation/class_table.h"
#include "rules/side_relations.h"
#include "script/actions/object_stand_behaviour.h"
#include "script/npc/entity_script.h"
#include "script/npc/game_mode_registry.h"
#include "script/script_test_support.h"
#include "world/flag.h"

namespace {

const std::vector<std::string> kStandParams = {
    "Position = stand_point",  "PickupArea = pickup_box", "ViewArea = view_box",     "Owner = US",
    "PickupCinematic = grab",  "StandActive = tActive",   "ObjectAvailable = tFlag", "RegenDelay = 2.5",
    "RegenOnDrop = 1",         "RegenOnCap = 2",          "RegenOnCollect = 1",
};

class ObjectStandBehaviourTest : public ScriptCoreTest {
 protected:
  void SetUp() override {
    ScriptCoreTest::SetUp();
    CSideRelations::Get().difficulty = CSideRelations::kEasy;
    AddPoint();
  }
  void TearDown() override {
    CSideRelations::Get().difficulty = CSideRelations::kEasy;
    CScriptManager::Get().GameModeRegistry().loading = 0;
    ScriptCoreTest::TearDown();
  }
  static void AddPoint() {
    Matrix44 at{};
    at.m[0] = at.m[5] = at.m[10] = at.m[15] = 1.0f;
    at.m[12] = 6.0f;
    at.m[13] = 0.5f;
    at.m[14] = -3.0f;
    CScriptManager::Get().AddNamedPoint(at, CrcString(0, "stand_point"));
  }
  // The record as the level load makes it (the registry's objects made
  // while loading are the level's own).
  static CCreateObjectStand* Load(std::vector<std::string> params, int enable = 1) {
    CGameModeRegistry& registry = CScriptManager::Get().GameModeRegistry();
    registry.loading = 1;
    auto* record = LoadBehaviourRecord<CCreateObjectStand>("[CCreateObjectStandDescriptor]", "stand", params, enable);
    registry.loading = 0;
    // The level start enables the records loaded enabled.
    if (enable != 0) CScriptManager::Get().RestartDisabledScripts();
    return record;
  }
  // A new pending callback waits one step before it may run.
  static void Settle() {
    Step(0.1f);
    Step(0.1f);
  }
};

TEST_F(ObjectStandBehaviourTest, TheStandIsMadeOffWithTheRecordsSettings) {
  CCreateObjectStand* record = Load(kStandParams);
  ASSERT_NE(record, nullptr);
  const CFlagStand* stand = record->Stand();
  ASSERT_NE(stand, nullptr);
  EXPECT_FALSE(stand->IsEnabled());
  EXPECT_EQ(stand->name_hash, CrcString(0, "stand"));
  EXPECT_EQ(stand->owner_faction, CrcString(0, "US"));
  EXPECT_EQ(stand->pickup_cinematic, CrcString(0, "grab"));
  EXPECT_EQ(stand->stand_active_trigger, CrcString(0, "tActive"));
  EXPECT_EQ(stand->object_available_trigger, CrcString(0, "tFlag"));
  EXPECT_FLOAT_EQ(stand->regen_delay, 2.5f);
  EXPECT_EQ(stand->regen_on_drop, 1);
  EXPECT_EQ(stand->regen_on_capture, 0);  // only exactly 1 is on
  EXPECT_EQ(stand->regen_on_collect, 1);
  // The areas come with the activation.
  EXPECT_EQ(stand->pickup_area, 0u);
  EXPECT_EQ(stand->cursor_mode, 0);

  // A record without an owner leaves the stand to any faction.
  std::vector<std::string> no_owner = {"Position = stand_point"};
  CCreateObjectStand* open = Load(no_owner);
  ASSERT_NE(open, nullptr);
  ASSERT_NE(open->Stand(), nullptr);
  EXPECT_NE(open->StandId(), record->StandId());
  EXPECT_EQ(open->Stand()->owner_faction, kModeAnyFaction);
}

TEST_F(ObjectStandBehaviourTest, ActivationGivesTheAreasAndOnlyOnPlacesAndSwitchesItOnThroughTheGates) {
  struct Case {
    const char* what;
    int32_t difficulty;
    const char* gate;  // an extra parameter line, or null
    bool on;
    bool switched_on;
  };
  const Case cases[] = {
      {"flag 0: areas and state only", CSideRelations::kEasy, nullptr, false, false},
      {"flag 1 at easy", CSideRelations::kEasy, nullptr, true, true},
      {"Easy 0 at easy", CSideRelations::kEasy, "Easy = 0", true, false},
      {"Easy 0 at medium", CSideRelations::kMedium, "Easy = 0", true, true},
      {"Hard 0 at medium", CSideRelations::kMedium, "Hard = 0", true, false},
      {"Hard 0 at hard", CSideRelations::kHard, "Hard = 0", true, false},
      {"Hard 0 at easy", CSideRelations::kEasy, "Hard = 0", true, true},
      // The cheat key is not asked by the start.
      {"Cheat 1 without the cheat", CSideRelations::kEasy, "Cheat = 1", true, true},
  };
  for (const Case& c : cases) {
    CSideRelations::Get().difficulty = c.difficulty;
    std::vector<std::string> params = kStandParams;
    if (c.gate != nullptr) params.emplace_back(c.gate);
    CCreateObjectStand* record = Load(params, 0);
    ASSERT_NE(record, nullptr) << c.what;
    // Loaded disabled makes no stand; the stand comes with OnLoaded, as a
    // record loaded enabled has it.
    record->OnLoaded();
    CFlagStand* stand = record->Stand();
    ASSERT_NE(stand, nullptr) << c.what;
    stand->cursor_armed = 1;
    record->Activate(c.on);
    EXPECT_EQ(stand->pickup_area, CrcString(0, "pickup_box")) << c.what;
    EXPECT_EQ(stand->view_area, CrcString(0, "view_box")) << c.what;
    EXPECT_EQ(stand->cursor_mode, 1) << c.what;
    EXPECT_EQ(stand->cursor_armed, 0) << c.what;
    EXPECT_FALSE(record->IsActivated()) << c.what;  // the flag is not kept
    EXPECT_EQ(stand->IsEnabled(), c.switched_on) << c.what;
    if (c.switched_on) {
      EXPECT_FLOAT_EQ(stand->GetPosition().x, 6.0f) << c.what;
      EXPECT_FLOAT_EQ(stand->GetPosition().z, -3.0f) << c.what;
    } else {
      EXPECT_FLOAT_EQ(stand->GetPosition().x, 0.0f) << c.what;
    }
  }
}

TEST_F(ObjectStandBehaviourTest, EnabledItStartsThroughItsTriggerListAtTheSecondUpdate) {
  CCreateObjectStand* record = Load(kStandParams);
  ASSERT_NE(record, nullptr);
  ASSERT_NE(record->Stand(), nullptr);
  Settle();
  EXPECT_TRUE(record->Stand()->IsEnabled());
  EXPECT_FLOAT_EQ(record->Stand()->GetPosition().y, 0.5f);
}

TEST_F(ObjectStandBehaviourTest, WithoutAStandOrANamedPositionNothingIsSwitchedOn) {
  // Loaded disabled: no stand, and its activation touches nothing.
  CCreateObjectStand* disabled = Load(kStandParams, 0);
  ASSERT_NE(disabled, nullptr);
  EXPECT_EQ(disabled->Stand(), nullptr);
  const uint32_t before = CScriptManager::Get().GameModeRegistry().ObjectCount();
  disabled->Activate(true);
  EXPECT_EQ(CScriptManager::Get().GameModeRegistry().ObjectCount(), before);

  // A position that names no point: the areas are given, the stand stays off
  // where it was.
  std::vector<std::string> params = kStandParams;
  params[0] = "Position = nowhere";
  CCreateObjectStand* lost = Load(params);
  ASSERT_NE(lost, nullptr);
  Settle();
  ASSERT_NE(lost->Stand(), nullptr);
  EXPECT_FALSE(lost->Stand()->IsEnabled());
  EXPECT_EQ(lost->Stand()->cursor_mode, 1);
}

TEST_F(ObjectStandBehaviourTest, ASavedGameFindsTheStandAgainByItsId) {
  CCreateObjectStand* record = Load(kStandParams);
  ASSERT_NE(record, nullptr);
  // The level's own objects, as a level load leaves them.
  CSerializable::MarkAllObjects();
  Settle();
  ASSERT_TRUE(record->Stand() != nullptr && record->Stand()->IsEnabled());
  const int32_t id = record->StandId();
  CBitBuffer buffer(8192);
  ASSERT_TRUE(SaveWorldSnapshot(buffer, CClassTable::Get()));

  CScriptManager::Get().ResetLevelData();
  CSerializable::ResetIds();
  script_ids::RestartIds();
  AddPoint();
  CCreateObjectStand* loaded = Load(kStandParams);
  ASSERT_NE(loaded, nullptr);
  CSerializable::MarkAllObjects();
  ASSERT_TRUE(buffer.SetPosition(0));
  ASSERT_TRUE(LoadWorldSnapshot(buffer, CClassTable::Get()));
  EXPECT_EQ(loaded->StandId(), id);
  ASSERT_NE(loaded->Stand(), nullptr);
  // The stand's own share keeps it on and placed; the record does not
  // activate it again.
  EXPECT_TRUE(loaded->Stand()->IsEnabled());
  EXPECT_FLOAT_EQ(loaded->Stand()->GetPosition().x, 6.0f);
  EXPECT_EQ(loaded->Stand()->pickup_area, CrcString(0, "pickup_box"));
}

TEST_F(ObjectStandBehaviourTest, AnIdThatNamesNoStandIsRefusedWithTheRecordNamed) {
  CCreateObjectStand* record = Load(kStandParams);
  ASSERT_NE(record, nullptr);
  // The share's bits written, then read back from only the bytes given.
  auto read_back = [&](bool present, uint32_t id, size_t bytes) {
    CBitBuffer written(64);
    written.WriteBool(present);
    written.WriteBits(id, 32);
    std::vector<uint8_t> kept(written.Data(), written.Data() + bytes);
    CBitBuffer stream(kept.data(), kept.size(), false);
    TakeScriptLoadFault();
    record->Serialize(stream, 3);
    return TakeScriptLoadFault();
  };
  struct Case {
    const char* what;
    bool present;
    uint32_t id;
    size_t bytes;
    bool refused;
  };
  const Case cases[] = {
      {"cut before the presence bit", true, 0, 0, true},
      {"present, the id cut short", true, 0, 2, true},
      {"present, no object of the id", true, 77, 5, true},
      {"present, a negative id", true, 0xFFFFFFFFu, 5, true},
      {"absent", false, 0, 1, false},
  };
  for (const Case& c : cases) EXPECT_EQ(read_back(c.present, c.id, c.bytes), c.refused) << c.what;
  EXPECT_EQ(record->Stand(), nullptr);
}

}  // namespace
