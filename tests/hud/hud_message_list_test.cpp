// The tickers: a line waits at the right edge until the one before it and
// its space are on screen, nothing moves at speed 0, posted texts are cut
// to 511 characters; the framed text boxes' info and status states.
#include <gtest/gtest.h>

#include <string>

#include "hud/hud_message_list.h"
#include "hud/hud_text_frame.h"

namespace {

// Each test gets a ticker of its own at its default settings, so speeds and lines set in one test
// never reach the next.
class HUDTickerTest : public ::testing::Test {
 protected:
  void TearDown() override { ticker_.Reset(); }
  CHUDMessageList ticker_;
};

TEST_F(HUDTickerTest, ALineWaitsUntilTheOneBeforeAndItsSpaceAreOnScreen) {
  ASSERT_TRUE(ticker_.Post(u"first", 640.0f));
  ASSERT_TRUE(ticker_.Post(u"second", 640.0f));
  HUDMessageNode* first = ticker_.First();
  // The width is set by hand because no layout runs here; the second line's start depends on it.
  first->width = 100.0f;
  HUDMessageNode* second = first->next;
  // Speed 40, space 40: the first travels 140 px (3.5 s) before its end
  // with the space reaches the right edge.
  for (int i = 0; i < 6; ++i) ticker_.Update(0.5f, 640.0f);
  // Six steps of 20 px put the first line at 520. Its end with the space is at 520 + 100 + 40 =
  // 660, still 20 px past the edge, so the second has not started.
  EXPECT_EQ(second->moving, 0);
  EXPECT_EQ(second->x, 640.0f);
  ticker_.Update(0.5f, 640.0f);
  EXPECT_EQ(first->x, 500.0f);
  EXPECT_EQ(second->moving, 1);
  // The seventh step brings that sum to exactly 640, which is enough. The second line starts and
  // moves its own 20 px within the same update.
  EXPECT_EQ(second->x, 620.0f);
}

TEST_F(HUDTickerTest, ALineThatLeftTheScreenIsFreed) {
  ASSERT_TRUE(ticker_.Post(u"gone", 640.0f));
  ticker_.First()->width = 100.0f;
  // 640 + 100 + 40 px to travel at 40 px/s.
  for (int i = 0; i < 39; ++i) ticker_.Update(0.5f, 640.0f);
  // After 39 steps x is 640 - 780 = -140, so the line's end with its space lies exactly on 0. That
  // still counts as present; the next step frees it.
  EXPECT_EQ(ticker_.Count(), 1u);
  ticker_.Update(0.5f, 640.0f);
  EXPECT_EQ(ticker_.Count(), 0u);
  EXPECT_EQ(ticker_.First(), nullptr);
}

TEST_F(HUDTickerTest, AtSpeedZeroNothingMovesAndLinesPileUp) {
  ticker_.Configure(440.0f, 0xFFFFFFFFu, 0.0f, 0.0f);
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(ticker_.Post(u"line", 640.0f));
  ticker_.First()->width = 60.0f;
  for (int i = 0; i < 100; ++i) ticker_.Update(0.033f, 640.0f);
  EXPECT_EQ(ticker_.Count(), 5u);
  EXPECT_EQ(ticker_.First()->x, 640.0f);
  // The first line stays at 640, so its end never comes inside the edge and the lines behind it
  // keep waiting.
  EXPECT_EQ(ticker_.First()->next->moving, 0);
}

TEST_F(HUDTickerTest, PostedTextsAreCutTo511CharactersAndTerminated) {
  const struct {
    size_t length;
    size_t kept;
  } cases[] = {{0, 0}, {1, 1}, {511, 511}, {512, 511}, {2000, 511}};
  for (const auto& c : cases) {
    // First() returns the oldest line, so the previous case's line has to go before this one is
    // read.
    ticker_.Reset();
    const std::u16string text(c.length, u'x');
    ASSERT_TRUE(ticker_.Post(text.c_str(), 640.0f));
    const HUDMessageNode* node = ticker_.First();
    EXPECT_EQ(std::u16string(node->text).size(), c.kept) << c.length;
    // For the longest texts the terminator sits at index 511, after the 511 kept characters.
    EXPECT_EQ(node->text[c.kept], 0);
  }
  ticker_.Reset();
  ASSERT_TRUE(ticker_.Post(nullptr, 640.0f));
  EXPECT_EQ(ticker_.First()->text[0], 0);
}

TEST_F(HUDTickerTest, WithoutAFontLinesMeasureNothingAndNothingIsDrawn) {
  ASSERT_TRUE(ticker_.Post(u"line", 640.0f));
  ticker_.Layout(nullptr);
  EXPECT_EQ(ticker_.First()->width, 0.0f);
  // One step takes the line to x 620, inside the screen, so its position is not why nothing is
  // drawn.
  ticker_.Update(0.5f, 640.0f);
  ticker_.Render();
  EXPECT_EQ(ticker_.drawn, 0u);
}

TEST(HUDTextFrame, AnchorsScaleFromTheReferenceScreenInIntegers) {
  const struct {
    uint32_t w, h, x, y;
    // The last case shows the rounding: 101 x 768 / 480 = 161.6 gives 161, cut rather than
    // rounded.
    int32_t ax, ay;
  } cases[] = {{640, 480, 320, 124, 320, 124}, {1280, 720, 320, 124, 640, 186}, {1280, 720, 320, 172, 640, 258},
               {1366, 768, 320, 101, 683, 161}};
  for (const auto& c : cases) {
    int32_t x = 0, y = 0;
    HUDFrameAnchor(c.w, c.h, c.x, c.y, &x, &y);
    EXPECT_EQ(x, c.ax);
    EXPECT_EQ(y, c.ay);
  }
}

// The frame is a single shared object, so it is initialised both before and after each test to
// keep open boxes from leaking between them.
class HUDTextFrameTest : public ::testing::Test {
 protected:
  void SetUp() override { frame_.Init(); }
  void TearDown() override { frame_.Init(); }
  // The time is the length of one update, not the total. It matters because a state changes at
  // most once in each of the updates tested here.
  void Run(float seconds, int frames) {
    for (int i = 0; i < frames; ++i) frame_.Update(seconds);
  }
  CHUDTextFrame& frame_ = CHUDTextFrame::Get();
};

TEST_F(HUDTextFrameTest, TheStatusBoxShowsForOneSecondAfterItOpens) {
  frame_.SetText(u"Saving");
  EXPECT_EQ(frame_.status_state, CHUDTextFrame::kOpening);
  EXPECT_EQ(frame_.status_countdown, 0.0f);
  Run(0.125f, 1);
  EXPECT_EQ(frame_.status_state, CHUDTextFrame::kOpen);
  EXPECT_EQ(frame_.boxes[CHUDTextFrame::kStatus].text_alpha[0], 1.0f);
  // 0.125 is exact in binary, so eight steps land on 0 without a remainder. Reaching 0 does not
  // close the box yet; the following update does.
  Run(0.125f, 8);  // 1 s open: the display time reaches 0
  EXPECT_EQ(frame_.status_state, CHUDTextFrame::kOpen);
  Run(0.125f, 1);
  EXPECT_EQ(frame_.status_state, CHUDTextFrame::kClosing);
  Run(0.125f, 1);
  EXPECT_EQ(frame_.status_state, CHUDTextFrame::kClosed);
}

TEST_F(HUDTextFrameTest, PostingEveryFrameKeepsTheStatusBoxOpen) {
  // Sixty steps of 0.1 s make 6 s, far beyond the one second of display, so the box stays open
  // only if each post renews that time.
  for (int i = 0; i < 60; ++i) {
    frame_.SetText(u"Waiting");
    frame_.Update(0.1f);
    EXPECT_NE(frame_.status_state, CHUDTextFrame::kClosing) << i;
  }
  frame_.SetText(nullptr);  // an empty text closes it
  EXPECT_EQ(frame_.status_state, CHUDTextFrame::kClosing);
}

TEST_F(HUDTextFrameTest, NewInfoTextWhileOpenMovesTheFrameWithoutACollapse) {
  frame_.SetInfoText(u"Alpha");
  EXPECT_EQ(frame_.info_state, CHUDTextFrame::kOpening);
  EXPECT_FLOAT_EQ(frame_.info_countdown, 0.25f);
  Run(0.1f, 3);
  EXPECT_EQ(frame_.info_state, CHUDTextFrame::kOpen);
  // Three steps of 0.1 s overrun the 0.25 s countdown, which stops at 0 instead of going negative.
  EXPECT_EQ(frame_.info_countdown, 0.0f);
  frame_.SetInfoText(u"Bravo");
  EXPECT_EQ(frame_.info_state, CHUDTextFrame::kOpening);
  EXPECT_EQ(frame_.info_countdown, 0.0f);  // the remaining countdown: no collapse
  frame_.CloseInfo();
  EXPECT_EQ(frame_.info_state, CHUDTextFrame::kClosing);
  frame_.CloseInfo();  // closing already: nothing
  EXPECT_EQ(frame_.info_state, CHUDTextFrame::kClosing);
  Run(0.1f, 3);
  EXPECT_EQ(frame_.info_state, CHUDTextFrame::kClosed);
}

}  // namespace
