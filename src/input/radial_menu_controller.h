#pragma once
// The radial menu controller's opening and closing: which menu is current
// and whether it is open. Opening by name runs the menu's enter callback;
// closing runs its exit callback and shows the HUD's side elements again.
#include <cstdint>

struct RadialMenu;

class CRadialMenuController {
 public:
  static CRadialMenuController& Get();
  // Opens (runs the current menu's enter callback; a refusal closes it
  // again) or closes (the exit callback, the HUD shown again). The same
  // value again does nothing unless another menu replaced the open one.
  void SetOpen(bool open);
  bool IsOpen() const { return open_ != 0; }
  // The menu that is open or was opened last; null before the first.
  // Kept by name, so a menu list that grows leaves nothing dangling.
  RadialMenu* Current() const;
  // Level teardown: closed, no current menu.
  void Reset();

 private:
  friend void OpenRadialMenu(uint32_t name_hash);
  CRadialMenuController() = default;
  uint32_t current_hash_ = 0;
  uint8_t open_ = 0;
  uint8_t switching_ = 0;
};

// The menu of that name (as read from the radial menu file) becomes current
// and opens; nothing when no menu has the name.
void OpenRadialMenu(uint32_t name_hash);
// Closes the open radial menu, if any.
void CloseRadialMenu();
// The open menu is the one of that name.
bool IsRadialMenuOpen(uint32_t name_hash);
