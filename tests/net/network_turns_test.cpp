// The lockstep of a network game: two or three consoles, each with its own
// session on a loopback network in this process, exchange their blocks over
// a fabric that loses, duplicates and reorders datagrams, and must apply the
// same blocks at the same turns.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "app/game_status.h"
#include "core/messages/init_message_dispatcher.h"
#include "core/serial/bit_buffer.h"
#include "core/time/clock.h"
#include "hud/hud_text_frame.h"
#include "net/game_message_kinds.h"
#include "net/game_messages.h"
#include "net/net_session.h"
#include "net/wire_bytes.h"
#include "platform/clock/clock.h"
#include "platform/network/loopback_network.h"
#include "shell/player_records.h"
#include "shell/shell_services.h"
#include "ui/ui_manager.h"

namespace {

using platform::LoopbackConditions;
using platform::LoopbackFabric;
using platform::LoopbackHost;
using platform::MakeAddress;

platform::NetAddress4 AddressOf(int player) {
  return MakeAddress(10, 0, 0, static_cast<uint8_t>(player + 1));
}

// One applied block as a recording keeps it.
struct RecordedBlock {
  uint32_t due_turn = 0;
  std::vector<uint8_t> payload;
  bool operator==(const RecordedBlock& other) const {
    return due_turn == other.due_turn && payload == other.payload;
  }
};

struct Console {
  Console(LoopbackFabric& fabric, int index, int players) : host(fabric, AddressOf(index)), session(&host) {
    EXPECT_TRUE(session.StartNetwork());
    for (int p = 0; p < players; ++p) {
      NetPlayerSlot slot;
      slot.address = AddressOf(p);
      session.slots.AddPlayer(slot, p == index);
    }
    session.slots.host_index = 0;
    session.slots.slots[0].flags |= kSlotHost;
    session.mode = CNetSession::kModeInSession;
    session.ResetGameMessageState();
  }
  uint32_t Turn() const { return TurnOfTime(ms); }
  void Order(uint32_t team) {
    uint8_t record[9] = {kMsgTeamTakeCover};
    wire::PutU32(record + 1, team);
    session.QueueGameMessage(record, sizeof record);
  }
  std::vector<RecordedBlock> Recorded() {
    std::vector<RecordedBlock> blocks;
    CBitBuffer in(record.Data(), (record.GetPosition() + 7) / 8, false);
    const uint32_t end = record.GetPosition();
    while (in.GetPosition() + 2 <= end) {
      CGameMessageBlock block;
      if (ReadGameMessageBlock(in, block) != BlockReadResult::kBlock) break;
      blocks.push_back({block.due_turn, std::vector<uint8_t>(block.payload, block.payload + block.length)});
    }
    return blocks;
  }

