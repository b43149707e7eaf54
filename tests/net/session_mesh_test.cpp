// The mesh of a three-player session over a fabric that loses, duplicates
// and reorders datagrams, in virtual time: a host waits for three players,
// one joiner and then another ask it for a slot (packets 4 and 5), the host
// announces the second to the first (16), the first introduces itself to it
// (17), the second reports each contact to the host (18) and is confirmed
// (18 from the host). Each console then holds one table with the same
// player ids, and the lobby that follows starts the match with one seed.
#include <gtest/gtest.h>

#include <memory>

#include "core/time/game_random.h"
#include "fabric_consoles.h"
#include "net/control_packets.h"
#include "net/net_session.h"
#include "net/slot_table.h"
#include "platform/clock/clock.h"
#include "platform/network/loopback_network.h"
#include "platform/network/session_keys.h"
#include "ui/ui_manager.h"

namespace {

using platform::MakeAddress;
using platform::NetAddress4;

constexpr uint32_t kLevel = 0x5A17E0u;

class SessionMeshTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = platform::SetClock(&clock_);
    seed_before_ = CGameRandom::Get().GetSeed();
  }
  void TearDown() override {
    for (auto& console : consoles_) console.reset();
    platform::ClearSessionKeys();
    CUIManager::Get().in_multiplayer = 0;
    platform::SetClock(previous_);
    CGameRandom::Get().SetSeed(seed_before_);
  }
  void Build(const platform::LoopbackConditions& conditions) {
    fabric_ = std::make_unique<platform::LoopbackFabric>(conditions);
    for (int i = 0; i < 3; ++i) consoles_[i] = std::make_unique<FabricConsole>(*fabric_, addresses_[i]);
  }
  CNetSession& Session(int i) { return consoles_[i]->session; }
  // One frame of 33 ms on every console that takes part, as the front end
  // steps a session: the host's lobby pumps, every other console's lobby
  // finishes its join step and pumps.
  void Frame(int consoles) {
    clock_.AdvanceMs(33);
    for (int i = 0; i < consoles; ++i) {
      CNetSession& session = Session(i);
      if (session.GameType() == CNetSession::kModeHosting)
        session.Pump();
      else
        session.UpdateLobby();
    }
  }
  // Frames until `done` holds (at most `ms` of virtual time).
  template <class Done>
  bool RunUntil(int consoles, uint32_t ms, Done done) {
    for (uint32_t t = 0; t < ms; t += 33) {
      if (done()) return true;
      Frame(consoles);
    }
    return done();
  }
  // Every other player in the console's table is marked as having reached
  // everyone.
  bool EveryoneConnected(int console) {
    for (const NetPlayerSlot& slot : Session(console).slots.slots)
      if (slot.IsUsed() && !slot.IsLocal() && (slot.voice_flags & kVoiceConnected) == 0) return false;
    return true;
  }
  // A console's table entry for the player at `address`.
  const NetPlayerSlot* SlotOf(int console, const NetAddress4& address) {
    return Session(console).slots.FindByAddress(address);
  }

  const NetAddress4 addresses_[3] = {MakeAddress(127, 0, 0, 1), MakeAddress(127, 0, 0, 2),
                                     MakeAddress(127, 0, 0, 3)};
  platform::ManualClock clock_{20000};
  platform::IClock* previous_ = nullptr;
  std::unique_ptr<platform::LoopbackFabric> fabric_;
  std::unique_ptr<FabricConsole> consoles_[3];
  uint32_t seed_before_ = 0;
};

TEST_F(SessionMeshTest, TwoJoinersReachTheHostAndEachOtherDespiteLossAndTheLobbyAgreesOnTheSeed) {
  struct Case {
    const char* what;
    platform::LoopbackConditions conditions;
  };
  const Case cases[] = {
      {"a clean link", {}},
      {"loss, repeats and reordering", {7, 200, 150, 0, 150}},
      {"more loss and longer delays", {23, 300, 100, 20, 250}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    Build(c.conditions);
    ASSERT_TRUE(Session(0).StartHosting(kLevel, 3));
    ASSERT_TRUE(Session(1).RequestJoin(addresses_[0], kLevel));
    // The first joiner is alone with the host: fully connected at once.
    ASSERT_TRUE(RunUntil(2, 20000, [&] { return Session(1).GameType() == CNetSession::kModeInSession; }));
    ASSERT_TRUE(Session(2).RequestJoin(addresses_[0], kLevel));
    ASSERT_TRUE(RunUntil(3, 30000,
                         [&] {
                           return Session(2).GameType() == CNetSession::kModeInSession &&
                                  EveryoneConnected(0) && Session(1).slots.PlayerCount() == 3 &&
                                  Session(0).GameType() == CNetSession::kModeHosting;
                         }))
        << "second joiner in mode " << Session(2).GameType();

    // One table on all three: the same ids at the same addresses, the host
    // first, each console's own slot local.
    for (int i = 0; i < 3; ++i) {
      ASSERT_EQ(Session(i).slots.PlayerCount(), 3) << i;
      ASSERT_NE(Session(i).slots.GetLocalSlot(), nullptr) << i;
      EXPECT_EQ(Session(i).slots.GetLocalSlot()->address, addresses_[i]) << i;
      for (int p = 0; p < 3; ++p) {
        ASSERT_NE(SlotOf(i, addresses_[p]), nullptr) << i << " " << p;
        EXPECT_EQ(SlotOf(i, addresses_[p])->player_id, SlotOf(0, addresses_[p])->player_id) << i << " " << p;
      }
      EXPECT_EQ(Session(i).slots.GetHostSlot()->address, addresses_[0]) << i;
    }
    // The host's matrix holds the second joiner's report of the first (its
    // contact with the host came with the accept).
    const NetPlayerSlot* second = SlotOf(0, addresses_[2]);
    const NetPlayerSlot* first = SlotOf(0, addresses_[1]);
    EXPECT_EQ(Session(0).contact[second->slot_index][first->slot_index], first->player_id);
    EXPECT_NE(second->voice_flags & kVoiceConnected, 0);
    EXPECT_EQ(Session(2).control_endpoint.Counts(kPacketIntroduce).received, 1u);
    EXPECT_EQ(Session(1).control_endpoint.Counts(kPacketNewPlayer).received, 1u);

    // The lobby: both ready, the host starts, one seed everywhere.
    ASSERT_TRUE(Session(1).SendLobbyState(true, false, false, false, nullptr));
    ASSERT_TRUE(Session(2).SendLobbyState(true, false, false, false, nullptr));
    ASSERT_TRUE(RunUntil(3, 10000, [&] { return Session(0).slots.AreAllPlayersReady(); }));
    ASSERT_TRUE(Session(0).SendLobbyState(true, false, false, true, nullptr));
    const uint32_t seed = CGameRandom::Get().GetSeed();
    CGameRandom::Get().SetSeed(0);
    ASSERT_TRUE(
        RunUntil(3, 10000, [&] { return Session(1).game_started != 0 && Session(2).game_started != 0; }));
    EXPECT_EQ(CGameRandom::Get().GetSeed(), seed);

    uint32_t resends = 0;
    for (int i = 0; i < 3; ++i) resends += Session(i).control_endpoint.resends;
    if (c.conditions.loss_per_mille > 0) {
      EXPECT_GT(resends, 0u) << "the fabric lost nothing";
    }
  }
}

}  // namespace
