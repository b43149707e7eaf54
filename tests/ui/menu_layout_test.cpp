// The screen layout file: its text form, the reader's limits and faults,
// widget layout and the page stack.
#include "ui/menu_layout.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "content/menu_layout_source.h"
#include "core/debug/log.h"
#include "core/math/matrix_ops.h"
#include "core/text/crc_string.h"
#include "game_test_paths.h"
#include "ui/menu_layout_reader.h"
#include "ui/menu_pages.h"
#include "ui/ui_action_button.h"
#include "ui/ui_widget_kinds.h"

namespace {

// Takes layout text to bytes with CompileMenuLayoutSource, back to text with DumpMenuLayout and
// into pages with ReadMenuLayoutBytes, then checks widget placement and the page stack on the
// objects themselves. This helper feeds the tests that need good bytes; the fault tests then cut
// or patch those bytes and expect the reader to keep the complete pages before the fault.
// CMenuPages is reached through a static Create and Destroy, so a test that creates it must also
// destroy it. PagesTest does so around its tests.
std::vector<uint8_t> Compile(const std::string& text) {
  std::vector<uint8_t> bytes;
  std::string error;
  EXPECT_TRUE(CompileMenuLayoutSource(text, "test.txt", &bytes, &error)) << error;
  return bytes;
}

// The counterpart of Compile for bad sources: it fails the test if the text compiles, and returns
// the message for an exact comparison.
std::string CompileError(const std::string& text) {
  std::vector<uint8_t> bytes;
  std::string error;
  EXPECT_FALSE(CompileMenuLayoutSource(text, "test.txt", &bytes, &error));
  return error;
}

// Gives a test a new set of pages and removes it afterwards, so neither pages nor stack entries
// carry over.
class PagesTest : public ::testing::Test {
 protected:
  void SetUp() override { pages_ = CMenuPages::Create(); }
  void TearDown() override { CMenuPages::Destroy(); }
  // The name passed here is the one that heads the reader's fault messages, which the tests below
  // look for.
  bool Read(const std::vector<uint8_t>& bytes) {
    return ReadMenuLayoutBytes(bytes.data(), bytes.size(), pages_, "menu.ui");
  }
  // The stack holds page indices, bottom first. They are turned into ids here so that tests can
  // compare them with hashed page names.
  std::vector<uint32_t> StackIds() const {
    std::vector<uint32_t> ids;
    for (int32_t index : pages_->Stack()) ids.push_back(pages_->Page(index)->Id());
    return ids;
  }
  CMenuPages* pages_ = nullptr;
};

TEST(MenuLayoutSource, TheSampleCompilesDumpsAndCompilesToTheSameBytes) {
  // Binary mode keeps line ends as they are in the file.
  std::ifstream in(GAME_TEST_SOURCE_DIR "/data/shell/menu_layout.txt", std::ios::binary);
  ASSERT_TRUE(in);
  const std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::vector<uint8_t> first = Compile(source);
  std::string text, error;
  ASSERT_TRUE(DumpMenuLayout(first.data(), first.size(), "menu.ui", &text, &error)) << error;
  // Bytes are compared and not text, because a dump need not be laid out like the source it came
  // from.
  EXPECT_EQ(Compile(text), first);
  // The data root holds what the tool compiled.
  std::ifstream built(GAME_TEST_BINARY_DIR "/data/menu.ui", std::ios::binary);
  ASSERT_TRUE(built);
  // The tool's file and the bytes compiled in this process must agree, so a data file left over
  // from an older source or compiler fails here.
  EXPECT_EQ(std::vector<uint8_t>((std::istreambuf_iterator<char>(built)), std::istreambuf_iterator<char>()),
            first);
}

TEST(MenuLayoutSource, EveryKindRoundTrips) {
  // Besides the kinds themselves this covers a quoted font name with a space, negative and
  // fractional numbers, a widget nested in a list, an id given as a number, and a column count
  // that is not allowed.
  const std::vector<uint8_t> bytes = Compile(
      "page id=P action=CLEAR_STACK width=320 height=240 colour=0x80FF0000 vstep=12.5 tag=7\n"
      "  text font=\"Body Font\" key=K1 style=2 focus_alpha=128 text_flags=3 wrap=40 x=1.25 y=-3\n  end\n"
      "  image texture=tex.png screen_scaled=1 size_from_widget=1 parameter=9\n  end\n"
      "  list grid=0 run=5 hstep=20\n"
      "    bound_text binding_type=4 binding=Name font=none visible=ShowIt visibility=1\n    end\n"
      "  end\n"
      "  keyboard action=Go variable=Var max_length=8 columns=13 selected=2 key_font=f\n  end\n"
      "  line start=1,2,3 end=4,5,6\n  end\n"
      "  box size=7,8,9 matrix=1,0,0,0,0,1,0,0,0,0,1,0,5,6,7,1\n  end\n"
      "  entry decoration=d variable=V max_length=4 action=A caret=c\n  end\n"
      "  widget id=#12345678\n  end\n"
      "end\n");
  std::string text, error;
  ASSERT_TRUE(DumpMenuLayout(bytes.data(), bytes.size(), "menu.ui", &text, &error)) << error;
  // Shows that the dump loses nothing: a field it left out or rounded would change the bytes.
  EXPECT_EQ(Compile(text), bytes);
  CMenuPages* pages = CMenuPages::Create();
  ASSERT_TRUE(ReadMenuLayoutBytes(bytes.data(), bytes.size(), pages, "menu.ui"));
  ASSERT_EQ(pages->PageCount(), 1);
  const CUIPage* page = pages->Page(0);
  EXPECT_EQ(page->Action(), PageActionClearStack());
  // The page has nine widgets below it, but bound_text is a child of the list, so 8 are its own.
  EXPECT_EQ(page->ChildCount(), 8);
  const auto* text_widget = dynamic_cast<const CUIText*>(CUIWidget::GetChild(page, 0));
  ASSERT_NE(text_widget, nullptr);
  // The file carries a hash of the font name, and the quotes are not part of it.
  EXPECT_EQ(text_widget->font_hash, CrcString(0, "Body Font"));
  EXPECT_EQ(text_widget->wrap_width, 40);
  const auto* keyboard = dynamic_cast<const CUIKeyboard*>(CUIWidget::GetChild(page, 3));
  ASSERT_NE(keyboard, nullptr);
  EXPECT_EQ(keyboard->columns, 7);  // 13 divides 39: the default
  EXPECT_EQ(keyboard->selected_key, 2);
  // An id written with # is taken as the number itself and is not hashed like a name.
  EXPECT_EQ(CUIWidget::GetChild(page, 7)->Id(), 0x12345678u);
  // This test runs outside PagesTest, so it removes the pages itself.
  CMenuPages::Destroy();
}

TEST(MenuLayoutSource, FaultsNameTheLine) {
  struct Case {
    const char* text;
    const char* why;
  } cases[] = {
      {"button id=X\nend\n", "test.txt:1: a layout's top-level widgets are pages"},
      {"page id=A\n  gadget\n  end\nend\n", "test.txt:2: unknown widget kind 'gadget'"},
      {"page id=A\n", "test.txt:1: the widget is not closed with 'end'"},
      {"page id=A\nend\nend\n", "test.txt:3: 'end' with no widget open"},
      {"page\nend\n", "test.txt:1: a page needs an id"},
      {"page id=A\nend\npage id=A\nend\n", "test.txt:3: page id 'A' is given twice"},
      {"page id=A width=-1\nend\n", "test.txt:1: width is negative"},
      {"page id=A\n  button action=Nowhere\n  end\nend\n", "test.txt:2: action 'Nowhere' names no page"},
      {"page id=A colour=red\nend\n", "test.txt:1: bad number for colour"},
      {"page id=A shape=round\nend\n", "test.txt:1: unknown field 'shape' for page"},
      {"page id=A\n  image texture=" /* 256 bytes */
       "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
       "xxxxxxxxxxxxxxxxxxx"
       "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
       "xxxxxxxxxxxxxxxxxxx"
       "xxxxxxxxxxxxxxxx\n  end\nend\n",
       "test.txt:2: texture is longer than 255 bytes"},
  };
  // The whole message is compared, so a change of wording or of line number fails as well.
  for (const Case& c : cases) EXPECT_EQ(CompileError(c.text), c.why) << c.text;
}

// With the manifest of published text variables the data build passes, the
// editors are checked against the variables they type into.
TEST(MenuLayoutSource, EditorsAreCheckedAgainstThePublishedVariables) {
  // Maps the hash of a variable's name to its capacity in characters, terminator included.
  std::map<uint32_t, uint32_t> variables;
  std::string error;
  // The manifest mixes in a comment line, a blank line and a comment after an entry; none of them
  // may count, hence the size of 2 below.
  ASSERT_TRUE(ReadTextVariableManifest("# name capacity\nName 16\n\nCode 4 # short\n", "vars.txt", &variables,
                                       &error))
      << error;
  ASSERT_EQ(variables.size(), 2u);
  EXPECT_EQ(variables.at(CrcStringConst("Name")), 16u);
  EXPECT_EQ(variables.at(CrcStringConst("Code")), 4u);
  struct Case {
    const char* widget;
    const char* why;  // empty: compiles
  } cases[] = {
      {"keyboard variable=Name max_length=15 columns=7 selected=38", ""},
      {"entry variable=Code max_length=3", ""},
      {"keyboard variable=Name max_length=16",
       "test.txt:2: keyboard max_length 16 does not fit 'Name' (16 "
       "characters with the terminator)"},
      {"entry variable=Code max_length=4",
       "test.txt:2: entry max_length 4 does not fit 'Code' (4 characters "
       "with the terminator)"},
      {"entry variable=Other max_length=1",
       "test.txt:2: entry variable 'Other' is not a published text variable"},
      {"keyboard variable=Name max_length=8 columns=13",
       "test.txt:2: keyboard columns 13 must be 1 or more and not divide 39"},
      {"keyboard variable=Name max_length=8 columns=0",
       "test.txt:2: keyboard columns 0 must be 1 or more and not divide 39"},
      {"keyboard variable=Name max_length=8 columns=1",
       "test.txt:2: keyboard columns 1 must be 1 or more and not divide 39"},
      {"keyboard variable=Name max_length=8 selected=39",
       "test.txt:2: keyboard selected key 39 is not 0 to 38"},
  };
  for (const Case& c : cases) {
    const std::string text = std::string("page id=A\n  ") + c.widget + "\n  end\nend\n";
    std::vector<uint8_t> bytes;
    // A successful compile is expected to leave the error empty, so the message of the case before
    // must be wiped first.
    error.clear();
    const bool built = CompileMenuLayoutSource(text, "test.txt", &bytes, &error, &variables);
    EXPECT_EQ(built, c.why[0] == '\0') << c.widget;
    EXPECT_EQ(error, c.why) << c.widget;
    // Without a manifest the same source compiles.
    EXPECT_TRUE(CompileMenuLayoutSource(text, "test.txt", &bytes, &error)) << c.widget;
  }
  // In turn: no capacity, one that is not a number, a capacity of 0, a name given twice and a
  // number too many.
  for (const char* bad : {"Name\n", "Name x\n", "Name 0\n", "Name 4\nName 5\n", "Name 4 5\n"})
    EXPECT_FALSE(ReadTextVariableManifest(bad, "vars.txt", &variables, &error)) << bad;
  EXPECT_EQ(error, "vars.txt:1: expected a variable name and its capacity (1 or more)");
}

// A list inside a subtree its screen clones (marked `template`) must be
// grid 1 with run 3, as its copies will be; the mark itself writes nothing.
TEST(MenuLayoutSource, AClonedListTemplateThatIsNotGridOneWithRunThreeIsWarnedAbout) {
  // The mark covers the marked widget and what is inside it. A list warns when it is within a
  // marked row or marked itself, but not when the row is unmarked or when it comes after the
  // marked row has ended.
  struct Case {
    const char* source;
    const char* warning;  // empty: none
  } cases[] = {
      {"page id=A\n  widget id=Row template\n    list id=Cells grid=0\n    end\n  end\nend\n",
       "test.txt:3: list 'Cells' is in a template its screen clones, but is not grid 1 with run 3 (a copy takes "
       "neither: it has grid 1 and run 3)"},
      {"page id=A\n  list id=Cells grid=1 run=5 template\n  end\nend\n",
       "test.txt:2: list 'Cells' is in a template its screen clones, but is not grid 1 with run 3 (a copy takes "
       "neither: it has grid 1 and run 3)"},
      {"page id=A\n  widget id=Row template\n    list id=Cells grid=1 run=3\n    end\n  end\nend\n", ""},
      {"page id=A\n  widget id=Row\n    list id=Cells grid=0\n    end\n  end\nend\n", ""},
      {"page id=A\n  widget id=Row template\n  end\n  list id=After grid=0\n  end\nend\n", ""},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes;
    std::string error;
    std::vector<std::string> warnings;
    // A warning does not stop the compile, so the call must succeed even for the cases that expect
    // one.
    ASSERT_TRUE(CompileMenuLayoutSource(c.source, "test.txt", &bytes, &error, nullptr, &warnings)) << error;
    if (c.warning[0] == '\0') {
      EXPECT_TRUE(warnings.empty()) << c.source << (warnings.empty() ? std::string() : warnings.front());
    } else {
      ASSERT_EQ(warnings.size(), 1u) << c.source;
      EXPECT_EQ(warnings[0], c.warning);
    }
    // The mark writes no bytes.
    std::string plain = c.source;
    // Takes out every mark, a space and eight letters, nine characters in all. The remaining text
    // must compile to the same bytes.
    for (size_t at = plain.find(" template"); at != std::string::npos; at = plain.find(" template"))
      plain.erase(at, 9);
    EXPECT_EQ(Compile(plain), bytes) << c.source;
  }
  // The sample's templates give no warning.
  std::ifstream in(GAME_TEST_SOURCE_DIR "/data/shell/menu_layout.txt", std::ios::binary);
  const std::string sample((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<uint8_t> bytes;
  std::string error;
  std::vector<std::string> warnings;
  ASSERT_TRUE(CompileMenuLayoutSource(sample, "menu_layout.txt", &bytes, &error, nullptr, &warnings)) << error;
  EXPECT_TRUE(warnings.empty()) << (warnings.empty() ? std::string() : warnings.front());
}

// The sample layout passes against the sample manifest, and the manifest
// holds the capacities the program publishes (checked where the front end
// runs, in the widgets' shell test).
TEST(MenuLayoutSource, TheSampleLayoutFitsTheSampleManifest) {
  // Uses EXPECT_TRUE because ASSERT_TRUE cannot be used in a function that returns a value. A
  // missing file is reported with its path and reads as empty text.
  auto read = [](const char* path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << path;
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  std::map<uint32_t, uint32_t> variables;
  std::string error;
  ASSERT_TRUE(ReadTextVariableManifest(read(GAME_TEST_SOURCE_DIR "/data/shell/text_variables.txt"),
                                       "text_variables.txt", &variables, &error))
      << error;
  std::vector<uint8_t> bytes;
  EXPECT_TRUE(CompileMenuLayoutSource(read(GAME_TEST_SOURCE_DIR "/data/shell/menu_layout.txt"),
                                      "menu_layout.txt", &bytes, &error, &variables))
      << error;
}

TEST_F(PagesTest, EachIndexFindsThePageAddedThereWhateverWasAskedBefore) {
  std::vector<CUIPage*> added;
  for (int32_t count = 1; count <= 4; ++count) {
    // An index past the pages finds none until a page is added there.
    EXPECT_EQ(pages_->Page(count - 1), nullptr);
    added.push_back(new CUIPage);
    pages_->AddPage(added.back());
    // Looks the pages up forwards and then backwards after each addition, so a lookup that
    // depended on the previous index would give a wrong page in one of the two directions.
    for (int32_t k = 0; k < count; ++k) EXPECT_EQ(pages_->Page(k), added[static_cast<size_t>(k)]) << k;
    for (int32_t k = count - 1; k >= 0; --k) EXPECT_EQ(pages_->Page(k), added[static_cast<size_t>(k)]) << k;
    EXPECT_EQ(pages_->Page(count), nullptr);
    EXPECT_EQ(pages_->Page(-1), nullptr);
  }
  // The order jumps back, forward, stays on the same page and goes back again, which tries the
  // current page after different kinds of move.
  for (const int32_t index : {2, 0, 3, 3, 1}) {
    ASSERT_TRUE(pages_->ShowPage(index));
    EXPECT_EQ(pages_->GetCurrentPage(), added[static_cast<size_t>(index)]) << index;
  }
}

TEST_F(PagesTest, TheSmallestFileIsOnePageOf136BytesAndVersion12GivesNoPages) {
  const std::vector<uint8_t> bytes = Compile("page id=A\nend\n");
  // 12 bytes of header and 124 for a page without children.
  EXPECT_EQ(bytes.size(), 136u);
  EXPECT_TRUE(Read(bytes));
  EXPECT_EQ(pages_->PageCount(), 1);
  std::vector<uint8_t> old = bytes;
  // Byte 4 is the low byte of the version. The reader accepts 13, so 12 is refused before any page
  // is read.
  old[4] = 12;
  EXPECT_FALSE(Read(old));
  // The one page is from the earlier good read; the refused file added none and removed none.
  EXPECT_EQ(pages_->PageCount(), 1);
  std::vector<uint8_t> empty = {0, 0, 0, 0, 13, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_TRUE(Read(empty));  // a file of no pages
}

// The reader's error names the file, the offset and the page it was in.
TEST_F(PagesTest, AFaultIsLoggedWithTheFileTheOffsetAndThePage) {
  std::vector<uint8_t> bad = Compile(
      "page id=A\nend\n"
      "page id=B\n  image texture=t\n  end\nend\n");
  // Page B starts at 12 + 124 = 136, and its own fields take 124 more, so the child's kind code is
  // at 260. The message says 261 because the code has been read by the time it is found bad.
  bad[12 + 124 + 124] = 4;  // page B's child: a kind code naming no widget
  std::vector<std::string> lines;
  // The sink writes into a local vector, so it is removed right after the read.
  SetLogSink([&lines](LogLevel, const char* category, const std::string& text) {
    lines.push_back(std::string(category) + ": " + text);
  });
  EXPECT_FALSE(Read(bad));
  SetLogSink(nullptr);
  char expected[96];
  // Pages are numbered from 1 in the message, so B is page 2, while the count of pages read is
  // still 1.
  std::snprintf(expected, sizeof expected, "; in page 2 (id %08X), 1 of 2 pages read", CrcString(0, "B"));
  bool found = false;
  for (const std::string& line : lines)
    found = found || (line.find("menu.ui: offset 261: kind code 4 names no widget") != std::string::npos &&
                      line.find(expected) != std::string::npos);
  EXPECT_TRUE(found) << (lines.empty() ? std::string("nothing logged") : lines.back());
}

TEST_F(PagesTest, AFaultKeepsTheCompletePagesAndAnswersFalse) {
  const std::vector<uint8_t> good = Compile(
      "page id=A\nend\n"
      "page id=B\n  image texture=t\n  end\n  widget\n  end\nend\n");
  // Where page B's first child's kind code sits: after page A (124 bytes),
  // page B's action and common record up to the children.
  const size_t kind_at = 12 + 124 + 124;
  // The numbers patched in are little-endian. The bytes 0, 1, 0, 0 make a string length of 256,
  // one above the limit, and 0xFF, 0xFF, 0, 0 a child count of 65535, far more than the bytes that
  // follow. All four faults lie in page B, so page A is complete in each case.
  struct Case {
    const char* name;
    size_t cut;       // keep this many bytes (0: all)
    size_t patch_at;  // and write `patch` here (0: none)
    std::vector<uint8_t> patch;
  } cases[] = {
      {"short read", good.size() - 3, 0, {}},
      {"invalid kind", 0, kind_at, {4}},
      {"string above 255 bytes", 0, kind_at + 1, {0, 1, 0, 0}},
      {"child count beyond the bytes left", 0, 12 + 124 + 4 + 64 + 1 + 37, {0xFF, 0xFF, 0, 0}},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bad = good;
    if (c.cut != 0) bad.resize(c.cut);
    if (c.patch_at != 0) std::memcpy(bad.data() + c.patch_at, c.patch.data(), c.patch.size());
    // New pages per case, so the single page counted below can only come from this read.
    CMenuPages::Destroy();
    pages_ = CMenuPages::Create();
    EXPECT_FALSE(Read(bad)) << c.name;
    EXPECT_EQ(pages_->PageCount(), 1) << c.name;
    EXPECT_EQ(pages_->Page(0)->Id(), CrcString(0, "A")) << c.name;
    std::string text, error;
    // The dump goes over the same damaged bytes and must refuse them too, instead of giving the
    // text of page A alone.
    EXPECT_FALSE(DumpMenuLayout(bad.data(), bad.size(), "menu.ui", &text, &error)) << c.name;
    // A search from the back limited to position 0 finds the text only at the very start, so this
    // checks the beginning of the message.
    EXPECT_EQ(error.rfind("menu.ui: offset ", 0), 0u) << c.name << ": " << error;
  }
}

TEST_F(PagesTest, NestingDeeperThan64IsAFault) {
  std::string text = "page id=A\n";
  for (int i = 0; i < 70; ++i) text += "widget\n";
  // One end more than there are widgets, because the page needs its own.
  for (int i = 0; i < 71; ++i) text += "end\n";
  // The compiler accepts the 70 levels, so it is the reader that refuses them. The fault is inside
  // the first page, which is why no page remains.
  EXPECT_FALSE(Read(Compile(text)));
  EXPECT_EQ(pages_->PageCount(), 0);
}

TEST(WidgetLayout, TheAnchorPlacesTheRectangle) {
  struct Case {
    uint8_t anchor;
    float expected;
  } cases[] = {
      {CUIWidget::kAnchorCentre, 270.0f}, {CUIWidget::kAnchorStart, 320.0f}, {CUIWidget::kAnchorEnd, 220.0f}};
  for (const Case& c : cases) {
    CUIWidget widget;
    widget.SetPosition(320.0f, 100.0f, 0.0f);
    widget.SetWidth(100.0f);
    widget.SetHeight(20.0f);
    // The vertical anchor stays at the start, so y must come out as the 100 that was set, whatever
    // the horizontal one is.
    widget.SetAnchors(c.anchor, CUIWidget::kAnchorStart);
    widget.Update(0, *Mat4Identity(), 0.0f, false);
    // Elements 12 and 13 of the matrix hold the x and y of its translation.
    EXPECT_EQ(widget.WorldTransform().m[12], c.expected) << int(c.anchor);
    EXPECT_EQ(widget.WorldTransform().m[13], 100.0f);
  }
}

TEST(WidgetLayout, APageMapsOntoTheBackBuffer) {
  // The scale is 1280 / 640 = 2 across and 720 / 480 = 1.5 down, so the page's centre at 320, 240
  // lands on the back buffer's centre at 640, 360.
  const Matrix44 wide = PageTransform(640.0f, 480.0f, 1280.0f, 720.0f);
  Vector4 point{320.0f, 240.0f, 0.0f, 1.0f}, out{};
  Mat4TransformPoint4(&out, &wide, &point);
  EXPECT_EQ(out.x, 640.0f);
  EXPECT_EQ(out.y, 360.0f);
  // A page of no size counts as 640 by 480.
  const Matrix44 none = PageTransform(0.0f, 300.0f, 1280.0f, 720.0f);
  EXPECT_EQ(none.m[0], 2.0f);
  // A width of 0 discards the height as well: 720 / 480 is 1.5, while the 300 passed in would have
  // given 2.4.
  EXPECT_EQ(none.m[5], 1.5f);
}

TEST_F(PagesTest, GoingToAPageOnTheStackRemovesTheEntriesAboveIt) {
  ASSERT_TRUE(Read(Compile("page id=A\nend\npage id=B\nend\npage id=C\nend\n")));
  const uint32_t a = CrcString(0, "A"), b = CrcString(0, "B"), c = CrcString(0, "C");
  EXPECT_TRUE(pages_->GoToPage(a));
  EXPECT_TRUE(pages_->GoToPage(b));
  EXPECT_TRUE(pages_->GoToPage(c));
  EXPECT_EQ(StackIds(), (std::vector<uint32_t>{a, b, c}));
  // A is already at the bottom, so it is not added a second time; B and C above it are dropped.
  EXPECT_TRUE(pages_->GoToPage(a));
  EXPECT_EQ(StackIds(), (std::vector<uint32_t>{a}));
  // An id that no page has is refused before the stack is touched.
  EXPECT_FALSE(pages_->GoToPage(CrcString(0, "D")));
  EXPECT_EQ(StackIds(), (std::vector<uint32_t>{a}));
}

TEST_F(PagesTest, BackReturnsToThePageBelowAndKeepsTheOnlyPage) {
  ASSERT_TRUE(
      Read(Compile("page id=A action=BACK\nend\npage id=B action=BACK\nend\n"
                   "page id=Z action=CLEAR_STACK\nend\n")));
  const uint32_t a = CrcString(0, "A"), b = CrcString(0, "B"), z = CrcString(0, "Z");
  pages_->GoToPage(a);
  pages_->RunAction();
  // With a single entry there is nothing to go back to, so the action leaves the stack as it is
  // and the menu is never without a page.
  EXPECT_EQ(StackIds(), (std::vector<uint32_t>{a}));
  pages_->GoToPage(b);
  pages_->RunAction();
  EXPECT_EQ(StackIds(), (std::vector<uint32_t>{a}));
  pages_->GoToPage(b);
  // The stack is cleared on arrival at Z, without RunAction being called, so A and B are gone and
  // Z alone remains.
  pages_->GoToPage(z);  // empties the stack first
  EXPECT_EQ(StackIds(), (std::vector<uint32_t>{z}));
}

}  // namespace