  LoopbackHost host;
  CNetSession session;
  uint32_t ms = 0;
  uint32_t held_frames = 0;
  // A console whose program stopped: it neither reads nor sends.
  bool stopped = false;
  CBitBuffer record{64 * 1024};
};

// Whether the console's apply queue holds a block of the player.
bool HoldsBlockOf(CNetSession& session, uint32_t player_id) {
  for (CGameMessageBlock* block = session.apply_queue.First(); block != nullptr; block = session.apply_queue.Next())
    if (block->sender_id == player_id) return true;
  return false;
}

// Whether a recorded block holds a record of the kind.
bool HoldsKind(const RecordedBlock& block, uint8_t kind) {
  return !block.payload.empty() && block.payload[0] == kind;
}

class NetworkTurnsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(InitMessageDispatcher());
    previous_clock_ = platform::SetClock(&clock_);
    CUIManager::Get().in_multiplayer = 1;
  }
  void TearDown() override {
    consoles_.clear();
    CPlayerManager::Get().DeleteAllPlayers();
    CUIManager::Get().in_multiplayer = 0;
    CGameStatus::Get().record_buffer = nullptr;
    CClock::GetGameClock().Init(0);
    platform::SetClock(previous_clock_);
  }
  void Build(int players, const LoopbackConditions& conditions) {
    fabric_ = std::make_unique<LoopbackFabric>(conditions);
    for (int i = 0; i < players; ++i) consoles_.push_back(std::make_unique<Console>(*fabric_, i, players));
    // The roster a level start makes from the session: one record a
    // player, no faction slot held, so every player commands every unit.
    CPlayerManager& roster = CPlayerManager::Get();
    roster.DeleteAllPlayers();
    for (int n = 0; n < players; ++n)
      if (const NetPlayerSlot* slot = consoles_[0]->session.slots.GetNthUsed(n))
        roster.records.push_back(new CPlayerRecord(*slot));
  }
  // One frame on every console, then 33 ms of real time. `orders` runs
  // before each console's step.
  template <class Orders>
  void Frame(Orders orders) {
    for (size_t i = 0; i < consoles_.size(); ++i) {
      Console& console = *consoles_[i];
      if (console.stopped) continue;
      CClock::GetGameClock().Init(console.ms);
      CGameStatus::Get().record_buffer = &console.record;
      orders(static_cast<int>(i), console);
      console.session.StepGameMessages();
      if (console.session.Update())
        ++console.held_frames;
      else
        console.ms += 33;
    }
    CGameStatus::Get().record_buffer = nullptr;
    clock_.AdvanceMs(33);
  }
  void Frame() {
    Frame([](int, Console&) {});
  }
  uint32_t SlowestTurn() const {
    uint32_t turn = 0xFFFFFFFFu;
    for (const auto& console : consoles_) turn = std::min(turn, console->Turn());
    return turn;
  }
  // The recorded blocks of a console due before `turn`.
  std::vector<RecordedBlock> RecordedBefore(Console& console, uint32_t turn) {
    std::vector<RecordedBlock> out;
    for (RecordedBlock& block : console.Recorded())
      if (block.due_turn < turn) out.push_back(std::move(block));
    return out;
  }
  // Plays `frames` frames in which console i orders its team 0x100 + i at
  // frames where frame % 13 == 3 * i, then frames without orders until
  // every console has reached `turn`.
  void PlayWithOrders(uint32_t frames, uint32_t turn) {
    for (uint32_t frame = 0; frame < frames; ++frame) {
      Frame([frame](int i, Console& console) {
        if (frame % 13 == static_cast<uint32_t>(3 * i)) console.Order(0x100u + static_cast<uint32_t>(i));
      });
    }
    for (int guard = 0; SlowestTurn() < turn && guard < 5000; ++guard) Frame();
  }

  platform::ManualClock clock_{1000};
  platform::IClock* previous_clock_ = nullptr;
  std::unique_ptr<LoopbackFabric> fabric_;
  std::vector<std::unique_ptr<Console>> consoles_;
};

TEST_F(NetworkTurnsTest, ASessionsFirstFramesAreHeldUntilItsRunLimitRises) {
  Build(2, {});
  Console& console = *consoles_[0];
  CClock::GetGameClock().Init(0);
  CGameStatus::Get().record_buffer = nullptr;
  console.session.StepGameMessages();
  EXPECT_TRUE(console.session.Update());  // turn 0 has reached run limit 0
  EXPECT_EQ(console.session.run_limit, 0u);
  EXPECT_EQ(console.session.run_limit_lead, 1u);
  console.session.StepGameMessages();
  EXPECT_TRUE(console.session.Update());
  EXPECT_EQ(console.session.run_limit, 1u);
  console.session.StepGameMessages();
  EXPECT_FALSE(console.session.Update());
  EXPECT_EQ(console.session.run_limit, 2u);
  // No block is made for turn 0.
  EXPECT_EQ(console.session.last_sent_turn, 0u);
  EXPECT_TRUE(console.session.sent_queue.IsEmpty());
}

TEST_F(NetworkTurnsTest, TheRunLimitRisesOneTurnAFrameAfterAJumpOfTheAcknowledgedTurn) {
  Build(2, {});
  CNetSession& session = consoles_[0]->session;
  for (uint32_t turn = 1; turn <= 8; ++turn) {
    session.checksums.PutLocal(turn, 0);
    session.checksums.PutRemote(turn, 2, 0);
  }
  session.UpdateTurnWindow();
  ASSERT_EQ(session.acknowledged_turn, 8u);
  session.run_limit = 10;
  session.run_limit_lead = 2;
  for (uint32_t turn = 9; turn <= 10; ++turn) {
    session.checksums.PutLocal(turn, 0);
    session.checksums.PutRemote(turn, 2, 0);
  }
  session.UpdateTurnWindow();
  EXPECT_EQ(session.acknowledged_turn, 10u);
  EXPECT_EQ(session.run_limit, 10u);
  EXPECT_EQ(session.run_limit_lead, 1u);
  session.UpdateTurnWindow();
  EXPECT_EQ(session.run_limit, 11u);
  EXPECT_EQ(session.run_limit_lead, 2u);
  session.UpdateTurnWindow();
  EXPECT_EQ(session.run_limit, 12u);
}

