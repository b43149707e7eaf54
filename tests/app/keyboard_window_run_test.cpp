// The keyboard plays the sample level "outpost" in a window under the
// virtual display, as a player at a keyboard would: the first presses of the
// winning pad script "win.txt" as key presses and releases on the window's
// own event queue (--key-script), read through the data root's keyboard map
// ("keyboard.ini"). The arrow keys pick Bravo and then Alpha, A holds the
// left stick over and walks the command cursor along the south yard, Return
// sends Alpha there, and the team walks. The same presses from a scripted
// pad give the same move order to the same point.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "platform/graphics/gl/software_gl.h"
#include "shell/program_run_support.h"

namespace {

// Keys of the data root's keyboard map: Right and Up the D-pad, A the left
// stick to the left, Return the action button.
constexpr const char* kWindowRunKeys =
    "# the fire teams: Bravo, then Alpha\n"
    "150 down Right\n"
    "152 up Right\n"
    "160 down Up\n"
    "162 up Up\n"
    "# the command cursor along the yard, and the move there\n"
    "180 down A\n"
    "206 up A\n"
    "230 down Return\n"
    "232 up Return\n";

// The same presses from a pad (a held key pushes its stick all the way).
constexpr const char* kWindowRunPad =
    "1 0 insert\n"
    "150 0 down RIGHT\n"
    "152 0 up RIGHT\n"
    "160 0 down UP\n"
    "162 0 up UP\n"
    "180 0 axis LSTICK_X -32768\n"
    "206 0 axis LSTICK_X 0\n"
    "230 0 down ACTION\n"
    "232 0 up ACTION\n";

constexpr int kWindowRunFrames = 420;

// Where the run sent the team: its move order lines.
std::string WindowRunMoveOrders(const std::string& log) { return LinesHolding(log, {"move order: team"}); }

TEST(KeyboardWindowRunTest, KeysInAWindowPickTheTeamMoveTheCursorAndSendTheTeam) {
  platform::SoftwareGl gl = platform::MakeSoftwareGlDevice();
  REQUIRE_GL_DEVICE(gl);
  gl.device.reset();
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') {
    if (platform::SoftwareGlRequired()) FAIL() << "no display for the window run (run under xvfb-run)";
    GTEST_SKIP() << "no display (DISPLAY is unset): the window run needs xvfb-run";
  }
  const std::filesystem::path keys =
      std::filesystem::temp_directory_path() / ("keyboard_window_keys_" + std::to_string(std::random_device{}()));
  std::ofstream(keys) << kWindowRunKeys;
  // The session bus library SDL loads for the window keeps allocations the
  // leak checker cannot trace to a root; the run is checked for the rest.
  const char* asan = std::getenv("ASAN_OPTIONS");
  const std::string saved_asan = asan != nullptr ? asan : "";
  setenv("ASAN_OPTIONS", (saved_asan + ":detect_leaks=0").c_str(), 1);
  ProgramRunSetup window;
  window.frames = kWindowRunFrames;
  window.launch_command = "outpost";
  window.arguments = "--video window --window-scale 1 --keys '" GAME_TEST_BINARY_DIR "/data/keyboard.ini' --key-script '" +
                     keys.string() + "'";
  const ProgramRun run = RunGame("keyboard_window", window);
  if (asan != nullptr) {
    setenv("ASAN_OPTIONS", saved_asan.c_str(), 1);
  } else {
    unsetenv("ASAN_OPTIONS");
  }
  std::filesystem::remove(keys);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  const std::string& log = run.log;
  ExpectStepsInOrder(log, {
                              "key script '",
                              "video: window, OpenGL llvmpipe",
                              "state Game entered",
                              "InputActionTeamMoveOrder 50339BB2 (team 00000101, buddy -1)",
                              "move order: team 59D598FC (buddy -1, mode 0) to (",
                          });
  EXPECT_NE(log.find("key script '" + keys.string() + "': 8 key events"), std::string::npos) << log;
  // The level never waited for a controller: the keyboard was its pad.
  EXPECT_EQ(log.find("Controller disconnected"), std::string::npos) << log;
  // The team walks to the point: its soldiers plan their paths there and
  // walk them to their ends.
  ExpectStepsInOrder(log, {"move order: team 59D598FC", "move formation: unit ", "path: unit ", " planned ",
                           "path: unit ", " done after "});

  ProgramRunSetup pad;
  pad.frames = kWindowRunFrames;
  pad.launch_command = "outpost";
  pad.script = kWindowRunPad;
  const ProgramRun scripted = RunGame("keyboard_window_pad", pad);
  ASSERT_TRUE(scripted.exited_cleanly) << scripted.log;
  ASSERT_FALSE(WindowRunMoveOrders(scripted.log).empty()) << scripted.log;
  EXPECT_EQ(WindowRunMoveOrders(log), WindowRunMoveOrders(scripted.log));
}

}  // namespace
