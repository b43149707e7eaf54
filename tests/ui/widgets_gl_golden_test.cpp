// The content widgets on the OpenGL backend, on the program's own path: the
// "Shell" state on the sample data with a scripted pad. The profiles page
// (backdrop image, title box, the list with its focused row, texts in the
// game's fonts) and the cheat page after the keyboard typed "AB" (the
// seven-column keyboard with its focused key, the bound text showing the
// typed code, the underline, the field box) match their golden images.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/cheat_codes.h"
#include "core/debug/console.h"
#include "shell/scripted_front_end_golden_fixture.h"
#include "shell/menu_flow.h"
#include "ui/menu_pages.h"
#include "ui/ui_manager.h"
#include "ui/ui_widget_kinds.h"

namespace {

constexpr uint32_t kProfilesScreen = 9;
constexpr uint32_t kCheatsScreen = 36;

class GlGoldenWidgetsTest : public ScriptedFrontEndGoldenFixture {
 protected:
  GlGoldenWidgetsTest() : ScriptedFrontEndGoldenFixture(kScript, "widgets.txt") {}
  void RunUntilEventsLeft(size_t left) {
    for (int i = 0; i < 400 && pads_->EventsLeft() > left; ++i) Frame();
    Frame();
    Frame();
  }
  static CUIWidget* CurrentPage() {
    CMenuPages* pages = CMenuPages::Get();
    return pages != nullptr ? pages->GetCurrentPage() : nullptr;
  }

  // START on the start screen; on the cheat page A on "A", right, A on "B".
  static constexpr const char* kScript =
      "1 0 insert\n"
      "30 0 down START\n32 0 up START\n"
      "100 0 down ACTION\n102 0 up ACTION\n"
      "106 0 down RIGHT\n108 0 up RIGHT\n"
      "112 0 down ACTION\n114 0 up ACTION\n";
  static constexpr size_t kTypingEvents = 6;
};

TEST_F(GlGoldenWidgetsTest, TheProfilesListAndTheCheatKeyboardWithTypedText) {
  StartUp();
  for (int i = 0; i < 400 && CUIManager::Get().CurrentScreen() != kProfilesScreen; ++i) Frame();
  ASSERT_EQ(CUIManager::Get().CurrentScreen(), kProfilesScreen) << LogText();
  RunUntilEventsLeft(kTypingEvents);
  for (int i = 0; i < 30; ++i) Frame();
  const std::vector<uint32_t> profiles = gl_.device->CaptureFrame();
  // Not one flat colour: backdrop, boxes and text.
  EXPECT_GT(Differing(profiles, 0, 0, 640, 480, At(profiles, 2, 2)), 640u * 48u);
  EXPECT_TRUE(platform::MatchesGolden("widgets_profiles", profiles, 640, 480));

  CUIManager::Get().SetScreen(kCheatsScreen, 0);
  Frame();
  ASSERT_NE(CurrentPage(), nullptr);
  ASSERT_EQ(CurrentPage()->Id(), CrcString(0, "CheatsUI"));
  RunUntilEventsLeft(0);
  for (int i = 0; i < 10; ++i) Frame();
  ASSERT_EQ(std::u16string(CCheatCodeManager::Get().GetEntryText()), u"AB");
  const std::vector<uint32_t> cheats = gl_.device->CaptureFrame();
  // The code field (x 140 to 500, y 120 to 150) shows the typed text over
  // its box: more than one colour there.
  EXPECT_GT(Differing(cheats, 150, 122, 490, 148, At(cheats, 145, 123)), 20u);
  // The underline at y 152 from x 140 to 500 is drawn in its gold colour
  // (red over blue), on the screen and not black.
  auto gold = [&](uint32_t x) {
    for (uint32_t y = 150; y <= 153; ++y) {
      const uint32_t p = At(cheats, x, y);
      if (((p >> 16) & 0xFF) > 0xA0 && ((p >> 16) & 0xFF) > (p & 0xFF) + 0x40) return true;
    }
    return false;
  };
  EXPECT_TRUE(gold(145));
  EXPECT_TRUE(gold(320));
  EXPECT_TRUE(gold(495));
  EXPECT_FALSE(gold(130));
  EXPECT_FALSE(gold(510));
  EXPECT_TRUE(platform::MatchesGolden("widgets_cheat_keyboard", cheats, 640, 480));
}

// The debug console's widget gallery: every content kind on one page, its
// bound texts showing a value of each binding type.
TEST_F(GlGoldenWidgetsTest, TheWidgetGalleryShowsEveryKind) {
  StartUp();
  for (int i = 0; i < 400 && CUIManager::Get().CurrentScreen() != kProfilesScreen; ++i) Frame();
  ASSERT_EQ(CUIManager::Get().CurrentScreen(), kProfilesScreen) << LogText();
  ASSERT_TRUE(CConsole::Get().Execute("UI.Gallery"));
  ASSERT_EQ(Logged("UI.Gallery: the widget gallery is shown"), 1u) << LogText();
  for (int i = 0; i < 10; ++i) Frame();
  ASSERT_NE(CurrentPage(), nullptr);
  ASSERT_EQ(CurrentPage()->Id(), CrcString(0, "WidgetGalleryUI"));
  const std::vector<uint32_t> gallery = gl_.device->CaptureFrame();
  // The bound texts' column holds text on each of its six rows.
  for (uint32_t row = 0; row < 6; ++row)
    EXPECT_GT(Differing(gallery, 24, 60 + row * 22, 180, 78 + row * 22, At(gallery, 20, 60 + row * 22)), 10u)
        << row;
  EXPECT_TRUE(platform::MatchesGolden("widgets_gallery", gallery, 640, 480));
}

}  // namespace