TEST_F(NetworkTurnsTest, TwoConsolesApplyTheSameBlocksAtTheSameTurnsDespiteLossDuplicationAndReordering) {
  LoopbackConditions conditions;
  conditions.seed = 11;
  conditions.loss_per_mille = 150;
  conditions.duplicate_per_mille = 100;
  conditions.max_delay_ms = 90;
  Build(2, conditions);
  PlayWithOrders(300, 40);
  ASSERT_GE(SlowestTurn(), 40u);
  EXPECT_GT(fabric_->lost, 0u);
  EXPECT_GT(fabric_->duplicated, 0u);
  const std::vector<RecordedBlock> first = RecordedBefore(*consoles_[0], 40);
  EXPECT_GE(first.size(), 30u);
  EXPECT_EQ(RecordedBefore(*consoles_[1], 40), first);
  for (const auto& console : consoles_) {
    EXPECT_EQ(console->session.blocks_dropped_late, 0u);
    EXPECT_EQ(console->session.checksums.disagreements, 0u);
  }
}

TEST_F(NetworkTurnsTest, ThreeConsolesApplyTheSameBlocksAndOrdersOfOneTurnInSlotOrder) {
  LoopbackConditions conditions;
  conditions.seed = 5;
  conditions.loss_per_mille = 100;
  conditions.duplicate_per_mille = 100;
  conditions.max_delay_ms = 120;
  Build(3, conditions);
  // Every console orders in the same frame: their blocks share a due turn.
  Frame([](int i, Console& console) { console.Order(0x200u + static_cast<uint32_t>(i)); });
  PlayWithOrders(300, 40);
  ASSERT_GE(SlowestTurn(), 40u);
  const std::vector<RecordedBlock> first = RecordedBefore(*consoles_[0], 40);
  EXPECT_EQ(RecordedBefore(*consoles_[1], 40), first);
  EXPECT_EQ(RecordedBefore(*consoles_[2], 40), first);
  // The first three blocks are the three orders of that frame, slot 0 first.
  ASSERT_GE(first.size(), 3u);
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(first[i].due_turn, first[0].due_turn);
    EXPECT_EQ(wire::GetU32(first[i].payload.data() + 1), 0x200u + i);
  }
}

