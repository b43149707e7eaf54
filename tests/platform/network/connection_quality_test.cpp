// The connection-quality service: the datagram reader, a listener's answers
// and its bounds on the in-process fabric, and lookups of 8 probes and of
// the reply data alone over UDP on the loopback (addresses of this test
// process, 127.A.B.31 and 127.A.B.32).
#include "platform/network/connection_quality.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/clock/clock.h"
#include "platform/network/loopback_network.h"
#include "platform/network/udp_network.h"

namespace {

using platform::MakeAddress;
using platform::NetAddress4;
using platform::QualityDatagram;
using platform::QualityEntry;
using platform::QualityListener;
using platform::QualityLookup;

// Spreads the process id over the two middle bytes, so test processes running side by side bind
// different addresses. The second byte stays within 1 to 250 and the third within 0 to 255.
// Process 1234 gives 1 + 1234 % 250 = 235 and 1234 / 250 = 4, so 127.235.4.`last`.
NetAddress4 QualityTestAddress(uint8_t last) {
  const unsigned pid = static_cast<unsigned>(::getpid());
  return MakeAddress(127, static_cast<uint8_t>(1 + pid % 250), static_cast<uint8_t>((pid / 250) % 256), last);
}

// The session's 19-byte reply data: byte 16 bit 0 voice available.
std::vector<uint8_t> ReplyData() {
  std::vector<uint8_t> data(19, 0);
  data[16] = 0x01;
  return data;
}

// A probe carries its kind in byte 0, its index in byte 1 and its stamp in bytes 4 to 7, copied in
// the byte order of this machine. The size checks let the tests build probes too short for the
// later fields; `size` must be at least 1, as the kind is written regardless.
std::vector<uint8_t> Probe(uint8_t index, uint32_t stamp, size_t size = platform::kProbeBytes) {
  std::vector<uint8_t> probe(size, 0);
  probe[0] = platform::kQualityProbe;
  if (size > 1) probe[1] = index;
  if (size >= 8) std::memcpy(probe.data() + 4, &stamp, 4);
  return probe;
}

TEST(ConnectionQuality, TheReaderTakesProbesAndRepliesOfTheirSizesOnly) {
  // 27 bytes are 8 header bytes and 19 data bytes; byte 2 holds the data size.
  std::vector<uint8_t> reply(27, 0);
  reply[0] = platform::kQualityReply;
  reply[2] = 19;
  std::vector<uint8_t> long_claim = reply;
  // Claims 8 + 25 = 33 bytes in a datagram of 27, so a reader that believed byte 2 would read 6
  // bytes past the end.
  long_claim[2] = 25;
  std::vector<uint8_t> other_kind = Probe(0, 0);
  other_kind[0] = 3;
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    bool taken;
  };
  const Case cases[] = {
      {"a probe of 32 bytes", Probe(3, 77), true},
      {"a probe of 31 bytes", Probe(3, 77, 31), false},
      {"a probe of 33 bytes", Probe(3, 77, 33), false},
      {"a reply of 19 data bytes", reply, true},
      {"a reply claiming more data than it holds", long_claim, false},
      {"another kind", other_kind, false},
      {"seven bytes", std::vector<uint8_t>(7, 1), false},
  };
  for (const Case& c : cases) {
    QualityDatagram datagram;
    EXPECT_EQ(platform::ParseQualityDatagram(c.bytes.data(), c.bytes.size(), &datagram), c.taken) << c.name;
  }
  QualityDatagram datagram;
  ASSERT_TRUE(platform::ParseQualityDatagram(reply.data(), reply.size(), &datagram));
  EXPECT_EQ(datagram.data_size, 19);
  // 32 is a length the reader takes for a probe, so the null pointer alone must cause the refusal.
  EXPECT_FALSE(platform::ParseQualityDatagram(nullptr, 32, &datagram));
}

// A listener and a prober on one fabric, in virtual time.
class QualityFabricTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = platform::SetClock(&clock_);
    prober_socket_ = prober_.OpenSocket(platform::kSocketDatagram, platform::kQualityPort);
  }
  // The clock is shared by the whole process and `clock_` dies with the fixture, so the earlier
  // clock has to be put back here.
  void TearDown() override { platform::SetClock(previous_); }
  // The replies that wait for the prober.
  std::vector<std::vector<uint8_t>> Replies() {
    std::vector<std::vector<uint8_t>> out;
    // ReceiveFrom returns the whole length of a datagram, even one longer than the buffer, so the
    // room must cover the longest reply expected: 27 bytes here. An empty datagram returns 0 and
    // is still collected; only a negative result ends the loop.
    uint8_t bytes[64];
    NetAddress4 from;
    int n = 0;
    while ((n = prober_.ReceiveFrom(prober_socket_, bytes, sizeof bytes, &from)) >= 0) out.emplace_back(bytes, bytes + n);
    return out;
  }

  platform::ManualClock clock_{1000};
  platform::IClock* previous_ = nullptr;
  // Declared before the two hosts because they are built on it; members are destroyed in reverse,
  // so the fabric also outlives them.
  platform::LoopbackFabric fabric_;
  platform::LoopbackHost host_{fabric_, MakeAddress(10, 0, 0, 1)};
  platform::LoopbackHost prober_{fabric_, MakeAddress(10, 0, 0, 2)};
  int prober_socket_ = -1;
};

