// The game binary's own runs with the sound on the sample data: under the
// silent engine ("--audio null") the banks load, the emitters start and a
// burst's shot plays as with the recorder; the start-up's logo movies hand
// their sound to a stream voice of the recording engine in the movie
// category, frame after frame, and let it go when they end.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>

#include "core/text/crc_string.h"
#include "game_test_paths.h"

namespace {

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class SoundProgramRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = std::filesystem::temp_directory_path() / ("sound_run_" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(home_);
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(home_, ec);
  }
  // Runs the game in the scratch folder; its exit status, the log in `log`.
  int Run(const std::string& arguments, std::string* log) {
    const std::string command = "cd '" + home_.string() + "' && XDG_DATA_HOME='" + (home_ / "data").string() +
                                "' XDG_CACHE_HOME='" + (home_ / "cache").string() +
                                "' SQUAD_TACTICS_SIGNATURE_KEY= '" GAME_TEST_PROGRAM "' --data '" GAME_TEST_BINARY_DIR
                                "/data' --video null --unpaced --verbose " +
                                arguments + " > run.log 2>&1";
    const int status = std::system(command.c_str());
    *log = ReadFile(home_ / "run.log");
    return status;
  }
  std::filesystem::path home_;
};

TEST_F(SoundProgramRunTest, TheSilentEngineRunsTheLevelLikeTheRecorder) {
  std::string log;
  // A pad sits in the port the start command chose, so the level plays on.
  ASSERT_EQ(Run("--audio null --frames 90 --launch-command outpost --input-script '" GAME_TEST_BINARY_DIR
                "/data/pad.txt' --console '40:Weapon.Fire M4 12 1 12 12 1 6'",
                &log),
            0)
      << log;
  char shot[32];
  std::snprintf(shot, sizeof shot, "cue %08X played", CrcString(0, "weapons::wpn_m4_sshot"));
  for (const char* line : {"audio: null", "sound bank menu of Shell: ", "(bank E8FDC531): 9 cues",
                           "sound bank weapons of outpost: ", "(bank C63FFCD6): 16 cues",
                           "sound bank ambient of outpost: ", "): 8 cues", "sound map level.smp: 3 cells",
                           "positional emitter", static_cast<const char*>(shot)})
    EXPECT_NE(log.find(line), std::string::npos) << "no \"" << line << "\" in:\n" << log;
  // No bank, voice or cue of the sound system was refused.
  for (const char* line : {"[warning] audio", "[error] audio"})
    EXPECT_EQ(log.find(line), std::string::npos) << "\"" << line << "\" in:\n" << log;
}

TEST_F(SoundProgramRunTest, TheLogoMoviesSoundGoesToAStreamVoiceInTheMovieCategory) {
  std::string log;
  ASSERT_EQ(Run("--frames 60 --audio record --audio-log calls.txt --input-script '" GAME_TEST_BINARY_DIR
                "/data/movies.txt'",
                &log),
            0)
      << log;
  EXPECT_NE(log.find("movie NUR.vid done at frame 6"), std::string::npos) << log;
  // Each logo gets its own voice at the movies' 22,050 frames a second.
  std::istringstream calls(ReadFile(home_ / "calls.txt"));
  std::string line;
  int voices = 0, released = 0;
  unsigned voice = 0;
  uint64_t first_movie_frames = 0;
  while (std::getline(calls, line)) {
    unsigned id = 0, frames = 0;
    if (std::sscanf(line.c_str(), "CreateStreamVoice 22050 4 -> %u", &id) == 1 && id != 0) {
      ++voices;
      if (voice == 0) voice = id;
    } else if (std::sscanf(line.c_str(), "QueueStreamVoice %u %u", &id, &frames) == 2 && id == voice &&
               line.find("refused") == std::string::npos) {
      first_movie_frames += frames;
    } else if (std::sscanf(line.c_str(), "ReleaseStreamVoice %u", &id) == 1) {
      ++released;
    }
  }
  EXPECT_EQ(voices, 2) << ReadFile(home_ / "calls.txt");
  EXPECT_EQ(released, voices);
  // The publisher's logo: six frames, at least its first five frames' sound.
  EXPECT_GE(first_movie_frames, 5u * 735u);
  EXPECT_LE(first_movie_frames, 6u * 735u);
}

}  // namespace
