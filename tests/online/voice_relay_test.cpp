// The service's voice relay: it forwards a member's voice only to another
// member of the same session, tagged for the recipient and naming the
// sender's game address; every other datagram is dropped, each reason
// logged once per source.
#include "voice_relay.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "platform/online/account_store.h"
#include "platform/online/voice_relay_wire.h"

namespace {

using online_service::UdpPeer;
using online_service::VoiceRelay;

// Byte i is seed + i, so KeyOf(1) runs 1, 2, 3 and so on. Keys of different seeds differ in each
// byte, which makes a tag under the wrong one fail.
online_wire::Key KeyOf(uint8_t seed) {
  online_wire::Key key{};
  for (size_t i = 0; i < key.size(); ++i) key[i] = static_cast<uint8_t>(seed + i);
  return key;
}

constexpr std::array<uint8_t, 8> kSession = {1, 2, 3, 4, 5, 6, 7, 8};
constexpr std::array<uint8_t, 8> kOtherSession = {9, 9, 9, 9, 9, 9, 9, 9};
// Game addresses name members inside a session and are what a sender writes as its recipient. They
// are separate from the UDP peers below, which share one address and differ only in port.
constexpr uint32_t kAliceGame = 0x7F00000Bu;  // 127.0.0.11
constexpr uint32_t kBobGame = 0x7F00000Cu;
const UdpPeer kAlicePeer{0x7F000001u, 50001};
const UdpPeer kBobPeer{0x7F000001u, 50002};
const UdpPeer kCarolPeer{0x7F000001u, 50003};

// Builds one tagged datagram as a client would send it. The key is a separate argument from the
// user so that a test can sign with a key that is not the user's; sequences are left to the
// caller, who has to raise them for each sender.
std::vector<uint8_t> Up(uint8_t kind, uint64_t user, uint32_t sequence, const std::array<uint8_t, 8>& session,
                        uint32_t to, const online_wire::Key& key, std::vector<uint8_t> payload = {}) {
  online_wire::RelayUp up;
  up.kind = kind;
  up.user_id = user;
  up.sequence = sequence;
  up.session = session;
  up.to_address = to;
  up.payload = std::move(payload);
  return online_wire::WriteRelayUp(up, key);
}

// The relay has to hand on these 13 bytes unchanged.
const std::vector<uint8_t> kVoice = {0, 1, 1, 10, 20, 30, 40, 50, 60, 70, 80, 0, 0};

// Alice and bob share a session while carol sits in another. Join's first argument names the
// logon, the one Find, SetPresence, SetMutes and Leave take; the second is the user id that
// datagrams carry.
class VoiceRelayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    relay_.Join(1, 100, 0, KeyOf(1), "alice");
    relay_.Join(2, 200, 0, KeyOf(2), "bob");
    relay_.Join(3, 300, 0, KeyOf(3), "carol");
    relay_.SetPresence(1, kSession, kAliceGame);
    relay_.SetPresence(2, kSession, kBobGame);
    relay_.SetPresence(3, kOtherSession, 0x7F00000Du);
    // A hello teaches the relay the UDP address of a logon, without which nothing could be sent to
    // it. It uses up sequence 1, so the voice datagrams in the tests start at 2.
    Take(Up(online_wire::kRelayHello, 100, 1, kSession, 0, KeyOf(1)), kAlicePeer);
    Take(Up(online_wire::kRelayHello, 200, 1, kSession, 0, KeyOf(2)), kBobPeer);
    Take(Up(online_wire::kRelayHello, 300, 1, kOtherSession, 0, KeyOf(3)), kCarolPeer);
  }
  VoiceRelay::Outcome Take(const std::vector<uint8_t>& bytes, const UdpPeer& from) {
    return relay_.Take(bytes.data(), bytes.size(), from);
  }
  VoiceRelay relay_;
};

