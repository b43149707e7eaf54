/*
 * Checks how drive paths become host paths, and how file calls obey the drive's rules. The tests
 * lay out files on the host through the fixture, then ask for them by drive path, with the case
 * changed where case matters. The first tests compare the resolved host path or see it refused;
 * the later ones go through the file system for access rights, wildcard search and free space.
 */
#include "platform/fs/drives.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/fs/temp_drive_fixture.h"

namespace {

using DrivesTest = TempDriveTest;

// The letter, the separators and the case all differ from the stored name, yet the answer has the
// spelling on the host. With both "Data" and "data" present, the one spelled as asked is taken.
TEST_F(DrivesTest, ResolvesComponentsWithoutRegardToCase) {
  WriteHost('D', "Data/Sub/File.INI", "x");
  const auto r = platform::Drives().Resolve("d:\\DATA\\sub/file.ini");
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.drive, 'D');
  EXPECT_EQ(std::filesystem::path(r.host), Host('D', "Data/Sub/File.INI"));

  // An exact match wins over a case variant.
  WriteHost('D', "data/Sub/File.INI", "y");
  const auto exact = platform::Drives().Resolve("D:\\data\\Sub\\File.INI");
  ASSERT_TRUE(exact.ok);
  EXPECT_EQ(std::filesystem::path(exact.host), Host('D', "data/Sub/File.INI"));
}

// The folder that exists gets its stored spelling, "Saves"; the parts not there yet keep the
// spelling asked for, so a file can be created under them.
TEST_F(DrivesTest, MissingNamesResolveForCreation) {
  std::filesystem::create_directories(Host('T', "Saves"));
  const auto r = platform::Drives().Resolve("T:\\saves\\New\\game.bin");
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(std::filesystem::path(r.host), Host('T', "Saves/New/game.bin"));
}

TEST_F(DrivesTest, SaveStorageNamesMatchExactly) {
  // Two stored names that differ only in case are two files on "U:".
  WriteHost('U', "0001/Run", "first");
  const auto same = platform::Drives().Resolve("U:\\0001\\Run");
  // Nothing is stored under this name, so it resolves to a new file instead of falling back to
  // "Run".
  const auto other = platform::Drives().Resolve("U:\\0001\\run");
  ASSERT_TRUE(same.ok && other.ok);
  EXPECT_EQ(std::filesystem::path(same.host), Host('U', "0001/Run"));
  EXPECT_EQ(std::filesystem::path(other.host), Host('U', "0001/run"));
  EXPECT_TRUE(platform::Drives().IsExactCase('U'));
  EXPECT_FALSE(platform::Drives().IsExactCase('D'));
}

// Climbing counts by depth: "a\..\..\x" goes one down and two up, ending above the root. A link
// inside the drive that points outside it is refused as well.
TEST_F(DrivesTest, RefusesPathsThatLeaveTheirRoot) {
  std::filesystem::create_directories(base_ / "outside");
  std::filesystem::create_symlink(base_ / "outside", Host('D', "link"));
  const char* refused[] = {
      "D:\\..\\x",         "D:\\a\\..\\..\\x", "D:..",        "/etc/passwd", "relative\\x",
      "Q:\\x",             "D:\\a:b",          "D:\\Z:\\x",   "D:\\link\\x", "1:\\x",
      "",
  };
  for (const char* path : refused) {
    EXPECT_FALSE(platform::Drives().Resolve(path).ok) << path;
  }
  // A "." part and doubled separators stay inside the root, so they are accepted.
  EXPECT_TRUE(platform::Drives().Resolve("D:\\.\\a\\\\b").ok);
}

// Opening for write, creating and deleting all fail while the drive is read-only, but reading
// works. Once the flag is lifted, the same create call succeeds.
TEST_F(DrivesTest, DiscIsReadOnlyUnlessLifted) {
  WriteHost('D', "file.bin", "abc");
  auto& files = platform::Files();
  EXPECT_EQ(files.CreateFile("D:\\file.bin", platform::kAccessRead | platform::kAccessWrite, 0,
                             platform::Disposition::kOpenExisting, 0),
            platform::kInvalidFileHandle);
  EXPECT_EQ(files.CreateFile("D:\\new.bin", platform::kAccessWrite, 0, platform::Disposition::kCreateAlways, 0),
            platform::kInvalidFileHandle);
  EXPECT_FALSE(files.DeleteFile("D:\\file.bin"));
  EXPECT_FALSE(ExistsHost('D', "new.bin"));

  const auto h = files.CreateFile("D:\\FILE.BIN", platform::kAccessRead, platform::kShareRead,
                                  platform::Disposition::kOpenExisting, 0);
  ASSERT_NE(h, platform::kInvalidFileHandle);
  char buf[4] = {};
  uint32_t got = 0;
  // Asking for 4 bytes of a 3-byte file still succeeds; the count tells how many came.
  EXPECT_TRUE(files.ReadFile(h, buf, 4, &got));
  EXPECT_EQ(got, 3u);
  EXPECT_FALSE(files.WriteFile(h, "x", 1, &got));
  files.CloseHandle(h);

  platform::Drives().SetReadOnly('D', false);
  const auto w = files.CreateFile("D:\\new.bin", platform::kAccessWrite, 0, platform::Disposition::kCreateAlways, 0);
  EXPECT_NE(w, platform::kInvalidFileHandle);
  files.CloseHandle(w);
}

TEST_F(DrivesTest, FindMatchesWildcardsWithoutRegardToCase) {
  WriteHost('Z', "ab_level.PAK", "1");
  WriteHost('Z', "cd_other.pak", "22");
  WriteHost('Z', "x_short.pak", "3");
  WriteHost('Z', "ef_movie.cin", "4");
  std::filesystem::create_directories(Host('Z', "gh_dir.pak"));
  auto& files = platform::Files();
  platform::FindData data;
  std::vector<std::string> names;
  const auto find = files.FindFirstFile("Z:\\??_*.pak", &data);
  ASSERT_NE(find, platform::kInvalidFindHandle);
  // FindFirstFile has already filled in the first match, so it is recorded before the next is
  // asked for.
  do {
    names.push_back(data.name + (data.directory ? "/" : ""));
  } while (files.FindNextFile(find, &data));
  files.FindClose(find);
  EXPECT_EQ(names, (std::vector<std::string>{"ab_level.PAK", "cd_other.pak", "gh_dir.pak/"}));
  EXPECT_EQ(files.FindFirstFile("Z:\\*.none", &data), platform::kInvalidFindHandle);
}

// Files in subfolders count: 10000 - 3000 - 1000 leaves 6000. With the quota at 3500, below the
// 4000 in use, the answer is 0 and does not wrap round.
TEST_F(DrivesTest, QuotaGivesFreeSpace) {
  platform::Drives().SetQuota('Z', 10000);
  WriteHost('Z', "a.bin", std::string(3000, 'a'));
  WriteHost('Z', "sub/b.bin", std::string(1000, 'b'));
  EXPECT_EQ(platform::Files().GetDiskFreeSpace("Z:\\"), 6000u);
  platform::Drives().SetQuota('Z', 3500);
  EXPECT_EQ(platform::Files().GetDiskFreeSpace("Z:\\"), 0u);
}

}  // namespace
