// The record kinds of the game messages: their sizes, what each sender
// writes, and what the apply loop does with each kind, against the owners'
// stand-ins (the AI manager, the HUD controller, the script manager, ...).
#include "net/game_message_kinds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "ai/actions/ai_action.h"
#include "ai/actions/unit_actions.h"
#include "ai/ai_vehicle.h"
#include "ai/ai_messages.h"
#include "ai/ai_test_support.h"
#include "cinematics/cinematic.h"
#include "cinematics/cinematic_manager.h"
#include "core/debug/stand_in.h"
#include "core/messages/init_message_dispatcher.h"
#include "core/messages/message_dispatcher.h"
#include "core/messages/unique_id.h"
#include "core/text/crc_string.h"
#include "hud/hud_services.h"
#include "input/order_cursors.h"
#include "net/game_messages.h"
#include "net/game_order_messages.h"
#include "net/net_object_ids.h"
#include "net/net_session.h"
#include "net/wire_bytes.h"
#include "rules/unit_reporting.h"
#include "script/actions/vehicle_script.h"
#include "script/npc/soldier_script.h"
#include "script/manual_trigger.h"
#include "script/script_manager.h"
#include "script/waypoint_path.h"
#include "shell/shell_services.h"
#include "rules/faction_manager.h"
#include "world/core.h"
#include "world/spawn_encounter.h"
#include "world/spawn_node.h"
#include "world/world_services.h"

namespace {

constexpr uint32_t kAlpha = CrcStringConst("Alpha");

// A vehicle's AI actor with the team it answers.
class TestVehicleActor final : public CAIActor {
 public:
  // AsVehicle answers the object itself, so a core that holds this actor passes for one with a
  // vehicle. The team is whatever the test puts into `team`.
  TestVehicleActor() : CAIActor(0u) {}
  bool IsReady(uint32_t) const override { return true; }
  CAIActor* AsVehicle() override { return this; }
  CAIActor* GetTeamActor() const override { return team; }
  CAIActor* team = nullptr;
};

// Hears the unit events the AI manager sends to its second listener.
class UnitEventProbe {
 public:
  // The id is made first because the listener registration and AddListener both take it. The AI
  // manager is told last, when the handler is in place to hear its events.
  UnitEventProbe() : handler_(this, UnitEventType(), &UnitEventProbe::OnEvent) {
    MakeUniqueId(id_, kDefaultIdSource);
    CMessageDispatcher::Get().RegisterReceiver(listener_, id_);
    CMessageDispatcher::Get().RegisterHandler(handler_);
    CAIManager::Get().AddListener(id_);
  }
  ~UnitEventProbe() { CAIManager::Get().RemoveListener(id_); }
  uint32_t MessageReceiverId() const { return id_; }
  int OnEvent(CMessage& message) {
    // The cast relies on the handler being registered for UnitEventType. The payload is copied, so
    // a test can look at it after the message has gone.
    events.push_back(static_cast<UnitEventMessage&>(message).payload);
    return 4;
  }
  std::vector<UnitEventPayload> events;

 private:
  uint32_t id_ = 0;
  CMessageListener listener_;
  TMessageHandler<UnitEventProbe> handler_;
};

class GameMessageKindsTest : public AITest {
 protected:
  // The session, the command cursor, the spawn manager and the network ids are process-wide. They
  // are emptied before and after each test, as a record left in the outgoing block would turn up
  // in the next test's TakeOutgoing.
  void SetUp() override {
    ASSERT_TRUE(InitMessageDispatcher());
    AITest::SetUp();
    CNetObjectIds::Get().Reset();
    session().outgoing.Init(0);
    CCommandCursor::Get().ResetLevelState();
    CSpawnManager::Get().ResetForLevel();
  }
  void TearDown() override {
    CSpawnManager::Get().ResetForLevel();
    CCommandCursor::Get().ResetLevelState();
    session().outgoing.Init(0);
    AITest::TearDown();
    CNetObjectIds::Get().Reset();
  }
  static CNetSession& session() { return CNetSession::Get(); }

