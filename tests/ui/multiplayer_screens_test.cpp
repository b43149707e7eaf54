// The multiplayer screens through the screen-flow driver: the match list's
// choices and their wrap at 16, a chosen row bounded by the rows listed, the
// level check of a chosen match against the campaign list, the join's
// 15000-ms limit, the kick and the online sign-in's back; the match
// creation's player limit, settings and one-second wait, the quick match's
// search and join, and the lobby's start, on sessions of the in-process
// network.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/profile/campaign_list.h"
#include "content/campaign_writer.h"
#include "core/text/crc_string.h"
#include "foundation/profile/campaign_file.h"
#include "net/net_session.h"
#include "net/slot_table.h"
#include "online/online_manager.h"
#include "platform/network/loopback_network.h"
#include "shell/match_options.h"
#include "ui/screen_flow_fixture.h"
#include "ui/screen_flow_graph.h"

namespace {

class MultiplayerScreensTest : public ScreenFlowFixture {
 protected:
  void SetUp() override {
    ScreenFlowFixture::SetUp();
    CCampaignList::Get().Clear();
    CNetSession::Get().session_list.Clear();
  }
  void TearDown() override {
    PutNetworksBack();
    CNetSession& session = CNetSession::Get();
    session.session_list.Clear();
    session.Reset();
    CCampaignList::Get().Clear();
    ui_->lan_mode = 0;
    ui_->in_multiplayer = 0;
    ui_->SetNameText(nullptr);
    ui_->SetSelectedCampaign(0);
    ScreenFlowFixture::TearDown();
  }
  // Lists one campaign whose levels have factions of these slot counts
  // (level i is "level<i>"); answers the levels' ids.
  static std::vector<uint32_t> ListCampaign(const std::vector<std::vector<int>>& levels) {
    CampaignFileSpec layout;
    layout.campaignId = 0x6D70u;
    layout.fileName = "mp";
    CampaignChapterSpec chapter;
    uint32_t slot_hash = 700;
    for (size_t i = 0; i < levels.size(); ++i) {
      CampaignLevelSpec level;
      level.name = "level" + std::to_string(i);
      uint32_t faction_hash = 1;
      for (int slots : levels[i]) {
        CampaignFactionSpec faction;
        faction.hash = faction_hash++;
        for (int k = 0; k < slots; ++k) faction.slots.push_back({slot_hash++, 0, 0, false});
        level.factions.push_back(faction);
      }
      if (!level.factions.empty()) level.defaultFaction = level.factions[0].hash;
      chapter.levels.push_back(level);
    }
    layout.chapters.push_back(chapter);
    const std::vector<uint8_t> bytes = BuildCampaignFile(layout);
    CampaignData* data = CampaignData::Create();
    EXPECT_TRUE(data->ParseMemory(bytes.data(), bytes.size(), "mp.cam"));
    std::vector<uint32_t> ids;
    for (uint32_t i = 0; i < data->LevelCount(); ++i) ids.push_back(data->Level(i)->id);
    CampaignEntry entry;
    entry.Fill(data, layout.campaignId, data->LevelCount(), 1, 0, 0, true, nullptr);
    data->Release();
    CCampaignList::Get().Clear();
    CCampaignList::Get().Append(entry);
    return ids;
  }
  // Runs frames of 33 ms: the UI manager's update with `event` (a plain
  // frame after the first), then `also`, until `done` holds (at most
  // `frames`).
  void RunFrames(int frames, const std::function<void()>& also, const std::function<bool()>& done,
                 uint32_t event = kUIEventFrame) {
    for (int i = 0; i < frames && !done(); ++i) {
      ui_->Update(i == 0 ? event : kUIEventFrame, 0, 0);
      also();
      clock_.AdvanceMs(33);
    }
  }
  platform::LoopbackFabric fabric_;
  platform::LoopbackHost own_{fabric_, platform::MakeAddress(10, 0, 2, 1)};
  platform::LoopbackHost peer_host_{fabric_, platform::MakeAddress(10, 0, 2, 2)};
  platform::INetwork* previous_network_ = nullptr;
  MatchOptions saved_options_;
  // The UI manager's session on `own_` and another console's on
  // `peer_host_`.
  void UseNetworks() {
    previous_network_ = platform::SetNetwork(&own_);
    saved_options_ = ShellMatchOptions();
    networks_used_ = true;
  }
  void PutNetworksBack() {
    if (!networks_used_) return;
    CNetSession::Get().Reset();
    ShellMatchOptions() = saved_options_;
    platform::SetNetwork(previous_network_);
    networks_used_ = false;
  }
  bool networks_used_ = false;
  // The option-match list (109 in state 123), its results collected.
  void AtMatchList() {
    Place(109, 123);
    ui_->Update(kUIEventFrame, 0, 0);
    ASSERT_EQ(ui_->entry_countdown, 0u);
  }
  static void List(uint32_t row, const char16_t* name, uint32_t level) {
    CSessionList& list = CNetSession::Get().session_list;
    SessionListRecord& record = list.records[row];
    record = SessionListRecord{};
    for (int i = 0; name[i] != u'\0'; ++i) record.name[i] = name[i];
    record.level_id = level;
    if (list.count < row + 1) list.count = row + 1;
  }
};

TEST_F(MultiplayerScreensTest, TheMatchListsOwnChoicesWrapAtSixteen) {
  struct Case {
    uint32_t value;
    int32_t result;
    uint32_t screen, state;
  };
  const Case cases[] = {
      {3, 8, 183, 126},  // (3 + 5) mod 16
      {11, 0, 102, 120}, // the sum wraps to 0: back to the option-match settings
      {0, 5, 109, 123},  // a result the state does not list: the screen stays
      {2, 7, 184, 124},
  };
  for (const Case& c : cases) {
    AtMatchList();
    ui_->Update(kUIEventSelect, c.value, 0);
    EXPECT_EQ(ui_->CurrentScreen(), c.screen) << c.value;
    EXPECT_EQ(ui_->State(), c.state) << c.value;
    if (c.screen == 109) {
      EXPECT_EQ(ui_->Result(), c.result) << c.value;
    }
  }
}

TEST_F(MultiplayerScreensTest, AChosenRowMustBeListedAndItsLevelIsCheckedInTheCampaignListOnly) {
  ASSERT_TRUE(CCampaignList::Get().AddSingleLevelCampaign("outpost"));
  uint32_t outpost = 0, campaign = 0;
  ASSERT_TRUE(CCampaignList::Get().FindLevelByName("outpost", &outpost, &campaign));
  // The rows listed; the screens that leave a match reset the session and
  // its list, so each choice lists them again.
  const auto list = [outpost] {
    List(0, u"Range match", CrcStringConst("range"));  // not in the list
    List(1, u"Outpost match", outpost);
  };
  list();

  // Rows 0 and 3 are not listed: the press is ignored.
  for (uint32_t row : {3u, 17u, 0xFFFFu}) {
    AtMatchList();
    ui_->Update(kUIEventSelect, row << 16, 0);
    Expect(109, 123);
    EXPECT_EQ(ui_->Result(), kUIResultNothing) << row;
  }
  // A level the campaign list does not hold: result 8, never a join.
  AtMatchList();
  ui_->Update(kUIEventSelect, 1u << 16, 0);
  Expect(183, 126);
  EXPECT_EQ(ui_->NameText()[0], u'\0');
  // A built-in level: the match's name becomes the name text and the join
  // screen follows.
  list();
  AtMatchList();
  ui_->Update(kUIEventSelect, 2u << 16, 0);
  Expect(107, 128);
  EXPECT_EQ(std::u16string(ui_->NameText()), u"Outpost match");
  EXPECT_EQ(ui_->chosen_match.LevelId(), outpost);
  EXPECT_EQ(ui_->CheckMatchLevel(outpost), kUIResultDone);
  EXPECT_EQ(ui_->CheckMatchLevel(CrcStringConst("..\\..\\etc")), CUIManager::kLevelMissing);
}

TEST_F(MultiplayerScreensTest, AJoinThatIsNotInSessionWithinFifteenSecondsGivesUp) {
  CNetSession& session = CNetSession::Get();
  Place(107, 128);
  EXPECT_EQ(ui_->lobby_counter, 0u);
  session.mode = CNetSession::kModeJoinRequested;
  clock_.AdvanceMs(14999);
  ui_->Update(kUIEventFrame, 0, 0);
  Expect(107, 128);
  clock_.AdvanceMs(1);
  ui_->Update(kUIEventFrame, 0, 0);
  Expect(111, 127);
  EXPECT_EQ(session.GameType(), CNetSession::kModeIdle) << "the session is reset";

  // An idle session gives up at once; one in session is joined.
  Place(107, 128);
  ui_->Update(kUIEventFrame, 0, 0);
  Expect(111, 127);
  Place(107, 128);
  session.mode = CNetSession::kModeInSession;
  ui_->Update(kUIEventFrame, 0, 0);
  EXPECT_EQ(ui_->State(), 500u);
  EXPECT_EQ(ui_->ReturnDepth(), 1u);
  EXPECT_EQ(ui_->lobby_counter, 1u) << "the lobby's end was entered once";
  session.mode = CNetSession::kModeIdle;
}

TEST_F(MultiplayerScreensTest, TheKickGoesToTheSessionAndTheOnlineSignInBacksOut) {
  Place(124, 503);
  ui_->Update(kUIEventSelect, 0, 5);
  Expect(122, 501);
  Place(124, 503);
  ui_->Update(kUIEventBack, 0, 5);
  Expect(123, 502);

  // Online sign-in: back gives 2 (its state goes back to the chooser); not
  // signed in and idle, 0.
  Place(95, 538);
  ui_->Update(kUIEventBack, 0, 0);
  Expect(92, 536);
  Place(95, 538);
  EXPECT_TRUE(ui_->IsTimeoutArmed());
  ui_->Update(kUIEventFrame, 0, 0);
  EXPECT_EQ(ui_->Result(), kUIResultBack);
}

TEST_F(MultiplayerScreensTest, TheMatchsPlayerLimitIsItsLevelsSlotsAtMostEightOrEightWithSpectators) {
  const std::vector<uint32_t> levels = ListCampaign({{4, 4, 2}, {1, 1}, {5, 4}});
  ASSERT_EQ(levels.size(), 3u);
  struct Case {
    uint32_t level;
    bool spectators;
    uint32_t limit;
  };
  const Case cases[] = {
      {levels[0], false, 8},  // slot groups 4 + 4 + 2, at most 8
      {levels[1], false, 2},
      {levels[2], false, 8},
      {CrcStringConst("unlisted"), false, 0},  // no level, no slot group
      {levels[1], true, 8},   // spectators allowed: 8 whatever the level
      {CrcStringConst("unlisted"), true, 8},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CUIManager::MatchPlayerLimit(c.level, c.spectators), c.limit) << c.level << " " << c.spectators;
}

TEST_F(MultiplayerScreensTest, TheCreateMatchTogglesBecomeSettingsFlagsTwoOneAndThreeAndTheModeBitsTwelveAndThirteen) {
  struct Case {
    bool first, second, third;
    uint32_t mode, limit;
    uint8_t options, extra;
    int maximum;
  };
  const Case cases[] = {
      {true, false, true, 2, 8, 0x0D, 2, 8},    // bits 2 and 3 beside the closed bit 0, mode 2
      {false, true, false, 1, 2, 0x03, 1, 2},
      {false, false, false, 0, 0, 0x01, 0, 0},
      {true, true, true, 7, 9, 0x0F, 3, 8},     // the mode keeps two bits, the limit 8
  };
  for (const Case& c : cases) {
    CNetSlotTable table;
    table.options = 0x01;  // closed: not a toggle's bit
    CUIManager::ApplyMatchSettings(table, c.limit, c.first, c.second, c.third, c.mode);
    EXPECT_EQ(table.options, c.options) << c.mode;
    EXPECT_EQ(table.extra_bits, c.extra) << c.mode;
    EXPECT_EQ(table.max_players, c.maximum) << c.mode;
    // The settings word of the table's image carries the mode in bits 12
    // and 13 and the limit in bits 8 to 11.
    uint8_t image[CNetSlotTable::kBytes] = {};
    table.Encode(image);
    CNetSlotTable read;
    read.Decode(image);
    EXPECT_EQ(read.extra_bits, c.extra);
    EXPECT_EQ(read.max_players, c.maximum);
    EXPECT_EQ(read.options, c.options);
  }
}

TEST_F(MultiplayerScreensTest, CreatingAMatchHostsTheLevelAndReachesTheLobbyOnlyAfterItsSecondAndBackResets) {
  UseNetworks();
  const std::vector<uint32_t> levels = ListCampaign({{1, 1}});
  CNetSession& session = CNetSession::Get();
  MatchOptions& options = ShellMatchOptions();
  options.SetSpectatorsAllowed(false);
  options.SetManualSlotSelection(true);
  options.SetRecycleGame(true);
  options.SetPrivateFlag(false);
  options.SetGameName(u"Ann's match");
  ui_->lan_mode = 1;
  ui_->SetSelectedCampaign(levels[0]);

  Place(112, 175);
  EXPECT_EQ(session.GameType(), CNetSession::kModeHosting) << "hosting at once";
  EXPECT_EQ(session.host_flag, 1);
  EXPECT_EQ(session.slots.level_id, levels[0]);
  EXPECT_EQ(session.slots.max_players, 2);
  EXPECT_EQ(session.slots.options & 0x0E, 0x0A) << "manual slots (bit 1) and recycle (bit 3)";
  EXPECT_EQ(std::u16string(session.slots.session_name), u"Ann's match");
  EXPECT_EQ(ui_->in_multiplayer, 1);
  EXPECT_EQ(ui_->lobby_counter, 0u);
  // The session is ready at once; the lobby still waits for the second.
  clock_.AdvanceMs(999);
  ui_->Update(kUIEventFrame, 0, 0);
  Expect(112, 175);
  clock_.AdvanceMs(1);
  ui_->Update(kUIEventFrame, 0, 0);
  EXPECT_EQ(ui_->State(), 177u) << "the creation is done";
  // The next frames: the lobby's end (127), then its faction screen.
  RunFrames(
      4, [] {}, [&] { return ui_->CurrentScreen() == 118; });
  Expect(118, 501);
  EXPECT_EQ(ui_->ReturnDepth(), 1u);
  EXPECT_EQ(ui_->lobby_counter, 1u);

  // Back on the creation: the session is reset (idle again), result 2
  // back to the settings.
  Place(112, 175);
  ASSERT_EQ(session.GameType(), CNetSession::kModeHosting);
  ui_->Update(kUIEventBack, 0, 0);
  Expect(103, 168);
  EXPECT_EQ(session.GameType(), CNetSession::kModeIdle);
  EXPECT_EQ(session.host_flag, 0);

  PutNetworksBack();
}

TEST_F(MultiplayerScreensTest, AQuickMatchFindsTheHostedMatchJoinsItAndTheLobbyStartsItOnBoth) {
  UseNetworks();
  const std::vector<uint32_t> levels = ListCampaign({{1, 1}});
  CNetSession& session = CNetSession::Get();
  CNetSession host(&peer_host_);
  ASSERT_TRUE(host.StartHosting(levels[0], 2));
  const char16_t name[] = u"Bob's match";
  for (int i = 0; name[i] != 0; ++i) host.slots.session_name[i] = name[i];
  ui_->lan_mode = 1;

  // The search goes out at the entry countdown's 1, the host answers, the
  // first match found is joined.
  Place(108, 164);
  EXPECT_TRUE(ui_->IsTimeoutArmed());
  RunFrames(
      200, [&] { host.UpdateLobby(); }, [&] { return ui_->CurrentScreen() != 108; });
  Expect(107, 167);
  EXPECT_EQ(std::u16string(ui_->NameText()), u"Bob's match");
  EXPECT_EQ(ui_->selected_level, levels[0]) << "the match's level is this console's";
  EXPECT_EQ(session.GameType(), CNetSession::kModeJoinRequested);
  // The join screen pumps the session until it is in the host's lobby.
  RunFrames(
      200, [&] { host.UpdateLobby(); }, [&] { return ui_->CurrentScreen() == 118; });
  Expect(118, 501);
  EXPECT_EQ(session.GameType(), CNetSession::kModeInSession);
  EXPECT_EQ(session.slots.PlayerCount(), 2);
  EXPECT_EQ(host.slots.PlayerCount(), 2);
  ASSERT_NE(session.slots.GetHostSlot(), nullptr);

  // The faction screen's done goes to the lobby; the joiner marks ready.
  ui_->Update(kUIEventSelect, 0, 0);
  Expect(126, 507);
  EXPECT_EQ(ui_->lobby_state, 2u);
  ASSERT_TRUE(session.SendLobbyState(true, false, false, false, nullptr));
  RunFrames(
      100, [&] { host.UpdateLobby(); session.UpdateLobby(); }, [&] { return host.slots.AreAllPlayersReady(); });
  ASSERT_TRUE(host.slots.AreAllPlayersReady());
  // Nothing starts until the host starts.
  ui_->Update(kUIEventFrame, 0, 0);
  Expect(126, 507);
  ASSERT_TRUE(host.SendLobbyState(true, false, false, true, nullptr));
  ASSERT_TRUE(host.StartMatch());
  RunFrames(
      100, [&] { host.UpdateLobby(); session.UpdateLobby(); }, [&] { return ui_->CurrentScreen() == 58; });
  // The start: the lobby's way back leads on to the level's loading.
  Expect(58, 509);
  EXPECT_EQ(session.GameType(), CNetSession::kModeInSession);
  EXPECT_EQ(ui_->in_multiplayer, 1);
  uint8_t snapshot[CUIManager::kLobbySnapshotBytes] = {};
  ui_->WriteLobbySnapshot(snapshot);
  CNetSlotTable taken;
  taken.Decode(snapshot);
  EXPECT_EQ(taken.PlayerCount(), 2) << "the table is the lobby snapshot";
  EXPECT_EQ(taken.level_id, levels[0]);
  host.Reset();
  PutNetworksBack();
}

TEST_F(MultiplayerScreensTest, TheSearchesBackOutAndTheLobbyEndsWithItsSession) {
  UseNetworks();
  CNetSession& session = CNetSession::Get();
  ui_->lan_mode = 1;
  // Back on a running quick match: 5, to the local link's games.
  Place(108, 164);
  ui_->Update(kUIEventFrame, 0, 0);
  ui_->Update(kUIEventBack, 0, 0);
  Expect(104, 160);
  EXPECT_EQ(session.GameType(), CNetSession::kModeIdle);
  // Back on the custom match's search: 0, to the multiplayer menu.
  Place(110, 122);
  ui_->Update(kUIEventBack, 0, 0);
  Expect(102, 120);

  // The lobby: the host's START while a player is not ready starts nothing;
  // a session that ended under it gives 0 (back to the faction screen).
  const std::vector<uint32_t> levels = ListCampaign({{1, 1}});
  ASSERT_TRUE(session.StartHosting(levels[0], 2));
  Place(126, 507);
  ui_->Update(kUIEventSelect, 0, 0);
  Expect(126, 507);
  EXPECT_EQ(session.match_started, 0) << "no start with one player";
  session.Reset();
  ui_->Update(kUIEventFrame, 0, 0);
  Expect(118, 501);
  PutNetworksBack();
}

// The online match's join asks the result's host and returns at once: the
// join goes on over the frames, in the session's Pump. It names the match's
// level (the level attribute it advertised), so the host's lobby is
// taken only when its table starts that level; another level's host is left
// on its answer, the session back to idle with its network open again, and
// the host drops the joiner. A result that is not listed asks nobody.
TEST_F(MultiplayerScreensTest, AnOnlineJoinAsksTheHostAtOnceAndLeavesAHostOfAnotherLevel) {
  UseNetworks();
  const std::vector<uint32_t> levels = ListCampaign({{1, 1}, {1, 1}});
  CNetSession& session = CNetSession::Get();
  COnlineManager& online = COnlineManager::Get();
  const MatchResultRef first{CMatchSearch::kQuickMatch, 0};
  online.quick_match.result_count = 0;
  EXPECT_FALSE(online.JoinMatchResult(first));
  EXPECT_EQ(session.GameType(), CNetSession::kModeIdle);
  struct Case {
    uint32_t named;
    bool taken;
  };
  for (const Case& c : {Case{levels[1], false}, Case{levels[0], true}, Case{0u, true}}) {
    SCOPED_TRACE(c.named);
    CNetSession host(&peer_host_);
    ASSERT_TRUE(host.StartHosting(levels[0], 2));
    MatchResult& result = online.quick_match.results[0];
    result = MatchResult{};
    const platform::NetAddress4 address = peer_host_.OwnAddress();
    for (int i = 0; i < 4; ++i) result.host[i] = address.bytes[i];
    // The level the match advertised (its attribute 1; the service's
    // session ids are random and name nothing).
    result.level = c.named;
    for (int i = 0; i < 8; ++i) result.session_id[i] = static_cast<uint8_t>(0xA5 ^ i);
    online.quick_match.result_count = 1;
    ASSERT_TRUE(online.JoinMatchResult(first));
    EXPECT_EQ(session.GameType(), CNetSession::kModeJoinRequested) << "the join returns at once";
    EXPECT_EQ(host.slots.PlayerCount(), 1) << "nothing was answered yet";
    for (int i = 0; i < 120; ++i) {
      host.UpdateLobby();
      session.Pump();
      clock_.AdvanceMs(33);
    }
    if (c.taken) {
      EXPECT_TRUE(session.GameType() == CNetSession::kModeJoining || session.GameType() == CNetSession::kModeInSession)
          << "mode " << session.GameType();
      EXPECT_EQ(session.slots.level_id, levels[0]);
      EXPECT_EQ(host.slots.PlayerCount(), 2);
    } else {
      EXPECT_EQ(session.GameType(), CNetSession::kModeIdle);
      EXPECT_EQ(session.slots.PlayerCount(), 0) << "the host's table is not kept";
      EXPECT_EQ(host.slots.PlayerCount(), 1) << "the host took the farewell";
    }
    session.Reset();
    host.Reset();
  }
  online.quick_match.result_count = 0;
  PutNetworksBack();
}

// The link to the host lost in the lobby: a joiner that no longer hears its
// host leaves the lobby for the lost-host notice of the local link (139 in
// its state 580), its session reset; until the silence is long enough the
// lobby stays.
TEST_F(MultiplayerScreensTest, AJoinerThatLosesItsHostInTheLobbyShowsTheLostHostNotice) {
  UseNetworks();
  const std::vector<uint32_t> levels = ListCampaign({{1, 1}});
  CNetSession& session = CNetSession::Get();
  CNetSession host(&peer_host_);
  ASSERT_TRUE(host.StartHosting(levels[0], 2));
  ui_->lan_mode = 1;
  ui_->in_multiplayer = 1;
  ASSERT_TRUE(session.RequestJoin(peer_host_.OwnAddress()));
  for (int i = 0; i < 100 && session.GameType() != CNetSession::kModeInSession; ++i) {
    host.UpdateLobby();
    session.Pump();
    clock_.AdvanceMs(33);
  }
  ASSERT_EQ(session.GameType(), CNetSession::kModeInSession);
  Place(126, 507);
  // The host falls silent (only the joiner's session steps): a few seconds
  // change nothing.
  RunFrames(
      100, [&] { session.UpdateLobby(); }, [] { return false; });
  Expect(126, 507);
  // Past the silence the host is lost.
  RunFrames(
      200, [&] { session.UpdateLobby(); }, [&] { return ui_->CurrentScreen() != 126; });
  Expect(139, kFlowHostLostLanState);
  EXPECT_EQ(session.GameType(), CNetSession::kModeIdle) << "the session is reset";
  EXPECT_EQ(session.slots.PlayerCount(), 0);
  host.Reset();
  PutNetworksBack();
}

TEST_F(MultiplayerScreensTest, TheEndOfMatchConfirmationEndsItForEveryoneOnTheHostAndLeavesElsewhere) {
  struct Case {
    uint8_t host;
    uint32_t event;
    uint32_t screen, state;
    bool ends_for_everyone;
  };
  const Case cases[] = {
      {1, kUIEventSelect, 106, 511, true},   // result 5: a kind-31 record with value 6
      {0, kUIEventSelect, 84, 528, false},   // a client leaves (result 4)
      {1, kUIEventBack, 135, 516, false},    // result 0 on either
      {0, kUIEventBack, 135, 516, false},
  };
  CNetSession& session = CNetSession::Get();
  for (const Case& c : cases) {
    session.outgoing.Init(0);
    session.host_flag = c.host;
    ui_->lan_mode = 1;
    ui_->lobby_state = 3;
    Place(134, 527);
    ui_->Update(c.event, 0, 0);
    Expect(c.screen, c.state);
    const bool queued = session.outgoing.record_count == 1 && session.outgoing.payload[0] == 31 &&
                        session.outgoing.payload[1] == 6;
    EXPECT_EQ(queued, c.ends_for_everyone) << int{c.host} << " " << c.event;
    if (!c.ends_for_everyone) {
      EXPECT_EQ(session.outgoing.record_count, 0u) << int{c.host} << " " << c.event;
    }
    // Leaving clears LAN mode and the lobby state; the host's end and a
    // back keep them.
    const bool left = c.host == 0 && c.event == kUIEventSelect;
    EXPECT_EQ(ui_->lan_mode, left ? 0 : 1) << int{c.host} << " " << c.event;
    EXPECT_EQ(ui_->lobby_state, left ? 0u : 3u) << int{c.host} << " " << c.event;
  }
  session.host_flag = 0;
  session.outgoing.Init(0);
}

TEST_F(MultiplayerScreensTest, StatisticsGoUpOnlyOnlineInAMatchAndTheLobbyCountsItsVisits) {
  struct Case {
    uint8_t in_multiplayer, lan;
    uint32_t type;
    bool upload;
  };
  const Case cases[] = {
      {1, 0, CNetSession::kModeHosting, true},   {1, 0, CNetSession::kModeJoining, true},
      {1, 0, CNetSession::kModeInSession, true}, {1, 0, CNetSession::kModeIdle, false},
      {1, 0, CNetSession::kModeMeshPending, false}, {1, 1, CNetSession::kModeInSession, false},
      {0, 0, CNetSession::kModeInSession, false},
  };
  CNetSession& session = CNetSession::Get();
  for (const Case& c : cases) {
    ui_->in_multiplayer = c.in_multiplayer;
    ui_->lan_mode = c.lan;
    session.mode = c.type;
    EXPECT_EQ(ui_->CanUploadStatistics(), c.upload) << int{c.in_multiplayer} << int{c.lan} << " type " << c.type;
  }
  session.mode = CNetSession::kModeIdle;
  for (const auto& [counter, revisited] : {std::pair{0u, false}, std::pair{1u, false}, std::pair{2u, true}}) {
    ui_->lobby_counter = counter;
    EXPECT_EQ(ui_->IsLobbyRevisited(), revisited) << counter;
  }
  ui_->lobby_counter = 0;
}

TEST_F(MultiplayerScreensTest, TheSettingsWordQueriesReadTheSessionsTable) {
  CNetSession& session = CNetSession::Get();
  CUIManager::ApplyMatchSettings(session.slots, 6, false, true, true, 2);
  EXPECT_EQ(CUIManager::SessionPlayerLimit(), 6u);
  EXPECT_EQ(CUIManager::SessionMatchMode(), 2u);
  EXPECT_TRUE(CUIManager::SessionSettingsFlag(1)) << "manual slots: the second toggle";
  EXPECT_FALSE(CUIManager::SessionSettingsFlag(2)) << "spectators: the first toggle, off";
  EXPECT_TRUE(CUIManager::SessionSettingsFlag(3)) << "recycle: the third toggle";
  EXPECT_FALSE(CUIManager::SessionSettingsFlag(8)) << "no ninth flag";
  // The host may start only when it hosts and every player is ready.
  session.host_flag = 0;
  EXPECT_FALSE(CUIManager::SessionHostMayStart());
  session.host_flag = 1;
  EXPECT_EQ(CUIManager::SessionHostMayStart(), session.slots.AreAllPlayersReady());
  session.host_flag = 0;
  session.Reset();
}

TEST_F(MultiplayerScreensTest, ChatTextGoesToTheSessionOnlyInAMatchOrTheMultiplayerMenus) {
  struct Case {
    uint8_t in_multiplayer;
    uint32_t type;
    bool sent;
  };
  // Outside the front end only game types 3 and 6 send.
  const Case cases[] = {
      {1, CNetSession::kModeInSession, true}, {0, CNetSession::kModeHosting, true},
      {1, CNetSession::kModeIdle, false},     {1, CNetSession::kModeJoining, false},
      {0, CNetSession::kModeIdle, false},
  };
  CNetSession& session = CNetSession::Get();
  ASSERT_FALSE(ui_->IsFrontEndActive());
  for (const Case& c : cases) {
    ui_->in_multiplayer = c.in_multiplayer;
    session.mode = c.type;
    EXPECT_EQ(ui_->SendChatText(u"ready?"), c.sent) << int{c.in_multiplayer} << " type " << c.type;
  }
  session.mode = CNetSession::kModeInSession;
  EXPECT_FALSE(ui_->SendChatText(nullptr)) << "no text, nothing sent";
  session.mode = CNetSession::kModeIdle;
}

TEST_F(MultiplayerScreensTest, AHostThatLeftLeavesTheMatchAndAMissingHostSlotIsFound) {
  UseNetworks();
  const std::vector<uint32_t> levels = ListCampaign({{1, 1}});
  CNetSession& session = CNetSession::Get();
  for (const auto& [lan, lost] : {std::pair{uint8_t{1}, 1u}, std::pair{uint8_t{0}, 2u}}) {
    ASSERT_TRUE(session.StartHosting(levels[0], 2));
    ui_->lan_mode = lan;
    ui_->host_lost = 0;
    // Hosting, the host slot is in use: nothing found.
    EXPECT_FALSE(ui_->CheckHostSlot());
    EXPECT_EQ(ui_->host_lost, 0u);
    ui_->HandleHostLeft();
    EXPECT_EQ(ui_->host_lost, lost) << int{lan};
    EXPECT_EQ(session.GameType(), CNetSession::kModeIdle) << "the match is left";
    // The table is empty now: its host slot is missing.
    ui_->host_lost = 0;
    EXPECT_TRUE(ui_->CheckHostSlot());
    EXPECT_EQ(ui_->host_lost, lost) << int{lan};
  }
  ui_->host_lost = 0;
  PutNetworksBack();
}

}  // namespace
