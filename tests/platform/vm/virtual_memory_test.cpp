#include "platform/vm/virtual_memory.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Pages of [base, base + pages * page) the host holds for the process.
std::vector<bool> ResidentPages(uint8_t* base, size_t pages) {
  std::vector<unsigned char> flags(pages);
  EXPECT_EQ(mincore(base, pages * platform::vm::PageSize(), flags.data()), 0);
  std::vector<bool> resident(pages);
  for (size_t i = 0; i < pages; ++i) resident[i] = (flags[i] & 1) != 0;
  return resident;
}

TEST(VirtualMemoryTest, DiscardGivesBackTheWholePagesInsideTheRangeAndKeepsItUsable) {
  const size_t page = platform::vm::PageSize();
  constexpr size_t kPages = 6;
  auto* base = static_cast<uint8_t*>(platform::vm::Reserve(kPages * page));
  ASSERT_NE(base, nullptr);
  ASSERT_TRUE(platform::vm::Commit(base, kPages * page));
  std::memset(base, 0xA5, kPages * page);
  // From the middle of page 1 to the middle of page 4: pages 2 and 3 go.
  platform::vm::Discard(base + page + page / 2, 3 * page);
  EXPECT_EQ(ResidentPages(base, kPages), (std::vector<bool>{true, true, false, false, true, true}));
  EXPECT_EQ(base[page + page / 2], 0xA5);  // the partial page keeps its bytes
  EXPECT_EQ(base[4 * page + page / 2 - 1], 0xA5);
  EXPECT_EQ(base[2 * page], 0);  // a discarded page reads as zero, and can be written again
  base[3 * page + 7] = 1;
  EXPECT_EQ(base[3 * page + 7], 1);
  // A range inside one page gives nothing back.
  platform::vm::Discard(base + 10, page - 20);
  EXPECT_EQ(base[10], 0xA5);
  platform::vm::Discard(base, 0);
  platform::vm::Release(base, kPages * page);
}

}  // namespace
