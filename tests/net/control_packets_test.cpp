/*
 * Follows a control packet from its size by type, through the gate that decides whether a sender
 * may send it, to its effect on a session. The gate looks at the type, the exact size, the
 * sender's address, the player id at byte 5 and the console's own state, and answers null to take
 * the packet or a reason to drop it. Dispatch then changes the slot table or the session flags.
 * The gate and dispatch tests use the same three players: host id 1, this console id 2, another
 * player id 3.
 */
#include "net/control_packets.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "net/net_session.h"
#include "net/slot_table.h"
#include "net/wire_bytes.h"
#include "platform/network/loopback_network.h"

namespace {

using platform::MakeAddress;
using platform::NetAddress4;

TEST(ControlPackets, EverySizeByType) {
  // Indexed by type, 31 entries for the types 0 to 30. A new packet type needs an entry here, as
  // the loop below runs to kControlPacketTypes.
  const size_t sizes[] = {5,   6,   13,  889, 102, 885, 6,   10, 6, 9, 6,   13,  6,   6,   6,  11,
                          101, 101, 13,  374, 269, 9,   9,   9,  13, 13, 261, 9,  9,   269, 9};
  for (uint32_t type = 0; type < kControlPacketTypes; ++type) {
    // One byte is enough because the size follows from the type alone; a lookup that read further
    // would leave this array.
    uint8_t packet[1] = {static_cast<uint8_t>(type)};
    EXPECT_EQ(ControlPacketSize(packet), sizes[type]) << "type " << type;
  }
  for (uint32_t type : {31u, 100u, 255u}) EXPECT_EQ(ControlPacketSizeOfType(type), 0u) << "type " << type;
}

TEST(ControlPackets, BackToBackSequencesDifferByAtLeastTypePlusSeven) {
  CNetSession session(nullptr);
  for (uint8_t type : {1, 9, 13, 30}) {
    uint8_t a[kControlPacketBytes];
    uint8_t b[kControlPacketBytes];
    session.BuildControlPacket(type, a);
    session.BuildControlPacket(type, b);
    // The step is type + 7 plus at most 0x7FFF: for type 9 it lies between 16 and 32783. The
    // unsigned difference stays right when the sequence wraps past zero.
    EXPECT_GE(ControlPacketSequence(b) - ControlPacketSequence(a), uint32_t{type} + 7u) << "type " << int(type);
    EXPECT_LE(ControlPacketSequence(b) - ControlPacketSequence(a), uint32_t{type} + 7u + 0x7FFFu);
    EXPECT_EQ(a[0], type);
  }
}

TEST(ControlPackets, JoinRequestCarriesAResetRecordAndTheMarker) {
  CNetSession session(nullptr);
  uint8_t packet[kControlPacketBytes];
  session.BuildControlPacket(kPacketJoin, packet);
  NetPlayerSlot record;
  // The slot record starts at byte 5 and the marker follows at byte 97. A search packet carries
  // the same marker, but at byte 9.
  record.Decode(packet + 5);
  EXPECT_EQ(record.player_id, 0xFFFFFFFFu);
  EXPECT_EQ(record.flags, kSlotFree);
  EXPECT_EQ(record.slot_index, -1);
  EXPECT_EQ(wire::GetU32(packet + 97), kControlMarker);
  EXPECT_EQ(packet[101] & 3, 0);
  session.BuildControlPacket(kPacketSearch, packet);
  EXPECT_EQ(wire::GetU32(packet + 9), kControlMarker);
}

// A gate fixture: this console (127.0.0.2, local) in a table with the host
// 127.0.0.1 (id 1) and itself (id 2); 127.0.0.9 holds no slot.
class ControlGateTest : public ::testing::Test {
 protected:
  // The order of adding gives the ids the cases rely on: the host 1, this console 2, kOther 3. The
  // one record is reused with only its address changed.
  void SetUp() override {
    NetPlayerSlot record;
    record.address = kHost;
    NetPlayerSlot* host = slots_.AddHostPlayer(record, false);
    record.address = kSelf;
    slots_.AddPlayer(record, true);
    record.address = kOther;
    slots_.AddPlayer(record, false);
    ASSERT_NE(host, nullptr);
  }
  // Makes a zeroed packet of exactly the size its type demands, so that a gate test fails on
  // authority and not on size. The id goes to byte 5 when the packet has room for it; for shorter
  // types the argument is ignored.
  std::vector<uint8_t> Packet(uint8_t type, uint32_t id = 0) const {
    std::vector<uint8_t> packet(ControlPacketSizeOfType(type), 0);
    packet[0] = type;
    if (packet.size() >= 9) wire::PutU32(packet.data() + 5, id);
    return packet;
  }
  // Null means the packet is taken. Unless a test changes state_, the console is neither hosting
  // nor waiting for an answer to a join request.
  const char* Gate(const std::vector<uint8_t>& packet, const NetAddress4& from) const {
    return ControlPacketDropReason(packet.data(), packet.size(), from, slots_, state_);
  }

