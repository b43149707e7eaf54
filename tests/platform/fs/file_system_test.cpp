/*
 * Exercises overlapped reads, injected faults, file times, sizes, quotas and deletion against real
 * host files that the fixture maps to drive letters. A read is issued, stays queued, and its
 * routine runs inside AlertableSleep, appending a row to the log that the test then asserts on.
 * Completion routines get no pointer of the test's own, so they reach the log through a global. A
 * test therefore aims that global at its local vector before issuing reads and clears it at the
 * end.
 */
#include "platform/fs/file_system.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/fs/temp_drive_fixture.h"

namespace {

using FileSystemTest = TempDriveTest;

struct Completion {
  int id;
  uint32_t error;
  uint32_t bytes;
};
// Record dereferences this unchecked, so it has to be set before a completion can run.
std::vector<Completion>* g_log = nullptr;
platform::FileHandle g_chainHandle = platform::kInvalidFileHandle;
char g_chainBuffer[16];
// At file scope because the chained read completes after the routine that issued it has returned.
platform::Overlapped g_chainRecord;

// The record's event field serves purely as a tag here: it tells which read completed.
void Record(uint32_t error, uint32_t bytes, platform::Overlapped* record) {
  g_log->push_back({static_cast<int>(record->event), error, bytes});
}

// The first completion issues another read; it must not run in the same sleep.
void RecordAndChain(uint32_t error, uint32_t bytes, platform::Overlapped* record) {
  Record(error, bytes, record);
  // The reset clears fields left from an earlier use, so the tag has to be set after it.
  g_chainRecord = platform::Overlapped{};
  g_chainRecord.event = 99;
  platform::Files().ReadFileEx(g_chainHandle, g_chainBuffer, 4, &g_chainRecord, &Record);
}

platform::FileHandle OpenRead(const char* path) {
  return platform::Files().CreateFile(path, platform::kAccessRead, platform::kShareRead,
                                      platform::Disposition::kOpenExisting, platform::kFlagOverlapped);
}

TEST_F(FileSystemTest, CompletionsRunOnlyInsideAlertableSleepInIssueOrder) {
  WriteHost('D', "a.bin", "AAAAAAAA");
  WriteHost('D', "b.bin", "BBBB");
  std::vector<Completion> log;
  g_log = &log;
  auto& files = platform::Files();
  const auto a = OpenRead("D:\\a.bin");
  const auto b = OpenRead("D:\\b.bin");
  g_chainHandle = a;
  char bufA[8] = {}, bufB[8] = {}, bufC[8] = {};
  platform::Overlapped r1, r2, r3;
  r1.event = 1;
  r2.event = 2;
  // b.bin holds 4 bytes, so asking for 8 from offset 2 completes with 2.
  r2.offset = 2;
  r3.event = 3;
  // Reads a.bin again, after b.bin, so the log would show completions grouped by handle instead of
  // by issue. From offset 6 of 8 bytes, 2 are left.
  r3.offset = 6;
  ASSERT_TRUE(files.ReadFileEx(a, bufA, 8, &r1, &RecordAndChain));
  ASSERT_TRUE(files.ReadFileEx(b, bufB, 8, &r2, &Record));
  ASSERT_TRUE(files.ReadFileEx(a, bufC, 8, &r3, &Record));
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(bufA[0], 0);  // no data before the completion

  // The result counts the routines run: three, although the first of them queued a fourth read.
  EXPECT_EQ(files.AlertableSleep(0), 3u);
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0].id, 1);
  EXPECT_EQ(log[0].bytes, 8u);
  EXPECT_EQ(log[1].id, 2);
  EXPECT_EQ(log[1].bytes, 2u);
  EXPECT_EQ(std::string(bufB, 2), "BB");
  EXPECT_EQ(log[2].id, 3);
  EXPECT_EQ(log[2].bytes, 2u);
  EXPECT_EQ(files.PendingRequests(), 1u);  // the chained read waits for the next sleep

  EXPECT_EQ(files.AlertableSleep(0), 1u);
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[3].id, 99);
  files.CloseHandle(a);
  files.CloseHandle(b);
  g_log = nullptr;
}

