#pragma once
// The game lobby's status pieces: the text and legend of the network-error
// notice, the blink of the host's start button and the window of the
// briefing's lines.
#include <cstdint>
#include <string>
#include <vector>

class CFont;

// The text key (by name hash) of a network error code and the legend kind
// it gives the screen (-1: the legend stays as it is).
struct NetworkErrorText {
  uint32_t key_hash = 0;
  int32_t legend_kind = -1;
};
NetworkErrorText NetworkErrorTextOf(uint32_t code);

// The start button's blink: the flag flips on the call after the elapsed
// milliseconds passed 800, and is off on the start menu's first screen (169).
struct CStartButtonBlink {
  static constexpr uint32_t kFlipMs = 800;
  static constexpr uint32_t kStartMenuScreen = 169;
  uint32_t accumulated_ms = 0;
  uint8_t flag = 0;
  bool Step(uint32_t elapsed_ms, uint32_t screen);
  static CStartButtonBlink& Get();
};

// Whether briefing line `line` of `lines` shows with the list's selection
// at `selection` (a selection equal to the count counts as 0): eight lines
// from the top until the selection passes line 7, then the eight ending at
// the selection.
bool BriefingLineVisible(int32_t line, int32_t lines, int32_t selection);

// Whether this console, the host, may start the match: every player ready,
// the required slots held, and its own row holding a slot or watching (a
// host without a slot would be kicked with the others).
bool LobbyHostMayStart();

// Whether the match takes spectators: in a session the host's settings flag
// (a client's own match options are not the match's), else the match
// options being set up.
bool LobbySpectatorsAllowed();

// The faction whose briefing the lobby shows: the local row's in a versus
// campaign, the level's default faction otherwise.
uint32_t LobbyBriefingFaction();

// "MPPlayer%d": the name of each row in use (at most 15 characters),
// published.
void PublishLobbyPlayerNames();

// The briefing text broken into lines no wider than `max_width` with the
// font (spaces, tabs and ideographic spaces break, a line feed ends a line,
// leading blanks are skipped); none without a font or text. At most 64.
std::vector<std::u16string> BreakBriefingLines(const CFont* font, const char16_t* text, int32_t max_width);

// Whether the lobby was entered again after a match: the UI manager's match
// counter above 1 while the online state's joinable bit (0x10) is clear.
bool LobbyBackFromMatch(uint32_t match_counter, uint32_t online_state);
// The status line after a match: players are back when the session count
// the lobby recorded is above 1 and the required slots are held.
uint32_t LobbyRejoinMessageKey(uint32_t recorded_players, bool required_slots_filled);
