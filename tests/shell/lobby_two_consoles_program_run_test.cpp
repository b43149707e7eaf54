// Two game programs on this machine meet in a local-link lobby through the
// multiplayer menus, driven by the sample data's pad scripts: the host
// (lobby_host.txt) creates a match on the local link, the joiner
// (lobby_join.txt) finds it on the local link's list and joins it, both go
// through the faction screen into the lobby, and the joiner is marked ready,
// which the host's lobby shows. The frames are paced as the player's are, so
// that the two programs' walks meet in real time; each console has an
// address of its own on the same /24 (the local link's search reaches its
// first eight addresses).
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

TEST(LobbyTwoConsolesProgramRun, TheHostCreatesAMatchTheJoinerFindsAndJoinsItAndBothMeetInTheLobby) {
  ProgramRunSetup host;
  host.script_path = GAME_TEST_BINARY_DIR "/data/lobby_host.txt";
  host.frames = 1000;
  host.paced = true;
  host.arguments = "--net-address " + LinkAddress(1);
  host.consoles = {"860:Lobby.Show"};
  ProgramRunSetup joiner = host;
  joiner.script_path = GAME_TEST_BINARY_DIR "/data/lobby_join.txt";
  joiner.arguments = "--net-address " + LinkAddress(2);
  joiner.consoles = {"820:Lobby.Ready", "860:Lobby.Show"};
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
                                    "match settings: level",
                                    "screen 112 MPCreatingMatchUI",
                                    "net: session mode 3: hosting at",
                                    "screen 118 MPGameLobbyFactionUI",
                                    "screen 126 MPGameLobbyUI",
                                    "net: lobby: player 2 is ready",
                                    "lobby rows (Lobby.Show): 2"});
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
                                    "screen 126 MPGameLobbyUI",
                                    "Lobby.Ready: player 2 is ready",
                                    "lobby rows (Lobby.Show): 2"});
}

}  // namespace
