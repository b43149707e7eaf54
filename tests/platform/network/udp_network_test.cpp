// The network over UDP sockets: two consoles on two loopback addresses of
// this host, bound to the same port. Each test process takes addresses of
// its own (127.A.B.1 and 127.A.B.2, from the process id), so tests running
// side by side never share a socket.
#include "platform/network/udp_network.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "platform/network/loopback_network.h"

namespace {

using platform::MakeAddress;
using platform::NetAddress4;
using platform::UdpNetwork;

// Builds an address from the process id, with a second byte of 1 to 250 and a third of 0 to 255.
// Process 70000 gives 1 + 70000 % 250 = 1 and 280 % 256 = 24, so 127.1.24.`last`.
NetAddress4 TestAddress(uint8_t last) {
  const unsigned pid = static_cast<unsigned>(::getpid());
  return MakeAddress(127, static_cast<uint8_t>(1 + pid % 250), static_cast<uint8_t>((pid / 250) % 256), last);
}

constexpr uint16_t kPort = 1000;
// Generous, so that a busy machine does not fail a test whose datagram is merely late.
constexpr uint32_t kWaitMs = 2000;

// Members are initialised in the order declared, so both networks must stand before the sockets
// opened on them. A failed open leaves a negative handle, which the tests check before they use
// it.
struct Pair {
  UdpNetwork a{TestAddress(1)};
  UdpNetwork b{TestAddress(2)};
  int socket_a = a.OpenSocket(platform::kSocketDatagram, kPort);
  int socket_b = b.OpenSocket(platform::kSocketDatagram, kPort);
};

TEST(UdpNetworkTest, ADatagramReachesTheSocketOfTheSamePortAtTheOtherAddress) {
  Pair pair;
  ASSERT_GE(pair.socket_a, 0);
  ASSERT_GE(pair.socket_b, 0) << "both addresses bind the same port";
  const uint8_t hello[] = {'h', 'e', 'l', 'l', 'o'};
  EXPECT_EQ(pair.a.SendTo(pair.socket_a, pair.b.OwnAddress(), hello, sizeof hello), 5);
  // ReceiveFrom does not wait: with nothing there it returns -1 at once. The wait gives the
  // datagram time to arrive.
  pair.b.WaitForDatagram(pair.socket_b, kWaitMs);
  uint8_t buffer[platform::kMaxDatagramBytes] = {};
  NetAddress4 from;
  ASSERT_EQ(pair.b.ReceiveFrom(pair.socket_b, buffer, sizeof buffer, &from), 5);
  EXPECT_EQ(std::memcmp(buffer, hello, 5), 0);
  EXPECT_EQ(from, pair.a.OwnAddress());
  // And back.
  EXPECT_EQ(pair.b.SendTo(pair.socket_b, from, hello, 2), 2);
  // The answer was addressed with `from` alone. An address carries no port, as a datagram goes to
  // the port its sending socket was opened on.
  pair.a.WaitForDatagram(pair.socket_a, kWaitMs);
  ASSERT_EQ(pair.a.ReceiveFrom(pair.socket_a, buffer, sizeof buffer, &from), 2);
  EXPECT_EQ(from, pair.b.OwnAddress());
}

TEST(UdpNetworkTest, AReceiveThatFindsNothingSaysItWouldBlock) {
  Pair pair;
  ASSERT_GE(pair.socket_b, 0);
  uint8_t buffer[16];
  NetAddress4 from;
  EXPECT_EQ(pair.b.ReceiveFrom(pair.socket_b, buffer, sizeof buffer, &from), -1);
  EXPECT_EQ(pair.b.LastError(), platform::kNetErrorWouldBlock);
  // Cleared so that the last check sees an error set by the second receive and not the one left
  // from the first.
  pair.b.SetLastError(platform::kNetErrorNone);
  // A wait with nothing to come ends (its time is not asserted).
  pair.b.WaitForDatagram(pair.socket_b, 1);
  EXPECT_EQ(pair.b.ReceiveFrom(pair.socket_b, buffer, sizeof buffer, &from), -1);
  EXPECT_EQ(pair.b.LastError(), platform::kNetErrorWouldBlock);
}

TEST(UdpNetworkTest, TheLargestDatagramGoesAndALargerOneIsRefused) {
  Pair pair;
  ASSERT_GE(pair.socket_a, 0);
  ASSERT_GE(pair.socket_b, 0);
  // One buffer serves both sends: in full it is one byte too long, and without its last byte it is
  // exactly the largest datagram.
  std::vector<uint8_t> bytes(platform::kMaxDatagramBytes + 1, 0x5A);
  EXPECT_EQ(pair.a.SendTo(pair.socket_a, pair.b.OwnAddress(), bytes.data(), bytes.size()), -1);
  EXPECT_EQ(pair.a.LastError(), platform::kNetErrorGeneric);
  EXPECT_EQ(pair.a.SendTo(pair.socket_a, pair.b.OwnAddress(), bytes.data(), platform::kMaxDatagramBytes),
            static_cast<int>(platform::kMaxDatagramBytes));
  pair.b.WaitForDatagram(pair.socket_b, kWaitMs);
  std::vector<uint8_t> in(platform::kMaxDatagramBytes);
  EXPECT_EQ(pair.b.ReceiveFrom(pair.socket_b, in.data(), in.size(), nullptr),
            static_cast<int>(platform::kMaxDatagramBytes));
  // Only the refused one was not sent.
  EXPECT_EQ(pair.b.ReceiveFrom(pair.socket_b, in.data(), in.size(), nullptr), -1);
}

TEST(UdpNetworkTest, ADatagramThatDoesNotFitReportsItsFullLengthAndCopiesOnlyTheRoom) {
  Pair pair;
  ASSERT_GE(pair.socket_a, 0);
  ASSERT_GE(pair.socket_b, 0);
  std::vector<uint8_t> bytes(100);
  // Each byte holds its own position, so a copy that starts at the wrong place or skips bytes
  // shows up.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i);
  ASSERT_EQ(pair.a.SendTo(pair.socket_a, pair.b.OwnAddress(), bytes.data(), bytes.size()), 100);
  pair.b.WaitForDatagram(pair.socket_b, kWaitMs);
  uint8_t buffer[12];
  // The buffer has 12 bytes but the receive is told of 10, which leaves two as a guard. Byte 10 of
  // the datagram is 10, so a copy running too far would replace the 0xEE there.
  std::memset(buffer, 0xEE, sizeof buffer);
  EXPECT_EQ(pair.b.ReceiveFrom(pair.socket_b, buffer, 10, nullptr), 100);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(buffer[i], i);
  EXPECT_EQ(buffer[10], 0xEE) << "nothing copied past the room given";
  // The rest of that datagram is gone, as a datagram socket discards it.
  EXPECT_EQ(pair.b.ReceiveFrom(pair.socket_b, buffer, sizeof buffer, nullptr), -1);
}

// Goes through the ways an open or a send is refused. In the port case, the base plus 65535 - base
// + 1 makes 65536, which would become port 0 if it were cut to 16 bits.
TEST(UdpNetworkTest, APortInUseAtTheAddressAndABadKindAreRefused) {
  UdpNetwork a(TestAddress(1));
  const int first = a.OpenSocket(platform::kSocketDatagram, kPort);
  ASSERT_GE(first, 0);
  EXPECT_EQ(a.OpenSocket(platform::kSocketDatagram, kPort), -1);
  EXPECT_EQ(a.LastError(), platform::kNetErrorGeneric);
  EXPECT_EQ(a.OpenSocket(7, kPort + 1), -1);
  // A port past the last UDP port is refused, not wrapped.
  EXPECT_EQ(a.OpenSocket(platform::kSocketDatagram, 65535 - UdpNetwork::kDefaultPortBase + 1), -1);
  // Closed, the port is free again; an unknown handle sends nothing.
  a.CloseSocket(first);
  const int again = a.OpenSocket(platform::kSocketDatagram, kPort);
  EXPECT_GE(again, 0);
  const uint8_t byte = 1;
  // The port is open again under `again`, but the closed handle must not come to mean the new
  // socket.
  EXPECT_EQ(a.SendTo(first, TestAddress(2), &byte, 1), -1);
  // A null pointer with a length of 1 is refused, even on an open socket.
  EXPECT_EQ(a.SendTo(again, TestAddress(2), nullptr, 1), -1);
}

TEST(UdpNetworkTest, ADatagramFromAnotherPortIsDroppedUnread) {
  Pair pair;
  ASSERT_GE(pair.socket_b, 0);
  // A socket of no console: the same address as a, another UDP port.
  const int stranger = ::socket(AF_INET, SOCK_DGRAM, 0);
  // Made with plain socket calls, because a UdpNetwork would send from the port that b expects.
  ASSERT_GE(stranger, 0);
  sockaddr_in own{};
  own.sin_family = AF_INET;
  // The address bytes are already in network order, so they are copied as they are; only the port
  // needs htons.
  std::memcpy(&own.sin_addr.s_addr, pair.a.OwnAddress().bytes, 4);
  // Port 0 lets the system choose a free port, which cannot be the one a's socket holds at this
  // address.
  own.sin_port = 0;
  ASSERT_EQ(::bind(stranger, reinterpret_cast<const sockaddr*>(&own), sizeof own), 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  std::memcpy(&to.sin_addr.s_addr, pair.b.OwnAddress().bytes, 4);
  // A console port maps to a UDP port by adding the base; this is where b's socket really listens.
  to.sin_port = htons(static_cast<uint16_t>(UdpNetwork::kDefaultPortBase + kPort));
  const uint8_t bytes[] = {1, 2, 3};
  ASSERT_EQ(::sendto(stranger, bytes, sizeof bytes, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to), 3);
  ::close(stranger);
  pair.b.WaitForDatagram(pair.socket_b, kWaitMs);
  uint8_t buffer[8];
  // b drops the datagram inside the receive and reports that nothing is waiting, so its caller
  // never sees the bytes.
  EXPECT_EQ(pair.b.ReceiveFrom(pair.socket_b, buffer, sizeof buffer, nullptr), -1);
  EXPECT_EQ(pair.b.LastError(), platform::kNetErrorWouldBlock);
  // The count shows that the datagram did arrive and was turned away; without it, a lost datagram
  // would pass the checks above as well.
  EXPECT_EQ(pair.b.dropped, 1u);
}

TEST(UdpNetworkTest, AddressesAreReadAsFourDottedBytes) {
  struct Case {
    const char* text;
    bool ok;
    NetAddress4 address;
  };
  const Case cases[] = {
      {"127.0.0.2", true, MakeAddress(127, 0, 0, 2)},
      {"10.1.255.0", true, MakeAddress(10, 1, 255, 0)},
      {"0.0.0.0", true, MakeAddress(0, 0, 0, 0)},
      {"256.0.0.1", false, {}},
      {"127.0.0", false, {}},
      {"127.0.0.1.5", false, {}},
      {"127.0.0.1 ", false, {}},
      {"127..0.1", false, {}},
      {"-1.0.0.1", false, {}},
      {"0127.0.0.1", false, {}},
      {"", false, {}},
      {"localhost", false, {}},
  };
  for (const Case& c : cases) {
    // Preset to an address that no case expects, so the check below shows that a refused text
    // leaves the output untouched.
    NetAddress4 out = MakeAddress(9, 9, 9, 9);
    EXPECT_EQ(platform::ParseNetAddress(c.text, &out), c.ok) << c.text;
    EXPECT_EQ(out, c.ok ? c.address : MakeAddress(9, 9, 9, 9)) << c.text;
  }
  EXPECT_FALSE(platform::ParseNetAddress(nullptr, nullptr));
}

}  // namespace
