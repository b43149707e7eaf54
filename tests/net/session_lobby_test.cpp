// The lobby between three consoles on one in-process fabric, in virtual
// time: lobby states (packet 19) and what each console takes of them, the
// host's uniqueness of selections, the seed generator, kicking, and the
// match start and leave that have nobody to talk to.
#include <gtest/gtest.h>

#include <memory>

#include "core/time/game_random.h"
#include "net/control_packets.h"
#include "net/fabric_consoles.h"
#include "net/lobby_state.h"
#include "net/net_session.h"
#include "net/park_miller.h"
#include "net/slot_table.h"
#include "net/wire_bytes.h"
#include "platform/clock/clock.h"
#include "platform/network/loopback_network.h"
#include "ui/ui_manager.h"

namespace {

using platform::MakeAddress;
using platform::NetAddress4;

// From seed 1 the first output is the multiplier itself, and the second is 48271 * 48271 =
// 2330089441 less the modulus 2147483647, which leaves 182605794.
TEST(ParkMillerTest, TheMinimalStandardSequenceAndItsZeroState) {
  CParkMiller generator(1);
  EXPECT_EQ(generator.Next(), 48271u);
  EXPECT_EQ(generator.Next(), 182605794u);
  EXPECT_EQ(generator.Next(), 1291394886u);
  // A second generator starts from seed 1 again, because the first has already taken three steps
  // and would reach the 10000th value too early.
  CParkMiller long_run(1);
  uint32_t value = 0;
  for (int i = 0; i < 10000; ++i) value = long_run.Next();
  EXPECT_EQ(value, 399268537u);
  // A tick count of 0 or of the modulus would be the fixed point 0: both
  // seed as 1.
  for (uint32_t seed : {0u, CParkMiller::kModulus}) {
    CParkMiller from(seed);
    EXPECT_EQ(from.Next(), 48271u) << seed;
  }
}

// Writes a distinct value into one element of each field, then reads the raw bytes, so a shifted
// field or swapped byte order shows at a known offset rather than cancelling out in the round
// trip.
TEST(LobbyStateTest, FieldsSitAtTheirOffsetsAndFaultsAreFound) {
  LobbyState state;
  state.player_id = 0x11223344u;
  state.selections_a[0] = 3;
  state.selections_b[3] = 7;
  state.seed = 0xA1B2C3D4u;
  state.spawn[0] = 0x55;
  state.table_ids[7] = 9;
  state.table_a[1][2] = 5;
  state.table_b[7][3] = 6;
  state.flags = LobbyState::kReady | LobbyState::kStart;
  uint8_t bytes[LobbyState::kBytes] = {};
  state.Encode(bytes);
  EXPECT_EQ(wire::GetU32(bytes), 0x11223344u);
  EXPECT_EQ(bytes[4], 3);
  // The four bytes of selections_a begin at 4 and those of selections_b at 8, so entry 3 of the
  // latter lands at 11, right before the seed.
  EXPECT_EQ(bytes[11], 7);
  EXPECT_EQ(wire::GetU32(bytes + 12), 0xA1B2C3D4u);
  EXPECT_EQ(bytes[16], 0x55);
  // The ids take four bytes each from 272, so entry 7 is at 272 + 7 * 4 = 300 and the block ends
  // where table_a begins, at 304.
  EXPECT_EQ(wire::GetU32(bytes + 272 + 28), 9u);
  // Both tables are stored by row, four bytes a row: row 1, column 2 of table_a is 304 + 4 + 2 =
  // 310. The last cell of table_b is 336 + 28 + 3 = 367, directly before the flags.
  EXPECT_EQ(bytes[304 + 4 + 2], 5);
  EXPECT_EQ(bytes[336 + 28 + 3], 6);
  EXPECT_EQ(bytes[368], LobbyState::kReady | LobbyState::kStart);
  LobbyState back;
  back.Decode(bytes);
  EXPECT_EQ(back.seed, state.seed);
  EXPECT_EQ(back.table_b[7][3], 6);
  EXPECT_EQ(LobbyStateFault(back), nullptr);

  struct Case {
    const char* what;
    void (*spoil)(LobbyState&);
    bool fault;
  };
  // The cases sit on both sides of each limit: 0xFF passes as no selection although it exceeds the
  // choices, and spawn index 195 is the last that may be nonzero.
  const Case cases[] = {
      {"no selection", [](LobbyState& s) { s.selections_a[1] = 0xFF; }, false},
      {"the last choice", [](LobbyState& s) { s.selections_b[0] = LobbyState::kSelectionChoices - 1; }, false},
      {"a choice past the last", [](LobbyState& s) { s.selections_a[2] = LobbyState::kSelectionChoices; }, true},
      {"a table choice past the last", [](LobbyState& s) { s.table_b[4][0] = 0x80; }, true},
      {"the spawn block's 196th byte", [](LobbyState& s) { s.spawn[195] = 1; }, false},
      {"a spawn byte past 196", [](LobbyState& s) { s.spawn[196] = 1; }, true},
  };
  // Each case spoils a fresh copy of the valid state, so a fault can only come from its own
  // change.
  for (const Case& c : cases) {
    LobbyState spoilt = state;
    c.spoil(spoilt);
    EXPECT_EQ(LobbyStateFault(spoilt) != nullptr, c.fault) << c.what;
  }
}

// Puts three consoles straight into a running lobby, console 0 as host, with tables already
// filled, so that no join handshake is needed. Tests either send through a session or inject a
// packet into the fabric, then call Run to have it received.
class SessionLobbyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The manual clock is installed before the consoles exist and before ResetTimers, so the
    // timers start from virtual time.
    previous_ = platform::SetClock(&clock_);
    for (int i = 0; i < 3; ++i) consoles_[i] = std::make_unique<FabricConsole>(fabric_, addresses_[i]);
    for (int i = 0; i < 3; ++i) {
      CNetSession& session = consoles_[i]->session;
      ASSERT_TRUE(session.StartNetwork());
      FillConnectedTable(session.slots, addresses_, 3, i);
      session.slots.max_players = 3;
      session.mode = i == 0 ? CNetSession::kModeHosting : CNetSession::kModeInSession;
      session.host_flag = i == 0 ? 1 : 0;
      session.lobby_active = 1;
      session.ResetTimers();
    }
    // The generator is shared by the whole process and a match start reseeds it, so its seed is
    // kept for TearDown to restore.
    seed_before_ = CGameRandom::Get().GetSeed();
  }
  void TearDown() override {
    // The consoles go first, while the clock and the fabric they were built on are still in place.
    // The clock is a member of this fixture, so the previous one has to be back before the fixture
    // ends.
    for (auto& console : consoles_) console.reset();
    platform::SetClock(previous_);
    CGameRandom::Get().SetSeed(seed_before_);
  }
  // Every console reads its control packets every 33 ms for `ms`.
  void Run(uint32_t ms) {
    // The time is rounded up to whole steps: Run(500) makes 16 of them and moves the clock 528 ms.
    // The clock advances before the consoles read, so datagrams that fall due in a step can be
    // taken in that step.
    for (uint32_t t = 0; t < ms; t += 33) {
      clock_.AdvanceMs(33);
      for (auto& console : consoles_) console->session.ReceiveControlPackets();
    }
  }
  CNetSession& Session(int i) { return consoles_[i]->session; }
  // The player is looked up by address, so the result does not depend on which slot that player
  // holds in the given console's table.
  NetPlayerSlot* SlotOf(int console, int player) { return Session(console).slots.FindByAddress(addresses_[player]); }
  // A lobby state as console `from` would send it to console `to`, with
  // `change` applied to it.
  void Inject(int from, int to, void (*change)(LobbyState&, uint32_t own_id)) {
    uint8_t packet[kControlPacketBytes] = {};
    packet[0] = kPacketLobbyState;
    // The number after the type byte differs for each injected packet, starting at 0x7001, so that
    // the endpoint's filter for repeats does not take two injections for one.
    wire::PutU32(packet + 1, 0x7000u + static_cast<uint32_t>(++injected_));
    LobbyState state;
    // The true id is filled in before the change runs and is also handed to it, so a case can
    // build a false id from it, such as id + 1.
    state.player_id = SlotOf(from, from)->player_id;
    // 0xFFFFFFFF is the id of a slot without a player, so the tables in this state name nobody
    // unless the change says otherwise.
    for (uint32_t& id : state.table_ids) id = 0xFFFFFFFFu;
    change(state, state.player_id);
    state.Encode(packet + kControlHeaderBytes);
    // The packet enters the fabric directly, past the sending session, which lets a test deliver
    // states that a session might not send itself. Its length is the one fixed for the type, not
    // that of the buffer.
    fabric_.Inject(addresses_[from], addresses_[to], kControlPort, packet, ControlPacketSizeOfType(kPacketLobbyState));
  }

  const NetAddress4 addresses_[3] = {MakeAddress(127, 0, 0, 1), MakeAddress(127, 0, 0, 2), MakeAddress(127, 0, 0, 3)};
  platform::ManualClock clock_{5000};
  platform::IClock* previous_ = nullptr;
  platform::LoopbackFabric fabric_;
  // Declared after the fabric, which the consoles refer to, so that they are also destroyed before
  // it.
  std::unique_ptr<FabricConsole> consoles_[3];
  uint32_t seed_before_ = 0;
  int injected_ = 0;
};

