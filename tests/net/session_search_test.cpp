// The local-link search on one in-process fabric: a client's query, the
// host's announcement, the session list, the search by name, and hostile
// datagrams on the search port.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "net/control_packets.h"
#include "net/net_session.h"
#include "net/slot_table.h"
#include "net/wire_bytes.h"
#include "platform/network/loopback_network.h"
#include "ui/ui_manager.h"

namespace {

using platform::MakeAddress;
using platform::NetAddress4;

// Puts a host, a searching client and a stranger on one fabric. A search takes three calls in
// order: the client's StartSearch sends the query, the host's AnswerSearchQuery reads it and
// announces, and the client's ListenForHosts reads the announcement.
class SessionSearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The name text is shared by the whole process and serves both sides: the host names its
    // session from it and the client searches by it.
    std::memcpy(saved_name_, CUIManager::Get().name_text, sizeof saved_name_);
    // Must come before AddHostPlayer, which copies this text into the session name.
    CUIManager::Get().SetNameText(u"Night raid");
    ASSERT_TRUE(host_.StartNetwork());
    NetPlayerSlot record;
    record.address = host_network_.OwnAddress();
    host_.slots.max_players = 2;
    host_.slots.level_id = 0x1234;
    ASSERT_NE(host_.slots.AddHostPlayer(record, true), nullptr);
    host_.host_flag = 1;
    stranger_socket_ = stranger_.OpenSocket(platform::kSocketBroadcast, kSearchPort);
  }
  void TearDown() override { std::memcpy(CUIManager::Get().name_text, saved_name_, sizeof saved_name_); }

  // The host's announcement of the client's current nonce, as the host
  // would send it.
  std::vector<uint8_t> Announcement() {
    // The type is byte 0, the nonce starts at 5 and the table image at 9. The nonce is read at the
    // time of the call, so a test has to start its search first or the packet would belong to an
    // older one.
    std::vector<uint8_t> packet(ControlPacketSizeOfType(kPacketAnnounce), 0);
    packet[0] = kPacketAnnounce;
    wire::PutU32(packet.data() + 5, client_.search_nonce);
    host_.slots.WriteImage(packet.data() + 9);
    return packet;
  }
  void FromStranger(const std::vector<uint8_t>& bytes) {
    stranger_.SendTo(stranger_socket_, client_network_.OwnAddress(), bytes.data(), bytes.size());
  }

  // The network hosts are built on the fabric and the sessions on the hosts, so this order of
  // declaration also destroys them in the right order.
  platform::LoopbackFabric fabric_;
  platform::LoopbackHost host_network_{fabric_, MakeAddress(10, 0, 0, 1)};
  platform::LoopbackHost client_network_{fabric_, MakeAddress(10, 0, 0, 2)};
  platform::LoopbackHost stranger_{fabric_, MakeAddress(10, 0, 0, 9)};
  CNetSession host_{&host_network_};
  CNetSession client_{&client_network_};
  int stranger_socket_ = -1;
  char16_t saved_name_[CUIManager::kNameTextChars] = {};
};

TEST_F(SessionSearchTest, AQueryIsAnsweredAndTheSessionListed) {
  ASSERT_TRUE(client_.StartSearch(false));
  EXPECT_TRUE(host_.AnswerSearchQuery());
  EXPECT_EQ(host_.search_answers, 1u);
  ASSERT_TRUE(client_.ListenForHosts());
  ASSERT_EQ(client_.session_list.count, 1u);
  const SessionListRecord& record = client_.session_list.records[0];
  EXPECT_EQ(std::u16string(record.name), u"Night raid");
  EXPECT_EQ(record.players, 1u);
  EXPECT_EQ(record.maximum, 2u);
  EXPECT_EQ(record.level_id, 0x1234u);
  EXPECT_EQ(record.quality, 2u);
  EXPECT_EQ(record.closed, 0);
  EXPECT_EQ(record.host, host_network_.OwnAddress());
  // The host hears its own announcement nowhere; the client no more.
  EXPECT_FALSE(client_.ListenForHosts());
  // The first answer consumed the only query, so a second call has nothing to reply to and returns
  // false.
  EXPECT_FALSE(host_.AnswerSearchQuery());
}

