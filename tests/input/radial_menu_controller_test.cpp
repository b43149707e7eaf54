// The radial menu controller: opening and closing by name, the hold and
// toggle modes, the direction inputs and their two-frame highlight, the
// select and its locks, the fade spring, the layout around the display's
// centre and the drawn widgets' alpha.
#include <gtest/gtest.h>

#include <cmath>

#include "core/text/crc_string.h"
#include "hud/hud_elements.h"
#include "hud/hud_tint.h"
#include "input/controller_input.h"
#include "input/input_action_handlers.h"
#include "input/input_context_stack.h"
#include "input/order_cursors.h"
#include "input/radial_callbacks.h"
#include "input/radial_menu_controller.h"

namespace {

// Menu callbacks are plain function pointers and cannot capture a fixture, so they report through
// these globals, which SetUp resets before each test.
int g_enters = 0;
int g_exits = 0;
int g_cancels = 0;
bool g_enter_answer = true;

// A refused call is counted too, and it returns before DefaultEnterCallback can do its work.
bool CountingEnter(RadialMenu& menu) {
  ++g_enters;
  if (!g_enter_answer) return false;
  return DefaultEnterCallback(menu);
}
// Closes the one shared controller, whichever menu it holds by then. Running it after another menu
// has been opened would therefore close the new menu.
void CountingExit(RadialMenu&) {
  ++g_exits;
  CRadialMenuController::Get().SetOpen(false);
}
// Has its own counter so that a test can tell a cancel from an ordinary exit.
void CountingCancel(RadialMenu&) {
  ++g_cancels;
  CRadialMenuController::Get().SetOpen(false);
}
// As a direction's default test, this makes that direction the preselected one.
bool Yes(RadialMenu&) { return true; }

constexpr uint32_t kFirst = CrcStringConst("RadialControllerTestFirst");
constexpr uint32_t kSecond = CrcStringConst("RadialControllerTestSecond");
constexpr uint32_t kSelect = CrcStringConst("Select");
constexpr uint32_t kAlt1 = CrcStringConst("Alt1");

// Menus hold hashes of the action's name and its parameter, not their text, so a pair built here
// looks the same as one read from a menu file.
RadialActionPair Action(const char* tag, const char* parameter) {
  return RadialActionPair{CrcString(0, tag), CrcString(0, parameter)};
}

// A renderer pointer for Draw, which only asks whether there is one.
const CRenderer* SomeRenderer() {
  // Static, so the address stays valid after the return. There is no renderer behind it, and a
  // Draw that read through the pointer would read an int's storage.
  static int storage = 0;
  return reinterpret_cast<const CRenderer*>(&storage);
}

// Gives each test two registered menus, one in hold mode and one in toggle mode, and a freshly
// initialised controller. The tests alter the registered menus through Menu() before opening them,
// then drive the controller directly or through the input handlers.
class RadialMenuControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The controller lets go of its current menu before the registry drops the menus, so it is not
    // left pointing at one that is gone.
    CRadialMenuController::Get().Shutdown();
    CRadialCallbackRegistry::Get().ClearMenus();
    g_enters = g_exits = g_cancels = 0;
    g_enter_answer = true;
    // Frag is the starting value in every test: smoke afterwards shows that the up direction's
    // action ran, and an unchanged frag can show that nothing did.
    CGrenadeCursor::Get().grenade_type = CGrenadeCursor::kTypeFrag;
    // First: up gives smoke (preselected), down gives frag.
    RadialMenu first;
    first.name_hash = kFirst;
    first.enter = &CountingEnter;
    first.exit = &CountingExit;
    first.cancel = &CountingCancel;
    std::snprintf(first.directions[0].label_key, kRadialTextChars, "%s", "code.radial.targeting.smoke");
    first.directions[0].actions[0] = Action("SELECT_GRENADE", "smoke");
    first.directions[0].default_test = &Yes;
    std::snprintf(first.directions[1].label_key, kRadialTextChars, "%s", "code.radial.targeting.frag");
    first.directions[1].actions[0] = Action("SELECT_GRENADE", "frag");
    CRadialCallbackRegistry::Get().AddMenu(first);
    // The copy shares the first menu's callbacks and directions, so the two differ only in name
    // and mode. Left and right get no label in either, which leaves them disabled.
    RadialMenu second = first;
    second.name_hash = kSecond;
    second.mode = RadialMenu::kModeToggle;
    CRadialCallbackRegistry::Get().AddMenu(second);
    // Depends on the Shutdown above, because Init answers false when the controller is already set
    // up.
    CRadialMenuController::Get().Init();
  }
  void TearDown() override {
    CRadialMenuController::Get().Shutdown();
    CRadialCallbackRegistry::Get().ClearMenus();
    ResetHUDElementsHidden();
    ResetHUDRings();
  }
  // Returns the registry's own menu, so a change is seen the next time that menu is opened. The
  // name must be registered, as the result of the lookup is dereferenced unchecked.
  static RadialMenu& Menu(uint32_t name) { return *CRadialCallbackRegistry::Get().FindMenu(name); }
  static CRadialMenuController& C() { return CRadialMenuController::Get(); }
  static bool ContextOnTop() { return CInputSystem::Get().Stacks().main.Top() == &C().Context(); }
};