TEST_F(SessionLobbyTest, ReadyClientsAndTheHostsStartGiveEveryConsoleTheSameSeed) {
  // The first argument marks the sender ready and the fourth, used only by the host below, starts
  // the match.
  ASSERT_TRUE(Session(1).SendLobbyState(true, false, false, false, nullptr));
  ASSERT_TRUE(Session(2).SendLobbyState(true, false, false, false, nullptr));
  Run(500);
  EXPECT_TRUE(Session(0).slots.AreAllPlayersReady());
  ASSERT_TRUE(Session(0).SendLobbyState(true, false, false, true, nullptr));
  const uint32_t seed = CGameRandom::Get().GetSeed();
  EXPECT_EQ(Session(0).game_started, 1);
  EXPECT_NE(Session(0).slots.options & 0x01, 0) << "the started session is closed";
  // All three consoles share one generator in this process. Without this reset the final
  // comparison would hold even if no client took the seed from the host's packet.
  CGameRandom::Get().SetSeed(0);
  Run(500);
  for (int i : {1, 2}) EXPECT_EQ(Session(i).game_started, 1) << i;
  EXPECT_EQ(CGameRandom::Get().GetSeed(), seed);
}

// The same lobby over a fabric that loses a fifth of the datagrams,
// duplicates some and reorders them: every lobby state reaches the host
// exactly once (the endpoint resends what is lost and filters repeats),
// the host sees both ready, and every console starts with the host's seed.
TEST_F(SessionLobbyTest, UnderLossDuplicationAndReorderingEveryStateArrivesOnceAndTheSeedIsOne) {
  platform::LoopbackConditions lossy;
  lossy.seed = 11;
  lossy.loss_per_mille = 200;
  lossy.duplicate_per_mille = 150;
  lossy.min_delay_ms = 0;
  // Delays of up to 150 ms span more than four 33 ms steps, so a datagram sent later can overtake
  // an earlier one.
  lossy.max_delay_ms = 150;
  fabric_.SetConditions(lossy);
  ASSERT_TRUE(Session(1).SendLobbyState(true, false, false, false, nullptr));
  ASSERT_TRUE(Session(2).SendLobbyState(true, false, false, false, nullptr));
  // Far longer than the clean run's 500 ms, to leave room for lost datagrams to be sent again,
  // perhaps more than once.
  Run(4000);
  EXPECT_TRUE(Session(0).slots.AreAllPlayersReady());
  // Each client sent its state to the two other players once; the host
  // took exactly the two, repeats and resends filtered.
  EXPECT_EQ(Session(1).control_endpoint.Counts(kPacketLobbyState).sent, 2u);
  EXPECT_EQ(Session(2).control_endpoint.Counts(kPacketLobbyState).sent, 2u);
  EXPECT_EQ(Session(0).control_endpoint.Counts(kPacketLobbyState).received, 2u);
  ASSERT_TRUE(Session(0).SendLobbyState(true, false, false, true, nullptr));
  const uint32_t seed = CGameRandom::Get().GetSeed();
  CGameRandom::Get().SetSeed(0);
  Run(4000);
  for (int i : {1, 2}) {
    EXPECT_EQ(Session(i).game_started, 1) << i;
    // The other client's state and the host's start, each once.
    EXPECT_EQ(Session(i).control_endpoint.Counts(kPacketLobbyState).received, 2u) << i;
  }
  EXPECT_EQ(CGameRandom::Get().GetSeed(), seed);
  // The fabric did lose packets: some had to be sent again.
  uint32_t resends = 0;
  for (int i = 0; i < 3; ++i) resends += Session(i).control_endpoint.resends;
  // If nothing had been lost, the checks above would hold without testing any resend.
  EXPECT_GT(resends, 0u);
}

