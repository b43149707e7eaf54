/*
 * Checks the manager that copies files from the disc to the cache drive, one after another, in the
 * background. Open queues a file, Update starts the head or releases a finished copy, and
 * AsyncYield lets the copy itself advance. A file therefore goes from the queue to Current and
 * then into DoneBytes, and a test has to alternate yields and Updates to see it through. Sizes are
 * compared as aligned sizes, since that is how the manager counts. The fixture counts disk errors
 * to show that skipped files raise none.
 */
#include "core/files/package_manager.h"

#include <gtest/gtest.h>

#include <string>

#include "core/files/async_file.h"
#include "core/files/disk_error.h"
#include "platform/fs/file_system.h"
#include "platform/fs/temp_drive_fixture.h"

namespace {

// Global because the handler set in SetUp is a lambda without captures and has no other way to
// reach a counter.
int g_package_manager_diskErrors = 0;

// Makes content that differs by seed and position. Multiples of 31 alone would repeat every 256
// bytes; the i / 977 term shifts the sequence, so a block copied to the wrong offset is likely to
// show up.
std::string Pattern(size_t size, int seed) {
  std::string s(size, '\0');
  for (size_t i = 0; i < size; ++i) s[i] = static_cast<char>((i * 31 + seed * 7 + i / 977) & 0xFF);
  return s;
}

class PackageManagerTest : public TempDriveTest {
 protected:
  void SetUp() override {
    TempDriveTest::SetUp();
    ResetAsyncFileSectorSizes();
    g_package_manager_diskErrors = 0;
    // The former handler is kept so that TearDown can put it back for whatever runs next.
    previousHandler_ = SetDiskErrorHandler([] { ++g_package_manager_diskErrors; });
  }
  void TearDown() override {
    SetDiskErrorHandler(previousHandler_);
    TempDriveTest::TearDown();
    ResetAsyncFileSectorSizes();
  }
  // Opens the file just to learn its size in whole sectors, the unit in which the manager's totals
  // are kept.
  static uint32_t AlignedSizeOf(const char* path) {
    CAsyncFile file;
    file.Open(path);
    return file.AlignedSize();
  }
  // Pumps until the manager is idle; the number of Updates it took.
  static int RunUntilIdle(CPackageManager& manager) {
    int updates = 0;
    while (!manager.IsIdle()) {
      // Yield first, then Update: the copy needs time to advance, and only an Update releases it
      // and starts the next. The limit turns a copy that hangs into a failed test instead of an
      // endless loop.
      AsyncYield();
      manager.Update();
      if (++updates > 10000) {
        ADD_FAILURE() << "the manager never became idle";
        break;
      }
    }
    return updates;
  }
  // Starts the head and runs the copy until its file has stalled.
  static void RunUntilStalled(CPackageManager& manager) {
    // Needs a current file, so an Update must have started one. No Update runs here; the copy
    // stalls by itself once the manager is paused. A failed ASSERT leaves only this helper, and
    // the calling test carries on.
    for (int i = 0; i < 10000 && !(manager.Current()->Flags() & CAsyncFile::kStalled); ++i) AsyncYield();
    ASSERT_TRUE(manager.Current()->Flags() & CAsyncFile::kStalled);
  }

  // The copy holds the source's bytes (it is padded to whole sectors).
  bool CopyHolds(const std::string& name, const std::string& expected) const {
    const std::string copy = ReadHost('Z', name);
    return copy.size() >= expected.size() && copy.compare(0, expected.size(), expected) == 0;
  }

