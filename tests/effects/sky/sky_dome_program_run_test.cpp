// The sky's draws on the game program's own path: "outpost" builds its dome,
// planet and flat cloud layer from its "level.sky" and draws them every
// frame in that order, with the scattering constants in c37 to c47; on
// "range" the console's Sky.Storm turns its storm on and the storm's screen
// quad is drawn with the storm's programs; the outpost's grass card is drawn
// as the shell volume its "VoxelInfo" block shapes.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>

#include "game_test_paths.h"
#include "platform/graphics/shader_program_ids.h"
#include "shell/program_run_support.h"

namespace {

std::string ReadRunFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

size_t CountOf(const std::string& text, const std::string& needle) {
  size_t n = 0;
  for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
  return n;
}

std::string Hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", value);
  return text;
}

class SkyDomeProgramRunTest : public testing::Test {
 protected:
  void SetUp() override {
    home_ = std::filesystem::temp_directory_path() / ("sky_dome_run_" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(home_);
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(home_, ec);
  }
  std::filesystem::path home_;
};

TEST_F(SkyDomeProgramRunTest, TheOutpostDrawsItsDomePlanetAndCloudsEveryFrame) {
  ProgramRunSetup setup;
  setup.home = home_;
  setup.frames = 60;
  setup.launch_command = "outpost";
  setup.script_path = GAME_TEST_BINARY_DIR "/data/pad.txt";
  setup.consoles = {"40:Sky.Show"};
  setup.arguments = "--device-log calls.txt";
  const ProgramRun run = RunGame("sky_dome_run", setup);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  // DomeSize 8: 12 x 81 vertices, 72 x 64 indices, with the dome texture.
  EXPECT_NE(run.log.find("sky: dome of size 8: 972 vertices, 4608 indices, textured"), std::string::npos) << run.log;
  EXPECT_NE(run.log.find("sky: flat layer of "), std::string::npos) << run.log;
  EXPECT_NE(run.log.find("\tenable(0);"), std::string::npos) << "Sky.Show prints the storm's block";
  // Sky.Show prints every block of the file.
  for (const char* block : {"SkyInfo()", "SunInfo()", "PlanetInfo()", "FlatInfo()", "DomeInfo()", "ScatterInfo()",
                            "ParticleStormInfo()", "VoxelInfo()", "\tVoxel(\"grass_volume\")"})
    EXPECT_NE(run.log.find(block), std::string::npos) << block;
  const std::string calls = ReadRunFile(home_ / "calls.txt");
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.find("\n! "), std::string::npos) << "the run broke a device rule";
  // The programs went to the device.
  for (uint32_t program : {shader_program::kSkyDomeVertexProgram, shader_program::kPlanetVertexProgram,
                           shader_program::kFlatLayerVertexProgram})
    EXPECT_NE(calls.find("program=" + Hex(program)), std::string::npos) << Hex(program);
  // The dome drawn on many frames; the planet's 2880 indices and the flat
  // layer's (10 by 12 cells at this camera: 2880 as well) after it each time.
  const size_t domes = CountOf(calls, "DrawIndexedVertices type=5 count=4608\n");
  const size_t after = CountOf(calls, "DrawIndexedVertices type=5 count=2880\n");
  EXPECT_GE(domes, 20u);
  EXPECT_EQ(after, 2 * domes);
  EXPECT_NE(run.log.find("sky: flat layer of 525 vertices, 2880 indices"), std::string::npos) << run.log;
  const size_t dome_at = calls.rfind("DrawIndexedVertices type=5 count=4608\n");
  const size_t planet_at = calls.find("DrawIndexedVertices type=5 count=2880\n", dome_at);
  EXPECT_NE(planet_at, std::string::npos) << "the planet follows the dome";
  // The eleven scattering constants, c37 to c47.
  for (uint32_t reg = 37; reg <= 47; ++reg)
    EXPECT_NE(calls.find("SetVertexConstants slot=" + std::to_string(reg + 96) + " count=1"), std::string::npos)
        << reg;
}

TEST_F(SkyDomeProgramRunTest, TheOutpostsGrassCardIsDrawnAsAShellVolume) {
  ProgramRunSetup setup;
  setup.home = home_;
  setup.frames = 60;
  setup.launch_command = "outpost";
  setup.script_path = GAME_TEST_BINARY_DIR "/data/pad.txt";
  // Looking north at the card in the ground's north-east corner.
  setup.consoles = {"5:Camera.Fixed 60 2 80 0 0", "40:Sky.Show"};
  setup.arguments = "--device-log calls.txt";
  const ProgramRun run = RunGame("sky_shell_run", setup);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  // Eight shells and two fin positions: 4 x (8 + 4 x 2) vertices.
  EXPECT_NE(run.log.find("of \"grass_volume\": 8 shells, 2 fins, 64 vertices"), std::string::npos) << run.log;
  EXPECT_EQ(CountOf(run.log, "of \"grass_volume\": 8 shells"), 1u) << "built once";
  EXPECT_NE(run.log.find("\tVoxel(\"grass_volume\")"), std::string::npos) << "Sky.Show prints the volumes' block";
  EXPECT_EQ(run.log.find("stand-in: CVoxelEffect"), std::string::npos) << run.log;
  EXPECT_EQ(run.log.find("stand-in: ApplySettingsSlot"), std::string::npos) << run.log;
  const std::string calls = ReadRunFile(home_ / "calls.txt");
  ASSERT_FALSE(calls.empty());
  // The volume's 16 quads (96 indices) in place of the card's fan.
  EXPECT_GE(CountOf(calls, "count=96\n"), 3u);
  EXPECT_EQ(calls.find("\n! "), std::string::npos) << "the run broke a device rule";
}

TEST_F(SkyDomeProgramRunTest, TheConsoleBlowsRangesStormOverTheScreen) {
  ProgramRunSetup setup;
  setup.home = home_;
  setup.frames = 60;
  setup.launch_command = "range";
  setup.consoles = {"30:Sky.Storm on", "50:Sky.Show"};
  setup.arguments = "--device-log calls.txt";
  const ProgramRun run = RunGame("sky_storm_run", setup);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  EXPECT_NE(run.log.find("storm on"), std::string::npos) << run.log;
  // The range's own block: its colours as the file gave them.
  EXPECT_NE(run.log.find("\tcolor0(196, 150, 92, 255);"), std::string::npos) << run.log;
  EXPECT_NE(run.log.find("\tenable(1);"), std::string::npos) << run.log;
  const std::string calls = ReadRunFile(home_ / "calls.txt");
  EXPECT_NE(calls.find("program=" + Hex(shader_program::kStormVertexProgram)), std::string::npos);
  // Its screen quad: a fan of four pre-transformed vertices on the drawn
  // frames after the command.
  EXPECT_GE(CountOf(calls, "DrawVertices type=6 start=0 count=4\n"), 1u);
  EXPECT_EQ(calls.find("\n! "), std::string::npos) << "the run broke a device rule";
}

}  // namespace