  // The records the senders put into the outgoing block, one by one.
  std::vector<uint8_t> TakeOutgoing() {
    // Copies the used length and then empties the block. Several sends before one call come back
    // joined together in the order sent, and a test that wants single records has to cut them
    // apart by size.
    std::vector<uint8_t> bytes(session().outgoing.payload,
                               session().outgoing.payload + session().outgoing.length);
    session().outgoing.Init(0);
    return bytes;
  }
  // A block of the records, applied as a local game applies it.
  void Apply(std::initializer_list<std::vector<uint8_t>> records, GameMessageApplyContext context = {},
             uint32_t sender = kUnknownSender) {
    CGameMessageBlock block;
    block.Init(0);
    block.sender_id = sender;
    for (const std::vector<uint8_t>& record : records) block.AppendRecordBytes(record.size(), record.data());
    // The gate comes before the apply, so a record it refuses never reaches an owner. With the
    // default context it lets all records through; a network context also needs `sender`, which
    // the gate judges the records by.
    CGameMessageBlock gated = GateGameMessageBlock(block, context);
    ApplyGameMessageBlock(CNetGameMessages::Get(), gated);
  }
  uint32_t Received(const CMessageType& type) const {
    return CAIManager::Get().OrderMessagesReceived(type.Id());
  }
  template <class Message>
  const Message* Last(const CMessageType& type) const {
    // Gives null when no message of this type has arrived. The cast is not checked, so the
    // template argument must be the message that belongs to `type`. The bytes belong to the AI
    // manager, and tests ask again after a further Apply.
    const std::vector<uint8_t>* bytes = CAIManager::Get().LastOrderMessage(type.Id());
    return bytes != nullptr ? reinterpret_cast<const Message*>(bytes->data()) : nullptr;
  }
  // A zeroed record of the kind's exact size. The kind must have a size in the table: for a number
  // that is no kind the vector would be empty and have no byte 0 to write to.
  static std::vector<uint8_t> Record(uint8_t kind) {
    std::vector<uint8_t> record(RecordSizeOfKind(kind), 0);
    record[0] = kind;
    return record;
  }
  static void Put32(std::vector<uint8_t>& record, size_t offset, uint32_t value) {
    wire::PutU32(record.data() + offset, value);
  }
  static void PutF(std::vector<uint8_t>& record, size_t offset, float value) {
    wire::PutF32(record.data() + offset, value);
  }
  static uint32_t Id(const CAIActor& actor) { return CNetObjectIds::Get().NetIdOf(&actor); }
};

TEST(GameMessageKinds, RecordSizesFollowTheKindTable) {
  // Indexed by kind, 42 entries for 0 to 41. A size of 0 says that the number is no kind, as for
  // 4, 17, 18 and 41, and numbers outside the table answer the same.
  const size_t sizes[42] = {1, 62, 186, 46, 0, 9,  13, 21, 50, 17, 17, 5,  5,  5,  5,  9, 17, 0,  0,  45, 5,
                            5, 5,  29,  6,  5, 10, 9,  9,  5,  41, 5,  17, 17, 17, 34, 5, 19, 17, 37, 21, 0};
  for (int kind = 0; kind <= 41; ++kind) EXPECT_EQ(RecordSizeOfKind(kind), sizes[kind]) << kind;
  EXPECT_EQ(RecordSizeOfKind(-1), 0u);
  EXPECT_EQ(RecordSizeOfKind(255), 0u);
}

TEST(GameMessageKinds, ABlockMustWalkExactlyItsLengthInKnownRecords) {
  CGameMessageBlock block;
  block.Init(0);
  const uint8_t take_cover[9] = {5};
  const uint8_t regroup[6] = {24};
  block.AppendRecordBytes(9, take_cover);
  block.AppendRecordBytes(6, regroup);
  // The walk steps from kind to kind by the table's sizes: kind 5 takes bytes 0 to 8, kind 24
  // bytes 9 to 14. Two records end exactly at the length of 15.
  EXPECT_TRUE(RecordsWalkExactly(block));
  block.record_count = 3;  // claims a record more than it holds
  EXPECT_FALSE(RecordsWalkExactly(block));
  block.record_count = 1;  // leaves bytes over
  EXPECT_FALSE(RecordsWalkExactly(block));
  block.record_count = 2;
  // Byte 9 is the kind byte of the second record, so the first still walks and the second has no
  // size to step by.
  block.payload[9] = 17;  // not a kind
  EXPECT_FALSE(RecordsWalkExactly(block));
  // An empty turn block passes as well: its one byte is a record of kind 0, whose size is 1.
  EXPECT_TRUE(RecordsWalkExactly(MakeEmptyTurnBlock(0, 1, 0)));
}

TEST_F(GameMessageKindsTest, TheTeamMoveSenderPacksItsFieldsAndTheApplyHandsTheOrderToTheAI) {
  CAISoldier& giver = NewSoldier();
  CAISoldier& casualty = NewSoldier();
  // The first vector loses its height on the way. With x 0.6 and z 0.8 the flattened vector still
  // has length 1, so 0.6 can be compared exactly.
  SendGameMessage1(Vector3{0.6f, 0.5f, 0.8f}, Vector3{0.0f, 0.0f, 1.0f}, &giver, kAlpha, 2, -1,
                   Vector3{10.0f, 0.0f, -4.0f}, true, false, &casualty, 7);
  std::vector<uint8_t> record = TakeOutgoing();
  ASSERT_EQ(record.size(), 62u);
  EXPECT_EQ(record[0], 1);
  EXPECT_EQ(wire::GetF32(&record[1]), 0.6f);
  EXPECT_EQ(wire::GetF32(&record[5]), 0.0f);  // the camera direction is flattened
  // Three vectors fill bytes 1 to 36, the third from 25. Four words follow at 37, 41, 45 and 49, a
  // flag byte at 53 and the two soldier ids at 54 and 58, which makes 62 bytes.
  EXPECT_EQ(wire::GetF32(&record[25]), 10.0f);
  EXPECT_EQ(wire::GetU32(&record[37]), kAlpha);
  EXPECT_EQ(wire::GetU32(&record[41]), 2u);
  EXPECT_EQ(wire::GetI32(&record[45]), -1);
  EXPECT_EQ(wire::GetU32(&record[49]), 7u);
  EXPECT_EQ(record[53], 1);
  EXPECT_EQ(wire::GetU32(&record[54]), Id(giver));
  EXPECT_EQ(wire::GetU32(&record[58]), Id(casualty));

  Apply({record});
  const auto* message = Last<TeamMoveOrderMessage>(TeamMoveOrderMessageType());
  ASSERT_NE(message, nullptr);
  // The message goes out in the name of the HUD controller's unit; the soldier who gave the order
  // travels in `unit`.
  EXPECT_EQ(message->sender, CHUDController::Get().GetUnitHandle());
  EXPECT_EQ(message->mode, 2u);
  EXPECT_EQ(message->team, kAlpha);
  EXPECT_EQ(message->unit, giver.GetUnit());
  EXPECT_EQ(message->target_unit, casualty.GetUnit());
  EXPECT_EQ(message->destination.z, -4.0f);
  EXPECT_EQ(message->facing_chosen, 1u);
  EXPECT_EQ(message->special_index, 7u);

  // None (id 0) and an unknown id both give no unit.
  Put32(record, 54, 0);
  Put32(record, 58, 999);
  Apply({record});
  // The pointer is fetched anew, as the second Apply has delivered another message of the same
  // type.
  message = Last<TeamMoveOrderMessage>(TeamMoveOrderMessageType());
  EXPECT_EQ(message->unit, nullptr);
  EXPECT_EQ(message->target_unit, nullptr);
}

TEST_F(GameMessageKindsTest, AMoveInModeFourIsATakeCoverMoveOfTheSoldierAndNoMessage) {
  CAISoldier& soldier = NewSoldier();
  // Only a soldier of a team takes cover.
  CAIManager::Get().AddSoldierToTeam(&soldier, kAlpha, true, false, false);
  std::vector<uint8_t> record = Record(kMsgTeamMove);
  // Byte 41 is the mode and byte 54 the soldier. Mode 4 turns the order into a take-cover move, so
  // its counter rises while the number of team move messages stays the same.
  Put32(record, 41, 4);
  Put32(record, 54, Id(soldier));
  const uint32_t moves = CAIManager::Get().take_cover_moves;
  const uint32_t messages = Received(TeamMoveOrderMessageType());
  Apply({record});
  EXPECT_EQ(CAIManager::Get().take_cover_moves, moves + 1);
  EXPECT_EQ(Received(TeamMoveOrderMessageType()), messages);
  Put32(record, 54, 4242);  // an unknown soldier: nothing visible
  Apply({record});
  EXPECT_EQ(CAIManager::Get().take_cover_moves, moves + 1);
  EXPECT_EQ(Received(TeamMoveOrderMessageType()), messages);
}

TEST_F(GameMessageKindsTest, EachOrderKindReachesTheAIManagerAsItsMessage) {
  CAISoldier& soldier = NewSoldier();
  struct Case {
    uint8_t kind;
    const CMessageType& type;
    size_t actor_offset;  // 0: none
  };
  // The offset says where a record keeps the id of the soldier it needs. Offset 0 can stand for
  // none because byte 0 holds the kind.
  const Case cases[] = {
      {kMsgTeamTakeCover, TeamTakeCoverMessageType(), 0},
      {kMsgTeamCancel, TeamCancelOrderMessageType(), 0},
      {kMsgGrenadeThrow, GrenadeThrowOrderMessageType(), 0},
      {kMsgTeamFace, TeamFaceMessageType(), 0},
      {kMsgTeamStopCinematic, TeamStopCinematicMessageType(), 0},
      {kMsgSmartFirePoint, SmartFireMessageType(), 1},
      {kMsgMapActionStart, MapActionMessageType(), 1},
      {kMsgRevive, ReviveMessageType(), 0},
      {kMsgTeamHealth, TeamHealthMessageType(), 0},
      {kMsgTeamSplit, TeamSplitMessageType(), 0},
      {kMsgForceReload, ForceReloadMessageType(), 0},
      {kMsgPrecisionShot, PrecisionShotMessageType(), 25},
      {kMsgPosseMove, PosseMoveMessageType(), 1},
      {kMsgGrenadeAim, AimDirectionMessageType(), 1},
      {kMsgFireOrder, FireOrderMessageType(), 0},
      {kMsgTeamMove, TeamMoveOrderMessageType(), 0},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> record = Record(c.kind);
    if (c.actor_offset != 0) Put32(record, c.actor_offset, Id(soldier));
    // Counted against the value before the Apply, since the AI manager keeps its totals from one
    // case to the next.
    const uint32_t before = Received(c.type);
    Apply({record});
    EXPECT_EQ(Received(c.type), before + 1) << GameMessageKindName(c.kind);
    if (c.actor_offset != 0) {
      // The same record naming a soldier that no longer exists has no effect.
      Put32(record, c.actor_offset, 9999);
      Apply({record});
      EXPECT_EQ(Received(c.type), before + 1) << GameMessageKindName(c.kind);
    }
  }
}

TEST_F(GameMessageKindsTest, TheGrenadeThrowSideAndTypeAreBitFields) {
  SendGameMessage8(kAlpha, 2, Vector3{1, 2, 3}, Vector3{4, 5, 6}, Vector3{7, 8, 9}, true, -1, 2);
  std::vector<uint8_t> record = TakeOutgoing();
  ASSERT_EQ(record.size(), 50u);
  // 0x12 is 2 << 3 | 2: bits 3 to 5 hold the grenade type 2, and the low code 2 stands for the
  // side -1.
  EXPECT_EQ(wire::GetU32(&record[45]), 0x12u);
  EXPECT_EQ(record[49], 1);
  Apply({record});
  const auto* message = Last<GrenadeThrowOrderMessage>(GrenadeThrowOrderMessageType());
  ASSERT_NE(message, nullptr);
  EXPECT_EQ(message->release_side, -1);
  EXPECT_EQ(message->grenade_type, 2);
  EXPECT_EQ(message->target.y, 8.0f);
  // The type is a signed three-bit field, so 7 comes back as -1. A wider reading would give
  // grenade type 7.
  Put32(record, 45, (7u << 3) | 1u);  // bits 3-5 = 7 read as -1, code 1 as +1
  Apply({record});
  message = Last<GrenadeThrowOrderMessage>(GrenadeThrowOrderMessageType());
  EXPECT_EQ(message->grenade_type, -1);
  EXPECT_EQ(message->release_side, 1);
}

// The grenade throw's release point, launch and target (kind 8) and the
// aim's direction (kind 38) that are no numbers are dropped by the apply
// gate of a network game, field by field; finite ones are kept.
TEST_F(GameMessageKindsTest, AGrenadeThrowOrAimThatIsNoNumberIsDroppedByTheApplyGate) {
  GameMessageApplyContext network;
  network.network_game = true;
  network.host_id = 1;
  struct Case {
    uint8_t kind;
    size_t first_float;
    int floats;
  };
  // Each case gives the first float's offset and the number of floats. The throw has nine floats
  // in bytes 9 to 44, just before the bit field at 45, and the aim has three in bytes 5 to 16.
  for (const Case c : {Case{kMsgGrenadeThrow, 9, 9}, Case{kMsgGrenadeAim, 5, 3}}) {
    std::vector<uint8_t> finite = Record(c.kind);
    for (int i = 0; i < c.floats; ++i) PutF(finite, c.first_float + 4 * i, 0.5f * static_cast<float>(i + 1));
    // The finite record is checked first, so a later hit can come only from the one value put in.
    EXPECT_FALSE(RecordHasNonFiniteFloat(finite.data(), finite.size())) << GameMessageKindName(c.kind);
    for (int i = 0; i < c.floats; ++i) {
      for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                        -std::numeric_limits<float>::infinity()}) {
        SCOPED_TRACE(testing::Message() << GameMessageKindName(c.kind) << " field " << i << " = " << bad);
        // Starts again from the finite record each time, so exactly one field is bad: 12 fields
        // with three values each give 36 records.
        std::vector<uint8_t> record = finite;
        PutF(record, c.first_float + 4 * i, bad);
        EXPECT_TRUE(RecordHasNonFiniteFloat(record.data(), record.size()));
        CGameMessageBlock block;
        block.Init(0);
        block.sender_id = 2;
        block.AppendRecordBytes(record.size(), record.data());
        EXPECT_EQ(GateGameMessageBlock(block, network).record_count, 0);
      }
    }
  }
}