  DiskErrorHandler previousHandler_ = nullptr;
};

TEST_F(PackageManagerTest, MissingEmptyAndCurrentFilesAreNotQueued) {
  WriteHost('D', "empty.xwb", "");
  WriteHost('D', "done.xwb", Pattern(5000, 1));
  {
    CAsyncFile copy;
    copy.Open("D:\\done.xwb");
    // Makes a finished copy beforehand, so that Open finds done.xwb already current and has
    // nothing to queue.
    ASSERT_TRUE(copy.BeginCacheCopy());
    copy.WaitIdle();
  }
  CPackageManager manager;
  manager.Open("D:\\Audio\\missing.xwb");
  manager.Open("D:\\empty.xwb");
  manager.Open("D:\\done.xwb");
  manager.Open(nullptr);
  EXPECT_EQ(manager.QueueCount(), 0u);
  EXPECT_EQ(manager.QueuedBytes(), 0u);
  EXPECT_TRUE(manager.IsIdle());
  EXPECT_EQ(g_package_manager_diskErrors, 0);  // a missing file is skipped, not a disk error
}

TEST_F(PackageManagerTest, CopiesOneFileAtATimeInQueueOrder) {
  const std::string a = Pattern(1300000, 2), b = Pattern(7000, 3);
  WriteHost('D', "Audio/a.xwb", a);
  WriteHost('D', "b.cin", b);
  const uint32_t sizeA = AlignedSizeOf("D:\\Audio\\a.xwb");
  const uint32_t sizeB = AlignedSizeOf("D:\\b.cin");
  CPackageManager manager;
  manager.Open("D:\\Audio\\a.xwb");
  manager.Open("D:\\b.cin");
  EXPECT_EQ(manager.QueuedBytes(), sizeA + sizeB);
  // A name is matched without regard to case and as a part of the path; a file that was not queued
  // counts as idle.
  EXPECT_FALSE(manager.IsIdle("A.XWB"));
  EXPECT_TRUE(manager.IsIdle("c.xwb"));

  manager.Update();
  ASSERT_NE(manager.Current(), nullptr);
  EXPECT_STREQ(manager.Current()->Path(), "D:\\Audio\\a.xwb");
  // The head leaves the queue when it starts, so only b is still counted.
  EXPECT_EQ(manager.QueueCount(), 1u);

  // The head's copy ends; idle only once an Update has released it.
  while (manager.Current()->IsBusy()) AsyncYield();
  // Bytes of a running copy count as loaded before they are added to DoneBytes, which happens when
  // an Update releases the file.
  EXPECT_EQ(manager.GetLoadedBytes(), sizeA);
  EXPECT_FALSE(manager.IsIdle("a.xwb"));
  manager.Update();
  EXPECT_EQ(manager.DoneBytes(), sizeA);
  EXPECT_TRUE(manager.IsIdle("a.xwb"));
  // The Update that releases a file does not start the next one, so for one step nothing is
  // current although b still waits.
  EXPECT_EQ(manager.Current(), nullptr);
  EXPECT_FALSE(manager.IsIdle());

  manager.Update();  // starts b
  ASSERT_NE(manager.Current(), nullptr);
  while (manager.Current()->IsBusy()) AsyncYield();
  EXPECT_FALSE(manager.IsIdle());
  manager.Update();
  EXPECT_TRUE(manager.IsIdle());
  EXPECT_EQ(manager.DoneBytes(), sizeA + sizeB);
  EXPECT_EQ(manager.GetLoadedBytes(), manager.QueuedBytes());
  EXPECT_TRUE(CopyHolds("a.xwb", a));
  EXPECT_TRUE(CopyHolds("b.cin", b));
  EXPECT_TRUE(IsCachedCopyCurrent("D:\\Audio\\a.xwb"));
}

// Both entries count towards the totals even though one copy is made. The second finds that copy
// current, so a single Update starts and releases it, and DoneBytes reaches twice the size.
TEST_F(PackageManagerTest, FileQueuedTwiceIsCopiedOnceAndCountedInTheSameUpdate) {
  WriteHost('D', "main.tex", Pattern(9000, 4));
  const uint32_t size = AlignedSizeOf("D:\\main.tex");
  CPackageManager manager;
  manager.Open("D:\\main.tex");
  manager.Open("D:\\main.tex");
  ASSERT_EQ(manager.QueueCount(), 2u);
  manager.Update();
  while (manager.Current()->IsBusy()) AsyncYield();
  manager.Update();  // releases the first
  EXPECT_EQ(manager.DoneBytes(), size);
  manager.Update();  // the second finds its copy current and ends at once
  EXPECT_EQ(manager.DoneBytes(), 2 * size);
  EXPECT_TRUE(manager.IsIdle());
}

TEST_F(PackageManagerTest, QueuedTotalIsRecomputedWhenZero) {
  WriteHost('D', "a.xwb", Pattern(4000, 5));
  CPackageManager manager;
  manager.Open("D:\\a.xwb");
  const uint32_t queued = manager.QueuedBytes();
  manager.Reset();  // totals to 0 and the queue emptied
  EXPECT_EQ(manager.QueuedBytes(), 0u);
  EXPECT_TRUE(manager.IsIdle());
  manager.Open("D:\\a.xwb");
  manager.Open("D:\\a.xwb");
  // The total starts again from 0 after Reset, so it holds the two new entries and nothing of the
  // earlier one. Each Remove then takes one of them off.
  EXPECT_EQ(manager.QueuedBytes(), 2 * queued);
  ASSERT_TRUE(manager.Remove("a.xwb"));
  ASSERT_TRUE(manager.Remove("a.xwb"));
  EXPECT_EQ(manager.QueuedBytes(), 0u);
}

TEST_F(PackageManagerTest, PauseFreezesTheCopyAndKeepsTheQueueWaiting) {
  // The size is 6.5 MiB plus 100 bytes: large enough to be paused in the middle, and not a whole
  // number of sectors.
  WriteHost('D', "big.xwb", Pattern(6815744 + 100, 6));
  WriteHost('D', "next.xwb", Pattern(3000, 7));
  CPackageManager manager;
  manager.Open("D:\\big.xwb");
  manager.Update();
  ASSERT_NE(manager.Current(), nullptr);
  manager.SetPaused(true);
  // Pausing is a state and not a count, which is why one resume below is enough.
  manager.SetPaused(true);  // pauses once
  EXPECT_TRUE(manager.IsPaused());
  RunUntilStalled(manager);
  const uint32_t loaded = manager.GetLoadedBytes();
  EXPECT_GT(loaded, 0u);
  // Once stalled, the copy has no request left in flight, so the loaded count must stay the same
  // across the next Update.
  EXPECT_EQ(platform::Files().PendingRequests(), 0u);
  manager.Open("D:\\next.xwb");
  manager.Update();
  EXPECT_EQ(manager.GetLoadedBytes(), loaded);
  EXPECT_STREQ(manager.Current()->Path(), "D:\\big.xwb");
  EXPECT_FALSE(manager.IsNearlyDone());

  manager.SetPaused(false);  // one resume is enough
  while (manager.Current() && !manager.IsNearlyDone()) AsyncYield();
  ASSERT_NE(manager.Current(), nullptr);
  EXPECT_TRUE(manager.Current()->IsBusy());  // nearly done before the end
  RunUntilIdle(manager);
  EXPECT_TRUE(CopyHolds("big.xwb", Pattern(6815744 + 100, 6)));
  EXPECT_TRUE(ExistsHost('Z', "next.xwb"));
}

TEST_F(PackageManagerTest, ResumingWithoutACurrentFileStartsTheHeadAtTheNextUpdate) {
  WriteHost('D', "a.xwb", Pattern(3000, 8));
  CPackageManager manager;
  manager.SetPaused(true);
  manager.Open("D:\\a.xwb");
  // While paused, an Update does not take the head from the queue. Resuming does not start it
  // either; that waits for the following Update.
  manager.Update();
  EXPECT_EQ(manager.Current(), nullptr);
  EXPECT_EQ(manager.QueueCount(), 1u);
  manager.SetPaused(false);
  EXPECT_EQ(manager.Current(), nullptr);
  manager.Update();
  ASSERT_NE(manager.Current(), nullptr);
  EXPECT_STREQ(manager.Current()->Path(), "D:\\a.xwb");
  RunUntilIdle(manager);
}

TEST_F(PackageManagerTest, RemoveTakesOnlyTheFirstMatchAndRefusesTheCurrentCopy) {
  WriteHost('D', "SpeechChapter1-HD.xwb", Pattern(3000, 9));
  WriteHost('D', "SpeechChapter2-HD.xwb", Pattern(5000, 10));
  WriteHost('D', "Ingame-HD.xwb", Pattern(2000, 11));
  CPackageManager manager;
  manager.Open("D:\\Ingame-HD.xwb");
  manager.Open("D:\\SpeechChapter1-HD.xwb");
  manager.Open("D:\\SpeechChapter2-HD.xwb");
  manager.Update();  // Ingame is copying
  const uint32_t before = manager.QueuedBytes();
  // False means that the match is being copied and was left alone. True means that it no longer
  // waits in the queue, which also covers a name that matches nothing, as with "nothing" below.
  EXPECT_FALSE(manager.Remove("ingame"));
  EXPECT_TRUE(manager.Remove("speechchapter"));
  // Both speech files match, but one call removes only the first, and the total falls by the
  // aligned size of that file.
  EXPECT_EQ(manager.QueueCount(), 1u);
  EXPECT_STREQ(manager.QueuedPath(0), "D:\\SpeechChapter2-HD.xwb");
  EXPECT_EQ(manager.QueuedBytes(), before - AlignedSizeOf("D:\\SpeechChapter1-HD.xwb"));
  EXPECT_TRUE(manager.Remove("nothing"));
  EXPECT_EQ(manager.QueueCount(), 1u);
  RunUntilIdle(manager);
  EXPECT_TRUE(ReadHost('Z', "SpeechChapter1-HD.xwb").empty());  // never copied
}

TEST_F(PackageManagerTest, CancelDropsEverythingButKeepsTheTotals) {
  WriteHost('D', "big.xwb", Pattern(2 * 1048576, 12));
  WriteHost('D', "small.xwb", Pattern(3000, 13));
  CPackageManager manager;
  EXPECT_TRUE(manager.Cancel());  // nothing copying
  manager.Open("D:\\big.xwb");
  manager.Open("D:\\small.xwb");
  const uint32_t queued = manager.QueuedBytes();
  manager.Update();
  AsyncYield();
  // The result tells whether the copying was complete: false for a copy cut short, true when
  // nothing was running. Either way the manager is idle afterwards.
  EXPECT_FALSE(manager.Cancel());  // unfinished
  EXPECT_TRUE(manager.IsIdle());
  EXPECT_EQ(manager.QueuedBytes(), queued);
  EXPECT_EQ(manager.DoneBytes(), 0u);
  // The partial copy must not stay behind on the cache drive, and no request may still be pending
  // for it.
  EXPECT_FALSE(ExistsHost('Z', "big.xwb"));
  EXPECT_EQ(platform::Files().PendingRequests(), 0u);
}

// A stalled copy makes no progress of its own, so Cancel must end it without waiting for it to
// resume.
TEST_F(PackageManagerTest, CancelEndsAPausedStalledCopyAtOnce) {
  WriteHost('D', "big.xwb", Pattern(2 * 1048576, 14));
  CPackageManager manager;
  manager.Open("D:\\big.xwb");
  manager.Update();
  manager.SetPaused(true);
  RunUntilStalled(manager);
  EXPECT_FALSE(manager.Cancel());
  EXPECT_TRUE(manager.IsIdle());
  EXPECT_FALSE(ExistsHost('Z', "big.xwb"));
}

TEST_F(PackageManagerTest, CancelCurrentAndRequeueCurrentKeepTheQueue) {
  WriteHost('D', "big.xwb", Pattern(2 * 1048576, 15));
  WriteHost('D', "small.xwb", Pattern(3000, 16));
  CPackageManager manager;
  manager.Open("D:\\big.xwb");
  manager.Open("D:\\small.xwb");
  manager.Update();
  AsyncYield();
  // Requeued: copied again from the start by the next Update.
  manager.RequeueCurrent();
  EXPECT_EQ(manager.Current(), nullptr);
  // The file goes back to the front, ahead of small.xwb, so the next Update picks it again.
  EXPECT_EQ(manager.QueueCount(), 2u);
  EXPECT_STREQ(manager.QueuedPath(0), "D:\\big.xwb");
  manager.Update();
  ASSERT_NE(manager.Current(), nullptr);
  EXPECT_STREQ(manager.Current()->Path(), "D:\\big.xwb");
  AsyncYield();
  // Cancelled: dropped, the rest stays queued.
  EXPECT_FALSE(manager.CancelCurrent());
  // CancelCurrent drops the running file without queuing it again, so small.xwb alone remains and
  // big.xwb leaves no copy.
  EXPECT_EQ(manager.QueueCount(), 1u);
  RunUntilIdle(manager);
  EXPECT_FALSE(ExistsHost('Z', "big.xwb"));
  EXPECT_TRUE(CopyHolds("small.xwb", Pattern(3000, 16)));
}

TEST_F(PackageManagerTest, FileWhoseCopyCannotStartIsDropped) {
  WriteHost('D', "bad.xwb", Pattern(3000, 17));
  WriteHost('D', "good.xwb", Pattern(3000, 18));
  CPackageManager manager;
  // Makes every open of a path containing this text fail. Only the copy on the cache drive is hit,
  // so the source can still be opened and both files are queued.
  platform::Files().Faults().failOpenContaining = "Z:\\bad";
  manager.Open("D:\\bad.xwb");
  manager.Open("D:\\good.xwb");
  ASSERT_EQ(manager.QueueCount(), 2u);
  manager.Update();  // bad refuses, good starts in the same step
  ASSERT_NE(manager.Current(), nullptr);
  EXPECT_STREQ(manager.Current()->Path(), "D:\\good.xwb");
  RunUntilIdle(manager);
  // The dropped file is not counted as done, and its failure does not reach the disk error
  // handler.
  EXPECT_EQ(manager.DoneBytes(), AlignedSizeOf("D:\\good.xwb"));
  EXPECT_EQ(g_package_manager_diskErrors, 0);
}

}  // namespace