TEST_F(SessionLobbyTest, StatesThatAreNotTheSendersOwnOrOutOfRangeChangeNothing) {
  struct Case {
    const char* what;
    int from;
    int to;
    void (*change)(LobbyState&, uint32_t);
  };
  const Case cases[] = {
      {"a client names another player", 1, 0, [](LobbyState& s, uint32_t id) { s.player_id = id + 1; s.flags = LobbyState::kReady; }},
      {"a client starts the match", 2, 1, [](LobbyState& s, uint32_t) { s.flags = LobbyState::kStart; s.seed = 77; }},
      {"a client replies", 2, 1, [](LobbyState& s, uint32_t) { s.flags = LobbyState::kReply; }},
      {"a selection out of range", 1, 0, [](LobbyState& s, uint32_t) { s.flags = LobbyState::kReady; s.selections_a[0] = 9; }},
      {"a spawn block past 196 bytes", 1, 0, [](LobbyState& s, uint32_t) { s.flags = LobbyState::kReady; s.spawn[200] = 1; }},
  };
  // The forged start carries seed 77, so a generator still at 5 shows that it was not adopted.
  CGameRandom::Get().SetSeed(5);
  // Each case would leave its own trace if it got through: a ready flag on the host, a started
  // game with seed 77, or a host state received on console 1. Nothing is reset between cases, so a
  // trace would fail the later ones as well.
  for (const Case& c : cases) {
    Inject(c.from, c.to, c.change);
    Run(200);
    EXPECT_EQ(Session(0).slots.AreAllPlayersReady(), false) << c.what;
    EXPECT_EQ((SlotOf(0, 1)->flags & kSlotReady), 0) << c.what;
    EXPECT_EQ(Session(1).game_started, 0) << c.what;
    EXPECT_EQ(Session(1).host_state_received, 0) << c.what;
    EXPECT_EQ(CGameRandom::Get().GetSeed(), 5u) << c.what;
  }
  // Outside the lobby a good state is ignored too.
  Session(0).lobby_active = 0;
  Inject(1, 0, [](LobbyState& s, uint32_t) { s.flags = LobbyState::kReady; });
  Run(200);
  EXPECT_EQ((SlotOf(0, 1)->flags & kSlotReady), 0);
}

