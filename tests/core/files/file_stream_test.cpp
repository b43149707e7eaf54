/*
 * Checks how a file stream picks its source and how it reads and writes. Bare names opened for
 * reading come from mounted packages, names with a separator come from the disc, and writing goes
 * to the disc when the drive allows it. Tests put content in place through WriteHost or a mounted
 * directory, open a stream on it and compare what comes back. Binary ini content is built record
 * by record with Records. The last test leaves streams aside and checks how a package directory is
 * packed in memory.
 */
#include "core/files/file_stream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "core/files/package_chain.h"
#include "core/text/crc_string.h"
#include "platform/fs/temp_drive_fixture.h"

namespace {

// Builds binary ini records.
class Records {
 public:
  // A section record is five bytes, the tag 2 and the hash; the name itself is not stored. Tests
  // rely on that size when they set the cursor to 5 to pass it.
  Records& Section(const char* name) {
    bytes_.push_back(2);
    U32(CrcString(0, name));
    return *this;
  }
  // A key record holds the tag 3, the hash, one length byte and the name without a terminator, so
  // "Size" takes 1 + 4 + 1 + 4 = 10 bytes. The single length byte limits names to 255 characters.
  Records& Key(const char* name) {
    bytes_.push_back(3);
    U32(CrcString(0, name));
    bytes_.push_back(static_cast<char>(std::strlen(name)));
    bytes_ += name;
    return *this;
  }
  Records& Str(const char* text) {
    bytes_.push_back(4);
    bytes_.push_back(static_cast<char>(std::strlen(text)));
    bytes_ += text;
    return *this;
  }
  Records& Num(float v) {
    bytes_.push_back(5);
    uint32_t u;
    // Copies the bits of the float, since the record holds its representation and not a converted
    // integer.
    std::memcpy(&u, &v, 4);
    U32(u);
    return *this;
  }
  Records& Eol() {
    bytes_.push_back(1);
    return *this;
  }
  const std::string& Bytes() const { return bytes_; }

