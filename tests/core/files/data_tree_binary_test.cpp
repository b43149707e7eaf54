/*
 * Checks how a PTree is written to and read from its binary and text forms. Trees are parsed from
 * short texts or built by calls, saved to the test drive and compared byte by byte or loaded
 * again. The binary form keeps a hash in place of each scope name, so reloaded scopes can be found
 * by name but cannot tell it. Hand-made byte strings then show how the loader treats foreign
 * versions, data that ends early and nesting that goes too deep.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/files/data_tree.h"
#include "core/files/data_tree_test_support.h"
#include "core/text/crc_string.h"
#include "platform/fs/temp_drive_fixture.h"

namespace {

// Lowest byte first whatever the machine's own order: 0x3F000000 becomes 00 00 00 3F.
std::string U32(uint32_t v) {
  return std::string{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                     static_cast<char>(v >> 24)};
}

// The 4 letters, the 4-byte version and 32 zero bytes make a header of 40 bytes, a length that the
// offsets and the short-file test below depend on.
std::string Header(uint32_t version = 1) { return "LALA" + U32(version) + std::string(32, '\0'); }

// Passes the length explicitly, since the data holds zero bytes. The name bin.pt shows up again in
// the error texts.
bool LoadBytes(CPTree& tree, const std::string& bytes) {
  return tree.LoadFromMemory("bin.pt", reinterpret_cast<const uint8_t*>(bytes.data()),
                             static_cast<uint32_t>(bytes.size()));
}

class DataTreeFiles : public TempDriveTest {
 protected:
  // The base fixture has to set up its drives first; then D is made writable so that the savers
  // can create files there.
  void SetUp() override {
    TempDriveTest::SetUp();
    platform::Drives().SetReadOnly('D', false);
  }
};

TEST_F(DataTreeFiles, BinaryFormIsExact) {
  LoggedTree t;
  t.Parse("Sky() { fog(0.5, 2); }");
  ASSERT_TRUE(t.tree.SaveBinary("sky.bin"));
  // After the header comes the number of root scopes. A scope is its name hash, a one-byte
  // argument count, the arguments with a type byte before each, and a 4-byte child count followed
  // by the children. Type 2 is a float, 0x3F000000 being 0.5, and type 1 an integer. That gives 40
  // + 4 + 9 + 4 + 19 - 4 = 72 bytes, where 4 + 1 + 4 are sky's and 4 + 1 + 5 + 5 + 4 are fog's.
  const std::string expected = Header() + U32(1) + U32(CrcString(0, "sky")) + '\0' + U32(1) +
                               U32(CrcString(0, "fog")) + '\x02' + '\x02' + U32(0x3F000000) + '\x01' + U32(2) +
                               U32(0);
  EXPECT_EQ(CrcString(0, "sky"), 0x417DA525u);
  EXPECT_EQ(expected.size(), 72u);
  EXPECT_EQ(ReadHost('D', "sky.bin"), expected);

  LoggedTree text;
  text.Parse("t('abc');");
  ASSERT_TRUE(text.tree.SaveBinary("abc.bin"));
  // Skips the header, the root count, the hash and the argument count, 49 bytes in all. A text is
  // type 0, a 16-bit length and its characters without a terminator. The literal is split because
  // \x00abc would be read as one long hex escape, and the size 6 keeps the zero bytes.
  EXPECT_EQ(ReadHost('D', "abc.bin").substr(40 + 4 + 4 + 1), std::string("\x00\x03\x00" "abc", 6) + U32(0));
}

TEST_F(DataTreeFiles, BinaryRoundTripKeepsHashesAndArguments) {
  LoggedTree t;
  t.Parse("Sky(-3, 'clouds') { fog(0.5, 2); } Sun(1.25);");
  ASSERT_TRUE(t.tree.SaveBinary("round.bin"));

  CPTree back;
  ASSERT_TRUE(back.Load("D:\\round.bin"));
  // Found by hash regardless of case, though the name itself did not survive the round trip.
  CPTreeScope* sky = back.FindScope(back.Root(), "SKY", true);
  ASSERT_NE(sky, nullptr);
  EXPECT_STREQ(sky->GetName(), "[Unavailable]");
  // Each getter call moves on to the scope's next argument, so the order of these calls has to
  // follow the order in the source text.
  EXPECT_EQ(back.GetIntegerAtom(sky), -3);
  EXPECT_STREQ(back.GetStringAtom(sky), "clouds");
  CPTreeScope* fog = back.FindScope(sky, "fog", true);
  ASSERT_NE(fog, nullptr);
  EXPECT_EQ(back.GetFloatAtom(fog), 0.5f);
  EXPECT_EQ(back.GetIntegerAtom(fog), 2);
  EXPECT_EQ(back.GetFloatAtom(back.FindScope(back.Root(), "Sun", true)), 1.25f);
  EXPECT_EQ(back.Root()->Members().Count(), 2);
}

TEST_F(DataTreeFiles, TreesWithVariablesAreRefusedByTheBinaryWriter) {
  // A variable anywhere in the tree refuses the whole file, naming it, before
  // the file is opened.
  const char* trees[][2] = {{"weather = 2; Sky() { fog(1); }", "weather"},
                            {"Sky() { fog(1); } weather = 2;", "weather"},
                            {"Sky() { fog(1) { density = 0.5; } }", "density"}};
  for (const auto& tree : trees) {
    LoggedTree t;
    t.Parse(tree[0]);
    WriteHost('D', "vars.bin", "old");
    EXPECT_FALSE(t.tree.SaveBinary("vars.bin")) << tree[0];
    EXPECT_EQ(ReadHost('D', "vars.bin"), "old") << tree[0];
    EXPECT_EQ(std::string(t.tree.LastError()), std::string("Variable '") + tree[1] + "' has no binary form");
  }
}

TEST_F(DataTreeFiles, TextRoundTripAndLayout) {
  LoggedTree t;
  t.Parse("a = 1; long = 2.5; Sky(1, 'x') { fog(2); name = 'n'; } Sun(); Moon();");
  ASSERT_TRUE(t.tree.SaveText("out.txt"));
  const std::string text = ReadHost('D', "out.txt");
  const std::string banner = std::string(74, '/') + "\r\n//\r\n//";
  EXPECT_EQ(text.substr(0, banner.size()), banner);
  // Variable names are padded to the longest in their group, so a gets four spaces to line up with
  // long. Floats are written with six decimals.
  EXPECT_NE(text.find("\r\n// Configuration File\r\n//\r\n\r\na    = 1;\r\nlong = 2.500000;\r\n"), std::string::npos);
  // A scope with a body is set off by blank lines, while the ones without a body follow each other
  // directly. Single quotes in the source come back as double quotes.
  EXPECT_NE(text.find("\r\n\r\nSky(1, \"x\")\r\n{\r\n  fog(2);\r\n  name = \"n\";\r\n}\r\n\r\nSun();\r\nMoon();\r\n"),
            std::string::npos)
      << text;

  LoggedTree back;
  ASSERT_TRUE(back.tree.Load("D:\\out.txt"));
  // The streamed message is evaluated only if the check fails, that is when the list has an
  // element 0.
  EXPECT_TRUE(back.log.messages.empty()) << back.log.messages[0];
  EXPECT_EQ(back.Variable("a")->GetInteger(), 1);
  EXPECT_EQ(back.Variable("long")->GetFloat(), 2.5f);
  CPTreeScope* sky = back.tree.FindScope(back.Root(), "Sky", true);
  ASSERT_NE(sky, nullptr);
  EXPECT_EQ(back.tree.GetIntegerAtom(sky), 1);
  EXPECT_STREQ(back.tree.GetStringAtom(sky), "x");
  EXPECT_STREQ(back.tree.GetStringVariable(sky, "name", nullptr), "n");
  EXPECT_EQ(back.tree.GetIntegerAtom(back.tree.FindScope(sky, "fog", true)), 2);
  EXPECT_NE(back.tree.FindScope(back.Root(), "Moon", true), nullptr);
}

TEST_F(DataTreeFiles, WritersReportWhatTheyCannotWrite) {
  CPTree many;
  CPTreeScope* s = many.CreateChildScope(many.Root(), "Many", 0);
  // One more than the single count byte can express, whose largest value is 255.
  for (int i = 0; i < 256; ++i) many.AddIntegerArgument(s, i);
  WriteHost('D', "keep.bin", "old");
  EXPECT_FALSE(many.SaveBinary("keep.bin"));
  EXPECT_EQ(ReadHost('D', "keep.bin"), "old");  // refused before the file is touched
  EXPECT_STREQ(many.LastError(), "Scope 'Many' has more than 255 arguments");

  CPTree longText;
  // A text length has 16 bits: 65536 characters do not fit, while the 65535 tried next are the
  // longest that do.
  longText.AddStringArgument(longText.CreateChildScope(longText.Root(), "T", 0), std::string(65536, 'x').c_str());
  EXPECT_FALSE(longText.SaveBinary("long.bin"));
  // Removes the oversized scope, which would otherwise make the second save fail as well.
  longText.Reset();
  longText.AddStringArgument(longText.CreateChildScope(longText.Root(), "T", 0), std::string(65535, 'x').c_str());
  EXPECT_TRUE(longText.SaveBinary("long.bin"));
  CPTree back;
  ASSERT_TRUE(back.Load("D:\\long.bin"));
  EXPECT_EQ(std::strlen(back.GetStringAtom(back.FindScope(back.Root(), "T", true))), 65535u);

  CPTree tree;
  tree.CreateChildScope(tree.Root(), "S", 0);
  platform::Drives().SetReadOnly('D', true);
  EXPECT_FALSE(tree.SaveBinary("blocked.bin"));
  EXPECT_FALSE(tree.SaveText("blocked.txt"));
}

TEST(DataTreeBinary, HeaderSelectsTheForm) {
  CPTree v2;
  EXPECT_FALSE(LoadBytes(v2, Header(2) + U32(0)));
  EXPECT_STREQ(v2.LastError(), "Unsupported binary PTree type 'bin.pt'");

  // Shorter than a header: read as text.
  LoggedTree shortFile;
  // One byte short of the 40-byte header. The leading letters don't matter then: the load
  // succeeds, but the text parser logs complaints and creates no scope.
  const std::string bytes = Header().substr(0, 39);
  EXPECT_TRUE(shortFile.tree.LoadFromMemory("short", reinterpret_cast<const uint8_t*>(bytes.data()), 39));
  EXPECT_FALSE(shortFile.log.messages.empty());
  EXPECT_EQ(shortFile.Root()->ChildScopeCount(), 0);
}

TEST(DataTreeBinary, DataShorterThanItsCountsFailTheLoad) {
  const std::string sky = U32(CrcString(0, "sky"));
  // Each body announces more than it holds. The text case, for instance, claims 0x00FF = 255
  // characters with only 6 bytes left, and the cut integer has 2 of its 4 bytes. Such counts must
  // be checked against the remaining data before they are used.
  struct Case {
    const char* what;
    std::string body;
  } cases[] = {
      {"no root count", ""},
      {"a root count far beyond the data", U32(0xFFFFFFFFu) + U32(7) + '\0' + U32(0)},
      {"a child count beyond the data", U32(2) + sky + '\0' + U32(0)},
      {"a cut name hash", U32(1) + std::string("\x01\x02", 2)},
      {"an argument count beyond the data", U32(1) + sky + '\x03' + '\x01' + U32(4)},
      {"a cut integer", U32(1) + sky + '\x01' + '\x01' + std::string("\x01\x02", 2)},
      {"a text length beyond the data", U32(1) + sky + '\x01' + '\x00' +
                                            std::string("\xFF\x00"
                                                        "ab",
                                                        4) +
                                            U32(0)},
      {"no child count after the arguments", U32(1) + sky + '\x01' + '\x02' + U32(0x3F000000)},
  };
  for (const Case& c : cases) {
    CPTree tree;
    EXPECT_FALSE(LoadBytes(tree, Header() + c.body)) << c.what;
    EXPECT_STREQ(tree.LastError(), "Binary PTree 'bin.pt' ends before the data its counts announce")
        << c.what;
  }

  // Whole data read as before; an unknown argument code is an empty value.
  CPTree whole;
  // One scope with the hash 5 and two arguments. Code 9 is unknown and takes up no further bytes,
  // so the text argument right behind it is still read correctly.
  ASSERT_TRUE(LoadBytes(whole, Header() + U32(1) + U32(5) + '\x02' + '\x09' + '\x00' +
                                   std::string("\x02\x00"
                                               "ab",
                                               4) +
                                   U32(0)))
      << whole.LastError();
  CPTreeScope* s = whole.Root()->NextChildScope();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->NameHash(), 5u);
  ASSERT_EQ(s->Arguments().Count(), 2);
  EXPECT_EQ(s->Arguments().Head()->value->AtomicType(), 0u);
  EXPECT_STREQ(s->Arguments().Tail()->value->GetString(), "ab");
  EXPECT_STREQ(whole.LastError(), "");
}

TEST(DataTreeBinary, DeepNestingFailsTheLoad) {
  // Nesting deeper than the reader accepts fails the load.
  std::string deep = Header();
  // Every step adds a child count of 1, a hash and no arguments, which places the next scope
  // inside the previous one, ten levels beyond the limit.
  for (int i = 0; i < kPTreeMaxBinaryDepth + 10; ++i) deep += U32(1) + U32(1) + '\0';
  // Closes the innermost scope, so the data is complete and depth is the only reason to refuse it.
  deep += U32(0);
  CPTree nested;
  EXPECT_FALSE(LoadBytes(nested, deep));
  EXPECT_STREQ(nested.LastError(), "Binary PTree 'bin.pt' nests its scopes too deeply");
}

}  // namespace
