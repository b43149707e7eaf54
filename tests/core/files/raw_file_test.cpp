/*
 * Exercises CRawFile on temporary drives: which failed opens reach the disk error handler, what an
 * unopened file answers, and how writes, seeks and resizes shape the stored bytes. The handler is
 * a process-wide setting, so the fixture installs a counting one for each test and puts the former
 * one back. The handler takes no arguments, which is why its count sits in a global that has to be
 * zeroed before each test.
 */
#include "core/files/raw_file.h"

#include <gtest/gtest.h>

#include <string>

#include "core/files/disk_error.h"
#include "platform/fs/temp_drive_fixture.h"

namespace {

int g_raw_file_diskErrors = 0;
void RawFileCountDiskError() { ++g_raw_file_diskErrors; }

class RawFileTest : public TempDriveTest {
 protected:
  void SetUp() override {
    TempDriveTest::SetUp();
    g_raw_file_diskErrors = 0;
    previous_ = SetDiskErrorHandler(&RawFileCountDiskError);
  }
  void TearDown() override {
    SetDiskErrorHandler(previous_);
    TempDriveTest::TearDown();
  }
  DiskErrorHandler previous_ = nullptr;
};

TEST_F(RawFileTest, FailedOpenCallsTheHandlerOnlyForTheDisc) {
  CRawFile file;
  // A lower-case drive letter counts as the disc too, so this raises the count to 1; the Z:
  // failure leaves it there and the failed write on D: makes it 2.
  EXPECT_FALSE(file.Open("d:\\missing.bin", true, false));
  EXPECT_EQ(g_raw_file_diskErrors, 1);
  EXPECT_FALSE(file.Open("Z:\\missing.bin", true, false));
  EXPECT_FALSE(file.Open("D:\\blocked.bin", false, true));  // the disc cannot be written
  EXPECT_EQ(g_raw_file_diskErrors, 2);

  SetDiskErrorHandler(nullptr);
  EXPECT_FALSE(file.Open("D:\\missing.bin", true, false));  // no handler: nothing happens
}

TEST_F(RawFileTest, ClosedFileDoesNothing) {
  CRawFile file;
  char buf[4];
  EXPECT_EQ(file.Read(buf, 4), 0u);
  EXPECT_EQ(file.Write("x", 1), 0u);
  EXPECT_EQ(file.Seek(3), 0u);
  EXPECT_EQ(file.Tell(), 0u);
  EXPECT_EQ(file.GetSize(), 0u);
  EXPECT_FALSE(file.SetSize(10));
  EXPECT_FALSE(file.Printf("x"));
}

TEST_F(RawFileTest, WriteSeekResizeAndReadBack) {
  {
    // The inner scope ends the writer's lifetime before the bytes are read back from the host.
    CRawFile file;
    ASSERT_TRUE(file.Open("U:\\Profile", false, true));
    EXPECT_EQ(file.Write("0123456789", 10), 10u);
    EXPECT_EQ(file.Seek(4), 4u);
    EXPECT_TRUE(file.SetSize(6));
    EXPECT_EQ(file.Tell(), 4u);  // the position is restored
    EXPECT_EQ(file.GetSize(), 6u);
    const std::string longText(3000, 'z');
    EXPECT_TRUE(file.Printf("%s|%d", longText.c_str(), 7));  // longer than the format buffer
  }
  const std::string bytes = ReadHost('U', "Profile");
  EXPECT_EQ(bytes.substr(0, 4), "0123");
  // Printf starts at the restored position 4 and overwrites the remaining "45": 4 kept bytes, 3000
  // letters and "|7" make 3006.
  EXPECT_EQ(bytes.size(), 4u + 3000u + 2u);
  EXPECT_EQ(bytes.substr(bytes.size() - 2), "|7");

  CRawFile again;
  ASSERT_TRUE(again.Open("U:\\Profile", true, false));
  char buf[4] = {};
  EXPECT_EQ(again.Read(buf, 4), 4u);
  EXPECT_EQ(std::string(buf, 4), "0123");
}

}  // namespace
