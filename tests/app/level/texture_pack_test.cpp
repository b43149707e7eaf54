#include "app/level/texture_pack.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/level/loading_screen.h"
#include "content/texture_pack_writer.h"
#include "core/debug/log.h"
#include "core/files/async_file.h"
#include "core/files/disk_error.h"
#include "core/text/crc_string.h"
#include "platform/fs/temp_drive_fixture.h"

namespace {

// Reads a little-endian word byte by byte, so the pointer needs no alignment; Put32 is its
// inverse.
uint32_t Get32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Gives the same bytes for the same size and seed, so a test can rebuild the expected pixels
// instead of keeping them. i * 13 alone would repeat every 256 bytes; the i >> 7 term changes the
// pattern, so data copied 256 bytes off is noticed.
std::vector<uint8_t> TexturePackPixels(uint32_t size, uint32_t seed) {
  std::vector<uint8_t> p(size);
  for (uint32_t i = 0; i < size; ++i) p[i] = static_cast<uint8_t>((i * 13 + seed * 101) ^ (i >> 7));
  return p;
}

// A level package's texture headers and graphics block.
struct Package {
  std::vector<uint8_t> headers;
  // Filled with 0xEE so that bytes nothing has written differ from zeros.
  std::vector<uint8_t> graphics = std::vector<uint8_t>(1 << 20, 0xEE);
  uint32_t used = 0;

  // A waiting texture; returns its header index.
  uint32_t Wait(uint32_t id, uint32_t size) {
    // Taken before the resize, when the number of headers equals the index of the new one.
    const uint32_t index = static_cast<uint32_t>(headers.size() / kTextureHeaderBytes);
    headers.resize(headers.size() + kTextureHeaderBytes);
    const uint32_t offset = used;
    // Rounds the next free offset up to 16 bytes: after a first texture of 5000 bytes it is 5008.
    used = (used + size + 15) & ~15u;
    EXPECT_TRUE(WriteTexturePlaceholder(&headers[index * kTextureHeaderBytes], graphics.data(),
                                        static_cast<uint32_t>(graphics.size()), offset, size, id, 7));
    return index;
  }
  // Holds plain pointers into both vectors. Wait resizes the headers and may move them, so a
  // target has to be taken after the last Wait.
  TexturePackTarget Target() {
    return {headers.data(), static_cast<uint32_t>(headers.size() / kTextureHeaderBytes), graphics.data(),
            static_cast<uint32_t>(graphics.size())};
  }
  uint32_t Common(uint32_t index) const { return Get32(&headers[index * kTextureHeaderBytes]); }
  // Copies the bytes at the texture's data offset, the header's second word.
  std::vector<uint8_t> Region(uint32_t index, uint32_t size) const {
    const uint32_t offset = Get32(&headers[index * kTextureHeaderBytes + 4]);
    return std::vector<uint8_t>(graphics.begin() + offset, graphics.begin() + offset + size);
  }
  // True when the texture is untouched: the header still has its waiting mark and the region still
  // begins with the key, size first and then id. The region must have room for these 8 bytes.
  bool Waiting(uint32_t index, uint32_t id, uint32_t size) const {
    const std::vector<uint8_t> key = Region(index, 8);
    return Common(index) == kTextureAwaitingPack && Get32(key.data()) == size && Get32(key.data() + 4) == id;
  }
};

// The pointer is good until the pack grows. The tests use these fields of an entry: data offset at
// +8, stored size at +12 and the check of the stored data at +16.
uint8_t* EntryAt(std::vector<uint8_t>& pack, uint32_t i) {
  return pack.data() + kTexturePackTableOffset + i * kTexturePackEntryBytes;
}

// Runs the loader on temporary drives and counts disk errors instead of letting them reach the
// handler that was set before. TearDown puts that handler back and closes the loading screen, even
// when a test stopped early at a failed assertion.
class TexturePackTest : public TempDriveTest {
 protected:
  void SetUp() override {
    TempDriveTest::SetUp();
    ResetAsyncFileSectorSizes();
    // The count is static and outlives a test, so it has to start again from zero.
    diskErrors = 0;
    previous_ = SetDiskErrorHandler([] { ++diskErrors; });
  }
  void TearDown() override {
    SetDiskErrorHandler(previous_);
    CloseLoadingScreen();
    TempDriveTest::TearDown();
    ResetAsyncFileSectorSizes();
  }
  // Building the string from a range keeps zero bytes, which packs are full of.
  void Put(const char* name, const std::vector<uint8_t>& bytes, char drive = 'D') {
    WriteHost(drive, name, std::string(bytes.begin(), bytes.end()));
  }

