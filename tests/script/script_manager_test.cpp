/*
 * Tests the script manager singleton through its public calls: sync checksum, shared level
 * triggers, named records, UI locks, message routing, the unit list and its two saved shares. The
 * manager, cursors, HUD and dispatcher are shared by the whole process, so tests work on live
 * global state and put back what they change. The plain fixture adds records and sends messages
 * straight to the manager's listener id. The snapshot fixture builds a small level, saves it,
 * tears it down, restarts the ids and builds it again before loading, because saved references are
 * matched to objects by id.
 */
#include "script/script_manager.h"

#include <utility>
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <vector>

#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "app/world_snapshot.h"
#include "audio/sound_system.h"
#include "cinematics/cinematic.h"
#include "cinematics/cinematic_manager.h"
#include "core/debug/log.h"
#include "core/debug/stand_in.h"
#include "core/memory/mem_alloc.h"
#include "core/messages/message_dispatcher.h"
#include "core/serial/bit_buffer.h"
#include "foundation/class_table.h"
#include "hud/hud_services.h"
#include "input/order_cursors.h"
#include "net/game_message_block.h"
#include "rules/unit_reporting.h"
#include "script/level_triggers.h"
#include "script/logical_expressions.h"
#include "script/manual_trigger.h"
#include "script/script_registries.h"
#include "script/script_test_support.h"
#include "script/timer_trigger.h"
#include "world/game_object.h"

namespace {

constexpr uint32_t kScriptManagerDoor = CrcStringConst("door");

// Cursor and lock state lives in singletons and would otherwise leak from one test into the next,
// so TearDown switches the cursors off and clears the locks. The log sink is given back last,
// which keeps output from the base teardown swallowed as well.
class ScriptManagerTest : public ScriptCoreTest {
 protected:
  void SetUp() override {
    ScriptCoreTest::SetUp();
    SetLogSink([](LogLevel, const char*, const std::string&) {});
  }
  void TearDown() override {
    CGrenadeCursor::Get().active = 0;
    CTargetCursor::Get().active = 0;
    CCommandCursor::Get().mode = kCursorOff;
    CScriptManager::Get().SetAllUILocks(false);
    ScriptCoreTest::TearDown();
    SetLogSink(nullptr);
  }
  static CScriptManager& Manager() { return CScriptManager::Get(); }

  // A level's "Manual" record.
  static void AddManualRecord(uint32_t name) {
    // The record is 44 bytes: the type hash at offset 0, the name hash at offset 4 and zeros after
    // that. Words are stored low byte first, so 0x11223344 would become 44 33 22 11.
    std::vector<uint8_t> bytes(44, 0);
    const uint32_t words[2] = {CrcStringConst("Manual"), name};
    for (int w = 0; w < 2; ++w)
      for (int b = 0; b < 4; ++b) bytes[w * 4 + b] = static_cast<uint8_t>(words[w] >> (8 * b));
    // The type hash picks the record class, Init then parses the bytes, and the manager takes
    // ownership. Init has to come before the move, since the local pointer is empty afterwards.
    auto record = CreateLevelTrigger(CrcStringConst("Manual"));
    record->Init(bytes.data(), static_cast<uint32_t>(bytes.size()));
    Manager().AddTrigger(std::move(record));
  }

