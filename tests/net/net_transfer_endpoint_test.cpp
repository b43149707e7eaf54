/*
 * Drives two transfer endpoints, A and B, over an in-process loopback network to pin down a
 * reliable datagram layer. A sent packet is kept as a record and resent by Pump until the
 * destination's acknowledgement, read by ReceiveOne, removes it or the record is given up.
 * ReceiveOne returns true for a valid packet whose number is new, while a repeat is acknowledged
 * again but not reported. Time and traffic move just as the test drives them, so the order of
 * advance, pump and drain decides each result.
 */
#include "net/net_transfer_endpoint.h"

#include <gtest/gtest.h>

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

// Two transfer endpoints on one fabric in virtual time, the clock close to
// the 32-bit tick wrap: A (127.0.0.1, the host's player) and B (127.0.0.2);
// 127.0.0.9 is a stranger.
class TransferEndpointTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = platform::SetClock(&clock_);
    ASSERT_TRUE(a_.Open(host_a_));
    ASSERT_TRUE(b_.Open(host_b_));
    FillTwoPlayerTables(kA, kB, slots_a_, slots_b_);
    stranger_socket_ = stranger_.OpenSocket(platform::kSocketDatagram, kTransferPort);
  }
  void TearDown() override { platform::SetClock(previous_); }

  // A packet of the type; a chunk carries its right checksum.
  static std::vector<uint8_t> Packet(uint8_t type, uint32_t sequence) {
    std::vector<uint8_t> packet(ControlPacketSizeOfType(type), 0);
    packet[0] = type;
    wire::PutU32(packet.data() + 1, sequence);
    if (type == kPacketChunk) wire::PutU32(packet.data() + kChunkChecksumAt, ChunkChecksum(packet.data()));
    return packet;
  }
  // What B takes from the fabric: the sequence numbers reported new.
  std::vector<uint32_t> DrainB() {
    std::vector<uint32_t> taken;
    uint8_t packet[kControlPacketBytes];
    NetAddress4 from;
    // A false return can mean a repeat, a refused packet or an empty fabric, so the loop cannot
    // stop at the first one. 1000 calls exceed the 700 packets of the largest test.
    for (int i = 0; i < 1000; ++i)
      if (b_.ReceiveOne(packet, &from, slots_b_)) taken.push_back(ControlPacketSequence(packet));
    return taken;
  }
  void DrainA() {
    uint8_t packet[kControlPacketBytes];
    NetAddress4 from;
    for (int i = 0; i < 1000; ++i) a_.ReceiveOne(packet, &from, slots_a_);
  }

  const NetAddress4 kA = MakeAddress(127, 0, 0, 1);
  const NetAddress4 kB = MakeAddress(127, 0, 0, 2);
  // This is 256 ms before the wrap. In the resend test the first step of 399 ms takes the tick
  // from FFFFFF00 to 0000008F, where a plain greater-than on ticks would misjudge a record's age.
  platform::ManualClock clock_{0xFFFFFF00u};
  platform::IClock* previous_ = nullptr;
  platform::LoopbackFabric fabric_;
  platform::LoopbackHost host_a_{fabric_, MakeAddress(127, 0, 0, 1)};
  platform::LoopbackHost host_b_{fabric_, MakeAddress(127, 0, 0, 2)};
  platform::LoopbackHost stranger_{fabric_, MakeAddress(127, 0, 0, 9)};
  int stranger_socket_ = -1;
  CNetSlotTable slots_a_;
  CNetSlotTable slots_b_;
  CNetTransferEndpoint a_;
  CNetTransferEndpoint b_;
};

TEST_F(TransferEndpointTest, ARecordIsResentAt400MsThenNotBeforeAnother400AcrossTheTickWrap) {
  ASSERT_TRUE(a_.SendWithResend(kB, Packet(kPacketChunk, 10).data()));
  EXPECT_EQ(DrainB(), std::vector<uint32_t>{10});
  struct Step {
    uint32_t advance_ms;
    uint32_t resends;
  };
  // The total times are 399, 400, 799, 800, 900 and 1200 ms, so resends fall at 400, 800 and 1200.
  // B's first acknowledgement already waits, but A does not read it before DrainA, so the record
  // stays queued.
  const Step steps[] = {{399, 0}, {1, 1}, {399, 1}, {1, 2}, {100, 2}, {300, 3}};
  for (const Step& step : steps) {
    clock_.AdvanceMs(step.advance_ms);
    a_.Pump();
    EXPECT_EQ(a_.resends, step.resends) << "after " << step.advance_ms << " ms more";
  }
  // The resends reach B as repeats: acknowledged, never reported again.
  EXPECT_TRUE(DrainB().empty());
  DrainA();
  EXPECT_EQ(a_.Queued(), 0u);
}

