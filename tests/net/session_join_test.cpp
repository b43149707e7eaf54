// The join of two consoles over UDP sockets through control packets: a
// session hosting or joining, against a peer this test plays on its own
// thread with a control socket of its own. Addresses 127.A.B.21 and
// 127.A.B.22 come from the process id, so test processes side by side never
// share them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "core/time/game_random.h"
#include "net/control_packets.h"
#include "net/lobby_state.h"
#include "net/net_session.h"
#include "net/slot_table.h"
#include "net/wire_bytes.h"
#include "platform/network/session_keys.h"
#include "platform/network/udp_network.h"
#include "ui/ui_manager.h"

namespace {

using platform::NetAddress4;
using platform::UdpNetwork;
using Packet = std::vector<uint8_t>;

NetAddress4 TestAddress(uint8_t last) {
  const unsigned pid = static_cast<unsigned>(::getpid());
  return platform::MakeAddress(127, static_cast<uint8_t>(1 + pid % 250), static_cast<uint8_t>((pid / 250) % 256),
                               last);
}

constexpr uint32_t kCrc = 0x12345678u;

Packet MakePacket(uint8_t type, uint32_t sequence) {
  Packet packet(ControlPacketSizeOfType(type), 0);
  packet[0] = type;
  wire::PutU32(packet.data() + 1, sequence);
  return packet;
}

// A peer on its own thread, speaking control packets with `to` on its own
// control socket: it sends `first` (and whatever `react` adds) every 50 ms
// until acknowledged, acknowledges what it receives and keeps the first
// packet of each type, for at most `ms` or until `done` says so.
class Peer {
 public:
  using React = std::function<void(const Packet& in, std::vector<Packet>* out)>;
  Peer(const NetAddress4& own, const NetAddress4& to, std::vector<Packet> first, React react, uint32_t ms,
       uint8_t done_type)
      : network_(own) {
    socket_ = network_.OpenSocket(platform::kSocketDatagram, kControlPort);
    thread_ = std::thread([=, this] {
      std::vector<Packet> pending = first;
      bool finished = false;
      const auto start = std::chrono::steady_clock::now();
      while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(ms)) {
        for (const Packet& packet : pending) network_.SendTo(socket_, to, packet.data(), packet.size());
        network_.WaitForDatagram(socket_, 50);
        uint8_t in[kControlPacketBytes + 1];
        NetAddress4 from;
        int n = 0;
        while ((n = network_.ReceiveFrom(socket_, in, sizeof in, &from)) >= 0) {
          if (from != to || n < 5 || static_cast<size_t>(n) != ControlPacketSizeOfType(in[0])) continue;
          const Packet packet(in, in + n);
          const uint32_t sequence = ControlPacketSequence(in);
          if (in[0] == kPacketAck) {
            std::erase_if(pending, [&](const Packet& p) { return p.size() >= 5 && ControlPacketSequence(p.data()) == sequence; });
            continue;
          }
          Packet ack = MakePacket(kPacketAck, sequence);
          network_.SendTo(socket_, from, ack.data(), ack.size());
          std::lock_guard<std::mutex> lock(mutex_);
          if (received_.count(in[0]) == 0) {
            received_[in[0]] = packet;
            if (react) react(packet, &pending);
          }
          if (in[0] == done_type) finished = true;
        }
        if (finished && pending.empty()) break;
      }
    });
  }
  ~Peer() { Join(); }
  void Join() {
    if (thread_.joinable()) thread_.join();
  }
  bool Opened() const { return socket_ >= 0; }
  bool Got(uint8_t type) {
    std::lock_guard<std::mutex> lock(mutex_);
    return received_.count(type) != 0;
  }
  Packet Received(uint8_t type) {
    std::lock_guard<std::mutex> lock(mutex_);
    return received_.count(type) != 0 ? received_[type] : Packet{};
  }

 private:
  UdpNetwork network_;
  int socket_ = -1;
  std::mutex mutex_;
  std::map<uint8_t, Packet> received_;
  std::thread thread_;
};