TEST_F(SessionSearchTest, HostileDatagramsOnTheSearchPortAreDropped) {
  ASSERT_TRUE(client_.StartSearch(false));
  ASSERT_TRUE(host_.AnswerSearchQuery());
  ASSERT_TRUE(client_.ListenForHosts());
  // One genuine session is listed first, so a wrongly accepted datagram and a wrongly dropped
  // entry would both change the count from 1.
  ASSERT_EQ(client_.session_list.count, 1u);
  std::vector<uint8_t> other_nonce = Announcement();
  wire::PutU32(other_nonce.data() + 5, client_.search_nonce + 1);
  // Thirteen bytes hold the type, a correct nonce and only the first four bytes of the image, so
  // the length is what is wrong here.
  std::vector<uint8_t> short_announcement(13, 0);
  short_announcement[0] = kPacketAnnounce;
  wire::PutU32(short_announcement.data() + 5, client_.search_nonce);
  std::vector<uint8_t> bad_image = Announcement();
  // The low four bits of the word at image offset 872 are the host's slot. Only they are replaced,
  // and 9 lies beyond the last slot, 7.
  wire::PutU32(bad_image.data() + 9 + 872, (wire::GetU32(bad_image.data() + 9 + 872) & ~0xFu) | 9u);
  std::vector<uint8_t> oversized = Announcement();
  // The announcement at the front stays intact and only zeros follow it, so reading just the
  // expected length would miss the fault.
  oversized.resize(1200, 0);
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
      {"an announcement of another search", other_nonce},
      {"a 13-byte datagram typed 3", short_announcement},
      {"a table image naming host slot 9", bad_image},
      {"a true image sent by another address than its host", Announcement()},
      {"an announcement of 1200 bytes", oversized},
  };
  for (const Case& c : cases) {
    FromStranger(c.bytes);
    EXPECT_FALSE(client_.ListenForHosts()) << c.name;
    EXPECT_EQ(client_.session_list.count, 1u) << c.name;
  }
  // A query without the marker, or of another size, gets no answer.
  std::vector<uint8_t> query(ControlPacketSizeOfType(kPacketSearch), 0);
  query[0] = kPacketSearch;
  stranger_.SendTo(stranger_socket_, host_network_.OwnAddress(), query.data(), query.size());
  EXPECT_FALSE(host_.AnswerSearchQuery());
  // The first query lacked only the marker. This one has it but is one byte too long, so each of
  // the two is refused for a different reason.
  wire::PutU32(query.data() + 9, kControlMarker);
  query.push_back(0);
  stranger_.SendTo(stranger_socket_, host_network_.OwnAddress(), query.data(), query.size());
  EXPECT_FALSE(host_.AnswerSearchQuery());
  EXPECT_EQ(host_.search_answers, 1u);
}

TEST_F(SessionSearchTest, ASearchByNameTakesTheFirstSessionWhoseNameMatches) {
  struct Case {
    const char16_t* wanted;
    bool found;
  };
  const Case cases[] = {{u"Night", true}, {u"Night raid", true}, {u"Day", false}, {u"", true}};
  for (const Case& c : cases) {
    // The host took its session name in SetUp, so this changes only what the client looks for, and
    // the host keeps announcing "Night raid". "Night" is found because the start of the name is
    // enough.
    CUIManager::Get().SetNameText(c.wanted);
    ASSERT_TRUE(client_.StartSearch(true));
    ASSERT_TRUE(host_.AnswerSearchQuery());
    EXPECT_EQ(client_.ListenForHosts(), c.found);
    // "Day" comes after two matches, so the 0 expected there also shows that a new search forgets
    // the earlier result.
    EXPECT_EQ(client_.session_found, c.found ? 1 : 0);
    // A search by name leaves the list empty even on a match, which goes to found_session instead.
    EXPECT_EQ(client_.session_list.count, 0u);
    if (c.found) {
      EXPECT_EQ(client_.found_session.host, host_network_.OwnAddress());
    }
  }
}

}  // namespace
