// The cinematic behaviour on a level with a bridge box and the cinematic
// files "intro" and "talk": its ids, its flags and the request bytes it
// builds, the scene it starts at its root unit through the cinematic
// manager, the end, kill and interrupt triggers it sets, the cursor box
// that an order sets off, and the values it saves.
#include "script/actions/cinematic_behaviours.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cinematics/cinematic_manager.h"
#include "cinematics/cinematic_request.h"
#include "cinematics/cinematic_test_files.h"
#include "core/serial/bit_buffer.h"
#include "input/order_cursors.h"
#include "script/cinematic_triggers.h"
#include "script/script_test_support.h"
#include "world/core.h"
#include "world/world_services.h"

namespace {

// Loads cinematic behaviours from descriptor parameters and checks what they leave in the systems
// around them. The fixture restarts the shared singletons so that behaviour ids, triggers and
// cursor zones start from a known state in each test. Some tests only read parsed values or build
// a request by hand. Others enable the behaviour, advance the script manager and then look at the
// event id, the named triggers and the zone table. An event id of -1 means that no scene has been
// started.
constexpr uint32_t kIntro = CrcStringConst("intro");

class CinematicBehavioursTest : public CinematicFileTest {
 protected:
  // The level reset comes before the manual triggers and the root unit are added, so each test
  // starts with just those. The box has to be loaded before a behaviour names it as its CursorBox.
  void SetUp() override {
    CinematicFileTest::SetUp();
    LoadLevelAndCommon({});
    InitMessageDispatcher();
    CScriptManager::Get().ResetLevelData();
    CScriptManager::Get().RegisterHandlers();
    CSerializable::ResetIds();
    CSerializable::SetIdsOn(true);
    script_ids::RestartIds();
    CCommandCursor::Get().ResetLevelState();
    std::string error;
    ASSERT_TRUE(LoadTestBoxes("box GPS bridge_box centre 0 0 0 half 2 2\n", &error)) << error;
    for (const char* name : {"go", "kill", "ended", "interrupted"}) AddTestManualTrigger(name);
    // The spawn manager is given the address of a fixture member, so TearDown has to remove it
    // before the fixture is destroyed.
    CSpawnManager::Get().AddCore(&root_);
  }
  void TearDown() override {
    CSpawnManager::Get().RemoveCore(&root_);
    CScriptManager::Get().ResetLevelData();
    CSerializable::ResetIds();
    CCommandCursor::Get().ResetLevelState();
    CinematicFileTest::TearDown();
  }
  static CActivateCinematic* Load(const char* name, std::vector<std::string> params) {
    return LoadTestBehaviourRecord<CActivateCinematic>("[CActivateCinematicDescriptor]", name, params);
  }
  // Tests call this more than once in a row because a trigger, the callback waiting on it and the
  // follow-up need not all be handled in a single update.
  static void Step() { CScriptManager::Get().Update(0.5f); }
  static bool IsSet(const char* name) {
    return CScriptManager::Get().GetTrigger(CrcString(0, name)).IsTrue();
  }
  // Its id is the hash of "sergeant", which is what "crcRootSoldier = sergeant" resolves to. Any
  // other root name, such as "nobody", finds no unit.
  CCore root_{CrcStringConst("sergeant"), nullptr};
};

// The count belongs to the level: two loads give 0x20001 and 0x20002, and after a reset the next
// load gets 0x20001 again. Zones and unit events use this id to tell behaviours apart.
TEST_F(CinematicBehavioursTest, IdsCountOnFromTheLevelReset) {
  CActivateCinematic* first = Load("first", {});
  CActivateCinematic* second = Load("second", {});
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(first->BehaviourId(), 0x20001u);
  EXPECT_EQ(second->BehaviourId(), 0x20002u);
  CScriptManager::Get().ResetLevelData();
  CActivateCinematic* again = Load("again", {});
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->BehaviourId(), 0x20001u);
}

