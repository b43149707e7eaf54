/*
 * Exercises a shared buffer that records the data of one level start and compares the data of a
 * later start with it. BeginLevel enables the buffer, and in verifying mode the same Data calls
 * read and compare instead of writing. The buffer also holds a list of callbacks, whose length is
 * remembered while recording and restored when verifying.
 */
#include "core/debug/init_sync_buffer.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<int>& Calls() {
  static std::vector<int> calls;
  return calls;
}
void First() { Calls().push_back(1); }
void Second() { Calls().push_back(2); }
// Calls back into the runner to show that a nested run is ignored; otherwise it would recurse
// without end.
void Reentrant() {
  Calls().push_back(3);
  CInitSyncBuffer::Get().RunCallbacks();  // does nothing while running
}

class InitSyncBufferTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The buffer is one shared object, so it is reset before and after each test to keep modes and
    // callbacks from leaking.
    CInitSyncBuffer::Get().Reset();
    Calls().clear();
  }
  void TearDown() override { CInitSyncBuffer::Get().Reset(); }
  CInitSyncBuffer& buffer = CInitSyncBuffer::Get();
};

}  // namespace

TEST_F(InitSyncBufferTest, VerifyingWithNothingRecordedReportsTooMuch) {
  buffer.SetMode(CInitSyncBuffer::kVerifying);
  buffer.BeginLevel();
  const uint8_t bytes[4] = {1, 2, 3, 4};
  buffer.Data(bytes, 4);
  EXPECT_EQ(buffer.ReportCount(), 1u);
  EXPECT_STREQ(buffer.LastReport(), "Init out of sync!!\n\nTrying to read too much from the sync buffer");
  EXPECT_EQ(buffer.ReadPosition(), 0u);
}

TEST_F(InitSyncBufferTest, RecordThenVerify) {
  buffer.BeginLevel();
  const uint8_t recorded[] = {0x61, 0x62, 0x63, 0x64};
  const uint8_t more[] = {0x10, 0x20};
  buffer.Data(recorded, 4);
  buffer.Data(more, 2);
  EXPECT_EQ(buffer.WritePosition(), 6u);

  buffer.SetEnabled(false);  // load done
  buffer.Data(more, 2);      // ignored while disabled
  EXPECT_EQ(buffer.WritePosition(), 6u);
  buffer.SetMode(CInitSyncBuffer::kVerifying);
  buffer.BeginLevel();

  const uint8_t different[] = {0x61, 0x62, 0x63, 0x65};
  buffer.Data(different, 4);
  EXPECT_EQ(buffer.ReportCount(), 1u);
  EXPECT_STREQ(buffer.LastReport(), "Init out of sync!!\n\nInit data out of sync");
  // A mismatch is reported, but the position still moves past the four bytes, so the next block is
  // compared at its proper place.
  EXPECT_EQ(buffer.ReadPosition(), 4u);

  buffer.Data(more, 2);  // matches: no new report
  EXPECT_EQ(buffer.ReportCount(), 1u);
  EXPECT_EQ(buffer.ReadPosition(), 6u);

  // All six recorded bytes have been read, so even one more is refused and the position stays.
  buffer.Data(more, 1);  // past the recording
  EXPECT_EQ(buffer.ReportCount(), 2u);
  EXPECT_EQ(buffer.ReadPosition(), 6u);
}

TEST_F(InitSyncBufferTest, CallbacksRunOnceEachInOrder) {
  buffer.AddCallback(First);
  buffer.AddCallback(Reentrant);
  buffer.AddCallback(First);  // already present
  buffer.AddCallback(nullptr);
  EXPECT_EQ(buffer.CallbackCount(), 2u);
  buffer.RunCallbacks();  // not enabled yet
  EXPECT_TRUE(Calls().empty());
  buffer.BeginLevel();
  buffer.RunCallbacks();
  EXPECT_EQ(Calls(), (std::vector<int>{1, 3}));
}

TEST_F(InitSyncBufferTest, VerifyingLevelDropsCallbacksAddedSinceRecording) {
  buffer.AddCallback(First);
  buffer.BeginLevel();  // remembers 1
  buffer.AddCallback(Second);
  buffer.AddCallback(Reentrant);
  buffer.SetMode(CInitSyncBuffer::kVerifying);
  buffer.BeginLevel();
  // Three callbacks are listed by now; starting the level cuts the list to the one remembered.
  EXPECT_EQ(buffer.CallbackCount(), 1u);
  buffer.RunCallbacks();
  EXPECT_EQ(Calls(), (std::vector<int>{1}));
  buffer.ClearCallbacks();
  EXPECT_EQ(buffer.CallbackCount(), 0u);
}
