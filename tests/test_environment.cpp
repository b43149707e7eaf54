// Settings shared by every test: keep the log to warnings and errors so test
// output stays readable, and run the program (in this process or as a child)
// on the recording graphics device unless a test asks for a video backend by
// name, so that no test opens a window on a developer's desktop.
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/debug/log.h"

namespace {
class QuietLogEnvironment final : public ::testing::Environment {
 public:
  void SetUp() override { SetLogLevel(LogLevel::Warning); }
};

const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new QuietLogEnvironment);
const int g_video = setenv("SQUAD_TACTICS_VIDEO", "null", 1);
}  // namespace
