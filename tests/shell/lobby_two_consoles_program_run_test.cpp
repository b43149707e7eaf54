// Two game programs on this machine meet in a local-link lobby through the
// multiplayer menus and play the match, driven by the sample data's pad
// scripts: the host (lobby_host.txt) creates a match on the local link with
// spectators and manual slots, the joiner (lobby_join.txt) finds it on the
// local link's list and joins it; in the faction screen the host takes the
// level's faction and its slot, the joiner a spectator's place; both go into
// the lobby, the joiner is marked ready, which the host's lobby shows, and
// the host's start takes both into the level, which they play in step. The
// host's program ends first: the joiner loses its link to the host in the
// match, the lost-host notice shows over the level, and its button leaves
// the level for the front end's local link games. Each console stores its
// recording of the match, which a program of its own then replays alone:
// every check record meets the match's values, the scripts' included, and
// the two consoles' state values agree at every check record. The
// frames are paced as the player's are, so that the two programs' walks
// meet in real time; each console has an address of its own on the same /24
// (the local link's search reaches its first eight addresses).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "program_run_support.h"
#include "shell/sync_values.h"

namespace {

// "GAME-TIME VALUES" of each line of the state providers a live run logged
// at its check records.
std::vector<std::string> ProviderValues(const std::string& log) {
  std::vector<std::string> values;
  const std::regex line(R"(\] app: sync providers at game time (\d+): ([^\n]*))");
  for (std::sregex_iterator it(log.begin(), log.end(), line), end; it != end; ++it)
    values.push_back((*it)[1].str() + " " + (*it)[2].str());
  return values;
}

// Replays alone the recording a console stored as `name` in its run's
// folder (under the profile that stored it), and checks that every check
// record it wrote before the store is met again in order.
void ExpectReplayInStep(const ProgramRun& live, const std::filesystem::path& home, const std::string& name) {
  const size_t stored = live.log.find("Net.SaveRecording: the recording is stored as \"" + name + "\"");
  ASSERT_NE(stored, std::string::npos) << live.log;
  const std::string before_store = live.log.substr(0, stored);
  std::string profile_name;
  const std::regex profile_line(R"(profile '([^']+)': score file)");
  for (std::sregex_iterator it(before_store.begin(), before_store.end(), profile_line), end; it != end; ++it)
    profile_name = (*it)[1].str();
  ASSERT_FALSE(profile_name.empty()) << live.log;
  ProgramRunSetup watch;
  watch.home = home;
  watch.frames = 1500;
  watch.launch_command = profile_name + "." + name + ".replay";
  const ProgramRun replay = RunGame("lobby_replay_" + name, watch);
  ASSERT_TRUE(replay.exited_cleanly) << replay.log;
  ASSERT_NE(replay.log.find("replay: controls up"), std::string::npos) << replay.log;
  EXPECT_EQ(CountInLog(replay.log, "replay out of"), 0u) << replay.log;
  ExpectRecordedSyncValuesMet(live.log, replay.log);
}

std::string LinkAddress(int last) {
  const unsigned pid = static_cast<unsigned>(::getpid());
  return "127." + std::to_string(1 + pid % 250) + "." + std::to_string((pid / 250) % 256) + "." +
         std::to_string(last);
}

TEST(LobbyTwoConsolesProgramRun, TheHostCreatesAMatchTheJoinerJoinsItAndBothGoFromTheLobbyIntoTheMatchInStep) {
  ProgramRunSetup host;
  host.script_path = GAME_TEST_BINARY_DIR "/data/lobby_host.txt";
  host.frames = 1500;
  host.paced = true;
  host.arguments = "--net-address " + LinkAddress(1);
  const std::string run_id = std::to_string(std::random_device{}());
  const std::filesystem::path host_home = std::filesystem::temp_directory_path() / ("lobby_host_" + run_id);
  const std::filesystem::path join_home = std::filesystem::temp_directory_path() / ("lobby_join_" + run_id);
  host.home = host_home;
  host.consoles = {"860:Lobby.Show", "1450:Net.SaveRecording hostmatch"};
  ProgramRunSetup joiner = host;
  joiner.home = join_home;
  joiner.script_path = GAME_TEST_BINARY_DIR "/data/lobby_join.txt";
  // The joiner goes on after the host's end, past its silence.
  joiner.frames = 2050;
  joiner.arguments = "--net-address " + LinkAddress(2);
  joiner.consoles = {"820:Lobby.Ready", "860:Lobby.Show", "1300:UI.Match", "1450:Net.SaveRecording joinmatch",
                     "1950:UI.Match"};
  ProgramRun host_run, join_run;
  std::thread host_thread([&] { host_run = RunGame("lobby_host_run", host); });
  std::thread join_thread([&] { join_run = RunGame("lobby_join_run", joiner); });
  host_thread.join();
  join_thread.join();
  ASSERT_TRUE(host_run.exited_cleanly) << host_run.log;
  ASSERT_TRUE(join_run.exited_cleanly) << join_run.log;

  // The host: the local link, the match settings, the creation on the
  // profile's match level, the faction screen, the lobby, where the joiner
  // takes a slot and reports ready; its lobby lists both.
  ExpectStepsInOrder(host_run.log, {"screen 104 MPLANGameUI",
                                    "screen 103 MPCreateMatchSettingsUI",
                                    "create match: level 0x",
                                    "create match: row 1 (spectators 1, manual slots 1",
                                    "match settings: level",
                                    "screen 112 MPCreatingMatchUI",
                                    "net: session mode 3: hosting at",
                                    "screen 118 MPGameLobbyFactionUI",
                                    "lobby: faction 0 chosen",
                                    "screen 119 MPGameLobbySlotUI",
                                    "lobby: the local player takes slot 0",
                                    "screen 126 MPGameLobbyUI",
                                    "net: lobby: player 2 is ready",
                                    "lobby rows (Lobby.Show): 2"});
  // The host holds the level's slot, the joiner watches and is ready.
  EXPECT_NE(host_run.log.find("slots -1 -1 -1 -1, rank -1, ready, spectator"), std::string::npos) << host_run.log;
  // Meanwhile its session answered the joiner's search and took the join.
  ExpectStepsInOrder(host_run.log, {"net: session mode 3: hosting at",
                                    "net: search: answered the query of",
                                    "net: join: ",
                                    "net: lobby: player 2 is ready"});
  EXPECT_EQ(host_run.log.find("screen 183 DownloadedLevelMissingUI"), std::string::npos)
      << "the match level is a sample level";
  // The joiner: the local link's list, the host found, the quick match's
  // join, the join screen, the lobby, the ready report; its lobby lists
  // both.
  ExpectStepsInOrder(join_run.log, {"screen 104 MPLANGameUI",
                                    "announces a session of 1 of 8 players",
                                    "screen 108 MPQuickMatchSearchingUI",
                                    "quick match: match found",
                                    "net: join: asking",
                                    "screen 107 MPMatchJoiningUI",
                                    "took this console into its lobby",
                                    "screen 118 MPGameLobbyFactionUI",
                                    "lobby: the local player spectates",
                                    "screen 126 MPGameLobbyUI",
                                    "Lobby.Ready: player 2 is ready",
                                    "lobby rows (Lobby.Show): 2"});

  // The host's start: nobody is kicked (the joiner watches), the start goes
  // to the joiner with the seed, the lobby's table becomes the session's,
  // and both load the chosen level.
  ExpectStepsInOrder(host_run.log, {"lobby rows (Lobby.Show): 2",
                                    "lobby: the host starts the match (0 player(s) without a slot kicked)",
                                    "net: lobby: the host starts the match with seed",
                                    "net: lobby: match started for 2 players",
                                    "join: in session as player 1 of 2",
                                    "ui: lobby: the match starts with 2 player(s)",
                                    "screen 58 LevelLoadingUI",
                                    "ui: level outpost",
                                    "state Game entered"});
  ExpectStepsInOrder(join_run.log, {"lobby rows (Lobby.Show): 2",
                                    "net: lobby: the host started the match with seed",
                                    "join: in session as player 2 of 2",
                                    "ui: lobby: the match starts with 2 player(s)",
                                    "screen 58 LevelLoadingUI",
                                    "ui: level outpost",
                                    "state Game entered"});
  const std::regex seed_line(R"(the host start(?:s|ed) the match with seed ([0-9A-F]{8}))");
  std::smatch host_seed, join_seed;
  ASSERT_TRUE(std::regex_search(host_run.log, host_seed, seed_line));
  ASSERT_TRUE(std::regex_search(join_run.log, join_seed, seed_line));
  EXPECT_EQ(host_seed[1].str(), join_seed[1].str());

  // The match runs in step: every turn both confirmed, from the first on,
  // carries the same world checksum, and neither saw them differ.
  const std::map<uint32_t, std::string> host_sums = ConfirmedChecksums(host_run.log);
  const std::map<uint32_t, std::string> join_sums = ConfirmedChecksums(join_run.log);
  uint32_t common = 0;
  while (host_sums.count(common + 1) != 0 && join_sums.count(common + 1) != 0) ++common;
  EXPECT_GT(common, 20u) << host_run.log;
  for (uint32_t turn = 1; turn <= common; ++turn) EXPECT_EQ(host_sums.at(turn), join_sums.at(turn)) << "turn " << turn;
  EXPECT_EQ(CountInLog(host_run.log, "world checksums differ"), 0u);
  EXPECT_EQ(CountInLog(join_run.log, "world checksums differ"), 0u);

  // The host's end: the joiner hears it no more, the lost-host notice shows
  // over the running level, and its button takes the joiner through the
  // loading screen out of the level to the local link's games.
  ExpectStepsInOrder(join_run.log, {"state Game entered",
                                    "the host has not been heard for",
                                    "screen 139 MPLostHostUI",
                                    "screen 84 LevelLoadingUI",
                                    "level left for the front end",
                                    "state Shell entered",
                                    "screen 104 MPLANGameUI"});
  const size_t lost = join_run.log.find("screen 139 MPLostHostUI");
  ASSERT_NE(lost, std::string::npos);
  const size_t left = join_run.log.find("state Shell entered", lost);
  ASSERT_NE(left, std::string::npos);
  EXPECT_GT(ConfirmedChecksums(join_run.log.substr(0, lost)).size(), 20u) << "the level ran before the loss";
  EXPECT_EQ(join_run.log.find("confirmed: world checksum", left), std::string::npos) << "no turn after the level";
  // The chosen match (the host's, on the level the host created it on)
  // lives through the level and its end; in the match the lobby snapshot
  // holds both players.
  std::smatch created;
  ASSERT_TRUE(std::regex_search(host_run.log, created, std::regex(R"(match settings: level ([0-9A-F]{8}) checked)")));
  const std::regex shown(R"re(UI\.Match: chosen match "([^"]*)", level ([0-9A-F]{8}); lobby snapshot: (\d+) player)re");
  std::vector<std::smatch> shows;
  for (std::sregex_iterator it(join_run.log.begin(), join_run.log.end(), shown), end; it != end; ++it)
    shows.push_back(*it);
  ASSERT_EQ(shows.size(), 2u) << join_run.log;
  EXPECT_LT(static_cast<size_t>(shows[0].position()), lost);
  EXPECT_GT(static_cast<size_t>(shows[1].position()), left);
  for (const std::smatch& show : shows) {
    EXPECT_FALSE(show[1].str().empty());
    EXPECT_EQ(show[1].str(), shows[0][1].str());
    EXPECT_EQ(show[2].str(), created[1].str());
  }
  EXPECT_EQ(shows[0][3].str(), "2");

  // The two consoles' state values, the scripts' among them, agree at every
  // check record of the match.
  const std::vector<std::string> host_values = ProviderValues(host_run.log);
  const std::vector<std::string> join_values = ProviderValues(join_run.log);
  ASSERT_GT(host_values.size(), 10u) << host_run.log;
  const size_t both = std::min(host_values.size(), join_values.size());
  ASSERT_GT(both, 10u) << join_run.log;
  for (size_t i = 0; i < both; ++i) EXPECT_EQ(host_values[i], join_values[i]) << "check record " << i;

  // Each console's recording replays alone in step with its match.
  ExpectReplayInStep(host_run, host_home, "hostmatch");
  ExpectReplayInStep(join_run, join_home, "joinmatch");
  std::error_code ec;
  std::filesystem::remove_all(host_home, ec);
  std::filesystem::remove_all(join_home, ec);
}

// The same two consoles, the host aiming a grenade in the match: once in the
// level its pad holds the right trigger (the grenade arc opens), turns the
// aim and closes the arc with CANCEL without throwing. The host sends the aim
// once a turn, both consoles apply each aim at the same turn, and every turn
// both confirmed carries the same world checksum, before, during and after
// the aiming.
TEST(LobbyTwoConsolesProgramRun, TheHostAimingAGrenadeKeepsBothConsolesChecksumsEqual) {
  std::ifstream in(GAME_TEST_BINARY_DIR "/data/lobby_host.txt");
  ASSERT_TRUE(in.is_open());
  std::string host_script((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  host_script +=
      "1250 0 down RTRIG\n1262 0 axis LSTICK_X -32767\n1272 0 axis LSTICK_X 0\n1380 0 down CANCEL\n"
      "1382 0 up CANCEL\n1386 0 up RTRIG\n";
  ProgramRunSetup host;
  host.script = host_script;
  host.frames = 1500;
  host.paced = true;
  host.arguments = "--net-address " + LinkAddress(3);
  ProgramRunSetup joiner;
  joiner.script_path = GAME_TEST_BINARY_DIR "/data/lobby_join.txt";
  joiner.frames = 1600;
  joiner.paced = true;
  joiner.arguments = "--net-address " + LinkAddress(4);
  joiner.consoles = {"820:Lobby.Ready"};
  ProgramRun host_run, join_run;
  std::thread host_thread([&] { host_run = RunGame("grenade_lobby_host", host); });
  std::thread join_thread([&] { join_run = RunGame("grenade_lobby_join", joiner); });
  host_thread.join();
  join_thread.join();
  ASSERT_TRUE(host_run.exited_cleanly) << host_run.log;
  ASSERT_TRUE(join_run.exited_cleanly) << join_run.log;
  ASSERT_NE(host_run.log.find("state Game entered"), std::string::npos) << host_run.log;
  ASSERT_NE(join_run.log.find("state Game entered"), std::string::npos) << join_run.log;

  // The host aimed: an aim a turn, never two in one.
  const std::regex aim(R"(order grenade aim: kind 38 appended at turn (\d+))");
  std::vector<uint32_t> aim_turns;
  for (std::sregex_iterator it(host_run.log.begin(), host_run.log.end(), aim), end; it != end; ++it)
    aim_turns.push_back(static_cast<uint32_t>(std::stoul((*it)[1].str())));
  ASSERT_GE(aim_turns.size(), 3u) << host_run.log;
  for (size_t i = 1; i < aim_turns.size(); ++i) EXPECT_LT(aim_turns[i - 1], aim_turns[i]);
  EXPECT_EQ(host_run.log.find("order grenade: type"), std::string::npos) << "no throw";
  // Both consoles applied the aims, in blocks of the same turns.
  const std::regex applied(R"(turn (\d+): block of \d+ records applied \(first: grenade aim direction\))");
  auto applied_turns = [&](const std::string& log) {
    std::vector<uint32_t> turns;
    for (std::sregex_iterator it(log.begin(), log.end(), applied), end; it != end; ++it)
      turns.push_back(static_cast<uint32_t>(std::stoul((*it)[1].str())));
    return turns;
  };
  const std::vector<uint32_t> host_applied = applied_turns(host_run.log);
  const std::vector<uint32_t> join_applied = applied_turns(join_run.log);
  EXPECT_GE(host_applied.size(), 3u);
  EXPECT_EQ(host_applied, join_applied);
  // The checksums agree every turn both confirmed, past the last aim.
  const std::map<uint32_t, std::string> host_sums = ConfirmedChecksums(host_run.log);
  const std::map<uint32_t, std::string> join_sums = ConfirmedChecksums(join_run.log);
  uint32_t common = 0;
  while (host_sums.count(common + 1) != 0 && join_sums.count(common + 1) != 0) ++common;
  ASSERT_FALSE(host_applied.empty());
  EXPECT_GT(common, host_applied.back()) << host_run.log;
  for (uint32_t turn = 1; turn <= common; ++turn)
    EXPECT_EQ(host_sums.at(turn), join_sums.at(turn)) << "turn " << turn;
  EXPECT_EQ(CountInLog(host_run.log, "world checksums differ"), 0u);
  EXPECT_EQ(CountInLog(join_run.log, "world checksums differ"), 0u);
}

// The same two consoles in the match the lobby started: the host holds the
// level's slot, the joiner watches. The host's debug console orders Alpha
// into cover and the watcher's orders Bravo: every console applies the
// host's order at the same turn and drops the watcher's (a spectator
// commands no team), and the checksums stay equal. Then the watcher leaves
// the session: the host hears it go, the players-left record takes it out
// of the roster at one turn, the host's log names the player who left, and
// the match goes on (a watcher's leaving ends nothing).
TEST(LobbyTwoConsolesProgramRun, AWatchersOrderIsDroppedOnBothConsolesAndTheHostLogsItsLeaving) {
  ProgramRunSetup host;
  host.script_path = GAME_TEST_BINARY_DIR "/data/lobby_host.txt";
  host.frames = 1500;
  host.paced = true;
  host.arguments = "--net-address " + LinkAddress(5);
  host.consoles = {"1100:Net.Send 5 Alpha -1"};
  ProgramRunSetup joiner;
  joiner.script_path = GAME_TEST_BINARY_DIR "/data/lobby_join.txt";
  joiner.frames = 1400;
  joiner.paced = true;
  joiner.arguments = "--net-address " + LinkAddress(6);
  joiner.consoles = {"820:Lobby.Ready", "1100:Net.Send 5 Bravo -1", "1250:Net.Leave"};
  ProgramRun host_run, join_run;
  std::thread host_thread([&] { host_run = RunGame("watcher_lobby_host", host); });
  std::thread join_thread([&] { join_run = RunGame("watcher_lobby_join", joiner); });
  host_thread.join();
  join_thread.join();
  ASSERT_TRUE(host_run.exited_cleanly) << host_run.log;
  ASSERT_TRUE(join_run.exited_cleanly) << join_run.log;
  ASSERT_NE(host_run.log.find("state Game entered"), std::string::npos) << host_run.log;
  ASSERT_NE(join_run.log.find("state Game entered"), std::string::npos) << join_run.log;

  // The watcher's block loses its order on both consoles; the host's order
  // is applied on both at the same turn.
  const std::regex dropped(R"(turn (\d+): 1 of the 1 records of player 2's block are not applied)");
  const std::regex applied(R"(turn (\d+): block of 1 records applied \(first: team take cover\))");
  auto turns = [](const std::string& log, const std::regex& line) {
    std::vector<uint32_t> found;
    for (std::sregex_iterator it(log.begin(), log.end(), line), end; it != end; ++it)
      found.push_back(static_cast<uint32_t>(std::stoul((*it)[1].str())));
    return found;
  };
  const std::vector<uint32_t> host_dropped = turns(host_run.log, dropped);
  ASSERT_EQ(host_dropped.size(), 1u) << host_run.log;
  EXPECT_EQ(turns(join_run.log, dropped), host_dropped);
  const std::vector<uint32_t> host_applied = turns(host_run.log, applied);
  ASSERT_EQ(host_applied.size(), 1u) << host_run.log;
  EXPECT_EQ(turns(join_run.log, applied), host_applied);
  EXPECT_EQ(CountInLog(host_run.log, "records of player 1's block are not applied"), 0u);

  // The watcher leaves; the host takes it out of the roster and goes on.
  ExpectStepsInOrder(join_run.log, {"leaving the session", "Net.Leave: left the session; back to the front end"});
  ExpectStepsInOrder(host_run.log, {"player 2 leaves (control packet 9)", "records applied (first: players removed)",
                                    "player 2 left the game (KVL): 0 unit(s) handed back"});
  EXPECT_EQ(CountInLog(host_run.log, "the match ends: player 2 left"), 0u) << host_run.log;
  const size_t gone = host_run.log.find("player 2 left the game");
  ASSERT_NE(gone, std::string::npos);
  EXPECT_GT(ConfirmedChecksums(host_run.log.substr(gone)).size(), 10u) << "the match goes on";

  // Every turn both confirmed carries the same world checksum.
  const std::map<uint32_t, std::string> host_sums = ConfirmedChecksums(host_run.log);
  const std::map<uint32_t, std::string> join_sums = ConfirmedChecksums(join_run.log);
  uint32_t common = 0;
  while (host_sums.count(common + 1) != 0 && join_sums.count(common + 1) != 0) ++common;
  EXPECT_GT(common, host_dropped.front()) << join_run.log;
  for (uint32_t turn = 1; turn <= common; ++turn) EXPECT_EQ(host_sums.at(turn), join_sums.at(turn)) << "turn " << turn;
  EXPECT_EQ(CountInLog(host_run.log, "world checksums differ"), 0u);
  EXPECT_EQ(CountInLog(join_run.log, "world checksums differ"), 0u);
}

}  // namespace
