/*
 * Runs uploads, leaderboard pages, friends reads and rank look-ups as small state machines that
 * share one library task, one table of rows and one `owner`. A caller claims the block with
 * BeginUpload, ReadFriends or StartRankLookUp, or marks a page request pending through the
 * setters, then calls StepUpload or StepPage until it is no longer busy. A step starts a task or
 * asks how far it is, and answers pass through FillRow into `rows`. A rank look-up borrows the
 * page settings and keeps the page's own in `saved_`, so the setters write there while it runs.
 */
#include "online/stats_board.h"

#include <algorithm>
#include <cstring>

#include "core/debug/log.h"
#include "online/online_error.h"

namespace {
platform::OnlineLibrary& StatsLibrary() { return platform::OnlineLibrary::Get(); }
}  // namespace

void CStatsBoard::ClearRow(Row& row) {
  row = Row{};
  row.values[kRankIndex] = -1;
}

// Values are matched by place and id together: an entry whose id is not the one expected at its
// place is skipped and keeps its cleared value. An empty list thus leaves zeros and rank -1.
void CStatsBoard::FillRow(Row& row, const std::vector<online_wire::StatValue>& values) {
  ClearRow(row);
  for (size_t i = 0; i < values.size() && i < kValues; ++i) {
    const online_wire::StatValue& v = values[i];
    if (v.id != online_wire::kStatIds[i]) continue;
    if (i == kNameIndex) {
      // Held to 16 characters and terminated.
      for (size_t c = 0; c < kNameChars && c < v.text.size(); ++c) row.name[c] = v.text[c];
    } else if (v.type == online_wire::kStat32) {
      // The low 32 bits are taken as signed and then widened: 0xFFFFFFFF becomes -1, not
      // 4294967295.
      row.values[i] = static_cast<int32_t>(static_cast<uint32_t>(v.value));
    } else {
      row.values[i] = static_cast<int64_t>(v.value);
    }
  }
}

void CStatsBoard::CloseTask() {
  if (task != 0) StatsLibrary().CloseTask(task);
  task = 0;
}

// Ends the current task and frees the block. After a look-up the page settings come back from
// `saved_`, with any changes the setters made meanwhile, including a pending request.
void CStatsBoard::Abandon() {
  CloseTask();
  if (owner == kLookUp) {
    page_size = saved_.page_size;
    start_rank = saved_.start_rank;
    pivot = saved_.pivot;
    flags = saved_.flags;
    board = saved_.board;
  }
  owner = kFree;
  upload_phase = 0;
}

bool CStatsBoard::BeginUpload(const OnlineUser& user, uint32_t upload_board) {
  if (owner != kFree) return false;
  request_count = 1;
  requests[0] = Request{user.user_id, user.user_flags, upload_board};
  ClearRow(rows[0]);
  CloseTask();
  upload_phase = 1;
  rows_answered = 1;
  owner = kUpload;
  return true;
}

// Phase 1 reads the stored row, phase 2 writes it back. A `task` of 0 means the phase has still to
// be started, so after kUploadCompose the caller changes rows[0] before the next step, which sends
// the write.
int32_t CStatsBoard::StepUpload() {
  if (owner != kUpload) return kUploadDone;
  if (task == 0) {
    int32_t started = 0;
    if (upload_phase == 1) {
      started = StatsLibrary().ReadStats({{requests[0].user_id, requests[0].user_flags, requests[0].board}}, task);
    } else if (upload_phase == 2) {
      std::vector<online_wire::StatValue> values;
      for (uint32_t i = 0; i < online_wire::kStatWriteValues; ++i) {
        online_wire::StatValue v;
        v.id = online_wire::kStatIds[i];
        v.type = online_wire::StatTypeOf(v.id);
        v.value = static_cast<uint64_t>(rows[0].values[i]);
        if (i == kNameIndex)
          for (uint32_t c = 0; c < kNameChars && rows[0].name[c] != 0; ++c) v.text.push_back(rows[0].name[c]);
        values.push_back(v);
      }
      started = StatsLibrary().WriteStats({requests[0].user_id, requests[0].user_flags, requests[0].board}, values, task);
    }
    if (started != 0) {
      task = 0;
      RecordOnlineError(static_cast<uint32_t>(started));
      LOG_WARN("online", "statistics %s not started (%08X)", upload_phase == 1 ? "read" : "write",
               static_cast<uint32_t>(started));
      Abandon();
      return kUploadDone;
    }
    return kUploadBusy;
  }
  const int32_t answer = StatsLibrary().ContinueTask(task);
  if (answer == 0) return kUploadBusy;
  if (upload_phase == 1) {
    std::vector<std::vector<online_wire::StatValue>> read;
    const int32_t got = answer == platform::kTaskFinished ? StatsLibrary().StatsResults(task, 1, read) : answer;
    CloseTask();
    if (got != 0 || read.size() != 1) {
      // A row that could not be read is not written over.
      RecordOnlineError(static_cast<uint32_t>(got != 0 ? got : platform::kOnlineNoService));
      LOG_WARN("online", "the stored statistics could not be read (%08X): nothing written",
               static_cast<uint32_t>(got));
      Abandon();
      return kUploadDone;
    }
    FillRow(rows[0], read[0]);
    upload_phase = 2;
    return kUploadCompose;
  }
  CloseTask();
  if (answer < 0) RecordOnlineError(static_cast<uint32_t>(answer));
  LOG_INFO("online", "statistics %s (board %u, matches %lld, rating %lld)",
           answer > 0 ? "uploaded" : "refused by the service", requests[0].board,
           static_cast<long long>(rows[0].values[0]), static_cast<long long>(rows[0].values[kRatingIndex]));
  owner = kFree;
  upload_phase = 0;
  return kUploadDone;
}

