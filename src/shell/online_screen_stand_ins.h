#pragma once
// What the multiplayer, leaderboard and online screens' input handlers need
// of the online screens' own views, built here with the least they need: the
// leaderboard view's fields and its local-rank request. Each says once in
// the verbose log that it stands in.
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

#include "online/online_types.h"

// The UI manager's copy of the current friend's entry.
FriendRecord& UIFriendCopy();

// The message handed to the online service before the sending screens send
// it: recipient, attach mode, summary text (256 characters at most,
// terminated) and the message kind.
struct PreparedMessage {
  static constexpr uint32_t kSummaryChars = 256;
  uint64_t recipient = 0;
  uint32_t attach_mode = 0;
  char16_t summary[kSummaryChars + 1] = {};
  uint32_t kind = 0;
  uint32_t prepared = 0;
};
PreparedMessage& LastPreparedMessage();
void PrepareMessage(uint64_t recipient, uint32_t attach_mode, const char16_t* summary, uint32_t kind);

// Whether the voice library can record a voice message (none is recorded
// yet: false).
bool UIVoiceCheck();
// The title id this game announces to the online service (0 until the
// title table is built).
uint32_t OwnTitleId();
