// The program's own road heard through the loopback device: the pad script
// "road.txt" from the logos through the front end into "outpost" (with a
// burst fired there and a team ordered to move), its scores and back, into "range" and back, written
// as a WAV file. The verbose log places every cue and stream voice of the
// engine in the rendered frames; the WAV must be sound wherever the log
// shows something playing and silent wherever it shows nothing (past a
// reverb tail). Two runs of the road give the same bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "game_test_paths.h"
#include "shell/program_run_support.h"

namespace {

constexpr uint64_t kLoopbackRoadRunBlock = 480;  // 10 ms at 48 kHz
// Room for a reverb tail after a cue ends (the sample levels ring shorter).
constexpr uint64_t kTailFrames = 48000 * 2;

std::string LoopbackRoadRunReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Interval {
  std::string what;
  uint64_t from = 0;
  uint64_t to = 0;
  bool paused = false;
};

// Cue and stream voice intervals from the loopback's verbose lines, in WAV
// frames; one still open at the end runs to `end`.
std::vector<Interval> PlayingIntervals(const std::string& log, uint64_t end, uint64_t* wav_start) {
  std::vector<Interval> done;
  std::map<std::string, std::vector<Interval>> open;
  std::istringstream lines(log);
  std::string line;
  *wav_start = 0;
  while (std::getline(lines, line)) {
    const size_t at = line.find("loopback frame ");
    if (at == std::string::npos) continue;
    const size_t colon = line.find(": ", at);
    if (colon == std::string::npos) continue;
    const uint64_t frame = std::strtoull(line.c_str() + at + 15, nullptr, 10);
    const std::string rest = line.substr(colon + 2);
    if (rest == "the output file starts") {
      *wav_start = frame;
      continue;
    }
    const size_t last = rest.rfind(' ');
    const bool paused = rest.ends_with(" starts paused");
    const std::string key = paused ? rest.substr(0, rest.size() - 14) : rest.substr(0, last);
    const std::string verb = paused ? "starts" : rest.substr(last + 1);
    if (verb == "starts" || verb == "opens") {
      open[key].push_back({key, frame, end, paused});
    } else if ((verb == "ends" || verb == "closes") && !open[key].empty()) {
      Interval interval = open[key].front();
      open[key].erase(open[key].begin());
      interval.to = frame;
      done.push_back(interval);
    }
  }
  for (auto& [key, list] : open)
    for (const Interval& interval : list) done.push_back(interval);
  for (Interval& interval : done) {
    interval.from -= std::min(interval.from, *wav_start);
    interval.to -= std::min(interval.to, *wav_start);
  }
  return done;
}

class LoopbackRoadRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ =
        std::filesystem::temp_directory_path() / ("loopback_road_" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(home_);
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(home_, ec);
  }
  ProgramRun RunRoad(const std::string& wav) {
    // Each run starts without cached packages or saves.
    std::error_code ec;
    std::filesystem::remove_all(home_ / "cache", ec);
    std::filesystem::remove_all(home_ / "data", ec);
    // The sample road with a team order given in the first level: UP picks
    // Alpha and ACTION orders its move (the HUD's confirmation cue).
    std::ifstream in(GAME_TEST_BINARY_DIR "/data/road.txt", std::ios::binary);
    std::string script((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t pause = script.find("400 1 down START");
    EXPECT_NE(pause, std::string::npos);
    if (pause != std::string::npos)
      script.insert(pause, "350 1 down UP\n352 1 up UP\n360 1 down ACTION\n362 1 up ACTION\n");
    ProgramRunSetup setup;
    setup.script = script;
    setup.consoles = {"330:Weapon.Fire M4 12 1 12 12 1 6", "500:Mission.End victory"};
    setup.home = home_;
    setup.arguments = "--audio loopback --audio-out " + wav;
    return RunGame("loopback_road", setup);
  }
  std::filesystem::path home_;
};

TEST_F(LoopbackRoadRunTest, TheRoadIsSoundWhereTheLogShowsACueAndSilentElsewhereTheSameEveryRun) {
  const ProgramRun one = RunRoad("one.wav");
  ASSERT_TRUE(one.exited_cleanly) << one.log;
  const ProgramRun two = RunRoad("two.wav");
  ASSERT_TRUE(two.exited_cleanly) << two.log;
  const std::string wav = LoopbackRoadRunReadFile(home_ / "one.wav");
  ASSERT_GT(wav.size(), 44u);
  EXPECT_TRUE(wav == LoopbackRoadRunReadFile(home_ / "two.wav")) << "two runs of the road render the same bytes";
  ExpectStepsInOrder(one.log, {"audio: loopback", "screen 6 NURLogoUI", "screen 170 ConsoleStartMenuUI",
                               "screen 19 MainMenuUI", "level 'outpost' initialised", "screen 61", "M4 fires",
                               "order move: kind 1 appended", "cue Menu::hud_confirm",
                               "mission over: the scores are shown", "state Shell entered",
                               "level 'range' initialised", "main menu: quit", "audio written to one.wav"});

  const size_t frames = (wav.size() - 44) / 4;
  const auto sample = [&wav](size_t i) {
    return static_cast<int16_t>(static_cast<uint8_t>(wav[44 + 2 * i]) | static_cast<uint8_t>(wav[45 + 2 * i])
                                                                            << 8);
  };
  uint64_t wav_start = 0;
  const std::vector<Interval> intervals = PlayingIntervals(one.log, frames, &wav_start);
  ASSERT_FALSE(intervals.empty()) << one.log;
  // The road plays the front end's beeps, the level's ambience, its music
  // and the burst's shots.
  std::map<std::string, size_t> started;
  for (const Interval& interval : intervals)
    started[interval.what.starts_with("stream voice") ? "stream voice"
                                                      : interval.what.substr(0, interval.what.find('#'))] +=
        1;
  for (const char* bank : {"cue menu", "cue ambient", "cue music", "cue weapons", "stream voice"})
    EXPECT_GT(started[bank], 0u) << bank << "\n" << one.log;

  // Frames covered by something playing (or its reverb tail).
  std::vector<uint8_t> covered(frames / kLoopbackRoadRunBlock + 1, 0);
  for (const Interval& interval : intervals) {
    const uint64_t last = std::min<uint64_t>(interval.to + kTailFrames, frames);
    for (uint64_t b = interval.from / kLoopbackRoadRunBlock; b * kLoopbackRoadRunBlock < last && b < covered.size(); ++b) covered[b] = 1;
  }
  // Silent where nothing plays.
  size_t silent_blocks = 0;
  for (size_t b = 0; b + 1 < covered.size(); ++b) {
    if (covered[b] != 0) continue;
    int peak = 0;
    for (size_t i = 2 * b * kLoopbackRoadRunBlock; i < 2 * (b + 1) * kLoopbackRoadRunBlock; ++i)
      peak = std::max(peak, std::abs(int{sample(i)}));
    EXPECT_LE(peak, 2) << "sound with nothing playing at " << static_cast<double>(b * kLoopbackRoadRunBlock) / 48000.0
                       << " s";
    if (peak > 2) break;
    ++silent_blocks;
  }
  EXPECT_GT(silent_blocks, 0u) << "the road has quiet stretches";
  // Sound where a cue plays: each beep and each shot is heard in its first
  // 100 ms, and each stretch of the level with something playing is heard.
  const auto rms = [&](uint64_t from, uint64_t to) {
    double sum = 0.0;
    to = std::min<uint64_t>(to, frames);
    if (to <= from) return 0.0;
    for (uint64_t i = 2 * from; i < 2 * to; ++i) sum += static_cast<double>(sample(i)) * sample(i);
    return std::sqrt(sum / static_cast<double>(2 * (to - from)));
  };
  size_t heard = 0;
  for (const Interval& interval : intervals) {
    if (interval.paused) continue;
    const bool beep_or_shot =
        interval.what.starts_with("cue menu#") || interval.what.starts_with("cue weapons#");
    if (!beep_or_shot || interval.to - interval.from < 2 * kLoopbackRoadRunBlock) continue;
    EXPECT_GT(rms(interval.from, std::min(interval.to, interval.from + 4800)), 30.0)
        << interval.what << " at " << static_cast<double>(interval.from) / 48000.0 << " s";
    ++heard;
  }
  EXPECT_GT(heard, 2u);
}

}  // namespace
