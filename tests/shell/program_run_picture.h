#pragma once
// Runs the game program with the OpenGL backend offscreen and reads the
// screenshot it wrote at its last frame.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "platform/graphics/gl/golden_image.h"
#include "platform/graphics/gl/software_gl.h"
#include "shell/program_run_support.h"

struct RunPicture {
  std::vector<uint32_t> pixels;
  uint32_t width = 0, height = 0;
  uint32_t At(uint32_t x, uint32_t y) const { return pixels[y * width + x]; }
};

// Runs `setup` in a folder of its own with "--video offscreen --screenshot
// FILE" added to its arguments and reads FILE into `picture`. False when the
// run had no offscreen OpenGL (a failure where the tests require it) or the
// picture is not a whole 640 x 480 one; a run that did not exit cleanly fails.
inline bool RunToPicture(const std::string& name, ProgramRunSetup setup, const std::string& file, ProgramRun* run,
                         RunPicture* picture) {
  const std::filesystem::path home =
      std::filesystem::temp_directory_path() / (name + "_" + std::to_string(std::random_device{}()));
  setup.home = home;
  setup.arguments += (setup.arguments.empty() ? "" : " ") + std::string("--video offscreen --screenshot ") + file;
  *run = RunGame(name, setup);
  std::string error;
  const bool read =
      platform::ReadPngFile((home / file).string(), &picture->pixels, &picture->width, &picture->height, &error);
  std::error_code ec;
  std::filesystem::remove_all(home, ec);
  EXPECT_TRUE(run->exited_cleanly) << run->log;
  if (run->log.find("video: offscreen") == std::string::npos) {
    if (platform::SoftwareGlRequired()) ADD_FAILURE() << "no offscreen OpenGL: " << run->log;
    return false;
  }
  EXPECT_TRUE(read) << error;
  EXPECT_EQ(picture->width, 640u);
  EXPECT_EQ(picture->height, 480u);
  return read && picture->width == 640u && picture->height == 480u;
}