TEST_F(TransferEndpointTest, OneDueRecordIsResentAPumpOldestFirst) {
  // Queue stores a record without sending it, unlike SendWithResend, so nothing reaches B before
  // the first Pump. All three records share one tick and fall due together.
  for (uint32_t sequence = 1; sequence <= 3; ++sequence) a_.Queue(kB, Packet(kPacketChunk, sequence).data());
  clock_.AdvanceMs(400);
  for (uint32_t pump = 1; pump <= 3; ++pump) {
    a_.Pump();
    EXPECT_EQ(a_.resends, pump);
    const std::vector<uint32_t> taken = DrainB();
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0], pump);
  }
  // A has not read B's acknowledgements, so three records are still queued, but each was just
  // resent and is not due for another 400 ms.
  a_.Pump();
  EXPECT_EQ(a_.resends, 3u);
}

TEST_F(TransferEndpointTest, TheHostQueueIsLimitedToEightOtherSendsAreNot) {
  const NetPlayerSlot& host = *slots_b_.GetHostSlot();
  for (uint32_t sequence = 1; sequence <= CNetTransferEndpoint::kHostQueueLimit; ++sequence)
    EXPECT_TRUE(b_.SendToHost(slots_b_, Packet(kPacketChunk, sequence).data()));
  EXPECT_FALSE(b_.SendToHost(slots_b_, Packet(kPacketChunk, 9).data()));
  // SendToSlot bypasses the limit even for the host's own slot, which gives 8 + 1 = 9 records.
  EXPECT_TRUE(b_.SendToSlot(host, Packet(kPacketChunk, 10).data()));
  EXPECT_EQ(b_.Queued(), 9u);
  EXPECT_FALSE(b_.HasNoQueued(kPacketChunk));
  EXPECT_TRUE(b_.HasNoQueued(kPacketSenderChecksum));
  // A's acknowledgements free the queue.
  DrainA();
  uint8_t packet[kControlPacketBytes];
  NetAddress4 from;
  for (int i = 0; i < 20; ++i) b_.ReceiveOne(packet, &from, slots_b_);
  EXPECT_EQ(b_.Queued(), 0u);
  EXPECT_TRUE(b_.SendToHost(slots_b_, Packet(kPacketChunk, 11).data()));
  // Without a host slot nothing goes to the host.
  CNetSlotTable empty;
  EXPECT_FALSE(b_.SendToHost(empty, Packet(kPacketChunk, 12).data()));
}

TEST_F(TransferEndpointTest, WhatArrivesIsCheckedByCase) {
  struct Case {
    const char* name;
    bool from_stranger;
    std::vector<uint8_t> bytes;
    bool taken;
    bool acknowledged;
  };
  std::vector<uint8_t> short_chunk = Packet(kPacketChunk, 30);
  short_chunk.pop_back();
  std::vector<uint8_t> unknown_type = Packet(kPacketChunk, 31);
  unknown_type[0] = 40;
  std::vector<uint8_t> spoilt_chunk = Packet(kPacketChunk, 23);
  // Flipped after the checksum was taken: type and length still pass, so the checksum alone can
  // reject it.
  spoilt_chunk[50] ^= 0x01;
  // The order matters: the second case is a repeat because the first left number 20 in B's filter.
  const Case cases[] = {
      {"a chunk of 261 bytes", false, Packet(kPacketChunk, 20), true, true},
      {"the same chunk again", false, Packet(kPacketChunk, 20), false, true},
      {"a chunk of 260 bytes", false, short_chunk, false, false},
      {"a type above 30", false, unknown_type, false, false},
      {"a chunk from no slot's address", true, Packet(kPacketChunk, 21), false, false},
      {"a final checksum", false, Packet(kPacketSenderChecksum, 22), true, true},
      {"a chunk whose checksum is wrong", false, spoilt_chunk, false, false},
  };
  for (const Case& c : cases) {
    // The counter runs on over the cases, so its change is what counts. It tells a repeat, which
    // is acknowledged, from a dropped packet; ReceiveOne returns false for both.
    const uint32_t acks_before = b_.acks_sent;
    if (c.from_stranger)
      stranger_.SendTo(stranger_socket_, kB, c.bytes.data(), c.bytes.size());
    else
      fabric_.Inject(kA, kB, kTransferPort, c.bytes.data(), c.bytes.size());
    uint8_t packet[kControlPacketBytes];
    NetAddress4 from;
    EXPECT_EQ(b_.ReceiveOne(packet, &from, slots_b_), c.taken) << c.name;
    EXPECT_EQ(b_.acks_sent > acks_before, c.acknowledged) << c.name;
  }
  EXPECT_EQ(b_.dropped, 4u);
}

