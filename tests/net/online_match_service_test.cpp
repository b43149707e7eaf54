// The online manager's hosted session and statistics upload against the
// service: a player joining while the creation runs, a delete while an
// update runs, and a first and second upload.
#include <gtest/gtest.h>
#include <unistd.h>

#include "app/profile/campaign_list.h"
#include "net/net_session.h"
#include "net/online_stats_row.h"
#include "online/raw_service_client.h"
#include "online/signed_in_service_test.h"
#include "platform/clock/clock.h"
#include "platform/network/connection_quality.h"
#include "platform/network/udp_network.h"
#include "platform/online/match_wire.h"
#include "shell/match_options.h"
#include "shell/program_run_support.h"
#include "ui/ui_manager.h"

namespace {

class OnlineMatchServiceTest : public SignedInServiceTest {
 protected:
  COnlineManager& online() { return COnlineManager::Get(); }
  platform::StoredAccount Account(const char* name) {
    std::vector<platform::StoredAccount> accounts;
    std::string error;
    EXPECT_TRUE(platform::ReadAccountStore(service_.Accounts(), accounts, error)) << error;
    for (const platform::StoredAccount& a : accounts)
      if (std::string(a.name) == name) return a;
    ADD_FAILURE() << "no account " << name;
    return {};
  }
};

// The first match's row of `owner` on `board` with `rating`.
std::vector<uint8_t> FirstMatchRow(const platform::StoredAccount& owner, uint32_t board, uint64_t rating) {
  online_wire::Writer w;
  w.U64(owner.user_id);
  w.U32(owner.user_flags);
  w.U32(board);
  w.U8(online_wire::kStatWriteValues);
  for (uint32_t i = 0; i < online_wire::kStatWriteValues; ++i) {
    online_wire::StatValue v;
    v.id = online_wire::kStatIds[i];
    v.type = online_wire::StatTypeOf(v.id);
    if (v.id == 0) v.value = 1;
    if (v.id == online_wire::kStatRating) v.value = rating;
    online_wire::WriteStatValue(w, v);
  }
  return w.bytes;
}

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

// An online lobby's slots learn their players' ranks on the session
// campaign's board: one look-up at a time, each step returning at once (the
// main thread never waits on the service), the rank written when its page
// came; a player without a row keeps -1, and the leaderboard screens' page
// settings are as they were.
TEST_F(OnlineMatchServiceTest, TheLobbySlotsLearnTheirRanksOneLookUpAtATimeWithoutWaiting) {
  CNetSession& session = CNetSession::Get();
  session.Reset();
  session.selected_level = 0;
  const uint32_t board =
      COnlineManager::LeaderboardOfCampaign(CCampaignList::Get().FindCampaignOfLevel(session.selected_level));
  RawServiceClient carol, dave;
  ASSERT_TRUE(carol.Logon(service_.port(), Account("carol")));
  ASSERT_TRUE(dave.Logon(service_.port(), Account("dave")));
  ASSERT_EQ(carol.Request(online_wire::kWriteStats, FirstMatchRow(Account("carol"), board, 70)), 0);
  ASSERT_EQ(dave.Request(online_wire::kWriteStats, FirstMatchRow(Account("dave"), board, 90)), 0);
  ASSERT_TRUE(SignIn("alice"));
  CStatsBoard& stats = online().stats;
  stats.Abandon();
  stats.flags = 0;
  stats.page_size = 5;
  stats.start_rank = 9;
  struct Player {
    const char* name;
    uint32_t player_id;
    int32_t rank;
  };
  const Player players[] = {{"alice", 1, -1}, {"dave", 2, 1}, {"carol", 3, 2}};
  for (int i = 0; i < 3; ++i) {
    NetPlayerSlot& slot = session.slots.slots[i];
    slot.Reset();
    const platform::StoredAccount account = Account(players[i].name);
    std::memcpy(slot.user_id, &account.user_id, sizeof slot.user_id);
    slot.user_flags = account.user_flags;
    slot.player_id = players[i].player_id;
    slot.slot_index = i;
    slot.flags = static_cast<uint8_t>(kSlotInGame | (i == 0 ? kSlotLocal | kSlotHost : 0));
  }
  // A local-link match asks nothing.
  CUIManager& ui = CUIManager::Get();
  const uint8_t lan_mode = ui.lan_mode;
  ui.lan_mode = 1;
  session.StepSlotRanks();
  EXPECT_EQ(session.rank_player, -1);
  EXPECT_FALSE(stats.IsBusy());
  ui.lan_mode = 0;
  // The first step asks for the first slot's rank and returns at once.
  session.StepSlotRanks();
  EXPECT_EQ(session.rank_player, 1);
  EXPECT_EQ(stats.owner, CStatsBoard::kLookUp);
  EXPECT_EQ(session.slots.slots[0].online_value, -1);
  uint32_t look_ups = 1;
  int32_t asked = session.rank_player;
  ASSERT_TRUE(PumpUntil([&] {
    stats.page_timer.Start(0);
    session.StepSlotRanks();
    if (session.rank_player >= 0 && session.rank_player != asked) {
      ++look_ups;
      asked = session.rank_player;
    }
    // Never two look-ups at once: the one running holds the block.
    if (session.rank_player >= 0) {
      EXPECT_TRUE(stats.IsBusy());
    }
    return session.rank_player == -1 && session.rank_asked_for[2] == 4;
  }));
  EXPECT_EQ(look_ups, 3u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(session.slots.slots[i].online_value, players[i].rank) << players[i].name;
  EXPECT_EQ(stats.page_size, 5u);
  EXPECT_EQ(stats.start_rank, 9);
  // Each slot is asked once.
  session.StepSlotRanks();
  EXPECT_EQ(session.rank_player, -1);
  EXPECT_FALSE(stats.IsBusy());
  session.Reset();
  ui.lan_mode = lan_mode;
}

// The hosted session's listener, as the manager publishes it, answers a
// stranger's probe over UDP with the host's 19-byte reply (voice on the host
// in byte 16) in no more bytes than the probe carried; malformed probes get
// nothing, and a burst gets at most 64 answers a second.
TEST_F(OnlineMatchServiceTest, TheHostsListenerAnswersAStrangersProbesWithNoMoreBytesAtABoundedRate) {
  // The host and the stranger on the loopback, at addresses of this process.
  const unsigned pid = static_cast<unsigned>(::getpid());
  const auto address = [&](uint8_t last) {
    return platform::MakeAddress(127, static_cast<uint8_t>(1 + pid % 250), static_cast<uint8_t>((pid / 250) % 256),
                                 last);
  };
  platform::UdpNetwork host_link(address(76));
  // The listener leaves the host's network before it goes.
  struct NetworkGuard {
    platform::INetwork* previous;
    ~NetworkGuard() {
      COnlineManager::Get().hosted.Reset();
      platform::SetNetwork(previous);
    }
  } guard{platform::SetNetwork(&host_link)};
  ASSERT_TRUE(SignIn("alice"));
  ASSERT_TRUE(online().CreateHostedSession(0x1234));
  ASSERT_TRUE(PumpUntil([&] { return online().hosted.state == CHostedSession::kReady; }));
  ASSERT_EQ(online().hosted.listening, 1u);
  online().PublishHostQuality(true);
  platform::UdpNetwork stranger(address(77));
  const int socket = stranger.OpenSocket(platform::kSocketDatagram, platform::kQualityPort);
  ASSERT_GE(socket, 0);
  const platform::NetAddress4 host = platform::Network().OwnAddress();
  const auto probe = [](size_t size) {
    std::vector<uint8_t> bytes(size, 0);
    bytes[0] = platform::kQualityProbe;
    if (size > 1) bytes[1] = 4;
    return bytes;
  };
  const auto send = [&](const std::vector<uint8_t>& bytes, int times) {
    for (int i = 0; i < times; ++i) stranger.SendTo(socket, host, bytes.data(), bytes.size());
  };
  // The replies that came within about 200 ms while the manager runs.
  const auto replies = [&] {
    std::vector<std::vector<uint8_t>> out;
    for (int i = 0; i < 40; ++i) {
      online().Update();
      uint8_t bytes[256];
      platform::NetAddress4 from;
      int n = 0;
      while ((n = stranger.ReceiveFrom(socket, bytes, sizeof bytes, &from)) >= 0) out.emplace_back(bytes, bytes + n);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return out;
  };
  const std::vector<uint8_t> good = probe(platform::kProbeBytes);
  send(good, 1);
  const std::vector<std::vector<uint8_t>> answered = replies();
  ASSERT_EQ(answered.size(), 1u);
  EXPECT_LE(answered[0].size(), good.size());
  platform::QualityDatagram reply;
  ASSERT_TRUE(platform::ParseQualityDatagram(answered[0].data(), answered[0].size(), &reply));
  ASSERT_EQ(reply.data_size, CHostedSession::kQualityReplyBytes);
  EXPECT_EQ(reply.data[16], 0x01);
  EXPECT_EQ(reply.data[17] & 0x7F, 0);
  // Short, long and foreign datagrams are not answered.
  for (const std::vector<uint8_t>& bad : {probe(20), probe(200), std::vector<uint8_t>(32, 0xEE)}) send(bad, 1);
  EXPECT_TRUE(replies().empty());
  // A burst in one second of the listener's clock, a second after the
  // probes above.
  platform::ManualClock clock(platform::Clock().TickCount() + 1000);
  platform::IClock* previous = platform::SetClock(&clock);
  send(good, 100);
  const size_t burst = replies().size();
  platform::SetClock(previous);
  EXPECT_EQ(burst, static_cast<size_t>(platform::QualityListener::kAnswersPerSecond));
  EXPECT_TRUE(online().DeleteHostedSession());
}

}  // namespace
