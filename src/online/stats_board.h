#pragma once
// Statistics uploads and leaderboard pages: the statistics block of the
// online manager. One task serves an upload, a page request, a friends read
// and a rank look-up, one at a time: whoever holds the block (`owner`)
// finishes before another starts.
//
// A row holds 18 values in id order: 0 matches, 1 to 5 feats of kinds 0 to
// 4, 6 the sum of the match ratings, 7 to 14 the 32 feat counters packed
// four to a value, the name, the rating that orders the board, the rank (-1
// before it is read). It lives in static storage.
#include <cstdint>

#include "core/time/perf_timer.h"
#include "online/online_types.h"
#include "online/friend_list.h"
#include "platform/online/online_library.h"

class CStatsBoard {
 public:
  static constexpr uint32_t kMaxRequests = 100;
  static constexpr uint32_t kValues = 18;
  static constexpr uint32_t kNameIndex = 15;
  static constexpr uint32_t kRatingIndex = 16;
  static constexpr uint32_t kRankIndex = 17;
  static constexpr uint32_t kNameChars = 16;
  static constexpr uint32_t kPageRows = 16;
  static constexpr uint32_t kPageSpacingMs = 1200;
  static constexpr uint32_t kTextBufferBytes = 10696;
  // Leaderboard flags.
  static constexpr uint8_t kAroundPivot = 0x01;
  static constexpr uint8_t kRequestPending = 0x02;
  static constexpr uint8_t kFriendsMode = 0x04;
  static constexpr uint8_t kPrivateMode = 0x08;
  // Who holds the block.
  enum Owner : uint8_t { kFree = 0, kUpload, kPage, kFriends, kLookUp };
  // An upload's step.
  enum UploadStep : int32_t { kUploadDone = 0, kUploadBusy = 1, kUploadCompose = 2 };

  struct Row {
    int64_t values[kValues] = {};
    char16_t name[kNameChars + 1] = {};
    int32_t Rank() const { return static_cast<int32_t>(values[kRankIndex]); }
  };
  struct Request {
    uint64_t user_id = 0;
    uint32_t user_flags = 0;
    uint32_t board = 0;
  };

  CStatsBoard() { page_timer.Start(kPageSpacingMs); }

  // The upload of the signed-in player's row on `board`; false while the
  // block is held by another.
  bool BeginUpload(const OnlineUser& user, uint32_t board);
  // One step: kUploadBusy while the read or write runs; kUploadCompose once
  // after the stored row was read (the caller composes row 0, then steps
  // again); kUploadDone when over.
  int32_t StepUpload();
  // The leaderboard of a campaign number (its number + 1); in friends mode
  // the friends' rows are read at once.
  bool SelectBoard(uint32_t campaign_number, const OnlineUser& self, const CFriendList* friends);
  // One step of a page request (see the .cpp); true while busy.
  bool StepPage();
  // Page settings.
  void SetStartRank(int32_t rank);
  void SetFriendsMode(bool on);
  void SetPivot(const OnlineUser& user);
  // The friends' rows: the signed-in player and up to 99 friends.
  bool ReadFriends(const OnlineUser& self, const CFriendList& friends);
  // The rank of `user` on `board`, asked without blocking: the page
  // settings are kept and put back when the answer came (LookedUpRank).
  bool StartRankLookUp(const OnlineUser& user, uint32_t board);
  // -1 until the look-up answered (or when the user has no row).
  int32_t LookedUpRank() const { return looked_up_rank; }
  bool IsBusy() const { return owner != kFree; }
  // Counter `f` (0 to 31) of row `r`, unpacked from values 7 to 14.
  int32_t RowFeatCount(uint32_t r, uint32_t f) const;
  // Fills row `r` from the library's values (ids checked, texts cut and
  // terminated).
  static void FillRow(Row& row, const std::vector<online_wire::StatValue>& values);
  // Start values: ids in order, all 0, rank -1.
  static void ClearRow(Row& row);
  void Abandon();

  Request requests[kMaxRequests];
  uint32_t request_count = 0;
  Row rows[kMaxRequests];
  platform::OnlineTask task = 0;
  uint32_t upload_phase = 0;
  uint32_t board = 0;
  uint32_t page_size = kPageRows;
  uint32_t rows_answered = 0;
  int32_t start_rank = 1;
  uint32_t board_size = 0;
  OnlineUser pivot;
  uint8_t flags = 0;
  Owner owner = kFree;
  CPerfTimer page_timer;
  int32_t looked_up_rank = -1;

 private:
  bool StartFriendsRead();
  void FinishFriends();
  void CloseTask();
  // The page settings a rank look-up put aside.
  struct Saved {
    uint32_t page_size = kPageRows;
    int32_t start_rank = 1;
    OnlineUser pivot;
    uint8_t flags = 0;
    uint32_t board = 0;
  } saved_;
};
