#pragma once
// The log's lines from the given level up, kept for a test to read while
// the capture lives; the level and the sink are given back when it goes.
#include <string>
#include <vector>

#include "core/debug/log.h"

class LogCapture {
 public:
  explicit LogCapture(LogLevel level = LogLevel::Info) : kept_level_(GetLogLevel()) {
    SetLogLevel(level);
    SetLogSink([this](LogLevel, const char*, const std::string& text) { lines.push_back(text); });
  }
  ~LogCapture() {
    SetLogSink(nullptr);
    SetLogLevel(kept_level_);
  }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;
  // Every line kept, one a line.
  std::string Joined() const {
    std::string all;
    for (const std::string& line : lines) all += line + "\n";
    return all;
  }
  std::vector<std::string> lines;

 private:
  LogLevel kept_level_;
};
