/*
 * Exercises acknowledged packet delivery between two endpoints over an in-memory network whose
 * clock moves only when a test advances it. A sent packet stays in the sender's queue until the
 * destination's acknowledgement comes back, its address is purged, or it grows too old. Receive
 * does double duty: it acknowledges and reports incoming packets, and it also takes in
 * acknowledgements for the endpoint's own queue. A sender must therefore call Receive to free its
 * queue and Pump to resend.
 */
#include "net/net_endpoint.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

#include "net/control_packets.h"
#include "net/slot_table.h"
#include "net/two_player_tables.h"
#include "net/wire_bytes.h"
#include "platform/clock/clock.h"
#include "platform/network/loopback_network.h"

namespace {

using platform::MakeAddress;
using platform::NetAddress4;

// Two endpoints on one fabric, in virtual time: A (127.0.0.1) and B
// (127.0.0.2), each with the other in its table; a third host (127.0.0.9)
// acts as a stranger.
class EndpointTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = platform::SetClock(&clock_);
    ASSERT_TRUE(a_.Open(host_a_));
    ASSERT_TRUE(b_.Open(host_b_));
    FillTwoPlayerTables(kA, kB, slots_a_, slots_b_);
    // The stranger has a bare socket and no endpoint, so it sends whatever bytes a test gives it.
    stranger_socket_ = stranger_.OpenSocket(platform::kSocketDatagram, kControlPort);
  }
  // The installed clock is a member of this fixture, so the previous one must be back before the
  // fixture is destroyed.
  void TearDown() override { platform::SetClock(previous_); }

  // Byte 0 holds the type, bytes 1 to 4 the sequence number, and bytes 5 to 8 the id when the
  // type's size has room for it.
  std::vector<uint8_t> Packet(uint8_t type, uint32_t sequence, uint32_t id = 1) {
    std::vector<uint8_t> packet(ControlPacketSizeOfType(type), 0);
    packet[0] = type;
    wire::PutU32(packet.data() + 1, sequence);
    if (packet.size() >= 9) wire::PutU32(packet.data() + 5, id);
    return packet;
  }
  void DrainA() {
    uint8_t packet[kControlPacketBytes];
    NetAddress4 from;
    // The results are ignored: the calls are made for their side effect of consuming the
    // acknowledgements waiting for A.
    for (int i = 0; i < 100; ++i) a_.Receive(packet, &from, slots_a_, ControlGateState{});
  }

  const NetAddress4 kA = MakeAddress(127, 0, 0, 1);
  const NetAddress4 kB = MakeAddress(127, 0, 0, 2);
  platform::ManualClock clock_{1000};
  platform::IClock* previous_ = nullptr;
  // Declared before the hosts that refer to it, so it is built first and destroyed last.
  platform::LoopbackFabric fabric_;
  platform::LoopbackHost host_a_{fabric_, MakeAddress(127, 0, 0, 1)};
  platform::LoopbackHost host_b_{fabric_, MakeAddress(127, 0, 0, 2)};
  platform::LoopbackHost stranger_{fabric_, MakeAddress(127, 0, 0, 9)};
  int stranger_socket_ = -1;
  CNetEndpoint a_;
  CNetEndpoint b_;
  CNetSlotTable slots_a_;
  CNetSlotTable slots_b_;
};

TEST_F(EndpointTest, TheHundredAndFirstPacketIsRefusedUntilOneIsAcknowledged) {
  for (uint32_t i = 0; i < CNetEndpoint::kQueueLimit; ++i)
    ASSERT_TRUE(a_.SendToAddress(kB, Packet(kPacketText, 100 + i).data())) << i;
  const uint64_t sent = fabric_.sent;
  EXPECT_FALSE(a_.SendToAddress(kB, Packet(kPacketText, 500).data()));
  EXPECT_EQ(fabric_.sent, sent);  // not sent at all
  uint8_t packet[kControlPacketBytes];
  NetAddress4 from;
  // One Receive on B acknowledges one packet, which frees exactly one place in A's queue once A
  // has read the answer.
  ASSERT_TRUE(b_.Receive(packet, &from, slots_b_, ControlGateState{}));
  DrainA();
  EXPECT_EQ(a_.Queued(), CNetEndpoint::kQueueLimit - 1);
  EXPECT_TRUE(a_.SendToAddress(kB, Packet(kPacketText, 500).data()));
}

