// Opening and closing radial menus by name: the enter callback decides
// whether a menu opens, closing runs the exit callback and shows the HUD's
// side elements again, and a name no menu has changes nothing.
#include <gtest/gtest.h>

#include "core/text/crc_string.h"
#include "hud/hud_tint.h"
#include "input/radial_callbacks.h"
#include "input/radial_menu_controller.h"

namespace {

int g_enters = 0;
int g_exits = 0;
bool g_enter_answer = true;

bool CountingEnter(RadialMenu&) {
  ++g_enters;
  return g_enter_answer;
}
void CountingExit(RadialMenu&) { ++g_exits; }

class RadialMenuControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CRadialMenuController::Get().Reset();
    g_enters = g_exits = 0;
    g_enter_answer = true;
    for (uint32_t name : {kFirst, kSecond}) {
      if (CRadialCallbackRegistry::Get().FindMenu(name) != nullptr) continue;
      RadialMenu menu;
      menu.name_hash = name;
      menu.enter = &CountingEnter;
      menu.exit = &CountingExit;
      CRadialCallbackRegistry::Get().AddMenu(menu);
    }
  }
  void TearDown() override {
    CRadialMenuController::Get().Reset();
    ResetHUDElementsHidden();
  }
  static constexpr uint32_t kFirst = CrcStringConst("RadialControllerTestFirst");
  static constexpr uint32_t kSecond = CrcStringConst("RadialControllerTestSecond");
};

TEST_F(RadialMenuControllerTest, AMenuOpensByNameAndClosingRunsItsExitAndShowsTheHUD) {
  CRadialMenuController& controller = CRadialMenuController::Get();
  OpenRadialMenu(CrcStringConst("RadialControllerTestNoSuchMenu"));
  EXPECT_FALSE(controller.IsOpen());
  EXPECT_EQ(controller.Current(), nullptr);

  OpenRadialMenu(kFirst);
  EXPECT_TRUE(controller.IsOpen());
  EXPECT_TRUE(IsRadialMenuOpen(kFirst));
  EXPECT_FALSE(IsRadialMenuOpen(kSecond));
  EXPECT_EQ(g_enters, 1);
  EXPECT_EQ(controller.Current()->open, 1);
  // Another menu replaces the open one at once, without the first's exit.
  OpenRadialMenu(kSecond);
  EXPECT_TRUE(IsRadialMenuOpen(kSecond));
  EXPECT_EQ(g_enters, 2);
  EXPECT_EQ(g_exits, 0);
  // Closing: the exit callback, the side elements shown.
  SetHUDElementsHidden(true, false);
  CloseRadialMenu();
  EXPECT_FALSE(controller.IsOpen());
  EXPECT_EQ(g_exits, 1);
  EXPECT_FALSE(HUDElementsHidden());
  EXPECT_EQ(CRadialCallbackRegistry::Get().FindMenu(kSecond)->open, 0);
  // Closing again does nothing.
  CloseRadialMenu();
  EXPECT_EQ(g_exits, 1);
}

TEST_F(RadialMenuControllerTest, AMenuWhoseEnterRefusesClosesAgainAtOnce) {
  g_enter_answer = false;
  OpenRadialMenu(kFirst);
  EXPECT_FALSE(CRadialMenuController::Get().IsOpen());
  EXPECT_FALSE(IsRadialMenuOpen(kFirst));
  EXPECT_EQ(g_enters, 1);
  EXPECT_EQ(g_exits, 1);
}

}  // namespace
