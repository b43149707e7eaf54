// Keepalives and silence between a host and two clients on one in-process
// fabric, in virtual time: packet 11 every 2000 ms each way, a silent client
// dropped by the host for all after 6000 ms, a client whose host falls
// silent handing over to the lost-host handling, and a joiner that never
// reached every player dropped when its join timer runs out.
#include <gtest/gtest.h>

#include <memory>

#include "net/control_packets.h"
#include "net/fabric_consoles.h"
#include "net/net_session.h"
#include "net/slot_table.h"
#include "platform/clock/clock.h"
#include "platform/network/loopback_network.h"
#include "ui/ui_manager.h"

namespace {

using platform::MakeAddress;
using platform::NetAddress4;

class SessionKeepaliveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = platform::SetClock(&clock_);
    const NetAddress4 addresses[3] = {MakeAddress(127, 0, 0, 1), MakeAddress(127, 0, 0, 2), MakeAddress(127, 0, 0, 3)};
    // Every console holds the same table: the host's player first, each
    // console's own slot local.
    StartConnectedConsoles(fabric_, addresses, 3, consoles_);
    CUIManager::Get().host_lost = 0;
  }
  void TearDown() override {
    for (auto& console : consoles_) console.reset();
    platform::SetClock(previous_);
    CUIManager::Get().host_lost = 0;
  }
  // Runs the consoles' control step every 33 ms for `ms`; consoles marked
  // silent neither read nor send.
  void Run(uint32_t ms, const bool (&silent)[3] = {false, false, false}) {
    for (uint32_t t = 0; t < ms; t += 33) {
      clock_.AdvanceMs(33);
      for (int i = 0; i < 3; ++i)
        if (!silent[i]) consoles_[i]->session.ReceiveControlPackets();
    }
  }
  CNetSession& Session(int i) { return consoles_[i]->session; }

  platform::ManualClock clock_{5000};
  platform::IClock* previous_ = nullptr;
  platform::LoopbackFabric fabric_;
  std::unique_ptr<FabricConsole> consoles_[3];
};

TEST_F(SessionKeepaliveTest, EveryoneSendsEveryTwoSecondsAndNobodyIsDropped) {
  Run(20000);
  // The host sends one packet 11 to each client, every client one to the host.
  EXPECT_GE(Session(0).keepalives_sent, 9u);
  EXPECT_LE(Session(0).keepalives_sent, 10u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(Session(i).slots.PlayerCount(), 3) << i;
    EXPECT_EQ(Session(i).players_timed_out, 0u) << i;
    EXPECT_EQ(Session(i).host_silent, 0) << i;
  }
  EXPECT_GE(Session(1).control_endpoint.Counts(kPacketKeepalive).sent, 9u);
  EXPECT_GE(Session(0).control_endpoint.Counts(kPacketKeepalive).received, 18u);
  EXPECT_EQ(Session(1).control_endpoint.Counts(kPacketKeepalive).received,
            Session(0).control_endpoint.Counts(kPacketKeepalive).sent / 2);
  EXPECT_EQ(CUIManager::Get().host_lost, 0u);
}

TEST_F(SessionKeepaliveTest, ASilentClientIsDroppedForAllAndHearsNoMore) {
  const uint32_t silent_id = Session(0).slots.GetNthUsed(2)->player_id;
  const bool third_silent[3] = {false, false, true};
  Run(5900, third_silent);
  EXPECT_EQ(Session(0).slots.PlayerCount(), 3);
  Run(400, third_silent);
  EXPECT_EQ(Session(0).slots.PlayerCount(), 2);
  EXPECT_EQ(Session(0).slots.FindById(silent_id), nullptr);
  EXPECT_EQ(Session(0).players_timed_out, 1u);
  // The host's drop reaches the other client through packet 30 and is
  // reported in the host's next turn block.
  Run(200, third_silent);
  EXPECT_EQ(Session(1).slots.FindById(silent_id), nullptr);
  EXPECT_EQ(Session(1).slots.PlayerCount(), 2);
  EXPECT_EQ(Session(0).departed_count, 1u);
  EXPECT_EQ(Session(0).departed_players[0], silent_id);
  // The dropped client hears no more keepalives: 6000 ms later its host is
  // lost.
  const bool none_silent[3] = {false, false, false};
  Run(5000, none_silent);
  EXPECT_EQ(Session(2).host_silent, 0);
  Run(1500, none_silent);
  EXPECT_EQ(Session(2).host_silent, 1);
  EXPECT_EQ(CUIManager::Get().host_lost, CUIManager::Get().lan_mode != 0 ? 1u : 2u);
  EXPECT_EQ(Session(1).host_silent, 0);
}

TEST_F(SessionKeepaliveTest, AJoinerNotConnectedToEveryoneInTimeIsDropped) {
  NetPlayerSlot* joiner = Session(0).slots.GetNthUsed(2);
  joiner->voice_flags = static_cast<uint8_t>(joiner->voice_flags & ~kVoiceConnected);
  Session(0).join_timers[joiner->slot_index].Start(CNetSession::kJoinMs);
  Run(9900);
  EXPECT_EQ(Session(0).slots.PlayerCount(), 3);
  Run(300);
  EXPECT_EQ(Session(0).slots.PlayerCount(), 2);
  EXPECT_EQ(Session(0).players_timed_out, 1u);
  // A fully connected player is never dropped by its join timer.
  EXPECT_NE(Session(0).slots.GetNthUsed(1), nullptr);
}

}  // namespace
