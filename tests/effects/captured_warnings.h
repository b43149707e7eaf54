#pragma once
// The warnings the program logs while one of these exists (the log's sink is
// given back when it goes, also when a test stops half way).
#include <string>
#include <vector>

#include "core/debug/log.h"

class CapturedWarnings {
 public:
  CapturedWarnings() {
    SetLogSink([this](LogLevel level, const char*, const std::string& text) {
      if (level == LogLevel::Warning) lines.push_back(text);
    });
  }
  ~CapturedWarnings() { SetLogSink(nullptr); }
  CapturedWarnings(const CapturedWarnings&) = delete;
  CapturedWarnings& operator=(const CapturedWarnings&) = delete;

  std::vector<std::string> lines;
};
