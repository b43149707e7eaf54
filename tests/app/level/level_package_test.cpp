#include "app/level/level_package.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "core/files/package_chain.h"
#include "core/text/crc_string.h"
#include "level_package_fixture.h"

namespace {

bool Has(const std::string& call) {
  const auto& c = Trace().calls;
  return std::find(c.begin(), c.end(), call) != c.end();
}

class LevelPackageLoadTest : public LevelPackageTest, public ::testing::WithParamInterface<bool> {};

TEST_P(LevelPackageLoadTest, WrittenPackageLoadsMountsAndOpensFilesByName) {
  SamplePackage sample;
  LevelPackageWriter writer = SampleWriter(&sample);
  WritePackage("level.pak", writer.Build(GetParam()));
  ASSERT_TRUE(LoadLevelPackage("D:\\level.pak"));

  EXPECT_EQ(ReadMounted("menu.ui"), "menu layout");
  EXPECT_EQ(ReadMounted("BONUS.DAT"), "bonus list");
  EXPECT_EQ(ReadMounted("cell.dat"), std::string(5000, '\7'));
  EXPECT_EQ(ReadMounted("occ.dat"), "occlusion");
  const std::vector<uint8_t> noise = Noise(40000);
  EXPECT_EQ(ReadMounted("noise.dat"), std::string(noise.begin(), noise.end()));
  EXPECT_EQ(MountedPackageCount(), 2);

  // Pointer fields resolve through the relocation table; other words do not.
  const PackageImage& image = LevelPackageImage();
  EXPECT_EQ(image.PointerAt(sample.nodeSection + 20), sample.nodeSection + 208);
  EXPECT_EQ(image.PointerAt(sample.nodeSection + 208 + 16), sample.nodeSection);
  EXPECT_EQ(image.PointerAt(sample.nodeSection + 16), kNullImageOffset);
  EXPECT_EQ(image.U32(sample.nodeSection + 12), 0x1234u);

  ASSERT_NE(GetLevelCollisionData(), nullptr);
  EXPECT_EQ(std::memcmp(GetLevelCollisionData(), "collision soup", 14), 0);
  ASSERT_EQ(GetGraphicsBlockSize(), writer.GraphicsSize());
  EXPECT_EQ(std::memcmp(GetGraphicsBlock() + sample.graphicsData, sample.graphicsBytes.data(), 6000), 0);
  EXPECT_TRUE(LevelPackageContains(CrcString(0, "cell.dat")));
  EXPECT_FALSE(LevelPackageContains(CrcString(0, "menu.ui")));
  EXPECT_EQ(GetLevelPackageState().loadingTail,
            writer.BuiltHeader().ImageSize() - writer.BuiltHeader().LoadingDirectory());
  EXPECT_EQ(Trace().diskErrors, 0);
}

INSTANTIATE_TEST_SUITE_P(StoredAndCompressed, LevelPackageLoadTest, ::testing::Bool());

TEST_F(LevelPackageTest, SecondLoadOfTheSamePackageKeepsTheGraphicsBlock) {
  SamplePackage sample;
  WritePackage("level.pak", SampleWriter(&sample).Build(true));
  ASSERT_TRUE(LoadLevelPackage("D:\\level.pak"));
  const uint8_t* graphics = GetGraphicsBlock();
  ReleaseLevelPackage();
  EXPECT_EQ(GetGraphicsBlock(), graphics);
  EXPECT_EQ(MountedPackageCount(), 0);

  Trace().calls.clear();
  ASSERT_TRUE(LoadLevelPackage("D:\\level.pak"));
  EXPECT_EQ(GetGraphicsBlock(), graphics);
  EXPECT_EQ(std::memcmp(GetGraphicsBlock() + sample.graphicsData, sample.graphicsBytes.data(), 6000), 0);
  const std::vector<std::string> expected = {"open-loading-screen", "phase 1-10", "phase 10-10", "phase 11-25",
                                             "palette-table 0", "refresh-sound", "cinematic 1", "cinematic 0"};
  EXPECT_EQ(Trace().calls, expected);
}

TEST_F(LevelPackageTest, NewPackageLoadsTexturePacksAndFreesTheOldGraphicsBlock) {
  SamplePackage sample;
  const std::vector<uint8_t> bytes = SampleWriter(&sample).Build(false);
  WritePackage("a.pak", bytes);
  WritePackage("b.pak", bytes);
  ASSERT_TRUE(LoadLevelPackage("D:\\a.pak"));
  EXPECT_TRUE(Has("texture-pack D:\\main.tex"));
  EXPECT_TRUE(Has("phase 25-40"));
  ReleaseLevelPackage();
  Trace().calls.clear();
  ASSERT_TRUE(LoadLevelPackage("D:\\b.pak"));
  EXPECT_TRUE(Has("texture-pack D:\\main.tex"));
  EXPECT_EQ(GetLevelPackageState().residentHash, CrcString(0, "D:\\b.pak"));
}

TEST_F(LevelPackageTest, ShellPackageOpensNoLoadingScreenAndOnlyTheCommonCinematics) {
  SamplePackage sample;
  const std::vector<uint8_t> bytes = SampleWriter(&sample).Build(false);
  WritePackage("shell.pak", bytes);
  WritePackage("shellshock.pak", bytes);
  ASSERT_TRUE(LoadLevelPackage("D:\\shell.pak"));
  EXPECT_FALSE(Has("open-loading-screen"));
  EXPECT_TRUE(Has("cinematic 1"));
  EXPECT_FALSE(Has("cinematic 0"));
  ReleaseLevelPackage();

  // Only the file name marks the shell: a level called "shellshock" is a level.
  Trace().calls.clear();
  ASSERT_TRUE(LoadLevelPackage("D:\\shellshock.pak"));
  EXPECT_TRUE(Has("open-loading-screen"));
  EXPECT_TRUE(Has("cinematic 0"));
}

TEST_F(LevelPackageTest, MissingOrEmptyPackageFailsWithoutTheDiskErrorScreen) {
  WritePackage("empty.pak", {});
  EXPECT_FALSE(LoadLevelPackage("D:\\missing.pak"));
  EXPECT_FALSE(LoadLevelPackage("D:\\empty.pak"));
  EXPECT_FALSE(LoadLevelPackage(nullptr));
  EXPECT_EQ(Trace().diskErrors, 0);
  EXPECT_EQ(GetLevelPackageState().imageBase, nullptr);
  EXPECT_EQ(MountedPackageCount(), 0);
}

TEST_F(LevelPackageTest, MainPackFailureCallsTheDiskErrorHandlerAndLoadingGoesOn) {
  SamplePackage sample;
  WritePackage("level.pak", SampleWriter(&sample).Build(false));
  Trace().texturePackResult = false;
  EXPECT_TRUE(LoadLevelPackage("D:\\level.pak"));
  EXPECT_EQ(Trace().diskErrors, 1);
  EXPECT_EQ(ReadMounted("menu.ui"), "menu layout");
}

TEST_F(LevelPackageTest, CampaignPackFailureMountsNothing) {
  SamplePackage sample;
  WritePackage("Camp1/level.pak", SampleWriter(&sample).Build(false), 'T');
  Trace().campaignPackResult = false;
  EXPECT_FALSE(LoadLevelPackage("T:\\Camp1\\level.pak"));
  EXPECT_TRUE(Has("phase 25-35"));
  EXPECT_TRUE(Has("texture-pack T:\\Camp1\\campaign.tex"));
  EXPECT_EQ(MountedPackageCount(), 0);
  SetLevelPackageLoadFailed(true);
  ReleaseLevelPackage();
  EXPECT_EQ(GetGraphicsBlock(), nullptr);
  EXPECT_EQ(GetLevelPackageState().residentHash, 0u);
}

TEST_F(LevelPackageTest, CurrentUtilityDriveCopyOfTheMainPackServes) {
  WriteHost('D', "main.tex", std::string(4096, 'm'));
  WriteHost('Z', "main.tex", std::string(4096, 'm'));
  SamplePackage sample;
  WritePackage("level.pak", SampleWriter(&sample).Build(false));
  ASSERT_TRUE(LoadLevelPackage("D:\\level.pak"));
  EXPECT_TRUE(Has("texture-pack Z:\\main.tex"));
  ReleaseLevelPackage();
  ShutdownLevelPackage();

  // Another size: the disc's pack is read.
  WriteHost('Z', "main.tex", std::string(2048, 'm'));
  Trace().calls.clear();
  ASSERT_TRUE(LoadLevelPackage("D:\\level.pak"));
  EXPECT_TRUE(Has("texture-pack D:\\main.tex"));
}

TEST_F(LevelPackageTest, ForgetTrimAndEndLoadingGiveTheLoadingMemoryBack) {
  LevelPackageWriter w;
  w.AddResidentFile("menu.ui", Bytes("menu"));
  w.AddLoadingFile("keep.dat", std::vector<uint8_t>(3000, 1));
  w.AddLoadingFileHash(CrcString(0, "twice.dat"), std::vector<uint8_t>(9000, 2));
  w.AddLoadingFileHash(CrcString(0, "twice.dat"), std::vector<uint8_t>(9000, 3));
  w.AddLoadingFile("last.dat", std::vector<uint8_t>(100, 4));
  WritePackage("level.pak", w.Build(false));
  ASSERT_TRUE(LoadLevelPackage("D:\\level.pak"));
  LevelPackageState& s = GetLevelPackageState();
  const uint32_t fullTail = s.loadingTail;

  LevelPackageForget(CrcString(0, "twice.dat"));
  EXPECT_FALSE(LevelPackageContains(CrcString(0, "twice.dat")));
  EXPECT_EQ(ReadMounted("twice.dat"), "");
  LevelPackageTrim();
  EXPECT_EQ(s.loadingDirectory.count, 2);
  EXPECT_LT(s.loadingTail, fullTail);
  EXPECT_EQ(s.loadingTail % kPackageTrimGranule, 0u);
  // The files that stay moved down and still read whole.
  EXPECT_EQ(ReadMounted("keep.dat"), std::string(3000, '\1'));
  EXPECT_EQ(ReadMounted("last.dat"), std::string(100, '\4'));

  // Nothing more to give back: the tail stays.
  const uint32_t tail = s.loadingTail;
  LevelPackageTrim();
  EXPECT_EQ(s.loadingTail, tail);

  LevelPackageEndLoading();
  EXPECT_EQ(s.loadingTail, 0u);
  EXPECT_EQ(ReadMounted("keep.dat"), "");
  EXPECT_FALSE(LevelPackageContains(CrcString(0, "keep.dat")));
  EXPECT_EQ(ReadMounted("menu.ui"), "menu");
  EXPECT_EQ(MountedPackageCount(), 1);
}

TEST_F(LevelPackageTest, CollisionDataInAGivenBackTailIsNoLongerHandedOut) {
  SamplePackage sample;
  WritePackage("level.pak", SampleWriter(&sample).Build(false));
  ASSERT_TRUE(LoadLevelPackage("D:\\level.pak"));
  EXPECT_NE(GetLevelCollisionData(), nullptr);
  LevelPackageEndLoading();
  EXPECT_EQ(GetLevelCollisionData(), nullptr);
}

TEST_F(LevelPackageTest, ReleaseRunsTheReleasesInOrderAndUnloadsBanksWithData) {
  SamplePackage sample;
  WritePackage("level.pak", SampleWriter(&sample).Build(false));
  ASSERT_TRUE(LoadLevelPackage("D:\\level.pak"));
  LevelPackageEndLoading();
  Trace().calls.clear();
  ReleaseLevelPackage();
  const std::vector<std::string> expected = {
      "release-anim-cache", "release-device", "release-fonts",   "free-text",        "release-faces",
      "release-palette-table", "unload-bank 111", "reset-game-status", "clear-clock-pause"};
  EXPECT_EQ(Trace().calls, expected);
  EXPECT_EQ(MountedPackageCount(), 0);
  EXPECT_EQ(GetLevelPackageState().imageBase, nullptr);
  EXPECT_EQ(GetLevelPackageState().header.ImageSize(), 0u);
  EXPECT_NE(GetGraphicsBlock(), nullptr);
}

TEST_F(LevelPackageTest, ReleaseWithoutEndLoadingUnmountsBothDirectories) {
  SamplePackage sample;
  WritePackage("level.pak", SampleWriter(&sample).Build(false));
  ASSERT_TRUE(LoadLevelPackage("D:\\level.pak"));
  ReleaseLevelPackage();
  EXPECT_EQ(MountedPackageCount(), 0);
  EXPECT_EQ(ReadMounted("cell.dat"), "");
}

TEST_F(LevelPackageTest, TheImageMemoryServesTheNextLoadAndItsGivenBackTailReturns) {
  // A compressed package, loaded, its loading files given back, released and
  // loaded again: the second load uses the same memory, its tail made usable
  // again, and reads every file whole; a smaller package after it too.
  SamplePackage sample;
  WritePackage("level.pak", SampleWriter(&sample).Build(true));
  LevelPackageWriter small;
  small.AddResidentFile("menu.ui", Bytes("small menu"));
  small.AddLoadingFile("cell.dat", Bytes("small cell"));
  WritePackage("small.pak", small.Build(true));

  ASSERT_TRUE(LoadLevelPackage("D:\\level.pak"));
  const std::string cell = ReadMounted("cell.dat");
  const std::string noise = ReadMounted("noise.dat");
  ASSERT_EQ(noise.size(), 40000u);
  uint8_t* const base = GetLevelPackageState().imageBase;
  LevelPackageEndLoading();
  ReleaseLevelPackage();
  EXPECT_EQ(GetLevelPackageState().imageBase, nullptr);

  ASSERT_TRUE(LoadLevelPackage("D:\\level.pak"));
  EXPECT_EQ(GetLevelPackageState().imageBase, base);
  EXPECT_EQ(ReadMounted("cell.dat"), cell);
  EXPECT_EQ(ReadMounted("noise.dat"), noise);
  ReleaseLevelPackage();

  ASSERT_TRUE(LoadLevelPackage("D:\\small.pak"));
  EXPECT_EQ(GetLevelPackageState().imageBase, base);
  EXPECT_EQ(ReadMounted("cell.dat"), "small cell");
  EXPECT_EQ(ReadMounted("menu.ui"), "small menu");
  EXPECT_EQ(ReadMounted("noise.dat"), "");
  ReleaseLevelPackage();
}

}  // namespace