TEST_F(VoiceRelayTest, AMembersVoiceReachesTheOtherMemberTaggedForItAndNamingTheSender) {
  ASSERT_NE(relay_.Find(2), nullptr);
  EXPECT_TRUE(relay_.Find(2)->have_peer);
  // The recipient is found by game address among the session's members, and the bytes go to the
  // peer that bob's hello came from.
  const VoiceRelay::Outcome outcome = Take(Up(online_wire::kRelayVoice, 100, 2, kSession, kBobGame, KeyOf(1), kVoice),
                                           kAlicePeer);
  ASSERT_TRUE(outcome.forward);
  EXPECT_EQ(outcome.to, kBobPeer);
  EXPECT_NE(outcome.log.find("forwards alice's voice to bob"), std::string::npos);
  online_wire::RelayDown down;
  // The readers return nullptr for a datagram they accept and a text with the reason otherwise, so
  // equality with nullptr is the success case.
  ASSERT_EQ(online_wire::ReadRelayDown(outcome.bytes.data(), outcome.bytes.size(), KeyOf(2), &down), nullptr);
  EXPECT_EQ(down.from_address, kAliceGame);
  EXPECT_EQ(down.payload, kVoice);
  EXPECT_EQ(down.session, kSession);
  // Not readable under the sender's key: only the recipient's logon reads it.
  EXPECT_NE(online_wire::ReadRelayDown(outcome.bytes.data(), outcome.bytes.size(), KeyOf(1), nullptr), nullptr);
  // The recipient's sequence rises.
  const VoiceRelay::Outcome next =
      Take(Up(online_wire::kRelayVoice, 100, 3, kSession, kBobGame, KeyOf(1), kVoice), kAlicePeer);
  ASSERT_TRUE(next.forward);
  online_wire::RelayDown second;
  ASSERT_EQ(online_wire::ReadRelayDown(next.bytes.data(), next.bytes.size(), KeyOf(2), &second), nullptr);
  EXPECT_GT(second.sequence, down.sequence);
  // Only the two voice datagrams count; the three hellos of SetUp do not.
  EXPECT_EQ(relay_.forwarded, 2u);
}

TEST_F(VoiceRelayTest, DatagramsThatAreNotAMembersOwnToAnotherMemberAreDroppedAndLoggedOncePerSource) {
  // The last byte goes after the datagram was written and tagged, so the length it states no
  // longer fits its size.
  std::vector<uint8_t> cut = Up(online_wire::kRelayVoice, 100, 5, kSession, kBobGame, KeyOf(1), kVoice);
  cut.pop_back();
  // One byte over the limit is enough. The zeros are never meant to parse, since the expected
  // reason is the length.
  std::vector<uint8_t> oversized(online_wire::kRelayMaxDatagramBytes + 1, 0);
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    UdpPeer from;
    const char* reason;
  };
  // Each row breaks one rule, so the reason shows which check caught it. Alice's hello used
  // sequence 1, which makes 1 a replay, while 9 and 10 are new to the relay.
  const Case cases[] = {
      {"cut short", cut, kAlicePeer, "a length that is not its size"},
      {"oversized", oversized, kAlicePeer, "longer than a relay datagram"},
      {"no logon", Up(online_wire::kRelayVoice, 999, 9, kSession, kBobGame, KeyOf(1), kVoice), kAlicePeer,
       "no live logon of that user"},
      {"forged tag", Up(online_wire::kRelayVoice, 100, 9, kSession, kBobGame, KeyOf(7), kVoice), kCarolPeer,
       "a wrong tag"},
      {"replayed", Up(online_wire::kRelayVoice, 100, 1, kSession, kBobGame, KeyOf(1), kVoice), kAlicePeer,
       "a replayed sequence"},
      // Carol is signed in but her presence names another session.
      {"outsider", Up(online_wire::kRelayVoice, 300, 2, kSession, kBobGame, KeyOf(3), kVoice), kCarolPeer,
       "the sender is not a member of the session it relays to"},
      {"to herself", Up(online_wire::kRelayVoice, 100, 10, kSession, kAliceGame, KeyOf(1), kVoice), kAlicePeer,
       "the recipient is no member of the session the relay can reach"},
  };
  // The rows share one relay, and a reason is logged once per source. Two rows with the same
  // source and reason would therefore fail here, the second with an empty log.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const VoiceRelay::Outcome outcome = Take(c.bytes, c.from);
    EXPECT_FALSE(outcome.forward);
    EXPECT_NE(outcome.log.find(c.reason), std::string::npos) << outcome.log;
    EXPECT_NE(outcome.log.find(online_service::PeerText(c.from)), std::string::npos) << outcome.log;
  }
  // A voice-banned member of the session is heard by nobody.
  relay_.Join(5, 500, platform::kUserFlagVoiceBanned, KeyOf(5), "erin");
  relay_.SetPresence(5, kSession, 0x7F00000Eu);
  const UdpPeer erin{0x7F000001u, 50005};
  // A hello is never forwarded, so false is the normal answer here. The ban shows on the voice
  // datagram that follows.
  EXPECT_FALSE(Take(Up(online_wire::kRelayHello, 500, 1, kSession, 0, KeyOf(5)), erin).forward);
  const VoiceRelay::Outcome banned = Take(Up(online_wire::kRelayVoice, 500, 2, kSession, kBobGame, KeyOf(5), kVoice), erin);
  EXPECT_FALSE(banned.forward);
  EXPECT_NE(banned.log.find("(erin): the sender is voice-banned"), std::string::npos) << banned.log;
  // Again from the same source: dropped, not logged again.
  const VoiceRelay::Outcome again =
      Take(Up(online_wire::kRelayVoice, 300, 3, kSession, kBobGame, KeyOf(3), kVoice), kCarolPeer);
  // Carol's sequence 3 is new, so this is dropped for the same reason as before. Reusing 2 would
  // be a replay, a reason not yet logged for her address, and the log would not be empty.
  EXPECT_FALSE(again.forward);
  EXPECT_TRUE(again.log.empty()) << again.log;
  EXPECT_EQ(relay_.forwarded, 0u);
  // 7 rows, erin's voice and carol's second try make 9 drops; erin's hello is not one of them.
  EXPECT_EQ(relay_.dropped, std::size(cases) + 2);
}