// A flag is on only when its value is exactly 1, so both "2" and "yes" read as off. With
// Reactivate and TimedReactivate both set, Reactivate wins in either order of the keys.
TEST_F(CinematicBehavioursTest, FlagsAreOnOnlyForOneAndReactivateBeatsTheTimer) {
  struct Case {
    std::vector<std::string> params;
    bool mode;
    bool reactivate;
    bool timed;
  };
  const Case cases[] = {
      {{"bCinematicMode = 2"}, false, false, false},
      {{"bCinematicMode = 1"}, true, false, false},
      {{"bCinematicMode = yes"}, false, false, false},
      {{"Reactivate = 1", "TimedReactivate = 1"}, false, true, false},
      {{"TimedReactivate = 1", "Reactivate = 1"}, false, true, false},
      {{"TimedReactivate = 1"}, false, false, true},
  };
  int n = 0;
  for (const Case& c : cases) {
    // The counter gives each row its own script name, from "case0" to "case5".
    CActivateCinematic* behaviour = Load(("case" + std::to_string(n++)).c_str(), c.params);
    ASSERT_NE(behaviour, nullptr);
    EXPECT_EQ(behaviour->CinematicMode(), c.mode) << c.params[0];
    EXPECT_EQ(behaviour->Reactivates(), c.reactivate) << c.params[0];
    EXPECT_EQ(behaviour->TimedReactivates(), c.timed) << c.params[0];
  }
}

// The quotes are part of the hashed text, so the unquoted "both bookend" is not recognised, while
// the quoted one gives 5. An unrecognised value falls back to 0, which is also the mode of "random
// no repeats".
TEST_F(CinematicBehavioursTest, IdleChoosingIsMatchedByTheHashOfTheQuotedWords) {
  struct Case {
    const char* value;
    int32_t mode;
  };
  const Case cases[] = {{"\"random no repeats\"", 0}, {"\"random with repeats\"", 1}, {"\"sequential\"", 2},
                        {"\"start bookend\"", 3},     {"\"end bookend\"", 4},          {"\"both bookend\"", 5},
                        {"\"shuffled\"", 0},          {"both bookend", 0}};
  for (const Case& c : cases) {
    CActivateCinematic* behaviour = Load("idle", {std::string("IdleChoosing = ") + c.value});
    ASSERT_NE(behaviour, nullptr);
    EXPECT_EQ(behaviour->IdleChoosing(), c.mode) << c.value;
  }
}

// Bit 0x02 of the first byte is on when bEventCinematic is absent: bPriority alone gives 0x82, but
// 0x80 together with bEventCinematic. Cinematic mode adds 0x01, which makes 0x03 in the first row.
// Instant loading goes into the second byte as 0x10, beside the four low bits of the last row.
TEST_F(CinematicBehavioursTest, TheRequestBytesFollowTheFlags) {
  struct Case {
    std::vector<std::string> params;
    uint8_t first;
    uint8_t second;
  };
  const Case cases[] = {
      {{"bCinematicMode = 1"}, 0x03, 0x00},
      {{"bEventCinematic = 1"}, 0x00, 0x00},
      {{"bEventCinematic = 1", "bPriority = 1"}, 0x80, 0x00},
      {{"bPriority = 1"}, 0x82, 0x00},
      {{"bEventCinematic = 1", "bLoadInstant = 1"}, 0x00, 0x10},
      {{"bEventCinematic = 1", "bInterruptOnOrder = 1", "bRestrictOrders = 1"}, 0x60, 0x00},
      {{"bEventCinematic = 1", "bLowPriority = 1", "bInterruptVO = 1", "bNoThreatTrigger = 1", "bAllowBoredom = 1"},
       0x00, 0x0F},
  };
  for (const Case& c : cases) {
    CActivateCinematic* behaviour = Load("request", c.params);
    ASSERT_NE(behaviour, nullptr);
    behaviour->PrepareTriggers();
    // The caller owns the returned request and deletes it, as it is never handed to the cinematic
    // manager here.
    CCinematicRequest* request = behaviour->BuildRequest(&root_, kIntro);
    EXPECT_EQ(request->first_flags, c.first) << c.params[0];
    EXPECT_EQ(request->second_flags, c.second) << c.params[0];
    // No row sets bWaitForIdle, so the readiness time stays at -1.
    EXPECT_EQ(request->readiness_time, -1.0f);
    delete request;
  }
  // bLateKill shows up as a linger count of 5, and bWaitForIdle passes the IdleWaitTimer value on
  // as the readiness time.
  CActivateCinematic* late = Load("late", {"bLateKill = 1", "bWaitForIdle = 1", "IdleWaitTimer = 2.5"});
  late->PrepareTriggers();
  CCinematicRequest* request = late->BuildRequest(&root_, kIntro);
  EXPECT_EQ(request->linger_count, 5);
  EXPECT_EQ(request->readiness_time, 2.5f);
  delete request;
}

