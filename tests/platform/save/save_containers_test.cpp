#include "platform/save/save_containers.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <set>

#include "platform/fs/temp_drive_fixture.h"
#include "platform/save/save_file_name.h"
#include "platform/save/save_file_write.h"
#include "platform/save/save_root_lock.h"

namespace {

using platform::SaveContainerMode;

class SaveContainersTest : public TempDriveTest {
 protected:
  // Folds failure into an empty string, so a test can compare a path or a refusal in one
  // expression. With the default mode a second call for the same name returns the existing folder.
  std::string Create(const std::u16string& name, SaveContainerMode mode = SaveContainerMode::kOpenOrCreate) {
    std::string path;
    return platform::CreateSaveContainer("U:\\", name, mode, 0, &path) ? path : "";
  }
  // Returns the display names in the order the enumeration yields them. An invalid handle gives an
  // empty list and is not closed.
  std::vector<std::u16string> List() {
    std::vector<std::u16string> names;
    platform::SaveContainerInfo info;
    const auto find = platform::FindFirstSaveContainer("U:\\", &info);
    if (find == platform::kInvalidSaveContainerFind) return names;
    // The first find has already filled info, so the name is stored before the next one is asked
    // for.
    do names.push_back(info.displayName);
    while (platform::FindNextSaveContainer(find, &info));
    EXPECT_TRUE(platform::CloseSaveContainerFind(find));
    return names;
  }
};

}  // namespace

TEST_F(SaveContainersTest, ModesFindOrCreateByExactDisplayName) {
  // Nothing exists yet, so opening must fail without creating; otherwise the kCreateNew below
  // would be refused.
  EXPECT_EQ(Create(u"Alpha", SaveContainerMode::kOpenExisting), "");
  const std::string alpha = Create(u"Alpha", SaveContainerMode::kCreateNew);
  ASSERT_EQ(alpha, "U:\\00000001\\");
  // With the name taken, kCreateNew refuses while the other two modes return the folder made
  // above.
  EXPECT_EQ(Create(u"Alpha", SaveContainerMode::kCreateNew), "");
  EXPECT_EQ(Create(u"Alpha", SaveContainerMode::kOpenExisting), alpha);
  EXPECT_EQ(Create(u"Alpha"), alpha);
  EXPECT_EQ(Create(u"alpha"), "U:\\00000002\\");  // names match exactly
  // A display name needs 1 to 127 UTF-16 units: 0 and 128 are refused, 127 is accepted.
  EXPECT_EQ(Create(u""), "");
  EXPECT_EQ(Create(std::u16string(128, u'x')), "");
  EXPECT_NE(Create(std::u16string(127, u'x')), "");
}

TEST_F(SaveContainersTest, DisplayNamesNeverBecomePaths) {
  // Used as paths, most of these would climb, nest or change drive. They have to be stored as
  // plain text while the folder gets a number instead.
  const std::u16string names[] = {u"..\\..\\escape", u"a/b", u"C:\\x", u"..", u"Profile-Settings"};
  for (const auto& name : names) EXPECT_NE(Create(name), "");
  std::set<std::string> entries;
  // Five names must give exactly the folders 00000001 to 00000005 in the drive's root; one more
  // file or folder, or a folder named after a container, fails the comparison.
  for (const auto& e : std::filesystem::directory_iterator(Host('U', ""))) {
    entries.insert(e.path().filename().string());
    EXPECT_TRUE(e.is_directory());
  }
  EXPECT_EQ(entries, (std::set<std::string>{"00000001", "00000002", "00000003", "00000004", "00000005"}));
  EXPECT_EQ(List(), std::vector<std::u16string>(std::begin(names), std::end(names)));
  // The first name, taken as a path, climbs out of the drive's folder, so this looks outside the
  // drive as well.
  EXPECT_FALSE(std::filesystem::exists(base_ / "escape"));
}

TEST_F(SaveContainersTest, EnumerationSkipsFilesAndFoldersWithoutMetadataInCreationOrder) {
  Create(u"First");
  Create(u"Second");
  // Three things the listing has to pass over: a plain file in the root, a folder with no metadata
  // and a folder whose metadata cannot be read.
  WriteHost('U', "stray.key", "not a container");
  std::filesystem::create_directories(Host('U', "00000009"));
  WriteHost('U', "0000000A/.container", "garbage");
  // Folder 3 is occupied although it is no container. Numbers 1 and 2 are taken too, so the third
  // container gets 4, not 3 and not one past the highest folder, 0000000A.
  std::filesystem::create_directories(Host('U', "00000003"));
  EXPECT_EQ(Create(u"Third"), "U:\\00000004\\");  // the next number whose folder is free
  EXPECT_EQ(List(), (std::vector<std::u16string>{u"First", u"Second", u"Third"}));

  // Deletion goes by display name, so the repeated call finds nothing and reports failure. The
  // remaining containers keep their order.
  ASSERT_TRUE(platform::DeleteSaveContainer("U:\\", u"Second"));
  EXPECT_FALSE(platform::DeleteSaveContainer("U:\\", u"Second"));
  EXPECT_EQ(List(), (std::vector<std::u16string>{u"First", u"Third"}));
  EXPECT_TRUE(ExistsHost('U', "stray.key"));
}