TEST_F(GameMessageKindsTest, TheFireOrderCarriesTheRequestByIds) {
  CAISoldier& shooter = NewSoldier();
  CAISoldier& target = NewSoldier();
  CCore station(77, &shooter);
  // The record carries the station as its core id 77. The core has to be with the spawn manager
  // for the apply to turn the id back into a pointer.
  CSpawnManager::Get().AddCore(&station);
  FireOrderRequest request;
  request.suppress = 1;
  request.unit = shooter.GetUnit();
  request.station_core = &station;
  request.targets[0].unit = target.GetUnit();
  request.targets[0].position = Vector3{1, 2, 3};
  request.targets[4].word = 9;
  request.buddy = 1;
  request.suppress_marking = 1;
  SendGameMessage2(request);
  std::vector<uint8_t> record = TakeOutgoing();
  ASSERT_EQ(record.size(), 186u);
  EXPECT_EQ(wire::GetI32(&record[1]), 1);
  // Two ways of saying none in one record: a missing team actor is sent as kNoNetworkId, a target
  // without a unit as 0. The apply turns the first into the team handle 0.
  EXPECT_EQ(wire::GetU32(&record[9]), kNoNetworkId);  // no team actor
  EXPECT_EQ(wire::GetU32(&record[13]), Id(shooter));
  EXPECT_EQ(wire::GetU32(&record[17]), 77u);
  EXPECT_EQ(wire::GetU32(&record[21]), 1u);
  EXPECT_EQ(wire::GetU32(&record[26]), Id(target));
  EXPECT_EQ(wire::GetU32(&record[26 + 32]), 0u);  // no unit
  // Targets take 32 bytes each from byte 26, with their word at offset 28. The fifth one's word is
  // at 26 + 128 + 28 = 182 and ends the 186-byte record.
  EXPECT_EQ(wire::GetU32(&record[26 + 4 * 32 + 28]), 9u);
  Apply({record});
  const auto* message = Last<FireOrderMessage>(FireOrderMessageType());
  ASSERT_NE(message, nullptr);
  EXPECT_EQ(message->request.unit, shooter.GetUnit());
  EXPECT_EQ(message->request.station_core, &station);
  EXPECT_EQ(message->request.targets[0].unit, target.GetUnit());
  EXPECT_EQ(message->request.targets[0].position.z, 3.0f);
  EXPECT_EQ(message->request.team_handle, 0u);
  EXPECT_EQ(message->request.buddy, 1);
  EXPECT_EQ(message->request.suppress_marking, 1);
}

