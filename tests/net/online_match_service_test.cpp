// The online manager's hosted session and statistics upload against the
// service: a player joining while the creation runs, a delete while an
// update runs, and a first and second upload.
#include <gtest/gtest.h>

#include "net/online_stats_row.h"
#include "online/raw_service_client.h"
#include "online/signed_in_service_test.h"
#include "platform/online/match_wire.h"
#include "shell/match_options.h"
#include "shell/program_run_support.h"

namespace {

class OnlineMatchServiceTest : public SignedInServiceTest {
 protected:
  COnlineManager& online() { return COnlineManager::Get(); }
};

TEST_F(OnlineMatchServiceTest, AJoinWhileCreatingIsSentOnceTheSessionExistsAndADeleteEndsItOnTheService) {
  ASSERT_TRUE(SignIn("alice"));
  ASSERT_TRUE(online().CreateHostedSession(0x1234));
  EXPECT_EQ(online().hosted.state, CHostedSession::kCreating);
  ASSERT_TRUE(online().PlayerJoinedHostedSession());
  EXPECT_EQ(online().hosted.update_pending, 1u);
  ASSERT_TRUE(PumpUntil([&] { return online().hosted.state == CHostedSession::kReady; }));
  EXPECT_EQ(online().hosted.update_pending, 0u);
  EXPECT_EQ(online().hosted.key_registered, 1u);
  EXPECT_EQ(online().hosted.listening, 1u);
  EXPECT_EQ(online().hosted.counts[CHostedSession::kPublicFilled], 1u);
  // Another player while an update runs, then the delete: the update ends
  // first and the session goes from the service.
  ASSERT_TRUE(online().PlayerJoinedHostedSession());
  EXPECT_EQ(online().hosted.state, CHostedSession::kUpdating);
  EXPECT_TRUE(online().DeleteHostedSession());
  EXPECT_EQ(online().hosted.state, CHostedSession::kIdle);
  EXPECT_EQ(online().hosted.key_registered, 0u);
  EXPECT_EQ(online().hosted.listening, 0u);
  ExpectStepsInOrder(service_.Log(), {"alice: session ", " created (public 0/1, private 1/1)", "alice: session ",
                                      " updated (public 1/1, private 1/1)", " deleted"});
}

TEST_F(OnlineMatchServiceTest, AFirstUploadWritesOneMatchAndTheNextAddsToIt) {
  ASSERT_TRUE(SignIn("alice"));
  CStatsBoard& stats = online().stats;
  stats.Abandon();
  MatchStatistics match;
  const int32_t kinds[5] = {2, 1, 4, 3, 1};
  for (int k = 0; k < 5; ++k) match.feats_of_kind[k] = kinds[k];
  match.rating = 50;
  for (int upload = 1; upload <= 2; ++upload) {
    ASSERT_TRUE(stats.BeginUpload(online().SignedInUser(), 1));
    EXPECT_FALSE(stats.BeginUpload(online().SignedInUser(), 1));
    int32_t step = CStatsBoard::kUploadBusy;
    ASSERT_TRUE(PumpUntil([&] {
      step = stats.StepUpload();
      return step != CStatsBoard::kUploadBusy;
    }));
    ASSERT_EQ(step, CStatsBoard::kUploadCompose);
    EXPECT_EQ(stats.rows[0].Rank(), upload == 1 ? -1 : 1);
    ComposeStatsRow(stats.rows[0], &match, "alice");
    ASSERT_TRUE(PumpUntil([&] { return stats.StepUpload() == CStatsBoard::kUploadDone; }));
    EXPECT_EQ(stats.owner, CStatsBoard::kFree);
  }
  // The stored row: two matches, 4 of kind 0, the sum 100, rating
  // 100/2 + 8/4 + 2*4 + 6/10 - 2 + 2 = 60.
  stats.SetPivot(online().SignedInUser());
  ASSERT_TRUE(online().SelectLeaderboard(0));
  ASSERT_TRUE(PumpUntil([&] {
    stats.page_timer.Start(0);
    return !online().UpdateLeaderboard();
  }));
  ASSERT_EQ(stats.rows_answered, 1u);
  EXPECT_EQ(stats.rows[0].values[0], 2);
  EXPECT_EQ(stats.rows[0].values[1], 4);
  EXPECT_EQ(stats.rows[0].values[6], 100);
  EXPECT_EQ(stats.rows[0].values[CStatsBoard::kRatingIndex], 60);
  EXPECT_EQ(std::u16string(stats.rows[0].name), u"alice");
  ExpectStepsInOrder(service_.Log(), {"alice: statistics row written on board 1 (matches 1, rating 55)",
                                      "alice: statistics row written on board 1 (matches 2, rating 60)"});
}

TEST_F(OnlineMatchServiceTest, CustomMatchAsksForTheCriteriaAndTheLevelAsTheMatchRecordHoldsThem) {
  std::vector<platform::StoredAccount> accounts;
  std::string error;
  ASSERT_TRUE(platform::ReadAccountStore(service_.Accounts(), accounts, error)) << error;
  RawServiceClient carol;
  for (const platform::StoredAccount& a : accounts)
    if (std::string(a.name) == "carol") {
      ASSERT_TRUE(carol.Logon(service_.port(), a));
    }
  // Carol hosts three matches: game type (campaign flag), spectators,
  // manual slots and recycling as given.
  const auto host = [&](uint64_t level, uint64_t type, uint64_t spectators, uint64_t manual, uint64_t recycle) {
    online_wire::SessionRecord s;
    s.counts[1] = 3;
    s.counts[2] = 1;
    s.attributes = {{online_wire::kAttrLevel, false, level, {}},
                    {online_wire::kAttrCampaignFlag, false, type, {}},
                    {online_wire::kAttrName, true, 0, u"carol's"},
                    {online_wire::kAttrCampaignOptions, false, 0, {}},
                    {online_wire::kAttrBuildTag, false, online_wire::kBuildTag, {}},
                    {online_wire::kAttrSpectators, false, spectators, {}},
                    {online_wire::kAttrManualSlots, false, manual, {}},
                    {online_wire::kAttrRecycle, false, recycle, {}},
                    {online_wire::kAttrJoinable, false, 1, {}}};
    online_wire::Writer w;
    online_wire::WriteSessionRecord(w, s, false);
    return carol.Request(online_wire::kCreateSession, w.bytes);
  };
  ASSERT_EQ(host(7, 1, 0, 1, 1), 0);
  ASSERT_EQ(host(8, 1, 0, 0, 1), 0);
  ASSERT_EQ(host(7, 1, 1, 0, 1), 0);
  ASSERT_EQ(host(7, 0, 0, 0, 1), 0);
  ASSERT_TRUE(SignIn("alice"));
  MatchOptions& options = ShellMatchOptions();
  const MatchSettings kept = options.settings;
  struct Case {
    uint32_t level;
    uint32_t criteria[4];  // game type, spectators, manual slots, recycle
    const char* found;
  };
  // 1 asks for 1, 2 for 0, 3 for either.
  const Case cases[] = {
      {0, {1, 2, 3, 1}, "2 session(s) found"},
      {7, {1, 2, 3, 1}, "1 session(s) found"},
      {0, {3, 3, 3, 3}, "4 session(s) found"},
      {0, {2, 2, 2, 2}, "0 session(s) found"},
  };
  for (const Case& c : cases) {
    for (int i = 0; i < 4; ++i) options.SetSearchChoice(3 + i, c.criteria[i]);
    ASSERT_TRUE(online().StartCustomMatch(c.level));
    ASSERT_TRUE(PumpUntil([&] { return online().custom_match.state != CMatchSearch::kSearching; }));
    const std::string log = service_.Log();
    const size_t last = log.rfind("alice: searched (query 3): ");
    ASSERT_NE(last, std::string::npos);
    EXPECT_EQ(log.substr(last + 27, std::string(c.found).size()), c.found) << c.level << " " << c.criteria[0];
    online().CancelCustomMatch();
    // A cancelled search stays cancelled.
    EXPECT_FALSE(online().UpdateCustomMatch());
    EXPECT_EQ(online().custom_match.state, CMatchSearch::kIdle);
  }
  options.settings = kept;
}

}  // namespace
