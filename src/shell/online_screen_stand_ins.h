#pragma once
// What the multiplayer, leaderboard and online screens' input handlers need
// of the online screens' own views, built here with the least they need: the
// leaderboard view's fields and its local-rank request, and the status
// display's silent byte. Each says once in the verbose log that it stands in.
#include <cstdint>

// The leaderboard screens' view of the board.
struct CLeaderBoardView {
  uint32_t boardId = 0;
  int32_t cursor = 0;
  uint32_t rowCount = 0;
  int32_t first = 0;
  uint8_t pageChanged = 0;
  uint32_t leaderboardId = 0;
  // 0 all players, 1 friends.
  uint8_t scope = 0;
  // 0 from the top, 1 around the local player, 2 from the bottom.
  uint8_t filter = 0;
  uint8_t jump = 0;

  static CLeaderBoardView& Get();
  // Asks the online service for the signed-in player's rank on the view's
  // leaderboard.
  void RequestLocalRank();
  void Reset() { *this = CLeaderBoardView(); }
};

// The status display's silent byte (set while it shows no notice).
uint8_t& StatusDisplaySilent();
