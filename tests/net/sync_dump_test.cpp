// The sync dump: a console's dump written to "U:\syncsave.local.bin", a
// client's dump offered to the host and taken by it (one transfer at a
// time, the largest a saved game's snapshot), and the comparison of two
// dumps the data tool prints.
#include "net/sync_dump.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/world_snapshot.h"
#include "core/serial/bit_buffer.h"
#include "net/control_packets.h"
#include "net/fabric_consoles.h"
#include "net/net_session.h"
#include "net/wire_bytes.h"
#include "platform/clock/clock.h"
#include "platform/fs/temp_drive_fixture.h"
#include "platform/network/loopback_network.h"

namespace {

using platform::MakeAddress;
using platform::NetAddress4;

// A sealed snapshot stream of `body_words` words of `fill` between its tags.
std::vector<uint8_t> SealedDump(uint32_t body_words, uint32_t fill) {
  std::vector<uint8_t> bytes(12 + 4 * body_words + 4, 0);
  CBitBuffer stream(bytes.data(), bytes.size(), false);
  stream.WriteBits(kWorldSnapshotStartTag, 32);
  stream.WriteBits(0, 32);
  stream.WriteBits(0, 32);
  for (uint32_t i = 0; i < body_words; ++i) stream.WriteBits(fill + i, 32);
  stream.WriteBits(kWorldSnapshotEndTag, 32);
  EXPECT_TRUE(SealWorldSnapshot(stream, 0, stream.GetPosition() - kWorldSnapshotSealBits));
  return bytes;
}

std::vector<uint8_t> ReadHostFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(SyncDumpComparison, SealsAndDifferingRunsAreReported) {
  const std::vector<uint8_t> a = SealedDump(40, 0x1000);
  std::vector<uint8_t> b = a;
  // Two runs in the body: bytes 20-21 and byte 60.
  b[20] ^= 0xFF;
  b[21] ^= 0x01;
  b[60] ^= 0x10;
  const SyncDumpComparison equal = CompareSyncDumps(a, a);
  EXPECT_TRUE(equal.Equal());
  EXPECT_EQ(equal.a.seal_fault, nullptr);
  EXPECT_EQ(equal.a.body_bits, 41u * 32u);
  EXPECT_NE(DescribeSyncDumpComparison(equal).find("the dumps are equal"), std::string::npos);

  const SyncDumpComparison differ = CompareSyncDumps(a, b);
  EXPECT_FALSE(differ.Equal());
  EXPECT_EQ(differ.a.seal_fault, nullptr);
  // b's body no longer matches its checksum: the snapshot reader refuses it.
  ASSERT_NE(differ.b.seal_fault, nullptr);
  EXPECT_STREQ(differ.b.seal_fault, "it is damaged (its checksum does not match)");
  EXPECT_EQ(differ.differing_bytes, 3u);
  ASSERT_EQ(differ.runs.size(), 2u);
  EXPECT_EQ(differ.runs[0].offset, 20u);
  EXPECT_EQ(differ.runs[0].length, 2u);
  EXPECT_EQ(differ.runs[1].offset, 60u);
  EXPECT_EQ(differ.runs[1].length, 1u);
  const std::string text = DescribeSyncDumpComparison(differ);
  EXPECT_NE(text.find("3 byte(s) differ"), std::string::npos) << text;
  EXPECT_NE(text.find("bytes 20 to 21 (bits 160 to 175)"), std::string::npos) << text;
  EXPECT_NE(text.find("bytes 60 to 60"), std::string::npos) << text;
}

TEST(SyncDumpComparison, ShortJunkAndOtherLengthsAreToldApartWithoutReadingPastTheBytes) {
  const std::vector<uint8_t> dump = SealedDump(8, 7);
  struct Case {
    const char* name;
    std::vector<uint8_t> other;
    const char* fault;
  };
  std::vector<uint8_t> cut(dump.begin(), dump.end() - 8);
  std::vector<uint8_t> longer = dump;
  longer.insert(longer.end(), 5, 0);
  std::vector<uint8_t> old_tag = dump;
  old_tag[3] ^= 0x01;  // another version's last tag letter
  const Case cases[] = {
      {"empty", {}, "stream too short for the header"},
      {"junk", std::vector<uint8_t>(64, 0x5A), "no start tag"},
      {"cut short", cut, "it is cut short"},
      {"longer, sealed", longer, nullptr},
      {"another version", old_tag, "it was written by another version of the game"},
  };
  for (const Case& c : cases) {
    const SyncDumpComparison comparison = CompareSyncDumps(dump, c.other);
    EXPECT_FALSE(comparison.Equal()) << c.name;
    if (c.fault == nullptr)
      EXPECT_EQ(comparison.b.seal_fault, nullptr) << c.name;
    else
      EXPECT_STREQ(comparison.b.seal_fault, c.fault) << c.name;
    EXPECT_EQ(comparison.b.bytes, c.other.size()) << c.name;
  }
  // Runs past the kept ones are counted and flagged.
  std::vector<uint8_t> many(200, 0);
  std::vector<uint8_t> every_other(200, 0);
  for (size_t i = 0; i < every_other.size(); i += 2) every_other[i] = 1;
  const SyncDumpComparison spread = CompareSyncDumps(many, every_other);
  EXPECT_EQ(spread.differing_bytes, 100u);
  EXPECT_EQ(spread.runs.size(), SyncDumpComparison::kMaxRuns);
  EXPECT_TRUE(spread.more_runs);
}

// A host and two clients on one fabric, in virtual time, each with its
// session's network started; one save folder holds every console's U:.
class SyncDumpSessionTest : public TempDriveTest {
 protected:
  void SetUp() override {
    TempDriveTest::SetUp();
    previous_ = platform::SetClock(&clock_);
    const NetAddress4 addresses[3] = {MakeAddress(127, 0, 0, 1), MakeAddress(127, 0, 0, 2), MakeAddress(127, 0, 0, 3)};
    StartConnectedConsoles(fabric_, addresses, 3, consoles_);
  }
  void TearDown() override {
    for (auto& console : consoles_) console.reset();
    platform::SetClock(previous_);
    TempDriveTest::TearDown();
  }
  void Run(uint32_t ms) {
    for (uint32_t t = 0; t < ms; t += 33) {
      clock_.AdvanceMs(33);
      for (auto& console : consoles_) console->session.ReceiveControlPackets();
    }
  }
  CNetSession& Session(int i) { return consoles_[i]->session; }