TEST_F(CinematicBehavioursTest, ASceneStartsAtItsRootAndAKilledSceneSetsBothTriggers) {
  CActivateCinematic* behaviour =
      Load("bridge", {"crcRootSoldier = sergeant", "cinematicCRC = intro", "bCinematicMode = 1", "bLoadInstant = 1",
                      "UseTriggerList = 1", "Trigger = go 0", "tEndTrigger = ended", "tInterruptTrigger = interrupted"});
  ASSERT_NE(behaviour, nullptr);
  behaviour->SetEnabled(true);
  // The trigger "go" is still unset, so being enabled and updated twice must not start the scene.
  Step();
  Step();
  EXPECT_EQ(behaviour->EventId(), -1);
  ASSERT_TRUE(CManualTrigger::SetByName(CrcStringConst("go"), true, 0));
  Step();
  Step();
  CCinematicManager& manager = CCinematicManager::Get();
  const int32_t id = behaviour->EventId();
  ASSERT_GE(id, 0);
  ASSERT_NE(manager.FindEvent(id), nullptr);
  EXPECT_EQ(manager.FindEvent(id)->name_hash, kIntro);
  EXPECT_EQ(behaviour->RootId(), CrcStringConst("sergeant"));
  // The blend has begun to rise because the behaviour asks for cinematic mode.
  EXPECT_GT(manager.letterbox_blend, 0.0f);
  EXPECT_FALSE(IsSet("ended"));
  // Killed by the manager: the killed watch runs before the end cancels it.
  manager.StopEvent(id);
  // A zero time step lets the manager drop the stopped event without moving anything else forward.
  // The behaviour learns of it only in the script updates that follow.
  manager.UpdateQueued(0.0f);
  ASSERT_EQ(manager.FindEvent(id), nullptr);
  Step();
  Step();
  EXPECT_TRUE(IsSet("ended"));
  EXPECT_TRUE(IsSet("interrupted"));
}

// "go" is never set, so the kill arrives while the behaviour still waits. The end trigger fires so
// that scripts waiting on it can go on, but the interrupt trigger stays unset because no scene was
// running.
TEST_F(CinematicBehavioursTest, AKillBeforeTheStartSetsTheEndTrigger) {
  CActivateCinematic* behaviour =
      Load("bridge", {"crcRootSoldier = sergeant", "cinematicCRC = intro", "UseTriggerList = 1", "Trigger = go 0",
                      "KillTrigger = kill", "tEndTrigger = ended", "tInterruptTrigger = interrupted"});
  ASSERT_NE(behaviour, nullptr);
  behaviour->SetEnabled(true);
  ASSERT_TRUE(CManualTrigger::SetByName(CrcStringConst("kill"), true, 0));
  Step();
  Step();
  Step();
  EXPECT_EQ(behaviour->EventId(), -1);
  EXPECT_TRUE(IsSet("ended"));
  EXPECT_FALSE(IsSet("interrupted"));
}

TEST_F(CinematicBehavioursTest, WithoutARootNothingPlaysOrIsSet) {
  CActivateCinematic* behaviour =
      Load("nobody", {"crcRootSoldier = nobody", "cinematicCRC = intro", "tEndTrigger = ended"});
  ASSERT_NE(behaviour, nullptr);
  behaviour->SetEnabled(true);
  Step();
  Step();
  EXPECT_EQ(behaviour->EventId(), -1);
  // A missing root leaves no callback waiting, so the behaviour does not retry later.
  EXPECT_EQ(CScriptManager::Get().PendingCallbackCount(), 0u);
  EXPECT_FALSE(IsSet("ended"));
}

