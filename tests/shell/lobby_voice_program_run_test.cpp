// Voice chat along the multiplayer lobby's road: two game programs, alice
// hosting and bob joining, both signed in to the online service the test
// starts, walk the local link's menus into the lobby by the sample data's
// pad scripts (lobby_host.txt, lobby_join.txt) and on into the match, and
// the joiner, once the host's program ended, back to the front end. Each
// console's headless microphone speaks the tone: in the lobby each hears
// the other (its talker decodes the frames, the lobby's talking flag of
// that player's slot is set); in the match bob hears alice until he mutes
// her, after which her frames are neither sent to him nor played; voice
// chat keeps running from the lobby through the match and back to the
// front end. The same road once peer to peer and once through the
// service's relay.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "online/online_service_fixture.h"
#include "program_run_support.h"

namespace {

std::string LinkAddress(int last) {
  const unsigned pid = static_cast<unsigned>(::getpid());
  return "127." + std::to_string(1 + pid % 250) + "." + std::to_string((pid / 250) % 256) + "." +
         std::to_string(last);
}

// The first value of `pattern`'s first group found in `log` from `from` on;
// -1 when none.
long FirstNumber(const std::string& log, const std::string& pattern, size_t from = 0) {
  std::smatch match;
  const std::string rest = from < log.size() ? log.substr(from) : std::string();
  return std::regex_search(rest, match, std::regex(pattern)) ? std::stol(match[1].str()) : -1;
}

struct RoadCase {
  const char* name;
  const char* voice_option;
  int host_address;
  int join_address;
};

TEST(LobbyVoiceProgramRun, BothHearEachOtherInTheLobbyBobMutesAliceInTheMatchAndVoiceOutlivesTheMatch) {
  const RoadCase cases[] = {
      {"peer to peer", "", 5, 6},
      {"through the service's relay", " --online-voice relay", 7, 8},
  };
  for (const RoadCase& c : cases) {
    SCOPED_TRACE(c.name);
    OnlineServiceRun service;
    ASSERT_TRUE(service.ok());
    const std::string alice_store = service.OneAccountStore("alice");
    const std::string bob_store = service.OneAccountStore("bob");
    ASSERT_FALSE(alice_store.empty());
    ASSERT_FALSE(bob_store.empty());
    const std::string host_address = LinkAddress(c.host_address);
    const std::string join_address = LinkAddress(c.join_address);
    const std::string online = "--online " + service.Address() + c.voice_option;

    ProgramRunSetup host;
    host.script_path = GAME_TEST_BINARY_DIR "/data/lobby_host.txt";
    host.frames = 1500;
    host.paced = true;
    host.arguments = "--net-address " + host_address + " " + online + " --online-accounts '" + alice_store + "'";
    // In the lobby (from frame 570) her headset goes in and she speaks; in
    // the match she speaks twice, the second time after bob muted her.
    // At the end she records a message and signs out while it records.
    host.consoles = {"10:Online.SignIn alice", "600:Voice.Start",    "605:Voice.Headset on", "830:Voice.Talk 3",
                     "1050:Voice.Talk 3",      "1250:Voice.Talk 4",  "1440:Voice.Record 10", "1450:Voice.Status",
                     "1460:Online.SignOut",    "1470:Voice.Status"};
    ProgramRunSetup joiner;
    joiner.script_path = GAME_TEST_BINARY_DIR "/data/lobby_join.txt";
    joiner.frames = 2050;
    joiner.paced = true;
    joiner.arguments = "--net-address " + join_address + " " + online + " --online-accounts '" + bob_store + "'";
    joiner.consoles = {"10:Online.SignIn bob 1234", "800:Voice.Start",         "805:Voice.Headset on",
                       "820:Lobby.Ready",           "880:Voice.Talk 2",        "1195:Voice.Status",
                       "1200:Online.Mute alice on", "1420:Voice.Status",       "2040:Voice.Status"};
    ProgramRun host_run, join_run;
    std::thread host_thread([&] { host_run = RunGame("voice_lobby_host", host); });
    std::thread join_thread([&] { join_run = RunGame("voice_lobby_join", joiner); });
    host_thread.join();
    join_thread.join();
    ASSERT_TRUE(host_run.exited_cleanly) << host_run.log;
    ASSERT_TRUE(join_run.exited_cleanly) << join_run.log;
    const std::string& alice = host_run.log;
    const std::string& bob = join_run.log;
    const std::string alice_talker = "talker " + host_address;
    const std::string bob_talker = "talker " + join_address;

    // In the lobby, before the match: each decodes the other and the
    // lobby's flag of the other's slot (alice holds used slot 0, bob 1)
    // is set.
    ExpectStepsInOrder(alice, {"alice signed in", "screen 126 MPGameLobbyUI", (bob_talker + " added").c_str(),
                               (bob_talker + " is talking").c_str(), "ui: talking flag of used slot 1 set",
                               "state Game entered"});
    ExpectStepsInOrder(bob, {"bob signed in", "screen 126 MPGameLobbyUI", (alice_talker + " added").c_str(),
                             (alice_talker + " is talking").c_str(), "ui: talking flag of used slot 0 set",
                             "state Game entered"});
    // In the match bob hears alice, then mutes her: the mute list's user
    // reaches her slot's talker, and she is never heard again.
    const size_t bob_in_game = bob.find("state Game entered");
    ASSERT_NE(bob_in_game, std::string::npos) << bob;
    ExpectStepsInOrder(bob.substr(bob_in_game), {(alice_talker + " is talking").c_str(), "voice: player 1 muted",
                                                 "online: alice muted; 1 muted", "state Shell entered"});
    const size_t muted = bob.find("voice: player 1 muted");
    ASSERT_NE(muted, std::string::npos) << bob;
    EXPECT_EQ(bob.find(alice_talker + " is talking", muted), std::string::npos) << bob.substr(muted);
    const std::string quoted = std::regex_replace(host_address, std::regex(R"(\.)"), R"(\.)");
    const long before = FirstNumber(bob, "talker 0: " + quoted + R"(, \w+, (\d+) frames received)", bob_in_game);
    const long after = FirstNumber(bob, "talker 0: " + quoted + R"( \(muted\), \w+, (\d+) frames received)", muted);
    EXPECT_GT(before, 50) << bob;
    EXPECT_EQ(after, before) << "nothing of alice's is taken after the mute";
    // Her later frames: peer to peer they come and are dropped unread;
    // through the relay the service sends them to him no more.
    const long dropped = FirstNumber(bob, R"(dropped \d+, muted (\d+);)", muted);
    const std::string service_log = service.Log();
    EXPECT_NE(service_log.find("bob: mutes alice"), std::string::npos) << service_log;
    if (std::string(c.voice_option).empty()) {
      EXPECT_GT(dropped, 10) << bob;
    } else {
      EXPECT_EQ(dropped, 0) << bob;
      for (const std::string* log : {&alice, &bob})
        EXPECT_NE(log->find("voice goes through the online service's relay"), std::string::npos) << *log;
      ExpectStepsInOrder(service_log, {"relay: forwards alice's voice to bob", "bob: mutes alice",
                                       "(alice): the recipient muted the sender"});
      EXPECT_NE(service_log.find("relay: forwards bob's voice to alice"), std::string::npos) << service_log;
    }
    // Voice chat lives on from the lobby through the match and, for bob,
    // back on the front end.
    for (const std::string* log : {&alice, &bob}) {
      const size_t game = log->find("state Game entered");
      ASSERT_NE(game, std::string::npos);
      EXPECT_NE(log->find("voice chat: started, engine created", game), std::string::npos) << *log;
    }
    // Nothing stops it on the way in, nor in the match until bob's link to
    // the host is lost (a lost session starts it again for the next one).
    const size_t lost = bob.find("the host has not been heard for", bob_in_game);
    ASSERT_NE(lost, std::string::npos) << bob;
    EXPECT_EQ(bob.substr(0, lost).find("voice chat stopped", bob.find("Voice.Start: started")), std::string::npos);
    const size_t alice_in_game = alice.find("state Game entered");
    ASSERT_NE(alice_in_game, std::string::npos) << alice;
    const size_t alice_out = alice.find("state Shell entered", alice_in_game);
    EXPECT_EQ(alice.substr(0, alice_out).find("voice chat stopped", alice_in_game), std::string::npos);
    const size_t shell = bob.find("state Shell entered", bob_in_game);
    ASSERT_NE(shell, std::string::npos) << bob;
    EXPECT_NE(bob.find("voice chat: started, engine created", shell), std::string::npos) << bob.substr(shell);
    // Alice's sign-out during her recording ends it: no flag is left set.
    ExpectStepsInOrder(alice, {"Voice.Record: recording", "message recording, voice busy",
                               "online: the voice message being recorded ends with the sign-out", "online: signed out",
                               "voice: voice chat: started"});
    const size_t signed_out = alice.find("the voice message being recorded ends with the sign-out");
    ASSERT_NE(signed_out, std::string::npos) << alice;
    const size_t after_sign_out = alice.find("; message ", signed_out);
    ASSERT_NE(after_sign_out, std::string::npos) << alice.substr(signed_out);
    EXPECT_EQ(alice.substr(after_sign_out, alice.find('\n', after_sign_out) - after_sign_out), "; message idle");
    EXPECT_EQ(CountInLog(alice, "world checksums differ") + CountInLog(bob, "world checksums differ"), 0u);
  }
}

}  // namespace
