// The transfer managers of two consoles on one fabric in virtual time, each
// with its control endpoint and slot table: offers, answers, the transfer
// and the sync dump, and the answers that come without an offer.
#include "net/net_transfer_manager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "net/control_packets.h"
#include "net/net_endpoint.h"
#include "net/net_transfer.h"
#include "net/slot_table.h"
#include "net/two_fabric_hosts.h"
#include "net/wire_bytes.h"
#include "platform/clock/clock.h"
#include "platform/fs/temp_drive_fixture.h"
#include "platform/network/loopback_network.h"

namespace {

using platform::MakeAddress;
using platform::NetAddress4;

class TransferManagerTest : public TempDriveTest {
 protected:
  void SetUp() override {
    TempDriveTest::SetUp();
    ASSERT_TRUE(endpoint_a_.Open(net_.host_a));
    ASSERT_TRUE(endpoint_b_.Open(net_.host_b));
    a_.Attach(&net_.host_a, &net_.slots_a, &endpoint_a_);
    b_.Attach(&net_.host_b, &net_.slots_b, &endpoint_b_);
  }
  void TearDown() override {
    a_.ResetAll();
    b_.ResetAll();
    TempDriveTest::TearDown();
  }
  void Step(CNetEndpoint& endpoint, CNetSlotTable& slots, CNetTransferManager& manager) {
    uint8_t packet[kControlPacketBytes];
    NetAddress4 from;
    for (int i = 0; i < 16; ++i)
      if (endpoint.Receive(packet, &from, slots, ControlGateState{})) manager.OnControlPacket(packet);
    endpoint.Pump();
    manager.Update();
  }
  void Run(uint32_t ms) {
    for (uint32_t t = 0; t < ms; t += 33) {
      net_.clock.AdvanceMs(33);
      Step(endpoint_a_, net_.slots_a, a_);
      Step(endpoint_b_, net_.slots_b, b_);
    }
  }
  // Entries are slot positions: A's player sits in slot 0, B's in slot 1.
  static constexpr int kSlotOfA = 0;
  static constexpr int kSlotOfB = 1;

  TwoFabricHosts net_;
  CNetEndpoint endpoint_a_;
  CNetEndpoint endpoint_b_;
  CNetTransferManager a_;
  CNetTransferManager b_;
};

TEST_F(TransferManagerTest, AnAcceptedOfferArrivesWholeAndIsDumpedOnBothSides) {
  std::vector<uint8_t> offered(1000);
  for (size_t i = 0; i < offered.size(); ++i) offered[i] = static_cast<uint8_t>(i * 13);
  const std::string description(300, 'd');
  ASSERT_TRUE(a_.Offer(kSlotOfB, 1000, offered.data(), description.c_str()));
  Run(200);
  ASSERT_EQ(b_.entries[kSlotOfA].incoming, 1);
  EXPECT_EQ(b_.entries[kSlotOfA].size, 1000u);
  EXPECT_EQ(std::strlen(b_.entries[kSlotOfA].description), 255u);
  // An offer back while one waits is refused.
  EXPECT_FALSE(b_.Offer(kSlotOfA, 10, offered.data(), "back"));
  std::vector<uint8_t> room(1200, 0xEE);
  ASSERT_TRUE(b_.Accept(kSlotOfA, 1200, room.data()));
  Run(5000);
  EXPECT_EQ(a_.entries[kSlotOfB].status, CNetTransferManager::kDone);
  EXPECT_EQ(b_.entries[kSlotOfA].status, CNetTransferManager::kDone);
  EXPECT_EQ(std::memcmp(room.data(), offered.data(), 1000), 0);
  EXPECT_EQ(room[1100], 0) << "the room past the received bytes is zeroed";
  // Both wrote the dump: here one folder holds both consoles' U:, so the
  // last one written (the receiver's, the capacity long) is there.
  EXPECT_EQ(a_.dumps_written + b_.dumps_written, 2u);
  EXPECT_EQ(std::filesystem::file_size(Host('U', "syncsave.bin")), 1200u);
}

TEST_F(TransferManagerTest, AnswersWithoutAnOfferAndCrossedOffersChangeNothing) {
  uint8_t packet[kControlPacketBytes] = {};
  // An acceptance for which no offer of A's waits.
  packet[0] = kPacketOfferAccepted;
  wire::PutU32(packet + kControlHeaderBytes, net_.slots_a.slots[kSlotOfB].player_id);
  EXPECT_FALSE(a_.OnControlPacket(packet));
  EXPECT_EQ(a_.entries[kSlotOfB].transfer, nullptr);
  // A player not in the table.
  wire::PutU32(packet + kControlHeaderBytes, 77);
  packet[0] = kPacketOffer;
  EXPECT_FALSE(a_.OnControlPacket(packet));
  // Both offer at once: both offers lapse.
  std::vector<uint8_t> bytes(10, 1);
  ASSERT_TRUE(a_.Offer(kSlotOfB, 10, bytes.data(), "a"));
  ASSERT_TRUE(b_.Offer(kSlotOfA, 10, bytes.data(), "b"));
  Run(300);
  for (const CNetTransferManager::Entry* entry : {&a_.entries[kSlotOfB], &b_.entries[kSlotOfA]}) {
    EXPECT_EQ(entry->incoming, 0);
    EXPECT_EQ(entry->outgoing, 0);
  }
  // Accepting or declining what nobody offered is refused.
  EXPECT_FALSE(a_.Accept(kSlotOfB, 10, bytes.data()));
  EXPECT_FALSE(a_.Decline(kSlotOfB));
  EXPECT_FALSE(a_.Withdraw(kSlotOfB));
}

TEST_F(TransferManagerTest, AWithdrawnOfferLeavesNothingOnEitherSide) {
  std::vector<uint8_t> bytes(10, 1);
  ASSERT_TRUE(a_.Offer(kSlotOfB, 10, bytes.data(), "x"));
  Run(200);
  ASSERT_EQ(b_.entries[kSlotOfA].incoming, 1);
  a_.WithdrawOrDecline();
  Run(200);
  EXPECT_EQ(a_.entries[kSlotOfB].outgoing, 0);
  EXPECT_EQ(b_.entries[kSlotOfA].incoming, 0);
  EXPECT_EQ(b_.entries[kSlotOfA].status, CNetTransferManager::kNone);
}

}  // namespace