TEST_F(GameMessageKindsTest, ASkippedRecordIsPassedOverAndAnUnknownKindEndsTheBlock) {
  // Kind 3 then kind 5: the take-cover order is applied.
  std::vector<uint8_t> cover = Record(kMsgTeamTakeCover);
  Put32(cover, 1, kAlpha);
  const uint32_t before = Received(TeamTakeCoverMessageType());
  // Kind 3 has a size of 46 and no effect, so the walk can step over it to the order behind it.
  Apply({Record(kMsgSkipped3), cover});
  EXPECT_EQ(Received(TeamTakeCoverMessageType()), before + 1);
  // A block whose first record has kind 17 applies none of its records.
  std::vector<uint8_t> not_a_kind(9, 0);
  // Built by hand, because kind 17 has no size and Record would give an empty vector. Without a
  // size the start of the next record is unknown, so the valid order behind it is not applied
  // either.
  not_a_kind[0] = 17;
  CGameMessageBlock block;
  block.Init(0);
  block.AppendRecordBytes(not_a_kind.size(), not_a_kind.data());
  block.AppendRecordBytes(cover.size(), cover.data());
  // Goes straight to the apply without the gate, so it is the apply's own walk that has to stop
  // here.
  ApplyGameMessageBlock(CNetGameMessages::Get(), block);
  EXPECT_EQ(Received(TeamTakeCoverMessageType()), before + 1);
  // A count of records the Length does not hold stops at the Length.
  CGameMessageBlock short_block;
  short_block.Init(0);
  short_block.AppendRecordBytes(cover.size(), cover.data());
  // The length of 9 holds one record. It is applied once, and the walk ends there instead of
  // reading on for the other 199.
  short_block.record_count = 200;
  ApplyGameMessageBlock(CNetGameMessages::Get(), short_block);
  EXPECT_EQ(Received(TeamTakeCoverMessageType()), before + 2);
}

TEST_F(GameMessageKindsTest, PlayersRemovedAreRemovedInTheOrderListedAndAnOverlongCountIsDropped) {
  // A reference to the player manager's own list: the apply appends to it, and the test empties it
  // before and after.
  std::vector<uint32_t>& removed = CPlayerManager::Get().removed_players;
  removed.clear();
  const uint32_t ids[3] = {5, 6, 7};
  // The record has room for eight ids in bytes 1 to 32 and the count behind them at 33. Three ids
  // leave the other five places zero.
  SendGameMessage39(3, ids);
  std::vector<uint8_t> record = TakeOutgoing();
  const uint8_t expected[37] = {39, 5, 0, 0, 0, 6, 0, 0, 0, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                0,  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0};
  ASSERT_EQ(record.size(), 37u);
  EXPECT_EQ(std::memcmp(record.data(), expected, 37), 0);
  Apply({record});
  EXPECT_EQ(removed, (std::vector<uint32_t>{5, 6, 7}));
  // A count of 9 is more than the eight places, so the record is dropped whole, without removing
  // even the ids it does hold.
  Put32(record, 33, 9);
  Apply({record});
  EXPECT_EQ(removed.size(), 3u);
  removed.clear();
}

TEST_F(GameMessageKindsTest, TheHUDsUnitMessagesReachTheHUDController) {
  CAISoldier& soldier = NewSoldier();
  CHUDController& hud = CHUDController::Get();
  // The HUD controller and the cursor are shared by the whole process, so the test compares
  // against the counts it starts with.
  const uint32_t clips = hud.clip_requests, signals = hud.unit_signals, reports = hud.unit_reports;
  const uint32_t talks = CCommandCursor::Get().talk_requests;
  // All four kinds name their actor at byte 1. The talk request ends at the command cursor, the
  // other three at the HUD controller.
  for (uint8_t kind : {kMsgTalkToTarget, kMsgSoldierClip, kMsgUnitSignal, kMsgUnitReport}) {
    std::vector<uint8_t> record = Record(kind);
    Put32(record, 1, Id(soldier));
    Apply({record});
  }
  EXPECT_EQ(CCommandCursor::Get().talk_requests, talks + 1);
  EXPECT_EQ(hud.clip_requests, clips + 1);
  EXPECT_EQ(hud.unit_signals, signals + 1);
  EXPECT_EQ(hud.unit_reports, reports + 1);
  EXPECT_EQ(hud.last_reported_actor, &soldier);
  // A unit report of an unknown actor still reaches the HUD, without actor.
  std::vector<uint8_t> report = Record(kMsgUnitReport);
  Put32(report, 1, 999);
  Apply({report});
  EXPECT_EQ(hud.unit_reports, reports + 2);
  EXPECT_EQ(hud.last_reported_actor, nullptr);
  // The team report names the actor's handle (0 when the table has none).
  SendGameMessage15(&soldier, 0x7903DF66u);
  Apply({TakeOutgoing()});
  EXPECT_EQ(hud.last_team_report_key, 0x7903DF66u);
  EXPECT_EQ(hud.last_team_report_handle, 0u);
}

TEST_F(GameMessageKindsTest, ScriptCinematicAndReportKindsCallTheirOwners) {
  constexpr uint32_t kDoor = CrcStringConst("door_open");
  CTrigger door = CManualTrigger::Create(true, false, kDoor);
  // A report whose use sets its trigger.
  constexpr uint32_t kReportText = CrcStringConst("report_gate");
  constexpr uint32_t kReportUsed = CrcStringConst("report_gate_used");
  CTrigger report_used = CManualTrigger::Create(true, false, kReportUsed);
  // AddReport answers the report's id, and this id is what the record of kind 27 carries. The
  // trigger named by kReportUsed is how the test sees that the report was used.
  const uint32_t report = CReportList::Get().AddReport(nullptr, kReportText, kReportUsed, false, {}, ReportOrder{}, 0);
  // A report with a cinematic waits to be played (entity 4 has no core, so
  // the cinematic is skipped).
  constexpr uint32_t kAnnounced = CrcStringConst("report_announced");
  const uint32_t announced =
      CReportList::Get().AddReport(nullptr, kAnnounced, 0, false, {}, ReportOrder{}, CrcStringConst("radio_cine"));
  ASSERT_EQ(CReportList::Get().Reports().back().state, UnitReport::kNew);
  ClearStandInsNoted();
  SendGameMessage26(kDoor, true, 3);
  SendGameMessage27(report, 2);
  SendGameMessage28(announced, 4);
  SendGameMessage29(41);
  // Record 29 carries just the number 41. The cinematic has to be in the queue under this id by
  // the time the record is applied, not when it is sent.
  auto* queued = new CCinematic(new CCinematicRequest());
  queued->id = 41;
  CCinematicManager::Get().queued.PushBack(queued);
  const std::vector<uint8_t> bytes = TakeOutgoing();
  ASSERT_EQ(bytes.size(), 10u + 9 + 9 + 5);
  // Cuts the joined block into its records again: kind 26 takes 10 bytes, kinds 27 and 28 take 9
  // each and kind 29 takes 5, so the cuts lie at 10, 19 and 28.
  auto part = [&bytes](size_t from, size_t to) {
    return std::vector<uint8_t>(bytes.begin() + static_cast<long>(from),
                                bytes.begin() + static_cast<long>(to));
  };
  Apply({part(0, 10), part(10, 19), part(19, 28), part(28, 33)});
  bool value = false;
  ASSERT_TRUE(CManualTrigger::GetValueByName(kDoor, value));
  EXPECT_TRUE(value);  // the manual trigger the script event names is set
  bool used = false;
  ASSERT_TRUE(CManualTrigger::GetValueByName(kReportUsed, used));
  EXPECT_TRUE(used);  // kind 27 applied the report: its trigger is set
  // The used report is still in the list until it is removed here, which leaves the announced one
  // at index 0 for the check below.
  EXPECT_TRUE(CReportList::Get().RemoveReport(kReportText));
  // Kind 28 played the announced report.
  ASSERT_EQ(CReportList::Get().Reports().size(), 1u);
  EXPECT_EQ(CReportList::Get().Reports()[0].state, UnitReport::kPlayed);
  EXPECT_TRUE(CReportList::Get().RemoveReport(kAnnounced));
  // The queued cinematic 41 plays.
  EXPECT_NE(CCinematicManager::Get().FindRunningEvent(41), nullptr);
  if (CCinematicEvent* started = CCinematicManager::Get().FindRunningEvent(41)) {
    // The test deletes the event itself, so it first takes it off the running list, which would
    // otherwise keep a pointer to a deleted object.
    CCinematicManager::Get().RemoveRunningEvent(started);
    started->leaves_record = false;
    delete started;
  }
}