TEST_F(VoiceRelayTest, ALeftMemberOrAClaimedAddressIsNoRecipientAndANewLogonStartsItsSequencesAgain) {
  // Carol moves into the session claiming bob's game address: neither
  // she nor bob is a recipient at that address while both claim it.
  relay_.SetPresence(3, kSession, kBobGame);
  const VoiceRelay::Outcome claimed =
      Take(Up(online_wire::kRelayVoice, 100, 2, kSession, kBobGame, KeyOf(1), kVoice), kAlicePeer);
  EXPECT_FALSE(claimed.forward);
  EXPECT_NE(claimed.log.find("two members claim the recipient's game address"), std::string::npos);
  // Carol's leaving alone would make bob the only claimant again. He leaves as well, so the next
  // datagram finds nobody at the address.
  relay_.Leave(3);
  relay_.Leave(2);
  EXPECT_FALSE(Take(Up(online_wire::kRelayVoice, 100, 3, kSession, kBobGame, KeyOf(1), kVoice), kAlicePeer).forward);
  // Bob logs on again: a new key, sequences from 1, his address learnt anew.
  relay_.Join(4, 200, 0, KeyOf(4), "bob");
  relay_.SetPresence(4, kSession, kBobGame);
  // The user id is right but the tag is made with the key of the logon that left. Forward would be
  // false for a good hello too, so have_peer below is what tells that it was refused.
  EXPECT_FALSE(Take(Up(online_wire::kRelayHello, 200, 1, kSession, 0, KeyOf(2)), kBobPeer).forward);
  EXPECT_FALSE(relay_.Find(4)->have_peer) << "the old logon's key no longer counts";
  // Sequence 1 is accepted although bob's earlier logon used it, because the count belongs to the
  // logon and not to the user.
  Take(Up(online_wire::kRelayHello, 200, 1, kSession, 0, KeyOf(4)), kBobPeer);
  EXPECT_TRUE(relay_.Find(4)->have_peer);
  // Alice's logon stayed the same throughout, so her sequence goes on from the 2 and 3 spent on
  // the dropped datagrams.
  EXPECT_TRUE(Take(Up(online_wire::kRelayVoice, 100, 4, kSession, kBobGame, KeyOf(1), kVoice), kAlicePeer).forward);
}

