// The credits and bios scroll: reading "credits.dat", the scroll's speed,
// the lines in the window with their heading and key rules, the bios fade,
// the page steps and the bio's text.
#include "shell/credits_scroll.h"

#include <gtest/gtest.h>

#include <string>

#include "core/locale/localized_text.h"
#include "core/text/crc_string.h"
#include "core/files/package_chain.h"
#include "ui/ui_registry.h"

namespace {

// "credits.dat" as a mounted package holds it.
class CreditsScrollTest : public ::testing::Test {
 protected:
  // The scroll under test is the program's one shared object, so whatever a test leaves in it
  // would reach the next test. The package goes first, then the text, and the reset puts the
  // scroll back in credits mode. The bio page and the bio lines are cleared by hand.
  void TearDown() override {
    Unmount();
    FreeCreditsText(scroll_);
    ResetCreditsScroll(scroll_, CCreditsScroll::kCredits);
    scroll_.bio_page = 0;
    scroll_.bio_lines.clear();
  }
  // The mounted entry points straight into the bytes of file_, without a copy. The old package
  // therefore has to be unmounted before file_ takes the new text, and file_ must stay unchanged
  // while the package is mounted.
  void Mount(const std::string& text) {
    Unmount();
    file_ = text;
    entry_ = PackageEntry{CrcStringConst("credits.dat"), static_cast<uint32_t>(file_.size()),
                          reinterpret_cast<uint8_t*>(file_.data())};
    directory_ = PackageDirectory{1, &entry_};
    MountPackage(&directory_);
    mounted_ = true;
  }
  // The flag makes a second call harmless, so Mount, TearDown and a test may each call this
  // without knowing whether a package is mounted.
  void Unmount() {
    if (mounted_) UnmountPackage(&directory_);
    mounted_ = false;
  }
  // A failed ASSERT here leaves only this helper; the calling test goes on, which is why the first
  // test checks HasText itself.
  void Load(const std::string& text) {
    Mount(text);
    ASSERT_TRUE(LoadCreditsFile(scroll_));
  }
  CCreditsScroll& scroll_ = CCreditsScroll::Get();
  std::string file_;
  PackageEntry entry_{};
  PackageDirectory directory_{};
  bool mounted_ = false;
};

TEST_F(CreditsScrollTest, TheFileIsCutIntoLinesTheLastOneWithoutALineFeedToo) {
  Load("one\n\nthree");
  ASSERT_TRUE(scroll_.HasText());
  EXPECT_EQ(scroll_.line_count, 3u);
  // The line feeds count too: 3 + 1 + 1 + 5 = 10 bytes.
  EXPECT_EQ(scroll_.size, 10u);
  EXPECT_STREQ(scroll_.LineAt(0), "one");
  EXPECT_STREQ(scroll_.LineAt(1), "");
  EXPECT_STREQ(scroll_.LineAt(2), "three");
  // An index past the last line gives an empty string, not null.
  EXPECT_STREQ(scroll_.LineAt(3), "");
  EXPECT_EQ(scroll_.mode, CCreditsScroll::kCredits);
  EXPECT_EQ(scroll_.scroll, -480.0f);
}

TEST_F(CreditsScrollTest, FreeingTheTextClearsItsCountsCursorAndMode) {
  Load("a\nb\nc");
  scroll_.scroll = 20.0f;
  ASSERT_EQ(LayOutCreditsLines(scroll_, 10).size(), 1u);
  ASSERT_EQ(scroll_.cursor_line, 2u);
  // Bios mode is set on purpose: without it the check for credits mode after the free would hold
  // even if the free never touched the mode.
  ResetCreditsScroll(scroll_, CCreditsScroll::kBios);
  FreeCreditsText(scroll_);
  EXPECT_FALSE(scroll_.HasText());
  EXPECT_EQ(scroll_.size, 0u);
  EXPECT_EQ(scroll_.line_count, 0u);
  EXPECT_EQ(scroll_.cursor_offset, 0u);
  EXPECT_EQ(scroll_.mode, CCreditsScroll::kCredits);
  EXPECT_EQ(scroll_.body_font, nullptr);
}

TEST_F(CreditsScrollTest, AMissingOrEmptyFileLeavesNoTextAndTheScrollStill) {
  // The empty string mounts a file of 0 bytes, and null stands for no mounted file at all. Both
  // count as a successful load without text.
  for (const char* text : {static_cast<const char*>(""), static_cast<const char*>(nullptr)}) {
    if (text != nullptr) Mount(text);
    else Unmount();
    EXPECT_TRUE(LoadCreditsFile(scroll_));
    EXPECT_FALSE(scroll_.HasText());
    AdvanceCreditsScroll(scroll_, 1000);
    EXPECT_EQ(scroll_.scroll, -480.0f);
    EXPECT_TRUE(LayOutCreditsLines(scroll_, 20).empty());
  }
}

TEST_F(CreditsScrollTest, CreditsMoveTwentyUnitsASecondAndBiosNineteen) {
  Load("a\nb\n");
  AdvanceCreditsScroll(scroll_, 1000);
  // 1000 ms at 20 units a second: -480 + 20 = -460.
  EXPECT_FLOAT_EQ(scroll_.scroll, -460.0f);
  ResetCreditsScroll(scroll_, CCreditsScroll::kBios);
  LoadBioText(scroll_, 0);  // no text: nothing to scroll
  AdvanceCreditsScroll(scroll_, 1000);
  // The reset to bios mode starts at minus that window's height, 171, and without lines the second
  // that passes moves nothing.
  EXPECT_FLOAT_EQ(scroll_.scroll, -171.0f);
  scroll_.bio_lines = {u"line"};
  AdvanceCreditsScroll(scroll_, 1000);
  EXPECT_NEAR(scroll_.scroll, -171.0f + 19.0f, 1e-3f);
  // Back to the credits: the scroll starts again below the window.
  CreditsUpdate(0, nullptr, false, 0);
  // The scroll was still in bios mode at -152, so the update itself must have switched the mode,
  // the start and the window height.
  EXPECT_EQ(scroll_.mode, CCreditsScroll::kCredits);
  EXPECT_EQ(scroll_.scroll, -480.0f);
  EXPECT_EQ(scroll_.window_height, 480);
}

TEST_F(CreditsScrollTest, TheWindowShowsTheLinesFromTheScrollDownAndHeadingsAndKeysFollowTheirMarks) {
  // The order of the marks matters: "#@" is a heading whose text is looked up by key, while in
  // "@#key" the "@" comes first, so the "#" belongs to the key and the line is no heading.
  Load("#@UI.Shell.Credits.Thanks\n@#key\n#Heading\nplain\n\nlast");
  // Below the window nothing shows; as the text rises the first lines do.
  EXPECT_TRUE(LayOutCreditsLines(scroll_, 0).empty());
  scroll_.scroll = 0.0f;
  std::vector<CreditsDrawLine> lines = LayOutCreditsLines(scroll_, 20);
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_TRUE(lines[0].heading);
  // The expected text comes from the same lookup, so the test does not depend on the wording or
  // the language.
  EXPECT_EQ(lines[0].text, std::u16string(GetLocalizedText(CrcStringConst("UI.Shell.Credits.Thanks"))));
  EXPECT_FALSE(lines[1].heading);
  EXPECT_EQ(lines[1].text, std::u16string(GetLocalizedText(CrcStringConst("#key"))));
  EXPECT_TRUE(lines[2].heading);
  EXPECT_EQ(lines[2].text, u"Heading");
  EXPECT_EQ(lines[3].text, u"plain");
  EXPECT_TRUE(lines[4].text.empty());
  EXPECT_EQ(lines[5].y, 100.0f);
  for (const CreditsDrawLine& line : lines) EXPECT_EQ(line.alpha, 255);
  // Two lines up: the window starts at line 2 and the cursor moved there.
  scroll_.scroll = 45.0f;
  lines = LayOutCreditsLines(scroll_, 20);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].line, 2u);
  EXPECT_EQ(lines[0].y, -5.0f);
  EXPECT_EQ(scroll_.cursor_line, 2u);
  EXPECT_STREQ(&scroll_.text[scroll_.cursor_offset], "#Heading");
  // Past the last line nothing is drawn.
  scroll_.scroll = 120.0f;
  // 120 / 20 = 6, one past the last line, which is 5.
  EXPECT_TRUE(LayOutCreditsLines(scroll_, 20).empty());
}