TEST_F(GameMessageKindsTest, AVehicleMoveIntoANoGoAreaIsRefusedOnceAndQueuesNoPath) {
  UnitEventProbe probe;
  TestVehicleActor team_actor;
  team_actor.name_hash = kAlpha;
  TestVehicleActor vehicle;
  // The team's name hash is what the refusal event reports as word0, so the vehicle needs a team
  // actor that answers kAlpha.
  vehicle.team = &team_actor;
  CGameObject hull;
  vehicle.SetUnit(&hull);
  vehicle.Init(0);
  CVehicleScript script;
  // The order names the core by its id 31, and through the core the apply reaches both the vehicle
  // actor and the script.
  CCore core(31, &vehicle);
  core.control_kind = 3;
  core.script = &script;
  CSpawnManager::Get().AddCore(&core);
  CursorArea area;
  // The box spans 0 to 10 in x and z and -1 to 1 in height: the destination (5, 0, 5) lies inside
  // it and (50, 0, 5) outside.
  area.min = Vector3{0, -1, 0};
  area.max = Vector3{10, 1, 10};
  area.cinematic_hash = 0xC1;
  area.event_flag = 1;
  area.value = 0x55;
  CCommandCursor::Get().AddTemporaryNoGo(area);

  SendGameMessage34(Vector3{5, 0, 5}, 31);
  const std::vector<uint8_t> into_area = TakeOutgoing();
  Apply({into_area});
  ASSERT_EQ(probe.events.size(), 1u);
  // The event tells the team in word0 and passes on the area's own values: the cinematic hash in
  // word3, the event flag in byte4 and the value in word5.
  EXPECT_EQ(probe.events[0].word0, kAlpha);
  EXPECT_EQ(probe.events[0].word1, 0xFFFFFFFFu);
  EXPECT_EQ(probe.events[0].byte2, 1);
  EXPECT_EQ(probe.events[0].word3, 0xC1u);
  EXPECT_EQ(probe.events[0].byte4, 1);
  EXPECT_EQ(probe.events[0].word5, 0x55u);
  // A refused move leaves the vehicle as it was: it gets no path action and its script is not
  // asked to stop.
  EXPECT_EQ(vehicle.FindVehiclePathAction(), nullptr);
  EXPECT_EQ(script.stop_requests, 0u);

  // Outside the area the vehicle takes a path to the destination, under the
  // player's control.
  SendGameMessage34(Vector3{50, 0, 5}, 31);
  Apply({TakeOutgoing()});
  EXPECT_EQ(probe.events.size(), 1u);
  EXPECT_NE(vehicle.FindVehiclePathAction(), nullptr);
  // The accepted move first brings the vehicle to a snapped stop and then gives it the path, and
  // it hands the vehicle to the player's control.
  EXPECT_EQ(script.stop_requests, 1u);
  EXPECT_TRUE(script.last_stop_snapped);
  EXPECT_EQ(script.player_control, 1u);

  // A core without a vehicle actor: nothing.
  CCore plain(32, nullptr);
  CSpawnManager::Get().AddCore(&plain);
  // The destination is inside the no-go area again, yet no second event comes: without a vehicle
  // actor the order ends before any refusal is told.
  SendGameMessage34(Vector3{5, 0, 5}, 32);
  Apply({TakeOutgoing()});
  EXPECT_EQ(probe.events.size(), 1u);
  // The hull is declared after the vehicle and so is destroyed before it. Actions and unit are let
  // go here, so the vehicle does not keep a pointer to a dead object.
  vehicle.CancelActions(false, nullptr, false, 0, 1);
  vehicle.SetUnit(nullptr);
}

TEST_F(GameMessageKindsTest, AVehicleFiresAlongItsDirectionWithTheModeOfItsFlags) {
  CAIVehicle vehicle;
  CGameObject hull;
  vehicle.SetUnit(&hull);
  CVehicleScript script;
  script.SetActor(&vehicle);
  CCore core(40, &vehicle);
  core.control_kind = 3;
  core.script = &script;
  CSpawnManager::Get().AddCore(&core);
  // Pairs of the mode sent and the flag byte expected: mode 0 gives 1, mode 1 gives 0 and mode 2
  // gives 2. The flags are the record's last byte, 33, and the fire request below must show the
  // mode again.
  for (const auto& [mode, flags] : {std::pair<uint32_t, uint8_t>{0, 1}, {1, 0}, {2, 2}}) {
    SendGameMessage35(Vector3{0, 0, 1}, mode, Vector3{1, 2, 3}, 40, 0.25f);
    std::vector<uint8_t> record = TakeOutgoing();
    ASSERT_EQ(record.size(), 34u);
    EXPECT_EQ(record[33], flags);
    EXPECT_EQ(wire::GetF32(&record[29]), 0.25f);
    Apply({record});
    // The order's point (origin + 200 x direction, nothing in the way) is
    // fired at through the vehicle script: the weapon of the mode, the
    // order's value as the fire cone, aimed along the script's 100 m ray
    // from the raised hull.
    const auto* fire = static_cast<const CAIVehiclePointFireAction*>(vehicle.FindVehicleFireAction());
    ASSERT_NE(fire, nullptr) << mode;
    EXPECT_EQ(fire->GetRequest().value1, mode);
    EXPECT_NEAR(fire->GetRequest().aim_point.z, 100.0f, 0.01f);
    EXPECT_TRUE(fire->GetRequest().float5_given);
    EXPECT_EQ(fire->GetRequest().float5, 0.25f);
    EXPECT_EQ(fire->GetRequest().flag1, mode == 1);
    EXPECT_FALSE(script.last_stop_snapped);
  }
  EXPECT_EQ(script.fire_requests, 3u);
  SendGameMessage36(40);
  // The three fire orders each asked the script for a stop that was not snapped; the stop order
  // adds the fourth, and this one is snapped.
  Apply({TakeOutgoing()});
  EXPECT_EQ(script.stop_requests, 4u);
  EXPECT_TRUE(script.last_stop_snapped);
  vehicle.CancelActions(false, nullptr, false, 0, 1);
  vehicle.SetUnit(nullptr);
}

