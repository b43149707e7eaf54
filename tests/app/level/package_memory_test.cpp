// The program's own path on the sample data: the memory the level's package
// was loaded into is kept when the front end comes back, and the level's next
// load uses it again and finds everything it found the first time.
#include <gtest/gtest.h>

#include "app/level/level_package.h"
#include "app/level/level_start.h"
#include "core/text/crc_string.h"
#include "sample_level_driver.h"

namespace {

using PackageMemoryTest = SampleLevelDriverTest;

TEST_F(PackageMemoryTest, TheLevelLoadsAgainIntoTheMemoryOfItsFirstLoad) {
  StartUp();
  EnterGame("outpost");
  ASSERT_NE(LevelLoaded, 0);
  uint8_t* const image = GetLevelPackageState().imageBase;
  ASSERT_NE(image, nullptr);
  const uint32_t imageSize = GetLevelPackageState().header.ImageSize();

  ReturnToShell();
  // The level's image is released; the front end's package took its place.
  EXPECT_EQ(GetLevelPackageState().residentHash, CrcString(0, "D:\\Chapters\\Shell.pak"));
  LevelLoaded = 0;
  EnterGame("outpost");
  EXPECT_NE(LevelLoaded, 0) << "the level loaded again";
  EXPECT_EQ(GetLevelPackageState().imageBase, image);
  EXPECT_EQ(GetLevelPackageState().header.ImageSize(), imageSize);
  Quit();
}

}  // namespace
