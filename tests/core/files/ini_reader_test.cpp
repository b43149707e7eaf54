/*
 * Checks how values are looked up in ini files by section and key, in text and in binary form.
 * Each test mounts or writes a small file, opens a stream on it and reads values with a scanf-like
 * format. Results follow scanf: the number of values read, 0 when the key or its value does not
 * match, and -1 when the data ends first. Output variables are preset, so a failed read can be
 * shown to leave them alone. The two forms share the calls but search differently, and the binary
 * search depends on where the previous read left the record cursor.
 */
#include "core/files/ini_reader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <memory>
#include <string>

#include "core/files/package_chain.h"
#include "core/text/crc_string.h"
#include "platform/fs/temp_drive_fixture.h"

namespace {

class IniReaderTest : public TempDriveTest {
 protected:
  // The chain refers to members of this fixture, so it is emptied before they are destroyed.
  void TearDown() override {
    UnmountAllPackages();
    TempDriveTest::TearDown();
  }
  // Mounts `text` as the packaged file "test.ini" and opens it.
  std::unique_ptr<CFileStream> Packaged(const std::string& text) {
    // entry_ and directory_ are reused by every call, so the old directory has to leave the chain
    // before they are overwritten.
    UnmountAllPackages();
    // Stored first, because the entry points at these characters. A deque keeps earlier texts in
    // place while tests go on adding.
    texts_.push_back(text);
    entry_ = PackageEntry{CrcString(0, "test.ini"), static_cast<uint32_t>(texts_.back().size()),
                          reinterpret_cast<uint8_t*>(texts_.back().data())};
    directory_ = PackageDirectory{1, &entry_};
    MountPackage(&directory_);
    return std::make_unique<CFileStream>("test.ini", "r");
  }
  std::deque<std::string> texts_;
  PackageEntry entry_;
  PackageDirectory directory_;
};

TEST_F(IniReaderTest, KeySpellings) {
  // Case, blanks, tabs, line ends and even a line break between '=' and the value make no
  // difference.
  const char* files[] = {"[Cursor]\nSize=1.5\n", "[Cursor]\nSize = 1.5\n", "[cursor]\r\nsize\t=\t1.5\r\n",
                         "[CURSOR]\n\n   Size   =\n 1.5 \n"};
  for (const char* text : files) {
    auto s = Packaged(text);
    float size = 9.0f;
    EXPECT_EQ(IniReadValue(*s, "[Cursor]", "Size", " = %f", &size), 1) << text;
    EXPECT_EQ(size, 1.5f) << text;
  }
  // These must fail: a longer key that starts with the name, blanks inside the brackets, another
  // section, and a key placed before its section.
  const char* misses[] = {"[Cursor]\nSizeX = 2\n", "[ Cursor ]\nSize = 2\n", "[Other]\nSize = 2\n",
                          "Size = 2\n[Cursor]"};
  for (const char* text : misses) {
    auto s = Packaged(text);
    float size = 9.0f;
    EXPECT_EQ(IniReadValue(*s, "[Cursor]", "Size", " = %f", &size), 0) << text;
    EXPECT_EQ(size, 9.0f) << text;
  }
}

// A section only marks where the key search starts; later headers do not stop it.
TEST_F(IniReaderTest, KeysAreSearchedPastTheirSection) {
  auto s = Packaged("[HUD]\nAlpha = 1\n[Radar]\nBeta = 2\n[Compass]\nAlpha = 3\nGamma = 4\n");
  int v = 0;
  EXPECT_EQ(IniReadValue(*s, "[Radar]", "Gamma", " = %d", &v), 1);
  EXPECT_EQ(v, 4);  // found in a later section
  EXPECT_EQ(IniReadValue(*s, "[Radar]", "Alpha", " = %d", &v), 1);
  EXPECT_EQ(v, 3);  // the first occurrence after the section
  v = -1;
  EXPECT_EQ(IniReadValue(*s, "[Compass]", "Beta", " = %d", &v), 0);  // never in an earlier one
  EXPECT_EQ(v, -1);
}

// The search settles on the word inside the comment. There " = %f" meets "of", the read ends with
// 0, and the real key on the next line is not tried.
TEST_F(IniReaderTest, KeyNameInACommentIsFoundFirstAndFails) {
  auto s = Packaged("[Cursor]\n; Size of the cursor\nSize = 4.0\n");
  float size = 2.0f;
  EXPECT_EQ(IniReadValue(*s, "[Cursor]", "Size", " = %f", &size), 0);
  EXPECT_EQ(size, 2.0f);
}

TEST_F(IniReaderTest, ListsStopAtTheFirstMismatch) {
  auto s = Packaged("[Text]\nFgColor = 10, 20, 30, 40\nBgColor = 10 ,20\nLast =");
  int c[4] = {-1, -1, -1, -1};
  EXPECT_EQ(IniReadValue(*s, "[Text]", "FgColor", " = %d, %d, %d, %d", &c[0], &c[1], &c[2], &c[3]), 4);
  EXPECT_EQ(c[3], 40);
  int d[2] = {-1, -1};
  // The comma in the format must directly follow the number. The blank in "10 ,20" stops the read
  // after one value.
  EXPECT_EQ(IniReadValue(*s, "[Text]", "BgColor", " = %d, %d", &d[0], &d[1]), 1);
  EXPECT_EQ(d[0], 10);
  EXPECT_EQ(d[1], -1);
  EXPECT_EQ(IniReadValue(*s, "[Text]", "Last", " = %d", &d[1]), -1);  // the data ends first
}

TEST_F(IniReaderTest, ClosedStreamsAndOverlongTokens) {
  CFileStream closed("missing.ini", "r");
  int v = 5;
  EXPECT_EQ(IniReadValue(closed, "[AI]", "Speed", " = %d", &v), 0);
  EXPECT_FALSE(IniFindToken(closed, "[AI]"));
  EXPECT_EQ(v, 5);

  const std::string longToken(2000, 'k');
  auto s = Packaged("[AI]\n" + longToken + " = 1\nSpeed = 7\n");
  EXPECT_EQ(IniReadValue(*s, "[AI]", "Speed", " = %d", &v), 1);
  EXPECT_EQ(v, 7);
  // A token of 2000 characters is passed over while searching for Speed, but cannot itself be
  // found.
  EXPECT_EQ(IniReadValue(*s, "[AI]", longToken.c_str(), " = %d", &v), 0);
  // IniReadNext answers -1 for a missing key, where IniReadValue answers 0.
  EXPECT_EQ(IniReadNext(*s, "Nothing", " = %d", &v), -1);
}

// Binary form: sections and keys are records carrying name hashes.
std::string BinaryIni() {
  // The records lie end to end. The HUD section takes 5 bytes, the Alpha key 1 + 4 + 1 + 5 = 11
  // and its number 5, so the cursor stands at 21 after that value; the cursor check in the test
  // relies on this.
  std::string b;
  auto u32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  auto section = [&](const char* name) {
    b.push_back(2);
    u32(CrcString(0, name));
  };
  auto key = [&](const char* name) {
    b.push_back(3);
    u32(CrcString(0, name));
    b.push_back(static_cast<char>(std::strlen(name)));
    b += name;
  };
  auto num = [&](float f) {
    b.push_back(5);
    uint32_t u;
    std::memcpy(&u, &f, 4);
    u32(u);
  };
  section("HUD");
  key("Alpha");
  num(1.0f);
  b.push_back(1);
  section("Radar");
  key("Scale");
  num(2.5f);
  num(3.5f);
  b.push_back(1);
  key("Label");
  b.push_back(4);
  b.push_back(3);
  b += "abc";
  b.push_back(1);
  section("Compass");
  key("Gamma");
  num(4.0f);
  b.push_back(1);
  return b;
}

TEST_F(IniReaderTest, BinaryFormLooksUpRecordsByHash) {
  WriteHost('D', "tuning.bin", BinaryIni());
  CFileStream s("D:\\tuning.bin", "r");
  ASSERT_TRUE(s.IsBinaryForm());
  float a = 0, b = 0;
  // Brackets and case do not matter, as the stored hash is that of the bare name. The comma in the
  // format matches although the records hold none.
  EXPECT_EQ(IniReadValue(s, "[radar]", "SCALE", " = %f, %f", &a, &b), 2);
  EXPECT_EQ(a, 2.5f);
  EXPECT_EQ(b, 3.5f);
  char label[8] = {};
  EXPECT_EQ(IniReadValue(s, "[Radar]", "Label", " = \"%7[^\"]\"", label), 1);
  EXPECT_STREQ(label, "abc");
  EXPECT_EQ(IniReadValue(s, "[Radar]", "Gamma", " = %f", &a), 1);  // a later section
  EXPECT_EQ(a, 4.0f);
  // The record cursor stays after the last read, so the section search wraps
  // round to "[Radar]" and the key search passes the end and wraps round to
  // the "Alpha" of the earlier "[HUD]".
  a = -1.0f;
  EXPECT_EQ(IniReadValue(s, "[Radar]", "Alpha", " = %f", &a), 1);
  EXPECT_EQ(a, 1.0f);
  EXPECT_EQ(s.RecordCursor(), 21u);  // after the "Alpha" key and its value
  int i = -1;
  EXPECT_EQ(IniReadValue(s, "[HUD]", "Alpha", " = %d", &i), 0);  // integers have no record
  EXPECT_EQ(i, -1);
  EXPECT_EQ(IniReadValue(s, "[Missing]", "Alpha", " = %f", &a), 0);

  // The plain search wraps around once from the record cursor.
  s.SetRecordCursor(static_cast<uint32_t>(BinaryIni().size()));
  EXPECT_TRUE(IniFindToken(s, "[HUD]"));
  EXPECT_FALSE(IniFindToken(s, "Nothing"));
}

}  // namespace