  const NetAddress4 kHost = MakeAddress(127, 0, 0, 1);
  const NetAddress4 kSelf = MakeAddress(127, 0, 0, 2);
  const NetAddress4 kOther = MakeAddress(127, 0, 0, 3);
  const NetAddress4 kStranger = MakeAddress(127, 0, 0, 9);
  CNetSlotTable slots_;
  ControlGateState state_;
};

TEST_F(ControlGateTest, SizeByType) {
  std::vector<uint8_t> chunk = Packet(kPacketChunk);
  EXPECT_EQ(Gate(chunk, kHost), nullptr);  // 261 bytes taken
  chunk.pop_back();
  EXPECT_TRUE(IsSizeDropReason(Gate(chunk, kHost)));  // 260 dropped
  std::vector<uint8_t> announce(13, 0);
  announce[0] = kPacketAnnounce;
  EXPECT_TRUE(IsSizeDropReason(Gate(announce, kHost)));
  // Type 31 has size 0 in the table, so no length fits it and it is dropped for its size.
  std::vector<uint8_t> unknown(9, 0);
  unknown[0] = 31;
  EXPECT_TRUE(IsSizeDropReason(Gate(unknown, kHost)));
  std::vector<uint8_t> oversized(2000, 0);
  oversized[0] = kPacketAccept;
  EXPECT_TRUE(IsSizeDropReason(Gate(oversized, kHost)));
}

TEST_F(ControlGateTest, SenderAuthority) {
  struct Case {
    const char* what;
    uint8_t type;
    uint32_t id;
    NetAddress4 from;
    bool taken;
  };
  const Case cases[] = {
      {"kick from the host", kPacketKick, 0, kHost, true},
      {"kick from a player", kPacketKick, 0, kOther, false},
      {"kick from a stranger", kPacketKick, 0, kStranger, false},
      {"drop from the host", kPacketDropPlayer, 3, kHost, true},
      {"drop from a player", kPacketDropPlayer, 1, kOther, false},
      {"leave naming itself", kPacketLeave, 3, kOther, true},
      {"leave naming the host", kPacketLeave, 1, kOther, false},
      {"start game from a player", kPacketStartGame, 0, kOther, false},
      {"start game from the host", kPacketStartGame, 0, kHost, true},
      {"confirm from a player", kPacketContact, 3, kOther, false},
      {"keepalive naming itself", kPacketKeepalive, 3, kOther, true},
      {"keepalive naming another", kPacketKeepalive, 1, kOther, false},
      {"voice of a stranger", kPacketVoice, 0, kStranger, false},
      {"voice naming another", kPacketVoice, 1, kOther, false},
      {"offer naming another", kPacketOffer, 1, kOther, false},
      {"text from a player", kPacketText, 3, kOther, true},
      {"from this console's own address", kPacketText, 2, kSelf, false},
      {"join request to a client", kPacketJoin, 0, kStranger, false},
      {"accept from the host unasked", kPacketAccept, 0, kHost, true},
      {"accept from a stranger", kPacketAccept, 0, kStranger, false},
      {"acknowledgement from anyone", kPacketAck, 0, kStranger, true},
      {"search on the control port", kPacketSearch, 0, kHost, false},
  };
  for (const Case& c : cases) EXPECT_EQ(Gate(Packet(c.type, c.id), c.from) == nullptr, c.taken) << c.what;
  std::vector<uint8_t> lobby = Packet(kPacketLobbyState, 3);
  EXPECT_EQ(Gate(lobby, kOther), nullptr);
  // Byte 373 holds the flags. Player 3 may send its own lobby state, but with the start bit 0x08
  // set the packet is taken from the host alone, which then has to name itself with id 1.
  lobby[5 + 368] = 0x08;  // start
  EXPECT_NE(Gate(lobby, kOther), nullptr);
  wire::PutU32(lobby.data() + 5, 1);
  EXPECT_EQ(Gate(lobby, kHost), nullptr);
}

TEST_F(ControlGateTest, JoinPacketsOutsideTheTable) {
  // A stranger's join request passes only on a console that hosts and accepts joins; the default
  // state refused the same packet in the cases above.
  state_.hosting = true;
  state_.accepting_joins = true;
  EXPECT_EQ(Gate(Packet(kPacketJoin), kStranger), nullptr);
  state_ = ControlGateState{};
  state_.awaiting_answer = true;
  state_.asked_host = kStranger;
  EXPECT_EQ(Gate(Packet(kPacketAccept), kStranger), nullptr);
  EXPECT_EQ(Gate(Packet(kPacketRefuse), kStranger), nullptr);
  EXPECT_NE(Gate(Packet(kPacketRefuse), MakeAddress(127, 0, 0, 8)), nullptr);
}

TEST(ControlPackets, PeerText) {
  char text[32];
  FormatPeer(MakeAddress(192, 168, 1, 20), 1001, text, sizeof text);
  EXPECT_STREQ(text, "192.168.1.20:1001");
}

// Dispatch on a session of its own: the table as in the gate fixture.
TEST(ControlDispatch, PacketsChangeTheSessionAsTheirTypeSays) {
  // Declared in this order so that the session is destroyed before the network it points to, and
  // the network before its fabric.
  platform::LoopbackFabric fabric;
  platform::LoopbackHost network(fabric, MakeAddress(127, 0, 0, 2));
  CNetSession session(&network);
  NetPlayerSlot record;
  record.address = MakeAddress(127, 0, 0, 1);
  session.slots.AddHostPlayer(record, false);
  record.address = MakeAddress(127, 0, 0, 2);
  session.slots.AddPlayer(record, true);
  record.address = MakeAddress(127, 0, 0, 3);
  session.slots.AddPlayer(record, false);
  uint8_t packet[kControlPacketBytes];

  session.BuildControlPacket(kPacketStartGame, packet);
  EXPECT_TRUE(session.DispatchControlPacket(packet, MakeAddress(127, 0, 0, 1)));
  EXPECT_EQ(session.game_started_by_host, 1);

  session.BuildControlPacket(kPacketVoice, packet);
  wire::PutU32(packet + 5, 3);
  // Byte 9 is the voice switch and byte 10 the speaker switch: 0 and 1 leave kVoiceOn clear and
  // set kVoiceSpeakers. The mask keeps the slot's other flags out of the comparison.
  packet[9] = 0;
  packet[10] = 1;
  EXPECT_TRUE(session.DispatchControlPacket(packet, MakeAddress(127, 0, 0, 3)));
  EXPECT_EQ(session.slots.FindById(3)->voice_flags & (kVoiceOn | kVoiceSpeakers), kVoiceSpeakers);

  session.BuildControlPacket(kPacketLeave, packet);
  wire::PutU32(packet + 5, 77);  // no such player: nothing changes
  // Dispatch answers true here although nothing changes: the result tells that the type is
  // handled, not that it had an effect.
  EXPECT_TRUE(session.DispatchControlPacket(packet, MakeAddress(127, 0, 0, 3)));
  EXPECT_EQ(session.slots.PlayerCount(), 3);
  wire::PutU32(packet + 5, 2);  // the local player is never dropped from outside
  EXPECT_TRUE(session.DispatchControlPacket(packet, MakeAddress(127, 0, 0, 1)));
  EXPECT_EQ(session.slots.PlayerCount(), 3);
  wire::PutU32(packet + 5, 3);
  EXPECT_TRUE(session.DispatchControlPacket(packet, MakeAddress(127, 0, 0, 3)));
  EXPECT_EQ(session.slots.PlayerCount(), 2);
  EXPECT_EQ(session.slots.FindById(3), nullptr);

  // A type without a handler is the case in which dispatch answers false.
  session.BuildControlPacket(kPacketUnused14, packet);
  EXPECT_FALSE(session.DispatchControlPacket(packet, MakeAddress(127, 0, 0, 1)));
}

}  // namespace