TEST_F(RadialMenuControllerTest, AMenuOpensByNameAndClosingRunsItsExitAndShowsTheHUD) {
  CRadialMenuController& controller = C();
  // An unknown name is ignored and leaves no current menu.
  OpenRadialMenu(CrcStringConst("RadialControllerTestNoSuchMenu"));
  EXPECT_FALSE(controller.IsOpen());
  EXPECT_EQ(controller.Current(), nullptr);

  OpenRadialMenu(kFirst);
  EXPECT_TRUE(controller.IsOpen());
  EXPECT_TRUE(IsRadialMenuOpen(kFirst));
  EXPECT_TRUE(ContextOnTop());
  EXPECT_EQ(g_enters, 1);
  // Another menu replaces the open one at once, without the first's exit.
  OpenRadialMenu(kSecond);
  EXPECT_TRUE(IsRadialMenuOpen(kSecond));
  EXPECT_TRUE(ContextOnTop());
  EXPECT_EQ(g_enters, 2);
  EXPECT_EQ(g_exits, 0);
  // Hidden by hand first, so that the check after closing shows that the close brought the HUD
  // back.
  SetHUDElementsHidden(true, false);
  CloseRadialMenu();
  EXPECT_FALSE(controller.IsOpen());
  EXPECT_FALSE(ContextOnTop());
  EXPECT_EQ(g_exits, 1);
  EXPECT_FALSE(HUDElementsHidden());
  // Closing with nothing open must not run the exit a second time.
  CloseRadialMenu();
  EXPECT_EQ(g_exits, 1);
}

TEST_F(RadialMenuControllerTest, AMenuWhoseEnterRefusesClosesAgainAtOnceAndLeavesTheStack) {
  g_enter_answer = false;
  // Remembered before opening, so the test can show that the stack ends exactly as it began.
  CInputContext* top = CInputSystem::Get().Stacks().main.Top();
  OpenRadialMenu(kFirst);
  EXPECT_FALSE(C().IsOpen());
  EXPECT_EQ(g_enters, 1);
  // The exit runs even though the enter refused, so an exit callback must cope with a menu that
  // was never properly entered.
  EXPECT_EQ(g_exits, 1);
  EXPECT_EQ(CInputSystem::Get().Stacks().main.Top(), top);
  C().Draw(SomeRenderer());
  EXPECT_EQ(HUDRingCount(0), 0u);
}

TEST_F(RadialMenuControllerTest, AQuickHoldModeReleaseRunsTheDefaultDirectionUnseen) {
  OpenRadialMenu(kFirst);
  EXPECT_EQ(C().default_direction, 0);
  EXPECT_FALSE(C().IsShown());
  // A tenth of a second is below the half second after which hold mode shows its menu, so nothing
  // may be drawn yet.
  C().Update(0.1f);
  C().Draw(SomeRenderer());
  EXPECT_EQ(HUDRingCount(0), 0u);
  C().Select(kSelect, 0, 0, 0);
  // No direction was pushed, so smoke can only have come from the preselected up direction.
  EXPECT_EQ(CGrenadeCursor::Get().grenade_type, CGrenadeCursor::kTypeSmoke);
  EXPECT_FALSE(C().IsOpen());
  EXPECT_EQ(g_exits, 1);
  EXPECT_EQ(g_cancels, 0);
}

