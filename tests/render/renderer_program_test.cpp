// The program's own run through the sample level with its device log: the
// renderer's frames as the device saw them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The log's frames: the lines under each "frame N" heading.
std::vector<std::vector<std::string>> Frames(const std::string& calls) {
  std::vector<std::vector<std::string>> frames;
  std::istringstream in(calls);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("frame ", 0) == 0) {
      frames.emplace_back();
    } else if (!frames.empty()) {
      frames.back().push_back(line);
    }
  }
  return frames;
}

bool Has(const std::vector<std::string>& lines, const std::string& start) {
  for (const std::string& line : lines)
    if (line.rfind(start, 0) == 0) return true;
  return false;
}

class RendererProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = std::filesystem::temp_directory_path() /
            ("renderer_program_" + std::to_string(std::random_device{}()));
    std::filesystem::remove_all(base_);
    std::filesystem::create_directories(base_);
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(base_, ec);
  }
  std::filesystem::path base_;
};

TEST_F(RendererProgramTest, ThreeHundredFramesOfTheSampleLevelClearBeginAndPresentFrameByFrame) {
  const std::string command = "cd '" + base_.string() + "' && XDG_DATA_HOME='" + (base_ / "data").string() +
                              "' XDG_CACHE_HOME='" + (base_ / "cache").string() +
                              "' SQUAD_TACTICS_SIGNATURE_KEY= '" GAME_TEST_PROGRAM
                              "' --data '" GAME_TEST_BINARY_DIR
                              "/data' --unpaced --frames 300 --launch-command outpost --device-log calls.txt"
                              " > run.log 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << ReadText(base_ / "run.log");
  const std::string calls = ReadText(base_ / "calls.txt");
  const std::vector<std::vector<std::string>> frames = Frames(calls);
  ASSERT_GT(frames.size(), 300u);

  // Every frame but the last ends with its one present.
  size_t presents = 0;
  for (size_t i = 0; i < frames.size(); ++i) {
    size_t here = 0;
    for (const std::string& line : frames[i]) here += line == "Present";
    presents += here;
    if (i + 1 < frames.size()) {
      ASSERT_EQ(here, 1u) << "frame " << i;
      EXPECT_EQ(frames[i].back(), "Present") << "frame " << i;
    }
  }

  // Start-up shows one black frame (frame 0). The frames after it: depth and
  // stencil cleared to 1.0 and 0, the colour cleared, and BeginFrame's seven
  // constants by load slot.
  EXPECT_TRUE(Has(frames[0], "Clear flags=0xF0 colour=0xFF000000 z=1 stencil=0"));
  size_t level_frames = 0;
  for (size_t i = 1; i < frames.size(); ++i) {
    const std::vector<std::string>& frame = frames[i];
    if (!Has(frame, "Clear flags=0x3 colour=0x0 z=1 stencil=0")) continue;
    ++level_frames;
    EXPECT_TRUE(Has(frame, "Clear flags=0xF0 "));
    for (const char* constant :
         {"SetVertexConstants slot=180 count=1 -1 0 1 2", "SetVertexConstants slot=167 count=1 1 0 0 1200",
          "SetVertexConstants slot=178 count=1 ", "SetVertexConstants slot=181 count=1 ",
          "SetVertexConstants slot=145 count=1 ", "SetVertexConstants slot=146 count=1 ",
          "SetVertexConstants slot=187 count=1 0 0 765.01001 255.009995"})
      EXPECT_TRUE(Has(frame, constant)) << "frame " << i << ": " << constant;
  }
  EXPECT_GE(level_frames, 290u);

  // The log at exit gives the frame counter: the presented frames.
  const std::string log = ReadText(base_ / "run.log");
  EXPECT_NE(log.find("renderer frame counter: " + std::to_string(presents) + " presented frames"),
            std::string::npos)
      << log;
  EXPECT_EQ(calls.find("\n! "), std::string::npos) << "the run broke a device rule";
}

}  // namespace