// Follows one probe from the prober's socket through the listener's Pump and back, then sends four
// datagrams that must be counted as refused and bring nothing back.
TEST_F(QualityFabricTest, AProbeIsAnsweredWithTheReplyDataAndNoMoreBytesThanItCarried) {
  QualityListener listener;
  const std::vector<uint8_t> data = ReplyData();
  ASSERT_TRUE(listener.Enable(host_, data.data(), data.size()));
  const std::vector<uint8_t> probe = Probe(2, 0xABCDEF01u);
  prober_.SendTo(prober_socket_, host_.OwnAddress(), probe.data(), probe.size());
  EXPECT_EQ(listener.Pump(), 1);
  const std::vector<std::vector<uint8_t>> replies = Replies();
  ASSERT_EQ(replies.size(), 1u);
  ASSERT_EQ(replies[0].size(), 8u + 19u);
  // 27 bytes answer a probe of 32, so the listener never sends out more than it was sent.
  EXPECT_LE(replies[0].size(), probe.size());
  QualityDatagram reply;
  ASSERT_TRUE(platform::ParseQualityDatagram(replies[0].data(), replies[0].size(), &reply));
  // Index and stamp come back as they were sent, which lets a prober match an answer to its probe
  // and time it.
  EXPECT_EQ(reply.index, 2);
  EXPECT_EQ(reply.stamp, 0xABCDEF01u);
  EXPECT_EQ(std::vector<uint8_t>(reply.data, reply.data + reply.data_size), data);
  // Short probes, replies and other bytes get no answer.
  for (const std::vector<uint8_t>& bad :
       {Probe(0, 1, 20), replies[0], std::vector<uint8_t>(32, 0xEE), std::vector<uint8_t>(1000, 1)})
    prober_.SendTo(prober_socket_, host_.OwnAddress(), bad.data(), bad.size());
  // Pump returns the number of probes answered, so four refused datagrams give 0 while `refused`
  // rises by one for each.
  EXPECT_EQ(listener.Pump(), 0);
  EXPECT_EQ(listener.refused, 4u);
  EXPECT_TRUE(Replies().empty());
  // Too long reply data is refused.
  const std::vector<uint8_t> too_long(platform::kMaxReplyData + 1, 0);
  EXPECT_FALSE(listener.SetData(too_long.data(), too_long.size()));
}

// Virtual time stands still between the sends, so all 100 probes of a round fall within one second
// and only 64 get an answer.
TEST_F(QualityFabricTest, AListenerAnswersAtMost64ProbesASecond) {
  QualityListener listener;
  const std::vector<uint8_t> data = ReplyData();
  ASSERT_TRUE(listener.Enable(host_, data.data(), data.size()));
  const std::vector<uint8_t> probe = Probe(0, 5);
  for (int i = 0; i < 100; ++i) prober_.SendTo(prober_socket_, host_.OwnAddress(), probe.data(), probe.size());
  int answered = 0;
  // The answers of several pumps are summed, so the test does not depend on how many probes a
  // single Pump handles.
  for (int i = 0; i < 4; ++i) answered += listener.Pump();
  EXPECT_EQ(answered, 64);
  // A full second renews the allowance. The 100 new probes are enough to use it up again, whatever
  // became of the 36 left from the first round.
  clock_.AdvanceMs(1000);
  for (int i = 0; i < 100; ++i) prober_.SendTo(prober_socket_, host_.OwnAddress(), probe.data(), probe.size());
  answered = 0;
  for (int i = 0; i < 4; ++i) answered += listener.Pump();
  EXPECT_EQ(answered, 64);
}

