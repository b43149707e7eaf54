// The join of two consoles over UDP sockets: a session hosting or joining,
// against a peer this test plays on its own thread with a socket of its
// own. Addresses 127.A.B.21 and 127.A.B.22 come from the process id, so
// test processes side by side never share them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "net/net_session.h"
#include "net/net_socket.h"
#include "net/wire_bytes.h"
#include "platform/network/loopback_network.h"
#include "platform/network/udp_network.h"
#include "ui/ui_manager.h"

namespace {

using platform::NetAddress4;
using platform::UdpNetwork;

NetAddress4 TestAddress(uint8_t last) {
  const unsigned pid = static_cast<unsigned>(::getpid());
  return platform::MakeAddress(127, static_cast<uint8_t>(1 + pid % 250), static_cast<uint8_t>((pid / 250) % 256),
                               last);
}

constexpr uint32_t kRequest = 0x4E4A5153u;  // "SQJN"
constexpr uint32_t kAccept = 0x43415153u;   // "SQAC"
constexpr uint32_t kRefuse = 0x4F4E5153u;   // "SQNO"
constexpr uint32_t kCrc = 0x12345678u;

std::vector<uint8_t> JoinDatagram(uint32_t tag, uint32_t crc) {
  std::vector<uint8_t> bytes(12);
  wire::PutU32(bytes.data(), tag);
  wire::PutU32(bytes.data() + 4, 1);
  wire::PutU32(bytes.data() + 8, crc);
  return bytes;
}

// A peer on its own thread: it sends `sends` to `to`'s join port every
// 50 ms (nothing when empty), answers a request with `answer_tag` and
// `answer_crc` (no answer when the tag is 0) and keeps the first 12-byte
// datagram it gets from `to`, for at most `ms`.
class Peer {
 public:
  Peer(const NetAddress4& own, const NetAddress4& to, std::vector<std::vector<uint8_t>> sends, uint32_t answer_tag,
       uint32_t answer_crc, uint32_t ms)
      : network_(own) {
    socket_ = network_.OpenSocket(platform::kSocketDatagram, kJoinPort);
    thread_ = std::thread([=, this] {
      const auto start = std::chrono::steady_clock::now();
      while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(ms) && !got_.load()) {
        for (const std::vector<uint8_t>& bytes : sends) network_.SendTo(socket_, to, bytes.data(), bytes.size());
        network_.WaitForDatagram(socket_, 50);
        uint8_t in[64];
        NetAddress4 from;
        int n = 0;
        while ((n = network_.ReceiveFrom(socket_, in, sizeof in, &from)) >= 0) {
          if (from != to || n != 12) continue;
          const uint32_t tag = wire::GetU32(in);
          if (answer_tag != 0 && tag == kRequest) {
            const std::vector<uint8_t> reply = JoinDatagram(answer_tag, answer_crc);
            network_.SendTo(socket_, from, reply.data(), reply.size());
          }
          received_tag = tag;
          received_crc = wire::GetU32(in + 8);
          got_ = true;
          break;
        }
      }
    });
  }
  ~Peer() { Join(); }
  void Join() {
    if (thread_.joinable()) thread_.join();
  }
  bool Opened() const { return socket_ >= 0; }

  uint32_t received_tag = 0;
  uint32_t received_crc = 0;

 private:
  UdpNetwork network_;
  int socket_ = -1;
  std::atomic<bool> got_{false};
  std::thread thread_;
};

class SessionJoinTest : public ::testing::Test {
 protected:
  void TearDown() override { CUIManager::Get().in_multiplayer = 0; }
  NetAddress4 host_ = TestAddress(21);
  NetAddress4 joiner_ = TestAddress(22);
};