TEST_F(GameMessageKindsTest, ControlledUnitAndRespawnKindsFindTheirCores) {
  CSoldierScript previous_script;
  CSoldierScript next_script;
  CCore previous(3, nullptr);
  // Kind 1 marks a core whose script takes the change of player control. The two cores differ in
  // this field, so the one order shows both outcomes.
  previous.control_kind = 1;
  previous.script = &previous_script;
  CCore next(4, nullptr);
  next.control_kind = 3;  // a vehicle's script takes no player-control change here
  next.script = &next_script;
  CSpawnManager::Get().AddCore(&previous);
  CSpawnManager::Get().AddCore(&next);
  SendGameMessage32(&previous, &next, 0, 1);
  Apply({TakeOutgoing()});
  // The previous core loses the player's control in a single change, while the next one's script
  // is left alone because of its control kind 3.
  EXPECT_EQ(previous_script.control_changes, 1u);
  EXPECT_EQ(previous_script.player_control, 0u);
  EXPECT_EQ(next_script.control_changes, 0u);

  // A spawn request names the encounter, a member core, one of its nodes
  // and a path point; the member's spawn is charged to the encounter.
  CSpawnEncounterParams params;
  // The pool of 3 is the measure for this part of the test: a granted spawn takes one from it, and
  // a refused request leaves it at 3.
  params.name = 0x600D;
  params.max_value = 2;
  params.pool = 3;
  params.nodes = {0x40DE};
  CSpawnEncounter* encounter = CSpawnManager::Get().CreateEncounter(params);
  CCore member(5, nullptr);
  member.control_kind = 2;
  CSpawnManager::Get().AddCore(&member);
  encounter->members = {&member};
  CSpawnManager::Get().ActivateEncounter(0x600D);
  CWaypointPath path;
  path.waypoints.resize(2);
  CSpawnNode node{0x40DE};
  node.path = &path;
  // Three requests of 17 bytes go into one block and are cut apart at 17 and 34 below. The point 8
  // lies beyond the path's two waypoints, and the spawn is granted all the same.
  SendGameMessage33(0x600D, 5, 0x40DE, 8);
  SendGameMessage33(0x600D, 5, 0xBAD, 8);  // no such node
  SendGameMessage33(0x600D, 3, 0x40DE, 8);  // not a member
  const std::vector<uint8_t> bytes = TakeOutgoing();
  Apply({std::vector<uint8_t>(bytes.begin(), bytes.begin() + 17)});
  EXPECT_EQ(encounter->pool, 3);  // the node is not registered yet
  // From here on the node can be found. The two other requests are still refused, one for its
  // unknown node and one because core 3 is no member, and then the first request is repeated and
  // succeeds.
  CSpawnManager::Get().spawn_nodes.push_back(&node);
  Apply({std::vector<uint8_t>(bytes.begin() + 17, bytes.begin() + 34),
         std::vector<uint8_t>(bytes.begin() + 34, bytes.end())});
  EXPECT_EQ(encounter->pool, 3);
  Apply({std::vector<uint8_t>(bytes.begin(), bytes.begin() + 17)});
  EXPECT_EQ(encounter->pool, 2);
  EXPECT_EQ(member.spawning_encounter, 0x600Du);
  // The member is a local object, so it is taken out of the spawn manager before it is destroyed.
  CSpawnManager::Get().RemoveCore(&member);
}

TEST_F(GameMessageKindsTest, ASpawnRequestIsSeventeenLittleEndianBytes) {
  // Kind 33 is 0x21. The four words follow at 1, 5, 9 and 13: the encounter, the core, the node
  // and the path point.
  SendGameMessage33(0x11223344u, 5, 0xAABBCCDDu, 0xFFFFFFFFu);
  EXPECT_EQ(TakeOutgoing(), (std::vector<uint8_t>{0x21, 0x44, 0x33, 0x22, 0x11, 0x05, 0x00, 0x00, 0x00, 0xDD, 0xCC,
                                                  0xBB, 0xAA, 0xFF, 0xFF, 0xFF, 0xFF}));
}

// Every console checks an applied spawn request against its sender: the
// node must take the sender's faction, the group must be one of the
// sender's slots and ready (tickets left). A refused request changes
// nothing, whoever sent it.
TEST_F(GameMessageKindsTest, ASpawnRequestIsAppliedOnlyForItsSendersFactionGroupAndTickets) {
  constexpr uint32_t kAllies = CrcStringConst("Allies"), kAxis = CrcStringConst("Axis");
  CFactionManager::Get().Reset();
  CPlayerManager::Get().Reset();
  CFactionSlot* allies_slot = CFactionManager::Get().CreateSlot(0x51, CList<uint32_t>{}, true, false, 0, 0, 2);
  CFactionSlot* axis_slot = CFactionManager::Get().CreateSlot(0x52, CList<uint32_t>{}, true, false, 0, 0, 2);
  auto player = [](int32_t id, uint32_t faction, CFactionSlot* slot) {
    auto* record = new CPlayerRecord(CPlayerRecord::Blank{});
    record->player_id = id;
    // The faction and the slot are what a request is judged by: the faction against the node's
    // owner, the slot against the one that holds the group.
    record->faction = faction;
    record->slots.push_back(slot);
    CPlayerManager::Get().records.push_back(record);
  };
  player(1, kAllies, allies_slot);
  player(2, kAxis, axis_slot);
  CSpawnEncounterParams params;
  params.name = 0x600D;
  params.max_value = 4;
  params.pool = 3;
  params.nodes = {0x40DE};
  CSpawnEncounter* group = CSpawnManager::Get().CreateEncounter(params);
  // Group, member and node all belong to the Allies, so player 1 meets each condition and player 2
  // none of them.
  group->slot = allies_slot;
  CCore member(5, nullptr);
  member.control_kind = 2;
  member.faction = kAllies;
  CSpawnManager::Get().AddCore(&member);
  group->members = {&member};
  CSpawnManager::Get().ActivateEncounter(0x600D);
  CWaypointPath path;
  path.waypoints.resize(2);
  CSpawnNode node{0x40DE};
  node.path = &path;
  node.owner_faction = kAllies;
  CSpawnManager::Get().spawn_nodes.push_back(&node);
  SendGameMessage33(0x600D, 5, 0x40DE, 0xFFFFFFFFu);
  const std::vector<uint8_t> request = TakeOutgoing();
  GameMessageApplyContext network;
  network.network_game = true;
  network.host_id = 1;
  struct Case {
    const char* what;
    uint32_t sender;
    int32_t tickets;
    int32_t pool_after;
  } cases[] = {
      {"the other faction's player", 2, 2, 3},
      {"no player of the session", 7, 2, 3},
      {"no tickets left", 1, 0, 3},
      {"the sender's own group and node", 1, 2, 2},
  };
  // The refused cases come first and must leave the pool at 3. The granted one is last, because it
  // takes the pool to 2 and marks the member as spawning.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The ticket count is set anew for each case, as all of them share the one slot. With 0
    // tickets even the group's own player is refused.
    allies_slot->SetTickets(c.tickets);
    // The bytes of the request are the same in each case; the sender and the tickets alone decide.
    Apply({request}, network, c.sender);
    EXPECT_EQ(group->pool, c.pool_after);
    EXPECT_EQ(member.spawning_encounter, c.pool_after == 3 ? 0u : 0x600Du);
  }
  CSpawnManager::Get().RemoveCore(&member);
  CPlayerManager::Get().Reset();
  CFactionManager::Get().Reset();
}