TEST_F(SaveContainersTest, FileNamesMapToOneSafeComponentEach) {
  struct Case {
    const char* name;
    const char* component;
  };
  // Separators, colons, percent signs and bytes outside ASCII become %XX, one escape per byte, so
  // a two-byte letter turns into %C3%A9. Of the two dots in "..\\x" just the leading one is
  // escaped, which is enough to rule out a parent reference. The same rule keeps a save file
  // called ".container" apart from the folder's own metadata file.
  const Case cases[] = {{"Profile", "Profile"},
                        {"camp_R", "camp_R"},
                        {"..\\x", "%2E.%5Cx"},
                        {"a/b", "a%2Fb"},
                        {"C:x", "C%3Ax"},
                        {"100%", "100%25"},
                        {".container", "%2Econtainer"},
                        {"\xC3\xA9t\xC3\xA9", "%C3%A9t%C3%A9"}};
  std::set<std::string> seen;
  for (const Case& c : cases) {
    EXPECT_EQ(platform::EncodeSaveFileName(c.name), c.component) << c.name;
    seen.insert(platform::EncodeSaveFileName(c.name));
  }
  // Distinct names must give distinct components, or one save file would overwrite another.
  EXPECT_EQ(seen.size(), std::size(cases));
  // Escaping the percent sign itself is what separates these two: "a%2Fb" becomes "a%252Fb", while
  // "a/b" becomes "a%2Fb".
  EXPECT_NE(platform::EncodeSaveFileName("a%2Fb"), platform::EncodeSaveFileName("a/b"));
}

TEST_F(SaveContainersTest, WholeFileWritesReplaceOrKeepTheOldFile) {
  const std::string folder = Create(u"W");
  const std::string path = folder + "data";
  ASSERT_TRUE(platform::WriteSaveFile(path, "old", 3));
  ASSERT_TRUE(platform::WriteSaveFile(path, "newer", 5));
  EXPECT_EQ(ReadHost('U', "00000001/data"), "newer");
  // The mask leaves the nine permission bits, which must be exactly owner read and write (0600),
  // with nothing for group or others.
  const auto perms = std::filesystem::status(Host('U', "00000001/data")).permissions();
  EXPECT_EQ(perms & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  // Makes opens of paths containing "data" fail. The write must then report failure with the
  // earlier contents still in place, so the old file may not be removed or truncated beforehand.
  platform::Files().Faults().failOpenContaining = "data";
  EXPECT_FALSE(platform::WriteSaveFile(path, "lost", 4));
  platform::Files().Faults().failOpenContaining.clear();
  EXPECT_EQ(ReadHost('U', "00000001/data"), "newer");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Host('U', "00000001")),
                          std::filesystem::directory_iterator()),
            2);  // the file and the metadata, no temporary left
}

TEST_F(SaveContainersTest, FreeSpaceFollowsTheDriveQuota) {
  platform::Drives().SetQuota('U', 1 << 20);
  // Taken before the container exists, so the later drop covers the container's own cost as well
  // as the 4096 bytes. That is why the checks are upper bounds rather than equalities.
  const uint64_t before = platform::SaveStorageFreeBytes("U:\\");
  EXPECT_LE(before, 1u << 20);
  const std::string folder = Create(u"Q");
  std::string bytes(4096, 'x');
  ASSERT_TRUE(platform::WriteSaveFile(folder + "f", bytes.data(), 4096));
  EXPECT_LE(platform::SaveStorageFreeBytes("U:\\"), before - 4096);
}

TEST_F(SaveContainersTest, FailedWritesNameTheReasonAndLeaveNoTemporaryFile) {
  const std::string folder = Create(u"F");
  const std::string path = folder + "data";
  ASSERT_TRUE(platform::WriteSaveFile(path, "old", 3));
  // keptBytes is how much of the five-byte "newer" gets written before the error: part of it (2 or
  // 4) or nothing. A partial write must be as invisible in the target as one that never began.
  struct Case {
    const char* what;
    int error;
    uint32_t keptBytes;
    const char* message;
  } cases[] = {
      {"disk full halfway", ENOSPC, 2, "No space left on device"},
      {"file-size limit", EFBIG, 4, "File too large"},
      {"read-only", EROFS, 0, "Read-only file system"},
  };
  for (const Case& c : cases) {
    // The faults are set again for each case, so no round relies on what the previous one left
    // behind.
    platform::Files().Faults().failBlockingWrites = 1;
    platform::Files().Faults().failWriteError = c.error;
    platform::Files().Faults().failWriteAfterBytes = c.keptBytes;
    std::string error;
    EXPECT_FALSE(platform::WriteSaveFile(path, "newer", 5, &error)) << c.what;
    EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
    EXPECT_EQ(ReadHost('U', "00000001/data"), "old") << c.what;
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Host('U', "00000001")),
                            std::filesystem::directory_iterator()),
              2)
        << c.what;  // the file and the metadata, no temporary left
  }
  // A drive whose quota is used up refuses the growth the same way.
  platform::Drives().SetQuota('U', 1000);
  std::string error;
  // The temporary string lives until the call has returned, so its data pointer stays valid. 4096
  // bytes cannot fit a quota of 1000.
  EXPECT_FALSE(platform::WriteSaveFile(folder + "big", std::string(4096, 'x').data(), 4096, &error));
  EXPECT_NE(error.find("No space left on device"), std::string::npos) << error;
  EXPECT_FALSE(ExistsHost('U', "00000001/big"));
}