TEST_F(EndpointTest, ADuplicateIsReportedOnceAndAcknowledgedTwice) {
  const std::vector<uint8_t> packet = Packet(kPacketText, 77);
  fabric_.Inject(kA, kB, kControlPort, packet.data(), packet.size());
  fabric_.Inject(kA, kB, kControlPort, packet.data(), packet.size());
  uint8_t buffer[kControlPacketBytes];
  NetAddress4 from;
  EXPECT_TRUE(b_.Receive(buffer, &from, slots_b_, ControlGateState{}));
  EXPECT_EQ(from, kA);
  // The repeat is not reported but is acknowledged again: a sender that lost the first
  // acknowledgement would otherwise keep resending.
  EXPECT_FALSE(b_.Receive(buffer, &from, slots_b_, ControlGateState{}));
  EXPECT_EQ(b_.acks_sent, 2u);
  EXPECT_EQ(b_.Counts(kPacketText).received, 1u);
  EXPECT_TRUE(b_.FilterHolds(kPacketText));
}

TEST_F(EndpointTest, AReceiveConsumesAtMost99Acknowledgements) {
  for (uint32_t i = 0; i < 120; ++i) {
    const std::vector<uint8_t> ack = Packet(kPacketAck, i);
    fabric_.Inject(kA, kB, kControlPort, ack.data(), ack.size());
  }
  uint8_t buffer[kControlPacketBytes];
  NetAddress4 from;
  // Acknowledgements are not reported to the caller, so the result is false. The first call stops
  // at 99 and the second takes the remaining 21.
  EXPECT_FALSE(b_.Receive(buffer, &from, slots_b_, ControlGateState{}));
  EXPECT_EQ(b_.acks_received, 99u);
  EXPECT_FALSE(b_.Receive(buffer, &from, slots_b_, ControlGateState{}));
  EXPECT_EQ(b_.acks_received, 120u);
}

TEST_F(EndpointTest, OnlyTheDestinationCanAcknowledge) {
  ASSERT_TRUE(a_.SendToAddress(kB, Packet(kPacketText, 4242).data()));
  // An acknowledgement of another number, and a forged one from a stranger.
  std::vector<uint8_t> ack = Packet(kPacketAck, 4243);
  fabric_.Inject(kB, kA, kControlPort, ack.data(), ack.size());
  ack = Packet(kPacketAck, 4242);
  stranger_.SendTo(stranger_socket_, kA, ack.data(), ack.size());
  DrainA();
  EXPECT_EQ(a_.Queued(), 1u);
  fabric_.Inject(kB, kA, kControlPort, ack.data(), ack.size());
  DrainA();
  EXPECT_EQ(a_.Queued(), 0u);
}

TEST_F(EndpointTest, EachRecordResendsOnItsOwnTimerAndIsDroppedAfterSixSeconds) {
  ASSERT_TRUE(a_.SendToAddress(kB, Packet(kPacketText, 1).data()));
  clock_.AdvanceMs(100);
  ASSERT_TRUE(a_.SendToAddress(kB, Packet(kPacketText, 2).data()));
  clock_.AdvanceMs(50);  // the first is 150 ms old, the second 50
  a_.Pump();
  EXPECT_EQ(a_.resends, 1u);
  // The first record was resent only 100 ms ago and is not due again, so the total rises by one,
  // to 2.
  clock_.AdvanceMs(100);  // the second is 150 ms old
  a_.Pump();
  EXPECT_EQ(a_.resends, 2u);
  // Sixty steps of 100 ms bring the records to 6250 and 6150 ms of age. B never calls Receive, so
  // nothing is acknowledged and both are given up.
  for (int i = 0; i < 60; ++i) {
    clock_.AdvanceMs(100);
    a_.Pump();
  }
  EXPECT_EQ(a_.Queued(), 0u);
  EXPECT_EQ(a_.given_up, 2u);
}

