// Leaderboard pages, the friends' rows and the rank look-up against the
// service's leaderboard fixtures (boards of 10 and 40 rows, 120 friends of
// alice, every third with a row on board 4).
#include <gtest/gtest.h>

#include "online/signed_in_service_test.h"
#include "platform/clock/clock.h"

namespace {

class StatsBoardServiceTest : public SignedInServiceTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(service_.AddBoardFixtures());
    SignedInServiceTest::SetUp();
    ASSERT_TRUE(SignIn("alice"));
    stats().Abandon();
    stats().flags = 0;
    stats().page_size = CStatsBoard::kPageRows;
  }
  CStatsBoard& stats() { return COnlineManager::Get().stats; }
  // Steps the page request until it is over; the page timer is let run out
  // between requests.
  bool RunPage() {
    COnlineManager& online = COnlineManager::Get();
    for (int i = 0; i < 2000; ++i) {
      if (stats().task == 0) stats().page_timer.Start(0);
      if (!online.UpdateLeaderboard()) return true;
      platform::OnlineLibrary::Get().Poll(5);
    }
    return false;
  }
};

TEST_F(StatsBoardServiceTest, TheLastPageStartsFifteenAboveTheEndOrAtTheTop) {
  struct Case {
    uint32_t campaign_number;
    int32_t start;
    uint32_t rows;
    uint32_t size;
  };
  for (const Case& c : {Case{1, 1, 10, 10}, Case{2, 25, 16, 40}}) {
    stats().SetStartRank(-1);
    ASSERT_TRUE(COnlineManager::Get().SelectLeaderboard(c.campaign_number));
    EXPECT_EQ(stats().board, c.campaign_number + 1);
    ASSERT_TRUE(RunPage());
    EXPECT_EQ(stats().start_rank, c.start) << c.size;
    EXPECT_EQ(stats().board_size, c.size);
    ASSERT_EQ(stats().rows_answered, c.rows);
    EXPECT_EQ(stats().rows[0].Rank(), c.start);
    EXPECT_EQ(stats().rows[c.rows - 1].Rank(), static_cast<int32_t>(c.size));
    EXPECT_EQ(stats().owner, CStatsBoard::kFree);
  }
}

TEST_F(StatsBoardServiceTest, FriendsRowsComeInRankOrderFromAtMostAHundredRequests) {
  COnlineManager& online = COnlineManager::Get();
  CFriendList& friends = online.GetFriendsList();
  ASSERT_TRUE(PumpUntil([&] { return friends.count >= 100; }));
  stats().SetFriendsMode(true);
  ASSERT_TRUE(online.SelectLeaderboard(3));
  EXPECT_EQ(stats().request_count, CStatsBoard::kMaxRequests);
  EXPECT_EQ(stats().owner, CStatsBoard::kFriends);
  // While the read runs the screen is told to wait; another request is not
  // started over it.
  EXPECT_FALSE(online.LookUpUserRank(nullptr, 2));
  ASSERT_TRUE(RunPage());
  EXPECT_EQ(stats().owner, CStatsBoard::kFree);
  EXPECT_EQ(stats().task, 0u);
  ASSERT_GT(stats().rows_answered, 0u);
  EXPECT_LT(stats().rows_answered, 100u);
  for (uint32_t i = 0; i < stats().rows_answered; ++i) {
    EXPECT_GT(stats().rows[i].Rank(), 0);
    if (i > 0) {
      EXPECT_LT(stats().rows[i - 1].Rank(), stats().rows[i].Rank());
    }
    EXPECT_EQ(std::u16string(stats().rows[i].name).substr(0, 4), u"pal-");
  }
}

TEST_F(StatsBoardServiceTest, ARankLookUpKeepsThePageSettingsAndRequestsAreSpaced) {
  COnlineManager& online = COnlineManager::Get();
  stats().SetStartRank(3);
  stats().page_size = 5;
  ASSERT_TRUE(online.SelectLeaderboard(2));
  ASSERT_TRUE(RunPage());
  ASSERT_EQ(stats().rows_answered, 5u);
  EXPECT_EQ(stats().rows[0].Rank(), 3);
  // Alice has no row: her rank is -1, and the page settings are back.
  ASSERT_TRUE(online.LookUpUserRank(nullptr, 3));
  ASSERT_TRUE(RunPage());
  EXPECT_EQ(stats().LookedUpRank(), -1);
  EXPECT_EQ(stats().page_size, 5u);
  EXPECT_EQ(stats().start_rank, 3);
  EXPECT_EQ(stats().board, 3u);
  // A new request waits 1200 ms after the last.
  platform::ManualClock clock(1000);
  platform::IClock* previous = platform::SetClock(&clock);
  stats().page_timer.Start(CStatsBoard::kPageSpacingMs);
  stats().SetStartRank(1);
  clock.AdvanceMs(1199);
  EXPECT_TRUE(online.UpdateLeaderboard());
  EXPECT_EQ(stats().task, 0u);
  clock.AdvanceMs(1);
  EXPECT_TRUE(online.UpdateLeaderboard());
  EXPECT_NE(stats().task, 0u);
  platform::SetClock(previous);
  ASSERT_TRUE(RunPage());
  EXPECT_EQ(stats().rows_answered, 5u);
}

}  // namespace

namespace {

// The leaderboard screens choose the board and the page while the player's
// rank is being looked up: that page runs after the look-up, on that board,
// and the request stays busy until it answered.
TEST_F(StatsBoardServiceTest, APageAskedForDuringARankLookUpRunsAfterItOnItsBoard) {
  COnlineManager& online = COnlineManager::Get();
  ASSERT_TRUE(online.LookUpUserRank(nullptr, 3));
  stats().SetStartRank(9);
  ASSERT_TRUE(online.SelectLeaderboard(2));
  EXPECT_EQ(stats().owner, CStatsBoard::kLookUp);
  ASSERT_TRUE(RunPage());
  EXPECT_EQ(stats().LookedUpRank(), -1);
  EXPECT_EQ(stats().board, 3u);
  ASSERT_EQ(stats().rows_answered, CStatsBoard::kPageRows);
  EXPECT_EQ(stats().rows[0].Rank(), 9);
}

// Friends mode reads the friends' rows and asks for no page over them, even
// with a page start pending.
TEST_F(StatsBoardServiceTest, FriendsModeAsksForNoPageOverTheFriendsRows) {
  COnlineManager& online = COnlineManager::Get();
  CFriendList& friends = online.GetFriendsList();
  ASSERT_TRUE(PumpUntil([&] { return friends.count >= 100; }));
  stats().SetStartRank(-1);
  stats().SetFriendsMode(true);
  ASSERT_TRUE(online.SelectLeaderboard(3));
  ASSERT_TRUE(RunPage());
  const uint32_t friends_rows = stats().rows_answered;
  ASSERT_GT(friends_rows, 0u);
  EXPECT_FALSE(online.UpdateLeaderboard());
  EXPECT_EQ(stats().task, 0u);
  EXPECT_EQ(stats().rows_answered, friends_rows);
  EXPECT_EQ(std::u16string(stats().rows[0].name).substr(0, 4), u"pal-");
}

}  // namespace
