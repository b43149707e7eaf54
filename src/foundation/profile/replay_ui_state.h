#pragma once
// The replay state the front end edits and shows, and the text of the name
// under which the next replay is saved.
#include <cstddef>
#include <cstdint>

struct ReplayUiState {
  static constexpr int32_t kSavingNoticeMs = 5000;

  void Reset() { countdown = 0; }
  bool IsIdle() const { return countdown == 0; }
  // Lowers the countdown by `ms`, keeps it within 0 to 5000 and returns it.
  int32_t Tick(int32_t ms);

  uint8_t saveRequested = 0;   // set by the front end while it asks for a save
  uint8_t nameEntered = 0;     // set when the name keyboard was confirmed
  uint32_t selectedIndex = 0;  // the replay selected in the front end's list
  int32_t countdown = 0;       // milliseconds the saving notice still shows
};

// Creates the state when none exists (countdown 0) and returns it.
ReplayUiState* CreateReplayUiState();
void DestroyReplayUiState();
// The state, or null.
ReplayUiState* GetReplayUiState();

// The replay-name text: 261 code units (260 characters and a terminator).
inline constexpr size_t kReplayNameTextCapacity = 261;
const char16_t* GetReplayNameText();
// The same buffer for the editors that type into it (kReplayNameTextCapacity
// code units).
char16_t* ReplayNameTextBuffer();
// Clears the text whole, then copies at most 260 characters of `text`.
void SetReplayNameText(const char16_t* text);
// Clears the text and fills it with the game-setup record's campaign text
// whose key is the level id (empty when the campaign has none).
void SetDefaultReplayName();