TEST_F(TransferEndpointTest, OnlyTheDestinationsAcknowledgementRemovesARecord) {
  ASSERT_TRUE(a_.SendWithResend(kB, Packet(kPacketChunk, 50).data()));
  // A stranger's acknowledgement and one of another number change nothing.
  const std::vector<uint8_t> forged = Packet(kPacketAck, 50);
  stranger_.SendTo(stranger_socket_, kA, forged.data(), forged.size());
  // Right sender, wrong number; the packet before has the right number but the wrong sender. Both
  // must match the record.
  fabric_.Inject(kB, kA, kTransferPort, Packet(kPacketAck, 51).data(), 6);
  DrainA();
  EXPECT_EQ(a_.Queued(), 1u);
  EXPECT_FALSE(a_.Acknowledge(kA, 50));
  EXPECT_TRUE(a_.Acknowledge(kB, 50));
  EXPECT_EQ(a_.Queued(), 0u);
}

TEST_F(TransferEndpointTest, TheFilterKeeps601NumbersAndTheQueueGivesUpAfterSixSeconds) {
  for (uint32_t sequence = 1; sequence <= 700; ++sequence) {
    const std::vector<uint8_t> packet = Packet(kPacketChunk, sequence);
    fabric_.Inject(kA, kB, kTransferPort, packet.data(), packet.size());
  }
  EXPECT_EQ(DrainB().size(), 700u);
  // With 601 of 700 kept, numbers 1 to 99 are gone and 100 to 700 remain.
  EXPECT_EQ(b_.FilterSize(), CNetTransferEndpoint::kDuplicateFilter);
  // The oldest numbers left the filter; the last 601 are still known.
  fabric_.Inject(kA, kB, kTransferPort, Packet(kPacketChunk, 1).data(), 261);
  // Taking 1 as new pushes out 100, so 101 is now the oldest number still known and its repeat is
  // not reported.
  fabric_.Inject(kA, kB, kTransferPort, Packet(kPacketChunk, 101).data(), 261);
  EXPECT_EQ(DrainB(), std::vector<uint32_t>{1});

  // A record to a console that never answers is resent, then given up.
  ASSERT_TRUE(a_.SendWithResend(MakeAddress(127, 0, 0, 7), Packet(kPacketChunk, 60).data()));
  for (uint32_t t = 0; t < CNetTransferEndpoint::kGiveUpMs; t += 100) {
    clock_.AdvanceMs(100);
    a_.Pump();
  }
  EXPECT_EQ(a_.Queued(), 0u);
  EXPECT_EQ(a_.given_up, 1u);
  // Resends at 400, 800 and so on up to 5600 ms make 14. A fifteenth would fall on 6000 ms, the
  // moment of giving up, so the bound leaves it open.
  EXPECT_GE(a_.resends, 14u);
  // A failed resend drops its record alone.
  a_.Queue(kB, Packet(kPacketChunk, 61).data());
  a_.Queue(kB, Packet(kPacketChunk, 62).data());
  host_a_.link_active = false;
  clock_.AdvanceMs(400);
  // Both records are due, yet a pump handles one, so the failed send costs one record and the
  // other stays.
  a_.Pump();
  EXPECT_EQ(a_.Queued(), 1u);
}

}  // namespace
