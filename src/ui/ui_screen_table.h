#pragma once
// The interface's 200 numbered screens: the layout page each one shows (by
// name; several screens share a page, some show none) and the standard kind
// of its event callback. Screens with behaviour of their own are the UI
// manager's (ui_manager.cpp) and the console build's (console_ui_manager.cpp).
#include <cstdint>

inline constexpr uint32_t kUIScreenSlots = 200;

// The standard event callbacks.
enum class ScreenKind : uint8_t {
  kNone,               // ignores every event (free slots and screens of their own)
  kChoice,             // select: result = value + 4; back: result 0
  kAcknowledge,        // select: result 4; back is ignored
  kConfirmOrBack,      // select: result 4; back: result 0
  kAlwaysDone,         // any event: result 4
  kChoiceWithoutBack,  // select: result = value + 4
  kBackCountsAsDone,   // select: result = value + 4; back: result 4
};

// The page name the screen shows, or null when it shows none (free slots
// included); null for slots of 200 and above.
const char* ScreenPageName(uint32_t slot);
// Whether the slot is free: default callbacks and no page.
bool IsFreeScreenSlot(uint32_t slot);
// The slot's standard event callback kind.
ScreenKind StandardScreenKind(uint32_t slot);
