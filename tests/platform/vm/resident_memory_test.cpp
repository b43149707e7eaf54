/*
 * Checks the process's resident memory counters by reserving, committing, writing and releasing 64
 * MiB and comparing readings around each stage. The limits are loose, mostly half the range,
 * because other memory of the process may come and go meanwhile.
 */
#include "platform/vm/resident_memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "platform/vm/virtual_memory.h"

namespace {

TEST(ResidentMemory, ThePeakFollowsTouchedMemoryAndStartsOverOnReset) {
  ASSERT_GT(platform::vm::ResidentBytes(), 0u);
  constexpr size_t kBytes = size_t{64} << 20;
  const size_t before = platform::vm::ResidentBytes();
  const size_t anonymousBefore = platform::vm::ResidentAnonymousBytes();
  EXPECT_GT(anonymousBefore, 0u);
  EXPECT_LE(anonymousBefore, before);
  void* range = platform::vm::Reserve(kBytes);
  ASSERT_NE(range, nullptr);
  ASSERT_TRUE(platform::vm::Commit(range, kBytes));
  // Writing makes the pages resident; committing alone need not.
  std::memset(range, 0x5A, kBytes);
  EXPECT_GE(platform::vm::ResidentBytes(), before + kBytes / 2);
  // Written pages are the process's own, not a file's.
  EXPECT_GE(platform::vm::ResidentAnonymousBytes(), anonymousBefore + kBytes / 2);
  const size_t peak = platform::vm::PeakResidentBytes();
  EXPECT_GE(peak, before + kBytes / 2);
  platform::vm::Release(range, kBytes);
  EXPECT_LT(platform::vm::ResidentAnonymousBytes(), anonymousBefore + kBytes / 2);
  // The host counts resident pages in batches: a few pages either way.
  EXPECT_GE(platform::vm::PeakResidentBytes() + (size_t{4} << 20), peak)
      << "the peak stays after the memory goes";
  ASSERT_TRUE(platform::vm::ResetPeakResident());
  // With the range released, the restarted peak must lie more than 32 MiB below the old one.
  EXPECT_LT(platform::vm::PeakResidentBytes(), peak - kBytes / 2);
}

}  // namespace
