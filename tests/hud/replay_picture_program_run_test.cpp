// The replay overlay as the player sees it: a scripted run of "outpost" is
// recorded and stored, then played back by the OpenGL program offscreen
// with the replay's name as its start command and the pad script
// "replay.txt" (pause, play, the time jump and back) up to frame 300. The
// last frame shows the title bar with its title, the control panel with
// its labels and the progress bar with the indicator, and matches its
// golden picture. A second playback with the title-safe frame on shows the
// green frame 7.5 % in from the screen's edges. A third, restarted from the
// replay controls, plays the recording again from its start.
#include <algorithm>
#include <filesystem>
#include <random>
#include <string>

#include "platform/graphics/gl/golden_image.h"
#include "platform/graphics/gl/software_gl.h"
#include "shell/program_run_picture.h"
#include "shell/program_run_support.h"
#include "shell/sync_values.h"

namespace {

int Channel(uint32_t pixel, int shift) { return static_cast<int>((pixel >> shift) & 0xFFu); }

bool Bright(uint32_t c) { return Channel(c, 16) > 0xC0 && Channel(c, 8) > 0xC0 && Channel(c, 0) > 0xC0; }
// The frame's green (0x40FF40), also where the overlay's dark bars lie
// over it.
bool Green(uint32_t c) { return Channel(c, 8) - std::max(Channel(c, 16), Channel(c, 0)) > 0x50; }

template <typename Test>
int Count(const RunPicture& p, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1, Test test) {
  int n = 0;
  for (uint32_t y = y0; y < y1; ++y)
    for (uint32_t x = x0; x < x1; ++x) n += test(p.At(x, y));
  return n;
}

class ReplayPictureProgramRun : public ::testing::Test {
 protected:
  // One recording serves both playbacks.
  static void SetUpTestSuite() {
    home_ = std::filesystem::temp_directory_path() / ("replay_picture_" + std::to_string(std::random_device{}()));
    ProgramRunSetup record;
    record.home = home_;
    record.script_path = std::string(GAME_TEST_BINARY_DIR "/data/win.txt");
    record.frames = 700;
    record.launch_command = "outpost";
    record.consoles = {"680:Net.SaveRecording pictured"};
    const ProgramRun live = RunGame("replay_picture_record", record);
    live_log_ = live.log;
    recorded_ = live.exited_cleanly &&
                live.log.find("Net.SaveRecording: the recording is stored as \"pictured\"") != std::string::npos;
    if (!recorded_) record_log_ = live.log;
  }
  static void TearDownTestSuite() {
    std::error_code ec;
    std::filesystem::remove_all(home_, ec);
  }

  // Plays the stored recording for 300 frames with "replay.txt" and reads
  // its last frame; false without offscreen OpenGL (a failure where the
  // tests require it).
  // `script`: the pad script's text instead of "replay.txt".
  bool Watch(const char* name, const std::vector<std::string>& consoles, ProgramRun* run, RunPicture* picture,
             const std::string& script = "") {
    EXPECT_TRUE(recorded_) << record_log_;
    ProgramRunSetup watch;
    watch.home = home_;
    if (script.empty()) watch.script_path = std::string(GAME_TEST_BINARY_DIR "/data/replay.txt");
    watch.script = script;
    watch.frames = 300;
    watch.launch_command = "Default.pictured.replay";
    watch.consoles = consoles;
    const std::string file = std::string(name) + ".png";
    watch.arguments = "--video offscreen --screenshot " + file;
    *run = RunGame(name, watch);
    EXPECT_TRUE(run->exited_cleanly) << run->log;
    if (run->log.find("video: offscreen") == std::string::npos) {
      if (platform::SoftwareGlRequired()) ADD_FAILURE() << "no offscreen OpenGL: " << run->log;
      return false;
    }
    std::string error;
    const bool read = platform::ReadPngFile((home_ / file).string(), &picture->pixels, &picture->width,
                                            &picture->height, &error);
    EXPECT_TRUE(read) << error;
    return read && picture->width == 640u && picture->height == 480u;
  }