  // Takes the message by value so that it can stamp the type and receiver on its own copy. The
  // receiver is the manager's listener id, so the message does not travel through the AI manager.
  // The dispatch result is handed back; the tests expect 3 for a message the manager handled.
  template <class Message>
  static int Send(const CMessageType& type, Message message) {
    message.typeId = type.Id();
    message.receiver = Manager().ListenerId();
    return CMessageDispatcher::Get().Dispatch(message);
  }
};

TEST_F(ScriptManagerTest, TheChecksumOfAnEmptyManagerIsZeroAndOneManualTriggerAddsItsShare) {
  EXPECT_EQ(Manager().ComputeSyncChecksum(), 0u);
  // The handle keeps the trigger alive until the checksum has been taken; an expression nobody
  // holds would drop out of the count.
  CTrigger one = CManualTrigger::Create(true, true, 0);
  // 1 expression ^ (type hash ^ its checksum 3 ^ index 0).
  EXPECT_EQ(Manager().ComputeSyncChecksum(), 0x901201E8u);
}

TEST_F(ScriptManagerTest, TheChecksumFoldsEveryPendingCallbackWithItsIndex) {
  TestScript* script = NewScript("waiter");
  CTrigger always = CManualTrigger::GetAlwaysTrue();
  script->ScheduleCallback(TestScript::kOnFireCallback, always, 1.0f);
  const CPendingCallback* record = Manager().PendingCallbacks().front();
  // new 1 ^ cancelled 0 ^ delay ^ elapsed 0 ^ trigger checksum ^ name hash ^ index 0
  const uint32_t pending =
      1u ^ std::bit_cast<uint32_t>(1.0f) ^ always.Get()->GetChecksum() ^ TestScript::kOnFireCallback;
  // Fields that are zero vanish in an XOR. The delay goes in as raw float bits, so the flag and
  // the delay give 1 ^ 0x3F800000 = 0x3F800001 before the trigger checksum and the name hash are
  // folded in.
  EXPECT_EQ(record->Checksum(), pending);
  // The two 1s cancel each other, which leaves the type hash XORed with the trigger's checksum.
  const uint32_t expressions = 1u ^ CManualTrigger::kTypeHash ^ always.Get()->GetChecksum() ^ 1u;
  EXPECT_EQ(Manager().ComputeSyncChecksum(), 1u ^ pending ^ expressions);
}

TEST_F(ScriptManagerTest, TriggersOfOneNameAreSharedAndTheirCacheGoesWhenNobodyHoldsIt) {
  constexpr uint32_t kExpr = CrcStringConst("door_or_window");
  AddManualRecord(kScriptManagerDoor);
  // An "Expression" record, NOT door (not latched: it does not keep its
  // expression).
  std::vector<uint8_t> bytes(64, 0);
  const uint32_t words[] = {CrcStringConst("Expression"), kExpr};
  for (int w = 0; w < 2; ++w)
    for (int b = 0; b < 4; ++b) bytes[w * 4 + b] = static_cast<uint8_t>(words[w] >> (8 * b));
  // The expression's words start at offset 56 in postfix order, operand before operator: door at
  // 56, NOT at 60, and a zero word at 64 that ends the list. The buffer starts with 64 bytes and
  // must grow to 68 to hold that last word.
  for (int b = 0; b < 4; ++b) bytes[56 + b] = static_cast<uint8_t>(kScriptManagerDoor >> (8 * b));
  for (int b = 0; b < 4; ++b)
    bytes[60 + b] = static_cast<uint8_t>(kPostfixNot >> (8 * b));  // then the 0 word
  bytes.resize(68, 0);
  auto record = CreateLevelTrigger(CrcStringConst("Expression"));
  record->Init(bytes.data(), static_cast<uint32_t>(bytes.size()));
  Manager().AddTrigger(std::move(record));

  // A raw pointer that outlives the handles below without keeping the expression alive. It serves
  // to identify the object once a and b are gone.
  CExpression* first_built = nullptr;
  {
    CTrigger a = Manager().GetTrigger(kExpr);
    CTrigger b = Manager().GetTrigger(kExpr);
    ASSERT_NE(a.Get(), nullptr);
    EXPECT_EQ(a.Get(), b.Get());
    first_built = a.Get();
  }
  // Both handles are already released here, yet the cache still points at the expression: it is
  // dropped during the next step and not at the last release.
  EXPECT_EQ(Manager().FindLevelTriggerRecord(kExpr)->cached, first_built);
  Step();  // the cache goes and the expression with it
  EXPECT_EQ(Manager().FindLevelTriggerRecord(kExpr)->cached, nullptr);
  EXPECT_FALSE(IsLive(first_built));
  // The manual record keeps its trigger.
  EXPECT_NE(Manager().FindLevelTriggerRecord(kScriptManagerDoor)->cached, nullptr);
  // A later request builds it again.
  CTrigger again = Manager().GetTrigger(kExpr);
  // The rebuilt trigger is compared with the record's cache and not with first_built, because a
  // new expression may be given the freed address.
  ASSERT_NE(again.Get(), nullptr);
  EXPECT_EQ(Manager().FindLevelTriggerRecord(kExpr)->cached, again.Get());
  // A name no record has: a trigger that is never true.
  EXPECT_TRUE(Manager().GetTrigger(CrcStringConst("nothing")).IsEmpty());
  EXPECT_FALSE(Manager().GetTrigger(CrcStringConst("nothing")).IsTrue());
}

TEST_F(ScriptManagerTest, NamedPointsPathsAndRecordsAreFoundByName) {
  // Row 0 of the matrix becomes the point's direction and row 3 its position, so the point lies at
  // (12, 2, -8) and faces along x.
  Matrix44 matrix{};
  matrix.At(0, 0) = 1.0f;
  matrix.At(3, 0) = 12.0f;
  matrix.At(3, 1) = 2.0f;
  matrix.At(3, 2) = -8.0f;
  Manager().AddNamedPoint(matrix, CrcStringConst("north"));
  CWaypointPath east;
  east.name_hash = CrcStringConst("east");
  Manager().AddPath(std::move(east));
  const CNamedPoint* point = Manager().FindNamedRecord(CrcStringConst("north"));
  ASSERT_NE(point, nullptr);
  EXPECT_FLOAT_EQ(point->position.x, 12.0f);
  EXPECT_FLOAT_EQ(point->position.z, -8.0f);
  EXPECT_FLOAT_EQ(point->direction.x, 1.0f);
  EXPECT_NE(Manager().FindPath(CrcStringConst("east")), nullptr);
  EXPECT_EQ(Manager().FindPath(CrcStringConst("west")), nullptr);
  EXPECT_EQ(Manager().FindNamedRecord(CrcStringConst("south")), nullptr);
  // A spawn record: the matrix in its first 64 bytes, a short record reads 0.
  const uint8_t short_record[8] = {0, 0, 0x80, 0x3F, 0, 0, 0, 0};
  // The bytes 00 00 80 3F are 1.0f in little-endian order and fill the matrix's first element.
  // Direction x therefore reads 1 although only 8 of the 64 matrix bytes are there.
  Manager().AddSpawnPoint(short_record, sizeof short_record, CrcStringConst("short"), 0);
  EXPECT_FLOAT_EQ(Manager().FindNamedRecord(CrcStringConst("short"))->direction.x, 1.0f);
  Manager().ResetLevelData();
  EXPECT_EQ(Manager().FindNamedRecord(CrcStringConst("north")), nullptr);
  EXPECT_EQ(Manager().FindPath(CrcStringConst("east")), nullptr);
}

TEST_F(ScriptManagerTest, ActionKindsMapToLocksByTheCursorThatIsUp) {
  // One row of the lookup with no cursor up: an action kind and a context give a lock index, and
  // -1 means that the pair has no lock. Kind 10, for instance, gives 9 in context 1 and 15 in
  // context 2.
  struct Case {
    int kind;
    int context;
    int index;
  };
  for (const Case& c :
       {Case{1, 1, 1}, Case{4, 2, 4}, Case{6, 1, 26}, Case{7, 1, 16}, Case{8, 2, 17}, Case{10, 1, 9},
        Case{10, 2, 15}, Case{11, 1, 10}, Case{11, 2, 14}, Case{12, 1, 8}, Case{12, 2, 13}, Case{13, 1, 24},
        Case{14, 2, 25}, Case{9, 1, 7}, Case{5, 1, -1}, Case{1, 3, -1}}) {
    // Joins both inputs into one number for the failure message: kind 10 in context 2 shows as
    // 102.
    SCOPED_TRACE(c.kind * 10 + c.context);
    EXPECT_EQ(Manager().ActionLockIndex(c.kind, c.context), c.index);
  }
  // With the target cursor up the same inputs give other locks: kind 6 moves from 26 to 32, and
  // kind 9 in context 1 from 7 to 5. Cursor mode 8 moves kind 9 on to 21.
  CTargetCursor::Get().active = 1;
  EXPECT_EQ(Manager().ActionLockIndex(6, 1), 32);
  EXPECT_EQ(Manager().ActionLockIndex(9, 1), 5);
  EXPECT_EQ(Manager().ActionLockIndex(9, 2), 12);
  CTargetCursor::Get().mode = 8;
  EXPECT_EQ(Manager().ActionLockIndex(9, 1), 21);
  CTargetCursor::Get().active = 0;
  // The mode is put back by hand, as TearDown clears the target cursor's active flag and not its
  // mode.
  CTargetCursor::Get().mode = 0;
  // The command cursor also redirects kind 9: while held it gives 6 or 11 depending on the
  // context, and in mode 1 it gives 23 for context 1.
  CCommandCursor::Get().mode = kCursorHeld;
  EXPECT_EQ(Manager().ActionLockIndex(9, 1), 6);
  EXPECT_EQ(Manager().ActionLockIndex(9, 2), 11);
  CCommandCursor::Get().mode = 1;
  EXPECT_EQ(Manager().ActionLockIndex(9, 1), 23);
  CCommandCursor::Get().mode = 0;
  CGrenadeCursor& grenade = CGrenadeCursor::Get();
  // With the grenade cursor up its mode chooses the lock for kind 9: mode 1 gives 19, mode 2 gives
  // 18 and mode 3 has none. LockPosition then shows the cursor's target.
  grenade.active = 1;
  grenade.mode = 1;
  grenade.target[0] = 4.0f;
  grenade.target[2] = -3.0f;
  EXPECT_EQ(Manager().ActionLockIndex(9, 1), 19);
  EXPECT_FLOAT_EQ(Manager().LockPosition()[0], 4.0f);
  EXPECT_FLOAT_EQ(Manager().LockPosition()[2], -3.0f);
  grenade.mode = 2;
  EXPECT_EQ(Manager().ActionLockIndex(9, 1), 18);
  grenade.mode = 3;
  EXPECT_EQ(Manager().ActionLockIndex(9, 1), -1);
}

TEST_F(ScriptManagerTest, ALockedActionIsRefusedWithTheRefusalCue) {
  // Nothing is locked while the any-lock byte is clear.
  EXPECT_FALSE(Manager().IsActionLocked(7, 1));
  // Lock 16 is the one that kind 7 maps to in context 1, so setting it refuses exactly the call
  // that passed a moment ago.
  Manager().SetUILock(16, true);
  EXPECT_TRUE(Manager().AnyLock());
  // The sound system may not exist in a test run. The count is taken beforehand because it runs on
  // across tests, so the check is for one more cue and not for a fixed total.
  const uint32_t cues = CSoundSystem::Get() != nullptr ? CSoundSystem::Get()->cues_played : 0;
  EXPECT_TRUE(Manager().IsActionLocked(7, 1));
  // A refusal splits the two indices: the saved one keeps the real lock, 16, while the last one
  // receives the refusal marker.
  EXPECT_EQ(Manager().SavedLockIndex(), 16u);
  EXPECT_EQ(Manager().LastLockIndex(), CScriptManager::kRefusedLockIndex);
  if (CSoundSystem::Get() != nullptr) {
    EXPECT_EQ(CSoundSystem::Get()->cues_played, cues + 1);
  }
  // An unlocked kind only notes its index.
  EXPECT_FALSE(Manager().IsActionLocked(8, 1));
  // Lock 17 is clear although some lock is set, so the action passes and its own index replaces
  // the refusal marker.
  EXPECT_EQ(Manager().LastLockIndex(), 17u);
}

TEST_F(ScriptManagerTest, RadialKindsRememberTheirIndexWhenUnlocked) {
  // Some lock has to be set, and lock 30 is not the one kind 1 maps to. Kind 1 therefore passes
  // and leaves its index behind: 27 normally, 28 with the grenade cursor up.
  Manager().SetUILock(30, true);
  EXPECT_FALSE(Manager().IsRadialLocked(1, true));
  EXPECT_EQ(Manager().LastRadialIndex(), 27u);
  CGrenadeCursor::Get().active = 1;
  EXPECT_FALSE(Manager().IsRadialLocked(1, true));
  EXPECT_EQ(Manager().LastRadialIndex(), 28u);
  CGrenadeCursor::Get().active = 0;
  EXPECT_FALSE(Manager().IsRadialLocked(2, false));
  // This call leaves the last index at 28, as the grenade call before it stored it.
  EXPECT_EQ(Manager().LastRadialIndex(), 28u);
  // Lock 30 is the one lock set in this test, so the refusal shows that kind 3 maps to it.
  EXPECT_TRUE(Manager().IsRadialLocked(3, true));
  EXPECT_EQ(Manager().RadialLockIndex(4), 31);
  EXPECT_EQ(Manager().RadialLockIndex(5), CScriptManager::kNoLock);
  // Clearing lock 27 clears the HUD's flag 14.
  CHUDController::Get().state_flags = 0xFFFFFFFFu;
  Manager().SetUILock(27, false);
  // Flag 14 is 1 << 14 = 0x4000, and 0xFFFFFFFF without that bit is 0xFFFFBFFF. Starting from all
  // ones shows that the other flags are left alone.
  EXPECT_EQ(CHUDController::Get().state_flags, 0xFFFFBFFFu);
  CHUDController::Get().state_flags = 0;
}

TEST_F(ScriptManagerTest, MessagesReachTheWatchedActiveEventExpressionsAndTheManualSetEveryActiveOne) {
  // The three events cover the cases that matter: watched and active, active but unwatched, and
  // watched but inactive. An ordinary message needs both conditions, the manual trigger message
  // needs only the active one, and an inactive event gets neither.
  auto* watched = new TestEvent();
  auto* unwatched = new TestEvent();
  auto* inactive = new TestEvent();
  watched->AddWatcher();
  inactive->AddWatcher();
  inactive->SetActive(false);
  EXPECT_EQ(Send(AIActionsCancelledType(), AIActionsCancelledMessage{}), 3);
  Send(kAIUnitEventMessageType, CAIUnitEventMessage{});
  Send(kPickupEventMessageType, CPickupEventMessage{});
  Send(kHealthStateMessageType, CHealthStateMessage{});
  Send(kGrenadeThrownMessageType, CGrenadeThrownMessage{});
  Send(kScriptSixthHookMessageType, CScriptSixthHookMessage{});
  Send(AIMoveFormationDoneType(), AIMoveFormationDoneMessage{});
  auto manual = MakeScriptMessage<CManualTriggerMessage>(kManualTriggerMessageType, Manager().ListenerId(),
                                                         GetGameMessageListenerId());
  CMessageDispatcher::Get().Dispatch(manual);
  // The reserved message is answered with 3 like the others, yet no hook runs for it: the expected
  // lists below end with "manual".
  EXPECT_EQ(Send(kScriptReservedMessageType, CScriptReservedMessage{}), 3);
  EXPECT_EQ(watched->hooks, (std::vector<std::string>{"cancelled", "unit", "pickup", "casevac", "grenade",
                                                      "sixth", "finished", "manual"}));
  EXPECT_EQ(unwatched->hooks, (std::vector<std::string>{"manual"}));
  EXPECT_TRUE(inactive->hooks.empty());
  watched->RemoveWatcher();
  inactive->RemoveWatcher();
}

TEST_F(ScriptManagerTest, AMessageOfAnotherKindIsNotTakenByAHandler) {
  auto* watched = new TestEvent();
  watched->AddWatcher();
  // Addressed to the manager, of a kind it has no handler for.
  auto query = MakeScriptMessage<CScriptQueryMessage>(kScriptQueryMessageType, Manager().ListenerId(), 0);
  EXPECT_NE(CMessageDispatcher::Get().Dispatch(query), 3);
  EXPECT_TRUE(watched->hooks.empty());
  watched->RemoveWatcher();
}

TEST_F(ScriptManagerTest, TheQueuedCinematicMessageStartsTheEvent) {
  CCinematicManager& cinematics = CCinematicManager::Get();
  auto* queued = new CCinematic(new CCinematicRequest());
  queued->id = 12;
  cinematics.queued.PushBack(queued);
  CStartQueuedCinematicMessage message;
  message.event_id = 12;
  Send(kStartQueuedCinematicMessageType, message);
  EXPECT_EQ(cinematics.FindRunningEvent(12), queued);
  // The event must leave the running list before it is deleted, since the cinematic manager
  // outlives this test and would keep a pointer to freed memory.
  cinematics.RemoveRunningEvent(queued);
  queued->leaves_record = false;
  delete queued;
}

TEST_F(ScriptManagerTest, AnAppliedUnitReportGoesToTheReportListAndTheAI) {
  CReportList& reports = CReportList::Get();
  // The list is emptied first because it is a singleton. With one report in it, id + 3 is sure to
  // match none.
  reports.Clear();
  AddManual("reported");
  const uint32_t id = reports.AddReport(nullptr, CrcStringConst("report.test"), CrcStringConst("reported"), false,
                                        {}, ReportOrder{}, 0);
  // An id no report has changes nothing; the report's own sets its trigger.
  Manager().ApplyReportMessage(id + 3, 0x1234);
  EXPECT_FALSE(Manager().GetTrigger(CrcStringConst("reported")).IsTrue());
  Manager().ApplyReportMessage(id, 0x1234);
  EXPECT_TRUE(Manager().GetTrigger(CrcStringConst("reported")).IsTrue());
  reports.Clear();
}

TEST_F(ScriptManagerTest, WhatTheAIManagerHasNoHandlerForGoesOnToItsListenersTheScriptManagerAmongThem) {
  // InitLevel is what enters the script manager among the AI manager's listeners; ResetLevelData
  // takes it out again at the end.
  Manager().InitLevel();
  CAIManager& ai = CAIManager::Get();
  ASSERT_TRUE(ai.HasListener(Manager().ListenerId()));
  // Joining again keeps the listener's place in the group.
  const std::vector<uint32_t> listeners = ai.Listeners();
  ai.AddListener(Manager().ListenerId());
  EXPECT_EQ(ai.Listeners(), listeners);
  CGameObject unit;
  CUnitRegisteredMessage registered;
  registered.typeId = kUnitRegisteredMessageType.Id();
  // The receiver here is the AI manager, which is why Send is not used: the message has to reach
  // the script manager by being passed on.
  registered.receiver = ai.GetListenerId();
  registered.unit = &unit;
  EXPECT_EQ(CMessageDispatcher::Get().Dispatch(registered), kMessagePassedOn);
  EXPECT_EQ(Manager().ScriptUnits(), (std::vector<CSerializable*>{&unit}));
  // The unit list holds plain pointers, so it is cleared while the unit on the stack still exists.
  Manager().ResetLevelData();
  EXPECT_FALSE(ai.HasListener(Manager().ListenerId()));
}

TEST_F(ScriptManagerTest, TheUnitListHolds255UnitsAndForgetsARemovedUnitWhateverItsActor) {
  std::vector<std::unique_ptr<CGameObject>> objects;
  for (int i = 0; i < 300; ++i) objects.push_back(std::make_unique<CGameObject>());
  for (auto& object : objects) {
    CUnitRegisteredMessage message;
    message.unit = object.get();
    Send(kUnitRegisteredMessageType, message);
  }
  // 300 units register, but the list stops at its limit, and registrations past it change nothing.
  EXPECT_EQ(Manager().ScriptUnits().size(), CScriptManager::kMaxScriptUnits);
  // The unit has no AI soldier at all: it leaves all the same.
  CUnitRemovedMessage removed;
  removed.unit = objects[3].get();
  Send(kUnitRemovedMessageType, removed);
  // The removed unit registered fourth, well inside the limit, so exactly one entry goes and 254
  // are left.
  EXPECT_EQ(Manager().ScriptUnits().size(), CScriptManager::kMaxScriptUnits - 1);
  EXPECT_EQ(std::count(Manager().ScriptUnits().begin(), Manager().ScriptUnits().end(), objects[3].get()), 0);
  Manager().ResetLevelData();
  EXPECT_TRUE(Manager().ScriptUnits().empty());
}

TEST_F(ScriptManagerTest, TheExpressionTableHasItsGoldenBits) {
  CTrigger door = CManualTrigger::Create(false, true, kScriptManagerDoor);  // id 2
  TestCondition* condition = nullptr;
  CTrigger watched = TestCondition::Make(false, &condition);  // id 3, registered
  CBitBuffer buffer(128);
  ASSERT_TRUE(Manager().Serialize(buffer, 0));
  // The size adds up to 289 bits: two tags (64), the expression count (16), the named manual
  // trigger as type, id and name (96), the condition as type and id (64), the active count (16),
  // and one active entry of a bit plus an id (33).
  EXPECT_EQ(buffer.GetPosition(), 64u + 16u + 96u + 64u + 16u + 33u);
  ASSERT_TRUE(buffer.SetPosition(0));
  // The two tags are written out as numbers, not through the manager's constants, so that a change
  // to a constant shows up here as a change of the saved format.
  EXPECT_EQ(buffer.ReadBits(32), 0x534D4752u);
  EXPECT_EQ(buffer.ReadBits(32), 0x45585031u);
  EXPECT_EQ(buffer.ReadBits(16), 2u);
  EXPECT_EQ(buffer.ReadBits(32), CManualTrigger::kTypeHash);
  EXPECT_EQ(buffer.ReadBits(32), 2u);
  EXPECT_EQ(buffer.ReadBits(32), kScriptManagerDoor);
  EXPECT_EQ(buffer.ReadBits(32), TestCondition::kTypeHash);
  EXPECT_EQ(buffer.ReadBits(32), 3u);
  // Two expressions are in the table but one in the active list: the manual trigger is not
  // registered there, the condition is.
  EXPECT_EQ(buffer.ReadBits(16), 1u);
  EXPECT_EQ(buffer.ReadBits(1), 1u);
  EXPECT_EQ(buffer.ReadBits(32), 3u);
}

TEST_F(ScriptManagerTest, TheActionShareHasItsGoldenBits) {
  TestScript* script = NewScript("waiter");                   // object id 2
  CTrigger door = CManualTrigger::Create(true, true, kScriptManagerDoor);  // id 3
  script->ScheduleCallback(TestScript::kOnFireCallback, door, 1.0f);
  // Locks 0 and 32 are the first and last of the 33, so a lock written out of place or left out at
  // either end would show.
  Manager().SetUILock(0, true);
  Manager().SetUILock(32, true);
  CBitBuffer buffer(128);
  ASSERT_TRUE(Manager().Serialize(buffer, 4));
  // Then the next script id and the game-mode registry's object count.
  EXPECT_EQ(buffer.GetPosition(), 64u + 16u + 2u + 5u * 32u + 1u + 16u + 33u + 8u + 32u + 32u);
  // The total is 364 bits: tags 64, callback count 16, two flags, five words 160, the attachment
  // bit, two bytes 16, locks 33, one more byte 8, then two closing words 64.
  ASSERT_TRUE(buffer.SetPosition(0));
  EXPECT_EQ(buffer.ReadBits(32), 0x534D4752u);
  EXPECT_EQ(buffer.ReadBits(32), 0x41435453u);
  EXPECT_EQ(buffer.ReadBits(16), 1u);
  EXPECT_EQ(buffer.ReadBits(2), 0b10u);  // new, not cancelled
  // The callback's five words follow: the script's object id, the callback name, the trigger's
  // object id, the delay as float bits (0x3F800000 is 1.0) and the elapsed time.
  EXPECT_EQ(buffer.ReadBits(32), 2u);
  EXPECT_EQ(buffer.ReadBits(32), TestScript::kOnFireCallback);
  EXPECT_EQ(buffer.ReadBits(32), 3u);
  EXPECT_EQ(buffer.ReadBits(32), 0x3F800000u);
  EXPECT_EQ(buffer.ReadBits(32), 0u);
  EXPECT_EQ(buffer.ReadBits(1), 0u);  // nothing attached
  EXPECT_EQ(buffer.ReadBits(8), 0u);
  EXPECT_EQ(buffer.ReadBits(8), 0u);
  // The 33 lock bits are read as 1 + 31 + 1: lock 0 set, locks 1 to 31 clear, lock 32 set.
  EXPECT_EQ(buffer.ReadBits(1), 1u);
  EXPECT_EQ(buffer.ReadBits(31), 0u);
  EXPECT_EQ(buffer.ReadBits(1), 1u);
  EXPECT_EQ(buffer.ReadBits(8), 0u);
  EXPECT_EQ(buffer.ReadBits(32), static_cast<uint32_t>(script_ids::NextId()));
  EXPECT_EQ(script_ids::NextId(), script->ScriptId() + 1);
}

// A saved next script id of 0, or beyond the ids a level hands out, refuses
// the read; the limit itself reads.
TEST_F(ScriptManagerTest, ASavedNextScriptIdOutOfRangeRefusesTheActionShare) {
  NewScript("waiter");
  const struct {
    uint32_t next_id;
    bool reads;
  } cases[] = {{0u, false},
               {1u, true},
               {static_cast<uint32_t>(script_ids::kIdLimit), true},
               {static_cast<uint32_t>(script_ids::kIdLimit) + 1u, false},
               {0xFFFFFFFFu, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.next_id);
    CBitBuffer buffer(128);
    ASSERT_TRUE(Manager().Serialize(buffer, 4));
    // The next id comes before the game-mode registry's 32-bit count.
    const uint32_t at = buffer.GetPosition() - 64u;
    ASSERT_TRUE(buffer.SetPosition(at));
    // Reading the field before changing it proves that the offset is right. It is compared with
    // the live next id because an accepted read in an earlier round may have replaced that id.
    ASSERT_EQ(buffer.ReadBits(32), static_cast<uint32_t>(script_ids::NextId()));
    // The check moved the position past the field, so it has to go back before the 32 bits are
    // overwritten.
    ASSERT_TRUE(buffer.SetPosition(at));
    buffer.WriteBits(c.next_id, 32);
    ASSERT_TRUE(buffer.SetPosition(0));
    EXPECT_EQ(Manager().Serialize(buffer, 5), c.reads);
  }
}

TEST_F(ScriptManagerTest, ACancelledCallOrOneOfADestroyedScriptIsNotSaved) {
  TestScript* kept = NewScript("kept");
  TestScript* doomed = NewScript("doomed");
  CTrigger always = CManualTrigger::GetAlwaysTrue();
  kept->ScheduleCallback(TestScript::kOnFireCallback, always, 1.0f);
  kept->ScheduleCallback(TestScript::kOnOtherCallback, always, 1.0f);
  doomed->ScheduleCallback(TestScript::kOnFireCallback, always, 1.0f);
  Manager().CancelCallback(kept, TestScript::kOnOtherCallback, false);
  int32_t id = -1;
  doomed->Release(id);
  CBitBuffer buffer(256);
  ASSERT_TRUE(Manager().Serialize(buffer, 4));
  // Skips the two 32-bit tags to land on the callback count. Three calls were scheduled; one was
  // cancelled and one lost its script, which leaves 1.
  ASSERT_TRUE(buffer.SetPosition(64));
  EXPECT_EQ(buffer.ReadBits(16), 1u);
}

TEST_F(ScriptManagerTest, AnUnknownExpressionClassRefusesTheTableAndChangesNothing) {
  CTrigger door = CManualTrigger::Create(true, true, kScriptManagerDoor);
  // Counted after the door trigger exists and compared after the refused read, so an expression
  // left over from the half-read table would show.
  const size_t before = ExpressionCount();
  CBitBuffer stream(256);
  stream.WriteBits(CScriptManager::kTagManager, 32);
  stream.WriteBits(CScriptManager::kTagExpressions, 32);
  // Two records follow, the known class first: an expression with id 40 already exists when the
  // unknown class stops the read, and it has to disappear again.
  stream.WriteBits(2, 16);
  stream.WriteBits(CExpAnd::kTypeHash, 32);  // known: created, then taken back
  stream.WriteBits(40, 32);
  stream.WriteBits(CrcStringConst("CNoSuchTrigger"), 32);
  stream.WriteBits(41, 32);
  stream.WriteBits(0, 16);
  ASSERT_TRUE(stream.SetPosition(0));
  EXPECT_FALSE(Manager().Serialize(stream, 1));
  EXPECT_EQ(ExpressionCount(), before);
  EXPECT_EQ(CSerializable::FindById(40), nullptr);
}

TEST_F(ScriptManagerTest, TheLoadedActiveArrayHoldsWhatWasReadOnceEach) {
  auto* first = new TestCondition();                                  // id 2
  auto* second = new TestCondition();                                 // id 3
  CTrigger unregistered = CManualTrigger::Create(true, true, kScriptManagerDoor);  // id 4
  CBitBuffer stream(256);
  stream.WriteBits(CScriptManager::kTagManager, 32);
  stream.WriteBits(CScriptManager::kTagExpressions, 32);
  stream.WriteBits(0, 16);
  stream.WriteBits(5, 16);
  // Id 3 counts once although it comes twice, 99 belongs to no object, and 4 exists but is no
  // registered expression, so 3 and 2 remain. They keep the order of the stream and not the order
  // of creation, hence second before first.
  for (uint32_t id : {3u, 3u, 99u, 4u, 2u}) {
    stream.WriteBits(1, 1);
    stream.WriteBits(id, 32);
  }
  ASSERT_TRUE(stream.SetPosition(0));
  ASSERT_TRUE(Manager().Serialize(stream, 1));
  EXPECT_EQ(Manager().ActiveExpressions(), (std::vector<CExpression*>{second, first}));
}

// Save and load through the whole-world snapshot: the script, a soldier and
// his AI actor are objects of the level and exist again in the fresh level;
// everything else comes from the save.
class ScriptSnapshotTest : public ScriptManagerTest {
 protected:
  void TearDown() override {
    ScriptManagerTest::TearDown();
    DestroyLevelObjects();
  }
  // Creates the level's own objects in a fixed order. After ChangeLevel has restarted the ids, a
  // second call gives each of them the id it had at the save, which lets saved references find the
  // new objects. The mark is set last, when all of them exist.
  TestScript* LoadLevel() {
    TestScript* script = NewScript("level_script", 1);
    AddManualRecord(kScriptManagerDoor);
    unit_ = new CGameObject;
    actor_ = static_cast<CAISoldier*>(CAISoldier::Create());
    actor_->SetUnit(unit_);
    CSerializable::MarkAllObjects();
    return script;
  }
  // The manager lets go of its level data before the unit and the actor it may refer to are
  // destroyed. The ids restart after that, so the next LoadLevel counts from the beginning again.
  void ChangeLevel() {
    Manager().ResetLevelData();
    DestroyLevelObjects();
    CSerializable::ResetIds();
    script_ids::RestartIds();
  }
  // The actor goes first because it was given the unit. Both pointers are nulled afterwards, so
  // the second call, from TearDown after a ChangeLevel, does nothing unless the level was loaded
  // again.
  void DestroyLevelObjects() {
    if (actor_ != nullptr) DestroyClassTableObject(actor_);
    if (unit_ != nullptr) {
      unit_->~CGameObject();
      MemFree(unit_);
    }
    actor_ = nullptr;
    unit_ = nullptr;
  }