// The host's answer a peer host gives: its table with the joiner added.
Packet HostAnswer(const NetAddress4& host, const NetAddress4& joiner, uint32_t level, bool spoil) {
  CNetSlotTable table;
  platform::SessionKey key;
  platform::CreateSessionKey(&key);
  std::memcpy(table.key_id, key.id, sizeof key.id);
  std::memcpy(table.key, key.key, sizeof key.key);
  platform::MakeAddressRecord(host, 0, table.host_platform_address);
  NetPlayerSlot record;
  record.address = host;
  table.AddHostPlayer(record, false);
  record.address = joiner;
  table.AddPlayer(record, false);
  table.max_players = 2;
  table.level_id = level;
  Packet packet = MakePacket(kPacketAccept, 700);
  table.WriteImage(packet.data() + 5);
  if (spoil) wire::PutU32(packet.data() + 5 + 872, 0x29u);  // host index 9
  return packet;
}

// A lobby state of player `id` with the flags (and a host's seed).
Packet LobbyStatePacket(uint32_t id, uint8_t flags, uint32_t seed) {
  Packet packet = MakePacket(kPacketLobbyState, 800 + flags);
  LobbyState state;
  state.player_id = id;
  state.seed = seed;
  state.flags = flags;
  for (uint32_t& table_id : state.table_ids) table_id = 0xFFFFFFFFu;
  state.Encode(packet.data() + 5);
  return packet;
}

// What a joining peer answers to the host's accept: it joined (10) and is
// ready (19, under the id the host's image gives it).
void JoinedAndReady(const Packet& accept, std::vector<Packet>* out) {
  const CNetSlotTable table(accept.data() + 5);
  const NetPlayerSlot* mine = table.GetNthUsed(1);
  out->clear();
  out->push_back(MakePacket(kPacketJoined, 200));
  out->push_back(LobbyStatePacket(mine != nullptr ? mine->player_id : 0, LobbyState::kReady, 0));
}

constexpr uint32_t kHostSeed = 0x2468ACEu;

class SessionJoinTest : public ::testing::Test {
 protected:
  void TearDown() override {
    CUIManager::Get().in_multiplayer = 0;
    CUIManager::Get().ClearPlayerSlots();
    platform::ClearSessionKeys();
  }
  // The front end's copy of the table the match started with (what the
  // level's roster and the recording's header take) holds the session's
  // players at the addresses of `session`, none of them local.
  static void ExpectLobbySnapshotOf(const CNetSession& session) {
    uint8_t image[CUIManager::kLobbySnapshotBytes];
    CUIManager::Get().WriteLobbySnapshot(image);
    ASSERT_EQ(SlotTableImageFault(image, sizeof image), nullptr);
    const CNetSlotTable copy(image);
    ASSERT_EQ(copy.PlayerCount(), session.slots.PlayerCount());
    EXPECT_EQ(copy.GetLocalSlot(), nullptr);
    for (int k = 0; k < copy.PlayerCount(); ++k) {
      EXPECT_EQ(copy.GetNthUsed(k)->address, session.slots.GetNthUsed(k)->address);
      EXPECT_EQ(copy.GetNthUsed(k)->player_id, session.slots.GetNthUsed(k)->player_id);
    }
    EXPECT_EQ(copy.host_index, session.slots.host_index);
  }
  NetAddress4 host_ = TestAddress(21);
  NetAddress4 joiner_ = TestAddress(22);
};

