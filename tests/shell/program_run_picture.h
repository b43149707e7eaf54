#pragma once
// Runs the game program with the OpenGL backend offscreen and reads the
// screenshot it wrote at its last frame.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/graphics/gl/golden_image.h"
#include "platform/graphics/gl/software_gl.h"
#include "shell/program_run_support.h"

struct RunPicture {
  std::vector<uint32_t> pixels;
  uint32_t width = 0, height = 0;
  uint32_t At(uint32_t x, uint32_t y) const { return pixels[y * width + x]; }
};

namespace program_run_picture_detail {

// Runs `setup` in a folder of its own with "--video offscreen" and `extra`
// added to its arguments and reads `file` (below that folder) into
// `picture`, with the checks both runs below share.
inline bool RunAndRead(const std::string& name, ProgramRunSetup setup, const std::string& extra,
                       const std::string& file, ProgramRun* run, RunPicture* picture) {
  const std::filesystem::path home =
      std::filesystem::temp_directory_path() / (name + "_" + std::to_string(std::random_device{}()));
  setup.home = home;
  setup.arguments += (setup.arguments.empty() ? "" : " ") + std::string("--video offscreen") + extra;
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

}  // namespace program_run_picture_detail

// Runs `setup` in a folder of its own with "--video offscreen --screenshot
// FILE" added to its arguments and reads FILE into `picture`. False when the
// run had no offscreen OpenGL (a failure where the tests require it) or the
// picture is not a whole 640 x 480 one; a run that did not exit cleanly fails.
inline bool RunToPicture(const std::string& name, ProgramRunSetup setup, const std::string& file, ProgramRun* run,
                         RunPicture* picture) {
  return program_run_picture_detail::RunAndRead(name, std::move(setup), " --screenshot " + file, file, run, picture);
}

// The same with the picture a "Screen.Shot SHOT" console command took during
// the run (in the --screen-shots folder), for a frame that a screen drawn
// over the level shows (the last frame's screenshot does not show it).
inline bool RunToScreenShot(const std::string& name, ProgramRunSetup setup, const std::string& shot, ProgramRun* run,
                            RunPicture* picture) {
  setup.screen_shots = true;
  return program_run_picture_detail::RunAndRead(name, std::move(setup), "", "shots/" + shot + ".png", run, picture);
}