  static inline std::filesystem::path home_;
  static inline bool recorded_ = false;
  static inline std::string record_log_;
  static inline std::string live_log_;
};

TEST_F(ReplayPictureProgramRun, ThePlaybacksLastFrameShowsTheTitleTheLabelsAndTheProgress) {
  ProgramRun run;
  RunPicture picture;
  const bool pictured = Watch("replay", {}, &run, &picture);
  if (!pictured && run.log.find("video: offscreen") == std::string::npos) GTEST_SKIP() << "no offscreen OpenGL here";
  ASSERT_TRUE(pictured);
  ExpectStepsInOrder(run.log, {"replay: controls up, input map REPLAY_DISPLAY", "replay: overlay drawn: title shown, ",
                               "replay control: InputActionReplayPlayPause", "replay: paused",
                               "replay control: InputActionReplayPlayPause", "replay: playing",
                               "replay control: InputActionReplayJumpTimeOn", "replay: speed 5",
                               "replay control: InputActionReplayJumpTimeOn", "replay: speed 1"});
  // Every label of the panel is drawn (the zoom and the next team too: no
  // cinematic runs).
  EXPECT_EQ(run.log.find("title shown, 0 labels"), std::string::npos) << run.log;
  EXPECT_EQ(run.log.find("replay out of"), std::string::npos) << run.log;
  // The title in the top bar, the labels in the panel below the progress
  // bar.
  EXPECT_GT(Count(picture, 200, 30, 440, 64, Bright), 20);
  EXPECT_GT(Count(picture, 0, 380, 640, 480, Bright), 200);
  EXPECT_TRUE(platform::MatchesGolden("hud_replay_overlay", picture.pixels, picture.width, picture.height));
}

TEST_F(ReplayPictureProgramRun, TheTitleSafeFrameIsDrawnOverThePlayback) {
  ProgramRun run;
  RunPicture picture;
  const bool pictured = Watch("replay_safe_area", {"250:HUD.SafeArea on"}, &run, &picture);
  if (!pictured && run.log.find("video: offscreen") == std::string::npos) GTEST_SKIP() << "no offscreen OpenGL here";
  ASSERT_TRUE(pictured);
  EXPECT_NE(run.log.find("HUD: safe-area frame on"), std::string::npos) << run.log;
  // The frame's four sides at x = 48 and 592, y = 36 and 444: green on the
  // lines, none a few pixels inside them.
  EXPECT_GT(Count(picture, 47, 100, 50, 380, Green), 200);
  EXPECT_GT(Count(picture, 591, 100, 594, 380, Green), 200);
  EXPECT_GT(Count(picture, 100, 35, 540, 38, Green), 300);
  EXPECT_GT(Count(picture, 100, 443, 540, 446, Green), 300);
  EXPECT_LT(Count(picture, 60, 100, 70, 380, Green), 20);
}

TEST_F(ReplayPictureProgramRun, TheRestartButtonPlaysTheRecordingAgainFromItsStart) {
  ProgramRun run;
  RunPicture picture;
  // The restart button a little after the start, pressed again at once
  // (the request is taken once).
  const std::string pad = "1 0 insert\n120 0 down XTRA1\n122 0 up XTRA1\n";
  Watch("replay_restart", {}, &run, &picture, pad);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  ExpectStepsInOrder(run.log, {"replay: controls up, input map REPLAY_DISPLAY", "replay: overlay drawn: title shown, ",
                               "replay control: InputActionReplayRestart", "replay: restarted from its start",
                               "state Game restarted", "replay: controls up, input map REPLAY_DISPLAY",
                               "replay: overlay drawn: title shown, 8 labels, indicator ind_1, progress 0.00"});
  EXPECT_EQ(CountInLog(run.log, "replay: restarted from its start"), 1u) << run.log;
  EXPECT_EQ(run.log.find(" refused: wrong magic"), std::string::npos) << run.log;
  EXPECT_EQ(run.log.find("replay out of"), std::string::npos) << run.log;
  // Before and after the restart the playback meets the recording's values
  // from its first one on.
  const std::vector<std::string> written = SyncValues(live_log_, "sync record");
  const size_t restart = run.log.find("state Game restarted");
  ASSERT_NE(restart, std::string::npos);
  for (const std::string& part : {run.log.substr(0, restart), run.log.substr(restart)}) {
    const std::vector<std::string> met = SyncValues(part, "replay sync record");
    ASSERT_GE(met.size(), 2u) << part;
    ASSERT_LE(met.size(), written.size());
    for (size_t i = 0; i < met.size(); ++i) EXPECT_EQ(met[i], written[i]) << "sync record " << i;
  }
}

}  // namespace
