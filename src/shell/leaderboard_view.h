#pragma once
// The leaderboard screens' model: the page of board rows on screen, the
// selected entry and the paging rules. The rows are built from the online
// manager's last leaderboard answer (the statistics block) and live in the
// view's own fixed storage, which outlives every state change: the integer
// variables the rows publish point only here.
#include <cstdint>

// One row of the board as the screens show it.
struct CLeaderBoardRow {
  static constexpr uint32_t kNameChars = 16;
  static constexpr uint32_t kNameCopied = 15;
  static constexpr uint32_t kPerformanceChars = 8;
  static constexpr uint32_t kFeats = 32;

  char16_t name[kNameChars + 1] = {};
  char16_t performance[kPerformanceChars + 1] = {};
  int32_t medals[4] = {};
  int32_t reprimands = 0;
  int32_t feat_count = 0;
  int32_t feats[kFeats] = {};
  int32_t rank = 0;
};

class CLeaderBoardView {
 public:
  static constexpr int32_t kPageRows = 16;
  static constexpr int32_t kPageStep = 8;

  // The one view, for the whole run.
  static CLeaderBoardView& Get();

  // Rebuilds the rows from the online manager's current results.
  void RebuildLeaderBoardRows();
  // Moves the selection one entry down or up; `v` is the selected row on
  // the page. True when the selection may move within the page (v moved,
  // or nothing moved at an end); false when the page changed.
  bool LeaderBoardCursorDown(int32_t& v);
  bool LeaderBoardCursorUp(int32_t& v);
  // Asks the online service for the signed-in player's rank on the board;
  // localRank is -1 until the answer came (TakeLocalRank), and stays -1 for
  // an unranked player.
  void RequestLocalRank();
  // Takes the looked-up rank once the look-up answered.
  void TakeLocalRank();

  // Accessors.
  const CLeaderBoardRow* Row(int32_t index) const;
  CLeaderBoardRow* Row(int32_t index);
  int32_t RowCount() const { return rowCount; }
  bool FirstRowIsZero() const { return first == 0; }
  bool CursorAtLastEntry() const { return cursor >= total - 1; }
  int32_t Cursor() const { return cursor; }
  void SetCursor(int32_t value) { cursor = value; }
  int32_t LeaderboardId() const { return leaderboardId; }
  void SetLeaderboardId(int32_t id) { leaderboardId = id; }
  void SetBoardId(uint32_t id) { boardId = id; }
  // Back to the state of a fresh run.
  void Reset();

  uint32_t boardId = 0;
  int32_t cursor = 0;
  CLeaderBoardRow rows[kPageRows];
  int32_t rowCount = 0;
  int32_t total = 0;
  int32_t first = 0;
  uint8_t pageChanged = 0;
  int32_t leaderboardId = 0;
  // 0 all players (pages fetched from the service), 1 friends (every row at
  // once).
  int32_t scope = 0;
  // 0 from the top, 1 around the local player, 2 from the bottom.
  int32_t filter = 0;
  uint8_t jump = 0;
  int32_t pageSize = kPageRows;
  uint8_t singleUser = 0;
  int32_t localRank = -1;
  // A rank look-up was started and has not been taken yet.
  uint8_t rankAsked = 0;

 private:
  CLeaderBoardView();
};

// The performance text of a row: statistic 6 over statistic 0, "%d%%";
// "-" for a row without a counted mission (no division is made).
void FormatLeaderBoardPerformance(int64_t total, int64_t missions, char16_t* out, uint32_t capacity);
