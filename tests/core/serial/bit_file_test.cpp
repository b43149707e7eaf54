/*
 * Checks a bit stream that reads and writes disk files through a window held in memory, comparing
 * its results with the raw file bytes and with an in-memory bit buffer. The fixture gives each
 * test its own temporary directory, where plain file streams prepare, alter or read back the files
 * without going through the stream under test. The tests that write generally close or destroy the
 * stream before they inspect the file, since only then must the last window have reached the disk.
 * The cases cover the closed state, sector padding, paging between windows, reopening, refused
 * files and failed writes.
 */
#include "core/serial/bit_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// One sector, the smallest window: the rounding test shows that sizes go up to a multiple of 512.
// A small window puts a boundary at every 4096 bits, so little data is enough to force paging.
constexpr uint32_t kWindowBytes = 512;
constexpr uint32_t kWindowBits = kWindowBytes * 8;

class BitFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device random;
    // Two random numbers in the name keep test processes running at the same time out of each
    // other's directories.
    dir_ = fs::temp_directory_path() / ("bit_file_test_" + std::to_string(random()) + std::to_string(random()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code error;
    // The overload taking an error code does not throw when the removal fails, so cleanup cannot
    // fail a test.
    fs::remove_all(dir_, error);
  }
  std::string PathOf(const char* name) const { return (dir_ / name).string(); }

  static std::vector<uint8_t> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  static void WriteAll(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  // Overwrites bytes of a file behind the stream's back.
  static void Patch(const std::string& path, uint32_t offset, const std::vector<uint8_t>& bytes) {
    // Opening with both in and out keeps the existing contents, where out alone would truncate the
    // file. The file must already exist.
    std::fstream io(path, std::ios::binary | std::ios::in | std::ios::out);
    io.seekp(offset);
    io.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }

  fs::path dir_;
};

// Value written at bit `p` by the writers below: depends on the position.
uint32_t Pattern(uint32_t p) { return (p * 2654435761u) >> 7; }

}  // namespace

TEST_F(BitFileTest, ClosedStreamIsAMemoryBufferOfTheWindow) {
  CBitFile file(kWindowBytes);
  CBitBuffer memory(kWindowBytes);
  EXPECT_EQ(file.GetSize(), kWindowBits);
  EXPECT_EQ(file.GetMode(), CBitFile::kClosed);
  // Both streams run the same steps through their common base, so any difference in clamping or
  // bit order shows up. The casts give the list a single element type.
  for (CBitStream* s : {static_cast<CBitStream*>(&file), static_cast<CBitStream*>(&memory)}) {
    ASSERT_TRUE(s->SetPosition(kWindowBits - 20));
    s->WriteBits(0xABCDE, 20);
    s->WriteBits(0xFF, 8);  // dropped at the end
    EXPECT_EQ(s->GetPosition(), kWindowBits);
    EXPECT_FALSE(s->SetPosition(kWindowBits + 1));
    ASSERT_TRUE(s->SetPosition(kWindowBits - 20));
    EXPECT_EQ(s->ReadBits(20), 0xABCDEu);
  }
  EXPECT_EQ(std::vector<uint8_t>(file.Data(), file.Data() + kWindowBytes),
            std::vector<uint8_t>(memory.Data(), memory.Data() + kWindowBytes));
  // A window that is not a whole number of sectors is rounded up.
  CBitFile odd(600);
  EXPECT_EQ(odd.GetSize(), 1024u * 8u);
}

TEST_F(BitFileTest, ClosedFileIsWholeSectorsHoldingTheBits) {
  const std::string path = PathOf("thousand.bin");
  CBitFile file(kWindowBytes);
  CBitBuffer expected(125);
  ASSERT_TRUE(file.OpenForWrite(path.c_str()));
  EXPECT_EQ(file.GetSize(), 0u);
  // Fifty fields of 20 bits make 1000 bits, or 125 bytes. The size counts the bits written so far,
  // while the closed file is padded with zeros to 512 bytes.
  for (uint32_t p = 0; p < 1000; p += 20) {
    file.WriteBits(Pattern(p), 20);
    expected.WriteBits(Pattern(p), 20);
  }
  EXPECT_EQ(file.GetSize(), 1000u);
  EXPECT_TRUE(file.Close());
  EXPECT_EQ(file.GetMode(), CBitFile::kClosed);

  const std::vector<uint8_t> bytes = ReadAll(path);
  ASSERT_EQ(bytes.size(), 512u);
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 125),
            std::vector<uint8_t>(expected.Data(), expected.Data() + 125));
  for (size_t i = 125; i < bytes.size(); ++i) ASSERT_EQ(bytes[i], 0) << i;
}