TEST_F(GameMessageKindsTest, TheApplyGateOfANetworkGameKeepsWhatEveryConsoleKeeps) {
  GameMessageApplyContext network;
  network.network_game = true;
  network.host_id = 1;
  std::vector<uint32_t>& removed = CPlayerManager::Get().removed_players;
  removed.clear();
  uint8_t players[37];
  const uint32_t ids[1] = {4};
  // The record is built directly, without the session's outgoing block. The same bytes are then
  // applied twice, and only the sender changes: member 2 is refused and host 1 is obeyed.
  BuildPlayersRemovedRecord(1, ids, players);
  const std::vector<uint8_t> remove(players, players + 37);
  Apply({remove}, network, 2);  // a member's block: refused
  EXPECT_TRUE(removed.empty());
  Apply({remove}, network, 1);  // the host's block
  EXPECT_EQ(removed, (std::vector<uint32_t>{4}));
  removed.clear();

  // The member takes part; nobody holds a slot, so it commands every team.
  CPlayerManager::Get().Reset();
  auto* member = new CPlayerRecord(CPlayerRecord::Blank{});
  // The sender needs a player record of its own, or the gate would refuse its team orders together
  // with the rest.
  member->player_id = 2;
  CPlayerManager::Get().records.push_back(member);
  std::vector<uint8_t> cover = Record(kMsgTeamTakeCover);
  std::vector<uint8_t> face = Record(kMsgTeamFace);
  // The face order is for the same team as the take-cover order, so the value that is no number
  // sets it apart.
  PutF(face, 9, std::numeric_limits<float>::quiet_NaN());
  std::vector<uint8_t> event = Record(kMsgScriptEvent);
  CGameMessageBlock block;
  block.Init(0);
  block.sender_id = 2;
  // The one record that stays is put last. The gated block must have closed the gap: the
  // take-cover order starts at byte 0 and the length is its 9 bytes.
  for (const auto* record : {&face, &event, &cover}) block.AppendRecordBytes(record->size(), record->data());
  CGameMessageBlock gated = GateGameMessageBlock(block, network);
  ASSERT_EQ(gated.record_count, 1);
  EXPECT_EQ(gated.length, 9);
  EXPECT_EQ(gated.payload[0], kMsgTeamTakeCover);
  // A local game keeps them all.
  EXPECT_EQ(GateGameMessageBlock(block, GameMessageApplyContext{}).record_count, 3);
  CPlayerManager::Get().Reset();
}

TEST_F(GameMessageKindsTest, TheApplyGateKeepsATeamOrderOnlyFromThePlayerWhoseSlotHoldsTheTeam) {
  constexpr uint32_t kAlpha = CrcStringConst("Alpha"), kGarrison = CrcStringConst("Garrison");
  CFactionManager::Get().Reset();
  CPlayerManager::Get().Reset();
  auto groups = [](uint32_t group) {
    CList<uint32_t> list;
    list.PushBack(group);
    return list;
  };
  // Each slot holds one team, Alpha for the Allies and Garrison for the Axis; the gate looks up
  // the ordered team among the sender's slots.
  CFactionSlot* allies = CFactionManager::Get().CreateSlot(0x51, groups(kAlpha), true, false, 0, 0, 2);
  CFactionSlot* axis = CFactionManager::Get().CreateSlot(0x52, groups(kGarrison), true, false, 0, 0, 2);
  auto player = [](int32_t id, CFactionSlot* slot, uint8_t spectator, uint8_t active) {
    auto* record = new CPlayerRecord(CPlayerRecord::Blank{});
    record->player_id = id;
    if (slot != nullptr) record->slots.push_back(slot);
    record->spectator = spectator;
    record->active = active;
    CPlayerManager::Get().records.push_back(record);
  };
  // Player 4 has the same slot as player 1 but is no longer active, and player 3 watches without a
  // slot. This separates holding a team from being allowed to order it.
  player(1, allies, 0, 1);
  player(2, axis, 0, 1);
  player(3, nullptr, 1, 1);  // watching
  player(4, allies, 0, 0);   // left the match
  GameMessageApplyContext network;
  network.network_game = true;
  network.host_id = 1;
  struct Case {
    uint32_t sender;
    uint32_t team;
    int kept;
  } cases[] = {{1, kAlpha, 1}, {2, kAlpha, 0}, {2, kGarrison, 1}, {1, kGarrison, 0},
               {3, kAlpha, 0}, {4, kAlpha, 0}, {9, kAlpha, 0}};
  // Players 1 and 2 keep the orders for their own team and lose those for the other's. The watcher
  // 3, the inactive 4 and the unknown 9 lose theirs, although 4 still has the slot with Alpha.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "player " << c.sender << " orders " << std::hex << c.team);
    std::vector<uint8_t> cover = Record(kMsgTeamTakeCover);
    Put32(cover, 1, c.team);
    CGameMessageBlock block;
    block.Init(0);
    block.sender_id = c.sender;
    block.AppendRecordBytes(cover.size(), cover.data());
    EXPECT_EQ(GateGameMessageBlock(block, network).record_count, c.kept);
    // Outside a session nothing is gated.
    EXPECT_EQ(GateGameMessageBlock(block, GameMessageApplyContext{}).record_count, 1);
  }
  // Both managers outlive the test, so the players and slots made here are cleared away before the
  // next one.
  CPlayerManager::Get().Reset();
  CFactionManager::Get().Reset();
}

