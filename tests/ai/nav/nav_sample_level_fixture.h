#pragma once
// A sample-level run that keeps the log at Info and collects its lines, so a
// test can read what the navigation logged and what console commands printed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/nav/nav_world.h"
#include "app/level/sample_level_driver.h"
#include "core/debug/console.h"
#include "core/debug/log.h"

class NavSampleLevelFixture : public SampleLevelDriverTest {
 protected:
  void SetUp() override {
    SampleLevelDriverTest::SetUp();
    SetLogLevel(LogLevel::Info);
    SetLogSink([this](LogLevel, const char* category, const std::string& text) {
      lines_.push_back(std::string(category) + ": " + text);
    });
  }
  void TearDown() override {
    SetLogSink(nullptr);
    SetLogLevel(LogLevel::Warning);
    CNavWorld::Reset(CNavWorld::Get());
    SampleLevelDriverTest::TearDown();
  }
  bool Logged(const std::string& part) const {
    for (const std::string& line : lines_)
      if (line.find(part) != std::string::npos) return true;
    return false;
  }
  // Runs a console command and returns what it printed (after the echo of
  // the command itself).
  std::vector<std::string> Console(const char* command) {
    const size_t before = lines_.size();
    EXPECT_TRUE(ExecuteConsoleCommand(command)) << command;
    std::vector<std::string> printed;
    for (size_t i = before; i < lines_.size(); ++i)
      if (lines_[i] != std::string("console: ") + command) printed.push_back(lines_[i]);
    return printed;
  }

  std::vector<std::string> lines_;
};
