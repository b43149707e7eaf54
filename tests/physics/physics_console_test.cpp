/*
 * Runs the scene check once through the console and once directly, and expects the same counts and
 * hash in the log line, which holds only if the scene repeats exactly.
 */
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <string>
#include <vector>

#include "core/debug/console.h"
#include "core/debug/log.h"
#include "platform/physics/kit_check_scene.h"

namespace {

TEST(PhysicsConsole, CheckSceneCommandIsRegisteredAndLogsTheScenesHash) {
  ASSERT_NE(CConsole::Get().Find("Physics.CheckScene"), nullptr);
  std::vector<std::string> lines;
  SetLogLevel(LogLevel::Info);
  // The sink holds a reference to the local `lines`, so it is removed before the first ASSERT that
  // could leave the test after this point.
  SetLogSink([&](LogLevel, const char* category, const std::string& text) {
    if (std::string(category) == "physics") lines.push_back(text);
  });
  EXPECT_TRUE(ExecuteConsoleCommand("Physics.CheckScene 5"));
  EXPECT_TRUE(ExecuteConsoleCommand("Physics.CheckScene 0"));  // refused: nothing run
  SetLogSink(nullptr);
  SetLogLevel(LogLevel::Warning);
  const kit::CheckSceneResult result = kit::RunCheckScene(5);
  char expected[160];
  std::snprintf(expected, sizeof expected,
                "physics check scene: 5 frames, %u bodies, %u events, hash %016" PRIx64, result.bodies,
                result.events, result.hash);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], expected);
  EXPECT_STREQ(CConsole::Get().OutputLine(0), "Physics.CheckScene: frames must be 1..100000");
}

}  // namespace
