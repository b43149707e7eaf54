// The game signs in to the online service that the test starts: alice from
// the debug console, her presence reaching the service, her friend list,
// an invitation to bob stored; then bob's game answers it.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "online/online_service_fixture.h"
#include "platform/audio/loopback_test_support.h"
#include "platform/online/account_store.h"
#include "shell/program_run_support.h"

namespace {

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
  ExpectStepsInOrder(run.log, {
                                  "online: service at 127.0.0.1:",
                                  "online: sign-in of alice started",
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
  char hex[17];
  std::snprintf(hex, sizeof(hex), "%02X%02X%02X%02X%02X%02X%02X%02X", accounts[0].secret[0], accounts[0].secret[1],
                accounts[0].secret[2], accounts[0].secret[3], accounts[0].secret[4], accounts[0].secret[5],
                accounts[0].secret[6], accounts[0].secret[7]);
  EXPECT_EQ(run.log.find(hex), std::string::npos);
  EXPECT_EQ(run.log.find(std::string(reinterpret_cast<const char*>(accounts[0].secret.data()), 8)), std::string::npos);
  const std::string service_log = service.Log();
  ExpectStepsInOrder(service_log, {"logon alice from 127.0.0.1:", "alice: presence 0x1", "alice: friend list (2)",
                                   "alice: request 15 on bob"});

  // Bob signs in with his passcode and accepts; alice's list then says so.
  ProgramRunSetup bob;
  bob.script = "1 0 insert\n30 0 wait online: bob signed in\n";
  bob.frames = 80;
  bob.consoles = {"10:Online.SignIn bob", "12:Online.SignIn bob 1234", "40:Online.Friends",
                  "50:Online.Answer alice accept"};
  bob.arguments = alice.arguments;
  const ProgramRun bob_run = RunGame("online_bob", bob);
  EXPECT_TRUE(bob_run.exited_cleanly) << bob_run.log;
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
  alice.consoles = {"10:Online.SignIn alice", "30:Online.Send bob meet me at the bridge"};
  alice.arguments = "--online " + service.Address() + " --online-accounts '" + service.Accounts() + "'";
  const ProgramRun run = RunGame("online_message_alice", alice);
  EXPECT_TRUE(run.exited_cleanly) << run.log;
  ExpectStepsInOrder(run.log, {"online: alice signed in", "input script: frame 20 waited", "online: message sent",
                               "online: message to bob: sent"});

  ProgramRunSetup bob;
  bob.script = "1 0 insert\n20 0 wait online: bob signed in\n";
  bob.frames = 80;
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
  ExpectStepsInOrder(service.Log(), {"alice: stored message 41 to bob (type 1, 44 text bytes, 0 voice bytes)",
                                     "bob: message list (1)", "bob: read message 41", "bob: mutes alice",
                                     "bob: feedback of kind 3 about alice"});
}

TEST(OnlineProgramRun, WithoutTheServiceTheLinkIsDownAndSaidOnce) {
  ProgramRunSetup setup;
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
  const uint32_t recorded = 8 + 100 * 8;  // 2 s of 20 ms frames
  EXPECT_NE(service.Log().find("alice: stored message 41 to bob (type 1, 20 text bytes, " + std::to_string(recorded) +
                               " voice bytes)"),
            std::string::npos)
      << service.Log();

  const std::filesystem::path wav_path = service.folder() / "bob.wav";
  ProgramRunSetup bob;
  bob.script = "1 0 insert\n35 0 wait online: bob signed in\n";
  bob.frames = 260;
  bob.consoles = {"10:Online.SignIn bob 1234", "25:Voice.Start", "40:Online.Messages", "50:Online.Open 0",
                  "90:Voice.Play",             "240:Voice.Status"};
  bob.arguments = arguments + " --audio loopback --audio-out '" + wav_path.string() + "'";
  const ProgramRun bob_run = RunGame("online_voice_bob", bob);
  EXPECT_TRUE(bob_run.exited_cleanly) << bob_run.log;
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
  const uint64_t start = std::stoull(match[1].str());
  ASSERT_TRUE(std::regex_search(bob_run.log, match, std::regex(R"(sound output: (\d+) frame\(s\) played on the speakers)")))
      << bob_run.log;
  EXPECT_EQ(std::stoul(match[1].str()), 100u) << "every frame of the message";
  const std::string wav = ReadWholeFile(wav_path);
  const double before = start >= 24000 ? loopback_test::WavEnergy(wav, start - 24000, 24000) : loopback_test::WavEnergy(wav, 0, start);
  const double during = loopback_test::WavEnergy(wav, start + 4800, 48000);
  ASSERT_GE(before, 0.0) << wav.size();
  ASSERT_GE(during, 0.0) << wav.size();
  EXPECT_GT(during, 0.0002) << "before " << before;
  EXPECT_GT(during, before * 2.0 + 0.00005) << "before " << before;
  EXPECT_NE(service.Log().find("bob: voice of message 41 (" + std::to_string(recorded) + " bytes)"),
            std::string::npos);
}