TEST_F(SaveContainersTest, TemporaryNamesAreUniqueAndLeftoversAreRemovedAtTheNextStart) {
  const std::string folder = Create(u"T");
  // What a run stopped in the middle of two writes leaves behind.
  WriteHost('U', "00000001/.tmp-Profile.0000ABCD", "partial");
  WriteHost('U', ".tmp-x.12345678", "partial");
  WriteHost('U', "00000001/.tmp-notours", "kept");  // not a name the writer makes
  std::filesystem::create_directories(Host('U', "00000007"));  // made, never given metadata
  std::filesystem::create_directories(Host('U', "00000008"));
  WriteHost('U', "00000008/Profile", "a container whose metadata is gone");

  EXPECT_TRUE(platform::IsSaveTemporaryName(".tmp-Profile.0000ABCD"));
  EXPECT_FALSE(platform::IsSaveTemporaryName(".tmp-notours"));
  EXPECT_FALSE(platform::IsSaveTemporaryName("Profile"));
  // The three removals are the two temporaries, one in a container and one in the root, and the
  // empty folder 00000007. The name without the dot and eight hex digits stays, and so does folder
  // 00000008, because it holds a file.
  EXPECT_EQ(platform::CleanUpAfterStoppedRuns("U:\\"), 3u);
  EXPECT_FALSE(ExistsHost('U', "00000001/.tmp-Profile.0000ABCD"));
  EXPECT_FALSE(ExistsHost('U', ".tmp-x.12345678"));
  EXPECT_TRUE(ExistsHost('U', "00000001/.tmp-notours"));
  EXPECT_FALSE(ExistsHost('U', "00000007"));
  EXPECT_TRUE(ExistsHost('U', "00000008/Profile"));  // left as it is

  // A write never takes over another writer's temporary file of the same
  // target: each write makes a name of its own.
  WriteHost('U', "00000001/.tmp-f.0000ABCD", "another writer's bytes");
  ASSERT_TRUE(platform::WriteSaveFile(folder + "f", "x", 1));
  EXPECT_EQ(ReadHost('U', "00000001/f"), "x");
  EXPECT_EQ(ReadHost('U', "00000001/.tmp-f.0000ABCD"), "another writer's bytes");
}

TEST_F(SaveContainersTest, FoldersWithDamagedMetadataAreReportedNotReused) {
  ASSERT_EQ(Create(u"Alpha"), "U:\\00000001\\");
  ASSERT_EQ(Create(u"Beta"), "U:\\00000002\\");
  // Two different kinds of damage: metadata that is present but unreadable, and metadata that is
  // gone. Each has its own reason text.
  WriteHost('U', "00000001/.container", "SGC1 damaged");
  std::filesystem::remove(Host('U', "00000002/.container"));
  const auto bad = platform::FindUnreadableSaveContainers("U:\\");
  ASSERT_EQ(bad.size(), 2u);
  EXPECT_EQ(bad[0].directoryPath, "U:\\00000001\\");
  EXPECT_EQ(bad[0].reason, "its metadata is damaged");
  EXPECT_EQ(bad[1].reason, "its metadata file is missing");
  EXPECT_TRUE(List().empty());
  std::string error;
  std::string path;
  // The damaged folder no longer counts as holding the name Alpha, so kCreateNew succeeds. The
  // repeat fails because the new container's metadata is readable.
  EXPECT_TRUE(platform::CreateSaveContainer("U:\\", u"Alpha", SaveContainerMode::kCreateNew, 0, &path, &error));
  EXPECT_EQ(path, "U:\\00000003\\");  // the damaged folders keep their numbers
  EXPECT_FALSE(platform::CreateSaveContainer("U:\\", u"Alpha", SaveContainerMode::kCreateNew, 0, &path, &error));
  EXPECT_EQ(error, "a container of that name exists");
  platform::Drives().SetReadOnly('U', true);
  // Gamma does not exist, so kOpenOrCreate has to create it, and the drive's refusal comes back as
  // the system's error text.
  EXPECT_FALSE(platform::CreateSaveContainer("U:\\", u"Gamma", SaveContainerMode::kOpenOrCreate, 0, &path, &error));
  EXPECT_EQ(error, "Read-only file system");
}
