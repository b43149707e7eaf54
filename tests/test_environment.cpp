// Settings shared by every test: keep the log to warnings and errors so test
// output stays readable.
#include <gtest/gtest.h>

#include "core/debug/log.h"

namespace {
class QuietLogEnvironment final : public ::testing::Environment {
 public:
  void SetUp() override { SetLogLevel(LogLevel::Warning); }
};

const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new QuietLogEnvironment);
}  // namespace
