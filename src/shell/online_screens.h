#pragma once
// What the online screens' input handlers keep between screens, and the
// copies they make of outside records.
#include <cstdint>

#include "online/online_types.h"

inline constexpr uint32_t kFriendNameChars = 16;

// 2 while a game invitation goes through the attach screen, else 0.
uint32_t& AttachMode();
// The account chosen last on the account screen (the extra of its result).
const OnlineAccount& ChosenAccountRecord();
// Copies at most 16 characters of `name` into `out` (17 bytes), terminated
// and zero-filled; a null name gives an empty text.
void CopyFriendName(char* out, const char* name);
// Takes stored account `row` - 1 when the row names one of the `count`
// listed accounts; false (nothing taken) for row 0 or past the list.
bool ChooseStoredAccount(uint32_t row, const OnlineAccount* accounts, uint32_t count, OnlineAccount* out);
