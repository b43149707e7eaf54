// An animation set in a level package (section 25) whose image is damaged:
// one track's stream is corrupt and the image is cut short inside another.
// The package loads, the set registers, both tracks are named missing when
// they are wanted, and the track left whole plays from the page cache.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/level/level_package_fixture.h"
#include "app/level/package_contents.h"
#include "characters/animation/anim_page_cache.h"
#include "characters/animation/anim_set_list.h"
#include "characters/animation/anim_store.h"
#include "characters/anim_test_sets.h"
#include "core/debug/log.h"
#include "app/level/level_language_files.h"
#include "core/text/crc_string.h"
#include "render/renderer.h"

namespace {

class AnimSetPackageTest : public LevelPackageTest {
 protected:
  void SetUp() override {
    LevelPackageTest::SetUp();
    previous_ = SetRenderer(&renderer_);
    SetLogSink([this](LogLevel level, const char* category, const std::string& text) {
      if (level == LogLevel::Warning && std::string(category) == "anim") warnings_.push_back(text);
    });
  }
  void TearDown() override {
    SetLogSink(nullptr);
    ShutdownLevelPackage();
    CAnimPageCache::Get().Shutdown();
    SetRenderer(previous_);
    LevelPackageTest::TearDown();
  }
  bool Warned(const std::string& part) const {
    for (const std::string& w : warnings_)
      if (w.find(part) != std::string::npos) return true;
    return false;
  }
  std::string Warnings() const {
    std::string all;
    for (const std::string& w : warnings_) all += w + "\n";
    return all;
  }

  CConsoleRenderer renderer_;
  CRenderer* previous_ = nullptr;
  std::vector<std::string> warnings_;
};

TEST_F(AnimSetPackageTest, ACorruptStreamAndATruncatedTrackAreNamedAndTheRestPlays) {
  std::vector<uint8_t> image;
  std::string error;
  ASSERT_TRUE(BuildSampleAnimSetImage(MakeTestSet("damaged"), &image, &error)) << error;
  // Tracks in clip order: still, swing, walk. The swing's stream is spoilt
  // past its zlib header; the walk, the last, is cut: its packed bytes would
  // run 1 MB on, past the end of the package.
  const size_t tables = 16 + 32 * 3 + 44 * 3;
  uint32_t packed0 = 0, packed1 = 0;
  std::memcpy(&packed0, &image[16 + 32 * 3 + 28], 4);
  std::memcpy(&packed1, &image[16 + 32 * 3 + 44 + 28], 4);
  for (uint32_t i = 2; i < packed1; ++i) image[tables + packed0 + i] ^= 0x5A;
  const uint32_t cut = 1u << 20;
  std::memcpy(&image[16 + 32 * 3 + 88 + 28], &cut, 4);

  SamplePackage sample;
  LevelPackageWriter w = SampleWriter(&sample);
  const uint32_t record = w.AddSection(package_section::kAnimSets, 1);
  const uint32_t blob = w.Allocate(static_cast<uint32_t>(image.size()), 4);
  w.PutBytes(blob, image.data(), image.size());
  w.PutU32(record, CrcStringConst("damaged"));
  w.PutPointer(record + 0x14, blob);
  WritePackage("level.pak", w.Build(true));
  ASSERT_TRUE(LoadLevelPackage("D:\\level.pak"));
  LoadLevelLanguageFiles();

  // The set is listed; the cut track is named at load.
  ASSERT_EQ(AnimSetCount(), 1);
  const AnimSet* set = FindAnimSet(CrcStringConst("damaged"));
  ASSERT_NE(set, nullptr);
  char walk[16], swing[16];
  std::snprintf(walk, sizeof walk, "0x%08X", CrcStringConst("walk"));
  std::snprintf(swing, sizeof swing, "0x%08X", CrcStringConst("swing"));
  EXPECT_TRUE(Warned(std::string("track ") + walk + ": its packed bytes run past the image")) << Warnings();
  EXPECT_EQ(AnimSet::FindTrack(set, CrcStringConst("walk")), nullptr);
  // The corrupt stream is found when the track is first wanted.
  TrackRt* spoilt = AnimSet::FindTrack(set, CrcStringConst("swing"));
  ASSERT_NE(spoilt, nullptr);
  CAnimPageCache::Get().MapBlock(spoilt);
  EXPECT_EQ(spoilt->resident, nullptr);
  EXPECT_TRUE(Warned(std::string("track ") + swing + ": ")) << Warnings();
  EXPECT_TRUE(Warned("zlib stream failed or came out short")) << Warnings();
  EXPECT_EQ(AnimSet::FindTrack(set, CrcStringConst("swing")), nullptr);
  // Every warning names the set (by its hash: no name of the program's).
  char set_name[32];
  std::snprintf(set_name, sizeof set_name, "animation set 0x%08X", CrcStringConst("damaged"));
  for (const std::string& line : warnings_) EXPECT_NE(line.find(set_name), std::string::npos) << line;
  // The still clip plays: mapped into the cache and sampled at its rest.
  TrackRt* still = AnimSet::FindTrack(set, CrcStringConst("still"));
  ASSERT_NE(still, nullptr);
  CAnimPageCache::Get().MapBlock(still);
  EXPECT_NE(still->resident, nullptr);
  EXPECT_FALSE(still->missing);
}

}  // namespace