 private:
  void U32(uint32_t v) {
    // Low byte first, whatever the order of the host: 0x01020304 is stored as 04 03 02 01.
    for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  }
  std::string bytes_;
};

// Owns the directories that tests mount. The chain holds pointers into this object, so TearDown
// clears it before the members are destroyed.
class FileStreamTest : public TempDriveTest {
 protected:
  void TearDown() override {
    UnmountAllPackages();
    TempDriveTest::TearDown();
  }
  // A directory over strings that outlive it.
  PackageDirectory* MakeDirectory(std::vector<std::pair<const char*, std::string*>> files) {
    // A deque leaves earlier lists where they are when one is added, so directories made before
    // keep valid entry pointers.
    entries_.emplace_back();
    auto& entries = entries_.back();
    for (auto& [name, bytes] : files) {
      PackageEntry e;
      e.nameHash = CrcString(0, name);
      e.size = static_cast<uint32_t>(bytes->size());
      e.data = reinterpret_cast<uint8_t*>(bytes->data());
      entries.push_back(e);
    }
    directories_.push_back(std::make_unique<PackageDirectory>());
    directories_.back()->count = static_cast<int32_t>(entries.size());
    // Taken after the last push_back, because growth would move the entries to another block.
    directories_.back()->entries = entries.data();
    return directories_.back().get();
  }
  std::string ReadAll(CFileStream& s) {
    std::string out;
    // The character is kept as an int so that a byte of 0xFF arrives as 255 and is not mistaken
    // for the -1 that ends the data.
    for (int c; (c = s.ReadChar()) >= 0;) out.push_back(static_cast<char>(c));
    return out;
  }
  std::deque<std::vector<PackageEntry>> entries_;
  std::vector<std::unique_ptr<PackageDirectory>> directories_;
};

// The letters combine: 't' adds 0x4000 to the value of "r" and 'b' adds 0x8000, while '+' turns
// the final 1 of "w" into a 2. A null mode counts as "r".
TEST(ParseOpenMode, Flags) {
  EXPECT_EQ(ParseOpenMode("r"), 0x20u);
  EXPECT_EQ(ParseOpenMode("w"), 0x321u);
  EXPECT_EQ(ParseOpenMode("a"), 0x129u);
  EXPECT_EQ(ParseOpenMode("rb+"), 0x8022u);
  EXPECT_EQ(ParseOpenMode("w+"), 0x322u);
  EXPECT_EQ(ParseOpenMode("rt"), 0x4020u);
  EXPECT_EQ(ParseOpenMode(nullptr), 0x20u);
}

TEST_F(FileStreamTest, BareNamesComeOnlyFromMountedPackages) {
  // The same name exists on the disc, so a failed open shows that the disc was not consulted. A
  // closed stream answers reads with -1 or null, even for a null buffer of size 0.
  WriteHost('D', "ui.ini", "disc");
  CFileStream closed("ui.ini", "r");
  EXPECT_FALSE(closed.IsOpen());
  EXPECT_EQ(closed.ReadChar(), -1);
  EXPECT_EQ(closed.ReadLine(nullptr, 0), nullptr);

  std::string first = "first", second = "second", given = "given";
  // The names differ in case from the one opened below, and still match because the lookup goes by
  // a hash that ignores case.
  PackageDirectory* a = MakeDirectory({{"UI.ini", &first}, {"gone.ini", &given}});
  PackageDirectory* b = MakeDirectory({{"ui.ini", &second}});
  MountPackage(a);
  MountPackage(b);
  CFileStream s("ui.INI", "r");
  ASSERT_TRUE(s.IsOpen());
  EXPECT_EQ(ReadAll(s), "first");  // the directory mounted first wins

  ForgetPackageEntry(a, CrcString(0, "gone.ini"));
  EXPECT_FALSE(CFileStream("gone.ini", "r").IsOpen());
  EXPECT_FALSE(CFileStream("", "r").IsOpen());
  EXPECT_FALSE(CFileStream(nullptr, "r").IsOpen());
  // A hash alone can be opened for reading but not for writing.
  EXPECT_FALSE(CFileStream(CrcString(0, "ui.ini"), "w").IsOpen());
  EXPECT_TRUE(CFileStream(CrcString(0, "ui.ini"), "rb").IsOpen());

  // With the first directory gone, the file of the same name in the second one comes into view.
  UnmountPackage(a);
  CFileStream after("ui.ini", "r");
  EXPECT_EQ(ReadAll(after), "second");
}

TEST_F(FileStreamTest, DiskNamesMapToTheDisc) {
  WriteHost('D', "ui.ini", "root");
  WriteHost('D', "data/ui.ini", "data-ui");
  WriteHost('D', "data/x.ini", "data-x");
  WriteHost('D', "x.ini", "x");
  // A null second member means that the open must fail. Parent steps at the very start are
  // dropped, so "..\data\x.ini" opens data/x.ini, but a path that climbs above the root further on
  // is refused, as is an unknown drive.
  const std::pair<const char*, const char*> cases[] = {
      {"D:\\ui.ini", "root"},   {"data\\ui.ini", "data-ui"}, {"..\\data\\x.ini", "data-x"},
      {"d:\\x.ini", "x"},       {"./data/UI.INI", "data-ui"}, {"D:/\\.x.ini", "x"},
      {"Z:\\x.ini", nullptr},   {"data\\..\\..\\x.ini", nullptr},
  };
  for (const auto& [name, expected] : cases) {
    CFileStream s(name, "r");
    EXPECT_EQ(s.IsOpen(), expected != nullptr) << name;
    if (expected) {
      EXPECT_EQ(ReadAll(s), expected) << name;
    }
  }
  // Without a separator, reading looks only in the packages.
  EXPECT_FALSE(CFileStream("D:x.ini", "r").IsOpen());
}

TEST_F(FileStreamTest, WritingGoesToTheDiscWhenItIsWritable) {
  EXPECT_FALSE(CFileStream("D:x.ini", "w").IsOpen());  // the disc is read-only
  platform::Drives().SetReadOnly('D', false);
  {
    CFileStream w("D:x.ini", "w");
    ASSERT_TRUE(w.IsOpen());
    // The result counts the characters written: a, =, 1 and the newline make 4.
    EXPECT_EQ(w.Printf("a=%d\n", 1), 4);
    const std::string longText(2000, 'L');
    EXPECT_EQ(w.Printf("%s", longText.c_str()), 2000);
    EXPECT_EQ(w.WriteChar('!'), '!');
  }
  EXPECT_EQ(ReadHost('D', "x.ini"), "a=1\n" + std::string(2000, 'L') + "!");
  {
    CFileStream a("x.ini", "at");  // append in text mode
    ASSERT_TRUE(a.IsOpen());
    // Text mode stores the newline as two bytes, but the result counts the two that were passed
    // in. The new text starts at 4 + 2000 + 1 = 2005.
    EXPECT_EQ(a.Write("b\n", 1, 2), 2u);
  }
  EXPECT_EQ(ReadHost('D', "x.ini").substr(2005), "b\r\n");

  // "rb+" reads and writes on the disc and is not loaded whole.
  CFileStream rw("x.ini", "rb+");
  ASSERT_TRUE(rw.IsOpen());
  EXPECT_EQ(rw.LoadedSize(), 0u);
  EXPECT_EQ(rw.ReadChar(), 'a');
  EXPECT_EQ(rw.UngetChar('a'), 'a');
  // Pushing back the one character read returns the position to the start.
  EXPECT_EQ(rw.Tell(), 0);
}

TEST_F(FileStreamTest, LoadedFilesAndTheirForm) {
  WriteHost('D', "text.ini", "[Sec]\n");
  // The literal is split because a hex escape takes in every hex digit after it, and a to d are
  // hex digits. The leading byte 2 is a record tag and makes the stream binary, unlike the '[' of
  // text.ini.
  WriteHost('D', "bin.ini", std::string("\x02", 1) + "abcd");
  WriteHost('D', "empty.ini", "");
  WriteHost('D', "high.bin", "\xFF\x01");
  CFileStream text("D:\\text.ini", "r");
  EXPECT_FALSE(text.IsBinaryForm());
  EXPECT_EQ(text.LoadedSize(), 6u);
  CFileStream bin("D:\\bin.ini", "r");
  EXPECT_TRUE(bin.IsBinaryForm());
  // An empty file opens successfully and is at its end from the start, which sets it apart from a
  // missing one.
  CFileStream empty("D:\\empty.ini", "r");
  EXPECT_TRUE(empty.IsOpen());
  EXPECT_EQ(empty.LoadedSize(), 0u);
  EXPECT_EQ(empty.ReadChar(), -1);
  EXPECT_TRUE(empty.IsEOF());
  CFileStream high("D:\\high.bin", "rb");
  EXPECT_EQ(high.ReadChar(), 255);
  EXPECT_EQ(high.ReadChar(), 1);
  EXPECT_EQ(high.ReadChar(), -1);
  // Stepping back also works after the end was reached.
  EXPECT_EQ(high.UngetChar(1), 1);
  EXPECT_EQ(high.GetSize(), 2u);
  EXPECT_EQ(high.SeekEnd(2), 0);
  EXPECT_EQ(high.SeekCur(-5), 0);  // a reader never leaves its data
}

// A buffer of 8 takes seven characters and a terminator, so the ten letters arrive as "abcdefg"
// and "hij", without the newline. A buffer of 1 has room for the terminator alone and uses up no
// data.
TEST_F(FileStreamTest, ReadLineBoundsAndEnd) {
  std::string bytes = "abcdefghij\nlast";
  MountPackage(MakeDirectory({{"lines.txt", &bytes}}));
  CFileStream s("lines.txt", "r");
  char buf[16];
  ASSERT_NE(s.ReadLine(buf, 8), nullptr);
  EXPECT_STREQ(buf, "abcdefg");
  ASSERT_NE(s.ReadLine(buf, 8), nullptr);
  EXPECT_STREQ(buf, "hij");
  EXPECT_EQ(s.ReadLine(buf, 1), buf);
  EXPECT_STREQ(buf, "");
  // The last line has no newline, so the call returns null although the buffer has been filled.
  // Callers must look at the buffer too if that line matters.
  EXPECT_EQ(s.ReadLine(buf, sizeof buf), nullptr);
  EXPECT_STREQ(buf, "last");
}

// The same file read in both modes: text mode drops the carriage return, binary mode leaves it at
// the end of the line.
TEST_F(FileStreamTest, TextModeDropsCarriageReturns) {
  WriteHost('D', "crlf.txt", "one\r\ntwo\r\n");
  char buf[16];
  CFileStream text("D:\\crlf.txt", "rt");
  ASSERT_NE(text.ReadLine(buf, sizeof buf), nullptr);
  EXPECT_STREQ(buf, "one");
  CFileStream raw("D:\\crlf.txt", "rb");
  ASSERT_NE(raw.ReadLine(buf, sizeof buf), nullptr);
  EXPECT_STREQ(buf, "one\r");
}

TEST_F(FileStreamTest, BinaryFormReadsRecords) {
  Records r;
  r.Section("Cursor").Key("Size").Num(1.0f).Num(2.0f).Eol().Key("Name").Str("hello").Eol();
  WriteHost('D', "ui.bin", r.Bytes());
  CFileStream s("D:\\ui.bin", "r");
  ASSERT_TRUE(s.IsBinaryForm());
  char line[64];
  EXPECT_EQ(s.ReadLine(line, sizeof line), nullptr);  // a section record is no line
  // Passes the section record of 1 + 4 bytes and lands on the first key.
  s.SetRecordCursor(5);
  ASSERT_NE(s.ReadLine(line, sizeof line), nullptr);
  EXPECT_STREQ(line, "Size = 1.000000 2.000000\n");
  // The rendered line is cut like any other: "Name = " is seven characters plus the terminator.
  ASSERT_NE(s.ReadLine(line, 8), nullptr);
  EXPECT_STREQ(line, "Name = ");

  s.SetRecordCursor(5);
  char key[8];
  float a = 0, b = 0;
  // Scanf runs over the records as if they were the rendered text, and counts the key along with
  // the two numbers.
  EXPECT_EQ(s.Scanf("%7s = %f %f\n", key, &a, &b), 3);
  EXPECT_STREQ(key, "Size");
  EXPECT_EQ(a, 1.0f);
  EXPECT_EQ(b, 2.0f);
  char text[4];
  EXPECT_EQ(s.Scanf("%7s = \"%3[^\"]\"", key, text), 2);  // the end-of-line record is passed
  EXPECT_STREQ(text, "hel");
  EXPECT_EQ(s.Scanf("%7s = %f", key, &a), 0);  // no key left
  EXPECT_STREQ(key, "");
}

// The key claims 0x40 = 64 name bytes and two follow, so the record counts as the end of the data
// and nothing beyond the buffer is read.
TEST_F(FileStreamTest, TruncatedRecordsReadAsTheEnd) {
  std::string bytes = std::string("\x03\x01\x02\x03\x04\x40", 6) + "ab";  // name of 64 claimed
  WriteHost('D', "bad.bin", bytes);
  CFileStream s("D:\\bad.bin", "r");
  ASSERT_TRUE(s.IsBinaryForm());
  uint32_t length = 0;
  EXPECT_EQ(s.RecordAt(0, &length), kIniEndOfData);
  char line[16];
  EXPECT_EQ(s.ReadLine(line, sizeof line), nullptr);
}

TEST_F(FileStreamTest, ScanfFollowsTheCRules) {
  std::string bytes = " 42 -0x1F 017 3.5e2 word xyz! 1e+ 9";
  MountPackage(MakeDirectory({{"scan.txt", &bytes}}));
  CFileStream s("scan.txt", "r");
  int d = 0, x = 0, o = 0, n = 0;
  float f = 0;
  char word[8], set[8], c = 0;
  // Seven conversions are counted, as %n does not add to the result. %i takes its base from the
  // prefix, so 017 is 15. The consumed lengths are 3 + 6 + 4 + 6 + 5 + 4 + 1 = 29, which is what n
  // receives.
  EXPECT_EQ(s.Scanf("%d %i %i %f %7s %[a-z]%c%n", &d, &x, &o, &f, word, set, &c, &n), 7);
  EXPECT_EQ(d, 42);
  EXPECT_EQ(x, -31);
  EXPECT_EQ(o, 15);
  EXPECT_EQ(f, 350.0f);
  EXPECT_STREQ(word, "word");
  EXPECT_STREQ(set, "xyz");
  EXPECT_EQ(c, '!');
  EXPECT_EQ(n, 29);
  EXPECT_EQ(s.Scanf("%f", &f), 0);  // an exponent without digits is no number
  EXPECT_EQ(f, 350.0f);

  std::string more = "12345 inf";
  MountPackage(MakeDirectory({{"more.txt", &more}}));
  CFileStream m("more.txt", "r");
  int a = 0, b = 0;
  // The digits are shared out as 12, a skipped 3, and 45; the suppressed field is not counted.
  EXPECT_EQ(m.Scanf("%2d%*1d%d", &a, &b), 2);
  EXPECT_EQ(a, 12);
  EXPECT_EQ(b, 45);
  EXPECT_EQ(m.Scanf("%f", &f), 0);  // infinity is not read
  EXPECT_EQ(m.Scanf("%*s%d", &a), -1);  // the data ends first
}

TEST(PackageDirectoryCompact, RemovesGivenUpEntriesAndPacksTo16Bytes) {
  alignas(16) uint8_t block[256] = {};
  // Every byte holds its own offset, so after a move its value tells where it came from.
  for (int i = 0; i < 256; ++i) block[i] = static_cast<uint8_t>(i);
  PackageEntry entries[4] = {
      {1, 5, block + 0}, {0, 16, block + 16}, {2, 20, block + 32}, {3, 3, block + 64}};
  PackageDirectory dir{4, entries};
  // Sizes are rounded up to 16: the 5 bytes at 0 take 16, so the entry at 32 moves to 16; its 20
  // bytes take 32, so the last one moves to 48 and the end is 64. The entry with hash 0 is
  // dropped. The move from 32 to 16 overlaps itself, since 20 bytes are copied over a distance of
  // 16.
  uint8_t* end = PackageDirectoryCompact(&dir);
  ASSERT_EQ(dir.count, 3);
  EXPECT_EQ(entries[0].data, block);
  EXPECT_EQ(entries[1].nameHash, 2u);
  EXPECT_EQ(entries[1].data, block + 16);
  EXPECT_EQ(entries[1].data[0], 32);
  EXPECT_EQ(entries[1].data[19], 51);
  EXPECT_EQ(entries[2].data, block + 48);
  EXPECT_EQ(entries[2].data[2], 66);
  EXPECT_EQ(end, block + 64);
  EXPECT_EQ(FindPackageEntry(&dir, 0), nullptr);

  // Files out of order are left in place rather than overwritten.
  PackageEntry swapped[2] = {{1, 16, block + 64}, {2, 16, block + 0}};
  PackageDirectory bad{2, swapped};
  // The first file ends at 64 + 16 = 80, and that is the end returned.
  EXPECT_EQ(PackageDirectoryCompact(&bad), block + 80);
  EXPECT_EQ(swapped[1].data, block + 0);
  // A negative count is treated as an empty directory.
  PackageDirectory negative{-3, entries};
  EXPECT_EQ(FindPackageEntry(&negative, 1), nullptr);
}

}  // namespace