// Player 3 orders and then its program stops; the host drops it at once,
// the other console only when the host's word reaches it (here some frames
// later). The order was already on its way to both: both apply it at its
// due turn, then the host's players-removed record at one turn, so the two
// recordings stay equal. A block of player 3 due after that record's turn
// is dropped on both, even where its slot is still held.
TEST_F(NetworkTurnsTest, ADepartedPlayersBlocksApplyUpToTheHostsRecordOfItsLeavingOnEveryConsole) {
  Build(3, {});
  // Console 0 hosts; everybody is fully connected.
  consoles_[0]->session.host_flag = 1;
  for (const auto& console : consoles_) {
    for (NetPlayerSlot& slot : console->session.slots.slots)
      if (slot.IsUsed()) slot.voice_flags |= kVoiceConnected;
    console->session.ResetTimers();
  }
  for (int guard = 0; SlowestTurn() < 3 && guard < 200; ++guard) Frame();
  Frame([](int i, Console& console) {
    if (i == 2) console.Order(0x302u);
  });
  for (int guard = 0; guard < 100 && !(HoldsBlockOf(consoles_[0]->session, 3) &&
                                       HoldsBlockOf(consoles_[1]->session, 3));
       ++guard)
    Frame();
  ASSERT_TRUE(HoldsBlockOf(consoles_[0]->session, 3));
  ASSERT_TRUE(HoldsBlockOf(consoles_[1]->session, 3));
  consoles_[2]->stopped = true;
  ASSERT_TRUE(consoles_[0]->session.DropPlayer(3));
  for (int frame = 0; frame < 4; ++frame) Frame();
  ASSERT_TRUE(consoles_[1]->session.DropPlayer(3));
  // A late block of player 3, due after the host's record, reaches the
  // console that still held its slot a moment ago: never applied.
  CGameMessageBlock late;
  late.Init(consoles_[1]->Turn() + 20);
  late.due_turn = consoles_[1]->Turn() + 20;
  late.sender_id = 3;
  const uint8_t order[9] = {kMsgTeamTakeCover, 0x03, 0x03, 0, 0, 0, 0, 0, 0};
  late.AppendRecordBytes(sizeof order, order);
  ASSERT_TRUE(consoles_[1]->session.apply_queue.MergeInsert(late));
  const uint32_t until = consoles_[0]->Turn() + 30;
  for (int guard = 0; guard < 2000 && std::min(consoles_[0]->Turn(), consoles_[1]->Turn()) < until; ++guard)
    Frame();
  ASSERT_GE(std::min(consoles_[0]->Turn(), consoles_[1]->Turn()), until);

  const std::vector<RecordedBlock> host = RecordedBefore(*consoles_[0], until - 5);
  EXPECT_EQ(RecordedBefore(*consoles_[1], until - 5), host);
  // Player 3's order, then the record of its leaving, in that order.
  auto order_block = std::find_if(host.begin(), host.end(), [](const RecordedBlock& block) {
    return block.payload.size() >= 5 && wire::GetU32(block.payload.data() + 1) == 0x302u;
  });
  ASSERT_NE(order_block, host.end());
  auto removed = std::find_if(host.begin(), host.end(),
                              [](const RecordedBlock& block) { return HoldsKind(block, kMsgPlayersRemoved); });
  ASSERT_NE(removed, host.end());
  EXPECT_LT(order_block - host.begin(), removed - host.begin());
  for (const auto& console : {consoles_[0].get(), consoles_[1].get()}) {
    const CNetSession::DepartingPlayer* departing = console->session.FindDeparting(3);
    ASSERT_NE(departing, nullptr);
    EXPECT_EQ(departing->last_turn, removed->due_turn);
    EXPECT_FALSE(HoldsBlockOf(console->session, 3));
    for (const RecordedBlock& block : console->Recorded())
      EXPECT_FALSE(HoldsKind(block, kMsgTeamTakeCover) && wire::GetU32(block.payload.data() + 1) == 0x303u)
          << "the late block was applied";
  }
}

// The other console stops: this one is held from its next turn on, and the
// waiting-for-players text appears only once the hold has lasted more than
// 0.8 of 2500 ms, that is after 2000 ms, never before.
TEST_F(NetworkTurnsTest, TheWaitingTextAppearsAfterTwoSecondsOfHoldAndNotBefore) {
  Build(2, {});
  for (int guard = 0; SlowestTurn() < 5 && guard < 500; ++guard) Frame();
  ASSERT_GE(SlowestTurn(), 5u);
  Console& alone = *consoles_[0];
  CHUDTextFrame& frame = CHUDTextFrame::Get();
  frame.SetTextKey(0);
  consoles_[1]->stopped = true;
  uint32_t held_since = 0;
  bool held = false;
  uint32_t shown_after = 0;
  for (int i = 0; i < 150; ++i) {
    const uint32_t now = clock_.TickCount();
    const uint32_t frames_before = alone.held_frames;
    Frame();
    if (alone.held_frames == frames_before) {
      // Still running: the hold, when it comes, is timed from here.
      held = false;
      held_since = now;
      EXPECT_EQ(frame.shown_key, 0u) << "at " << now;
      continue;
    }
    held = true;
    const uint32_t elapsed = now - held_since;
    if (elapsed <= 2000) {
      EXPECT_EQ(frame.shown_key, 0u) << "held " << elapsed << " ms";
    } else if (shown_after == 0) {
      EXPECT_EQ(frame.shown_key, CNetSession::kWaitingTextKey) << "held " << elapsed << " ms";
      shown_after = elapsed;
    }
  }
  EXPECT_TRUE(held);
  EXPECT_GT(shown_after, 2000u);
  EXPECT_LE(shown_after, 2033u);
  EXPECT_EQ(frame.shown_key, CNetSession::kWaitingTextKey);
  frame.SetTextKey(0);
}

TEST_F(NetworkTurnsTest, ConsolesWithoutOrdersExchangeEmptyTurnBlocksAndApplyNothing) {
  Build(2, {});
  for (int guard = 0; SlowestTurn() < 20 && guard < 1000; ++guard) Frame();
  ASSERT_GE(SlowestTurn(), 20u);
  for (const auto& console : consoles_) {
    EXPECT_EQ(console->session.blocks_applied, 0u);
    EXPECT_GE(console->session.acknowledged_turn, 17u);
    EXPECT_GT(console->session.game_socket.datagrams_sent, 0u);
  }
}

