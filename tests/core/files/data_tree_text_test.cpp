/*
 * Feeds short texts to the data-tree reader and checks the tree and the messages that come out. A
 * LoggedTree pairs a tree with a log, so a test parses a text, looks scopes and variables up by
 * name, and then asks the log which errors were raised. Bad input is expected to leave a message
 * and a usable tree, so many cases check both the report and something read after the fault. The
 * include tests need named files, and the DataTreeIncludes fixture supplies them by mounting
 * strings as a package before the tree loads its first file.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/files/data_tree.h"
#include "core/files/data_tree_test_support.h"
#include "core/files/package_chain.h"
#include "core/text/crc_string.h"

namespace {

// One literal with the type and value it must yield. The value is held as a double so that one
// table serves both types; the loop casts it to float or int32_t before comparing.
struct NumberCase {
  const char* value;
  uint32_t type;
  double expected;
  const char* message;  // a message the literal must raise, or null for none
};

// A bad digit is reported but still takes up a place with the value 0: "0x1Z" gives 1 * 16 + 0 =
// 16 and "0b102" gives binary 100 = 4. A closing letter can turn the literal into a float, so
// "0x1F" is the integer 31 while "0x1c" and "0x1G" are floats of 0. An exponent needs a decimal
// point before it: "1.5e2" is 150, but "1e5" stops at the integer 1.
TEST(DataTreeText, NumberLiterals) {
  const NumberCase cases[] = {
      {"10k", kPTreeTypeFloat, 10000.0, nullptr},
      {"10", kPTreeTypeInteger, 10, nullptr},
      {"1.5", kPTreeTypeFloat, 1.5, nullptr},
      {"-5", kPTreeTypeInteger, -5, nullptr},
      {"+7", kPTreeTypeInteger, 7, nullptr},
      {"0x1F", kPTreeTypeInteger, 31, nullptr},
      {"-0x10", kPTreeTypeInteger, -16, nullptr},
      {"0b1010", kPTreeTypeInteger, 10, nullptr},
      {"0x1Z", kPTreeTypeInteger, 16, "Invalid character in hexadecimal number"},
      {"0b102", kPTreeTypeInteger, 4, "Invalid character in binary number"},
      {"0x1c", kPTreeTypeFloat, 0.0, nullptr},
      {"0x1G", kPTreeTypeFloat, 0.0, nullptr},
      {"1.5d2", kPTreeTypeFloat, 150.0, nullptr},
      {"1.5e2", kPTreeTypeFloat, 150.0, nullptr},
      {"2.5E1", kPTreeTypeFloat, 25.0, nullptr},
      {"1.5d", kPTreeTypeFloat, static_cast<float>(1.5 * static_cast<double>(0.1f)), nullptr},
      {"1e5", kPTreeTypeInteger, 1, nullptr},
      {"50%", kPTreeTypeFloat, 0.5, nullptr},
      {"-2m", kPTreeTypeFloat, static_cast<float>(-2 * static_cast<double>(0.001f)), nullptr},
      {".5", kPTreeTypeFloat, 0.5, nullptr},
      {"3G", kPTreeTypeFloat, 3e9, nullptr},
      {"-xyz", kPTreeTypeInteger, 0, "Invalid numeric value"},
      {"-abc", kPTreeTypeFloat, 0.0, nullptr},
  };
  for (const NumberCase& c : cases) {
    // A fresh tree for each literal keeps its log apart, so the empty-log check cannot be upset by
    // an earlier case.
    LoggedTree t;
    t.Parse(std::string("v = ") + c.value + ";");
    const CPTreeAtom* v = t.Variable("v");
    ASSERT_NE(v, nullptr) << c.value;
    EXPECT_EQ(v->AtomicType(), c.type) << c.value;
    if (c.type == kPTreeTypeFloat)
      EXPECT_EQ(v->GetFloat(), static_cast<float>(c.expected)) << c.value;
    else
      EXPECT_EQ(v->GetInteger(), static_cast<int32_t>(c.expected)) << c.value;
    // A null message demands a silent parse. The text streamed after the check is evaluated only
    // when the check fails, so messages[0] is not touched while the log is empty.
    if (c.message)
      EXPECT_TRUE(t.log.Contains(c.message)) << c.value;
    else
      EXPECT_TRUE(t.log.messages.empty()) << c.value << ": " << t.log.messages[0];
  }
}

// What follows the sign decides the reports: before punctuation both messages appear, before a
// word only the second, and just once.
TEST(DataTreeText, SignWithoutNumeral) {
  LoggedTree punct;
  punct.Parse("f(-, 2);");
  EXPECT_TRUE(punct.log.Contains("Numeric value required"));
  EXPECT_TRUE(punct.log.Contains("Invalid numeric value"));
  CPTreeScope* f = punct.tree.FindScope(punct.Root(), "f", false);
  ASSERT_NE(f, nullptr);
  // The failed argument reads back as 0.
  EXPECT_EQ(punct.tree.GetIntegerAtom(f), 0);

  LoggedTree word;
  word.Parse("v = -xyz;");
  EXPECT_FALSE(word.log.Contains("Numeric value required"));
  EXPECT_EQ(word.log.Count("Invalid numeric value"), 1);
}

TEST(DataTreeText, CopiesAliasesAndRedefinitions) {
  LoggedTree t;
  // b takes the value a has at that moment and stays 1, while c is bound to a itself and follows
  // it to 2.
  t.Parse("a = 1; b = a; c = &a; a = 2;");
  EXPECT_EQ(t.Variable("b")->GetInteger(), 1);
  EXPECT_EQ(t.Variable("c")->GetInteger(), 2);
  EXPECT_TRUE(t.log.messages.empty());

  LoggedTree change;
  // A change of type is reported but carried out: the new value wins, and the root still has one
  // member because the old definition is replaced rather than joined by a second.
  change.Parse("a = 1; a = 1.5;");
  EXPECT_TRUE(change.log.Contains("Atomic type of 'a' is different to previous definition"));
  EXPECT_EQ(change.Variable("a")->GetFloat(), 1.5f);
  EXPECT_EQ(change.Root()->Members().Count(), 1);

  LoggedTree undeclared;
  // Neither right side gives a value: nothing is unknown, and S names a scope, not a variable.
  // Both assignments must leave their target undefined instead of creating it with a default.
  undeclared.Parse("a = nothing; S() { x = 1; } y = &S;");
  EXPECT_TRUE(undeclared.log.Contains("'nothing' : undeclared identifier"));
  EXPECT_EQ(undeclared.Variable("a"), nullptr);
  // The value's own report is followed by the assignment's.
  EXPECT_TRUE(undeclared.log.Contains("Expected variable value but found ';'"));
  EXPECT_EQ(undeclared.log.Count("Expected variable value but found ';'"), 2);
  EXPECT_EQ(undeclared.Variable("y"), nullptr);

  LoggedTree argument;
  argument.Parse("f(1, nothing);");
  EXPECT_TRUE(argument.log.Contains("'nothing' : undeclared identifier"));
  EXPECT_TRUE(argument.log.Contains("Expected function argument but found ')'"));
  // The argument that failed is not stored, so the scope keeps just the 1 before it.
  EXPECT_EQ(argument.tree.FindScope(argument.Root(), "f", true)->Arguments().Count(), 1);

  // A child scope shadows a variable of its parent without changing it.
  LoggedTree shadow;
  shadow.Parse("a = 1; S() { a = 5; b = a; }");
  CPTreeScope* s = shadow.tree.FindScope(shadow.Root(), "S", true);
  EXPECT_EQ(shadow.tree.GetIntegerVariable(s, "b", 0), 5);
  EXPECT_EQ(shadow.Variable("a")->GetInteger(), 1);
}

// An alias that would reach itself is refused when it is assigned, and the variable keeps its
// former value. In the second text b already leads to a, so a = &b would close the ring; a stays
// 1, and c reads that 1 through b.
TEST(DataTreeText, AliasCyclesAreRefused) {
  LoggedTree self;
  self.Parse("a = 1; a = &a; b = a;");
  EXPECT_TRUE(self.log.Contains("leads back"));
  EXPECT_EQ(self.Variable("a")->GetInteger(), 1);
  EXPECT_EQ(self.Variable("b")->GetInteger(), 1);

  LoggedTree pair;
  pair.Parse("a = 1; b = &a; a = &b; c = b;");
  EXPECT_TRUE(pair.log.Contains("leads back"));
  EXPECT_EQ(pair.Variable("c")->GetInteger(), 1);
}

TEST(DataTreeText, Enums) {
  LoggedTree t;
  // An enumerator without a value takes the one before it plus 1, starting at 0: A is 0, B is set
  // to 5 and C becomes 6.
  t.Parse("enum { A, B = 5, C };");
  EXPECT_TRUE(t.log.messages.empty());
  EXPECT_EQ(t.Variable("A")->GetInteger(), 0);
  EXPECT_EQ(t.Variable("B")->GetInteger(), 5);
  EXPECT_EQ(t.Variable("C")->GetInteger(), 6);

  LoggedTree bad;
  bad.Parse("enum { A = 1.5 };");
  EXPECT_TRUE(bad.log.Contains("Expected integer value but found"));
}

TEST(DataTreeText, FunctionConstructsAndBlocks) {
  LoggedTree t;
  t.Parse("Sun(1, 2.5, 'x') { enable(1); }\nEmpty();");
  EXPECT_TRUE(t.log.messages.empty()) << t.log.messages[0];
  CPTreeScope* sun = t.tree.FindScope(t.Root(), "Sun", true);
  ASSERT_NE(sun, nullptr);
  EXPECT_EQ(sun->Arguments().Count(), 3);
  // Three getters on the same scope return the three arguments, each one getting the argument of
  // its own type.
  EXPECT_EQ(t.tree.GetIntegerAtom(sun), 1);
  EXPECT_EQ(t.tree.GetFloatAtom(sun), 2.5f);
  EXPECT_STREQ(t.tree.GetStringAtom(sun), "x");
  CPTreeScope* enable = t.tree.FindScope(sun, "enable", true);
  ASSERT_NE(enable, nullptr);
  EXPECT_EQ(enable->Parent(), sun);
  EXPECT_EQ(t.tree.GetIntegerAtom(enable), 1);
  EXPECT_EQ(t.tree.FindScope(t.Root(), "Empty", true)->Arguments().Count(), 0);
}

// Reading resumes after an error, so every text here holds something that must still be found
// beyond or before the fault.
TEST(DataTreeText, ErrorsAreReportedAndReadingGoesOn) {
  LoggedTree open;
  // The block is cut off by the end of the data; the missing brace is reported, but Sky and the
  // fog inside it are kept.
  open.Parse("Sky() { fog(1);");
  EXPECT_TRUE(open.log.Contains("Expected '}' but reached end of data"));
  CPTreeScope* sky = open.tree.FindScope(open.Root(), "Sky", true);
  ASSERT_NE(sky, nullptr);
  EXPECT_NE(open.tree.FindScope(sky, "fog", true), nullptr);

  LoggedTree damaged;
  // Four separate faults in one text. Finding h at the end proves that the reader got back in step
  // after the last of them.
  damaged.Parse("f(1,); 9x = 1; g(1) x ) ; #pragma ; h(2);");
  EXPECT_TRUE(damaged.log.Contains("Expected function argument but found ')'"));
  EXPECT_TRUE(damaged.log.Contains("Illegal identifier name '9x'"));
  EXPECT_TRUE(damaged.log.Contains("Expected '{' or ';' but found 'x'"));
  EXPECT_TRUE(damaged.log.Contains("Unknown pre-processor directive 'pragma'"));
  EXPECT_NE(damaged.tree.FindScope(damaged.Root(), "h", false), nullptr);

  LoggedTree stray;
  stray.Parse("} ; a = 1;");
  // A closing brace with no open block costs one message, which names the token after it, and the
  // assignment behind is read normally.
  EXPECT_EQ(stray.log.Count("Expecting '}' but found ';'"), 1);
  EXPECT_EQ(stray.Variable("a")->GetInteger(), 1);
}

TEST(DataTreeText, CommentsStringsAndTokens) {
  LoggedTree slash;
  // A single slash starts a comment up to the end of the line just as a double one does, and
  // neither is reported.
  slash.Parse("a = 1; / note\nb = 2; // note\n");
  EXPECT_TRUE(slash.log.messages.empty());
  EXPECT_EQ(slash.Variable("b")->GetInteger(), 2);

  LoggedTree text;
  // Inside a string a tab turns into a space, a carriage return is dropped and a slash starts no
  // comment. The other kind of quote is an ordinary character, which is how q can hold "x".
  text.Parse("s = \"a\tb\r c/d\"; e = ''; q = 'say \"x\"';");
  EXPECT_STREQ(text.Variable("s")->GetString(), "a b c/d");
  EXPECT_STREQ(text.Variable("e")->GetString(), "");
  EXPECT_STREQ(text.Variable("q")->GetString(), "say \"x\"");
  EXPECT_TRUE(text.log.messages.empty());

  LoggedTree newline;
  // The line break is reported but stays in the value, and the string runs on to its closing
  // quote.
  newline.Parse("s = 'one\ntwo';");
  EXPECT_TRUE(newline.log.Contains("newline in string constant"));
  EXPECT_STREQ(newline.Variable("s")->GetString(), "one\ntwo");

  LoggedTree open;
  open.Parse("s = 'never closed");
  EXPECT_TRUE(open.log.Contains("reached end of data in string constant"));

  LoggedTree longToken;
  longToken.Parse("s = '" + std::string(300, 'z') + "';");
  // The message comes once for each character beyond the limit: 300 - 255 = 45. The first 255 are
  // kept.
  EXPECT_EQ(longToken.log.Count("maximum token length [255 bytes] exceeded"), 45);
  EXPECT_EQ(std::string(longToken.Variable("s")->GetString()), std::string(255, 'z'));
}

// Blocks nested far past the limit are cut, yet their braces must still be matched up. Otherwise
// the closing braces would throw the reader off and after would not be found in the root.
TEST(DataTreeText, DeepNestingIsCut) {
  std::string text;
  for (int i = 0; i < 2000; ++i) text += "a(){";
  text += "leaf();";
  for (int i = 0; i < 2000; ++i) text += "}";
  text += "after(1);";
  LoggedTree t;
  t.Parse(text);
  EXPECT_TRUE(t.log.Contains("maximum nesting depth"));
  EXPECT_NE(t.tree.FindScope(t.Root(), "after", false), nullptr);
  int depth = 0;
  // Steps from each a to the a inside it and stops when the search returns null, so depth ends as
  // the length of the chain.
  for (CPTreeScope* s = t.Root(); (s = t.tree.FindScope(s, "a", false)) != nullptr;) ++depth;
  // The chain is one scope longer than the limit.
  EXPECT_EQ(depth, kPTreeMaxBlockDepth + 1);
}

// Mounts strings as packaged files. Call Add for each file, then Mount once, then load. The
// entries point into texts_, and a later Add could move those strings and leave the entries
// pointing at the old place.
class DataTreeIncludes : public ::testing::Test {
 protected:
  // Keeps the name as a bare pointer, so the caller's characters must live until Mount has hashed
  // them.
  void Add(const char* name, std::string text) {
    texts_.push_back(std::move(text));
    names_.push_back(name);
  }
  void Mount() {
    for (size_t i = 0; i < texts_.size(); ++i)
      entries_.push_back({CrcString(0, names_[i]), static_cast<uint32_t>(texts_[i].size()),
                          reinterpret_cast<uint8_t*>(texts_[i].data())});
    directory_ = {static_cast<int32_t>(entries_.size()), entries_.data()};
    MountPackage(&directory_);
  }
  // Takes the directory off the chain before the fixture's members, which the chain refers to, are
  // destroyed.
  void TearDown() override { UnmountPackage(&directory_); }

  std::vector<std::string> texts_;
  std::vector<const char*> names_;
  std::vector<PackageEntry> entries_;
  PackageDirectory directory_{};
};

TEST_F(DataTreeIncludes, IncludedFilesReadIntoTheCurrentScope) {
  // The text of fog.txt is read as if it stood inside the braces of Sky, so density lands in that
  // scope and base is found in the root. The name other.txt is not mounted: the include is
  // reported, but Load still succeeds and after is read.
  Add("main.txt", "base = 2; Sky() { #include \"fog.txt\" } #include \"other.txt\"\nafter = 1;");
  Add("fog.txt", "fog(base); density = 0.5;");
  Mount();
  LoggedTree t;
  EXPECT_TRUE(t.tree.Load("main.txt"));
  CPTreeScope* sky = t.tree.FindScope(t.Root(), "Sky", true);
  ASSERT_NE(sky, nullptr);
  EXPECT_EQ(t.tree.GetIntegerAtom(t.tree.FindScope(sky, "fog", true)), 2);
  EXPECT_EQ(t.tree.GetFloatVariable(sky, "density", 0.0f), 0.5f);
  EXPECT_TRUE(t.log.Contains("#include error : Unable to open file 'other.txt'"));
  EXPECT_EQ(t.Variable("after")->GetInteger(), 1);
}

TEST_F(DataTreeIncludes, RecursiveIncludesEndWithAnError) {
  Add("self.txt", "a = 1; #include \"self.txt\"\nb = 2;");
  Add("ping.txt", "Ping(); #include \"pong.txt\"");
  // The upper-case spelling must be recognised as ping.txt. Were it taken for another file, Ping
  // would be read a second time and the root would hold more than two scopes.
  Add("pong.txt", "Pong(); #include \"PING.txt\"");
  Mount();
  LoggedTree self;
  EXPECT_TRUE(self.tree.Load("self.txt"));
  EXPECT_TRUE(self.log.Contains("#include error : Recursive include of file 'self.txt'"));
  EXPECT_EQ(self.Variable("b")->GetInteger(), 2);

  LoggedTree pair;
  EXPECT_TRUE(pair.tree.Load("ping.txt"));
  EXPECT_EQ(pair.log.Count("Recursive include"), 1);
  EXPECT_EQ(pair.Root()->ChildScopeCount(), 2);
}

TEST_F(DataTreeIncludes, IncludeChainsAreBounded) {
  // Each file includes the next of a chain longer than the limit.
  std::vector<std::string> names;
  // The list is finished before any c_str() is taken from it, because growth could move the
  // strings that Add points to.
  for (int i = 0; i < kPTreeMaxIncludeDepth + 4; ++i) names.push_back("chain" + std::to_string(i) + ".txt");
  for (size_t i = 0; i < names.size(); ++i) {
    std::string text = "Level(" + std::to_string(i) + ");";
    if (i + 1 < names.size()) text += " #include \"" + names[i + 1] + "\"";
    Add(names[i].c_str(), text);
  }
  Mount();
  LoggedTree t;
  EXPECT_TRUE(t.tree.Load("chain0.txt"));
  EXPECT_TRUE(t.log.Contains("Includes nested too deeply"));
  // The first file counts towards the limit, so with a limit of N the files chain0 to chain(N - 1)
  // each add their Level, and chainN is refused.
  EXPECT_EQ(t.Root()->ChildScopeCount(), kPTreeMaxIncludeDepth);
}

}  // namespace