// The writers and readers are tested without a relay. The writer builds a hello with a payload or
// an unknown kind without complaint, so refusing them is up to the reader.
TEST(VoiceRelayWire, TheReadersRefuseWhatIsNotASoundDatagram) {
  const online_wire::Key key = KeyOf(5);
  online_wire::RelayUp up;
  up.kind = online_wire::kRelayHello;
  up.payload = {1};
  std::vector<uint8_t> hello_with_payload = online_wire::WriteRelayUp(up, key);
  // ReadRelayUp takes no key and so judges only the form. The tag can be checked only once the
  // sender's logon, and with it the key, is known. The null last argument means that the parsed
  // result is not wanted.
  EXPECT_STREQ(online_wire::ReadRelayUp(hello_with_payload.data(), hello_with_payload.size(), nullptr),
               "a hello with a payload");
  up.kind = 7;
  // The payload is cleared so that the kind is the only thing wrong.
  up.payload.clear();
  std::vector<uint8_t> unknown = online_wire::WriteRelayUp(up, key);
  EXPECT_STREQ(online_wire::ReadRelayUp(unknown.data(), unknown.size(), nullptr), "an unknown kind");
  up.kind = online_wire::kRelayVoice;
  up.payload.assign(online_wire::kRelayPayloadBytes + 1, 0);
  // One byte over the payload limit makes the writer return an empty vector, so a caller has to
  // check for that before sending.
  EXPECT_TRUE(online_wire::WriteRelayUp(up, key).empty());
  online_wire::RelayDown down;
  down.payload = {1, 2, 3};
  std::vector<uint8_t> bytes = online_wire::WriteRelayDown(down, key);
  EXPECT_EQ(online_wire::ReadRelayDown(bytes.data(), bytes.size(), key, nullptr), nullptr);
  // One flipped bit leaves the length right, so only the tag can give it away.
  bytes[10] ^= 1;
  EXPECT_STREQ(online_wire::ReadRelayDown(bytes.data(), bytes.size(), key, nullptr), "a wrong tag");
  EXPECT_NE(online_wire::ReadRelayDown(bytes.data(), 3, key, nullptr), nullptr);
}

}  // namespace

namespace {

// A mute holds both ways: once bob's account mutes alice, neither's voice
// reaches the other through the relay (each drop said once per source),
// while carol, in the session too, still hears both; an unmute lets them
// through again. The mute is by user: flags beyond the low two bits do
// not matter.
TEST_F(VoiceRelayTest, AMuteHoldsBothWaysUntilItIsLifted) {
  // Carol joins the session under an address of her own, so she can be told apart from the pair
  // that is muted.
  relay_.SetPresence(3, kSession, 0x7F00000Du);
  // The list belongs to bob's logon and names alice by user id. 0x4 has neither of the low two
  // bits set, so the entry alone must be enough to mute her.
  relay_.SetMutes(2, {{100, 0x4u}});
  struct Case {
    const char* what;
    uint64_t user;
    uint8_t key;
    uint32_t to;
    UdpPeer from;
    bool forward;
    const char* reason;
  };
  const Case cases[] = {
      {"alice to bob, who muted her", 100, 1, kBobGame, kAlicePeer, false, "(alice): the recipient muted the sender"},
      {"bob to alice, whom he muted", 200, 2, kAliceGame, kBobPeer, false, "(bob): the sender muted the recipient"},
      {"alice to carol", 100, 1, 0x7F00000Du, kAlicePeer, true, "forwards alice's voice to carol"},
      {"bob to carol", 200, 2, 0x7F00000Du, kBobPeer, true, "forwards bob's voice to carol"},
  };
  // The hellos used 1. The counter is shared, so alice sends 2 and 4 and bob 3 and 5; gaps are
  // accepted as long as each sender's numbers rise.
  uint32_t sequence = 2;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const VoiceRelay::Outcome outcome =
        Take(Up(online_wire::kRelayVoice, c.user, sequence++, kSession, c.to, KeyOf(c.key), kVoice), c.from);
    EXPECT_EQ(outcome.forward, c.forward);
    EXPECT_NE(outcome.log.find(c.reason), std::string::npos) << outcome.log;
  }
  // Again: still dropped, not logged again.
  const VoiceRelay::Outcome again =
      Take(Up(online_wire::kRelayVoice, 100, sequence++, kSession, kBobGame, KeyOf(1), kVoice), kAlicePeer);
  EXPECT_FALSE(again.forward);
  EXPECT_TRUE(again.log.empty()) << again.log;
  // The list given replaces the former one, so an empty list lifts the mute.
  relay_.SetMutes(2, {});
  EXPECT_TRUE(Take(Up(online_wire::kRelayVoice, 100, sequence++, kSession, kBobGame, KeyOf(1), kVoice), kAlicePeer)
                  .forward);
  EXPECT_TRUE(Take(Up(online_wire::kRelayVoice, 200, sequence++, kSession, kAliceGame, KeyOf(2), kVoice), kBobPeer)
                  .forward);
  // The drops are alice to bob, bob to alice and alice's repeat.
  EXPECT_EQ(relay_.dropped, 3u);
}

}  // namespace