TEST_F(NetworkTurnsTest, OneResendTickSendsEachBlockWithItsPredecessorAndTheNewestAlone) {
  Build(2, {});
  CNetSession& session = consoles_[0]->session;
  LoopbackHost& peer = consoles_[1]->host;
  const int peer_game = consoles_[1]->session.game_socket.Handle();
  for (uint32_t turn = 1; turn <= 3; ++turn) {
    CGameMessageBlock block = MakeEmptyTurnBlock(0, turn, 0);
    block.payload[0] = kMsgTeamTakeCover;
    block.length = 9;
    session.sent_queue.InsertSorted(QueueFullPolicy::kDropOldest, block);
  }
  clock_.AdvanceMs(200);
  session.TickOutgoingQueue();
  // What the peer receives: the due turns of each datagram's blocks.
  std::vector<std::vector<uint32_t>> datagrams;
  uint8_t buffer[kBlockDatagramBytes];
  platform::NetAddress4 from;
  int n = 0;
  while ((n = peer.ReceiveFrom(peer_game, buffer, sizeof buffer, &from)) >= 0) {
    CGameMessageBlock first, second;
    const int count = ParseBlockDatagram(buffer, static_cast<size_t>(n), first, second);
    std::vector<uint32_t> dues{first.due_turn};
    if (count == 2) dues.push_back(second.due_turn);
    datagrams.push_back(dues);
  }
  EXPECT_EQ(datagrams, (std::vector<std::vector<uint32_t>>{{4, 3}, {5, 4}, {5}}));
  // Within the 120 ms of the timer nothing goes again.
  session.TickOutgoingQueue();
  EXPECT_LT(peer.ReceiveFrom(peer_game, buffer, sizeof buffer, &from), 0);
}

TEST_F(NetworkTurnsTest, APairThatDoesNotFitADatagramGoesAsTwoAndALoneFullBlockFits) {
  Build(2, {});
  CNetSession& session = consoles_[0]->session;
  LoopbackHost& peer = consoles_[1]->host;
  const int peer_game = consoles_[1]->session.game_socket.Handle();
  auto full = [](uint32_t turn) {
    CGameMessageBlock block = MakeEmptyTurnBlock(0, turn, 0);
    block.Init(turn);
    for (int i = 0; i < 6; ++i) {
      uint8_t fire[186] = {kMsgFireOrder};
      block.AppendRecord(fire, sizeof fire);
    }
    uint8_t move[62] = {kMsgTeamMove};
    block.AppendRecord(move, sizeof move);
    uint8_t rest[88] = {};
    for (int i = 0; i < 5; ++i) {
      rest[0] = kMsgTeamFace;
      block.AppendRecord(rest, 17);
    }
    block.due_turn = turn + 2;
    return block;
  };
  const CGameMessageBlock a = full(1);
  const CGameMessageBlock b = full(2);
  ASSERT_EQ(a.length, 1263);
  session.game_socket.SendBlockDatagram(session.slots, &b, &a);
  uint8_t buffer[kBlockDatagramBytes + 64];
  std::vector<int> sizes;
  int n = 0;
  while ((n = peer.ReceiveFrom(peer_game, buffer, sizeof buffer, nullptr)) >= 0) sizes.push_back(n);
  EXPECT_EQ(sizes, (std::vector<int>{1263 + 38, 1263 + 38}));
  // A block of 100 payload bytes goes out as 138 bytes.
  CGameMessageBlock small;
  small.Init(1);
  small.length = 100;
  small.record_count = 1;
  session.game_socket.SendBlockDatagram(session.slots, &small, nullptr);
  EXPECT_EQ(peer.ReceiveFrom(peer_game, buffer, sizeof buffer, nullptr), 138);
}