// While a rank look-up runs, the page settings given are those of the page
// it put aside, which runs after it.
void CStatsBoard::SetStartRank(int32_t rank) {
  // Setting a rank drops the pivot: flags 0x05 become 0x06. A rank of -1 asks for the last page,
  // which StepPage works out once it knows the board's size.
  int32_t& start = owner == kLookUp ? saved_.start_rank : start_rank;
  uint8_t& bits = owner == kLookUp ? saved_.flags : flags;
  start = rank;
  bits = static_cast<uint8_t>((bits | kRequestPending) & ~kAroundPivot);
}

void CStatsBoard::SetFriendsMode(bool on) {
  uint8_t& bits = owner == kLookUp ? saved_.flags : flags;
  bits = static_cast<uint8_t>(on ? bits | kFriendsMode : bits & ~kFriendsMode);
  bits |= kRequestPending;
}

void CStatsBoard::SetPivot(const OnlineUser& user) {
  (owner == kLookUp ? saved_.pivot : pivot) = user;
  (owner == kLookUp ? saved_.flags : flags) |= kAroundPivot | kRequestPending;
}

// Marks no request pending itself: outside friends mode StepPage asks for the new board's page
// only when a setter has done so.
bool CStatsBoard::SelectBoard(uint32_t campaign_number, const OnlineUser& self, const CFriendList* friends) {
  if (owner == kLookUp) {
    saved_.board = campaign_number + 1;
    return true;
  }
  board = campaign_number + 1;
  if ((flags & kFriendsMode) != 0 && friends != nullptr) return ReadFriends(self, *friends);
  return true;
}

bool CStatsBoard::ReadFriends(const OnlineUser& self, const CFriendList& friends) {
  if (owner != kFree) return false;
  // Request 0 is the player, so friend i - 1 goes to request i. With 120 friends, min(121, 100)
  // gives 100 requests and the last 21 friends are left out.
  request_count = std::min<uint32_t>(friends.count + 1, kMaxRequests);
  requests[0] = Request{self.user_id, self.user_flags, board};
  for (uint32_t i = 1; i < request_count; ++i)
    requests[i] = Request{friends.friends[i - 1].user_id, friends.friends[i - 1].user_flags, board};
  for (uint32_t i = 0; i < request_count; ++i) ClearRow(rows[i]);
  std::vector<platform::OnlineLibrary::StatRequest> list;
  for (uint32_t i = 0; i < request_count; ++i)
    list.push_back({requests[i].user_id, requests[i].user_flags, requests[i].board});
  rows_answered = 0;
  const int32_t started = StatsLibrary().ReadStats(list, task);
  if (started != 0) {
    task = 0;
    RecordOnlineError(static_cast<uint32_t>(started));
    return false;
  }
  owner = kFriends;
  return true;
}

void CStatsBoard::FinishFriends() {
  std::vector<std::vector<online_wire::StatValue>> read;
  const int32_t got = StatsLibrary().StatsResults(task, request_count, read);
  CloseTask();
  owner = kFree;
  rows_answered = 0;
  if (got != 0 || read.size() != request_count) return;
  // Ranks with their requests, best first; players without a row (-1) go.
  std::vector<std::pair<int32_t, uint32_t>> order;
  for (uint32_t i = 0; i < request_count; ++i) {
    FillRow(rows[i], read[i]);
    order.emplace_back(rows[i].Rank(), i);
  }
  // Pairs sort by rank, then by request index: ranks 5, -1, 2 become -1, 2, 5, and dropping the -1
  // leaves requests 2 and 0. The rows go through `sorted` because moving them within `rows` would
  // overwrite some still to be read.
  std::stable_sort(order.begin(), order.end());
  std::vector<Row> sorted;
  for (const auto& [rank, index] : order)
    if (rank > 0) sorted.push_back(rows[index]);
  rows_answered = static_cast<uint32_t>(sorted.size());
  for (uint32_t i = 0; i < rows_answered; ++i) rows[i] = sorted[i];
}