TEST_F(SessionLobbyTest, TheHostKeepsTheFirstChoiceOfASelection) {
  Inject(1, 0, [](LobbyState& s, uint32_t) { s.selections_a[0] = 2; s.selections_b[0] = 4; });
  // Each state is received before the next is injected, because the order of arrival decides whose
  // choice came first.
  Run(200);
  Inject(2, 0, [](LobbyState& s, uint32_t) { s.selections_a[0] = 3; s.selections_b[0] = 1; });
  Run(200);
  // The value 2 already belongs to player 1, while 6 is free. The refusal covers the pair: the
  // slot ends with 3 and 1, not with 3 and 6.
  Inject(2, 0, [](LobbyState& s, uint32_t) { s.selections_a[0] = 2; s.selections_b[0] = 6; });
  Run(200);
  EXPECT_EQ(SlotOf(0, 1)->selections_a[0], 2);
  EXPECT_EQ(SlotOf(0, 1)->selections_b[0], 4);
  // The second player keeps its earlier value.
  EXPECT_EQ(SlotOf(0, 2)->selections_a[0], 3);
  EXPECT_EQ(SlotOf(0, 2)->selections_b[0], 1);
}

TEST_F(SessionLobbyTest, ARequestClearsTheSendersReadyFlagAndTheHostReplies) {
  // The flag is set directly in the host's table, so its absence afterwards can only come from
  // handling the request.
  SlotOf(0, 1)->flags |= kSlotReady;
  Inject(1, 0, [](LobbyState& s, uint32_t) { s.flags = LobbyState::kRequest; });
  Run(300);
  EXPECT_EQ(SlotOf(0, 1)->flags & kSlotReady, 0);
  EXPECT_EQ(Session(1).host_state_received, 1);
  // The reply goes to the console that asked and not to the rest of the lobby.
  EXPECT_EQ(Session(2).host_state_received, 0);
}

