// The game binary plays the sample level "outpost" with its audio rendered
// headless ("--audio loopback --audio-out FILE"): once the level has started
// (after its load and its intro movie) every second of the written WAV holds
// sound, and the log shows the level's emitters and music cues played.
//
// A pad sits in port 0 ("pad.txt"): without one a run with a start command
// stops at the "controller pulled" screen, whose pause stops the game clock,
// so no emitter restarts and the music, five game seconds in, never starts.
// (Without a pad script the keyboard, never pressed without a window, is that
// pad.)
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "core/text/crc_string.h"
#include "game_test_paths.h"

namespace {

constexpr size_t kRate = 48000;         // frames a second in the WAV
constexpr size_t kPerGameFrame = 1600;  // WAV frames a game frame

std::string LoopbackLevelRunReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The number after `key` on the first line holding it, or -1.
long NumberAfter(const std::string& log, const std::string& key) {
  const size_t at = log.find(key);
  if (at == std::string::npos) return -1;
  return std::strtol(log.c_str() + at + key.size(), nullptr, 10);
}

// The 16-bit stereo samples of a WAV file written by the program, as floats
// in [-1, 1], interleaved.
std::vector<float> WavSamples(const std::string& wav) {
  std::vector<float> samples;
  if (wav.size() < 44 || wav.compare(0, 4, "RIFF") != 0 || wav.compare(36, 4, "data") != 0) return samples;
  for (size_t at = 44; at + 1 < wav.size(); at += 2) {
    const auto v =
        static_cast<int16_t>(static_cast<uint8_t>(wav[at]) | static_cast<uint8_t>(wav[at + 1]) << 8);
    samples.push_back(static_cast<float>(v) / 32768.0f);
  }
  return samples;
}

// Root mean square over both channels of frames [from, to).
double Rms(const std::vector<float>& samples, size_t from, size_t to) {
  to = std::min(to, samples.size() / 2);
  if (to <= from) return 0.0;
  double sum = 0.0;
  for (size_t i = 2 * from; i < 2 * to; ++i) sum += double{samples[i]} * samples[i];
  return std::sqrt(sum / static_cast<double>(2 * (to - from)));
}

class LoopbackLevelRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = std::filesystem::temp_directory_path() /
            ("loopback_level_run_" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(base_);
    std::ofstream conf(base_ / "alsoft.conf");
    conf << "[general]\nchannels = stereo\nstereo-encoding = panpot\nhrtf = false\ndither = false\n"
            "resampler = linear\n";
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(base_, ec);
  }
  int Run(const std::string& arguments, std::string* log) {
    const std::string command = "cd '" + base_.string() + "' && XDG_DATA_HOME='" + (base_ / "data").string() +
                                "' XDG_CACHE_HOME='" + (base_ / "cache").string() + "' ALSOFT_CONF='" +
                                (base_ / "alsoft.conf").string() +
                                "' ALSOFT_LOGLEVEL=0 SQUAD_TACTICS_SIGNATURE_KEY= '" GAME_TEST_PROGRAM
                                "' --data '" GAME_TEST_BINARY_DIR "/data' --video null --unpaced --verbose " +
                                arguments + " > run.log 2>&1";
    const int status = std::system(command.c_str());
    *log = LoopbackLevelRunReadFile(base_ / "run.log");
    return status;
  }
  std::filesystem::path base_;
};

