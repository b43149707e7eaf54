#pragma once
// The input maps that contexts bind by name: the menus' map "MENU_COMMON"
// is built here in code (the pad's buttons on the active controller bound to
// the 24 menu tags); the others are the controls file's, read from the
// packed controller maps.
#include <cstdint>
#include <string_view>

#include "core/input/input_map.h"

// Button indices of a pad's device record: 0 to 7 the digital buttons, 8 to
// 15 the analog buttons as buttons, 16 to 23 the stick directions.
enum PadButtonIndex : uint16_t {
  kButtonUp = 0,
  kButtonDown = 1,
  kButtonLeft = 2,
  kButtonRight = 3,
  kButtonStart = 4,
  kButtonBack = 5,
  kButtonLeftThumb = 6,
  kButtonRightThumb = 7,
  kButtonAction = 8,
  kButtonCancel = 9,
  kButtonX = 10,
  kButtonY = 11,
  kButtonBlack = 12,
  kButtonWhite = 13,
  kButtonLeftTrigger = 14,
  kButtonRightTrigger = 15,
  kButtonLeftStickLeft = 16,
  kButtonLeftStickRight = 17,
  kButtonLeftStickUp = 18,
  kButtonLeftStickDown = 19,
};

// The menu tags: the first 24 input tags, which the menus' latches keep.
enum MenuTag : uint16_t {
  kMenuAction = 0,
  kMenuUp = 1,
  kMenuDown = 2,
  kMenuLeft = 3,
  kMenuRight = 4,
  kMenuBack = 5,
  kMenuStart = 6,
  kMenuDelete = 7,
  kMenuWhite = 8,
  kMenuBlack = 9,
  kMenuYButton = 10,
  kMenuBButton = 11,
  kMenuLeftTrigger = 12,
  kMenuRightTrigger = 13,
  kMenuLeftThumb = 14,
  kMenuRightThumb = 15,
  kMenuKeyboard = 16,
  kMenuMouseClick = 17,
  kMenuMouseDoubleClick = 18,
  kMenuMouseLeftDown = 19,
  kMenuMouseMove = 20,
  kMenuRefresh = 21,
  kMenuTypedCharacter = 22,
  kMenuBackspace = 23,
};
inline constexpr uint32_t kMenuTagCount = 24;

// The device slot of the active controller.
inline constexpr uint8_t kActiveControllerDeviceSlot = 10;

// Event mask of a binding that fires on the press.
inline constexpr uint32_t kBindingOnDown = 0x1;

// The controls file's text as packed now (empty: none); its maps are read
// once per distinct text and kept for the run.
void SetControlsFileText(std::string_view text);

class CInputMapTable {
 public:
  // The map with that name hash, or null.
  static InputMap* Find(uint32_t name_hash);
};
