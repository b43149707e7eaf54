/*
 * Checks the in-process datagram network: hosts join a fabric under an address, open sockets by
 * port, and what one sends waits at the other until it is received. The fabric's conditions decide
 * on loss, duplication and delay, drawn from a seed so that a run can be repeated. Delivery
 * follows the process-wide clock, which the fixture replaces with a manual one, so time moves only
 * when a test advances it. Each test builds its own fabric before the hosts that use it.
 */
#include "platform/network/loopback_network.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/clock/clock.h"

namespace {

using platform::LoopbackConditions;
using platform::LoopbackFabric;
using platform::LoopbackHost;
using platform::MakeAddress;
using platform::NetAddress4;

class LoopbackNetworkTest : public ::testing::Test {
 protected:
  void SetUp() override { previous_ = platform::SetClock(&clock_); }
  // `clock_` ends with the fixture, so the shared clock must not keep pointing at it.
  void TearDown() override { platform::SetClock(previous_); }
  // Every datagram waiting for the socket now, as its first byte.
  static std::vector<int> Drain(LoopbackHost& host, int socket, NetAddress4* from = nullptr) {
    std::vector<int> out;
    uint8_t buffer[platform::kMaxDatagramBytes];
    int n = 0;
    // A result of 0 is an empty datagram, listed as -1 since it has no first byte; only a negative
    // result ends the loop. `from` is left with the sender of the last datagram.
    while ((n = host.ReceiveFrom(socket, buffer, sizeof buffer, from)) >= 0)
      out.push_back(n > 0 ? buffer[0] : -1);
    // The loop must have ended because nothing was waiting, not through some other error.
    EXPECT_EQ(host.LastError(), platform::kNetErrorWouldBlock);
    return out;
  }
  platform::ManualClock clock_{5000};
  platform::IClock* previous_ = nullptr;
};

TEST_F(LoopbackNetworkTest, DatagramsReachTheSocketOfTheSamePortAtTheirAddress) {
  LoopbackFabric fabric;
  LoopbackHost a(fabric, MakeAddress(10, 0, 0, 1));
  LoopbackHost b(fabric, MakeAddress(10, 0, 0, 2));
  const int a1000 = a.OpenSocket(platform::kSocketDatagram, 1000);
  const int b1000 = b.OpenSocket(platform::kSocketDatagram, 1000);
  const int b1001 = b.OpenSocket(platform::kSocketDatagram, 1001);
  ASSERT_GE(a1000, 0);
  EXPECT_EQ(b.OpenSocket(platform::kSocketDatagram, 1000), -1);  // the port is taken
  EXPECT_EQ(b.OpenSocket(5, 1005), -1);                          // no such kind
  const uint8_t payload[3] = {7, 8, 9};
  EXPECT_EQ(a.SendTo(a1000, b.OwnAddress(), payload, sizeof payload), 3);
  NetAddress4 from;
  // The other port is drained first, to show that the datagram for port 1000 did not land there.
  EXPECT_TRUE(Drain(b, b1001).empty());
  EXPECT_EQ(Drain(b, b1000, &from), (std::vector<int>{7}));
  EXPECT_EQ(from, a.OwnAddress());
  std::vector<uint8_t> too_big(platform::kMaxDatagramBytes + 1, 0);
  EXPECT_EQ(a.SendTo(a1000, b.OwnAddress(), too_big.data(), too_big.size()), -1);
  // The same send succeeded above, so only the inactive link can make it fail now.
  a.link_active = false;
  EXPECT_EQ(a.SendTo(a1000, b.OwnAddress(), payload, sizeof payload), -1);
}

TEST_F(LoopbackNetworkTest, AReceiveReportsTheWholeLengthOfADatagramThatDoesNotFit) {
  LoopbackFabric fabric;
  LoopbackHost a(fabric, MakeAddress(10, 0, 0, 1));
  const int socket = a.OpenSocket(platform::kSocketDatagram, 1000);
  const uint8_t payload[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  // Inject needs no sending host: nothing on this fabric has the address 10.0.0.9.
  fabric.Inject(MakeAddress(10, 0, 0, 9), a.OwnAddress(), 1000, payload, sizeof payload);
  uint8_t small[4] = {};
  // The result is the datagram's 10 bytes although only 4 were copied, so a caller sees the cut by
  // comparing it with the room it gave.
  EXPECT_EQ(a.ReceiveFrom(socket, small, sizeof small, nullptr), 10);
  EXPECT_EQ(small[3], 4);
}

TEST_F(LoopbackNetworkTest, AnEmptyDatagramArrivesWithoutBytes) {
  LoopbackFabric fabric;
  LoopbackHost a(fabric, MakeAddress(10, 0, 0, 1));
  LoopbackHost b(fabric, MakeAddress(10, 0, 0, 2));
  const int socket = a.OpenSocket(platform::kSocketDatagram, 1000);
  const int sender = b.OpenSocket(platform::kSocketDatagram, 1000);
  const uint8_t nothing[1] = {0};
  // No bytes are read at length 0, so a null pointer is allowed here.
  fabric.Inject(b.OwnAddress(), a.OwnAddress(), 1000, nullptr, 0);
  EXPECT_EQ(b.SendTo(sender, a.OwnAddress(), nothing, 0), 0);
  uint8_t buffer[4] = {9, 9, 9, 9};
  NetAddress4 from;
  for (int i = 0; i < 2; ++i) {
    // 0 means that an empty datagram arrived, with its sender filled in; -1, as in the last
    // receive, means that nothing was waiting.
    EXPECT_EQ(a.ReceiveFrom(socket, buffer, sizeof buffer, &from), 0);
    EXPECT_EQ(from, b.OwnAddress());
  }
  EXPECT_EQ(buffer[0], 9);
  EXPECT_EQ(a.ReceiveFrom(socket, buffer, sizeof buffer, &from), -1);
}

TEST_F(LoopbackNetworkTest, DelaysDeliverByTheClockAndReorder) {
  LoopbackConditions conditions;
  conditions.seed = 7;
  conditions.min_delay_ms = 10;
  conditions.max_delay_ms = 80;
  LoopbackFabric fabric(conditions);
  LoopbackHost a(fabric, MakeAddress(10, 0, 0, 1));
  LoopbackHost b(fabric, MakeAddress(10, 0, 0, 2));
  const int sa = a.OpenSocket(platform::kSocketDatagram, 1000);
  const int sb = b.OpenSocket(platform::kSocketDatagram, 1000);
  for (uint8_t i = 0; i < 20; ++i) a.SendTo(sa, b.OwnAddress(), &i, 1);
  EXPECT_TRUE(Drain(b, sb).empty());  // nothing is due before 10 ms
  // 80 ms is the longest delay, so all 20 datagrams are due by now.
  clock_.AdvanceMs(80);
  const std::vector<int> got = Drain(b, sb);
  ASSERT_EQ(got.size(), 20u);
  // Each datagram draws its own delay, so a later one can overtake an earlier one; the fixed seed
  // keeps the outcome the same in every run.
  EXPECT_FALSE(std::is_sorted(got.begin(), got.end()));
}

TEST_F(LoopbackNetworkTest, LossAndDuplicationFollowTheSeed) {
  auto run = [this](uint32_t seed) {
    LoopbackConditions conditions;
    conditions.seed = seed;
    // Out of a thousand: 300 is about 30 of the 100 datagrams sent.
    conditions.loss_per_mille = 300;
    conditions.duplicate_per_mille = 300;
    LoopbackFabric fabric(conditions);
    LoopbackHost a(fabric, MakeAddress(10, 0, 0, 1));
    LoopbackHost b(fabric, MakeAddress(10, 0, 0, 2));
    const int sa = a.OpenSocket(platform::kSocketDatagram, 1000);
    const int sb = b.OpenSocket(platform::kSocketDatagram, 1000);
    for (uint8_t i = 0; i < 100; ++i) a.SendTo(sa, b.OwnAddress(), &i, 1);
    EXPECT_GT(fabric.lost, 0u);
    EXPECT_GT(fabric.duplicated, 0u);
    return Drain(b, sb);
  };
  const std::vector<int> first = run(3);
  // Each run builds a new fabric, so the draws start again from the seed and the same datagrams
  // arrive in the same order.
  EXPECT_EQ(run(3), first);
  EXPECT_NE(run(4), first);
}

}  // namespace