  CGameObject* unit_ = nullptr;
  CAISoldier* actor_ = nullptr;
};

TEST_F(ScriptSnapshotTest, APendingCallbackFiresAtTheSameRemainingTimeAfterASaveAndALoad) {
  TestScript* script = LoadLevel();
  CTrigger door = Manager().GetTrigger(kScriptManagerDoor);
  // The door's value and its extra word both differ from a fresh record's, so finding them after
  // the load shows that they came from the save. It also makes the AND true at once, and the delay
  // starts to run.
  CManualTrigger::SetByName(kScriptManagerDoor, true, 0xBEEF);
  CTrigger combined = MakeAndExpression(door, CManualTrigger::GetAlwaysTrue());
  script->ScheduleCallback(TestScript::kOnFireCallback, combined, 1.0f);
  // A step is 0.25, so a delay of 1.0 is used up on the fourth step: two before the save and two
  // after it.
  Step();
  Step();  // 0.5 of 1.0 elapsed
  Manager().SetUILock(5, true);
  CUnitRegisteredMessage registered;
  registered.unit = unit_;
  Send(kUnitRegisteredMessageType, registered);
  // What holds expressions now is the level's own state: the record's cache
  // and the pending callback.
  door = CTrigger();
  combined = CTrigger();
  // Checksum and expression count are taken at the moment of the save, before the steps below move
  // the callback on.
  const uint32_t checksum = Manager().ComputeSyncChecksum();
  const size_t expressions = ExpressionCount();
  CBitBuffer buffer(4096);
  ASSERT_TRUE(SaveWorldSnapshot(buffer, CClassTable::Get()));
  // Without the save it fires in two more steps.
  Step();
  EXPECT_EQ(script->fired, 0);
  Step();
  EXPECT_EQ(script->fired, 1);

  ChangeLevel();
  script = LoadLevel();
  ASSERT_TRUE(buffer.SetPosition(0));
  ASSERT_TRUE(LoadWorldSnapshot(buffer, CClassTable::Get()));
  EXPECT_EQ(Manager().ComputeSyncChecksum(), checksum);
  EXPECT_EQ(ExpressionCount(), expressions);
  EXPECT_TRUE(Manager().GetUILock(5));
  EXPECT_TRUE(Manager().AnyLock());
  // unit_ is now the new level's object at its own address, so the saved list was resolved by id
  // and not by pointer.
  EXPECT_EQ(Manager().ScriptUnits(), (std::vector<CSerializable*>{unit_}));
  bool value = false;
  ASSERT_TRUE(CManualTrigger::GetValueByName(kScriptManagerDoor, value));
  EXPECT_TRUE(value);
  EXPECT_EQ(CManualTrigger::FindByName(kScriptManagerDoor)->ExtraWord(), 0xBEEFu);
  // The record's cache must lead to the very trigger that is found by name; a second door trigger
  // would split later changes from what scripts wait on.
  EXPECT_EQ(Manager().FindLevelTriggerRecord(kScriptManagerDoor)->cached, CManualTrigger::FindByName(kScriptManagerDoor));
  EXPECT_NE(CManualTrigger::AlwaysTrue(), nullptr);
  // The callback carries on from 0.5 and not from zero, so it stays quiet for one step and fires
  // on the second, as in the run without a load.
  Step();
  EXPECT_EQ(script->fired, 0);
  Step();
  EXPECT_EQ(script->fired, 1);
}

TEST_F(ScriptSnapshotTest, TheFreshLevelsStartCallbacksAndWhatOnlyTheyHeldGiveWayToTheSavedOnes) {
  constexpr uint32_t kWindow = CrcStringConst("window");
  // The level's start: a callback waits on the door and the window together,
  // another on a timer; the always-true trigger is made on the way.
  const auto start = [&](TestScript* script) {
    AddManualRecord(kWindow);
    const CTrigger door = Manager().GetTrigger(kScriptManagerDoor);
    const CTrigger window = Manager().GetTrigger(kWindow);
    CManualTrigger::GetAlwaysTrue();
    script->ScheduleCallback(TestScript::kOnFireCallback, CTrigger(MakeAndExpression(door, window)), 5.0f);
    script->ScheduleCallback(TestScript::kOnFireCallback, CTimerTrigger::Create(9.0f, false, true, false), 0.0f);
  };
  TestScript* script = LoadLevel();
  start(script);
  // The saved game dropped both waits and waits on the door alone (an AND of
  // other operands now takes the dropped one's place in the saved ids), and
  // on the window's falling edge (where the timer was).
  ASSERT_TRUE(Manager().CancelCallback(script, TestScript::kOnFireCallback, true));
  Step();
  script->ScheduleCallback(TestScript::kOnFireCallback,
                           CTrigger(MakeAndExpression(Manager().GetTrigger(kScriptManagerDoor),
                                                      CManualTrigger::GetAlwaysTrue())),
                           5.0f);
  script->ScheduleCallback(TestScript::kOnFireCallback,
                           CTrigger(MakeNotExpression(Manager().GetTrigger(kWindow))), 5.0f);
  Step();
  const uint32_t checksum = Manager().ComputeSyncChecksum();
  const size_t expressions = ExpressionCount();
  const int window_watchers = Manager().GetTrigger(kWindow).Get()->GetWatcherCount();
  const int always_watchers = CManualTrigger::AlwaysTrue()->GetWatcherCount();
  // Each of the two triggers is watched by one wait: the window through the NOT, the always-true
  // trigger through the AND.
  EXPECT_EQ(window_watchers, 1);
  EXPECT_EQ(always_watchers, 1);
  CBitBuffer buffer(4096);
  ASSERT_TRUE(SaveWorldSnapshot(buffer, CClassTable::Get()));
  Step();
  // A second checksum one step later lets the loaded game prove that it also moves on like the
  // saved one, and does not merely match at the moment of loading.
  const uint32_t next_checksum = Manager().ComputeSyncChecksum();

  ChangeLevel();
  script = LoadLevel();
  // The fresh level runs its start again, so the load meets the door-and-window wait and the timer
  // wait that the saved game had already dropped.
  start(script);
  ASSERT_TRUE(buffer.SetPosition(0));
  ASSERT_TRUE(LoadWorldSnapshot(buffer, CClassTable::Get()));
  // Nothing of the fresh start's waits is left: no stray timer, and the
  // watchers its callback put on the window are given back there.
  EXPECT_EQ(ExpressionCount(), expressions);
  EXPECT_EQ(Manager().GetTrigger(kWindow).Get()->GetWatcherCount(), window_watchers);
  EXPECT_EQ(CManualTrigger::AlwaysTrue()->GetWatcherCount(), always_watchers);
  EXPECT_EQ(Manager().ComputeSyncChecksum(), checksum);
  Step();
  EXPECT_EQ(Manager().ComputeSyncChecksum(), next_checksum);
}

}  // namespace
