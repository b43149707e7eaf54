#pragma once
// The scripted hint popup while it is shown: its text key and three image
// name hashes, each the hash of "none" when the popup has no such image.
#include <cstdint>

#include "core/text/crc_string.h"

inline constexpr uint32_t kPopupNoImage = CrcStringConst("none");

class CActivatePopup {
 public:
  uint32_t text_key = 0;
  uint32_t images[3] = {kPopupNoImage, kPopupNoImage, kPopupNoImage};
};

// The popup shown now, or null.
CActivatePopup* GetActivePopup();
// Shows a popup (replacing the one shown) or, with null, hides it.
void SetActivePopup(const CActivatePopup* popup);
// 0 without a popup or when its first image is "none"; else the number of
// images before the first "none" (at most 3).
int GetActivePopupImageCount();
// The popup's localised text; null without a popup or without a text.
const char16_t* GetActivePopupText();
// Whether the pending hint may be shown now: a popup is up, the game is
// single player and no recording plays back.
bool HintMayShow();
