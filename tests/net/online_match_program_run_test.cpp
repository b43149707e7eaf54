// Two games meet through the online service: alice hosts a match on
// "range" from the debug console, bob finds it with QuickMatch and
// CustomMatch, its host measured, and reads the leaderboard; a third player
// trying to delete alice's session or write bob's row is refused and
// logged by the service. Then bob's pad walks the online menu to QuickMatch,
// which finds alice's match and joins it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "online/online_service_fixture.h"
#include "online/raw_service_client.h"
#include "platform/online/match_wire.h"
#include "shell/program_run_support.h"

namespace {

// A statistics write of `owner`'s first match with `rating`.
std::vector<uint8_t> FirstMatchRow(const platform::StoredAccount& owner, uint64_t rating) {
  online_wire::Writer w;
  w.U64(owner.user_id);
  w.U32(owner.user_flags);
  w.U32(1);
  w.U8(online_wire::kStatWriteValues);
  for (uint32_t i = 0; i < online_wire::kStatWriteValues; ++i) {
    online_wire::StatValue v;
    v.id = online_wire::kStatIds[i];
    v.type = online_wire::StatTypeOf(v.id);
    if (v.id == 0) v.value = 1;
    if (v.id == online_wire::kStatRating) v.value = rating;
    if (v.id == online_wire::kStatName)
      for (const char* c = owner.name; *c != 0; ++c) v.text.push_back(static_cast<char16_t>(*c));
    online_wire::WriteStatValue(w, v);
  }
  return w.bytes;
}

TEST(OnlineMatchProgramRun, BobFindsAlicesHostedMatchMeasuresItAndReadsTheLeaderboard) {
  OnlineServiceRun service;
  ASSERT_TRUE(service.ok());
  std::vector<platform::StoredAccount> accounts;
  std::string error;
  ASSERT_TRUE(platform::ReadAccountStore(service.Accounts(), accounts, error)) << error;
  const auto account = [&](const char* name) {
    for (const platform::StoredAccount& a : accounts)
      if (std::string(a.name) == name) return a;
    return platform::StoredAccount{};
  };
  // Carol and dave have played once.
  RawServiceClient carol, dave;
  ASSERT_TRUE(carol.Logon(service.port(), account("carol")));
  ASSERT_TRUE(dave.Logon(service.port(), account("dave")));
  ASSERT_EQ(carol.Request(online_wire::kWriteStats, FirstMatchRow(account("carol"), 70)), 0);
  ASSERT_EQ(dave.Request(online_wire::kWriteStats, FirstMatchRow(account("dave"), 90)), 0);

  const std::string arguments = "--online " + service.Address() + " --online-accounts '" + service.Accounts() + "'";
  ProgramRunSetup alice;
  alice.frames = 60000;
  alice.consoles = {"10:Online.SignIn alice", "20:Online.Host range"};
  alice.arguments = arguments + " --net-address 127.0.0.1";
  ProgramRun alice_run;
  std::thread host([&] { alice_run = RunGame("online_match_alice", alice); });
  bool hosted = false;
  for (int i = 0; i < 600 && !hosted; ++i) {
    const std::string log = service.Log();
    hosted = log.find("alice: session ") != std::string::npos && log.find(" updated (public 0/1") != std::string::npos;
    if (!hosted) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_TRUE(hosted) << service.Log();

  // Carol finds the session (a versus match: its campaign is flagged) but
  // can neither delete it nor write bob's row.
  online_wire::Writer search;
  search.U32(online_wire::kQueryQuickMatch);
  search.U32(8);
  search.U8(4);
  for (const auto& [kind, value] : std::vector<std::pair<uint32_t, uint64_t>>{
           {static_cast<uint32_t>(online_wire::kAnyValue), 0}, {0, 1}, {0, online_wire::kBuildTag}, {0, 1}}) {
    search.U32(kind);
    search.U64(value);
  }
  std::vector<uint8_t> found;
  ASSERT_EQ(carol.Request(online_wire::kSearchSessions, search.bytes, &found), 0);
  ASSERT_GE(found.size(), 2u + 8u);
  EXPECT_EQ(found[0], 1);
  EXPECT_EQ(carol.Request(online_wire::kDeleteSession, std::vector<uint8_t>(found.begin() + 2, found.begin() + 10)),
            online_wire::kCodeRefused);
  EXPECT_EQ(carol.Request(online_wire::kWriteStats, FirstMatchRow(account("bob"), 999)), online_wire::kCodeRefused);

  ProgramRunSetup bob;
  bob.frames = 6500;
  bob.consoles = {"10:Online.SignIn bob 1234", "20:Online.QuickMatch",      "3000:Online.Results",
                  "3010:Online.CustomMatch range", "6000:Online.Results", "6010:Online.Leaderboard top"};
  bob.arguments = arguments + " --net-address 127.0.0.2";
  const ProgramRun bob_run = RunGame("online_match_bob", bob);
  host.join();
  EXPECT_TRUE(bob_run.exited_cleanly) << bob_run.log;
  EXPECT_TRUE(alice_run.exited_cleanly) << alice_run.log;
  ExpectStepsInOrder(alice_run.log, {"online: alice signed in", "online: hosted session of level",
                                     "online: hosted session created, answering quality probes",
                                     "online: hosted session deleted"});
  ExpectStepsInOrder(bob_run.log, {"online: bob signed in", "online: QuickMatch started",
                                   "online: 1 of 1 match host(s) answered",
                                   "online: QuickMatch: 1 match(es) found and measured",
                                   "online: QuickMatch 0: \"KVL\" level", "online: CustomMatch started",
                                   "online: CustomMatch: 1 match(es) found and measured",
                                   "online: CustomMatch 0: \"KVL\" level", "online: leaderboard 1 requested (top)",
                                   "online: leaderboard 1: 2 row(s) of 2", "online: rank 1: dave, rating 90",
                                   "online: rank 2: carol, rating 70"});
  // The host was measured: a quality band from 1 to 4 with its round trip.
  for (const char* search_kind : {"QuickMatch 0: ", "CustomMatch 0: "}) {
    const std::string line = LinesHolding(bob_run.log, {search_kind});
    EXPECT_EQ(line.find("quality band 0"), std::string::npos) << line;
    EXPECT_NE(line.find(" ms)"), std::string::npos) << line;
  }
  ExpectStepsInOrder(service.Log(), {"bob: searched (query 2): 1 session(s) found",
                                     "bob: searched (query 3): 1 session(s) found", "bob: leaderboard 1 page from rank 1"});
  const std::string log = service.Log();
  EXPECT_NE(log.find("(carol): a delete of a session not its own"), std::string::npos) << log;
  EXPECT_NE(log.find("(carol): a statistics write of another's row"), std::string::npos);
  EXPECT_NE(log.find(" deleted\n"), std::string::npos);
}

// An address of this test process on the loopback (the two games need
// their own).
std::string LoopbackAddress(int last) {
  const unsigned pid = static_cast<unsigned>(::getpid());
  return "127." + std::to_string(1 + pid % 250) + "." + std::to_string((pid / 250) % 256) + "." +
         std::to_string(last);
}

TEST(OnlineMatchProgramRun, BobsQuickMatchFromTheOnlineMenuFindsAlicesMatchAndJoinsIt) {
  OnlineServiceRun service;
  ASSERT_TRUE(service.ok());
  // Bob's console keeps his account first: he signs in with his passcode
  // on the online screens.
  const std::string bob_accounts = service.BobFirstAccounts();
  ASSERT_FALSE(bob_accounts.empty());
  ProgramRunSetup alice;
  // Alice hosts for about 50 s, longer than bob's walk to her lobby.
  alice.frames = 1500;
  alice.paced = true;
  alice.consoles = {"10:Online.SignIn alice", "20:Online.Host range"};
  alice.arguments = "--online " + service.Address() + " --online-accounts '" + service.Accounts() +
                    "' --net-address " + LoopbackAddress(11);
  ProgramRun alice_run;
  std::thread host([&] { alice_run = RunGame("online_quick_match_alice", alice); });
  ProgramRunSetup bob;
  bob.script_path = GAME_TEST_BINARY_DIR "/data/online_quick_match.txt";
  bob.frames = 800;
  bob.paced = true;
  bob.consoles = {"790:Online.Results"};
  bob.arguments = "--online " + service.Address() + " --online-accounts '" + bob_accounts + "' --net-address " +
                  LoopbackAddress(12);
  const ProgramRun bob_run = RunGame("online_quick_match_bob", bob);
  host.join();
  ASSERT_TRUE(bob_run.exited_cleanly) << bob_run.log;
  ASSERT_TRUE(alice_run.exited_cleanly) << alice_run.log;
  // Bob: signed in on the screens, the online menu's QuickMatch searches,
  // the host answers with its reply, is measured, and is joined on the
  // level it advertised; the joining screen takes bob into the lobby,
  // where the players' ranks are asked without waiting.
  ExpectStepsInOrder(bob_run.log, {"screen 93 ConsolePasscodeEntryUI", "online: bob signed in",
                                   "screen 99 MPMainMenuUI", "screen 108 MPQuickMatchSearchingUI",
                                   "online: QuickMatch started", "online: 1 of 1 match host(s) answered",
                                   "online: joining the match at", "net: join: asking",
                                   "quick match: match found", "screen 107 MPMatchJoiningUI",
                                   "took this console into its lobby", "row 1: bob",
                                   "lobby: player 1's rank asked on leaderboard", "screen 118 MPGameLobbyFactionUI",
                                   "lobby: player 1's rank is -1"});
  EXPECT_EQ(bob_run.log.find("starts another level"), std::string::npos) << bob_run.log;
  // Alice: her session takes bob, publishes one public slot fewer and asks
  // his rank; neither has a row yet.
  ExpectStepsInOrder(alice_run.log, {"online: hosted session created, answering quality probes", "net: join: ",
                                     "lobby: player 2's rank is -1"});
  ExpectStepsInOrder(service.Log(), {"alice: session ", " created (public 0/", "bob: searched (query 2): 1 session(s) found",
                                     "alice: session ", " updated (public 1/"});
}

}  // namespace