  platform::ManualClock clock_{5000};
  platform::IClock* previous_ = nullptr;
  platform::LoopbackFabric fabric_;
  std::unique_ptr<FabricConsole> consoles_[3];
};

TEST_F(SyncDumpSessionTest, EachClientsDumpIsWrittenLocallyAndReachesTheHostOneAfterTheOther) {
  const std::vector<uint8_t> first = SealedDump(3000, 0x100);   // 12 016 bytes
  const std::vector<uint8_t> second = SealedDump(5000, 0x900);  // 20 016 bytes
  Session(1).StoreSyncDump(12, first);
  EXPECT_EQ(ReadHostFile(Host('U', "syncsave.local.bin")), first);
  Session(2).StoreSyncDump(12, second);
  EXPECT_EQ(ReadHostFile(Host('U', "syncsave.local.bin")), second);
  EXPECT_EQ(Session(1).sync_dump_turn, 12u);
  // Both offers reach the host; it takes one transfer at a time.
  Run(20000);
  EXPECT_EQ(Session(0).transfers.dumps_written, 2u);
  EXPECT_EQ(Session(1).transfers.dumps_written, 1u);
  EXPECT_EQ(Session(2).transfers.dumps_written, 1u);
  const int slot_of_1 = Session(0).slots.FindByAddress(MakeAddress(127, 0, 0, 2))->slot_index;
  const int slot_of_2 = Session(0).slots.FindByAddress(MakeAddress(127, 0, 0, 3))->slot_index;
  EXPECT_EQ(Session(0).transfers.entries[slot_of_1].status, CNetTransferManager::kDone);
  EXPECT_EQ(Session(0).transfers.entries[slot_of_2].status, CNetTransferManager::kDone);
  // The host's last received dump is one of the two, whole; its file holds
  // the last dump moved.
  const std::vector<uint8_t>& taken = Session(0).sync_dump_in;
  EXPECT_TRUE(taken == first || taken == second);
  const std::vector<uint8_t> file = ReadHostFile(Host('U', "syncsave.bin"));
  EXPECT_TRUE(file == first || file == second);
  EXPECT_TRUE(CompareSyncDumps(taken, taken == first ? first : second).Equal());
  // A host writes its own dump and offers it to nobody.
  Session(0).StoreSyncDump(12, first);
  Run(1000);
  for (const CNetTransferManager::Entry& entry : Session(0).transfers.entries) EXPECT_EQ(entry.outgoing, 0);
}

TEST_F(SyncDumpSessionTest, TheHostTakesNoOtherOffersAndNoDumpAboveASavedGamesSize) {
  std::vector<uint8_t> other(500, 1);
  const int host_slot = Session(1).slots.GetHostSlot()->slot_index;
  ASSERT_TRUE(Session(1).transfers.Offer(host_slot, 500, other.data(), "a picture"));
  std::vector<uint8_t> big(16, 2);
  const int host_slot_2 = Session(2).slots.GetHostSlot()->slot_index;
  ASSERT_TRUE(Session(2).transfers.Offer(host_slot_2, kSyncDumpMaxBytes + 1, big.data(), "sync dump of turn 3"));
  Run(3000);
  const int slot_of_1 = Session(0).slots.FindByAddress(MakeAddress(127, 0, 0, 2))->slot_index;
  const int slot_of_2 = Session(0).slots.FindByAddress(MakeAddress(127, 0, 0, 3))->slot_index;
  // The other offer waits unanswered; the oversized dump is declined.
  EXPECT_EQ(Session(0).transfers.entries[slot_of_1].incoming, 1);
  EXPECT_EQ(Session(0).transfers.entries[slot_of_1].transfer, nullptr);
  EXPECT_EQ(Session(0).transfers.entries[slot_of_2].incoming, 0);
  EXPECT_EQ(Session(2).transfers.entries[host_slot_2].outgoing, 0);
  EXPECT_EQ(Session(0).transfers.dumps_written, 0u);
  EXPECT_TRUE(Session(0).sync_dump_in.empty());
}

}  // namespace