TEST_F(CreditsScrollTest, BiosLinesFadeInQuadraticallyAtTheTopAndLinearlyAtTheBottom) {
  // Half-way down the fade 1 - 1.3333334 x 0.25 is 0.66666665 in single
  // precision: 169.99999 truncates to 169.
  const struct {
    float top;
    uint8_t alpha;
  } cases[] = {{42.75f, 255}, {0.0f, 0}, {171.0f, 0}, {85.5f, 169}, {21.375f, 191}, {-10.0f, 0}};
  // Full alpha lies a quarter down the window, at 171 / 4 = 42.75. Half-way to it, at 21.375, the
  // quadratic rise gives 1 - 0.5 x 0.5 = 0.75, and 255 x 0.75 = 191.25 is cut to 191. A top above
  // the window gives 0.
  for (const auto& c : cases) EXPECT_EQ(BiosLineAlpha(c.top, 171), c.alpha) << c.top;
}

TEST_F(CreditsScrollTest, PagesWrapBothWaysAndListedCharactersTakeTheirCKey) {
  // The pages run from 0 to 10, so a step past either end lands on the other.
  EXPECT_EQ(StepBioPage(10, 1), 0u);
  EXPECT_EQ(StepBioPage(0, -1), 10u);
  EXPECT_EQ(StepBioPage(4, 1), 5u);
  // The officer is listed as well, so the plain key expected for the first page below cannot come
  // from a missing entry.
  const std::vector<uint32_t> listed = {CrcStringConst("soldier_b"), CrcStringConst("officer")};
  EXPECT_EQ(BioTextKey(2, listed), CrcStringConst("UI.Shell.Bios.AlphaRiflemanC"));
  EXPECT_EQ(BioTextKey(2, {}), CrcStringConst("UI.Shell.Bios.AlphaRifleman"));
  // The first page always takes its plain key.
  EXPECT_EQ(BioTextKey(0, listed), CrcStringConst("UI.Shell.Bios.Officer"));
}

