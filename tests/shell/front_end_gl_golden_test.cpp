// The front end's screens as a player sees them, on the OpenGL backend and
// the program's own path, walked by a scripted pad: each screen shows which
// entry has the focus (the entry's focus bar behind its underlined, opaque
// label, the other labels dimmed) and the legends of its legend kind along
// the bottom, over the page (the start screen's kind has none). The focus moves with the D-pad. The main
// menu's last entry is the one that ends the game.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "shell/scripted_front_end_golden_fixture.h"
#include "shell/shell_state.h"
#include "ui/menu_pages.h"
#include "ui/ui_manager.h"
#include "ui/ui_widget.h"

namespace {

constexpr uint32_t kStartScreen = 170;
constexpr uint32_t kProfiles = 9;
constexpr uint32_t kMainMenu = 19;
constexpr uint32_t kPlayMenu = 42;
constexpr uint32_t kDifficulty = 44;

class GlGoldenFrontEndTest : public ScriptedFrontEndGoldenFixture {
 protected:
  GlGoldenFrontEndTest() : ScriptedFrontEndGoldenFixture(kScript, "front_end.txt") {}
  // Frames until the script has `left` events to come and the screen is
  // shown, then a few more for the focus to settle.
  void RunTo(size_t left, uint32_t screen) {
    for (int i = 0; i < 900 && (pads_->EventsLeft() > left || CUIManager::Get().CurrentScreen() != screen); ++i)
      Frame();
    for (int i = 0; i < 6; ++i) Frame();
    ASSERT_EQ(CUIManager::Get().CurrentScreen(), screen) << LogText();
  }
  // The focused entry's place in the current page's first list.
  static int32_t Focused() {
    CMenuPages* pages = CMenuPages::Get();
    return pages != nullptr && pages->GetCurrentPage() != nullptr
               ? CUIWidget::GetListSelection(pages->GetCurrentPage())
               : -1;
  }
  // Pixels of the focus bar's amber (red and green well over blue) in a row.
  static size_t Amber(const std::vector<uint32_t>& frame, uint32_t y, uint32_t x0, uint32_t x1) {
    size_t n = 0;
    for (uint32_t x = x0; x < x1; ++x) {
      const uint32_t p = frame[y * 640 + x];
      const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
      n += r > 0x90 && g > 0x60 && r > b + 0x50;
    }
    return n;
  }

  // The start screen's START; on the profiles UP to "New profile", A, and A
  // on the name keyboard; A on the first campaign; on the main menu DOWN to
  // the options; UP again and A (play); on the play menu DOWN three times
  // and A (the level list), A on its first level; on the difficulty DOWN.
  static constexpr const char* kScript =
      "1 0 insert\n"
      "60 0 down START\n62 0 up START\n"
      "110 0 down UP\n112 0 up UP\n"
      "150 0 down ACTION\n152 0 up ACTION\n"
      "190 0 down ACTION\n192 0 up ACTION\n"
      "230 0 down ACTION\n232 0 up ACTION\n"
      "270 0 down DOWN\n272 0 up DOWN\n"
      "310 0 down UP\n312 0 up UP\n"
      "314 0 down ACTION\n316 0 up ACTION\n"
      "350 0 down DOWN\n352 0 up DOWN\n"
      "356 0 down DOWN\n358 0 up DOWN\n"
      "362 0 down DOWN\n364 0 up DOWN\n"
      "400 0 down ACTION\n402 0 up ACTION\n"
      "440 0 down ACTION\n442 0 up ACTION\n"
      "480 0 down DOWN\n482 0 up DOWN\n";
  static constexpr size_t kEvents = 29;
};

TEST_F(GlGoldenFrontEndTest, EachScreenShowsItsFocusAndItsLegends) {
  StartUp();
  struct Stop {
    const char* golden;
    size_t left;  // events still to come when the picture is taken
    uint32_t screen;
    int32_t focused;
    uint32_t bar_y;  // a row through the bright upper half of the focused entry's bar
    bool legends;    // the screen's legend kind names legends (the start screen's none)
  } const stops[] = {
      {"front_start_menu", kEvents - 1, kStartScreen, 0, 144, false},
      {"front_profiles", kEvents - 5, kProfiles, 0, 134, true},
      {"front_main_menu", kEvents - 13, kMainMenu, 1, 180, true},
      {"front_play_menu", kEvents - 17, kPlayMenu, 0, 144, true},
      {"front_difficulty", 0, kDifficulty, 1, 180, true},
  };
  for (const Stop& stop : stops) {
    SCOPED_TRACE(stop.golden);
    RunTo(stop.left, stop.screen);
    EXPECT_EQ(Focused(), stop.focused);
    const std::vector<uint32_t> frame = gl_.device->CaptureFrame();
    EXPECT_GT(Amber(frame, stop.bar_y, 200, 440), 150u);
    // The legends along the bottom, over the page: text at y 430 to 445.
    const size_t legend = Differing(frame, 40, 428, 600, 446, At(frame, 20, 436));
    if (stop.legends)
      EXPECT_GT(legend, 40u);
    else
      EXPECT_EQ(legend, 0u);
    EXPECT_TRUE(platform::MatchesGolden(stop.golden, frame, 640, 480));
  }
}

}  // namespace