TEST_F(SessionJoinTest, TheHostTakesAJoinerAndIgnoresStrayDatagrams) {
  UdpNetwork network(host_);
  CNetSession session(&network);
  // Before the request: a short datagram and a kick, which the gate drops.
  Packet stray = {4, 1, 2};
  Packet join = MakePacket(kPacketJoin, 100);
  Peer joiner(joiner_, host_, {stray, MakePacket(kPacketKick, 50), join},
              [](const Packet& in, std::vector<Packet>* out) {
                if (in[0] == kPacketAccept) JoinedAndReady(in, out);
              },
              5000, kPacketStartMatch);
  ASSERT_TRUE(joiner.Opened());
  ASSERT_TRUE(session.HostSession(kCrc, 5000));
  joiner.Join();
  ASSERT_TRUE(joiner.Got(kPacketAccept));
  // The match started: the host's lobby state with the start bit and its
  // seed, then packet 12.
  ASSERT_TRUE(joiner.Got(kPacketLobbyState));
  ASSERT_TRUE(joiner.Got(kPacketStartMatch));
  LobbyState start;
  start.Decode(joiner.Received(kPacketLobbyState).data() + 5);
  EXPECT_NE(start.flags & LobbyState::kStart, 0);
  EXPECT_EQ(CGameRandom::Get().GetSeed(), start.seed);

  // The image the joiner got: valid, nobody local, the joiner in slot 1.
  const Packet image = joiner.Received(kPacketAccept);
  ASSERT_EQ(SlotTableImageFault(image.data() + 5, CNetSlotTable::kBytes), nullptr);
  const CNetSlotTable copy(image.data() + 5);
  EXPECT_EQ(copy.GetLocalSlot(), nullptr);
  EXPECT_EQ(copy.level_id, kCrc);
  ASSERT_NE(copy.FindByAddress(joiner_), nullptr);

  // One table, the host first: its slot is local and flagged host.
  EXPECT_EQ(session.mode, CNetSession::kModeInSession);
  EXPECT_EQ(session.host_flag, 1);
  EXPECT_EQ(CUIManager::Get().in_multiplayer, 1);
  ASSERT_EQ(session.slots.PlayerCount(), 2);
  const NetPlayerSlot* first = session.slots.GetNthUsed(0);
  const NetPlayerSlot* second = session.slots.GetNthUsed(1);
  EXPECT_EQ(first->address, host_);
  EXPECT_TRUE(first->IsLocal());
  EXPECT_NE(first->flags & kSlotHost, 0);
  EXPECT_EQ(second->address, joiner_);
  EXPECT_FALSE(second->IsLocal());
  EXPECT_LT(first->player_id, second->player_id);
  EXPECT_TRUE(session.game_socket.IsOpen());
  EXPECT_GE(session.control_endpoint.Counts(kPacketKick).dropped_sender, 1u);
  EXPECT_GE(session.control_endpoint.Counts(kPacketJoin).dropped_size, 1u);
  ExpectLobbySnapshotOf(session);
}

TEST_F(SessionJoinTest, AJoinersClaimedFlagsAreCleared) {
  UdpNetwork network(host_);
  CNetSession session(&network);
  Packet join = MakePacket(kPacketJoin, 100);
  join[5 + 88] = kSlotHost | kSlotReady | kSlotInGame;
  join[5 + 89] = kVoiceConnected | kVoiceOn;
  Peer joiner(joiner_, host_, {join},
              [](const Packet& in, std::vector<Packet>* out) {
                if (in[0] == kPacketAccept) JoinedAndReady(in, out);
              },
              5000, kPacketStartMatch);
  ASSERT_TRUE(session.HostSession(kCrc, 5000));
  joiner.Join();
  const NetPlayerSlot* slot = session.slots.FindByAddress(joiner_);
  ASSERT_NE(slot, nullptr);
  // Nothing of its claim: it is ready because its lobby state said so.
  EXPECT_EQ(slot->flags, kSlotReady);
  // Its claim of being fully connected is not taken; the host finds it so
  // itself, as the second of two players.
  EXPECT_EQ(slot->voice_flags, kVoiceOn | kVoiceConnected);
  EXPECT_EQ(session.slots.GetHostSlot()->address, host_);
}