TEST_F(RadialMenuControllerTest, QuickReleasesWithoutADefaultOrUnderTheSelectLockRunNothing) {
  struct Case {
    const char* what;
    bool no_default;
    uint8_t locks;
    int cancels;
  };
  const Case cases[] = {
      {"no default: the centre cancels", true, 0, 1},
      {"select lock: closed at once", false, RadialMenu::kSelectLock, 0},
  };
  for (const Case& c : cases) {
    g_exits = g_cancels = 0;
    // Both changes are made before the menu opens, because the default direction is already
    // settled once the open returns. Every row writes both fields, so nothing carries over from
    // the row before.
    Menu(kFirst).directions[0].default_test = c.no_default ? nullptr : &Yes;
    Menu(kFirst).lock_flags = c.locks;
    CGrenadeCursor::Get().grenade_type = CGrenadeCursor::kTypeFrag;
    OpenRadialMenu(kFirst);
    ASSERT_TRUE(C().IsOpen()) << c.what;
    C().Select(kSelect, 0, 0, 0);
    EXPECT_FALSE(C().IsOpen()) << c.what;
    EXPECT_EQ(g_cancels, c.cancels) << c.what;
    EXPECT_EQ(CGrenadeCursor::Get().grenade_type, CGrenadeCursor::kTypeFrag) << c.what;
  }
}

TEST_F(RadialMenuControllerTest, TheCentreOfAMenuWithoutACancelCallbackClosesIt) {
  // With neither a cancel callback nor a default direction, the select falls to the centre, and
  // the controller has to close the menu by itself.
  Menu(kFirst).cancel = nullptr;
  Menu(kFirst).directions[0].default_test = nullptr;
  OpenRadialMenu(kFirst);
  C().Select(kSelect, 0, 0, 0);
  EXPECT_FALSE(C().IsOpen());
  EXPECT_FALSE(ContextOnTop());
}

TEST_F(RadialMenuControllerTest, TwoPushesInOneFrameRequestOnceAndTheHighlightMovesOnTheSecondUpdate) {
  OpenRadialMenu(kFirst);
  C().Update(1.0f / 30.0f);
  EXPECT_EQ(C().current_direction, 0);
  C().SelectDirection(1);
  C().SelectDirection(1);
  // A push shows a hold-mode menu at once, without the half-second wait.
  EXPECT_TRUE(C().IsShown());
  EXPECT_EQ(C().pending_direction, 1);
  // The second push neither adds to the countdown nor queues another request. It goes from 2 to 1
  // on the first update, which leaves direction 0 highlighted, and to 0 on the second, which moves
  // the highlight to 1.
  EXPECT_EQ(C().pending_countdown, 2);
  C().Update(1.0f / 30.0f);
  EXPECT_EQ(C().current_direction, 0);
  C().Update(1.0f / 30.0f);
  EXPECT_EQ(C().current_direction, 1);
  EXPECT_EQ(C().states[1].selected, 1);
  EXPECT_EQ(C().states[0].selected, 0);
  // A disabled direction (no text) cannot be highlighted.
  C().SelectDirection(3);
  C().Update(1.0f / 30.0f);
  C().Update(1.0f / 30.0f);
  EXPECT_EQ(C().current_direction, 1);
  // Select runs the highlighted down direction. Had it used the preselected up direction, the
  // grenade would now be smoke.
  C().Select(kSelect, 0, 0, 0);
  EXPECT_EQ(CGrenadeCursor::Get().grenade_type, CGrenadeCursor::kTypeFrag);
}

TEST_F(RadialMenuControllerTest, HoldModeShowsAfterHalfASecondUnlessTheDirectionLockIsSet) {
  struct Case {
    uint8_t locks;
    bool shown;
  };
  for (const Case c : {Case{0, true}, Case{RadialMenu::kDirectionLock, false}}) {
    Menu(kFirst).lock_flags = c.locks;
    OpenRadialMenu(kFirst);
    ASSERT_TRUE(C().IsOpen());
    // 14 frames make 0.467 seconds, still short of the half second. The two updates further down
    // bring it to 0.533, clear of the limit whatever the rounding of the summed steps.
    for (int frame = 0; frame < 14; ++frame) C().Update(1.0f / 30.0f);
    EXPECT_FALSE(C().IsShown());
    C().Update(1.0f / 30.0f);
    C().Update(1.0f / 30.0f);
    EXPECT_EQ(C().IsShown(), c.shown) << int(c.locks);
    CloseRadialMenu();
  }
}

TEST_F(RadialMenuControllerTest, AlternativeSelectUnderTheAlternativeLockClosesWithoutRunning) {
  // Set 1 of the select actions belongs to Alt1. It is given smoke while the preselected down
  // direction gives frag, so the type left at the end tells which of them ran last.
  Menu(kSecond).select_actions[1][0] = Action("SELECT_GRENADE", "smoke");
  Menu(kSecond).directions[0].default_test = nullptr;
  Menu(kSecond).directions[1].default_test = &Yes;
  Menu(kSecond).lock_flags = RadialMenu::kAlternativeLock;
  OpenRadialMenu(kSecond);
  ASSERT_TRUE(C().IsShown());
  C().Select(kAlt1, 0, 0, 0);
  EXPECT_FALSE(C().IsOpen());
  EXPECT_EQ(CGrenadeCursor::Get().grenade_type, CGrenadeCursor::kTypeFrag);
  // Without the lock the alternative actions run, then the direction's.
  Menu(kSecond).lock_flags = 0;
  OpenRadialMenu(kSecond);
  C().Select(kAlt1, 0, 0, 0);
  // Smoke is set first and the direction's frag then replaces it. In the reverse order the grenade
  // would end as smoke.
  EXPECT_EQ(CGrenadeCursor::Get().grenade_type, CGrenadeCursor::kTypeFrag);
  // One exit for each of the two closings; the locked one runs its exit as well.
  EXPECT_EQ(g_exits, 2);
}

