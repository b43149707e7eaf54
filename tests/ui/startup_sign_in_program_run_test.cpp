// The program's own start-up sign-in against the local online service,
// driven by the sample data's pad script "startup_sign_in.txt": the console
// keeps alice's account (no passcode) first, so the start-up's silent
// sign-in signs her in before the start screen is left; the multiplayer
// menu's online entry then goes straight to the online menu. While the
// online menu shows, the service goes away: the game logs the sign-in's end
// and the online error with its reason and way on.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>

#include "online/online_service_fixture.h"
#include "shell/program_run_support.h"

namespace {

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(StartUpSignInProgramRun, TheStoredAccountSignsInAtStartUpAndTheOnlineMenuFollowsUntilTheServiceGoes) {
  OnlineServiceRun service;
  ASSERT_TRUE(service.ok());
  ProgramRunSetup alice;
  alice.script_path = GAME_TEST_BINARY_DIR "/data/startup_sign_in.txt";
  alice.frames = 420;
  // Paced: the sign-in screens give up on the service after a time.
  alice.paced = true;
  alice.arguments = "--online " + service.Address() + " --online-accounts '" + service.Accounts() + "'";
  alice.home = std::filesystem::temp_directory_path() / ("startup_sign_in_" + std::to_string(std::random_device{}()));
  std::filesystem::create_directories(alice.home);

  ProgramRun run;
  std::thread game([&] { run = RunGame("startup_sign_in", alice); });
  // Once the online menu shows, the service is stopped (the walk waits
  // there for the rest of its frames).
  bool online_menu = false;
  for (int i = 0; i < 2400 && !online_menu; ++i) {
    online_menu = ReadFile(alice.home / "run.log").find("screen 99 MPMainMenuUI") != std::string::npos;
    if (!online_menu) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  service.Stop();
  game.join();
  std::error_code ec;
  std::filesystem::remove_all(alice.home, ec);
  ASSERT_TRUE(online_menu) << run.log;
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  ExpectStepsInOrder(run.log, {
                                  "screen 172 ConsoleSilentLoginUI",
                                  "online: alice signed in",
                                  "input script: frame 40 waited",
                                  "screen 9 ProfileSelectionUI",
                                  "screen 57 MultiplayerUI",
                                  "screen 99 MPMainMenuUI",
                                  "the service ended the sign-in of alice",
                                  "online error",
                              });
  // The online entry asked for no account: alice was signed in already.
  EXPECT_EQ(run.log.find("screen 92 MPChooseAccountsUI"), std::string::npos) << run.log;
}

}  // namespace
