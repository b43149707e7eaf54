#pragma once
// Starts the game's own online service (online_service) on a free loopback
// port with the fixture accounts (alice; bob with passcode 1234; carol
// voice-banned; dave with two guests; alice and bob friends; a request
// from carol to alice), in a folder of its own; stops it by its process id.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "game_test_paths.h"
#include "platform/online/account_store.h"

class OnlineServiceRun {
 public:
  OnlineServiceRun()
      : folder_(std::filesystem::temp_directory_path() / ("online_" + std::to_string(std::random_device{}()))) {
    std::filesystem::create_directories(folder_);
    const std::string fixtures = std::string("'" GAME_TEST_ONLINE_SERVICE "' --fixtures '" GAME_TEST_SOURCE_DIR
                                             "/data/online/fixtures.txt' --db '") + Db() +
                                 "' --accounts '" + Accounts() + "' 2> '" + (folder_ / "fixtures.log").string() + "'";
    ok_ = std::system(fixtures.c_str()) == 0;
    if (ok_) Start();
  }
  // Stops the service, adds the leaderboard fixtures (--board-fixtures) and
  // starts it again on a new port.
  bool AddBoardFixtures() {
    Stop();
    const std::string boards = std::string("'" GAME_TEST_ONLINE_SERVICE "' --board-fixtures --db '") + Db() +
                               "' 2>> '" + (folder_ / "fixtures.log").string() + "'";
    ok_ = std::system(boards.c_str()) == 0;
    if (ok_) Start();
    return ok_;
  }
  void Start() {
    port_ = 0;
    std::filesystem::remove(folder_ / "port");
    pid_ = ::fork();
    if (pid_ == 0) {
      const std::string log = (folder_ / "service.log").string();
      std::freopen(log.c_str(), "w", stderr);
      ::execl(GAME_TEST_ONLINE_SERVICE, "online_service", "--listen", "127.0.0.1:0", "--db", Db().c_str(),
              "--port-file", (folder_ / "port").string().c_str(), static_cast<char*>(nullptr));
      std::_Exit(127);
    }
    for (int i = 0; i < 500 && port_ == 0; ++i) {
      std::ifstream in(folder_ / "port");
      if (!(in >> port_)) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ok_ = port_ != 0;
  }
  ~OnlineServiceRun() {
    Stop();
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }
  void Stop() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      int status = 0;
      ::waitpid(pid_, &status, 0);
      pid_ = -1;
    }
  }
  bool ok() const { return ok_; }
  uint16_t port() const { return port_; }
  std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }
  std::string Db() const { return (folder_ / "service.db").string(); }
  std::string Accounts() const { return (folder_ / "accounts.bin").string(); }
  const std::filesystem::path& folder() const { return folder_; }
  // The fixture accounts as bob's console keeps them, his first (its
  // automatic sign-in stops at his passcode), in a file of the service's
  // folder; `accounts` takes the fixture's order. Empty when the store
  // cannot be read or written, or bob is not second.
  std::string BobFirstAccounts(std::vector<platform::StoredAccount>* accounts = nullptr) const {
    std::vector<platform::StoredAccount> stored;
    std::string error;
    if (!platform::ReadAccountStore(Accounts(), stored, error) || stored.size() < 2 ||
        std::string(stored[1].name) != "bob")
      return "";
    if (accounts != nullptr) *accounts = stored;
    std::swap(stored[0], stored[1]);
    const std::string path = (folder_ / "bob_console.bin").string();
    return platform::WriteAccountStore(path, stored, error) ? path : "";
  }
  // A console's account store holding the fixture account `name` alone, in
  // the service's folder; empty when it cannot be read or written.
  std::string OneAccountStore(const std::string& name) const {
    std::vector<platform::StoredAccount> stored;
    std::string error;
    if (!platform::ReadAccountStore(Accounts(), stored, error)) return "";
    for (const platform::StoredAccount& account : stored) {
      if (std::string(account.name) != name) continue;
      const std::string path = (folder_ / (name + "_console.bin")).string();
      return platform::WriteAccountStore(path, {account}, error) ? path : "";
    }
    return "";
  }
  std::string Log() const {
    std::ifstream in(folder_ / "service.log");
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

 private:
  std::filesystem::path folder_;
  pid_t pid_ = -1;
  uint16_t port_ = 0;
  bool ok_ = false;
};
