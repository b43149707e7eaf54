#pragma once
// The replay name keyboard's callbacks: the keyboard page offers the level's
// name as the suggested replay name, and its accept key marks the name as
// entered for the name page's handler.
#include <cstdint>

class CUIWidget;

// The keyboard's user word on the replay name page.
inline constexpr const char* kReplayKeyboardWord = "REPLAY";

// First update of the keyboard: its user word is "REPLAY"; a freshly
// suggested name puts the focus on the accept key, the first key typed
// replacing the name; the name-entered flag is cleared.
void ReplayNameSelectorUpdate(uint32_t frame_time, CUIWidget* widget, bool focused, uint32_t count);
// The keyboard's accept: the name was entered.
void AddReplayAction();
// Set when the pause menu suggests the level's name as the replay name.
void SetNewReplayNameFlag(bool on);
bool NewReplayNameFlag();
// Whether the name keyboard was confirmed, and clearing it.
bool ReplayNameEntered();
void SetReplayNameEntered(bool on);