TEST_F(BitFileTest, ReadingPagesWindowsAndReadsZerosPastTheEnd) {
  const std::string path = PathOf("six_hundred.bin");
  std::vector<uint8_t> bytes(600);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 1);
  WriteAll(path, bytes);

  CBitFile file(kWindowBytes);
  ASSERT_TRUE(file.OpenForRead(path.c_str()));
  EXPECT_EQ(file.GetSize(), 4800u);
  EXPECT_EQ(file.ReadBits(8), bytes[0]);

  // A field across the window boundary (byte 512) is read from two windows.
  ASSERT_TRUE(file.SetPosition(kWindowBits - 16));
  // Reading starts at bit 4080, so bytes 510 and 511 come from the first window and 512 and 513
  // from the second, with the earliest byte most significant.
  const uint32_t expected = (uint32_t{bytes[510]} << 24) | (uint32_t{bytes[511]} << 16) |
                            (uint32_t{bytes[512]} << 8) | bytes[513];
  EXPECT_EQ(file.ReadBits(32), expected);
  ASSERT_TRUE(file.SetPosition(0));
  EXPECT_EQ(file.ReadBits(16), (uint32_t{bytes[0]} << 8) | bytes[1]);  // back to the first window

  EXPECT_TRUE(file.SetPosition(4800));
  EXPECT_FALSE(file.SetPosition(4801));
  EXPECT_EQ(file.ReadBits(32), 0u);
  EXPECT_EQ(file.GetPosition(), 4832u);  // the position keeps advancing
  ASSERT_TRUE(file.SetPosition(4792));
  // Bit 4792 begins the last byte. The missing 8 bits read as zeros below it, so the byte lands in
  // the upper half of the 16-bit result.
  EXPECT_EQ(file.ReadBits(16), uint32_t{bytes[599]} << 8);
  EXPECT_TRUE(file.Close());
}

TEST_F(BitFileTest, SteppingBackTakesARecentWindowFromTheQueueAndAnOldOneFromTheFile) {
  const std::string path = PathOf("windows.bin");
  CBitFile file(kWindowBytes);
  ASSERT_TRUE(file.OpenForWrite(path.c_str()));
  const uint32_t total = 5 * kWindowBits;
  // Pattern values fit in 25 bits because of the shift by 7, so none can equal the scribbled
  // 0xEEEEEEEE.
  for (uint32_t p = 0; p < total; p += 32) file.WriteBits(Pattern(p), 32);
  EXPECT_EQ(file.GetSize(), total);

  // Scribble over windows 0 and 3 on disk behind the stream's back.
  const std::vector<uint8_t> scribble(4, 0xEE);
  Patch(path, 0, scribble);
  Patch(path, 3 * kWindowBytes, scribble);

  // Window 3 was written a moment ago: it comes back from memory.
  ASSERT_TRUE(file.SetPosition(3 * kWindowBits));
  EXPECT_EQ(file.ReadBits(32), Pattern(3 * kWindowBits));
  // Window 0 is long gone from memory: it is read from the file.
  ASSERT_TRUE(file.SetPosition(0));
  EXPECT_EQ(file.ReadBits(32), 0xEEEEEEEEu);
  ASSERT_TRUE(file.SetPosition(0));
  // Without this the final comparison would find the scribble at bit 0. Window 3 needs no repair:
  // its copy in memory has to end up in the file over the scribble.
  file.WriteBits(Pattern(0), 32);  // repair it

  // Rewrite a field inside window 1 and close there: the later windows stay.
  ASSERT_TRUE(file.SetPosition(kWindowBits + 64));
  file.WriteBits(0x12345678u, 32);
  // Stepping back and rewriting must not shrink the size to the current position, or closing here
  // could lose windows 2 to 4.
  EXPECT_EQ(file.GetSize(), total);
  EXPECT_TRUE(file.Close());

  const std::vector<uint8_t> bytes = ReadAll(path);
  ASSERT_EQ(bytes.size(), 5u * kWindowBytes);
  // The buffer wraps the vector's bytes without taking ownership. The cast only satisfies the
  // constructor, as the loop below just reads.
  CBitBuffer check(const_cast<uint8_t*>(bytes.data()), bytes.size(), false);
  for (uint32_t p = 0; p < total; p += 32) {
    const uint32_t want = p == kWindowBits + 64 ? 0x12345678u : Pattern(p);
    ASSERT_EQ(check.ReadBits(32), want) << "bit " << p;
  }
}

