// The program run with its audio rendered headless: "--audio loopback
// --audio-out FILE" writes what was heard on the road from start-up into
// "outpost", a burst, and back, as a WAV file; two runs give the same bytes;
// a path that cannot be written, --audio-out without the loopback, or an
// output device asked for that does not open, ends the program with an error.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include "game_test_paths.h"

namespace {

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class AudioOutputRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = std::filesystem::temp_directory_path() / ("audio_output_run_" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(base_);
    std::ofstream conf(base_ / "alsoft.conf");
    conf << "[general]\nchannels = stereo\nstereo-encoding = panpot\nhrtf = false\ndither = false\n"
            "resampler = linear\n";
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(base_, ec);
  }
  // Each run starts from the same state: no cached packages (a first run
  // copies them to the cache, showing the loading screen meanwhile, which
  // moves the clock the level starts on) and no saved profile.
  void ForgetCacheAndSaves() {
    std::error_code ec;
    std::filesystem::remove_all(base_ / "cache", ec);
    std::filesystem::remove_all(base_ / "data", ec);
  }
  int Run(const std::string& arguments, const std::string& log, const std::string& environment = "") {
    const std::string command = "cd '" + base_.string() + "' && " + environment + " XDG_DATA_HOME='" + (base_ / "data").string() +
                                "' XDG_CACHE_HOME='" + (base_ / "cache").string() + "' ALSOFT_CONF='" +
                                (base_ / "alsoft.conf").string() +
                                "' ALSOFT_LOGLEVEL=0 SQUAD_TACTICS_SIGNATURE_KEY= '" GAME_TEST_PROGRAM
                                "' --data '" GAME_TEST_BINARY_DIR "/data' --video null --unpaced --verbose " +
                                arguments + " > " + log + " 2>&1";
    return std::system(command.c_str());
  }
  std::filesystem::path base_;
};

TEST_F(AudioOutputRunTest, TheRoadIntoTheOutpostAndBackIsHeardTheSameEveryRun) {
  const std::string road =
      "--frames 90 --launch-command outpost --input-script '" GAME_TEST_BINARY_DIR
      "/data/pad.txt' --console '40:Weapon.Fire M4 12 1 12 12 1 6' --audio loopback";
  ForgetCacheAndSaves();
  ASSERT_EQ(Run(road + " --audio-out one.wav", "one.log"), 0) << ReadFile(base_ / "one.log");
  ForgetCacheAndSaves();
  ASSERT_EQ(Run(road + " --audio-out two.wav", "two.log"), 0) << ReadFile(base_ / "two.log");
  const std::string log = ReadFile(base_ / "one.log");
  EXPECT_NE(log.find("audio: loopback"), std::string::npos) << log;
  EXPECT_NE(log.find("audio written to one.wav"), std::string::npos) << log;
  const std::string one = ReadFile(base_ / "one.wav");
  const std::string two = ReadFile(base_ / "two.wav");
  ASSERT_GT(one.size(), 44u);
  EXPECT_EQ(one.compare(0, 4, "RIFF"), 0);
  EXPECT_EQ(one.compare(8, 8, "WAVEfmt "), 0);
  // 16-bit stereo: the data size in the header is what follows it.
  const auto data_size = static_cast<uint32_t>(static_cast<uint8_t>(one[40]) | static_cast<uint8_t>(one[41]) << 8 |
                                               static_cast<uint8_t>(one[42]) << 16 |
                                               static_cast<uint32_t>(static_cast<uint8_t>(one[43])) << 24);
  EXPECT_EQ(data_size, one.size() - 44);
  EXPECT_EQ(data_size % 4, 0u);
  EXPECT_TRUE(one == two) << "two runs render the same bytes";
  // Sound is heard on the road: the loudest 10 ms block is well above silence.
  double peak = 0.0;
  const size_t samples = (one.size() - 44) / 2;
  for (size_t at = 0; at + 960 <= samples; at += 960) {
    double sum = 0.0;
    for (size_t i = at; i < at + 960; ++i) {
      const auto v = static_cast<int16_t>(static_cast<uint8_t>(one[44 + 2 * i]) |
                                          static_cast<uint8_t>(one[45 + 2 * i]) << 8);
      sum += static_cast<double>(v) * v;
    }
    peak = std::max(peak, std::sqrt(sum / 960.0));
  }
  EXPECT_GT(peak, 300.0) << log;
}

TEST_F(AudioOutputRunTest, AnUnwritableOutputOrAnOutputWithoutTheLoopbackIsAnError) {
  EXPECT_NE(Run("--frames 2 --audio loopback --audio-out '" + (base_ / "no" / "such" / "x.wav").string() + "'",
                "bad.log"),
            0);
  EXPECT_NE(ReadFile(base_ / "bad.log").find("cannot be written"), std::string::npos) << ReadFile(base_ / "bad.log");
  EXPECT_NE(Run("--frames 2 --audio record --audio-out x.wav", "record.log"), 0);
  EXPECT_NE(ReadFile(base_ / "record.log").find("--audio-out needs --audio loopback"), std::string::npos);
  EXPECT_NE(Run("--frames 2 --audio speakers", "name.log"), 0);
  // The output device asked for by name with no device to open: an error
  // naming what is missing; without the option the recorder stands in.
  EXPECT_NE(Run("--frames 2 --audio openal", "device.log", "ALSOFT_DRIVERS=nosuchdriver"), 0);
  EXPECT_NE(ReadFile(base_ / "device.log").find("no audio output device opens"), std::string::npos)
      << ReadFile(base_ / "device.log");
}

}  // namespace