TEST_F(NetworkTurnsTest, ACraftedPeerChangesNothingElsewhereAndCrashesNothing) {
  LoopbackConditions conditions;
  conditions.seed = 3;
  conditions.loss_per_mille = 50;
  conditions.max_delay_ms = 60;
  Build(3, conditions);
  const platform::NetAddress4 member = AddressOf(2);
  auto inject = [this, member](const CGameMessageBlock& block, uint16_t length_field) {
    uint8_t bytes[kBlockDatagramBytes] = {};
    size_t size = WriteGameMessageBlockBytes(block, bytes);
    if (length_field != 0) wire::PutU16(bytes, length_field);
    size += 19;
    for (int target = 0; target < 2; ++target)
      fabric_->Inject(member, AddressOf(target), kGamePort, bytes, std::min(size, kBlockDatagramBytes));
  };
  for (uint32_t frame = 0; frame < 400; ++frame) {
    Frame([frame](int i, Console& console) {
      if (frame % 11 == static_cast<uint32_t>(4 * i)) console.Order(0x300u + static_cast<uint32_t>(i));
    });
    if (frame % 20 != 7) continue;
    const uint32_t turn = consoles_[2]->Turn();
    // A Length beyond the datagram, and beyond the capacity.
    CGameMessageBlock block = MakeEmptyTurnBlock(0, turn, 0);
    inject(block, 1200);
    inject(block, 1300);
    // A RecordCount that walks past the Length.
    uint8_t cover[9] = {kMsgTeamTakeCover};
    block.Init(turn);
    block.AppendRecordBytes(sizeof cover, cover);
    block.record_count = 40;
    block.due_turn = turn + 2;
    inject(block, 0);
    // A turn far in the future.
    block.Init(turn + 30);
    block.AppendRecordBytes(sizeof cover, cover);
    block.due_turn = turn + 32;
    inject(block, 0);
    // A member's players-removed record, and a record with a NaN.
    uint8_t removed[37];
    const uint32_t ids[1] = {1};
    BuildPlayersRemovedRecord(1, ids, removed);
    uint8_t face[17] = {kMsgTeamFace};
    wire::PutF32(face + 9, std::numeric_limits<float>::quiet_NaN());
    block.Init(turn);
    block.AppendRecordBytes(sizeof removed, removed);
    block.AppendRecordBytes(sizeof face, face);
    block.due_turn = turn + 2;
    inject(block, 0);
  }
  for (int guard = 0; SlowestTurn() < 45 && guard < 5000; ++guard) Frame();
  ASSERT_GE(SlowestTurn(), 45u);
  const std::vector<RecordedBlock> member_view = RecordedBefore(*consoles_[2], 45);
  EXPECT_GE(member_view.size(), 20u);
  EXPECT_EQ(RecordedBefore(*consoles_[0], 45), member_view);
  EXPECT_EQ(RecordedBefore(*consoles_[1], 45), member_view);
  for (const RecordedBlock& block : member_view) {
    EXPECT_NE(block.payload[0], kMsgPlayersRemoved);
    EXPECT_NE(block.payload[0], kMsgTeamFace);
  }
  EXPECT_GT(consoles_[0]->session.game_socket.datagrams_refused, 0u);
  EXPECT_GT(consoles_[0]->session.blocks_refused, 0u);
  EXPECT_LE(consoles_[0]->session.checksums.Count(), CNetChecksumList::kMaxRecords);
}

TEST_F(NetworkTurnsTest, ADatagramFromAnAddressOfNoPlayerIsRefused) {
  Build(2, {});
  CNetSession& session = consoles_[0]->session;
  const CGameMessageBlock block = MakeEmptyTurnBlock(0, 1, 0);
  uint8_t bytes[64] = {};
  const size_t size = WriteGameMessageBlockBytes(block, bytes) + 19;
  fabric_->Inject(MakeAddress(10, 0, 0, 99), AddressOf(0), kGamePort, bytes, size);
  const uint8_t zero[19] = {};
  fabric_->Inject(AddressOf(1), AddressOf(0), kGamePort, zero, sizeof zero);
  CGameMessageBlock first, second;
  int blocks = 0;
  bool refused = false;
  EXPECT_FALSE(session.game_socket.ReceiveBlockDatagram(session.slots, first, second, &blocks, &refused));
  EXPECT_TRUE(refused);
  EXPECT_FALSE(session.game_socket.ReceiveBlockDatagram(session.slots, first, second, &blocks, &refused));
  EXPECT_TRUE(refused);  // a first length of 0 counts no block
  EXPECT_FALSE(session.game_socket.ReceiveBlockDatagram(session.slots, first, second, &blocks, &refused));
  EXPECT_FALSE(refused);  // nothing waits
  EXPECT_EQ(session.game_socket.datagrams_refused, 2u);
}

}  // namespace