TEST_F(BitFileTest, ReopeningStartsAfresh) {
  const std::string first = PathOf("first.bin");
  const std::string second = PathOf("second.bin");
  CBitFile file(kWindowBytes);
  ASSERT_TRUE(file.OpenForWrite(first.c_str()));
  file.WriteBits(0xFFFFFFFFu, 32);
  ASSERT_TRUE(file.OpenForWrite(second.c_str()));  // closes the first
  EXPECT_EQ(file.GetPosition(), 0u);
  file.WriteBits(0x1, 4);
  EXPECT_TRUE(file.Close());
  EXPECT_EQ(ReadAll(first).size(), 512u);
  const std::vector<uint8_t> bytes = ReadAll(second);
  ASSERT_EQ(bytes.size(), 512u);
  // Four bits holding 1 fill the top of the byte: 0001 0000 is 0x10.
  EXPECT_EQ(bytes[0], 0x10);
  EXPECT_EQ(bytes[1], 0x00);  // nothing left over from the first file's window

  ASSERT_TRUE(file.OpenForRead(second.c_str()));
  // Reading takes its size from the file's length, so the 4 bits written come back as one full
  // sector of 4096.
  EXPECT_EQ(file.GetSize(), 4096u);
  EXPECT_EQ(file.ReadBits(4), 1u);
}

TEST_F(BitFileTest, RefusedFilesLeaveTheStreamClosed) {
  CBitFile file(kWindowBytes);
  EXPECT_FALSE(file.OpenForRead(PathOf("missing.bin").c_str()));
  EXPECT_EQ(file.GetMode(), CBitFile::kClosed);
  EXPECT_FALSE(file.OpenForRead(dir_.string().c_str()));  // a directory
  EXPECT_FALSE(file.OpenForWrite(PathOf("no/such/dir/file.bin").c_str()));
  EXPECT_FALSE(file.OpenForRead(nullptr));
  EXPECT_EQ(file.GetMode(), CBitFile::kClosed);
  // After a refused open the stream is again a memory buffer of the window's size, and closing it
  // counts as success.
  EXPECT_EQ(file.GetSize(), kWindowBits);
  EXPECT_TRUE(file.Close());
}

TEST_F(BitFileTest, FailedWritesAreReportedByClose) {
  // On Linux this device can be opened, but every write to it fails for lack of space.
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this host";
  CBitFile file(kWindowBytes);
  ASSERT_TRUE(file.OpenForWrite("/dev/full"));
  // Three windows of data exceed what one window holds, and an error met along the way must still
  // be remembered until Close.
  for (uint32_t p = 0; p < 3 * kWindowBits; p += 32) file.WriteBits(p, 32);
  EXPECT_FALSE(file.Close());
  EXPECT_EQ(file.GetMode(), CBitFile::kClosed);
}

TEST_F(BitFileTest, DestructionWritesOutAnOpenFile) {
  const std::string path = PathOf("destroyed.bin");
  {
    CBitFile file(kWindowBytes);
    ASSERT_TRUE(file.OpenForWrite(path.c_str()));
    // This writes 1025 bytes: two full sectors and one byte of a third, which is why the file has
    // three sectors and zeros follow byte 1024.
    for (uint32_t p = 0; p < 2 * kWindowBits + 8; p += 8) file.WriteBits(0xA5, 8);
  }
  const std::vector<uint8_t> bytes = ReadAll(path);
  ASSERT_EQ(bytes.size(), 3u * 512u);
  EXPECT_EQ(bytes[2 * 512], 0xA5);
  EXPECT_EQ(bytes[2 * 512 + 1], 0x00);
}