bool CStatsBoard::StepPage() {
  if (owner == kFriends) {
    const int32_t answer = StatsLibrary().ContinueTask(task);
    if (answer == 0) return true;
    if (answer == platform::kTaskFinished) {
      FinishFriends();
    } else {
      RecordOnlineError(static_cast<uint32_t>(answer));
      CloseTask();
      owner = kFree;
      rows_answered = 0;
    }
    return false;
  }
  // An upload holds the block: the page waits.
  if (owner == kUpload) return true;
  // Friends mode reads the friends' rows at once and asks for no page.
  if ((flags & kFriendsMode) != 0 && task == 0 && owner != kLookUp) {
    flags = static_cast<uint8_t>(flags & ~kRequestPending);
    return false;
  }
  if (task != 0) {
    const int32_t answer = StatsLibrary().ContinueTask(task);
    if (answer == 0) return true;
    if (answer == platform::kTaskFinished) {
      std::vector<std::vector<online_wire::StatValue>> read;
      uint32_t size = 0;
      if (StatsLibrary().PageResults(task, page_size, size, read) == 0) {
        board_size = size;
        rows_answered = static_cast<uint32_t>(read.size());
        for (uint32_t i = 0; i < rows_answered; ++i) FillRow(rows[i], read[i]);
      }
    } else {
      RecordOnlineError(static_cast<uint32_t>(answer));
    }
    CloseTask();
    // A start rank of -1 serves to learn the size first. 40 rows then give 40 - 15 = 25, so ranks
    // 25 to 40; 10 rows give 1. `start_rank` is no longer -1 afterwards, so this happens once even
    // if the answer failed and the size is 0.
    if (start_rank == -1) {
      // The board's size is known now: the last page comes next.
      start_rank = board_size >= kPageRows ? static_cast<int32_t>(board_size - (kPageRows - 1)) : 1;
      flags |= kRequestPending;
      return true;
    }
    if (owner == kLookUp) {
      looked_up_rank = rows_answered > 0 ? rows[0].Rank() : -1;
      Abandon();
      // The page asked for while the look-up ran comes next: still busy.
      return (flags & kRequestPending) != 0;
    }
    owner = kFree;
    return false;
  }
  if ((flags & kRequestPending) != 0) {
    // Until the timer expires the request stays pending and the step reports busy. A new page does
    // not own the block yet, so an upload may still go first.
    if (!page_timer.IsExpired()) return true;
    page_timer.Restart();
    rows_answered = 0;
    board_size = 0;
    // Cleared before the start, so a request the library refuses is not sent again by itself.
    flags = static_cast<uint8_t>(flags & ~kRequestPending);
    const bool around = (flags & kAroundPivot) != 0;
    const int32_t started =
        StatsLibrary().LeaderboardPage(around, pivot.user_id, pivot.user_flags, start_rank, page_size, board, task);
    if (started != 0) {
      task = 0;
      RecordOnlineError(static_cast<uint32_t>(started));
      if (owner == kLookUp) Abandon();
      owner = kFree;
      return false;
    }
    if (owner == kFree) owner = kPage;
    return true;
  }
  return false;
}

// Only claims the block and sets up a one-row page around `user`; StepPage sends it and stores the
// rank. The settings are saved before they are overwritten, so friends mode is cleared in the
// borrowed flags alone.
bool CStatsBoard::StartRankLookUp(const OnlineUser& user, uint32_t look_up_board) {
  if (owner != kFree) return false;
  saved_ = Saved{page_size, start_rank, pivot, flags, board};
  looked_up_rank = -1;
  pivot = user;
  page_size = 1;
  start_rank = 1;
  board = look_up_board;
  flags = static_cast<uint8_t>((flags | kAroundPivot | kRequestPending) & ~kFriendsMode);
  owner = kLookUp;
  return true;
}

int32_t CStatsBoard::RowFeatCount(uint32_t r, uint32_t f) const {
  if (r >= kMaxRequests || f >= 32) return 0;
  // The first of four 16-bit counters sits in the top bits: counter 5 is in values[8] at shift 48
  // - 16 = 32, counter 31 in values[14] at shift 0.
  const uint64_t packed = static_cast<uint64_t>(rows[r].values[7 + f / 4]);
  return static_cast<int32_t>((packed >> (48 - 16 * (f % 4))) & 0xFFFFu);
}
