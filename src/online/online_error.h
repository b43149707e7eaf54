#pragma once
// The pending online error: the first error code a session reports is kept
// until the UI manager has shown and cleared it; later codes are ignored
// meanwhile.
#include <cstdint>

// Keeps `code` unless an error is already pending.
void RecordOnlineError(uint32_t code);
bool IsOnlineErrorPending();
// The pending code, 0 when none.
uint32_t PendingOnlineError();
void ClearOnlineError();

// The game's own codes for a lost network link.
inline constexpr uint32_t kOnlineErrorLinkLost = 0xF0000001u;
inline constexpr uint32_t kOnlineErrorLinkLostInGame = 0xF0000002u;

// The text-table key of the words shown for an online code: the sign-in's
// and the service's codes each have their own, any other code
// "menu.online.error.other".
const char* OnlineErrorTextKey(uint32_t code);