TEST_F(QualityFabricTest, AHostThatDoesNotListenIsReportedWithoutRoundTrips) {
  // A port can be open only once on a host, and the fixture's socket holds kQualityPort on the
  // prober, so it is released before the lookup runs there.
  prober_.CloseSocket(prober_socket_);
  QualityLookup lookup;
  // Two ways of not listening: the first host exists on the fabric but has no socket open, the
  // second address has no host at all. Both must end with the same entry.
  const NetAddress4 hosts[2] = {host_.OwnAddress(), MakeAddress(10, 0, 0, 7)};
  ASSERT_TRUE(lookup.Start(prober_, hosts, 2, platform::kLookupProbes, platform::kLookupBitsPerSecond));
  // At most 300 steps of 10 ms, 3 seconds of virtual time; a lookup that never ends fails the
  // check below instead of hanging the test.
  for (int i = 0; i < 300 && lookup.Pending() > 0; ++i) {
    clock_.AdvanceMs(10);
    lookup.Pump();
  }
  ASSERT_EQ(lookup.Pending(), 0);
  for (int i = 0; i < 2; ++i) {
    const QualityEntry& entry = lookup.Entry(i);
    EXPECT_EQ(entry.sent, platform::kLookupProbes);
    EXPECT_EQ(entry.flags, QualityEntry::kNotListening);
    EXPECT_EQ(entry.rtt_min_ms, platform::kNoRoundTrip);
    EXPECT_EQ(entry.rtt_median_ms, platform::kNoRoundTrip);
    EXPECT_EQ(entry.up_bits_per_second, 0u);
  }
  // Out of range arguments start nothing.
  EXPECT_FALSE(lookup.Start(prober_, hosts, 2, 3, platform::kLookupBitsPerSecond));
  // `hosts` holds only two addresses, so a count that is too large has to be refused before the
  // list is read. In the call above, 3 probes are refused, although 0 and kLookupProbes are
  // accepted counts.
  EXPECT_FALSE(lookup.Start(prober_, hosts, QualityLookup::kMaxHosts + 1, 0, platform::kLookupBitsPerSecond));
}

// Runs the listener and the lookup side by side until the lookup is done.
void RunLookup(QualityListener& listener, QualityLookup& lookup) {
  // Real sockets need real time, so this uses the steady clock and not a manual one. After 10
  // seconds it gives up with hosts still pending, which the caller's check of Pending() reports.
  const auto start = std::chrono::steady_clock::now();
  while (lookup.Pending() > 0 && std::chrono::steady_clock::now() - start < std::chrono::seconds(10)) {
    lookup.Pump();
    listener.Pump();
    // One thread drives both ends in turn, so an answer is read only in the round after it was
    // sent, and the measured round trips include this pause.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// A lookup of the listener at 127.A.B.`first` from 127.A.B.`first`+1 over
// UDP, run to its end: the host's entry and the listener's answers.
QualityEntry LookUpOverUdp(uint8_t first, int probes, uint32_t* answered) {
  // Each call takes two neighbouring addresses, so callers must pass values of `first` at least 2
  // apart: 31 uses 31 and 32, 33 uses 33 and 34.
  platform::UdpNetwork host(QualityTestAddress(first));
  platform::UdpNetwork prober(QualityTestAddress(static_cast<uint8_t>(first + 1)));
  QualityListener listener;
  const std::vector<uint8_t> data = ReplyData();
  EXPECT_TRUE(listener.Enable(host, data.data(), data.size()));
  QualityLookup lookup;
  const NetAddress4 hosts[1] = {host.OwnAddress()};
  EXPECT_TRUE(lookup.Start(prober, hosts, 1, probes, platform::kLookupBitsPerSecond));
  RunLookup(listener, lookup);
  EXPECT_EQ(lookup.Pending(), 0);
  *answered = listener.answered;
  // Returned by value, because the lookup and both networks end with this function.
  return lookup.Entry(0);
}

TEST(ConnectionQualityUdp, ALookupOfEightProbesMeasuresARoundTripOnTheLoopback) {
  uint32_t answered = 0;
  const QualityEntry entry = LookUpOverUdp(31, platform::kLookupProbes, &answered);
  EXPECT_EQ(entry.flags, QualityEntry::kMeasured | QualityEntry::kReplyData);
  EXPECT_EQ(entry.answers, platform::kLookupProbes);
  EXPECT_LE(entry.rtt_min_ms, entry.rtt_median_ms);
  // A loose bound, as the time is real and depends on the load of the machine.
  EXPECT_LT(entry.rtt_median_ms, 1000);
  EXPECT_EQ(entry.up_bits_per_second, platform::kLookupBitsPerSecond);
  EXPECT_EQ(std::vector<uint8_t>(entry.reply_data, entry.reply_data + entry.reply_size), ReplyData());
  EXPECT_EQ(answered, static_cast<uint32_t>(platform::kLookupProbes));
}

TEST(ConnectionQualityUdp, ALookupWithoutProbesFetchesOnlyTheReplyData) {
  uint32_t answered = 0;
  const QualityEntry entry = LookUpOverUdp(33, 0, &answered);
  EXPECT_EQ(entry.flags, QualityEntry::kReplyData);
  // Even with no probes asked for, one datagram goes out to fetch the reply data; it is not timed,
  // so the round trip stays at kNoRoundTrip.
  EXPECT_EQ(entry.sent, 1);
  EXPECT_EQ(entry.rtt_median_ms, platform::kNoRoundTrip);
  EXPECT_EQ(entry.reply_size, 19);
  EXPECT_EQ(answered, 1u);
}

}  // namespace
