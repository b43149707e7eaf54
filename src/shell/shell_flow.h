#pragma once
// The front end's flow object. Once a frame it turns the player's menu
// presses on the current screen into one event for the UI manager (kind,
// value, extra): up and down move the focus among the current page's
// selectable children, accept ("MENU_ACTION" or "MENU_START") selects the
// focused child's position (event 2), back ("MENU_BACK" or "MENU_BBUTTON")
// is event 3, and a frame without either is (0, 0, 0). The start-up
// screens that show no page and wait for no input move on by themselves.
// The event goes to the UI manager before the page's own update.
#include <cstdint>

class CUIWidget;

class CShellFlow {
 public:
  static CShellFlow& Get();
  // Runs the flow once with the current page (null when none).
  void Update(CUIWidget* page);
  // A level package failed to load: the flow sends the player back to the
  // front end.
  void OnPackageFailed(int) {
    package_failed = true;
    Update(nullptr);
  }

  // Moves the focus among the selectable children of the page (of its first
  // list when it has one) by `step` (-1 up, +1 down), stopping at the ends;
  // without a focused child the first selectable one takes the focus.
  // Answers the focused child's position, -1 when nothing is selectable.
  static int32_t MoveFocus(CUIWidget* page, int step);
  // The position of the focused child among the page's (or its list's)
  // children; 0 when none is focused.
  static int32_t FocusedPosition(const CUIWidget* page);

  uint32_t updates = 0;
  // Set when a level package failed to load, until the flow acts on it.
  bool package_failed = false;
  // The event handed to the UI manager this frame.
  uint32_t result = 0;
  uint32_t choice = 0;
  uint32_t extra = 0;

 private:
  CShellFlow() = default;
  // The handler of the current screen.
  void HandleScreen(uint32_t screen, CUIWidget* page);
};
