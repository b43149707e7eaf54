/*
 * Exercises the waiting panel: how it builds its bounded UTF-16 text, clamps its alpha, times out
 * and issues its draws. The panel is one shared object, so the fixture resets it before and after
 * each test and replaces the platform clock with a manual one. Tests that need the title or the
 * text draws first mount and load the panel's font. Draw also changes the panel, moving the fade
 * and adding the waiting line, so the order of calls matters.
 */
#include "render/debug/wait_feedback_panel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/debug/console_canvas.h"
#include "render/debug/debug_overlay.h"
#include "platform/clock/clock.h"
#include "core/text/crc_string.h"
#include "render/font_test_support.h"
#include "render/renderer.h"

namespace {

// The panel's font, loaded from a mounted test package.
const std::string kPanelFontFile = std::string(CWaitFeedbackPanel::kFontName) + ".fnt";

class WaitFeedbackPanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    panel().Reset();
    previous_clock_ = platform::SetClock(&clock_);
  }
  void TearDown() override {
    panel().Reset();
    // The manual clock is a member of the fixture, so the previous clock must be back before the
    // fixture is destroyed.
    platform::SetClock(previous_clock_);
  }
  static CWaitFeedbackPanel& panel() { return CWaitFeedbackPanel::Get(); }
  // Starting away from zero exposes a timeout measured from zero: after 8 visible seconds this
  // clock reads 13000.
  platform::ManualClock clock_{5000};
  platform::IClock* previous_clock_ = nullptr;
};

TEST_F(WaitFeedbackPanelTest, LinesAreCutSoTheTextStaysWithin511Characters) {
  const std::u16string long_line(600, u'x');
  panel().AppendLine(u"first");
  EXPECT_EQ(std::u16string(panel().Text()), u"first\n");
  panel().AppendLine(long_line.c_str());
  const std::u16string text = panel().Text();
  // The first line takes 6 characters with its line feed, which leaves 505 for the long one.
  EXPECT_EQ(text.size(), 511u);
  EXPECT_EQ(text.substr(0, 6), u"first\n");
  panel().AppendLine(u"more");
  EXPECT_EQ(std::u16string(panel().Text()).size(), 511u);
}

TEST_F(WaitFeedbackPanelTest, TitleWithItsDashLineComesFirstOnlyWhenTheFontExists) {
  {
    // The font lives as long as this block, so the lines after it run without one.
    FontFixture fonts(kPanelFontFile, TestFontFile(TestFontCharacters()));
    ASSERT_NE(CFontManager::FindOrLoad(CrcString(0, CWaitFeedbackPanel::kFontName)), nullptr);
    panel().AppendTitleByKey(0x12345678u);  // a missing key: empty title, empty dash line
    EXPECT_EQ(std::u16string(panel().Text()), u"\n\n");
    panel().ClearText();
  }
  // With the font loaded, the first line added to an empty text brings the title and dashes along;
  // here only the line itself is stored.
  panel().AppendLine(u"no font");
  EXPECT_EQ(std::u16string(panel().Text()), u"no font\n");
}

TEST_F(WaitFeedbackPanelTest, AlphaIsClampedAndResetOnlyWhenAsked) {
  panel().SetAlpha(2.0f);
  EXPECT_EQ(panel().Alpha(), 1.0f);
  panel().SetAlpha(-1.0f);
  EXPECT_EQ(panel().Alpha(), 0.0f);
  panel().SetAlpha(0.5f);
  // True keeps the current alpha, false sets it to zero.
  panel().ResetAlpha(true);
  EXPECT_EQ(panel().Alpha(), 0.5f);
  panel().ResetAlpha(false);
  EXPECT_EQ(panel().Alpha(), 0.0f);
}

TEST_F(WaitFeedbackPanelTest, TimesOutAfterEightSecondsVisible) {
  panel().SetVisible(true);
  // The limit itself does not count as a timeout: 8000 ms is still in time, 8001 ms is not.
  clock_.AdvanceMs(8000);
  panel().Draw(0.0f, 1.0f);
  EXPECT_FALSE(panel().TimedOut());
  clock_.AdvanceMs(1);
  panel().Draw(0.5f, 1.0f);
  EXPECT_TRUE(panel().TimedOut());
  // Elapsed time is the sum of the steps passed to Draw, 0.0 + 0.5, and is independent of the 8001
  // ms on the clock.
  EXPECT_FLOAT_EQ(panel().ElapsedSeconds(), 0.5f);
}

TEST_F(WaitFeedbackPanelTest, DrawsWithAFadingBoxAndTheWaitingLineOnce) {
  FontFixture fonts(kPanelFontFile, TestFontFile(TestFontCharacters()));
  ASSERT_NE(CFontManager::FindOrLoad(CrcString(0, CWaitFeedbackPanel::kFontName)), nullptr);
  // Recording starts after the font is loaded, so that calls made by loading are not counted as
  // panel draws.
  fonts.StartRecording();
  panel().Draw(0.1f, 1.0f);
  EXPECT_TRUE(fonts.Draws().empty());  // nothing to show yet
  panel().SetAlpha(1.0f);
  panel().AppendLine(u"peer 2");
  panel().Draw(0.1f, 1.0f);
  panel().Draw(0.1f, 1.0f);
  EXPECT_NEAR(panel().Fade(), 0.8f, 1e-6);
  // Each draw: the box (a strip of 4 vertices), then the text in the font.
  size_t boxes = 0, texts = 0;
  for (const platform::DeviceCall& draw : fonts.Draws()) {
    // A vertex draw with another vertex count is counted neither as a box nor as text.
    if (draw.op == platform::DeviceOp::kDrawVertices) boxes += draw.args[2] == 4u;
    else ++texts;
  }
  EXPECT_EQ(boxes, 2u);
  EXPECT_GE(texts, 4u);  // lines in the font, each with its shadow
  EXPECT_EQ(texts % 2, 0u);
  // The waiting line was appended once although the panel was drawn twice.
  const std::u16string text = panel().Text();
  size_t feeds = 0;
  for (char16_t c : text) feeds += c == u'\n';
  EXPECT_EQ(feeds, 4u);  // title, dashes, "peer 2", waiting line
}

}  // namespace