TEST_F(CreditsScrollTest, TheBiosScreenStartsOnItsFirstPageInItsOwnWindow) {
  Load("credits\n");
  BiosUpdate(0, nullptr, false, 0);
  EXPECT_EQ(scroll_.mode, CCreditsScroll::kBios);
  EXPECT_EQ(scroll_.window_height, 171);
  // 480 - 171 = 309: the bios window takes the lowest 171 units of the credits window's height.
  EXPECT_EQ(scroll_.vertical_offset, 309.0f);
  EXPECT_EQ(scroll_.bio_page, 0u);
  EXPECT_EQ(scroll_.bio_texts[0], CrcStringConst("UI.Shell.Bios.Officer"));
  EXPECT_EQ(scroll_.bio_portraits[1], scroll_.bio_portraits[2]);  // one team, one portrait
  // The bio's text, not the credits, scrolls in bios mode; the credits stay.
  scroll_.bio_lines = {u"first", u"second"};
  scroll_.scroll = 0.0f;
  const std::vector<CreditsDrawLine> lines = LayOutCreditsLines(scroll_, 20);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1].text, u"second");
  // The window's offset is added to the line's place: 309 + 1 x 20 = 329.
  EXPECT_EQ(lines[1].y, 329.0f);
  EXPECT_STREQ(scroll_.LineAt(0), "credits");
}

// Nothing here registers the callbacks, so they must be in the registry before the test body runs.
// The lookup goes by the checksum of the name, so a changed name is no longer found.
TEST(CreditsNames, TheScreensCallbacksAreRegistered) {
  for (const char* name : {"CreditsUpdate", "BiosUpdate"})
    EXPECT_NE(CUIRegistry::Get().FindUpdate(CrcString(0, name)), nullptr) << name;
}

}  // namespace
