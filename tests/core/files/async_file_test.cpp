/*
 * Exercises asynchronous file reads and the cache copies made from them, using host folders that
 * stand for the drives. Sources lie on D: and copies on Z:, and a copy is used when its size,
 * write time and checksum fit the source. A test opens a file, issues a request and then lets
 * completions run through WaitIdle, AsyncYield or AlertableSleep, since the buffer, flags and
 * counters settle as those completions are delivered. The fixture installs a disk error handler
 * that counts its calls, which separates failures reported to the player's side from those
 * absorbed quietly. Faults, quotas and file times are set by hand to steer the code into its rarer
 * paths.
 */
#include "core/files/async_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "core/debug/log.h"
#include "core/files/cache_copy_check.h"
#include "core/files/disk_error.h"
#include "platform/fs/temp_drive_fixture.h"

namespace {

// A global because the handler is a plain function with no context argument. SetUp sets it back to
// zero.
int g_diskErrors = 0;
void CountDiskError() { ++g_diskErrors; }

// Records the size of every overlapped read issued.
class RecordingFiles : public platform::FileSystem {
 public:
  bool ReadFileEx(platform::FileHandle handle, void* buffer, uint32_t count, platform::Overlapped* record,
                  platform::CompletionRoutine routine) override {
    // Recorded before forwarding, so the list holds the requested sizes in order of issue,
    // whatever the outcome of the call.
    reads.push_back(count);
    return FileSystem::ReadFileEx(handle, buffer, count, record, routine);
  }
  std::vector<uint32_t> reads;
};

// Repeatable bytes that vary with position, so a chunk stored at the wrong offset shows up, which
// a constant fill would hide. The same size and seed give the same string.
std::string Pattern(size_t size, uint32_t seed) {
  std::string s(size, '\0');
  uint32_t x = seed;
  for (auto& c : s) {
    x = x * 1664525u + 1013904223u;
    // Takes the top byte because the low bits of a generator that wraps at 2^32 repeat after short
    // periods.
    c = static_cast<char>(x >> 24);
  }
  return s;
}

class AsyncFileTest : public TempDriveTest {
 protected:
  void SetUp() override {
    // The base fixture comes first and is torn down last, so the drives exist for as long as the
    // rest of this fixture.
    TempDriveTest::SetUp();
    // Clears the remembered sector sizes here and again in TearDown, so nothing learned about one
    // test's drives reaches another.
    ResetAsyncFileSectorSizes();
    g_diskErrors = 0;
    // The earlier handler is kept so that TearDown can put it back.
    previous_ = SetDiskErrorHandler(&CountDiskError);
  }
  void TearDown() override {
    SetDiskErrorHandler(previous_);
    ResetAsyncFileSectorSizes();
    TempDriveTest::TearDown();
  }
  // Sets the host last-write time of a file relative to another.
  void SetWriteTimeLike(char drive, const std::string& file, char otherDrive, const std::string& other,
                        std::chrono::seconds shift) {
    // Works on the host files directly. A positive shift makes the file newer than the other one,
    // a negative shift older. Call it after the file's last write, because writing sets the time
    // again.
    const auto t = std::filesystem::last_write_time(Host(otherDrive, other));
    std::filesystem::last_write_time(Host(drive, file), t + shift);
  }
  // Reads the creation time through the platform layer, where the cache keeps its mark of when a
  // copy was last used.
  platform::FileTime CreationTimeOf(const char* path) {
    const auto h = platform::Files().CreateFile(path, platform::kAccessRead, platform::kShareRead,
                                                platform::Disposition::kOpenExisting, 0);
    platform::FileTime creation = 0;
    platform::Files().GetFileTime(h, &creation, nullptr);
    platform::Files().CloseHandle(h);
    return creation;
  }
  DiskErrorHandler previous_ = nullptr;
};

TEST_F(AsyncFileTest, MissingDiscFileCallsHandlerOnceAndRefusesRequests) {
  CAsyncFile file;
  file.Open("D:\\missing.pak");
  EXPECT_EQ(g_diskErrors, 1);
  EXPECT_EQ(file.AlignedSize(), 0u);
  std::vector<char> buf(4096);
  // Nothing was opened, so requests are refused at once. They do not call the handler again, and
  // the count stays at the one call made by Open.
  EXPECT_FALSE(file.Read(buf.data(), 0, CAsyncFile::kWholeFile));
  EXPECT_FALSE(file.ReadThroughCache(buf.data(), 0, CAsyncFile::kWholeFile));
  EXPECT_FALSE(file.BeginCacheCopy());
  EXPECT_EQ(g_diskErrors, 1);
  file.Close();

  CAsyncFile other;
  other.Open("Z:\\missing.pak");  // other drives fail silently
  EXPECT_EQ(g_diskErrors, 1);
}

TEST_F(AsyncFileTest, ReadsInChunksUpToTheAlignedSize) {
  RecordingFiles recorder;
  // The inner scope below ends the file's life before the previous file system returns, so the
  // file is closed through the recorder it was opened with.
  platform::FileSystem* previous = platform::SetFiles(&recorder);
  const std::string bytes = Pattern(1000000, 1);
  WriteHost('D', "Level.pak", bytes);
  {
    CAsyncFile file;
    // The case differs from the host name on purpose: the lookup ignores it.
    file.Open("D:\\level.pak");
    // Sizes are rounded up to whole sectors of 2048 bytes: 1000000 needs 489 of them, and 489 *
    // 2048 = 1001472. A buffer for the whole file must have this size, not the byte size.
    EXPECT_EQ(file.AlignedSize(), 1001472u);
    std::vector<char> buf(file.AlignedSize());
    ASSERT_TRUE(file.Read(buf.data(), 0, CAsyncFile::kWholeFile));
    EXPECT_TRUE(file.IsBusy());
    file.WaitIdle();
    EXPECT_TRUE(file.IsComplete());
    EXPECT_FALSE(file.IsBusy());
    // The first chunk is 524288 bytes, and the rest is 1001472 - 524288 = 477184.
    EXPECT_EQ(recorder.reads, (std::vector<uint32_t>{524288u, 477184u}));
    // Compares the real bytes and leaves out the 1472 of padding after them.
    EXPECT_EQ(std::string(buf.data(), bytes.size()), bytes);
    EXPECT_EQ(file.ReferenceCount(), 1u);
  }
  platform::SetFiles(previous);
}

TEST_F(AsyncFileTest, ShortCompletionAdvancesByWholeSectors) {
  WriteHost('D', "small.bin", std::string(100, 'q'));
  CAsyncFile file;
  file.Open("D:\\small.bin");
  EXPECT_EQ(file.AlignedSize(), 2048u);
  std::vector<char> buf(2048);
  ASSERT_TRUE(file.Read(buf.data(), 0, CAsyncFile::kWholeFile));
  file.WaitIdle();
  // The read delivers 100 bytes, yet the position moves by a full sector. Advancing by 100 would
  // leave 1948 bytes that the file can never supply.
  EXPECT_EQ(file.ReadPosition(), 2048u);
  EXPECT_TRUE(file.IsComplete());
  EXPECT_EQ(std::string(buf.data(), 100), std::string(100, 'q'));
  // A range past the end of the file is refused rather than read forever.
  EXPECT_FALSE(file.Read(buf.data(), 4096, 2048));
}

TEST_F(AsyncFileTest, ReadThroughUsesACurrentCopyAndMarksItUsed) {
  // Source and copy hold different letters, so the buffer reveals which of the two was read. The
  // checksum is made over the copy's own bytes, so the copy still passes.
  WriteHost('D', "aa_lvl.pak", std::string(4096, 'S'));
  WriteHost('Z', "aa_lvl.pak", std::string(4096, 'C'));
  ASSERT_TRUE(WriteCacheCopySum("Z:\\aa_lvl.pak", 4096));
  // Done after the copy is written, since writing would move its time again.
  SetWriteTimeLike('Z', "aa_lvl.pak", 'D', "aa_lvl.pak", std::chrono::seconds(0));
  const platform::FileTime now = 133000000000000000ull;
  // A fixed clock lets the stamp on the copy be compared exactly at the end.
  platform::Files().SetFixedTime(now);
  CAsyncFile file;
  file.Open("D:\\aa_lvl.pak");
  std::vector<char> buf(4096);
  ASSERT_TRUE(file.ReadThroughCache(buf.data(), 0, CAsyncFile::kWholeFile));
  file.WaitIdle();
  EXPECT_TRUE(file.IsFromCache());
  EXPECT_EQ(std::string(buf.data(), 4096), std::string(4096, 'C'));
  EXPECT_EQ(CreationTimeOf("Z:\\aa_lvl.pak"), now);
}

// A copy of the source's size and time whose bytes changed, or that has no
// checksum, is deleted, named in the log, and made again from the source.
TEST_F(AsyncFileTest, ACopyWhoseBytesDoNotMatchItsChecksumIsMadeAgain) {
  const std::string source = Pattern(4096, 3);
  WriteHost('D', "cc_lvl.pak", source);
  // The first pass leaves a checksum that no longer fits the bytes, the second removes the
  // checksum file altogether.
  for (const bool keep_sum : {true, false}) {
    SCOPED_TRACE(keep_sum);
    {
      // Leaves a good copy on Z: for the damage below. The scope closes the file before its copy
      // is inspected.
      CAsyncFile made;
      made.Open("D:\\cc_lvl.pak");
      std::vector<char> buf(4096);
      ASSERT_TRUE(made.ReadThroughCache(buf.data(), 0, CAsyncFile::kWholeFile));
      made.WaitIdle();
    }
    ASSERT_TRUE(IsCachedCopyCurrent("D:\\cc_lvl.pak"));
    std::string copy = ReadHost('Z', "cc_lvl.pak");
    // XOR with a nonzero value is certain to change the byte while the size stays the same.
    copy[1000] ^= 0x5A;
    WriteHost('Z', "cc_lvl.pak", copy);
    if (!keep_sum) std::filesystem::remove(Host('Z', "cc_lvl.pak.sum"));
    // Rewriting the copy changed its time. With time and size matching the source again, the
    // checksum is what is left to reject it.
    SetWriteTimeLike('Z', "cc_lvl.pak", 'D', "cc_lvl.pak", std::chrono::seconds(0));
    EXPECT_FALSE(IsCachedCopyCurrent("D:\\cc_lvl.pak"));

    std::vector<std::string> lines;
    // The sink refers to the local vector, so it has to be removed before that vector goes out of
    // scope.
    SetLogSink([&lines](LogLevel, const char*, const std::string& text) { lines.push_back(text); });
    CAsyncFile file;
    file.Open("D:\\cc_lvl.pak");
    std::vector<char> buf(4096);
    ASSERT_TRUE(file.ReadThroughCache(buf.data(), 0, CAsyncFile::kWholeFile));
    file.WaitIdle();
    file.Close();
    SetLogSink(nullptr);
    EXPECT_FALSE(file.IsFromCache());
    EXPECT_EQ(std::string(buf.data(), buf.size()), source);
    const std::string said = std::string("the cache copy Z:\\cc_lvl.pak of D:\\cc_lvl.pak ") +
                             (keep_sum ? "does not match its checksum" : "has no checksum") +
                             "; it is deleted and made again";
    EXPECT_NE(std::find(lines.begin(), lines.end(), said), lines.end()) << said;
    // 4096 bytes are exactly two sectors, so copy and source match without any padding.
    EXPECT_EQ(ReadHost('Z', "cc_lvl.pak"), source);
    EXPECT_TRUE(IsCachedCopyCurrent("D:\\cc_lvl.pak"));
  }
}

TEST_F(AsyncFileTest, ReadThroughRewritesAStaleCopy) {
  struct Case {
    size_t copySize;
    int shiftSeconds;
  };
  // The first copy is newer but too short, 2048 bytes against the aligned 4096. The second has the
  // right size but is ten seconds older than the source.
  for (const Case c : {Case{4096 - 2048, 10}, Case{4096, -10}}) {
    const std::string source = Pattern(4000, 7);
    WriteHost('D', "bb_lvl.pak", source);
    WriteHost('Z', "bb_lvl.pak", std::string(c.copySize, 'C'));
    SetWriteTimeLike('Z', "bb_lvl.pak", 'D', "bb_lvl.pak", std::chrono::seconds(c.shiftSeconds));
    {
      CAsyncFile file;
      file.Open("D:\\bb_lvl.pak");
      std::vector<char> buf(4096);
      ASSERT_TRUE(file.ReadThroughCache(buf.data(), 0, CAsyncFile::kWholeFile));
      file.WaitIdle();
      EXPECT_FALSE(file.IsFromCache());
      EXPECT_TRUE(file.IsComplete());
      EXPECT_EQ(std::string(buf.data(), source.size()), source);
    }
    const std::string copy = ReadHost('Z', "bb_lvl.pak");
    ASSERT_EQ(copy.size(), 4096u);  // cut to the aligned size
    EXPECT_EQ(copy.substr(0, source.size()), source);
    EXPECT_TRUE(IsCachedCopyCurrent("D:\\bb_lvl.pak"));
  }
}

TEST_F(AsyncFileTest, ACopyWithUnwrittenRangesIsNeverStampedCurrent) {
  // Three sectors; the reader asks for the first and the last only, as a
  // package load does when the graphics block between them is still resident.
  const std::string source = Pattern(3 * 2048, 11);
  WriteHost('D', "cc_lvl.pak", source);
  {
    CAsyncFile file;
    file.Open("D:\\cc_lvl.pak");
    // One buffer serves both reads because its contents are not checked, and each request finishes
    // before the next begins.
    std::vector<char> buf(2048);
    ASSERT_TRUE(file.ReadThroughCache(buf.data(), 0, 2048));
    file.WaitIdle();
    ASSERT_TRUE(file.ReadThroughCache(buf.data(), 4096, 2048));
    file.WaitIdle();
    EXPECT_TRUE(file.IsComplete());
    // Bytes 0 to 2048 and 4096 to 6144 were written and the middle sector was not. IsComplete
    // speaks of the last request, IsCopyWhole of the entire copy.
    EXPECT_FALSE(file.IsCopyWhole());
  }
  // A copy with a gap is deleted when its file is closed, so a later run cannot take the unwritten
  // sector for data.
  EXPECT_FALSE(ExistsHost('Z', "cc_lvl.pak"));
  EXPECT_FALSE(IsCachedCopyCurrent("D:\\cc_lvl.pak"));

  // Read whole (in two ranges that meet), the copy is current and right.
  {
    CAsyncFile file;
    file.Open("D:\\cc_lvl.pak");
    std::vector<char> buf(3 * 2048);
    ASSERT_TRUE(file.ReadThroughCache(buf.data(), 0, 4096));
    file.WaitIdle();
    // Starts exactly where the first range ended, so the two together cover all 6144 bytes.
    ASSERT_TRUE(file.ReadThroughCache(buf.data() + 4096, 4096, 2048));
    file.WaitIdle();
    EXPECT_TRUE(file.IsCopyWhole());
  }
  EXPECT_EQ(ReadHost('Z', "cc_lvl.pak"), source);
  EXPECT_TRUE(IsCachedCopyCurrent("D:\\cc_lvl.pak"));
}

TEST_F(AsyncFileTest, AnUnusableCopyIsDeletedAndMadeAgain) {
  const std::string source = Pattern(4096, 5);
  WriteHost('D', "dd_lvl.pak", source);
  // The folder has another one inside, so it must be emptied before it can be removed, and until
  // then no file can be created under this name.
  std::filesystem::create_directories(Host('Z', "dd_lvl.pak/inside"));  // a folder where the copy goes
  for (int run = 0; run < 2; ++run) {
    CAsyncFile file;
    file.Open("D:\\dd_lvl.pak");
    std::vector<char> buf(4096);
    ASSERT_TRUE(file.ReadThroughCache(buf.data(), 0, CAsyncFile::kWholeFile)) << run;
    file.WaitIdle();
    EXPECT_EQ(std::string(buf.data(), 4096), source) << run;
    // Run 0 clears the folder and reads from the source while writing the copy. Run 1 finds that
    // copy current.
    EXPECT_EQ(file.IsFromCache(), run == 1);  // the second run reads the new copy
  }
  EXPECT_EQ(ReadHost('Z', "dd_lvl.pak"), source);
}

TEST_F(AsyncFileTest, EvictionTakesOldestPakWithItsCinBeforeAnyCin) {
  auto make = [&](const char* name, size_t size, platform::FileTime created) {
    WriteHost('Z', name, std::string(size, 'x'));
    // Creation times are set by hand to fix the order of eviction: the smaller the number, the
    // older the file.
    const auto h = platform::Files().CreateFile(std::string("Z:\\") + name, platform::kAccessWrite, 0,
                                                platform::Disposition::kOpenExisting, 0);
    platform::Files().SetFileTime(h, &created, nullptr);
    platform::Files().CloseHandle(h);
  };
  make("aa_one.pak", 10, 300);
  make("aa_one.cin", 10, 100);
  make("bb_two.pak", 10, 200);
  make("cc_old.cin", 10, 50);
  make("dd_empty.pak", 0, 1);
  std::filesystem::create_directories(Host('Z', "ee_dir.pak"));
  make("keep.pak", 10, 1);  // does not match the pattern

  // Among the matching files that have content, bb_two.pak (200) is older than aa_one.pak (300).
  // The sibling aa_one.cin (100) is older still but does not count under this pattern.
  EXPECT_TRUE(EvictOldestCacheFile("??_*.pak"));
  EXPECT_FALSE(ExistsHost('Z', "bb_two.pak"));
  EXPECT_TRUE(ExistsHost('Z', "aa_one.pak"));
  EXPECT_TRUE(EvictOldestCacheFile("??_*.pak"));
  EXPECT_FALSE(ExistsHost('Z', "aa_one.pak"));
  EXPECT_FALSE(ExistsHost('Z', "aa_one.cin"));  // the sibling goes too
  // What still matches is an empty file and a folder. Neither is a candidate, so the call reports
  // that nothing was evicted.
  EXPECT_FALSE(EvictOldestCacheFile("??_*.pak"));
  EXPECT_TRUE(ExistsHost('Z', "dd_empty.pak"));
  EXPECT_TRUE(ExistsHost('Z', "ee_dir.pak"));
  EXPECT_TRUE(ExistsHost('Z', "cc_old.cin"));
  EXPECT_TRUE(EvictOldestCacheFile("??_*.cin"));
  EXPECT_FALSE(ExistsHost('Z', "cc_old.cin"));
  EXPECT_TRUE(ExistsHost('Z', "keep.pak"));
}

TEST_F(AsyncFileTest, BackgroundCopyMakesRoomAndCompletes) {
  const std::string source = Pattern(8192, 3);
  WriteHost('D', "xx_src.pak", source);
  WriteHost('Z', "aa_old.pak", std::string(6000, 'o'));
  WriteHost('Z', "bb_new.cin", std::string(3000, 'n'));
  // The old files take 6000 + 3000 = 9000 of the 18000 bytes. The copy asks for 10240, which is
  // 2048 more than the source. Removing aa_old.pak leaves 15000 free, so the .cin file can stay.
  platform::Drives().SetQuota('Z', 18000);  // 9000 free, 10240 needed
  {
    CAsyncFile file;
    file.Open("D:\\xx_src.pak");
    ASSERT_TRUE(file.BeginCacheCopy());
    file.WaitIdle();
    EXPECT_TRUE(file.IsComplete());
  }
  EXPECT_FALSE(ExistsHost('Z', "aa_old.pak"));
  EXPECT_TRUE(ExistsHost('Z', "bb_new.cin"));
  EXPECT_EQ(ReadHost('Z', "xx_src.pak"), source);
  EXPECT_TRUE(IsCachedCopyCurrent("D:\\xx_src.pak"));

  CAsyncFile again;
  again.Open("D:\\xx_src.pak");
  EXPECT_TRUE(again.BeginCacheCopy());  // already current: handles closed
  EXPECT_TRUE(again.IsComplete());
  // No copying is needed, so the source is not held open.
  EXPECT_FALSE(again.IsSourceOpen());
}

TEST_F(AsyncFileTest, PauseAndResume) {
  // Larger than 3 MB so that the copy takes several reads and writes, which gives a pause
  // something to interrupt. The length is not a whole number of sectors, so the checks compare the
  // source's length only.
  const std::string source = Pattern(3 * 1048576 + 5000, 9);
  WriteHost('D', "cc_big.pak", source);
  {
    // Paused and resumed before the completion: the chain never stalls.
    CAsyncFile file;
    file.Open("D:\\cc_big.pak");
    ASSERT_TRUE(file.BeginCacheCopy());
    file.SetPaused(true);
    file.SetPaused(false);
    file.WaitIdle();
    EXPECT_TRUE(file.IsComplete());
    EXPECT_FALSE(file.Flags() & CAsyncFile::kStalled);
  }
  EXPECT_EQ(ReadHost('Z', "cc_big.pak").substr(0, source.size()), source);
  // Without this the second part would find a current copy and finish at once, with nothing to
  // pause.
  std::filesystem::remove(Host('Z', "cc_big.pak"));
  {
    CAsyncFile file;
    file.Open("D:\\cc_big.pak");
    ASSERT_TRUE(file.BeginCacheCopy());
    platform::Files().AlertableSleep(0);  // first read done, write and next read in flight
    // A pause does not cancel requests in flight. The loop below delivers their completions until
    // the file stalls, and its assertion fails the test if nothing is left to deliver, instead of
    // looping forever.
    file.SetPaused(true);
    while (!(file.Flags() & CAsyncFile::kStalled)) ASSERT_GT(platform::Files().AlertableSleep(0), 0u);
    // A stalled copy still counts as busy, since its request has not ended, though nothing is
    // pending.
    EXPECT_TRUE(file.IsBusy());
    EXPECT_EQ(platform::Files().PendingRequests(), 0u);
    file.SetPaused(false);  // restarts the read and the write that can go
    EXPECT_EQ(platform::Files().PendingRequests(), 2u);
    file.WaitIdle();
    EXPECT_TRUE(file.IsComplete());
  }
  EXPECT_EQ(ReadHost('Z', "cc_big.pak").substr(0, source.size()), source);
}

TEST_F(AsyncFileTest, StopDeletesThePartialCopy) {
  WriteHost('D', "dd_big.pak", Pattern(2 * 1048576, 4));
  {
    CAsyncFile file;
    file.Open("D:\\dd_big.pak");
    ASSERT_TRUE(file.BeginCacheCopy());
    platform::Files().AlertableSleep(0);
    // Stop returns with the request ended: the file is no longer busy, the reference held by the
    // request is gone, and the partial copy is deleted while the object still exists.
    EXPECT_FALSE(file.Stop());
    EXPECT_FALSE(file.IsBusy());
    EXPECT_FALSE(file.IsComplete());
    EXPECT_FALSE(ExistsHost('Z', "dd_big.pak"));
    EXPECT_EQ(file.ReferenceCount(), 1u);
  }
  {
    // A stalled file has nothing in flight: stopping ends it at once.
    CAsyncFile file;
    // The first part left no copy behind, so this one starts from the beginning.
    file.Open("D:\\dd_big.pak");
    ASSERT_TRUE(file.BeginCacheCopy());
    file.SetPaused(true);
    while (!(file.Flags() & CAsyncFile::kStalled)) ASSERT_GT(platform::Files().AlertableSleep(0), 0u);
    EXPECT_FALSE(file.Stop());
    EXPECT_FALSE(file.IsBusy());
    EXPECT_FALSE(ExistsHost('Z', "dd_big.pak"));
  }
  {
    // So does closing.
    CAsyncFile file;
    file.Open("D:\\dd_big.pak");
    ASSERT_TRUE(file.BeginCacheCopy());
    file.SetPaused(true);
    while (!(file.Flags() & CAsyncFile::kStalled)) ASSERT_GT(platform::Files().AlertableSleep(0), 0u);
    file.Close();
    EXPECT_FALSE(file.IsBusy());
    EXPECT_FALSE(ExistsHost('Z', "dd_big.pak"));
  }
}

TEST_F(AsyncFileTest, HeapFileLivesUntilItsLastCompletion) {
  WriteHost('D', "ee.bin", std::string(5000, 'e'));
  // Three sectors, the aligned size of 5000 bytes. The buffer must outlive the request, which
  // writes into it even after the caller has let go of the file.
  std::vector<char> buf(6144);
  CAsyncFile* file = CAsyncFile::Create();
  file->Open("D:\\ee.bin");
  ASSERT_TRUE(file->Read(buf.data(), 0, CAsyncFile::kWholeFile));
  // One reference belongs to the creator and one to the running request.
  EXPECT_EQ(file->ReferenceCount(), 2u);
  // From here on the pointer must not be used: the last completion drops the remaining reference
  // and frees the object.
  EXPECT_EQ(file->Release(), 1u);  // the request keeps it alive
  while (platform::Files().PendingRequests() > 0) AsyncYield();
  // The completion freed it (the leak checker and ASan watch this).
  EXPECT_EQ(buf[4999], 'e');

  std::deque<CAsyncFile*> list;
  for (int i = 0; i < 2; ++i) {
    CAsyncFile* f = CAsyncFile::Create();
    f->Open("D:\\ee.bin");
    list.push_back(f);
  }
  // Gives up the list's reference to each file and empties the list, even though these files have
  // no request running.
  AsyncFileListReleaseAll(list);
  EXPECT_TRUE(list.empty());
}

TEST_F(AsyncFileTest, RepeatedReadErrorsCallTheHandlerAtEveryLaterCompletion) {
  WriteHost('D', "ff.bin", std::string(3000, 'f'));
  CAsyncFile file;
  file.Open("D:\\ff.bin");
  std::vector<char> buf(4096);
  platform::Files().Faults().failReadCompletions = 5;
  ASSERT_TRUE(file.Read(buf.data(), 0, CAsyncFile::kWholeFile));
  file.WaitIdle();
  // Each failed completion is counted and the read is tried again, so five failures delay the data
  // but do not lose it. The first four stay silent.
  EXPECT_EQ(file.ErrorCount(), 5);
  EXPECT_EQ(g_diskErrors, 2);  // the fifth failed completion and the good one after it
  EXPECT_TRUE(file.IsComplete());
  EXPECT_EQ(buf[2999], 'f');
}

TEST_F(AsyncFileTest, CacheWriteErrorsGiveUpTheCopyNotTheGame) {
  const std::string source = Pattern(6000, 5);
  WriteHost('D', "gg_lvl.pak", source);
  CAsyncFile file;
  file.Open("D:\\gg_lvl.pak");
  std::vector<char> buf(6144);
  // Failed cache writes are absorbed: the copy is dropped and its file deleted, while the caller's
  // buffer is still filled from the source and the disk error handler is not called.
  platform::Files().Faults().failWriteCompletions = 5;
  ASSERT_TRUE(file.ReadThroughCache(buf.data(), 0, CAsyncFile::kWholeFile));
  file.WaitIdle();
  EXPECT_EQ(g_diskErrors, 0);
  EXPECT_TRUE(file.IsComplete());
  EXPECT_EQ(std::string(buf.data(), source.size()), source);
  // The copy is closed as soon as it is given up, not when the file object ends.
  EXPECT_FALSE(file.IsCopyOpen());
  EXPECT_FALSE(ExistsHost('Z', "gg_lvl.pak"));

  // A background copy whose writes keep failing ends without a copy.
  WriteHost('D', "hh_big.pak", Pattern(3 * 1048576, 6));
  CAsyncFile copy;
  copy.Open("D:\\hh_big.pak");
  // The faults are armed again for the second file. This copy has no caller's buffer to fill, so
  // giving up the copy ends the whole request.
  platform::Files().Faults().failWriteCompletions = 5;
  ASSERT_TRUE(copy.BeginCacheCopy());
  copy.WaitIdle();
  EXPECT_FALSE(copy.IsBusy());
  EXPECT_EQ(g_diskErrors, 0);
  EXPECT_FALSE(ExistsHost('Z', "hh_big.pak"));
}

TEST_F(AsyncFileTest, RefusedFirstReadEndsTheRequest) {
  WriteHost('D', "hh.bin", std::string(10, 'h'));
  CAsyncFile file;
  file.Open("D:\\hh.bin");
  std::vector<char> buf(2048);
  platform::Files().Faults().refuseReadIssues = 1;
  // When the first read cannot be issued no completion will follow, so Read itself has to undo the
  // start: it clears the busy state and returns the request's reference.
  EXPECT_FALSE(file.Read(buf.data(), 0, CAsyncFile::kWholeFile));
  EXPECT_FALSE(file.IsBusy());
  EXPECT_EQ(file.ReferenceCount(), 1u);
  // Just one issue was set to be refused, so the same file object works again without being
  // reopened.
  EXPECT_TRUE(file.Read(buf.data(), 0, CAsyncFile::kWholeFile));
  file.WaitIdle();

  CAsyncFile twin;
  // The twin reads the same source without an Open of its own.
  twin.Duplicate(file);
  std::vector<char> other(2048);
  ASSERT_TRUE(twin.Read(other.data(), 0, 2048));
  twin.WaitIdle();
  // Index 9 is the last of the ten bytes in the file.
  EXPECT_EQ(other[9], 'h');
}

}  // namespace
