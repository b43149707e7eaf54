#pragma once
// A sample-level test that keeps the program's log lines ("category: text")
// from a chosen level on (debug unless the test asks for less), for the test
// to search; the log level and sink are put back afterwards.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "app/level/sample_level_driver.h"
#include "app/world_snapshot.h"
#include "core/debug/console.h"
#include "core/debug/log.h"
#include "core/serial/bit_buffer.h"
#include "foundation/class_table.h"

class SampleLevelLogTest : public SampleLevelDriverTest {
 protected:
  explicit SampleLevelLogTest(LogLevel capture = LogLevel::Debug) : capture_level_(capture) {}

  void SetUp() override {
    SampleLevelDriverTest::SetUp();
    kept_level_ = GetLogLevel();
    SetLogLevel(capture_level_);
    SetLogSink([this](LogLevel, const char* category, const std::string& text) {
      log_.push_back(std::string(category) + ": " + text);
    });
  }
  void TearDown() override {
    SetLogSink(nullptr);
    SetLogLevel(kept_level_);
    SampleLevelDriverTest::TearDown();
  }

  // Runs the console command (it must be taken) and answers the lines it
  // logged.
  std::string Console(const char* command) {
    const size_t before = log_.size();
    EXPECT_TRUE(ExecuteConsoleCommand(command)) << command;
    std::string printed;
    for (size_t i = before; i < log_.size(); ++i) printed += log_[i] + "\n";
    return printed;
  }
  // How many kept lines hold the text (so it reads as "logged at all").
  size_t Logged(const std::string& text) const {
    size_t n = 0;
    for (const std::string& line : log_) n += line.find(text) != std::string::npos;
    return n;
  }
  // How many kept lines hold every one of the texts (in any order).
  size_t LoggedAll(std::initializer_list<std::string> texts) const {
    size_t n = 0;
    for (const std::string& line : log_) {
      bool all = true;
      for (const std::string& text : texts) all = all && line.find(text) != std::string::npos;
      n += all;
    }
    return n;
  }
  // Every kept line, one a line, for failure messages.
  std::string LogText() const {
    std::string all;
    for (const std::string& line : log_) all += line + "\n";
    return all;
  }

  // The whole world's snapshot as it stands.
  std::vector<uint8_t> SaveWorld() {
    CBitBuffer saved(1 << 17);
    EXPECT_TRUE(SaveWorldSnapshot(saved, CClassTable::Get()));
    return std::vector<uint8_t>(saved.Data(), saved.Data() + (saved.GetPosition() + 7) / 8);
  }
  // Leaves the level for the shell, enters `level` afresh and reads the
  // snapshot into it; a refusal fails the test with the refusals logged.
  void LoadWorldIntoFreshLevel(std::vector<uint8_t>& bytes, const char* level) {
    ReturnToShell();
    EnterGame(level);
    CBitBuffer saved(bytes.data(), bytes.size(), false);
    const bool loaded = LoadWorldSnapshot(saved, CClassTable::Get());
    std::string refusals;
    for (const std::string& line : log_)
      if (line.find("refused") != std::string::npos) refusals += line + "\n";
    ASSERT_TRUE(loaded) << refusals;
  }

  std::vector<std::string> log_;

 private:
  LogLevel capture_level_;
  LogLevel kept_level_ = LogLevel::Info;
};
