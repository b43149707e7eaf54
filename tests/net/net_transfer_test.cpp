// Transfers between two consoles on one fabric in virtual time: whole
// buffers of several sizes (also under loss, duplication and reordering),
// the receiver's capacity, its checks of every chunk, the peer-only port and
// the time-out of a silent peer.
#include "net/net_transfer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "net/control_packets.h"
#include "net/slot_table.h"
#include "net/two_fabric_hosts.h"
#include "net/wire_bytes.h"
#include "platform/clock/clock.h"
#include "platform/network/loopback_network.h"

namespace {

using platform::MakeAddress;
using platform::NetAddress4;

TEST(TransferChecksumTest, IsCrc32Bzip2AndZeroWithoutABuffer) {
  // These nine digits are the customary check input for CRC variants. The bzip2 form gives
  // FC891918, while the reflected CRC-32 of zip files gives CBF43926, so a mix-up of the two shows
  // here.
  const char* text = "123456789";
  EXPECT_EQ(TransferChecksum(reinterpret_cast<const uint8_t*>(text), 9), 0xFC891918u);
  EXPECT_EQ(TransferChecksum(nullptr, 9), 0u);
}

class NetTransferTest : public ::testing::Test {
 protected:
  // Steps both every 33 ms until both finished or `ms` passed.
  void Run(CNetTransfer& sender, CNetTransfer& receiver, uint32_t ms) {
    for (uint32_t t = 0; t < ms; t += 33) {
      net_.clock.AdvanceMs(33);
      const uint32_t s = sender.Update();
      const uint32_t r = receiver.Update();
      // One side can finish before the other, which may still need its peer to answer, so both are
      // stepped until neither runs.
      if (s != CNetTransfer::kRunning && r != CNetTransfer::kRunning) return;
    }
  }
  static std::vector<uint8_t> Pattern(uint32_t size) {
    std::vector<uint8_t> bytes(size);
    // The term i * 7 alone repeats every 256 bytes; adding i >> 8 makes neighbouring stretches
    // differ. Byte 0 is 0 and byte 256 is 1, so data stored at a wrong offset shows up in the
    // comparison.
    for (uint32_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
    return bytes;
  }
  // A chunk packet of number `n` and `length` bytes of `fill`, its
  // checksum right.
  static std::vector<uint8_t> Chunk(uint32_t sequence, uint32_t n, uint32_t length, uint8_t fill) {
    // The layout is type at byte 0, sequence number at 1, chunk number at 5, length at 9, data at
    // 11 to 256 and the checksum in the last four of 261 bytes.
    std::vector<uint8_t> packet(ControlPacketSizeOfType(kPacketChunk), 0);
    packet[0] = kPacketChunk;
    wire::PutU32(packet.data() + 1, sequence);
    wire::PutU32(packet.data() + 5, n);
    wire::PutU16(packet.data() + 9, static_cast<uint16_t>(length));
    // The length field may claim more than 246, as one case needs, but the fill stops at the end
    // of the data area.
    std::memset(packet.data() + 11, fill, std::min<uint32_t>(length, 246));
    wire::PutU32(packet.data() + kChunkChecksumAt, ChunkChecksum(packet.data()));
    return packet;
  }

  TwoFabricHosts net_;
};

TEST_F(NetTransferTest, BuffersOfEverySizeArriveWholeInTheirChunks) {
  struct Case {
    uint32_t size;
    uint32_t chunks;
    platform::LoopbackConditions conditions;
  };
  // The chunk count is the size divided by 246, rounded up. 1000 bytes are four full chunks (984)
  // and one of 16; 131072 bytes are 532 full chunks (130872) and one of 200.
  const Case cases[] = {
      {1, 1, {}},
      {246, 1, {}},
      {247, 2, {}},
      {1000, 5, {7, 100, 100, 0, 90}},
      {131072, 533, {}},
      {20000, 82, {3, 150, 150, 10, 200}},
  };
  for (const Case& c : cases) {
    net_.fabric.SetConditions(c.conditions);
    std::vector<uint8_t> sent = Pattern(c.size);
    // The ten spare bytes make the capacity differ from the size sent, so receiver.size can equal
    // c.size below only by taking over the size the sender announces.
    std::vector<uint8_t> received(c.size + 10, 0xEE);
    CNetTransferReceiver receiver;
    CNetTransferSender sender;
    ASSERT_TRUE(receiver.Open(net_.host_b, net_.slots_b, net_.kA, received.data(), static_cast<uint32_t>(received.size())));
    ASSERT_TRUE(sender.Open(net_.host_a, net_.slots_a, net_.kB, sent.data(), c.size));
    Run(sender, receiver, 120000);
    EXPECT_EQ(sender.status, CNetTransfer::kFinished) << c.size;
    EXPECT_EQ(receiver.status, CNetTransfer::kFinished) << c.size;
    EXPECT_EQ(receiver.size, c.size);
    EXPECT_EQ(receiver.chunks_stored, c.chunks) << c.size;
    EXPECT_EQ(std::memcmp(received.data(), sent.data(), c.size), 0) << c.size;
    EXPECT_FLOAT_EQ(receiver.GetProgress(), 1.0f);
  }
}

TEST_F(NetTransferTest, AReceiverRefusesMoreThanItsCapacityAndTakesItExactly) {
  for (uint32_t offered : {1001u, 1000u}) {
    std::vector<uint8_t> sent = Pattern(offered);
    std::vector<uint8_t> room(1000);
    CNetTransferReceiver receiver;
    CNetTransferSender sender;
    ASSERT_TRUE(receiver.Open(net_.host_b, net_.slots_b, net_.kA, room.data(), 1000));
    ASSERT_TRUE(sender.Open(net_.host_a, net_.slots_a, net_.kB, sent.data(), offered));
    Run(sender, receiver, 5000);
    EXPECT_EQ(receiver.status, offered > 1000 ? CNetTransfer::kRefused : CNetTransfer::kFinished) << offered;
  }
  // A size past the largest is cut; the bitmap covers the chunks.
  std::vector<uint8_t> big(131073);
  CNetTransferReceiver receiver;
  ASSERT_TRUE(receiver.Open(net_.host_b, net_.slots_b, net_.kA, big.data(), 131073));
  EXPECT_EQ(receiver.size, CNetTransfer::kMaxBytes);
  // One bit a chunk in 32-bit words, rounded up: 564 / 32 gives 17 words, whose 544 bits cover the
  // 533 chunks.
  EXPECT_EQ(receiver.bitmap.size(), (533u + 31) / 32);
}

TEST_F(NetTransferTest, ChunksPastTheSizeOrStoredBeforeAreDroppedAndCountOnce) {
  std::vector<uint8_t> room(500, 0xEE);
  CNetTransferReceiver receiver;
  ASSERT_TRUE(receiver.Open(net_.host_b, net_.slots_b, net_.kA, room.data(), 500));
  EXPECT_EQ(room[499], 0) << "the buffer is zeroed before use";
  struct Case {
    const char* what;
    uint32_t n;
    uint32_t length;
    bool stored;
  };
  // 500 bytes split into chunk 0 at 0, chunk 1 at 246 and chunk 2 at 492 with just 8 bytes. A
  // length of 9 there would end at 501, and chunk 3 would start at 738.
  const Case cases[] = {
      {"the first chunk", 0, 246, true},
      {"the first chunk again", 0, 246, false},
      {"a length past 246", 1, 247, false},
      {"the last chunk reaching past the size", 2, 9, false},
      {"a number past the last chunk", 3, 1, false},
      {"a huge number", 0x80000000u, 8, false},
      {"the last chunk", 2, 8, true},
  };
  // Every packet carries sequence number 1 and goes straight to ReceiveChunk, so the repeat is
  // recognised by its chunk number and not by the endpoint's filter.
  for (const Case& c : cases) {
    const std::vector<uint8_t> chunk = Chunk(1, c.n, c.length, 0x5A);
    EXPECT_EQ(receiver.ReceiveChunk(chunk.data()), c.stored) << c.what;
  }
  // 246 + 8 bytes; chunk 1 was never stored, so its range, with byte 300 in it, is still zero.
  EXPECT_EQ(receiver.done, 254u);
  EXPECT_EQ(receiver.chunks_stored, 2u);
  EXPECT_EQ(room[492], 0x5A);
  EXPECT_EQ(room[300], 0);
}

TEST_F(NetTransferTest, TheChunkRecordIsCheckedByItsOwnChecksumAndPlacedInIndexOrder) {
  // A record of 252 zero bytes (chunk 0, no data) carries 65 C6 9A 8F.
  std::vector<uint8_t> empty = Chunk(1, 0, 0, 0);
  // The checksum is stored low byte first. It covers bytes 5 to 256 alone: the type and the
  // sequence number are not zero here, yet the result is that of 252 zero bytes.
  EXPECT_EQ(wire::GetU32(empty.data() + kChunkChecksumAt), 0x8F9AC665u);
  EXPECT_EQ(empty[kChunkChecksumAt], 0x65);
  EXPECT_EQ(empty[kChunkChecksumAt + 3], 0x8F);

  std::vector<uint8_t> room(500, 0xEE);
  CNetTransferReceiver receiver;
  ASSERT_TRUE(receiver.Open(net_.host_b, net_.slots_b, net_.kA, room.data(), 500));
  // One byte of the record changed after its checksum: nothing changes.
  for (size_t at : {size_t{5}, size_t{9}, size_t{11}, size_t{256}}) {
    // The positions hit the chunk number, the length, the first data byte and the last one, so
    // both ends of the checked range are tried.
    std::vector<uint8_t> spoilt = Chunk(2, 0, 246, 0x11);
    spoilt[at] ^= 0x01;
    EXPECT_FALSE(receiver.ReceiveChunk(spoilt.data())) << at;
  }
  EXPECT_EQ(receiver.done, 0u);
  // The bit must stay clear, or the good copy of chunk 0 further down would be dropped as already
  // stored.
  EXPECT_EQ(receiver.bitmap[0], 0u);
  EXPECT_EQ(room[0], 0);
  // A negative index (even one whose product with 246 wraps to 0 in 32
  // bits) is dropped.
  for (uint32_t n : {0xFFFFFFFFu, 0x80000000u, 0xF0000000u}) {
    // For 80000000 the product is 123 times 2^32, which is 0 in 32 bits. A bounds check on the
    // wrapped offset alone would let these 8 bytes overwrite the start of the buffer.
    const std::vector<uint8_t> hostile = Chunk(3, n, 8, 0x22);
    EXPECT_FALSE(receiver.ReceiveChunk(hostile.data())) << n;
  }
  // 500 bytes as chunks 2, 0, 1 (and 0 again): in index order, counted once.
  const std::vector<uint8_t> c2 = Chunk(4, 2, 8, 0x33), c0 = Chunk(5, 0, 246, 0x11), c1 = Chunk(6, 1, 246, 0x22);
  EXPECT_TRUE(receiver.ReceiveChunk(c2.data()));
  EXPECT_TRUE(receiver.ReceiveChunk(c0.data()));
  EXPECT_FALSE(receiver.ReceiveChunk(c0.data()));
  EXPECT_TRUE(receiver.ReceiveChunk(c1.data()));
  EXPECT_EQ(receiver.done, 500u);
  // Bits 0, 1 and 2 are set, one for each chunk, whatever order they came in.
  EXPECT_EQ(receiver.bitmap[0], 7u);
  EXPECT_EQ(room[0], 0x11);
  EXPECT_EQ(room[245], 0x11);
  EXPECT_EQ(room[246], 0x22);
  EXPECT_EQ(room[491], 0x22);
  EXPECT_EQ(room[492], 0x33);
  EXPECT_EQ(room[499], 0x33);
}

TEST_F(NetTransferTest, FinishReportsItsChecksumAndKeepsTheVerdictUntilAcknowledged) {
  const int a_socket = net_.host_a.OpenSocket(platform::kSocketDatagram, kTransferPort);
  ASSERT_GE(a_socket, 0);
  std::vector<uint8_t> block = Pattern(300);
  const uint32_t crc = TransferChecksum(block.data(), 300);
  struct Case {
    const char* what;
    uint32_t expected;
    uint32_t verdict;
  };
  const Case cases[] = {{"the sender's checksum agrees", crc, CNetTransfer::kFinished},
                        {"it differs", crc ^ 1u, CNetTransfer::kChecksumMismatch},
                        {"the sender's checksum is 0", 0u, CNetTransfer::kChecksumMismatch}};
  for (const Case& c : cases) {
    std::vector<uint8_t> room(300);
    CNetTransferReceiver receiver;
    ASSERT_TRUE(receiver.Open(net_.host_b, net_.slots_b, net_.kA, room.data(), 300));
    // This must follow Open, which zeroes the buffer. Both vectors hold 300 bytes, so the storage
    // Open was given is reused and its pointer stays valid.
    room = block;
    receiver.done = 300;
    receiver.sender_checksum = c.expected;
    receiver.checksum_received = 1;
    // The fields are set by hand to the state of a transfer with its data and the sender's
    // checksum in, so Finish can be called without a sender.
    receiver.phase = 2;
    receiver.Finish();
    EXPECT_EQ(receiver.verdict, c.verdict) << c.what;
    // Packet 28 carries the receiver's own checksum in either case.
    net_.clock.AdvanceMs(33);
    uint8_t in[kControlPacketBytes];
    NetAddress4 from;
    ASSERT_GE(net_.host_a.ReceiveFrom(a_socket, in, sizeof in, &from), 0) << c.what;
    EXPECT_EQ(in[0], kPacketReceiverChecksum);
    EXPECT_EQ(wire::GetU32(in + kControlHeaderBytes), crc) << c.what;
    // The verdict waits for the sender's acknowledgement.
    EXPECT_EQ(receiver.Update(), CNetTransfer::kRunning) << c.what;
    uint8_t ack[kControlPacketBytes] = {};
    ack[0] = kPacketAck;
    // The acknowledgement must repeat the number of the report just read, since that is what
    // matches it to the queued record.
    wire::PutU32(ack + 1, wire::GetU32(in + 1));
    net_.fabric.Inject(net_.kA, net_.kB, kTransferPort, ack, ControlPacketSizeOfType(kPacketAck));
    net_.clock.AdvanceMs(33);
    EXPECT_EQ(receiver.Update(), c.verdict) << c.what;
  }
  // A report that cannot be sent ends the transfer with 4, no verdict.
  std::vector<uint8_t> room(300);
  CNetTransferReceiver receiver;
  ASSERT_TRUE(receiver.Open(net_.host_b, net_.slots_b, net_.kA, room.data(), 300));
  // Open zeroed the room, so this checksum agrees and the send failure is the one thing that can
  // keep the verdict from being set.
  receiver.sender_checksum = TransferChecksum(room.data(), 300);
  net_.host_b.link_active = false;
  receiver.Finish();
  EXPECT_EQ(receiver.status, CNetTransfer::kSendFailed);
  EXPECT_EQ(receiver.verdict, CNetTransfer::kRunning);
  EXPECT_EQ(receiver.Update(), CNetTransfer::kSendFailed);
  net_.host_b.link_active = true;
  net_.host_a.CloseSocket(a_socket);
}

TEST_F(NetTransferTest, ABlockWhoseChecksumIsZeroStillFinishes) {
  // Finishing waits on the checksum's arrival, not on a non-zero value.
  std::vector<uint8_t> room(246);
  CNetTransferReceiver receiver;
  ASSERT_TRUE(receiver.Open(net_.host_b, net_.slots_b, net_.kA, room.data(), 246));
  receiver.phase = 1;
  receiver.done = 246;
  // Only the type and the number are filled in below, so the checksum carried is 0.
  std::vector<uint8_t> sum(ControlPacketSizeOfType(kPacketSenderChecksum), 0);
  sum[0] = kPacketSenderChecksum;
  wire::PutU32(sum.data() + 1, 40);
  net_.fabric.Inject(net_.kA, net_.kB, kTransferPort, sum.data(), sum.size());
  net_.clock.AdvanceMs(33);
  receiver.Update();
  EXPECT_EQ(receiver.checksum_received, 1);
  EXPECT_EQ(receiver.sender_checksum, 0u);
  EXPECT_EQ(receiver.phase, 2u);
}

TEST_F(NetTransferTest, ABadChunkIsNeverAcknowledgedAndStrangersAreNotHeard) {
  std::vector<uint8_t> room(246);
  CNetTransferReceiver receiver;
  ASSERT_TRUE(receiver.Open(net_.host_b, net_.slots_b, net_.kA, room.data(), 246));
  // A's transfer port, read by the test: what the receiver answers.
  const int a_socket = net_.host_a.OpenSocket(platform::kSocketDatagram, kTransferPort);
  ASSERT_GE(a_socket, 0);
  // The sender's size, then a chunk whose checksum is spoilt, then one from
  // a player that is not the peer.
  std::vector<uint8_t> start(ControlPacketSizeOfType(kPacketTransferSize), 0);
  start[0] = kPacketTransferSize;
  wire::PutU32(start.data() + 1, 10);
  // The size stands at byte 9, four bytes past the 5-byte header; the bytes between stay zero.
  wire::PutU32(start.data() + 9, 246);
  net_.fabric.Inject(net_.kA, net_.kB, kTransferPort, start.data(), start.size());
  net_.clock.AdvanceMs(33);
  receiver.Update();
  ASSERT_EQ(receiver.phase, 1u);
  std::vector<uint8_t> bad = Chunk(11, 0, 246, 1);
  bad[100] ^= 0xFF;
  net_.fabric.Inject(net_.kA, net_.kB, kTransferPort, bad.data(), bad.size());
  platform::LoopbackHost stranger(net_.fabric, MakeAddress(127, 0, 0, 9));
  // Its checksum is right and its chunk is wanted, so the source address is the only ground for
  // ignoring it.
  const std::vector<uint8_t> foreign = Chunk(12, 0, 246, 2);
  net_.fabric.Inject(MakeAddress(127, 0, 0, 9), net_.kB, kTransferPort, foreign.data(), foreign.size());
  net_.clock.AdvanceMs(33);
  receiver.Update();
  EXPECT_EQ(receiver.done, 0u);
  EXPECT_EQ(receiver.chunks_stored, 0u);
  EXPECT_EQ(receiver.status, CNetTransfer::kRunning);
  // The start was acknowledged, the spoilt chunk was not.
  std::vector<uint32_t> acknowledged;
  uint8_t in[kControlPacketBytes];
  NetAddress4 from;
  net_.clock.AdvanceMs(33);
  while (net_.host_a.ReceiveFrom(a_socket, in, sizeof in, &from) >= 0)
    if (in[0] == kPacketAck) acknowledged.push_back(wire::GetU32(in + 1));
  // Number 11 is absent: without an acknowledgement a sender keeps the chunk queued and sends it
  // again.
  EXPECT_EQ(acknowledged, std::vector<uint32_t>{10u});
  net_.host_a.CloseSocket(a_socket);
}

TEST_F(NetTransferTest, ASilentPeerEndsTheTransfer) {
  std::vector<uint8_t> sent = Pattern(300);
  CNetTransferSender sender;
  ASSERT_TRUE(sender.Open(net_.host_a, net_.slots_a, net_.kB, sent.data(), 300));
  // The extra 100 ms leave room for about three more steps of 33 ms, as the time-out is noticed
  // only in an Update.
  for (uint32_t t = 0; t < CNetTransfer::kSilenceMs + 100 && sender.status == CNetTransfer::kRunning; t += 33) {
    net_.clock.AdvanceMs(33);
    sender.Update();
  }
  EXPECT_EQ(sender.status, CNetTransfer::kTimedOut);
  // No receiver was opened, so the announced size was never answered and the sender did not leave
  // its first phase.
  EXPECT_EQ(sender.phase, 0u);
}

}  // namespace
