// Level packages read through their copies on the utility drive.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/level/level_package.h"
#include "core/debug/log.h"
#include "level_package_fixture.h"

namespace {

class LevelPackageCacheTest : public LevelPackageTest {
 protected:
  void SetUp() override {
    LevelPackageTest::SetUp();
    SamplePackage sample;
    const std::vector<uint8_t> bytes = SampleWriter(&sample).Build(false);
    graphicsData_ = sample.graphicsData;
    graphicsBytes_ = sample.graphicsBytes;
    WritePackage("Chapters/aa_level.pak", bytes);
    WritePackage("Chapters/bb_other.pak", bytes);
    source_ = std::string(bytes.begin(), bytes.end());
  }
  void Load(const char* path) {
    ASSERT_TRUE(LoadLevelPackage(path)) << path;
    ReleaseLevelPackage();
  }
  bool GraphicsAreRight() const {
    return std::memcmp(GetGraphicsBlock() + graphicsData_, graphicsBytes_.data(), graphicsBytes_.size()) == 0;
  }
  // Makes the copy's last-write time the source's, so that it passes for current.
  void StampCopyCurrent() {
    std::filesystem::last_write_time(Host('Z', "aa_level.pak"),
                                     std::filesystem::last_write_time(Host('D', "Chapters/aa_level.pak")));
  }

  uint32_t graphicsData_ = 0;
  std::vector<uint8_t> graphicsBytes_;
  std::string source_;
};

}  // namespace

TEST_F(LevelPackageCacheTest, AReloadAfterTheCopyWasEvictedGivesTheRightGraphicsBytes) {
  Load("D:\\Chapters\\aa_level.pak");
  ASSERT_TRUE(ExistsHost('Z', "aa_level.pak"));
  std::filesystem::remove(Host('Z', "aa_level.pak"));  // evicted

  // The same package again: its graphics block is still resident and is not
  // read, so the copy written now lacks it and must not pass for current.
  Load("D:\\Chapters\\aa_level.pak");
  EXPECT_FALSE(ExistsHost('Z', "aa_level.pak"));

  Load("D:\\Chapters\\bb_other.pak");
  ASSERT_TRUE(LoadLevelPackage("D:\\Chapters\\aa_level.pak"));  // a fresh load, read from the source
  EXPECT_TRUE(GraphicsAreRight());
  ReleaseLevelPackage();
  Load("D:\\Chapters\\bb_other.pak");
  StampCopyCurrent();
  ASSERT_TRUE(LoadLevelPackage("D:\\Chapters\\aa_level.pak"));  // now from the whole copy
  EXPECT_TRUE(GraphicsAreRight());
  EXPECT_TRUE(ReadHost('Z', "aa_level.pak").substr(0, source_.size()) == source_);
}

TEST_F(LevelPackageCacheTest, ACopyThatFailsItsChecksIsDeletedAndThePackageReadAgain) {
  Load("D:\\Chapters\\aa_level.pak");
  Load("D:\\Chapters\\bb_other.pak");
  std::string copy = ReadHost('Z', "aa_level.pak");
  ASSERT_TRUE(copy.substr(0, source_.size()) == source_);
  copy[0x1A4 + 3] ^= 0x40;  // a damaged image size in a copy that looks current
  WriteHost('Z', "aa_level.pak", copy);
  StampCopyCurrent();

  std::vector<std::string> lines;
  SetLogSink([&lines](LogLevel, const char*, const std::string& text) { lines.push_back(text); });
  const bool loaded = LoadLevelPackage("D:\\Chapters\\aa_level.pak");
  SetLogSink(nullptr);
  ASSERT_TRUE(loaded);
  EXPECT_TRUE(GraphicsAreRight());
  bool named = false;
  for (const std::string& line : lines)
    named = named || line.find("cache copy Z:\\aa_level.pak") != std::string::npos;
  EXPECT_TRUE(named);
  EXPECT_TRUE(ReadHost('Z', "aa_level.pak").substr(0, source_.size()) == source_);  // made again
}

TEST_F(LevelPackageCacheTest, AFolderInPlaceOfTheCopyDoesNotBlockTheLevel) {
  std::filesystem::create_directories(Host('Z', "aa_level.pak/x"));
  for (int run = 0; run < 2; ++run) {
    ASSERT_TRUE(LoadLevelPackage("D:\\Chapters\\aa_level.pak")) << run;
    EXPECT_TRUE(GraphicsAreRight());
    ReleaseLevelPackage();
    Load("D:\\Chapters\\bb_other.pak");
  }
  EXPECT_TRUE(std::filesystem::is_regular_file(Host('Z', "aa_level.pak")));
}