TEST_F(EndpointTest, PurgingAnAddressLeavesTheOthers) {
  const NetAddress4 c = MakeAddress(127, 0, 0, 3);
  for (uint32_t i = 0; i < 3; ++i) ASSERT_TRUE(a_.SendToAddress(c, Packet(kPacketText, 10 + i).data()));
  for (uint32_t i = 0; i < 2; ++i) ASSERT_TRUE(a_.SendToAddress(kB, Packet(kPacketText, 20 + i).data()));
  a_.PurgeAddress(c);
  EXPECT_EQ(a_.Queued(), 2u);
  EXPECT_TRUE(a_.HasNoQueued(kPacketLeave));
  EXPECT_FALSE(a_.HasNoQueued(kPacketText));
}

TEST_F(EndpointTest, ForgedPacketsAreDroppedBeforeTheyAreAcknowledged) {
  std::vector<uint8_t> kick = Packet(kPacketKick, 9);
  stranger_.SendTo(stranger_socket_, kB, kick.data(), kick.size());
  std::vector<uint8_t> short_accept(13, 0);
  short_accept[0] = kPacketAnnounce;
  fabric_.Inject(kA, kB, kControlPort, short_accept.data(), short_accept.size());
  uint8_t buffer[kControlPacketBytes];
  NetAddress4 from;
  EXPECT_FALSE(b_.Receive(buffer, &from, slots_b_, ControlGateState{}));
  EXPECT_EQ(b_.acks_sent, 0u);
  // A dropped packet must leave no filter entry, or a genuine one with the same number could pass
  // for a repeat.
  EXPECT_EQ(b_.FilterSize(), 0u);
  EXPECT_EQ(b_.Counts(kPacketKick).dropped_sender, 1u);
  EXPECT_EQ(b_.Counts(kPacketAnnounce).dropped_size, 1u);
}

TEST_F(EndpointTest, WithLossAndReorderingEveryPacketArrivesExactlyOnce) {
  platform::LoopbackConditions conditions;
  conditions.seed = 7;
  // One packet in five is lost and one in ten doubled. Delays of up to 120 ms span more than three
  // 33 ms frames, so later packets can overtake earlier ones.
  conditions.loss_per_mille = 200;
  conditions.duplicate_per_mille = 100;
  conditions.min_delay_ms = 0;
  conditions.max_delay_ms = 120;
  fabric_.SetConditions(conditions);
  std::map<uint32_t, int> arrivals;
  uint32_t next = 1;
  // Sending ends after 100 frames; the other 300 give about 9.9 seconds for resends and
  // acknowledgements to finish.
  for (int frame = 0; frame < 400; ++frame) {
    if (frame < 100) {
      ASSERT_TRUE(a_.SendToAddress(kB, Packet(kPacketText, next * 1000).data()));
      ++next;
    }
    uint8_t packet[kControlPacketBytes];
    NetAddress4 from;
    for (int i = 0; i < 20; ++i)
      if (b_.Receive(packet, &from, slots_b_, ControlGateState{})) ++arrivals[ControlPacketSequence(packet)];
    DrainA();
    a_.Pump();
    clock_.AdvanceMs(33);
  }
  EXPECT_EQ(arrivals.size(), 100u);
  for (const auto& [sequence, count] : arrivals) EXPECT_EQ(count, 1) << sequence;
  EXPECT_EQ(a_.Queued(), 0u);
  // Shows that packets really were lost, so the exact counts above depended on resending.
  EXPECT_GT(fabric_.lost, 0u);
}

}  // namespace
