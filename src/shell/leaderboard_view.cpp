/*
 * Turns the online manager's last statistics answer into at most 16 screen rows and moves a
 * selection over them. The cursor and first count entries of the whole board from 0, while a row
 * index counts from the top of the page. A move that leaves the page only shifts first and raises
 * pageChanged, so the rows match again only after a rebuild. The local rank comes separately, by
 * one request and then polling.
 */
#include "shell/leaderboard_view.h"

#include <algorithm>
#include <cstdio>

#include "core/debug/log.h"
#include "foundation/profile/profile_record.h"
#include "online/online_manager.h"

namespace {

// Statistics of a result row that the view reads.
constexpr uint32_t kStatMissions = 0;
constexpr uint32_t kStatFirstMedal = 1;
constexpr uint32_t kStatReprimands = 5;
constexpr uint32_t kStatPerformance = 6;

void FillRow(CLeaderBoardRow& row, const CStatsBoard::Row& result, uint32_t result_index) {
  row = CLeaderBoardRow{};
  for (uint32_t c = 0; c < CLeaderBoardRow::kNameCopied && result.name[c] != 0; ++c) row.name[c] = result.name[c];
  FormatLeaderBoardPerformance(result.values[kStatPerformance], result.values[kStatMissions], row.performance,
                               CLeaderBoardRow::kPerformanceChars + 1);
  for (uint32_t m = 0; m < 4; ++m) row.medals[m] = static_cast<int32_t>(result.values[kStatFirstMedal + m]);
  row.reprimands = static_cast<int32_t>(result.values[kStatReprimands]);
  row.rank = result.Rank();
  const COnlineManager& online = COnlineManager::Get();
  // Packs the indexes of the feats with a count to the front: counts on feats 2 and 5 alone give
  // feats {2, 5} and feat_count 2. The counts are looked up by result index, which differs from
  // the page row once a nameless result was skipped.
  for (uint32_t f = 0; f < CLeaderBoardRow::kFeats; ++f)
    if (online.GetRowFeatCount(result_index, f) > 0) row.feats[row.feat_count++] = static_cast<int32_t>(f);
}

}  // namespace

void FormatLeaderBoardPerformance(int64_t total, int64_t missions, char16_t* out, uint32_t capacity) {
  if (out == nullptr || capacity == 0) return;
  char text[32];
  // The division drops the fraction, so 250 over 3 missions shows "83%". Text longer than capacity
  // - 1 characters is cut, and the terminator always fits.
  if (missions == 0)
    std::snprintf(text, sizeof text, "-");
  else
    std::snprintf(text, sizeof text, "%d%%", static_cast<int32_t>(total / missions));
  uint32_t n = 0;
  for (; n + 1 < capacity && text[n] != 0; ++n) out[n] = static_cast<char16_t>(text[n]);
  out[n] = 0;
}

CLeaderBoardView::CLeaderBoardView() { boardId = MainCampaignId(); }

CLeaderBoardView& CLeaderBoardView::Get() {
  static CLeaderBoardView view;
  return view;
}

// Assigning a fresh object returns every member to its header default in place, so row addresses
// stay valid. A pending rank look-up is forgotten too.
void CLeaderBoardView::Reset() {
  const uint32_t main = MainCampaignId();
  *this = CLeaderBoardView();
  boardId = main;
}

const CLeaderBoardRow* CLeaderBoardView::Row(int32_t index) const {
  return index >= 0 && index < rowCount ? &rows[index] : nullptr;
}
CLeaderBoardRow* CLeaderBoardView::Row(int32_t index) { return index >= 0 && index < rowCount ? &rows[index] : nullptr; }

void CLeaderBoardView::RebuildLeaderBoardRows() {
  const CStatsBoard& stats = COnlineManager::Get().stats;
  const int32_t held = static_cast<int32_t>(std::min<uint32_t>(stats.rows_answered, CStatsBoard::kMaxRequests));
  rowCount = 0;
  int32_t from = 0;
  int32_t to = 0;  // one past the last result row used
  if (scope == 0) {
    // The unsigned size is clipped so that total cannot turn negative.
    total = static_cast<int32_t>(std::min<uint32_t>(stats.board_size, 0x7FFFFFFFu));
    // A rank below 1 (a bad answer) starts the page at the top.
    if (held > 0) first = std::max(stats.rows[0].Rank() - 1, 0);
    to = std::min(held, static_cast<int32_t>(kPageRows));
  } else {
    total = held;
    from = first;
    to = std::min(first + kPageRows, held);
    // Friends from the bottom: with 20 held, first becomes 4 and the cursor 19. Clearing jump here
    // keeps the last branch below from moving the cursor back to first.
    if (jump != 0 && filter == 2) {
      jump = 0;
      first = std::max(held - kPageRows, 0);
      cursor = std::max(held - 1, 0);
      from = first;
      to = held;
    } else if (jump != 0 && filter == 1 && localRank != -1) {
      jump = 0;
    }
  }
  for (int32_t i = std::max(from, 0); i < to && rowCount < kPageRows; ++i) {
    const CStatsBoard::Row& result = stats.rows[i];
    if (result.name[0] == 0) continue;
    FillRow(rows[rowCount++], result, static_cast<uint32_t>(i));
  }
  if (scope == 0) {
    if (jump != 0) {
      // A jump to a page that is not the top one selects its last row: first 40 with 16 rows gives
      // cursor 55.
      cursor = first == 0 ? 0 : first + rowCount - 1;
      jump = 0;
    } else if (cursor > 0 && cursor > first + rowCount) {
      cursor -= 1;
    }
  } else if (jump != 0) {
    cursor = first;
    jump = 0;
  }
  LOG_DEBUG("ui", "leaderboard rows rebuilt: %d row(s) from %d of %d, cursor %d", rowCount, first, total, cursor);
}

bool CLeaderBoardView::LeaderBoardCursorDown(int32_t& v) {
  const int32_t next = cursor + 1;
  if (next >= first && next < first + rowCount) {
    cursor = next;
    v += 1;
    return true;
  }
  if (cursor >= total - 1) return true;
  // From entry 15 of a 40-entry board with first 0, first becomes 8 and the cursor 16. v is not
  // touched on a page change.
  first += kPageStep;
  // A board shorter than a page step never starts the page above its top.
  if (first >= total) first = std::max(total - kPageStep, 0);
  pageChanged = 1;
  cursor = next;
  return false;
}

bool CLeaderBoardView::LeaderBoardCursorUp(int32_t& v) {
  if (cursor == 0) return true;
  if (v != 0) {
    cursor -= 1;
    v -= 1;
    return true;
  }
  first = std::max(first - kPageStep, 0);
  pageChanged = 1;
  cursor -= 1;
  return false;
}

void CLeaderBoardView::RequestLocalRank() {
  localRank = -1;
  rankAsked = COnlineManager::Get().LookUpUserRank(nullptr, static_cast<uint32_t>(leaderboardId)) ? 1 : 0;
  if (rankAsked == 0) LOG_INFO("ui", "leaderboard %d: the local rank could not be asked", leaderboardId);
}

void CLeaderBoardView::TakeLocalRank() {
  const CStatsBoard& stats = COnlineManager::Get().stats;
  // The look-up still owns the statistics block, so its rank cannot be read yet; a later call
  // tries again.
  if (rankAsked == 0 || stats.owner == CStatsBoard::kLookUp) return;
  rankAsked = 0;
  localRank = stats.LookedUpRank();
  LOG_INFO("ui", "leaderboard %d: local rank %d", leaderboardId, localRank);
}
