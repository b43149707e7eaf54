// The bonus and battle-drill lists: the file's three-line entries, the
// limits, the gore drill left out, the unlocked movies in mask order and
// the bonus screens' names.
#include "shell/bonus_movie_list.h"

#include <gtest/gtest.h>

#include <string>

#include "core/files/package_chain.h"
#include "core/text/crc_string.h"
#include "shell/bonus_screens.h"
#include "ui/ui_registry.h"

namespace {

// A list file of `entries` entries "name<i>", "text<i>", "movie<i>" (the
// third line of entry `gore` is "battledrill_19").
std::string ListFile(int entries, int gore = -1) {
  std::string text;
  for (int i = 0; i < entries; ++i) {
    const std::string n = std::to_string(i);
    // Each entry is exactly three lines ending in a newline, so ListFile(2) gives six lines and no
    // blank one. The default gore of -1 matches no index.
    text += "name" + n + "\ntext" + n + "\n" + (i == gore ? std::string("battledrill_19") : "movie" + n) + "\n";
  }
  return text;
}

// Serves a string as the package file "list.dat", so the reader goes through the normal package
// lookup.
class MovieListFileTest : public ::testing::Test {
 protected:
  void TearDown() override {
    if (mounted_) UnmountPackage(&directory_);
  }
  // May be called repeatedly in a test: the old directory is unmounted before file_ changes, since
  // its entry points into that buffer. The new one stays mounted on return, so later loads can
  // still find "list.dat". The capacity must not exceed the size of the array passed.
  int32_t Read(const std::string& text, BonusEntry* entries, uint32_t capacity, bool drop_gore) {
    if (mounted_) UnmountPackage(&directory_);
    file_ = text;
    entry_ = PackageEntry{CrcStringConst("list.dat"), static_cast<uint32_t>(file_.size()),
                          reinterpret_cast<uint8_t*>(file_.data())};
    directory_ = PackageDirectory{1, &entry_};
    MountPackage(&directory_);
    mounted_ = true;
    return ReadMovieEntries("list.dat", entries, capacity, drop_gore);
  }
  std::string file_;
  PackageEntry entry_{};
  PackageDirectory directory_{};
  bool mounted_ = false;
  BonusEntry entries_[CBattleDrillList::kMaxEntries];
};

TEST_F(MovieListFileTest, EntriesPastTheLimitAreIgnored) {
  EXPECT_EQ(Read(ListFile(24), entries_, 24, false), 24);
  // The 25th entry is dropped and index 23 remains the last one filled.
  EXPECT_EQ(Read(ListFile(25), entries_, 24, false), 24);
  EXPECT_STREQ(entries_[23].movie, "movie23");
  EXPECT_EQ(entries_[23].name_key, CrcStringConst("name23"));
  EXPECT_EQ(entries_[23].description_key, CrcStringConst("text23"));
  // A file that cannot be found gives -1, which keeps it apart from a list with no entries.
  EXPECT_EQ(ReadMovieEntries("missing.dat", entries_, 24, false), -1);
}

TEST_F(MovieListFileTest, WithoutGoreTheGoreDrillIsLeftOutAndTheRestMoveUp) {
  EXPECT_EQ(Read(ListFile(4, 2), entries_, 32, false), 4);
  EXPECT_STREQ(entries_[2].movie, "battledrill_19");
  EXPECT_EQ(Read(ListFile(4, 2), entries_, 32, true), 3);
  EXPECT_STREQ(entries_[2].movie, "movie3");
  // The read before this one filled index 3 with "name3", so a zero key shows that the second read
  // also cleared the slot it no longer uses.
  EXPECT_EQ(entries_[3].name_key, 0u);
}

TEST_F(MovieListFileTest, ABlankLineAfterTheLastEntryAddsAnEmptyOneAndALongMovieNameIsCut) {
  // The extra newline is a seventh line, which starts a third entry; its absent lines read as
  // empty, and it still counts.
  EXPECT_EQ(Read(ListFile(2) + "\n", entries_, 24, false), 3);
  EXPECT_EQ(entries_[2].name_key, 0u);
  EXPECT_STREQ(entries_[2].movie, "");
  // The 40 letters are cut to 31 and the entry is kept.
  EXPECT_EQ(Read("n\nd\n" + std::string(40, 'm') + "\n", entries_, 24, false), 1);
  EXPECT_EQ(std::string(entries_[0].movie), std::string(31, 'm'));
}

TEST_F(MovieListFileTest, UnlockedMoviesAreCountedAndTakenInMaskOrder) {
  Read(ListFile(3), entries_, 24, false);
  CBonusMovieList& list = CBonusMovieList::Get();
  // Read is called above for its mount; the shared list then loads the same file itself.
  list.Load("list.dat");
  ASSERT_EQ(list.Count(), 3u);
  EXPECT_EQ(CountUnlockedBonusMovies(list, 0), 0u);
  // Mask 0b101 sets bits 0 and 2, so the unlocked movies are movie0 and movie2, and position 1
  // below means movie2, not movie1.
  EXPECT_EQ(CountUnlockedBonusMovies(list, 0b101), 2u);
  EXPECT_EQ(CountUnlockedBonusMovies(list, 0xFFFFFFFFu), 3u);  // bits past the list count nothing
  EXPECT_STREQ(NthUnlockedBonusMovie(list, 0b101, 0).movie, "movie0");
  EXPECT_STREQ(NthUnlockedBonusMovie(list, 0b101, 1).movie, "movie2");
  EXPECT_STREQ(NthUnlockedBonusMovie(list, 0b101, 2).movie, "movie0");  // fewer: entry 0
  // The list is shared and outlives the fixture, so it is emptied here.
  list.Clear();
}

TEST(BonusMovies, TheBonusScreensNamesAreRegistered) {
  CUIRegistry& registry = CUIRegistry::Get();
  for (const char* name : {"BonusMoviesUpdate", "BattleDrillsListUpdate", "ControllerLostUpdate",
                           "DownloadedCamFileCorruptUpdate", "ReplayListUpdate", "SavingGameUpdate"})
    EXPECT_NE(registry.FindUpdate(CrcString(0, name)), nullptr) << name;
  // Lookup goes by the CRC of the name, so each spelling must match the registered one exactly,
  // "BatteDrillsOptionVisible" included.
  for (const char* name : {"HasBonusVisible", "BatteDrillsOptionVisible", "CheatGoodVisible", "CheatBadVisible",
                           "ReplayListVisible", "ReplayListNotVisible", "ReplaySpaceMaxedVisible",
                           "ReplayMaxReachedMsgVisible"})
    EXPECT_NE(registry.FindVisible(CrcString(0, name)), nullptr) << name;
}

}  // namespace