TEST_F(RadialMenuControllerTest, AnActionThatOpensAnotherMenuKeepsTheContextAndSkipsTheOldExit) {
  // Slot 0 still sets smoke and slot 1 then opens the second menu, so this also shows that a
  // direction's actions all run in slot order.
  Menu(kFirst).directions[0].actions[1] = Action("RADIAL_MENU", "RadialControllerTestSecond");
  OpenRadialMenu(kFirst);
  C().Select(kSelect, 0, 0, 0);
  EXPECT_TRUE(IsRadialMenuOpen(kSecond));
  EXPECT_TRUE(ContextOnTop());
  // Running the first menu's exit here would close the controller again, and with it the menu just
  // opened.
  EXPECT_EQ(g_exits, 0);
  EXPECT_EQ(CGrenadeCursor::Get().grenade_type, CGrenadeCursor::kTypeSmoke);
}

TEST_F(RadialMenuControllerTest, CancelAndToggleWithoutAMenuAnswerFalseAndChangeNothing) {
  // With no menu open the handlers answer false, whatever direction or select name they are given.
  EXPECT_FALSE(InputActionRadialCancel(0, 0, 0, 0, false, 0.0f));
  EXPECT_FALSE(InputActionRadialToggle(0, 0, 0, 0, false, 0.0f));
  EXPECT_FALSE(InputActionRadialSelectDirection(0, 0, 0, CrcStringConst("up"), false, 0.0f));
  EXPECT_FALSE(InputActionRadialSelect(0, 0, 0, kSelect, false, 0.0f));
  EXPECT_EQ(g_cancels, 0);
  EXPECT_FALSE(C().IsOpen());
  // The toggle switches to the named menu and keeps the context.
  Menu(kFirst).toggle_hash = kSecond;
  OpenRadialMenu(kFirst);
  EXPECT_TRUE(InputActionRadialToggle(0, 0, 0, 0, false, 0.0f));
  EXPECT_TRUE(IsRadialMenuOpen(kSecond));
  EXPECT_TRUE(ContextOnTop());
  EXPECT_EQ(g_exits, 0);
  InputActionRadialCancel(0, 0, 0, 0, false, 0.0f);
  EXPECT_EQ(g_cancels, 1);
  EXPECT_FALSE(C().IsOpen());
}

TEST_F(RadialMenuControllerTest, ShutdownLeavesNoCurrentMenu) {
  OpenRadialMenu(kFirst);
  // Called while a menu is open, so Shutdown has to take the context off the stack as well as
  // forget the menu.
  C().Shutdown();
  EXPECT_FALSE(C().IsOpen());
  EXPECT_EQ(C().Current(), nullptr);
  EXPECT_FALSE(ContextOnTop());
  EXPECT_FALSE(IsRadialMenuOpen(kFirst));
  EXPECT_FALSE(InputActionRadialCancel(0, 0, 0, 0, false, 0.0f));
}

// The fade runs from 1 towards 0, and the velocity is carried from step to step by the caller. The
// comparisons are exact, so even regrouping the float arithmetic inside the step can fail this
// test.
TEST(RadialFade, TheSpringFollowsTheCriticallyDampedStepInFloat) {
  float fade = 1.0f, velocity = 0.0f;
  StepRadialFade(&fade, &velocity, 1.0f / 30.0f);
  EXPECT_EQ(fade, 0.99521339f);
  EXPECT_EQ(velocity, -0.2848554f);
  StepRadialFade(&fade, &velocity, 1.0f / 30.0f);
  StepRadialFade(&fade, &velocity, 1.0f / 30.0f);
  EXPECT_EQ(fade, 0.96170682f);
  // A slightly shorter step leaves the fade slightly higher, 0.99531 against 0.99521, so the frame
  // time really enters the formula.
  float other = 1.0f, other_velocity = 0.0f;
  StepRadialFade(&other, &other_velocity, 0.033f);
  EXPECT_EQ(other, 0.99530607f);
  fade = 1.0f;
  velocity = 0.0f;
  int frames = 0;
  // The frame limit only stops the test from hanging should the fade never fall. At 30 frames a
  // second the 65 steps take about 2.2 seconds.
  while (fade > 0.01f && frames < 1000) {
    StepRadialFade(&fade, &velocity, 1.0f / 30.0f);
    ++frames;
  }
  EXPECT_EQ(frames, 65);
}