// Both behaviours use the same box, so a zone can be told apart only by its value, the id of the
// behaviour that registered it. Removing zones by their area would take away the wrong one.
TEST_F(CinematicBehavioursTest, TwoScenesSharingACursorBoxEachKeepTheirOwnZone) {
  const std::vector<std::string> params = {"crcRootSoldier = sergeant", "cinematicCRC = intro", "bCursorBox = 1",
                                           "CursorBox = bridge_box", "bLoadInstant = 1"};
  CActivateCinematic* first = Load("first", params);
  CActivateCinematic* second = Load("second", params);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  first->SetEnabled(true);
  second->SetEnabled(true);
  CCommandCursor& cursor = CCommandCursor::Get();
  ASSERT_EQ(cursor.zones.size(), 2u);
  EXPECT_TRUE(first->ZoneRegistered());
  uint32_t value = 0;
  // The box is centred on the origin with half sizes of 2, so this point lies in both zones, and
  // the lookup returns the first behaviour's.
  ASSERT_TRUE(cursor.FindZoneAt(Vector3{0.5f, 0.0f, 0.5f}, &value, nullptr));
  EXPECT_EQ(value, first->BehaviourId());

  // An order into another behaviour's zone leaves this one alone.
  UnitEventPayload payload;
  payload.word1 = static_cast<uint32_t>(-1);
  // word5 carries the id of the zone that was ordered into. The first id plus 7 belongs to neither
  // loaded behaviour.
  payload.word5 = first->BehaviourId() + 7;
  first->HandleUnitEvent(payload);
  EXPECT_EQ(first->EventId(), -1);
  EXPECT_TRUE(first->ZoneRegistered());

  // The second is set off: its own zone leaves, the first one's stays.
  payload.word5 = second->BehaviourId();
  second->HandleUnitEvent(payload);
  // The scene starts inside the event handler itself, with no script update in between.
  EXPECT_GE(second->EventId(), 0);
  ASSERT_EQ(cursor.zones.size(), 1u);
  EXPECT_EQ(cursor.zones[0].value, first->BehaviourId());

  // A full zone table refuses the zone and says so.
  CActivateCinematic* third = Load("third", params);
  CursorArea filler;
  filler.value = 1;
  while (cursor.zones.size() < CCommandCursor::kMaxAreas) cursor.zones.push_back(filler);
  // The table is already at kMaxAreas, so enabling must leave its size unchanged and the
  // registered flag off.
  third->SetEnabled(true);
  EXPECT_FALSE(third->ZoneRegistered());
  EXPECT_EQ(cursor.zones.size(), CCommandCursor::kMaxAreas);
}

TEST_F(CinematicBehavioursTest, TheZoneAndTheEventIdComeBackFromASave) {
  const std::vector<std::string> params = {"crcRootSoldier = sergeant", "cinematicCRC = intro", "bCursorBox = 1",
                                           "CursorBox = bridge_box"};
  CActivateCinematic* saved = Load("saved", params);
  ASSERT_NE(saved, nullptr);
  saved->SetEnabled(true);
  ASSERT_TRUE(saved->ZoneRegistered());
  CBitBuffer out(64);
  // Mode 4 writes the values and mode 5 reads them back.
  saved->Serialize(out, 4);

  // Clearing the zones first means that the one found after loading can only have come from
  // OnAfterLoad. The loaded behaviour is never enabled, so its saved flag alone asks for the zone.
  CCommandCursor::Get().ResetLevelState();
  CActivateCinematic* loaded = Load("loaded", params);
  ASSERT_NE(loaded, nullptr);
  CBitBuffer in(out.Data(), 64, false);
  loaded->Serialize(in, 5);
  loaded->OnAfterLoad();
  EXPECT_TRUE(loaded->ZoneRegistered());
  EXPECT_EQ(loaded->EventId(), -1);
  EXPECT_EQ(loaded->IdleWaitTimer(), -1.0f);
  ASSERT_EQ(CCommandCursor::Get().zones.size(), 1u);
  // The zone is registered again under the loading behaviour's own id, not under the id of the one
  // that saved it.
  EXPECT_EQ(CCommandCursor::Get().zones[0].value, loaded->BehaviourId());

  // A stream cut short leaves the values as they were.
  CActivateCinematic* cut = Load("cut", params);
  CBitBuffer short_in(out.Data(), 1, false);
  cut->Serialize(short_in, 5);
  EXPECT_FALSE(cut->ZoneRegistered());
}

}  // namespace
