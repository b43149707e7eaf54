#include "platform/vm/kept_range.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "platform/vm/virtual_memory.h"

namespace {

TEST(KeptRange, ARangeLargeEnoughServesAgainWithItsPages) {
  platform::vm::KeptRange range;
  const size_t page = platform::vm::PageSize();
  uint8_t* first = range.Acquire(10 * page + 1);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(first) % (2u << 20), 0u) << "aligned for huge pages";
  EXPECT_EQ(range.Committed(), 11 * page);
  EXPECT_GE(range.Reserved(), range.Committed());
  std::memset(first, 0x5A, 11 * page);

  // The same size again, and a smaller one: the same range, its pages kept.
  EXPECT_EQ(range.Acquire(11 * page), first);
  EXPECT_EQ(first[11 * page - 1], 0x5A);
  EXPECT_EQ(range.Acquire(3 * page), first);
  EXPECT_EQ(range.Committed(), 3 * page);
  EXPECT_EQ(first[3 * page - 1], 0x5A);

  // Pages given back by the smaller use, or by the user in between, come back
  // usable (and cleared) when a use needs them again.
  platform::vm::Decommit(first + page, page);
  EXPECT_EQ(range.Acquire(11 * page), first);
  EXPECT_EQ(first[0], 0x5A);
  EXPECT_EQ(first[page], 0);
  EXPECT_EQ(first[10 * page], 0);
  first[11 * page - 1] = 1;

  // A larger use than the range holds takes a new range.
  const size_t larger = range.Reserved() + page;
  uint8_t* second = range.Acquire(larger);
  ASSERT_NE(second, nullptr);
  EXPECT_GE(range.Reserved(), larger);
  second[larger - 1] = 2;
  range.Release();
  EXPECT_EQ(range.Start(), nullptr);
  EXPECT_EQ(range.Acquire(0), nullptr);
}

}  // namespace
