#pragma once
// The picture an offscreen program run wrote with --screenshot, read back,
// and the check that it is a drawn frame.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/graphics/gl/golden_image.h"
#include "platform/graphics/gl/software_gl.h"
#include "shell/program_run_support.h"

struct RunPicture {
  bool read = false;
  std::vector<uint32_t> pixels;
  uint32_t width = 0;
  uint32_t height = 0;
  std::string error;
};

inline RunPicture ReadRunPicture(const std::filesystem::path& file) {
  RunPicture picture;
  picture.read = platform::ReadPngFile(file.string(), &picture.pixels, &picture.width, &picture.height, &picture.error);
  return picture;
}

// Skips the test when the run had no offscreen OpenGL (fails where the
// software renderer is required); otherwise the picture is 640 wide and more
// than a quarter of its pixels differ from the first one. Call it last.
inline void ExpectDrawnRunPicture(const ProgramRun& run, const RunPicture& picture) {
  if (run.log.find("video: offscreen") == std::string::npos) {
    if (platform::SoftwareGlRequired()) FAIL() << "no offscreen OpenGL: " << run.log;
    GTEST_SKIP() << "no offscreen OpenGL here";
  }
  ASSERT_TRUE(picture.read) << picture.error;
  ASSERT_EQ(picture.width, 640u);
  size_t differing = 0;
  for (uint32_t p : picture.pixels) differing += (p & 0xFFFFFFu) != (picture.pixels[0] & 0xFFFFFFu);
  EXPECT_GT(differing, picture.pixels.size() / 4);
}