// Of three read calls two reach the log: a refused issue queues nothing, so its routine does not
// run.
TEST_F(FileSystemTest, FaultPlanAndClosedHandlesFailDeterministically) {
  WriteHost('D', "a.bin", "AAAA");
  std::vector<Completion> log;
  g_log = &log;
  auto& files = platform::Files();
  const auto a = OpenRead("D:\\a.bin");
  char buf[4];
  platform::Overlapped r;
  files.Faults().refuseReadIssues = 1;
  EXPECT_FALSE(files.ReadFileEx(a, buf, 4, &r, &Record));
  // The refusal count of 1 was used up by the call above, so the next read is issued and fails
  // only on completion.
  files.Faults().failReadCompletions = 1;
  ASSERT_TRUE(files.ReadFileEx(a, buf, 4, &r, &Record));
  files.AlertableSleep(0);
  ASSERT_TRUE(files.ReadFileEx(a, buf, 4, &r, &Record));
  // Closing does not drop the queued read; its routine still runs in the next sleep, with the
  // aborted error.
  files.CloseHandle(a);
  files.AlertableSleep(0);
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].error, platform::kErrorReadFault);
  EXPECT_EQ(log[1].error, platform::kErrorOperationAborted);

  // The file exists and its name differs in case, so the open fails through the plan alone,
  // matched without regard to case.
  files.Faults().failOpenContaining = "a.BIN";
  EXPECT_EQ(OpenRead("D:\\a.bin"), platform::kInvalidFileHandle);
  g_log = nullptr;
}

TEST_F(FileSystemTest, FileTimesAndSizes) {
  auto& files = platform::Files();
  const auto h = files.CreateFile("Z:\\t.bin", platform::kAccessRead | platform::kAccessWrite, 0,
                                  platform::Disposition::kCreateAlways, 0);
  ASSERT_NE(h, platform::kInvalidFileHandle);
  uint32_t n = 0;
  ASSERT_TRUE(files.WriteFile(h, "hello", 5, &n));
  const platform::FileTime creation = 130000000000000000ull;
  const platform::FileTime write = 131000000000000000ull;
  ASSERT_TRUE(files.SetFileTime(h, &creation, &write));
  platform::FileTime c = 0, w = 0;
  ASSERT_TRUE(files.GetFileTime(h, &c, &w));
  EXPECT_EQ(c, creation);
  EXPECT_EQ(w, write);
  // The end of file is set at the pointer, so moving it to 2 cuts the 5 bytes to 2.
  EXPECT_EQ(files.SetFilePointer(h, 2, platform::SeekOrigin::kBegin), 2);
  EXPECT_TRUE(files.SetEndOfFile(h));
  EXPECT_EQ(files.GetFileSize(h), 2);
  files.CloseHandle(h);
  EXPECT_EQ(files.GetSectorSize("D:\\"), 2048u);
  EXPECT_EQ(files.GetSectorSize("Z:\\"), 512u);
}

}  // namespace

TEST_F(FileSystemTest, WritesStopAtTheQuotaAndTreesAreDeleted) {
  platform::FileSystem& files = platform::Files();
  platform::Drives().SetQuota('Z', 1000);
  const platform::FileHandle h = files.CreateFile("Z:\\f", platform::kAccessRead | platform::kAccessWrite,
                                                  platform::kShareNone, platform::Disposition::kCreateAlways,
                                                  platform::kAttributeNormal);
  ASSERT_NE(h, platform::kInvalidFileHandle);
  uint32_t written = 0;
  const std::string bytes(1500, 'q');
  // A write that hits the quota is partial: it returns false, yet stores and reports the 1000
  // bytes that fit.
  EXPECT_FALSE(files.WriteFile(h, bytes.data(), 1500, &written));
  EXPECT_EQ(written, 1000u);
  EXPECT_EQ(files.LastError(), ENOSPC);
  EXPECT_EQ(platform::DescribeFileError(files.LastError()), "No space left on device");
  // Rewriting what is there does not grow the file.
  EXPECT_EQ(files.SetFilePointer(h, 0, platform::SeekOrigin::kBegin), 0);
  EXPECT_TRUE(files.WriteFile(h, bytes.data(), 1000, &written));
  EXPECT_TRUE(files.FlushFileBuffers(h));
  files.CloseHandle(h);

  // The helper writes through the host's streams, so the used-up quota does not stop it.
  WriteHost('Z', "dir/inner/x", "1");
  EXPECT_FALSE(files.DeleteFile("Z:\\dir"));
  EXPECT_EQ(files.LastError(), EISDIR);
  EXPECT_TRUE(files.DeleteTree("Z:\\dir"));
  EXPECT_FALSE(ExistsHost('Z', "dir"));
  EXPECT_FALSE(files.DeleteTree("Z:\\"));  // never the drive itself
  EXPECT_FALSE(files.DeleteTree("D:\\anything"));  // read-only
}
