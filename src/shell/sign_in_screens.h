#pragma once
// The sign-in screens' callbacks: the stored accounts' list with its rows
// and arrows, the four-button passcode with its slot markers, the waiting
// animation of the sign-in, the start menu's cache message and the small
// predicates about the online options and the console's settings.
#include <cstdint>

#include "online/online_types.h"

class CUIWidget;

inline constexpr uint32_t kShellAccountRows = 16;
inline constexpr uint32_t kPasscodeButtons = 4;

// The stored accounts the screen lists: null (count 0) while the UI manager
// holds no list.
const OnlineAccount* ListedAccounts(uint32_t* count);

void LoginUpdate(uint32_t, CUIWidget* widget, bool, uint32_t count);
void ChooseAccountsListUpdate(uint32_t, CUIWidget* widget, bool, uint32_t count);
void ConsolePasscodeEntryUpdate(uint32_t, CUIWidget* widget, bool, uint32_t count);
void CacheLoadingUpdate(uint32_t, CUIWidget* widget, bool, uint32_t count);

// The dots of the cache message at `ms` of the real clock: ".  ", ".. ",
// "..." or three spaces, each for 500 ms of every 2000.
const char16_t* CacheLoadingDots(uint32_t ms);
// One frame of the passcode entry: a button code other than 0 is stored at
// the count while fewer than four were entered. True when it was stored.
bool TakePasscodeButton(uint8_t (&digits)[kPasscodeButtons], uint32_t& count, uint32_t code);
// The account list's focus after a refresh (call count `call`, focused row
// `focused`, `accounts` listed): the row to focus, or -1 to keep it.
int32_t AccountListFocus(uint32_t call, int32_t focused, uint32_t accounts, bool listed);
