/*
 * Writes small level packages onto test drives, loads them, and checks which files can be read by
 * name, which memory is held and which calls were traced. A load mounts two directories, a
 * resident one and a loading one; ending the loading gives the second back, and a release drops
 * whatever is still mounted. The graphics block outlives a normal release and serves again when
 * the same package comes next. The results are read from global state, so a test clears the trace
 * or unloads the cinematics before the step it wants to see alone.
 */
#include "app/level/level_package.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "app/game_setup.h"
#include "app/game_status.h"
#include "app/level/loading_screen.h"
#include "audio/sound_system.h"
#include "cinematics/cinematic_manager.h"
#include "core/debug/call_trace.h"
#include "core/files/cache_copy_check.h"
#include "core/files/disk_error.h"
#include "core/files/package_chain.h"
#include "core/text/crc_string.h"
#include "core/time/clock.h"
#include "level_package_fixture.h"
#include "render/palette_table.h"

namespace {

const std::vector<std::string>& CinematicFiles() { return CCinematicManager::Get().CinematicFilesAsked(); }

// The parameter goes straight to the writer's Build: false stores the package as it is, true
// compresses it. Both forms must give the same results after a load.
class LevelPackageLoadTest : public LevelPackageTest, public ::testing::WithParamInterface<bool> {};

TEST_P(LevelPackageLoadTest, WrittenPackageLoadsMountsAndOpensFilesByName) {
  SamplePackage sample;
  // SampleWriter fills in the sample's offsets and bytes, which the checks below use to find
  // things in the image. The writer is kept as well, because its graphics size and built header
  // are compared with the loaded state.
  LevelPackageWriter writer = SampleWriter(&sample);
  WritePackage("level.pak", writer.Build(GetParam()));
  ASSERT_TRUE(LoadLevelPackage("D:\\level.pak"));

  EXPECT_EQ(ReadMounted("menu.ui"), "menu layout");
  EXPECT_EQ(ReadMounted("BONUS.DAT"), "bonus list");
  EXPECT_EQ(ReadMounted("cell.dat"), std::string(5000, '\7'));
  EXPECT_EQ(ReadMounted("occ.dat"), "occlusion");
  const std::vector<uint8_t> noise = Noise(40000);
  EXPECT_EQ(ReadMounted("noise.dat"), std::string(noise.begin(), noise.end()));
  // One mount is the resident directory and the other the loading directory.
  EXPECT_EQ(MountedPackageCount(), 2);

  // Pointer fields resolve through the relocation table; other words do not.
  const PackageImage& image = LevelPackageImage();
  // Two nodes point at each other: the word at 20 in the first leads to the second at 208, and the
  // word at 16 in the second leads back to the first. The word at 16 in the first has no target
  // and must give the null offset, not offset 0 of the image.
  EXPECT_EQ(image.PointerAt(sample.nodeSection + 20), sample.nodeSection + 208);
  EXPECT_EQ(image.PointerAt(sample.nodeSection + 208 + 16), sample.nodeSection);
  EXPECT_EQ(image.PointerAt(sample.nodeSection + 16), kNullImageOffset);
  EXPECT_EQ(image.U32(sample.nodeSection + 12), 0x1234u);

  ASSERT_NE(GetLevelCollisionData(), nullptr);
  EXPECT_EQ(std::memcmp(GetLevelCollisionData(), "collision soup", 14), 0);
  ASSERT_EQ(GetGraphicsBlockSize(), writer.GraphicsSize());
  EXPECT_EQ(std::memcmp(GetGraphicsBlock() + sample.graphicsData, sample.graphicsBytes.data(), 6000), 0);
  // Only the loading directory is asked here: menu.ui could be read by name above, yet it is not
  // contained, because it is a resident file.
  EXPECT_TRUE(LevelPackageContains(CrcString(0, "cell.dat")));
  EXPECT_FALSE(LevelPackageContains(CrcString(0, "menu.ui")));
  // The tail runs from the start of the loading directory to the end of the image, which is the
  // part that can be given back when loading ends.
  EXPECT_EQ(GetLevelPackageState().loadingTail,
            writer.BuiltHeader().ImageSize() - writer.BuiltHeader().LoadingDirectory());
  EXPECT_EQ(DiskErrors(), 0);
}

INSTANTIATE_TEST_SUITE_P(StoredAndCompressed, LevelPackageLoadTest, ::testing::Bool());

TEST_F(LevelPackageTest, SecondLoadOfTheSamePackageKeepsTheGraphicsBlock) {
  SamplePackage sample;
  WritePackage("level.pak", SampleWriter(&sample).Build(true));
  ASSERT_TRUE(LoadLevelPackage("D:\\level.pak"));
  // The address is kept to show that the block stays where it is, both through the release and
  // through the second load.
  const uint8_t* graphics = GetGraphicsBlock();
  ReleaseLevelPackage();
  EXPECT_EQ(GetGraphicsBlock(), graphics);
  EXPECT_EQ(MountedPackageCount(), 0);

  ClearCallTrace();
  // With the cinematics unloaded, the second load has to ask for the common and the level file
  // again, so both turn up in the trace.
  CCinematicManager::Get().UnloadCinematics();
  ASSERT_TRUE(LoadLevelPackage("D:\\level.pak"));
  EXPECT_EQ(GetGraphicsBlock(), graphics);
  EXPECT_EQ(std::memcmp(GetGraphicsBlock() + sample.graphicsData, sample.graphicsBytes.data(), 6000), 0);
  // No texture pack is read again; the package's owners are told in order.
  EXPECT_FALSE(Traced("LoadTexturePack"));
  const std::vector<std::string> expected = {"SetPaletteTable", "CSoundSystem::Init",
                                             "CCinematicManager::LoadCinematicFile(common)",
                                             "CCinematicManager::LoadCinematicFile(level)"};
  EXPECT_EQ(TracedCalls(expected), expected);
  EXPECT_TRUE(GetLoadingScreenStatus().active);
  EXPECT_EQ(GetLoadingScreenStatus().phaseStart, 11.0f);  // the phase of 11 to 25 reads nothing
  EXPECT_EQ(GetLoadingScreenStatus().phaseEnd, 25.0f);
}

// Both packages hold the same bytes, so only their paths differ. The texture packs are still read
// again, because the resident block is known by the hash of the path and not by its contents.
TEST_F(LevelPackageTest, NewPackageLoadsTexturePacksAndFreesTheOldGraphicsBlock) {
  SamplePackage sample;
  const std::vector<uint8_t> bytes = SampleWriter(&sample).Build(false);
  WritePackage("a.pak", bytes);
  WritePackage("b.pak", bytes);
  ASSERT_TRUE(LoadLevelPackage("D:\\a.pak"));
  EXPECT_TRUE(Traced("LoadTexturePack"));
  // A load that reads texture packs ends in the phase from 25 to 40, while one that keeps its
  // graphics block stops at 11 to 25.
  EXPECT_EQ(GetLoadingScreenStatus().phaseStart, 25.0f);
  EXPECT_EQ(GetLoadingScreenStatus().phaseEnd, 40.0f);
  ReleaseLevelPackage();
  ClearCallTrace();
  ASSERT_TRUE(LoadLevelPackage("D:\\b.pak"));
  EXPECT_TRUE(Traced("LoadTexturePack"));
  EXPECT_EQ(GetLevelPackageState().residentHash, CrcString(0, "D:\\b.pak"));
  EXPECT_EQ(DiskErrors(), 0);
}

TEST_F(LevelPackageTest, ShellPackageOpensNoLoadingScreenAndOnlyTheCommonCinematics) {
  SamplePackage sample;
  const std::vector<uint8_t> bytes = SampleWriter(&sample).Build(false);
  WritePackage("shell.pak", bytes);
  WritePackage("shellshock.pak", bytes);
  ASSERT_TRUE(LoadLevelPackage("D:\\shell.pak"));
  EXPECT_FALSE(GetLoadingScreenStatus().active);
  EXPECT_EQ(CinematicFiles(), std::vector<std::string>{"D:\\Cinematics\\common.CIN"});
  ReleaseLevelPackage();

  // Only the file name marks the shell: a level called "shellshock" is a level.
  CCinematicManager::Get().UnloadCinematics();
  SetCurrentLevelName("shellshock");
  ASSERT_TRUE(LoadLevelPackage("D:\\shellshock.pak"));
  EXPECT_TRUE(GetLoadingScreenStatus().active);
  EXPECT_EQ(CinematicFiles(),
            (std::vector<std::string>{"D:\\Cinematics\\common.CIN", "D:\\Cinematics\\shellshock.CIN"}));
  // The level name is set apart from the package and no release is relied on to clear it, so the
  // test does that itself.
  SetCurrentLevelName("");
}

// A missing file, a file of no bytes and a null path all end the same way: the load returns false,
// and neither an image nor a mount is left behind.
TEST_F(LevelPackageTest, MissingOrEmptyPackageFailsWithoutTheDiskErrorScreen) {
  WritePackage("empty.pak", {});
  EXPECT_FALSE(LoadLevelPackage("D:\\missing.pak"));
  EXPECT_FALSE(LoadLevelPackage("D:\\empty.pak"));
  EXPECT_FALSE(LoadLevelPackage(nullptr));
  EXPECT_EQ(DiskErrors(), 0);
  EXPECT_EQ(GetLevelPackageState().imageBase, nullptr);
  EXPECT_EQ(MountedPackageCount(), 0);
}

// A bad main texture pack is reported once through the disk error handler but does not stop the
// load, which still returns true and leaves its files readable.
TEST_F(LevelPackageTest, MainPackFailureCallsTheDiskErrorHandlerAndLoadingGoesOn) {
  SamplePackage sample;
  WritePackage("level.pak", SampleWriter(&sample).Build(false));
  WriteHost('D', "main.tex", std::string(2048, 'x'));  // not a texture pack
  EXPECT_TRUE(LoadLevelPackage("D:\\level.pak"));
  EXPECT_EQ(DiskErrors(), 1);
  EXPECT_STREQ(DiskErrorFile(), "D:\\main.tex");
  EXPECT_EQ(ReadMounted("menu.ui"), "menu layout");
}

// Unlike a bad main pack, a bad campaign pack beside the level package makes the whole load fail,
// and it does so without calling the disk error handler.
TEST_F(LevelPackageTest, CampaignPackFailureMountsNothing) {
  SamplePackage sample;
  WritePackage("Camp1/level.pak", SampleWriter(&sample).Build(false), 'T');
  WriteHost('T', "Camp1/campaign.tex", std::string(2048, 'x'));  // not a texture pack
  EXPECT_FALSE(LoadLevelPackage("T:\\Camp1\\level.pak"));
  EXPECT_EQ(GetLoadingScreenStatus().phaseStart, 35.0f);  // the campaign pack's phase
  EXPECT_EQ(MountedPackageCount(), 0);
  EXPECT_EQ(DiskErrors(), 0);
  // With the failure flag set, the release also frees the graphics block and clears the resident
  // hash, so the next load cannot take the half-filled block for a finished one. A normal release
  // keeps the block.
  SetLevelPackageLoadFailed(true);
  ReleaseLevelPackage();
  EXPECT_EQ(GetGraphicsBlock(), nullptr);
  EXPECT_EQ(GetLevelPackageState().residentHash, 0u);
}

TEST_F(LevelPackageTest, CurrentUtilityDriveCopyOfTheMainPackServes) {
  WriteHost('D', "main.tex", std::string(4096, 'm'));
  WriteHost('Z', "main.tex", std::string(4096, 'm'));
  // Without the checksum of its bytes the copy does not count.
  EXPECT_EQ(MainTexturePackPath(), "D:\\main.tex");
  WriteHost('Z', "main.tex", std::string(4096, 'm'));
  // The copy now has the disc pack's size and a checksum for its 4096 bytes; only with both is it
  // chosen over the disc.
  ASSERT_TRUE(WriteCacheCopySum("Z:\\main.tex", 4096));
  EXPECT_EQ(MainTexturePackPath(), "Z:\\main.tex");

  // Another size: the disc's pack is read.
  WriteHost('Z', "main.tex", std::string(2048, 'm'));
  EXPECT_EQ(MainTexturePackPath(), "D:\\main.tex");
}

TEST_F(LevelPackageTest, ForgetTrimAndEndLoadingGiveTheLoadingMemoryBack) {
  LevelPackageWriter w;
  w.AddResidentFile("menu.ui", Bytes("menu"));
  w.AddLoadingFile("keep.dat", std::vector<uint8_t>(3000, 1));
  // Two entries share one name hash, so a single forget has to remove both: the directory goes
  // from four entries to two.
  w.AddLoadingFileHash(CrcString(0, "twice.dat"), std::vector<uint8_t>(9000, 2));
  w.AddLoadingFileHash(CrcString(0, "twice.dat"), std::vector<uint8_t>(9000, 3));
  w.AddLoadingFile("last.dat", std::vector<uint8_t>(100, 4));
  WritePackage("level.pak", w.Build(false));
  ASSERT_TRUE(LoadLevelPackage("D:\\level.pak"));
  // This is a reference to the live state, so later reads through it see what each call changed,
  // while fullTail is a copy of the size before the trim.
  LevelPackageState& s = GetLevelPackageState();
  const uint32_t fullTail = s.loadingTail;

  LevelPackageForget(CrcString(0, "twice.dat"));
  EXPECT_FALSE(LevelPackageContains(CrcString(0, "twice.dat")));
  EXPECT_EQ(ReadMounted("twice.dat"), "");
  LevelPackageTrim();
  EXPECT_EQ(s.loadingDirectory.count, 2);
  EXPECT_LT(s.loadingTail, fullTail);
  // The tail is cut to a whole number of granules, so it may stay a little larger than the
  // remaining files need.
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

// The collision data lies in the loading tail. Once that is given back, the getter must return
// null, as the old pointer would lead into memory that no longer belongs to the package.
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
  // The paused clock and the frame count of 5 are marks: the release must clear both, which the
  // checks below could not show from default values.
  CClock::GetGameClock().SetPaused(true);
  CGameStatus::Get().frame_counter = 5;
  ClearCallTrace();
  ReleaseLevelPackage();
  const std::vector<std::string> releases = {
      "CAnimPageCache::Shutdown",     "DestroyPackageObjects", "ReleaseFontLevelData",
      "ReleasePackageTextKeyTable",   "ReleaseFaceBank",       "ReleasePaletteTable",
      "CSoundSystem::UnloadSoundBank"};
  EXPECT_EQ(TracedCalls(releases), releases);  // one bank has data
  EXPECT_EQ(GetPaletteTable().count, 0);
  EXPECT_FALSE(CClock::GetGameClock().IsPaused());
  EXPECT_EQ(CGameStatus::Get().frame_counter, 0u);  // the game status built again
  EXPECT_EQ(MountedPackageCount(), 0);
  EXPECT_EQ(GetLevelPackageState().imageBase, nullptr);
  EXPECT_EQ(GetLevelPackageState().header.ImageSize(), 0u);
  EXPECT_NE(GetGraphicsBlock(), nullptr);
}

// Here the loading directory is still mounted at the release, which must take down both mounts and
// not only the resident one.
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
  // Without this check, two failed reads would both give an empty string and the later comparison
  // would pass.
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
  // The smaller image lies in the same memory as the larger one before it, yet a file of the old
  // package can no longer be found.
  EXPECT_EQ(ReadMounted("noise.dat"), "");
  ReleaseLevelPackage();
}

}  // namespace