  // Static so that the handler can reach it without capturing the fixture.
  static inline int diskErrors = 0;
  DiskErrorHandler previous_ = nullptr;
};

TEST_F(TexturePackTest, FillsEveryWaitingTextureThatCarriesAnEntrysKey) {
  const std::vector<uint8_t> a = TexturePackPixels(5000, 1), b = TexturePackPixels(40000, 2), c = TexturePackPixels(64, 3);
  std::vector<uint8_t> pack = BuildTexturePack({{11, a}, {22, b}, {33, c}});
  // Entry 33 matches no header: its data is damaged, which would fail the
  // load if it were read and verified.
  pack[Get32(EntryAt(pack, 2) + 8)] ^= 0xFF;
  Put("main.tex", pack);

  Package package;
  // Waits in another order than the pack's entries, since textures are matched by key and not by
  // position.
  const uint32_t hb = package.Wait(22, 40000);
  const uint32_t ha1 = package.Wait(11, 5000);
  const uint32_t ha2 = package.Wait(11, 5000);  // the same key: both get the pixels
  const uint32_t other = package.Wait(44, 5000);
  const uint32_t wrongSize = package.Wait(11, 4000);  // same id, another size
  // Textures without an entry and entries without a texture are no error.
  ASSERT_EQ(LoadTexturePackFrom("D:\\main.tex", true, package.Target()), TexturePackResult::kLoaded);
  EXPECT_EQ(package.Common(hb), kTextureFilled);
  EXPECT_EQ(package.Common(ha1), kTextureFilled);
  EXPECT_EQ(package.Common(ha2), kTextureFilled);
  EXPECT_TRUE(package.Region(hb, 40000) == b);
  EXPECT_TRUE(package.Region(ha1, 5000) == a);
  EXPECT_TRUE(package.Region(ha2, 5000) == a);
  EXPECT_TRUE(package.Waiting(other, 44, 5000));
  EXPECT_TRUE(package.Waiting(wrongSize, 11, 4000));

  // A filled texture is not matched again by a later pack.
  Put("campaign.tex", BuildTexturePack({{11, TexturePackPixels(5000, 9)}}), 'T');
  ASSERT_TRUE(LoadTexturePack("T:\\campaign.tex", true, package.Target()));
  // The later pack has other pixels under the same key (seed 9 instead of 1), so a second fill
  // would show.
  EXPECT_TRUE(package.Region(ha1, 5000) == a);
}

TEST_F(TexturePackTest, TableBeyondTheFirstSectorIsReadFromTheNextOnes) {
  // Entries are 20 bytes, so the tables take 2020, 2040 and 5000 bytes after the pack's header:
  // two sizes a single entry apart and one much longer.
  for (uint32_t count : {101u, 102u, 250u}) {
    SCOPED_TRACE(count);
    std::vector<TexturePackSource> sources;
    for (uint32_t i = 0; i < count; ++i) sources.push_back({1000 + i, TexturePackPixels(16 + i, i)});
    const std::vector<uint8_t> pack = BuildTexturePack(sources);
    // However long the table is, the first texture's data starts on a sector boundary.
    EXPECT_EQ(Get32(pack.data() + kTexturePackTableOffset + 8) % kTexturePackSector, 0u);
    Put("big.tex", pack, 'Z');  // the utility drive has smaller sectors
    Package package;
    const uint32_t first = package.Wait(1000, 16);
    // The last entry can be found only if the table was read to its end. For a count of 250 it has
    // id 1249 and size 265.
    const uint32_t last = package.Wait(1000 + count - 1, 16 + count - 1);
    ASSERT_EQ(LoadTexturePackFrom("Z:\\big.tex", true, package.Target()), TexturePackResult::kLoaded);
    EXPECT_TRUE(package.Region(first, 16) == sources.front().pixels);
    EXPECT_TRUE(package.Region(last, 16 + count - 1) == sources.back().pixels);
  }
}

TEST_F(TexturePackTest, VerifyOnlyReadsAndChecksButLeavesThePackageAlone) {
  std::vector<uint8_t> pack = BuildTexturePack({{1, TexturePackPixels(3000, 4)}, {2, TexturePackPixels(3000, 5)}});
  Put("main.tex", pack);
  Package package;
  const uint32_t h1 = package.Wait(1, 3000);
  const uint32_t h2 = package.Wait(2, 3000);
  // A copy of the whole block, so that a stray write outside the two regions is caught too.
  const std::vector<uint8_t> before = package.graphics;
  EXPECT_TRUE(LoadTexturePack("D:\\main.tex", false, package.Target()));
  EXPECT_TRUE(package.Waiting(h1, 1, 3000));
  EXPECT_TRUE(package.Waiting(h2, 2, 3000));
  EXPECT_TRUE(package.graphics == before);

  // The second texture is waiting, so its data is read and checked even when nothing is to be
  // filled, and one changed bit is enough to fail.
  pack[Get32(EntryAt(pack, 1) + 8) + 5] ^= 1;
  Put("main.tex", pack);
  EXPECT_EQ(LoadTexturePackFrom("D:\\main.tex", false, package.Target()), TexturePackResult::kBadData);
}

TEST_F(TexturePackTest, DamagedPacksAreRefusedAndWaitingTexturesKeepTheirPlaceholder) {
  const std::vector<uint8_t> good = BuildTexturePack({{1, TexturePackPixels(3000, 6)}, {2, TexturePackPixels(9000, 7)}});
  struct Case {
    const char* name;
    void (*damage)(std::vector<uint8_t>&);
    TexturePackResult result;
    bool firstFilled;  // the first texture went in before the damage showed
  };
  const Case cases[] = {
      {"version", [](std::vector<uint8_t>& p) { Put32(p.data(), 3); }, TexturePackResult::kBadHeader, false},
      {"count check", [](std::vector<uint8_t>& p) { p[8] ^= 1; }, TexturePackResult::kBadHeader, false},
      {"table check", [](std::vector<uint8_t>& p) { p[12] ^= 1; }, TexturePackResult::kBadTable, false},
      {"table past the end",
       [](std::vector<uint8_t>& p) {
         // 0x0CCCCCCD x 20 is 4294967300, which leaves 4 in 32 bits. A size computed that way
         // would look like a tiny table that fits the file.
         Put32(p.data() + 4, 0x0CCCCCCDu);  // n x 20 wraps 32 bits
         // Renews the count's own check, so the pack gets past the header and is refused for its
         // table.
         Put32(p.data() + 8, CrcBuffer(0, 4, p.data() + 4));
       },
       TexturePackResult::kBadTable, false},
      {"data offset",
       [](std::vector<uint8_t>& p) {
         // The offset is a multiple of 2048, so what is wrong with it is that it lies far past the
         // end of the file.
         Put32(EntryAt(p, 0) + 8, 0x7FFFF800u);
         // Without new checks the edited table would be refused as kBadTable before its entries
         // were looked at.
         SealTexturePackHeader(p);
       },
       TexturePackResult::kBadEntry, false},
      {"unaligned data offset",
       [](std::vector<uint8_t>& p) {
         Put32(EntryAt(p, 0) + 8, Get32(EntryAt(p, 0) + 8) + 4);
         SealTexturePackHeader(p);
       },
       TexturePackResult::kBadEntry, false},
      {"second texture's data", [](std::vector<uint8_t>& p) { p[Get32(EntryAt(p, 1) + 8) + 9] ^= 0x40; },
       TexturePackResult::kBadData, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> pack = good;
    c.damage(pack);
    Put("main.tex", pack);
    Package package;
    const uint32_t h1 = package.Wait(1, 3000);
    const uint32_t h2 = package.Wait(2, 9000);
    EXPECT_EQ(LoadTexturePackFrom("D:\\main.tex", true, package.Target()), c.result);
    EXPECT_EQ(package.Common(h1), c.firstFilled ? kTextureFilled : kTextureAwaitingPack);
    EXPECT_TRUE(package.Waiting(h2, 2, 9000));
    // A load that gives up early must not leave a read outstanding.
    EXPECT_EQ(platform::Files().PendingRequests(), 0u);
  }
  // Damaged content is reported through the result and does not count as a disk error.
  EXPECT_EQ(diskErrors, 0);
}

TEST_F(TexturePackTest, ATextureThatDoesNotInflateKeepsItsPlaceholderAndTheOthersLoad) {
  std::vector<uint8_t> pack = BuildTexturePack({{1, TexturePackPixels(3000, 6)}, {2, TexturePackPixels(9000, 7)}, {3, TexturePackPixels(500, 8)}});
  // The second entry's key still matches and its data pass their check, but
  // the stream inflates to fewer bytes than the entry states.
  const std::vector<uint8_t> other = BuildTexturePack({{2, TexturePackPixels(8000, 7)}});
  const uint32_t size = Get32(other.data() + kTexturePackTableOffset + 12);
  // The old end of the pack is where the added data will start. It has to be a sector boundary, as
  // an unaligned offset is refused.
  const uint32_t offset = static_cast<uint32_t>(pack.size());
  // Skips the first sector of the other pack, which holds its header and one-entry table, and
  // appends its data.
  pack.insert(pack.end(), other.begin() + kTexturePackSector, other.end());
  // Offset, size and check now describe the added stream, while the entry's key still says 9000
  // bytes against the 8000 that come out.
  Put32(EntryAt(pack, 1) + 8, offset);
  Put32(EntryAt(pack, 1) + 12, size);
  Put32(EntryAt(pack, 1) + 16, CrcBuffer(0, size, pack.data() + offset));
  SealTexturePackHeader(pack);
  Put("main.tex", pack);

  std::vector<std::string> errors;
  SetLogSink([&](LogLevel level, const char*, const std::string& text) {
    if (level == LogLevel::Error) errors.push_back(text);
  });
  Package package;
  const uint32_t h1 = package.Wait(1, 3000);
  const uint32_t h2 = package.Wait(2, 9000);
  const uint32_t h3 = package.Wait(3, 500);
  // Unlike data that fails its check, this does not fail the load: the entry is passed over and
  // the third one is still filled.
  EXPECT_EQ(LoadTexturePackFrom("D:\\main.tex", true, package.Target()), TexturePackResult::kLoaded);
  // The sink refers to the local list of errors, so it has to be removed before the test ends. For
  // that reason the check before it is one that does not leave the function.
  SetLogSink(nullptr);
  EXPECT_EQ(package.Common(h1), kTextureFilled);
  EXPECT_EQ(package.Region(h1, 3000), TexturePackPixels(3000, 6));
  EXPECT_TRUE(package.Waiting(h2, 2, 9000));
  EXPECT_EQ(package.Common(h3), kTextureFilled);
  EXPECT_EQ(package.Region(h3, 500), TexturePackPixels(500, 8));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("texture 2 does not inflate"), std::string::npos) << errors[0];
  EXPECT_EQ(diskErrors, 0);
  EXPECT_EQ(platform::Files().PendingRequests(), 0u);
}

TEST_F(TexturePackTest, RegionOutsideTheGraphicsBlockIsRefused) {
  Put("main.tex", BuildTexturePack({{5, TexturePackPixels(3000, 8)}}));
  Package package;
  const uint32_t h = package.Wait(5, 3000);
  // The block as the loader is told about it ends inside the region.
  TexturePackTarget target = package.Target();
  // The key's 8 bytes still fit, so the texture matches its entry, but only 2000 of its 3000 bytes
  // lie inside the block.
  target.graphicsSize = Get32(&package.headers[h * kTextureHeaderBytes + 4]) + 2000;
  EXPECT_EQ(LoadTexturePackFrom("D:\\main.tex", true, target), TexturePackResult::kBadEntry);
  EXPECT_TRUE(package.Waiting(h, 5, 3000));
  // A data offset so large that not even the key fits matches nothing.
  Put32(&package.headers[h * kTextureHeaderBytes + 4], static_cast<uint32_t>(package.graphics.size()) - 4);
  // 4 bytes remain at that offset and a key takes 8, so the header is passed over and the load
  // succeeds without filling it.
  EXPECT_EQ(LoadTexturePackFrom("D:\\main.tex", true, package.Target()), TexturePackResult::kLoaded);
}

TEST_F(TexturePackTest, MissingOrEmptyPackFails) {
  Package package;
  package.Wait(1, 100);
  // A pack that is not there is an ordinary result and does not raise a disk error.
  EXPECT_EQ(LoadTexturePackFrom("T:\\campaign.tex", true, package.Target()), TexturePackResult::kMissing);
  EXPECT_EQ(diskErrors, 0);
  Put("empty.tex", {});
  // A file of no bytes counts as missing, not as a bad header.
  EXPECT_EQ(LoadTexturePackFrom("D:\\empty.tex", true, package.Target()), TexturePackResult::kMissing);
  // An empty pack is a valid one.
  Put("none.tex", BuildTexturePack({}));
  EXPECT_EQ(LoadTexturePackFrom("D:\\none.tex", true, package.Target()), TexturePackResult::kLoaded);
  const std::vector<uint8_t> none = BuildTexturePack({});
  // The check of the count word, here over the four zero bytes of a count of 0.
  EXPECT_EQ(Get32(none.data() + 8), 0x38FB2284u);
  // The table's check covers no bytes for an empty pack and is 0.
  EXPECT_EQ(Get32(none.data() + 12), 0u);
}

TEST_F(TexturePackTest, ReportsEachEntryToTheLoadingScreen) {
  Put("main.tex", BuildTexturePack({{1, TexturePackPixels(10, 1)}, {2, TexturePackPixels(10, 2)}, {3, TexturePackPixels(10, 3)}, {4, TexturePackPixels(10, 4)}}));
  // No texture waits here, so this also shows that entries nobody needs still move the progress
  // on.
  Package package;
  OpenLoadingScreen(true);
  LoadingScreenUpdate(60.0f, 20.0f);  // the pack's phase: 20 to 60 percent
  ASSERT_TRUE(LoadTexturePack("D:\\main.tex", true, package.Target()));
  // The fourth entry is reported as 3 of 4, the number before it: 20 + 3/4 x 40 = 50. Counting it
  // as done would give 60.
  EXPECT_FLOAT_EQ(GetLoadingScreenStatus().overallPercent, 50.0f);  // 3/4 of the phase
}

}  // namespace