TEST_F(SessionJoinTest, TheHostTakesAJoinerOfTheSameStartCommandAndIgnoresStrayDatagrams) {
  UdpNetwork network(host_);
  CNetSession session(&network);
  // Before the request: a short datagram and one of another tag, which the
  // host ignores.
  Peer joiner(joiner_, host_,
              {std::vector<uint8_t>{1, 2, 3, 4, 5}, JoinDatagram(kAccept, kCrc), JoinDatagram(kRequest, kCrc)}, 0, 0,
              5000);
  ASSERT_TRUE(joiner.Opened());
  ASSERT_TRUE(session.HostSession(kCrc, 5000));
  joiner.Join();
  EXPECT_EQ(joiner.received_tag, kAccept);
  EXPECT_EQ(joiner.received_crc, kCrc);

  // One table, the host first: its slot is local and flagged host.
  EXPECT_EQ(session.mode, CNetSession::kModeInSession);
  EXPECT_EQ(session.host_flag, 1);
  EXPECT_EQ(CUIManager::Get().in_multiplayer, 1);
  ASSERT_EQ(session.slots.PlayerCount(), 2);
  const NetPlayerSlot* first = session.slots.GetNthUsed(0);
  const NetPlayerSlot* second = session.slots.GetNthUsed(1);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(first->address, host_);
  EXPECT_TRUE(first->IsLocal());
  EXPECT_NE(first->flags & kSlotHost, 0);
  EXPECT_EQ(second->address, joiner_);
  EXPECT_FALSE(second->IsLocal());
  EXPECT_NE(first->player_id, second->player_id);
  EXPECT_TRUE(session.game_socket.IsOpen());
  EXPECT_EQ(session.game_socket.Port(), kGamePort);
}

TEST_F(SessionJoinTest, TheJoinerBuildsTheSameTableWithItsOwnSlotLocal) {
  UdpNetwork network(joiner_);
  CNetSession session(&network);
  Peer host(host_, joiner_, {}, kAccept, kCrc, 5000);
  ASSERT_TRUE(host.Opened());
  ASSERT_TRUE(session.JoinSession(host_, kCrc, 5000));
  host.Join();
  EXPECT_EQ(host.received_tag, kRequest);
  EXPECT_EQ(host.received_crc, kCrc);
  EXPECT_EQ(session.mode, CNetSession::kModeInSession);
  EXPECT_EQ(session.host_flag, 0);
  ASSERT_EQ(session.slots.PlayerCount(), 2);
  EXPECT_EQ(session.slots.GetNthUsed(0)->address, host_);
  EXPECT_FALSE(session.slots.GetNthUsed(0)->IsLocal());
  EXPECT_NE(session.slots.GetNthUsed(0)->flags & kSlotHost, 0);
  EXPECT_EQ(session.slots.GetNthUsed(1)->address, joiner_);
  EXPECT_TRUE(session.slots.GetNthUsed(1)->IsLocal());
  // Numbered as the host numbers them: the host's player first.
  EXPECT_LT(session.slots.GetNthUsed(0)->player_id, session.slots.GetNthUsed(1)->player_id);
}

TEST_F(SessionJoinTest, AnotherStartCommandIsRefusedAndNoSessionForms) {
  // The host refuses a request of another start command.
  {
    UdpNetwork network(host_);
    CNetSession session(&network);
    Peer joiner(joiner_, host_, {JoinDatagram(kRequest, kCrc + 1)}, 0, 0, 3000);
    EXPECT_FALSE(session.HostSession(kCrc, 600));
    joiner.Join();
    EXPECT_EQ(joiner.received_tag, kRefuse);
    EXPECT_EQ(session.mode, CNetSession::kModeIdle);
    EXPECT_EQ(session.slots.PlayerCount(), 0);
    EXPECT_FALSE(session.game_socket.IsOpen());
  }
  // The joiner gives up on a refusal, and on an accept of another command.
  for (const uint32_t tag : {kRefuse, kAccept}) {
    UdpNetwork network(joiner_);
    CNetSession session(&network);
    Peer host(host_, joiner_, {}, tag, kCrc + 1, 3000);
    EXPECT_FALSE(session.JoinSession(host_, kCrc, 600)) << tag;
    host.Join();
    EXPECT_EQ(session.mode, CNetSession::kModeIdle);
    EXPECT_EQ(session.slots.PlayerCount(), 0);
  }
  EXPECT_EQ(CUIManager::Get().in_multiplayer, 0);
}

TEST_F(SessionJoinTest, NobodyAnsweringEndsTheWaitAndJoiningItselfIsRefused) {
  UdpNetwork network(joiner_);
  CNetSession session(&network);
  EXPECT_FALSE(session.JoinSession(host_, kCrc, 200));
  EXPECT_FALSE(session.JoinSession(joiner_, kCrc, 200));
  EXPECT_EQ(session.mode, CNetSession::kModeIdle);
  // The join port is free again after each attempt.
  const int socket = network.OpenSocket(platform::kSocketDatagram, kJoinPort);
  EXPECT_GE(socket, 0);
}

}  // namespace
