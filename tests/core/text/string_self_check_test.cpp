/*
 * Runs StringSelfCheck with log output captured in a list, expecting no failures and no printed
 * line.
 */
#include "core/text/string_self_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/debug/log.h"

TEST(StringSelfCheck, PassesAndPrintsNothing) {
  std::vector<std::string> lines;
  SetLogSink([&](LogLevel, const char*, const std::string& text) { lines.push_back(text); });
  const int failures = StringSelfCheck();
  // The sink refers to the local list, so it is removed before that list is destroyed.
  SetLogSink(nullptr);
  EXPECT_EQ(failures, 0);
  EXPECT_TRUE(lines.empty());
}
