#pragma once
// A test against the game's own online service (started per test with the
// fixture accounts), with the online library pointed at it and helpers to
// sign a fixture account in and pump the manager.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "online/online_error.h"
#include "online/online_manager.h"
#include "online/online_service_fixture.h"
#include "platform/online/online_library.h"

class SignedInServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(service_.ok());
    Connect(service_.Accounts());
  }
  void TearDown() override {
    COnlineManager::Get().SignOut();
    platform::OnlineLibrary::Get().Configure({});
    ClearOnlineError();
  }
  void Connect(const std::string& accounts, uint32_t online_setting = 1) {
    platform::OnlineConfig config;
    config.host = "127.0.0.1";
    config.port = service_.port();
    config.accounts_path = accounts;
    config.online_setting = online_setting;
    platform::OnlineLibrary::Get().Configure(config);
    ClearOnlineError();
  }
  const OnlineAccount& Stored(const char* name) {
    COnlineManager& online = COnlineManager::Get();
    const uint32_t count = online.RefreshStoredAccounts(true);
    for (uint32_t i = 0; i < count; ++i)
      if (std::strcmp(online.stored[i].name, name) == 0) return online.stored[i];
    ADD_FAILURE() << "no stored account " << name;
    return online.stored[0];
  }
  // Pumps the manager until `done` holds (at most about 5 s).
  template <typename Done>
  bool PumpUntil(Done done) {
    for (int i = 0; i < 1000; ++i) {
      COnlineManager::Get().Update();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }
  bool SignIn(const char* name) {
    COnlineManager& online = COnlineManager::Get();
    if (!online.SignInAccount(Stored(name))) return false;
    return PumpUntil([&] { return online.IsSignedIn() || online.IsSignedOut(); }) && online.IsSignedIn();
  }
  OnlineServiceRun service_;
};