TEST_F(RadialMenuControllerTest, TheLayoutCentresOnTheDisplay) {
  struct Case {
    int direction;
    float petal_x, petal_y, text_x, text_y;
    uint32_t anchor;
  };
  // The centre of the display is (320, 240). Petals sit 12 from it and texts 44, so up has its
  // petal at 240 - 12 = 228 and its text at 240 - 44 = 196. Every style of a direction must share
  // the same place.
  const Case cases[] = {
      {0, 320.0f, 228.0f, 320.0f, 196.0f, 0x1042u},
      {1, 320.0f, 252.0f, 320.0f, 284.0f, 0x1012u},
      {2, 308.0f, 240.0f, 276.0f, 240.0f, 0x1024u},
      {3, 332.0f, 240.0f, 364.0f, 240.0f, 0x1021u},
  };
  for (const Case& c : cases) {
    for (int style = 0; style < CRadialMenuController::kStyles; ++style) {
      const CHUDElement& petal = C().petal_widgets[c.direction][style].element;
      const CHUDElement& text = C().text_widgets[c.direction][style].element;
      EXPECT_EQ(petal.x, c.petal_x) << c.direction;
      EXPECT_EQ(petal.y, c.petal_y) << c.direction;
      EXPECT_EQ(petal.width, 32.0f);
      EXPECT_EQ(text.x, c.text_x) << c.direction;
      EXPECT_EQ(text.y, c.text_y) << c.direction;
      EXPECT_EQ(petal.alignment, c.anchor);
      EXPECT_EQ(text.alignment, c.anchor);
    }
  }
  EXPECT_EQ(C().centre_widgets[0].element.x, 320.0f);
  EXPECT_EQ(C().centre_widgets[0].element.width, 24.0f);
  // The centre's text comes with the opening; its label is laid out.
  EXPECT_EQ(std::u16string(C().states[CRadialMenuController::kCentre].text), u"");
  EXPECT_EQ(std::u16string(C().centre_label.buffer), u"Exit");
  // A second Init without a Shutdown is refused, and the layout stays as it is.
  EXPECT_FALSE(C().Init());
  OpenRadialMenu(kFirst);
  EXPECT_EQ(std::u16string(C().states[CRadialMenuController::kCentre].text), u"Exit");
}

TEST_F(RadialMenuControllerTest, AClosedShownMenuFadesTheSelectedDirectionLinearlyAndTheOthersCubed) {
  OpenRadialMenu(kSecond);  // toggle mode: shown at once
  ASSERT_TRUE(C().IsShown());
  C().Draw(SomeRenderer());
  // Up selected: its base petal, its selected petal and text; down enabled:
  // its base petal (which is its style's) and text.
  EXPECT_EQ(HUDRingCount(0), 5u);
  EXPECT_EQ(C().text_widgets[0][0].element.Alpha(), 255);
  // Emptied so that the later draws are counted on their own.
  ResetHUDRings();
  CloseRadialMenu();
  // Closing leaves the fade at full; only the updates that follow lower it, which is why a closed
  // menu is still drawn for a while.
  EXPECT_EQ(C().fade, 1.0f);
  C().Update(1.0f / 30.0f);
  C().Draw(SomeRenderer());
  const float fade = C().fade;
  // After one spring step of 0.99521 the selected text has 255 * 0.99521 = 253.8, cut to 253. The
  // other direction's cubed fade is 0.98571, which gives 251, so it disappears sooner.
  EXPECT_EQ(C().text_widgets[0][0].element.Alpha(), static_cast<uint8_t>(255.0f * fade));
  EXPECT_EQ(C().text_widgets[1][2].element.Alpha(), static_cast<uint8_t>(255.0f * (fade * fade * fade)));
  ResetHUDRings();
  // Five more than the 65 steps the spring needs to reach 0.01, the level at which the menu is no
  // longer drawn.
  for (int frame = 0; frame < 70; ++frame) C().Update(1.0f / 30.0f);
  EXPECT_LE(C().fade, 0.01f);
  C().Draw(SomeRenderer());
  EXPECT_EQ(HUDRingCount(0), 0u);
}

}  // namespace
