// A game of "range" saved without the online service and resumed with a
// player signed in goes frame for frame as the run that went on without the
// service; the sign-in holds across the way back to the front end and into
// the level again, and the online state enters no snapshot (the bytes the
// game would save signed in are those it saves signed out).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "app/game_setup.h"
#include "app/level/sample_level_log_test.h"
#include "app/saved_game_resume.h"
#include "app/saved_game_write.h"
#include "core/serial/bit_buffer.h"
#include "online/online_error.h"
#include "online/online_manager.h"
#include "online/online_service_fixture.h"
#include "platform/online/online_library.h"

namespace {

using OnlineSavedGameSampleLevelTest = SavedGameResumeTest<SampleLevelLogTest>;

std::vector<uint8_t> SnapshotBytes() {
  std::vector<uint8_t> bytes(CGameSetup::kSnapshotBytes);
  CBitBuffer stream(bytes.data(), bytes.size(), false);
  EXPECT_TRUE(WriteGameSnapshot(stream));
  bytes.resize((stream.GetPosition() + 7) / 8);
  return bytes;
}

TEST_F(OnlineSavedGameSampleLevelTest, ASignedInPlayersGameSavesNoOnlineStateAndResumesInStepWithoutTheService) {
  OnlineServiceRun service;
  ASSERT_TRUE(service.ok());
  StartUp();
  EnterGame("range");
  for (int i = 0; i < 20; ++i) Frame(33);
  ASSERT_NO_FATAL_FAILURE(SaveTheRunningGame());
  // The run that goes on without the service.
  const std::vector<Values> without = RunValues(60);

  // The service is given and alice signs in; the frames pump her sign-in.
  platform::OnlineConfig config;
  config.host = "127.0.0.1";
  config.port = service.port();
  config.accounts_path = service.Accounts();
  platform::OnlineLibrary::Get().Configure(config);
  COnlineManager& online = COnlineManager::Get();
  ASSERT_GT(online.RefreshStoredAccounts(true), 0u);
  ASSERT_STREQ(online.stored[0].name, "alice");
  ASSERT_TRUE(online.SignInAccount(online.stored[0]));
  for (int i = 0; i < 1000 && !online.IsSignedIn() && !online.IsSignedOut(); ++i) {
    online.Update();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(online.IsSignedIn());

  // Back in the front end and into the saved game: still signed in, and
  // every frame gives the values of the run without the service.
  ASSERT_NO_FATAL_FAILURE(StartFromTheSavedGame("range"));
  EXPECT_TRUE(online.IsSignedIn());
  std::vector<Values> with{Now()};
  for (const Values& values : RunValues(59)) with.push_back(values);
  ExpectSameRun(with, without);
  EXPECT_TRUE(online.IsSignedIn());
  EXPECT_FALSE(IsOnlineErrorPending()) << std::hex << PendingOnlineError();

  // What the game would save now, signed in, is what it saves signed out.
  const std::vector<uint8_t> signed_in = SnapshotBytes();
  online.SignOut();
  const std::vector<uint8_t> signed_out = SnapshotBytes();
  EXPECT_EQ(signed_in, signed_out);
  ReturnToShell();
  platform::OnlineLibrary::Get().Configure({});
  ClearOnlineError();
  Quit();
}

}  // namespace
