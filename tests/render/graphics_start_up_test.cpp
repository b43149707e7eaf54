// The graphics device and the shader manager on the program's own path:
// start-up creates the device and fills the shader tables, the sample level
// draws through the device without a fault, and the program writes the
// device's calls with --device-log.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/level/level_package.h"
#include "foundation/level/package_format.h"
#include "app/level/sample_level_driver.h"
#include "app/level/texture_pack.h"
#include "core/debug/log.h"
#include "core/memory/mem_alloc.h"
#include "platform/graphics/texel_decode.h"
#include "platform/graphics/texture_header.h"
#include "render/level_render.h"
#include "render/renderer.h"
#include "render/shader_manager.h"
#include "game_test_paths.h"

namespace {

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

size_t Count(const std::string& text, const std::string& needle) {
  size_t n = 0;
  for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
  return n;
}

class GraphicsStartUpTest : public SampleLevelDriverTest {
 protected:
  void SetUp() override {
    SampleLevelDriverTest::SetUp();
    // Start-up makes a renderer of its own, as the program does.
    previous_renderer_ = SetRenderer(nullptr);
    device_.SetRecordCalls(true);
  }
  void TearDown() override {
    if (CRenderer* made = GetRenderer()) {
      made->~CRenderer();
      MemFree(made);
    }
    SetRenderer(previous_renderer_);
    SampleLevelDriverTest::TearDown();
  }
  bool Called(platform::DeviceOp op) const {
    for (const platform::DeviceCall& call : device_.Calls())
      if (call.op == op) return true;
    return false;
  }
  CRenderer* previous_renderer_ = nullptr;
};

TEST_F(GraphicsStartUpTest, StartUpCreatesTheDeviceAndTheShadersAndALevelDrawsWithoutAFault) {
  StartUp();
  CRenderer* renderer = GetRenderer();
  ASSERT_NE(renderer, nullptr);
  ASSERT_FALSE(device_.Calls().empty());
  EXPECT_EQ(device_.Calls()[0].op, platform::DeviceOp::kCreate);
  EXPECT_EQ(device_.Calls()[0].args[3], platform::device_format::kD24S8);
  EXPECT_EQ(device_.Params().interval, platform::kPresentIntervalTwoImmediate);
  EXPECT_TRUE(Called(platform::DeviceOp::kSetViewport));
  EXPECT_TRUE(Called(platform::DeviceOp::kSetGammaRamp));

  CShaderManager& shaders = CShaderManager::Get();
  ASSERT_TRUE(shaders.Initialised());
  EXPECT_EQ(shaders.VertexProgramCount(), 446);
  EXPECT_EQ(shaders.ListCount(0), 886);
  // The on-demand pairs and the preset material kind's two shaders (custom
  // materials made by other tests of the run may add more).
  for (auto [vertex, pixel] : {std::pair{6, 14}, std::pair{9, 15}, std::pair{4, 1}, std::pair{5, 2}})
    EXPECT_NE(shaders.FindShader(vertex, pixel), nullptr) << vertex << " " << pixel;
  EXPECT_GE(shaders.ListCount(6), 4);
  ASSERT_NE(renderer->PassShader(1), nullptr);
  EXPECT_EQ(renderer->PassShader(1)->vertex_slot, 0);
  EXPECT_EQ(renderer->PassShader(1)->pixel_slot, 0);
  ASSERT_NE(renderer->SetUpShader(2), nullptr);
  EXPECT_EQ(renderer->SetUpShader(2)->vertex_slot, 485);
  for (int i = 0; i < 4; ++i) EXPECT_NE(renderer->PassShader(i), nullptr) << i;

  // The level runs and hands back; shaders made on demand outlive the heap
  // reset of each change of state. Every texture header of the sample
  // packages decodes.
  std::vector<std::string> refused;
  // (The outpost's short weapon chunk is refused on purpose by the world.)
  SetLogSink([&](LogLevel, const char* category, const std::string& text) {
    if (text.find("refused") != std::string::npos && std::string(category) != "world") refused.push_back(text);
  });
  const uint32_t presents = device_.PresentCount();
  EnterGame("outpost");
  for (int i = 0; i < 40; ++i) Frame(33);
  // The level's ambient and sun lights reached every shader's constants.
  const LevelGlobalLights& level_lights = CLevelRender::Get().global_lights;
  ASSERT_TRUE(level_lights.ambient);
  ASSERT_TRUE(level_lights.sun);
  const PixelDefinition* lit = shaders.FindShaderByFlags(0x00200010u)->pixel_definition;
  EXPECT_EQ(lit->words[PixelDefinition::kStageConstant0], PackShaderColour(level_lights.ambient_colour));
  EXPECT_EQ(lit->words[PixelDefinition::kStageConstant0 + 1], PackShaderColour(level_lights.sun_colour));
  EXPECT_EQ(renderer->AmbientColour()[3], 0.0f);
  ReturnToShell();
  for (int i = 0; i < 5; ++i) Frame(33);
  SetLogSink(nullptr);
  EXPECT_TRUE(refused.empty()) << refused[0];
  EXPECT_GE(device_.PresentCount(), presents + 40);
  const CShader* m1 = shaders.FindShader(6, 14);
  ASSERT_NE(m1, nullptr);
  EXPECT_EQ(m1->flags, 0x60000000u);
  EXPECT_NE(m1->vertex_entry->program_id, 0u);
  // The ambient colour reaches every routed definition.
  const float ambient[4] = {0.5f, 0.25f, 1.0f, 0.0f};
  renderer->SetAmbientColour(ambient);
  EXPECT_EQ(shaders.FindShaderByFlags(0x00200010u)->pixel_definition->words[PixelDefinition::kStageConstant0],
            0x007F3FFFu);
  const float sun[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  const float down[3] = {0.0f, 0.0f, -1.0f};
  renderer->SetSunLight(sun, down);
  EXPECT_EQ(
      shaders.FindShaderByFlags(0x00200010u)->pixel_definition->words[PixelDefinition::kStageConstant1 + 1],
      0x007F7FFFu);
  renderer->SetAmbientColour(CRenderer::kDefaultAmbientColour);
  Quit();
  EXPECT_EQ(device_.ViolationCount(), 0u) << device_.Violations()[0].text;
}

using SampleTextureDecodeTest = SampleLevelDriverTest;

TEST_F(SampleTextureDecodeTest, TheRangesSwizzledTextureDecodesFromItsPackage) {
  StartUp();
  EnterGame("Chapters\\range.pak");
  const LevelPackageState& package = GetLevelPackageState();
  const int32_t count = package.header.SectionCount(package_section::kTextures);
  // The target, the sand, the default texture and the soldiers' body cloth;
  // the muzzle flashes' spark, the strikes' rubble and grit and the decal
  // atlas (the range's shots drawn); then 128 more: the HUD's, the focus
  // image, the soldiers' two atlases, the blob shadow, the HUD panels'
  // plain white, the score screens' nine medal and feat pictures, the sky
  // dome's gradient and the replay controls' three indicators.
  ASSERT_EQ(count, 137);
  const uint8_t* headers = package.image.At(package.header.SectionOffset(package_section::kTextures),
                                            uint64_t{platform::kTextureHeaderSize} * 2);
  ASSERT_NE(headers, nullptr);
  // The list's order: the target (swizzled), then the sand (linear).
  const platform::TextureHeader target = platform::ReadTextureHeader(headers);
  const platform::TextureHeader sand = platform::ReadTextureHeader(headers + platform::kTextureHeaderSize);
  EXPECT_EQ(target.common, kTextureFilled);
  platform::TextureDesc desc;
  std::string error;
  ASSERT_TRUE(platform::DecodeTextureHeaderFor(target, package.graphicsSize - target.data, &desc, &error))
      << error;
  EXPECT_EQ(desc.format, platform::device_format::kA8R8G8B8);
  EXPECT_EQ(desc.width, 64u);
  std::vector<uint32_t> texels;
  ASSERT_TRUE(platform::DecodeTextureLevel(desc, 0, 0, package.graphicsBlock + target.data,
                                           package.graphicsSize - target.data, nullptr, &texels, &error))
      << error;
  EXPECT_EQ(texels[0], 0xFFECE8DCu);            // the top of the gradient
  EXPECT_EQ(texels[5 * 64 + 40], 0xFFC83C32u);  // a cell of the checker
  platform::TextureDesc linear;
  ASSERT_TRUE(platform::DecodeTextureHeaderFor(sand, package.graphicsSize - sand.data, &linear, &error))
      << error;
  EXPECT_EQ(linear.format, platform::device_format::kLinearA8R8G8B8);
  Quit();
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

class DeviceLogRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ =
        std::filesystem::temp_directory_path() / ("device_log_run_" + std::to_string(std::random_device{}()));
    std::filesystem::remove_all(base_);
    std::filesystem::create_directories(base_);
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(base_, ec);
  }
  // Runs the program in the sample level for `frames` frames, its device
  // calls written to calls.txt and its log to run.log; the exit status.
  int RunSampleLevel(int frames) {
    const std::string command = "cd '" + base_.string() + "' && XDG_DATA_HOME='" + (base_ / "data").string() +
                                "' XDG_CACHE_HOME='" + (base_ / "cache").string() +
                                "' SQUAD_TACTICS_SIGNATURE_KEY= '" GAME_TEST_PROGRAM
                                "' --data '" GAME_TEST_BINARY_DIR "/data' --unpaced --frames " +
                                std::to_string(frames) +
                                " --launch-command outpost --input-script '" GAME_TEST_BINARY_DIR
                                "/data/pad.txt' --device-log calls.txt > run.log 2>&1";
    return std::system(command.c_str());
  }
  std::filesystem::path base_;
};

TEST_F(DeviceLogRunTest, TheProgramLogsTheDeviceAndWritesItsCallsFrameByFrame) {
  ASSERT_EQ(RunSampleLevel(60), 0) << ReadFile(base_ / "run.log");
  const std::string log = ReadFile(base_ / "run.log");
  EXPECT_NE(log.find("graphics device: headless, 640 x 480, back buffer A8R8G8B8 (0x06), depth D24S8 (0x2A)"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("446 vertex programs, 120 pixel definitions, 1144 shaders (886/107/26/117/5/3)"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("device calls written to calls.txt"), std::string::npos) << log;

  const std::string calls = ReadFile(base_ / "calls.txt");
  ASSERT_EQ(calls.rfind("frame 0\nCreate width=640 height=480 back_format=0x6 depth_format=0x2A", 0), 0u)
      << calls.substr(0, 200);
  EXPECT_NE(calls.find("SetViewport x=0 y=0 width=640 height=480 min_z=0 max_z=1\n"), std::string::npos);
  EXPECT_NE(calls.find("Clear flags=0xF0 colour=0xFF000000 z=1 stencil=0\n"), std::string::npos);
  // Each shown frame ends with its present and the next one starts with
  // its own heading. The start-up's two presents and nearly every one of the
  // 60 frames are shown (entering the level leaves the presentation interval
  // as start-up set it, so it presents nothing of its own).
  const size_t presents = Count(calls, "\nPresent\n");
  EXPECT_GE(presents, 55u);
  EXPECT_GE(Count(calls, "\nPresent\nframe "), presents - 1);
  EXPECT_NE(calls.find("\nframe 55\n"), std::string::npos);
  EXPECT_EQ(calls.find("\nReset "), std::string::npos) << "the interval was reset";
  EXPECT_EQ(calls.find("\n! "), std::string::npos) << "the run broke a device rule";
}

TEST_F(DeviceLogRunTest, AnUnwritableDeviceLogStopsTheProgram) {
  const std::string command = "cd '" + base_.string() + "' && XDG_DATA_HOME='" + (base_ / "data").string() +
                              "' XDG_CACHE_HOME='" + (base_ / "cache").string() +
                              "' '" GAME_TEST_PROGRAM "' --data '" GAME_TEST_BINARY_DIR
                              "/data' --unpaced --frames 2"
                              " --device-log no/such/folder/calls.txt > run.log 2>&1";
  EXPECT_NE(std::system(command.c_str()), 0);
  EXPECT_NE(ReadFile(base_ / "run.log").find("device log 'no/such/folder/calls.txt' cannot be written"),
            std::string::npos);
}

TEST_F(DeviceLogRunTest, ThreeHundredFramesOfTheSampleLevelClearBeginAndPresentFrameByFrame) {
  ASSERT_EQ(RunSampleLevel(300), 0) << ReadFile(base_ / "run.log");
  const std::string calls = ReadFile(base_ / "calls.txt");
  const std::vector<std::vector<std::string>> frames = Frames(calls);
  ASSERT_GT(frames.size(), 290u);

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
  // All but a few: the front end's frames before the level, the level's
  // intro movie and the return to the front end at the frame limit.
  EXPECT_GE(level_frames, 280u);

  // The log at exit gives the frame counter: the presented frames.
  const std::string log = ReadFile(base_ / "run.log");
  EXPECT_NE(log.find("renderer frame counter: " + std::to_string(presents) + " presented frames"),
            std::string::npos)
      << log;
  EXPECT_EQ(calls.find("\n! "), std::string::npos) << "the run broke a device rule";
}

}  // namespace