TEST_F(GameMessageKindsTest, TheSmallSendersWriteTheirKindSizeAndFields) {
  CAISoldier& soldier = NewSoldier();
  const uint32_t id = Id(soldier);
  struct Case {
    uint8_t kind;
    // A plain function pointer takes only lambdas that capture nothing, which is why the soldier
    // is handed in as an argument.
    void (*send)(CAISoldier&);
    size_t word_offset;  // a u32 field checked against `word`
    uint32_t word;       // kNoNetworkId + 1: the soldier's id
  };
  // The soldier's network id is known only at run time, so the table writes 0 in its place and the
  // check below puts in the real id.
  constexpr uint32_t kSoldierId = 0;
  const Case cases[] = {
      {kMsgTeamTakeCover, [](CAISoldier&) { SendGameMessage5(kAlpha, 1); }, 1, kAlpha},
      {kMsgPing,
       [](CAISoldier& s) {
         SendGameMessage7(&s, 9, Vector3{1, 2, 3});
       },
       1, kSoldierId},
      {kMsgTeamFace,
       [](CAISoldier&) {
         SendGameMessage9(kAlpha, Vector3{0, 0, 1});
       },
       1, kAlpha},
      {kMsgTeamStopCinematic,
       [](CAISoldier&) {
         SendGameMessage10(kAlpha, Vector3{0, 0, 1});
       },
       1, kAlpha},
      {kMsgTalkToTarget, [](CAISoldier& s) { SendGameMessage11(&s); }, 1, kSoldierId},
      {kMsgSoldierClip, [](CAISoldier& s) { SendGameMessage12(&s); }, 1, kSoldierId},
      {kMsgUnitSignal, [](CAISoldier& s) { SendGameMessage13(&s); }, 1, kSoldierId},
      {kMsgUnitReport, [](CAISoldier& s) { SendGameMessage14(&s); }, 1, kSoldierId},
      {kMsgMapActionStart, [](CAISoldier& s) { SendGameMessage20(&s); }, 1, kSoldierId},
      {kMsgMapActionStop, [](CAISoldier& s) { SendGameMessage21(&s); }, 1, kSoldierId},
      {kMsgRevive, [](CAISoldier&) { SendGameMessage22(77); }, 1, 77},
      {kMsgTeamHealth,
       [](CAISoldier&) {
         SendGameMessage23(5, Vector3{1, 2, 3}, Vector3{4, 5, 6});
       },
       1, 5},
      {kMsgForceReload, [](CAISoldier&) { SendGameMessage25(3); }, 1, 3},
      {kMsgGameCommand, [](CAISoldier&) { SendGameMessage31(6); }, 1, 6},
      {kMsgVehicleStop, [](CAISoldier&) { SendGameMessage36(12); }, 1, 12},
      {kMsgGrenadeAim,
       [](CAISoldier& s) {
         SendGameMessage38(s.GetUnit(), Vector3{1, 0, 0});
       },
       1, kSoldierId},
  };
  for (const Case& c : cases) {
    c.send(soldier);
    const std::vector<uint8_t> r = TakeOutgoing();
    // Stops the test on a wrong size, as the checks after it index into the record.
    ASSERT_EQ(r.size(), RecordSizeOfKind(c.kind)) << GameMessageKindName(c.kind);
    EXPECT_EQ(r[0], c.kind);
    EXPECT_EQ(wire::GetU32(&r[c.word_offset]), c.word == kSoldierId ? id : c.word)
        << GameMessageKindName(c.kind);
  }
  // An actor without a network id is sent as 0xFFFFFFFF.
  SendGameMessage11(nullptr);
  // The vector is a temporary that lives to the end of the full expression, long enough for GetU32
  // to read the value out of it.
  EXPECT_EQ(wire::GetU32(&TakeOutgoing()[1]), kNoNetworkId);
}

TEST_F(GameMessageKindsTest, SendersOfEveryOtherKindWriteTheirLayouts) {
  CAISoldier& soldier = NewSoldier();
  const uint32_t id = Id(soldier);
  FireCone cone;
  cone.origin = Vector3{1, 2, 3};
  cone.cos_half_angle = 0.95f;
  // The record is the kind, the actor's id and ten floats: the origin starts at byte 5 and the
  // cosine is the tenth float, at 5 + 36 = 41.
  SendGameMessage19(&soldier, cone);
  std::vector<uint8_t> r = TakeOutgoing();
  ASSERT_EQ(r.size(), 45u);
  EXPECT_EQ(wire::GetU32(&r[1]), id);
  EXPECT_EQ(wire::GetF32(&r[5]), 1.0f);
  EXPECT_EQ(wire::GetF32(&r[41]), 0.95f);
  Apply({r});
  const auto* smart = Last<SmartFireMessage>(SmartFireMessageType());
  ASSERT_NE(smart, nullptr);
  EXPECT_EQ(smart->form, 1u);
  // The message lays the cone out more widely than the record: the cosine moves from the tenth
  // float to words[12], and words[3] holds a 1.
  EXPECT_EQ(smart->words[0], 1.0f);
  EXPECT_EQ(smart->words[3], 1.0f);
  EXPECT_EQ(smart->words[12], 0.95f);

  SendGameMessage30(Vector3{1, 1, 1}, Vector3{0, 0, 1}, &soldier, 2, 0.5f, 0.75f);
  r = TakeOutgoing();
  ASSERT_EQ(r.size(), 41u);
  // Two vectors take bytes 1 to 24, so the soldier's id is at 25. The weapon word and two floats
  // follow at 29, 33 and 37.
  EXPECT_EQ(wire::GetU32(&r[25]), id);
  EXPECT_EQ(wire::GetU32(&r[29]), 2u);
  EXPECT_EQ(wire::GetF32(&r[37]), 0.75f);

  Vector3 destination{4, 0, 4};
  SendGameMessage37(soldier.GetUnit(), true, &destination);
  r = TakeOutgoing();
  ASSERT_EQ(r.size(), 19u);
  EXPECT_EQ(wire::GetU32(&r[1]), id);
  EXPECT_EQ(r[5], 1);
  // Byte 6 tells whether a destination is given. Its three floats start at 7, so z is at 15 and
  // the record ends at 19.
  EXPECT_EQ(r[6], 1);
  EXPECT_EQ(wire::GetF32(&r[15]), 4.0f);
  CGameObject no_soldier;
  // A unit that is no soldier is sent as kNoNetworkId, and a null destination just clears byte 6;
  // the record keeps its full size.
  SendGameMessage37(&no_soldier, false, nullptr);
  r = TakeOutgoing();
  EXPECT_EQ(wire::GetU32(&r[1]), kNoNetworkId);
  EXPECT_EQ(r[6], 0);

  SendGameMessage6(kAlpha, 1, nullptr);
  r = TakeOutgoing();
  ASSERT_EQ(r.size(), 13u);
  // This kind sends a missing actor as 0, unlike the kinds above that send kNoNetworkId. The
  // receiving side must know which of the two a kind uses.
  EXPECT_EQ(wire::GetU32(&r[9]), 0u);  // none is 0
  SendGameMessage24(kAlpha, true);
  r = TakeOutgoing();
  ASSERT_EQ(r.size(), 6u);
  EXPECT_EQ(r[5], 1);
  const uint32_t words[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  // After the kind and a first word the ten words start at byte 5. The last of them is at 5 + 36 =
  // 41, and the flag closes the record at 45.
  SendGameMessage3(0xAB, words, true);
  r = TakeOutgoing();
  ASSERT_EQ(r.size(), 46u);
  EXPECT_EQ(wire::GetU32(&r[41]), 10u);
  EXPECT_EQ(r[45], 1);
  SendGameMessage40(Vector3{1, 2, 3}, 5, nullptr);
  r = TakeOutgoing();
  ASSERT_EQ(r.size(), 21u);
  EXPECT_EQ(wire::GetU32(&r[13]), 5u);
  // Here, too, a missing actor is 0: the vector takes bytes 1 to 12, the word is at 13 and the
  // actor at 17.
  EXPECT_EQ(wire::GetU32(&r[17]), 0u);
}

}  // namespace