TEST_F(SessionLobbyTest, KickingKeepsTheRecordAndDropsThePlayerForAll) {
  // The id is copied first, because the slot it is read from leaves the host's table with the
  // kick.
  const uint32_t id = SlotOf(0, 2)->player_id;
  ASSERT_TRUE(Session(0).KickPlayer(id));
  // The record is written by the call itself, before any time passes: it lands in entry 0 and the
  // cursor moves on to 1.
  EXPECT_EQ(Session(0).kicked_list[0].player_id, id);
  EXPECT_EQ(Session(0).kicked_cursor, 1u);
  Run(500);
  EXPECT_EQ(Session(0).slots.FindById(id), nullptr);
  EXPECT_EQ(Session(1).slots.FindById(id), nullptr);
  EXPECT_EQ(Session(2).kicked, 1);
  EXPECT_EQ(Session(2).mode, CNetSession::kModeIdle);
  // Nobody kicks the host's own player, and a client kicks nobody.
  EXPECT_FALSE(Session(0).KickPlayer(SlotOf(0, 0)->player_id));
  EXPECT_FALSE(Session(1).KickPlayer(SlotOf(1, 0)->player_id));
}

TEST_F(SessionLobbyTest, ADropNamingTheReceiversOwnPlayerRemovesNothing) {
  uint8_t packet[kControlPacketBytes] = {};
  packet[0] = kPacketDropPlayer;
  wire::PutU32(packet + 1, 0x9100u);
  wire::PutU32(packet + kControlHeaderBytes, SlotOf(1, 1)->player_id);
  // The packet bears the host's address, so what is tested is the player it names and not who sent
  // it.
  fabric_.Inject(addresses_[0], addresses_[1], kControlPort, packet, ControlPacketSizeOfType(kPacketDropPlayer));
  Run(200);
  EXPECT_EQ(Session(1).slots.PlayerCount(), 3);
  // Removing a local slot clears the whole table, so both the count of three and the surviving
  // local slot matter here.
  EXPECT_NE(Session(1).slots.GetLocalSlot(), nullptr);
}

// With the host as the only player there is no one to send to: StartMatch fails and leaves the
// mode alone, while Leave still succeeds and ends in idle.
TEST(SessionLobbyAloneTest, StartingOrLeavingAloneSendsNothingAndDoesNotWait) {
  platform::ManualClock clock(1000);
  platform::IClock* previous = platform::SetClock(&clock);
  platform::LoopbackFabric fabric;
  platform::LoopbackHost network(fabric, MakeAddress(127, 0, 0, 1));
  CNetSession session(&network);
  ASSERT_TRUE(session.StartNetwork());
  NetPlayerSlot record;
  record.address = MakeAddress(127, 0, 0, 1);
  ASSERT_NE(session.slots.AddHostPlayer(record, true), nullptr);
  session.host_flag = 1;
  session.mode = CNetSession::kModeHosting;
  EXPECT_FALSE(session.StartMatch());
  EXPECT_EQ(session.control_endpoint.Counts(kPacketStartMatch).sent, 0u);
  EXPECT_EQ(session.mode, CNetSession::kModeHosting);
  const uint32_t before = clock.TickCount();
  EXPECT_TRUE(session.Leave());
  // Time moves only when something advances the manual clock, so an unchanged tick count shows
  // that Leave did not wait for answers.
  EXPECT_EQ(clock.TickCount(), before);
  EXPECT_EQ(fabric.InFlight(), 0u);
  EXPECT_EQ(session.mode, CNetSession::kModeIdle);
  platform::SetClock(previous);
}

}  // namespace
