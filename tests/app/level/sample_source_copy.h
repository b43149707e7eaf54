#pragma once
// A copy of the sample data's sources with one file edited, for tests that
// build a data root of a broken or stripped level with the data tool's code.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "game_test_paths.h"

// Copies the checkout's data folder to `to` and replaces the first `from`
// in the file `file` (relative to it) with `replacement`. False, with a test
// failure, when `from` is not in the file.
inline bool CopySampleSourcesWithEdit(const std::filesystem::path& to, const std::filesystem::path& file,
                                      const std::string& from, const std::string& replacement) {
  namespace fs = std::filesystem;
  fs::copy(fs::path(GAME_TEST_SOURCE_DIR) / "data", to, fs::copy_options::recursive);
  const fs::path edited = to / file;
  std::string text;
  {
    std::ifstream in(edited, std::ios::binary);
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from << " in " << edited;
  if (at == std::string::npos) return false;
  text.replace(at, from.size(), replacement);
  std::ofstream(edited, std::ios::binary | std::ios::trunc) << text;
  return true;
}