TEST_F(SessionJoinTest, TheJoinerTakesTheHostsTableWithItsOwnSlotLocal) {
  UdpNetwork network(joiner_);
  CNetSession session(&network);
  const Packet answer = HostAnswer(host_, joiner_, kCrc, false);
  Peer host(host_, joiner_, {},
            [answer](const Packet& in, std::vector<Packet>* out) {
              if (in[0] == kPacketJoin) out->push_back(answer);
              if (in[0] != kPacketLobbyState) return;
              // The joiner is ready: the host starts the match.
              out->push_back(LobbyStatePacket(1, LobbyState::kReady | LobbyState::kStart, kHostSeed));
              out->push_back(MakePacket(kPacketStartMatch, 900));
            },
            5000, kPacketLobbyState);
  ASSERT_TRUE(host.Opened());
  ASSERT_TRUE(session.JoinSession(host_, kCrc, 5000));
  session.FlushControlPackets(2000);
  host.Join();
  EXPECT_TRUE(host.Got(kPacketJoin));
  EXPECT_TRUE(host.Got(kPacketJoined));
  EXPECT_EQ(wire::GetU32(host.Received(kPacketJoin).data() + 97), kControlMarker);
  // It reported itself ready and took the host's seed.
  LobbyState ready;
  ready.Decode(host.Received(kPacketLobbyState).data() + 5);
  EXPECT_EQ(ready.flags & (LobbyState::kReady | LobbyState::kStart), LobbyState::kReady);
  EXPECT_EQ(CGameRandom::Get().GetSeed(), kHostSeed);
  EXPECT_EQ(session.mode, CNetSession::kModeInSession);
  EXPECT_EQ(session.host_flag, 0);
  ASSERT_EQ(session.slots.PlayerCount(), 2);
  EXPECT_EQ(session.slots.GetNthUsed(0)->address, host_);
  EXPECT_FALSE(session.slots.GetNthUsed(0)->IsLocal());
  EXPECT_NE(session.slots.GetNthUsed(0)->flags & kSlotHost, 0);
  EXPECT_EQ(session.slots.GetNthUsed(1)->address, joiner_);
  EXPECT_TRUE(session.slots.GetNthUsed(1)->IsLocal());
  EXPECT_EQ(session.slots.key_registered, 1);
  EXPECT_LT(session.slots.GetNthUsed(0)->player_id, session.slots.GetNthUsed(1)->player_id);
  ExpectLobbySnapshotOf(session);
}

TEST_F(SessionJoinTest, AnotherCommandARefusalOrABadImageFormsNoSession) {
  struct Case {
    const char* what;
    Packet answer;
    bool leaves;
  };
  const Case cases[] = {
      {"another start command", HostAnswer(host_, joiner_, kCrc + 1, false), true},
      {"a refusal", MakePacket(kPacketRefuse, 700), false},
      {"a bad table image", HostAnswer(host_, joiner_, kCrc, true), false},
  };
  for (const Case& c : cases) {
    UdpNetwork network(joiner_);
    CNetSession session(&network);
    const Packet answer = c.answer;
    Peer host(host_, joiner_, {},
              [answer](const Packet& in, std::vector<Packet>* out) {
                if (in[0] == kPacketJoin) out->push_back(answer);
              },
              1500, c.leaves ? kPacketLeave : kPacketJoin);
    EXPECT_FALSE(session.JoinSession(host_, kCrc, 1000)) << c.what;
    host.Join();
    EXPECT_EQ(host.Got(kPacketLeave), c.leaves) << c.what;
    EXPECT_EQ(session.mode, CNetSession::kModeIdle) << c.what;
    EXPECT_EQ(session.slots.PlayerCount(), 0) << c.what;
  }
  EXPECT_EQ(CUIManager::Get().in_multiplayer, 0);
}

TEST_F(SessionJoinTest, AJoinerThatLeavesAtOnceFormsNoSessionOnTheHost) {
  UdpNetwork network(host_);
  CNetSession session(&network);
  Peer joiner(joiner_, host_, {MakePacket(kPacketJoin, 100)},
              [](const Packet& in, std::vector<Packet>* out) {
                if (in[0] != kPacketAccept) return;
                const CNetSlotTable table(in.data() + 5);
                const NetPlayerSlot* mine = table.GetNthUsed(1);
                Packet leave = MakePacket(kPacketLeave, 300);
                wire::PutU32(leave.data() + 5, mine != nullptr ? mine->player_id : 0);
                out->push_back(leave);
              },
              1500, kPacketAccept);
  EXPECT_FALSE(session.HostSession(kCrc, 1000));
  joiner.Join();
  EXPECT_EQ(session.mode, CNetSession::kModeIdle);
  EXPECT_EQ(session.slots.PlayerCount(), 0);
  EXPECT_FALSE(session.game_socket.IsOpen());
}

TEST_F(SessionJoinTest, NobodyAnsweringEndsTheWaitAndJoiningItselfIsRefused) {
  UdpNetwork network(joiner_);
  CNetSession session(&network);
  EXPECT_FALSE(session.JoinSession(host_, kCrc, 200));
  EXPECT_FALSE(session.JoinSession(joiner_, kCrc, 200));
  EXPECT_EQ(session.mode, CNetSession::kModeIdle);
  // The control port is free again after each attempt.
  const int socket = network.OpenSocket(platform::kSocketDatagram, kControlPort);
  EXPECT_GE(socket, 0);
}

}  // namespace