TEST_F(LoopbackLevelRunTest, TheOutpostIsHeardEverySecondAfterItStarts) {
  std::string log;
  ASSERT_EQ(Run("--audio loopback --audio-out run.wav --launch-command outpost --frames 700 --input-script "
                "'" GAME_TEST_BINARY_DIR "/data/pad.txt'",
                &log),
            0)
      << log;
  ASSERT_NE(log.find("intro movie over: the level starts"), std::string::npos) << log;
  EXPECT_EQ(log.find("controller 0 pulled"), std::string::npos) << "the level plays on with the pad";

  // The level's sound steps reached the engine: both emitters, the music's
  // two tracks and the birds the ambient emitter's restarts bring.
  for (const char* cue :
       {"ambient::wind_loop", "ambient::generator_hum", "music::outpost_act", "music::outpost_amb"}) {
    char line[32];
    std::snprintf(line, sizeof line, "cue %08X played", CrcString(0, cue));
    EXPECT_NE(log.find(line), std::string::npos) << cue << " (\"" << line << "\") was not played";
  }
  EXPECT_NE(log.find("music music::outpost"), std::string::npos) << log;

  // The level runs from the frame the game state is entered plus its intro
  // movie's frames, to the frame the front end comes back (or the end).
  const size_t game_line = log.find("state Game entered");
  ASSERT_NE(game_line, std::string::npos) << log;
  const long game_frame = NumberAfter(log.substr(log.rfind("app: frame ", game_line)), "app: frame ");
  const long movie_frames = NumberAfter(log, "OutpostIntro.vid done at frame ");
  ASSERT_GT(game_frame, 0) << log;
  ASSERT_GT(movie_frames, 0) << log;
  const std::vector<float> samples = WavSamples(LoopbackLevelRunReadFile(base_ / "run.wav"));
  const size_t frames = samples.size() / 2;
  const size_t start = static_cast<size_t>(game_frame + movie_frames) * kPerGameFrame;
  // Well over twenty seconds of level: the music comes in five game seconds in.
  ASSERT_GT(frames, start + 20 * kRate) << "the WAV holds " << frames << " frames";

  // Over the whole level the sound is well above silence, and no second
  // of it is silent (a silent mix measures about 0.00002).
  EXPECT_GT(Rms(samples, start, frames), 0.02);
  for (size_t at = start; at + kRate <= frames; at += kRate)
    EXPECT_GT(Rms(samples, at, at + kRate), 0.001)
        << "silent second at " << static_cast<double>(at - start) / kRate << " s after the level's start";
  // The level's music is heard from its start on.
  const size_t music = start + 6 * kRate;
  EXPECT_GT(Rms(samples, music, frames), 0.05);
}

// Without a pad (the script's pad is pulled at once) the same start stops at
// the "controller pulled" screen: its pause holds the game's categories in
// the engine and stops the game clock, so the level's music never starts.
// This is the console's behaviour, not a fault of the sound path; the test
// above needs its pad for that reason.
TEST_F(LoopbackLevelRunTest, WithoutAPadTheControllerPulledPauseHoldsTheLevel) {
  std::string log;
  {
    std::ofstream script(base_ / "pulled.txt");
    script << "1 0 insert\n2 0 remove\n";
  }
  ASSERT_EQ(Run("--audio record --audio-log calls.txt --launch-command outpost --frames 150 "
                "--input-script pulled.txt",
                &log),
            0)
      << log;
  ASSERT_NE(log.find("intro movie over: the level starts"), std::string::npos) << log;
  EXPECT_NE(log.find("controller 0 pulled"), std::string::npos) << log;
  const long clock_ms = NumberAfter(log, "game clock ");
  EXPECT_GE(clock_ms, 0) << log;
  EXPECT_LT(clock_ms, 1000) << "the game clock stopped at the pause";
  // The intro movie's pause is let go, then the controller's pause holds
  // the game's categories again.
  const std::string calls = LoopbackLevelRunReadFile(base_ / "calls.txt");
  const size_t resumed = calls.find("ResumeCategory 0\n");
  ASSERT_NE(resumed, std::string::npos) << calls.substr(0, 4000);
  EXPECT_NE(calls.find("PauseCategory 2\nPauseCategory 0\n", resumed), std::string::npos);
  char music[32];
  std::snprintf(music, sizeof music, "cue %08X played", CrcString(0, "music::outpost_act"));
  EXPECT_EQ(log.find(music), std::string::npos) << "no music while the game is held";
}

}  // namespace
