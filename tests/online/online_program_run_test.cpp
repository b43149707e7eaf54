// The game signs in to the online service that the test starts: alice from
// the debug console, her presence reaching the service, her friend list,
// an invitation to bob stored; then bob's game answers it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "online/online_error.h"
#include "online/online_service_fixture.h"
#include "platform/audio/loopback_test_support.h"
#include "platform/online/account_store.h"
#include "shell/program_run_support.h"
#include "shell/sync_values.h"

namespace {

// Plays the game in whole runs through RunGame and judges them by the game's log and the service's
// log. A ProgramRunSetup gives each run its pad script, its console commands by frame and its
// arguments, which name the service and the account store. Where two players meet, alice's run
// normally ends before bob's starts and the service keeps what she left for him; only the hosted
// match needs both at once. Script lines that wait for a log text hold a frame until the answer is
// there, so commands that depend on it must have later frame numbers.
TEST(OnlineProgramRun, AliceSignsInSeesHerFriendsAndInvitesBobWhoAccepts) {
  OnlineServiceRun service;
  ASSERT_TRUE(service.ok());
  // The pads only wait for each sign-in to be answered before the commands
  // that need it (the commands' frames leave the waited ones out).
  ProgramRunSetup alice;
  alice.script = "1 0 insert\n30 0 wait online: alice signed in\n";
  alice.frames = 120;
  alice.consoles = {"10:Online.SignIn alice", "40:Online.Friends", "60:Online.Invite bob", "70:Online.Status",
                    "80:Online.Answer bob accept"};
  alice.arguments = "--online " + service.Address() + " --online-accounts '" + service.Accounts() + "'";
  const ProgramRun run = RunGame("online_alice", alice);
  EXPECT_TRUE(run.exited_cleanly) << run.log;
  // The texts must appear in this order. Those ending in a colon or an open bracket stop where the
  // port or the user id follows, as these are not fixed.
  ExpectStepsInOrder(run.log, {
                                  "online: service at 127.0.0.1:",
                                  "online: sign-in of alice started",
                                  "online: services 4, 6, 7, 8, 15, 12 ready",
                                  "online: alice signed in (user ",
                                  "online: presence online (0x1)",
                                  "online: alice has 2 friend(s)",
                                  "online: friend 0: bob (state 0x00000000: offline)",
                                  "online: friend 1: carol (state 0x80000000: request-received)",
                                  "online: game invitation sent to bob",
                                  "online: status: signed in, presence 0x1, 2 friend(s)",
                                  "online: signed out",
                                  "online: manager shut down",
                              });
  // Bob has nothing to answer for alice (a game invitation is answered by
  // the invited player).
  EXPECT_NE(run.log.find("Online.Answer: nothing to answer"), std::string::npos);
  // No part of alice's secret in the game's log, raw or in hex.
  std::vector<platform::StoredAccount> accounts;
  std::string error;
  ASSERT_TRUE(platform::ReadAccountStore(service.Accounts(), accounts, error)) << error;
  // Eight bytes at two digits each, and one more for the closing zero.
  char hex[17];
  std::snprintf(hex, sizeof(hex), "%02X%02X%02X%02X%02X%02X%02X%02X", accounts[0].secret[0], accounts[0].secret[1],
                accounts[0].secret[2], accounts[0].secret[3], accounts[0].secret[4], accounts[0].secret[5],
                accounts[0].secret[6], accounts[0].secret[7]);
  EXPECT_EQ(run.log.find(hex), std::string::npos);
  EXPECT_EQ(run.log.find(std::string(reinterpret_cast<const char*>(accounts[0].secret.data()), 8)), std::string::npos);
  // Read after the game has ended, so the log holds everything its run caused.
  const std::string service_log = service.Log();
  ExpectStepsInOrder(service_log, {"logon alice from 127.0.0.1:", "alice: presence 0x1", "alice: friend list (2)",
                                   "alice: request 15 on bob"});

  // Bob signs in with his passcode and accepts; alice's list then says so.
  ProgramRunSetup bob;
  bob.script = "1 0 insert\n30 0 wait online: bob signed in\n";
  bob.frames = 80;
  // The first sign-in is meant to fail for want of the passcode; the second gives it. The wait at
  // frame 30 is for the second one, ahead of the commands at 40 and 50.
  bob.consoles = {"10:Online.SignIn bob", "12:Online.SignIn bob 1234", "40:Online.Friends",
                  "50:Online.Answer alice accept"};
  bob.arguments = alice.arguments;
  const ProgramRun bob_run = RunGame("online_bob", bob);
  EXPECT_TRUE(bob_run.exited_cleanly) << bob_run.log;
  // Alice's state has only the invitation bit and not the online one, because her game has already
  // ended. The invitation is kept by the service, not by her console.
  ExpectStepsInOrder(bob_run.log, {"online: bob asks for its passcode: not signed in", "online: bob signed in",
                                   "online: friend 0: alice (state 0x08000000: invites-you)",
                                   "online: game invitation of alice accepted"});
  EXPECT_NE(service.Log().find("bob: request 17 on alice"), std::string::npos);
}

TEST(OnlineProgramRun, AliceSendsBobAMessageBobReadsItMutesHerAndReportsHer) {
  OnlineServiceRun service;
  ASSERT_TRUE(service.ok());
  // Each pad only waits for its player's sign-in to be answered before the
  // commands that need it (their frames leave the waited ones out).
  ProgramRunSetup alice;
  alice.script = "1 0 insert\n20 0 wait online: alice signed in\n";
  alice.frames = 60;
  // The send at 30 comes after the script's wait at 20, so it does not run before the sign-in is
  // answered.
  alice.consoles = {"10:Online.SignIn alice", "30:Online.Send bob meet me at the bridge"};
  alice.arguments = "--online " + service.Address() + " --online-accounts '" + service.Accounts() + "'";
  const ProgramRun run = RunGame("online_message_alice", alice);
  EXPECT_TRUE(run.exited_cleanly) << run.log;
  // The line about frame 20 shows that the script's wait really took place and was passed.
  ExpectStepsInOrder(run.log, {"online: alice signed in", "input script: frame 20 waited", "online: message sent",
                               "online: message to bob: sent"});

  // Alice's game is over by now, so bob can only get the message from what the service stored.
  ProgramRunSetup bob;
  bob.script = "1 0 insert\n20 0 wait online: bob signed in\n";
  bob.frames = 80;
  // Bob has one message, so index 0 opens it and 5 names none; the last command checks that this
  // is answered with a plain line.
  bob.consoles = {"10:Online.SignIn bob 1234", "30:Online.Messages", "40:Online.Open 0", "50:Online.Mute alice on",
                  "60:Online.Feedback alice 3", "70:Online.Open 5"};
  bob.arguments = alice.arguments;
  const ProgramRun bob_run = RunGame("online_message_bob", bob);
  EXPECT_TRUE(bob_run.exited_cleanly) << bob_run.log;
  ExpectStepsInOrder(bob_run.log, {"online: bob signed in", "input script: frame 20 waited", "online: bob has 1 message(s)",
                                   "online: message 0: Message ID 41 from alice on ",
                                   "online: message 0 from alice reads \"meet me at the bridge\" (voice 0 bytes)",
                                   "online: alice muted; 1 muted", "online: feedback of kind 3 about alice sending",
                                   "online: message 5 could not be read"});
  // 44 text bytes for 21 characters: two bytes for each, and two for a closing zero, (21 + 1) * 2.
  ExpectStepsInOrder(service.Log(), {"alice: stored message 41 to bob (type 1, 44 text bytes, 0 voice bytes)",
                                     "bob: message list (1)", "bob: read message 41", "bob: mutes alice",
                                     "bob: feedback of kind 3 about alice"});
}

// Alice hosts a match on the service and invites bob; bob's game accepts
// and joins her session through the service (JoinFriendSession finds her
// console's address there), and her network session takes him in.
TEST(OnlineProgramRun, BobAcceptsAlicesInvitationAndJoinsHerHostedMatchThroughTheService) {
  OnlineServiceRun service;
  ASSERT_TRUE(service.ok());
  const unsigned pid = static_cast<unsigned>(::getpid());
  // Builds a loopback subnet from the process id, so that tests running side by side use different
  // addresses. For process 12345 the parts are 1 + 95 = 96 and 49, giving "127.96.49.". Two ids
  // share a subnet only if they differ by a multiple of 64000.
  const std::string subnet = "127." + std::to_string(1 + pid % 250) + "." + std::to_string((pid / 250) % 256) + ".";
  const std::string online = "--online " + service.Address() + " --online-accounts '" + service.Accounts() + "'";
  ProgramRunSetup alice;
  // Her pad waits for each answer the next command needs, and at last for
  // bob's join.
  alice.script =
      "1 0 insert\n"
      "20 0 wait online: alice signed in\n"
      "40 0 wait online: hosted session created\n"
      "50 0 wait online: alice has 2 friend(s)\n"
      "70 0 wait join: " + subnet + "22:1001 takes slot of player\n";
  // Commands and waits take turns: the sign-in at 10 is waited for at 20, hosting at 30 is waited
  // for at 40, and the friends asked for at 45 are waited for at 50. The invitation goes out at
  // 60, and frame 70 holds her game open until bob is in, as he could not join a host that had
  // already ended.
  alice.frames = 100;
  alice.consoles = {"10:Online.SignIn alice", "30:Online.Host range", "45:Online.Friends", "60:Online.Invite bob"};
  alice.arguments = online + " --net-address " + subnet + "21";
  ProgramRun alice_run;
  // The thread writes alice_run and reads alice by reference, so neither may be touched here
  // before the join. Until then only EXPECT may be used: an ASSERT would return with the thread
  // still running, and destroying it unjoined ends the whole test program.
  std::thread host([&] { alice_run = RunGame("online_join_alice", alice); });
  bool invited = false;
  // Bob must not start before the invitation is stored. 1200 tries with 50 ms between them give
  // alice about a minute.
  for (int i = 0; i < 1200 && !invited; ++i) {
    invited = service.Log().find("alice: request 15 on bob") != std::string::npos;
    if (!invited) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_TRUE(invited) << service.Log();

  ProgramRunSetup bob;
  bob.script =
      "1 0 insert\n"
      "20 0 wait online: bob signed in\n"
      "40 0 wait online: bob has 1 friend(s)\n"
      "60 0 wait took this console into its lobby\n";
  bob.frames = 100;
  // The friends are waited for at 40, ahead of the answer and the join at 50 and 55. Frame 60
  // waits for the lobby, so Net.Slots at 70 counts both players.
  bob.consoles = {"10:Online.SignIn bob 1234", "30:Online.Friends", "50:Online.Answer alice accept",
                  "55:Online.JoinFriend alice", "70:Net.Slots"};
  bob.arguments = online + " --net-address " + subnet + "22";
  const ProgramRun bob_run = RunGame("online_join_bob", bob);
  // From here on alice_run is complete and may be read.
  host.join();
  EXPECT_TRUE(alice_run.exited_cleanly) << alice_run.log;
  EXPECT_TRUE(bob_run.exited_cleanly) << bob_run.log;
  // Kept in a named string, like found, joining and lobby below, because the lists hold only the
  // pointers from c_str(), which must stay valid during the call.
  const std::string taken = "join: " + subnet + "22:1001 takes slot of player";
  ExpectStepsInOrder(alice_run.log, {"online: alice signed in", "online: hosted session created",
                                     "online: presence online playing joinable (0x13)",
                                     "online: game invitation sent to bob", taken.c_str(),
                                     "input script: frame 70 waited"});
  const std::string found = "online: the session of alice found: its host is at " + subnet + "21";
  const std::string joining = "online: joining the match at " + subnet + "21";
  const std::string lobby = "join: " + subnet + "21:1001 took this console into its lobby";
  ExpectStepsInOrder(bob_run.log, {"online: bob signed in", "online: friend 0: alice (state ",
                                   "online: game invitation of alice accepted", found.c_str(), joining.c_str(),
                                   lobby.c_str(), "net: session mode 6",
                                   "Net.Slots: 2 player(s) of at most 2, host slot 0"});
  // Bob's list showed alice playing a joinable match that invites him.
  const std::string alice_row = LinesHolding(bob_run.log, {"online: friend 0: alice (state "});
  // Each word is looked for by itself, so neither their order nor other bits in the row matter.
  for (const char* bit : {"online", "playing", "joinable", "invites-you"})
    EXPECT_NE(alice_row.find(bit), std::string::npos) << alice_row;
  ExpectStepsInOrder(service.Log(), {"alice: request 15 on bob", "bob: request 17 on alice",
                                     "bob: found the session of alice"});
}

// With a stored account and the service's address but the service gone,
// the sign-in cannot reach it and says so in the text table's words.
TEST(OnlineProgramRun, WithTheServiceGoneASignInSaysSoInTheTextTablesWords) {
  OnlineServiceRun service;
  ASSERT_TRUE(service.ok());
  // The address and the store's path are still read from the stopped service below: the game must
  // have a place to call and an account to use, and only the answer is missing.
  service.Stop();
  ProgramRunSetup setup;
  setup.script = "1 0 insert\n20 0 wait online: sign-in failed\n";
  setup.frames = 40;
  // Bob comes first because his missing passcode is noticed before the service is asked, so it is
  // reported the same way with the service gone. Alice needs no passcode and gets as far as the
  // connection that fails.
  setup.consoles = {"10:Online.SignIn bob", "15:Online.SignIn alice", "30:Online.Status"};
  setup.arguments = "--online " + service.Address() + " --online-accounts '" + service.Accounts() + "'";
  const ProgramRun run = RunGame("online_service_gone", setup);
  EXPECT_TRUE(run.exited_cleanly) << run.log;
  ExpectStepsInOrder(run.log, {"online: bob asks for its passcode: not signed in (The account needs its passcode)",
                               "online: Online.SignIn: Signing in alice", "online: sign-in failed (80151001)",
                               "online: status: signed out, presence 0x0, 0 friend(s)",
                               "online: status: error 80151001 pending: The online service cannot be reached"});
}

// Every online code the game shows has its words in both text tables.
TEST(OnlineProgramRun, EveryOnlineCodesWordsAreInBothTextTables) {
  // Collects the keys of a text table: the part of each line before the first space or tab, or the
  // whole line if it has neither. Blank lines and lines starting with # are skipped. A file that
  // cannot be opened gives no keys, so the searches below fail instead of passing unnoticed.
  const auto keys_of = [](const char* file) {
    std::ifstream in(std::string(GAME_TEST_SOURCE_DIR "/data/shell/texts/") + file);
    std::vector<std::string> keys;
    for (std::string line; std::getline(in, line);) {
      if (line.empty() || line[0] == '#') continue;
      keys.push_back(line.substr(0, line.find_first_of(" \t")));
    }
    return keys;
  };
  const std::vector<std::string> english = keys_of("English.txt");
  const std::vector<std::string> german = keys_of("German.txt");
  struct Case {
    uint32_t code;
    const char* key;
  };
  // The last code stands for any that has no words of its own and must fall back to the general
  // text.
  const Case cases[] = {
      {0x80151000u, "menu.online.error.link_down"},      {0x80151001u, "menu.online.error.no_service"},
      {0x80151006u, "menu.online.error.bad_logon"},      {0x80151082u, "menu.online.signin.passcode"},
      {0x80151202u, "menu.online.error.refused"},        {0x80151209u, "menu.online.error.signed_in_elsewhere"},
      {0xF0000001u, "menu.online.error.no_answer"},      {0xF0000002u, "menu.online.error.link_lost_in_game"},
      {0x12345678u, "menu.online.error.other"},
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(OnlineErrorTextKey(c.code), c.key) << std::hex << c.code;
    // A key missing from either language fails by itself, and the message names the key.
    for (const std::vector<std::string>* table : {&english, &german})
      EXPECT_NE(std::find(table->begin(), table->end(), c.key), table->end()) << c.key;
  }
  for (const char* key : {"menu.online.signin.started", "menu.online.signin.signed_out"})
    EXPECT_NE(std::find(english.begin(), english.end(), key), english.end()) << key;
}

TEST(OnlineProgramRun, WithoutTheServiceTheLinkIsDownAndSaidOnce) {
  ProgramRunSetup setup;
  // No arguments are set, so the game gets neither a service address nor an account store. The
  // commands must still answer in the log, and the game must still end in the normal way.
  setup.frames = 30;
  setup.consoles = {"5:Online.SignIn alice", "10:Online.Status", "12:Online.Friends"};
  const ProgramRun run = RunGame("online_none", setup);
  EXPECT_TRUE(run.exited_cleanly) << run.log;
  EXPECT_NE(run.log.find("Online.SignIn: no stored account 'alice'"), std::string::npos);
  EXPECT_NE(run.log.find("online: status: signed out, presence 0x0, 0 friend(s)"), std::string::npos);
  EXPECT_NE(run.log.find("online: friends: nobody is signed in"), std::string::npos);
}

}  // namespace

namespace {

// Reads in binary so that the sound data stays byte for byte as written. A file that cannot be
// opened gives an empty string and no error, so the caller has to check what it got.
std::string ReadWholeFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

// Alice's game starts voice chat (and with it the network), records two
// seconds of the scripted microphone and sends them to bob with a text; bob's game lists and opens the message and plays its
// voice, rendered headless into a WAV file from the frame its log names.
TEST(OnlineProgramRun, AliceSendsBobAVoiceMessageWhichBobsGamePlaysIntoItsSound) {
  OnlineServiceRun service;
  ASSERT_TRUE(service.ok());
  const std::string arguments = "--online " + service.Address() + " --online-accounts '" + service.Accounts() + "'";
  ProgramRunSetup alice;
  // Her pad waits for the sign-in's answer only before the send.
  alice.script = "1 0 insert\n205 0 wait online: alice signed in\n";
  alice.frames = 260;
  // The recording starts at 40 and the send comes at 210, which leaves the frames between for the
  // two seconds to be recorded. Voice chat, the headset and the talking are set up before it.
  // Moving the send closer could send an unfinished recording.
  alice.consoles = {"10:Online.SignIn alice", "25:Voice.Start",   "30:Voice.Headset on",          "32:Voice.Talk 4",
                    "40:Voice.Record 2",      "200:Voice.Status", "210:Online.Send bob hear this"};
  alice.arguments = arguments;
  const ProgramRun run = RunGame("online_voice_alice", alice);
  EXPECT_TRUE(run.exited_cleanly) << run.log;
  // The sign-in goes on beside voice chat's start and the recording.
  EXPECT_NE(run.log.find("online: alice signed in"), std::string::npos) << run.log;
  ExpectStepsInOrder(run.log, {"Voice.Start: started", "Voice.Record: recording",
                               "online: voice message recorded: 100 frame(s), 808 bytes",
                               "online: message to bob: sent"});
  // 2000 ms in frames of 20 ms make 100 frames; at 8 bytes each, with 8 more on top, that is 808
  // bytes, the size in alice's log above.
  const uint32_t recorded = 8 + 100 * 8;  // 2 s of 20 ms frames
  // The 20 text bytes are the 9 characters of "hear this" and a closing zero at two bytes each.
  EXPECT_NE(service.Log().find("alice: stored message 41 to bob (type 1, 20 text bytes, " + std::to_string(recorded) +
                               " voice bytes)"),
            std::string::npos)
      << service.Log();

  const std::filesystem::path wav_path = service.folder() / "bob.wav";
  ProgramRunSetup bob;
  bob.script = "1 0 insert\n35 0 wait online: bob signed in\n";
  bob.frames = 260;
  // The message is opened at 50 and played at 120, because Voice.Play needs the voice that opening
  // it fetched. The frames up to 260 leave time for the sound to be rendered.
  bob.consoles = {"10:Online.SignIn bob 1234", "25:Voice.Start", "40:Online.Messages", "50:Online.Open 0",
                  "120:Voice.Play",            "240:Voice.Status"};
  bob.arguments = arguments + " --audio loopback --audio-out '" + wav_path.string() + "'";
  const ProgramRun bob_run = RunGame("online_voice_bob", bob);
  EXPECT_TRUE(bob_run.exited_cleanly) << bob_run.log;
  // The text with the byte count is a temporary, and its c_str() stays valid only until this whole
  // call has returned; it must not be moved into a variable as a bare pointer.
  ExpectStepsInOrder(bob_run.log, {"online: bob signed in", "with voice",
                                   ("online: message 0 from alice reads \"hear this\" (voice " +
                                    std::to_string(recorded) + " bytes)")
                                       .c_str(),
                                   "Voice.Play: playing"});
  std::smatch match;
  ASSERT_TRUE(std::regex_search(
      bob_run.log, match,
      std::regex(R"(decoded speech plays through the sound output \(output 4\) from rendered frame (\d+))")))
      << bob_run.log;
  // Taken out now, because the next search reuses match.
  const uint64_t start = std::stoull(match[1].str());
  ASSERT_TRUE(std::regex_search(bob_run.log, match, std::regex(R"(sound output: (\d+) frame\(s\) played on the speakers)")))
      << bob_run.log;
  EXPECT_EQ(std::stoul(match[1].str()), 100u) << "every frame of the message";
  const std::string wav = ReadWholeFile(wav_path);
  // Measures up to 24000 rendered frames before the speech as the level to compare with. If the
  // speech starts earlier than that, the stretch from 0 to its start is used, as start - 24000
  // would wrap round in an unsigned number. With start at 10000 it covers frames 0 to 10000.
  const double before = start >= 24000 ? loopback_test::WavEnergy(wav, start - 24000, 24000) : loopback_test::WavEnergy(wav, 0, start);
  // Skips the first 4800 frames after the start, so that the stretch measured lies inside the
  // speech and not on its beginning.
  const double during = loopback_test::WavEnergy(wav, start + 4800, 48000);
  ASSERT_GE(before, 0.0) << wav.size();
  ASSERT_GE(during, 0.0) << wav.size();
  // A fixed floor and a relative one. After silence (before is 0) the relative one asks for only
  // 0.00005, so the fixed 0.0002 decides; with 0.001 before, the speech must exceed 0.00205. Other
  // sound in the mix can therefore not pass for the voice.
  EXPECT_GT(during, 0.0002) << "before " << before;
  EXPECT_GT(during, before * 2.0 + 0.00005) << "before " << before;
  EXPECT_NE(service.Log().find("bob: voice of message 41 (" + std::to_string(recorded) + " bytes)"),
            std::string::npos);
}

namespace {

// The winning outpost walk played with alice signed in (from the first
// frames) writes the recording's sync values of the walk played without
// the service, and its recording replays, signed in, to the same values.
TEST(OnlineProgramRun, AnOutpostWalkSignedInRecordsAndReplaysTheSyncValuesOfTheWalkWithoutTheService) {
  OnlineServiceRun service;
  ASSERT_TRUE(service.ok());
  const std::string online = "--online " + service.Address() + " --online-accounts '" + service.Accounts() + "'";
  ProgramRunSetup alone;
  alone.script_path = std::string(GAME_TEST_BINARY_DIR "/data/win.txt");
  alone.frames = 1000;
  alone.launch_command = "outpost";
  const ProgramRun without = RunGame("online_walk_alone", alone);
  ASSERT_TRUE(without.exited_cleanly) << without.log;

  // One home folder for two runs: the signed-in game stores its recording there and the replay
  // finds it there. The random number keeps test runs at the same time out of each other's folder.
  const std::filesystem::path home =
      std::filesystem::temp_directory_path() / ("online_replay_" + std::to_string(std::random_device{}()));
  // Copied from the first setup, so the script, the frame count and the launch are the same and
  // only the home folder, the console commands and the online arguments differ.
  ProgramRunSetup signed_in = alone;
  signed_in.home = home;
  // The recording is saved at 980, before the run ends at 1000.
  signed_in.consoles = {"5:Online.SignIn alice", "980:Net.SaveRecording walked"};
  signed_in.arguments = online;
  const ProgramRun with = RunGame("online_walk_signed_in", signed_in);
  ASSERT_TRUE(with.exited_cleanly) << with.log;
  ExpectStepsInOrder(with.log, {"online: alice signed in", "Net.SaveRecording: the recording is stored as \"walked\""});
  const std::vector<std::string> alone_values = SyncValues(without.log, "sync record");
  const std::vector<std::string> with_values = SyncValues(with.log, "sync record");
  // Two empty lists would also be equal, so this makes sure that there is something to compare.
  ASSERT_GT(alone_values.size(), 10u);
  EXPECT_EQ(with_values, alone_values);

  ProgramRunSetup watch;
  watch.home = home;
  // No pad script here: the input comes from the recording. The 1100 frames are more than the
  // recorded run had, so the replay can reach the recording's end.
  watch.frames = 1100;
  watch.launch_command = "Default.walked.replay";
  watch.consoles = {"5:Online.SignIn alice"};
  watch.arguments = online;
  const ProgramRun replay = RunGame("online_walk_replay", watch);
  std::error_code ec;
  // Removed before the check below, so a failed replay does not leave the folder behind. With the
  // error code given, a failing removal does not throw.
  std::filesystem::remove_all(home, ec);
  ASSERT_TRUE(replay.exited_cleanly) << replay.log;
  EXPECT_NE(replay.log.find("online: alice signed in"), std::string::npos);
  // Compares the values logged while recording with those of the replay, so both logs are needed.
  ExpectRecordedSyncValuesMet(with.log, replay.log);
}

}  // namespace
