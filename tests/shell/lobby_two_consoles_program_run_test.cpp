// Two game programs on this machine meet in a local-link lobby through the
// multiplayer menus, driven by the sample data's pad scripts: the host
// (lobby_host.txt) creates a match on the local link, the joiner
// (lobby_join.txt) finds it on the local link's list and joins it, both go
// through the faction screen into the lobby, the joiner is marked ready and
// the host starts the match, which both consoles then load. The frames are
// paced as the player's are, so that the two programs' walks meet in real
// time; each console has an address of its own on the same /24 (the local
// link's search reaches its first eight addresses).
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "program_run_support.h"

namespace {

std::string LinkAddress(int last) {
  const unsigned pid = static_cast<unsigned>(::getpid());
  return "127." + std::to_string(1 + pid % 250) + "." + std::to_string((pid / 250) % 256) + "." +
         std::to_string(last);
}

// The text of the first line of `log` holding `what`, from `what` on.
std::string LineFrom(const std::string& log, const std::string& what) {
  const size_t at = log.find(what);
  if (at == std::string::npos) return std::string();
  return log.substr(at, log.find('\n', at) - at);
}

TEST(LobbyTwoConsolesProgramRun, TheHostCreatesAMatchTheJoinerFindsAndJoinsItAndBothLoadItsLevel) {
  ProgramRunSetup host;
  host.script_path = GAME_TEST_BINARY_DIR "/data/lobby_host.txt";
  host.frames = 1300;
  host.paced = true;
  host.arguments = "--net-address " + LinkAddress(1);
  host.consoles = {"800:Lobby.Show"};
  ProgramRunSetup joiner = host;
  joiner.script_path = GAME_TEST_BINARY_DIR "/data/lobby_join.txt";
  joiner.arguments = "--net-address " + LinkAddress(2);
  joiner.consoles = {"760:Lobby.Ready", "800:Lobby.Show"};
  ProgramRun host_run, join_run;
  std::thread host_thread([&] { host_run = RunGame("lobby_host_run", host); });
  std::thread join_thread([&] { join_run = RunGame("lobby_join_run", joiner); });
  host_thread.join();
  join_thread.join();
  ASSERT_TRUE(host_run.exited_cleanly) << host_run.log;
  ASSERT_TRUE(join_run.exited_cleanly) << join_run.log;

  // The host: the local link, the match settings, the creation (hosting on
  // the profile's match level, which the sample campaigns hold), the
  // faction screen, the lobby, the start, the level's loading.
  ExpectStepsInOrder(host_run.log, {"screen 104 MPLANGameUI",
                                    "screen 103 MPCreateMatchSettingsUI",
                                    "create match: level 0x",
                                    "match settings: level",
                                    "screen 112 MPCreatingMatchUI",
                                    "net: session mode 3: hosting at",
                                    "screen 118 MPGameLobbyFactionUI",
                                    "net: search: answered the query of",
                                    "net: join: ",
                                    "screen 126 MPGameLobbyUI",
                                    "net: lobby: player",
                                    "lobby: the host starts the match",
                                    "net: lobby: the host starts the match with seed",
                                    "lobby: the match starts with 2 player(s)",
                                    "screen 58 LevelLoadingUI",
                                    "level outpost"});
  EXPECT_EQ(host_run.log.find("screen 183 DownloadedLevelMissingUI"), std::string::npos)
      << "the match level is a sample level";
  // The joiner: the local link's list, the host found, the quick match's
  // join, the join screen, the lobby, the host's start, the same level.
  ExpectStepsInOrder(join_run.log, {"screen 104 MPLANGameUI",
                                    "net: search: ",
                                    "announces a session of 1 of 2 players",
                                    "screen 108 MPQuickMatchSearchingUI",
                                    "quick match: match found",
                                    "net: join: asking",
                                    "screen 107 MPMatchJoiningUI",
                                    "took this console into its lobby",
                                    "screen 118 MPGameLobbyFactionUI",
                                    "screen 126 MPGameLobbyUI",
                                    "Lobby.Ready: player",
                                    "net: lobby: the host started the match with seed",
                                    "lobby: the match starts with 2 player(s)",
                                    "screen 58 LevelLoadingUI",
                                    "level outpost"});
  // Both hold the same seed.
  const std::string host_seed = LineFrom(host_run.log, "with seed ");
  const std::string join_seed = LineFrom(join_run.log, "with seed ");
  ASSERT_FALSE(host_seed.empty());
  EXPECT_EQ(host_seed, join_seed);
}

}  // namespace
