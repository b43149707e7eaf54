/*
 * Exercises two hash tables with linear probing, one keyed by a 32-bit word and one by a pair of
 * words. The byte size given to Init fixes a power-of-two capacity, and the low bits of the key or
 * of its hash choose the home slot. A colliding entry goes to the next slot, wrapping at the end.
 * One slot is kept free so that a search for an absent key can stop, which is why a table of 4
 * slots takes 3 entries. The last test compares the pair table with std::unordered_map over random
 * changes.
 */
#include "core/containers/hash_table.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <unordered_map>

TEST(CHashTable, CapacityFromBlockBytes) {
  struct Case {
    uint32_t bytes;
    uint32_t capacity;
  };
  // Slots take 12 bytes, and the number that fit is rounded down to a power of two, with less than
  // 4 giving 0. So 47 bytes hold 3 slots and yield 0, 95 hold 7 and yield 4, and 96 hold 8.
  const Case cases[] = {
      {0, 0}, {47, 0}, {48, 4}, {64, 4}, {95, 4}, {96, 8}, {12 * 1024, 1024}, {0xFFFFFFFFu, 0x1000000u},
  };
  for (const Case& c : cases) EXPECT_EQ(CHashTable<int>::CapacityForBytes(c.bytes), c.capacity) << c.bytes;
  // Bytes above 0x10000000 count as 0x10000000: 0x10000000 / 12 rounds down to 2^24.
  EXPECT_EQ(CHashTable<int>::CapacityForBytes(0x10000000u), 0x1000000u);
}

TEST(CHashTable, InitRefusals) {
  CHashTable<int> table;
  EXPECT_EQ(table.Insert(1, 1), nullptr);  // not set up
  EXPECT_EQ(table.Find(1), nullptr);
  EXPECT_FALSE(table.Init(47));
  EXPECT_FALSE(table.IsSetUp());
  EXPECT_TRUE(table.Init(64));
  EXPECT_FALSE(table.Init(64));  // already set up
  EXPECT_EQ(table.Capacity(), 4u);
  // Forget puts the table back to not set up, so Init, refused just above, is accepted again with
  // another size.
  table.Forget();
  EXPECT_FALSE(table.IsSetUp());
  EXPECT_TRUE(table.Init(96));
  EXPECT_EQ(table.Capacity(), 8u);
}

TEST(CHashTable, FullTableKeepsOneSlotFree) {
  CHashTable<int> table;
  // 64 / 12 gives 5 slots, rounded down to 4, so the fourth insert is refused. Keys 1 and 5
  // collide because 5 & 3 is 1.
  ASSERT_TRUE(table.Init(64));
  EXPECT_NE(table.Insert(1, 10), nullptr);
  EXPECT_NE(table.Insert(5, 50), nullptr);  // same home as 1
  EXPECT_NE(table.Insert(2, 20), nullptr);
  EXPECT_EQ(table.Insert(3, 30), nullptr);
  // The capacity test comes first, so even a present key is refused.
  EXPECT_EQ(table.Insert(1, 11), nullptr);
  EXPECT_EQ(*table.Find(1), 10);
  EXPECT_EQ(*table.Find(5), 50);
  EXPECT_EQ(table.Find(3), nullptr);  // probing ends at the free slot
  EXPECT_EQ(table.Count(), 3u);
}

TEST(CHashTable, InsertOverwritesAndClearKeepsBlock) {
  CHashTable<const char*> table;
  ASSERT_TRUE(table.Init(12 * 16));
  const char* first = "first";
  const char* second = "second";
  const char** slot = table.Insert(0xDEADBEEFu, first);
  ASSERT_NE(slot, nullptr);
  // A present key keeps its slot: the same address comes back and the count stays 1.
  EXPECT_EQ(table.Insert(0xDEADBEEFu, second), slot);
  EXPECT_EQ(*table.Find(0xDEADBEEFu), second);
  EXPECT_EQ(table.Count(), 1u);
  HashTableClear(table);
  EXPECT_EQ(table.Count(), 0u);
  EXPECT_EQ(table.Find(0xDEADBEEFu), nullptr);
  EXPECT_TRUE(table.IsSetUp());
  EXPECT_NE(table.Insert(1, first), nullptr);
}

TEST(CHashTable, LinearProbingWrapsAround) {
  CHashTable<int> table;
  ASSERT_TRUE(table.Init(12 * 8));
  // Keys with home 7 fill slot 7 and wrap to slots 0 and 1.
  for (uint32_t k : {7u, 15u, 23u}) ASSERT_NE(table.Insert(k, static_cast<int>(k)), nullptr);
  EXPECT_EQ(table.SlotAt(0).key, 15u);
  EXPECT_EQ(table.SlotAt(0).home, 7u);
  EXPECT_EQ(table.SlotAt(1).key, 23u);
  EXPECT_EQ(*table.Find(23), 23);
  // A home of 0xFFFFFFFF marks an unused slot; the three keys took slots 7, 0 and 1.
  EXPECT_EQ(table.SlotAt(2).home, 0xFFFFFFFFu);
}

TEST(CPairHashTable, SizingFunction) {
  // Pair slots take 16 bytes. The entry count is rounded up to a power of two between 4 and 2^24,
  // so 5 entries need 8 slots, or 128 bytes.
  EXPECT_EQ(PairHashTableBytes(0), 64u);
  EXPECT_EQ(PairHashTableBytes(4), 64u);
  EXPECT_EQ(PairHashTableBytes(5), 128u);
  EXPECT_EQ(PairHashTableBytes(1000), 1024u * 16);
  EXPECT_EQ(PairHashTableBytes(0xFFFFFFFFu), 0x1000000u * 16);
  EXPECT_EQ(CPairHashTable<int>::CapacityForBytes(PairHashTableBytes(5)), 8u);
  EXPECT_EQ(CPairHashTable<int>::CapacityForBytes(63), 0u);
}

TEST(CPairHashTable, HomeHash) {
  CPairHashTable<int> table;
  ASSERT_TRUE(table.Init(PairHashTableBytes(16)));
  ASSERT_NE(table.Insert(3, 4, 1), nullptr);
  // The sum wraps at 32 bits, and & 15 picks one of 16 slots. The table holds nothing else, so the
  // entry must sit exactly at home.
  const uint32_t home = (4u * 69069u + 3u * 475559465u) & 15u;
  EXPECT_EQ(table.SlotAt(home).first, 3u);
  EXPECT_EQ(table.SlotAt(home).second, 4u);
  EXPECT_EQ(table.SlotAt(home).home, home);
}

TEST(CPairHashTable, EraseMovesSharedHomeEntryBack) {
  CPairHashTable<int> table;
  ASSERT_TRUE(table.Init(PairHashTableBytes(8)));
  // Find a second key with the same home as {1, 1}.
  const uint32_t home = CPairHashTable<int>::Hash(1, 1) & 7u;
  uint32_t other = 2;
  while ((CPairHashTable<int>::Hash(other, 1) & 7u) != home) ++other;
  ASSERT_NE(table.Insert(1, 1, 10), nullptr);
  ASSERT_NE(table.Insert(other, 1, 20), nullptr);
  EXPECT_EQ(table.SlotAt((home + 1) & 7u).first, other);
  // The displaced entry has to move back into the emptied home slot. If the slot were just marked
  // free, a search for it would stop there and miss it.
  EXPECT_TRUE(table.Erase(1, 1));
  EXPECT_FALSE(table.Erase(1, 1));
  EXPECT_EQ(table.Count(), 1u);
  EXPECT_EQ(table.SlotAt(home).first, other);
  EXPECT_FALSE(table.SlotAt((home + 1) & 7u).IsUsed());
  ASSERT_NE(table.Find(other, 1), nullptr);
  EXPECT_EQ(*table.Find(other, 1), 20);
}

// Random inserts and erases against std::unordered_map in a small table, so
// runs are long and wrap around.
TEST(CPairHashTable, RandomChangesStayReachable) {
  std::mt19937 rng(99);
  CPairHashTable<uint32_t> table;
  ASSERT_TRUE(table.Init(PairHashTableBytes(32)));
  std::unordered_map<uint64_t, uint32_t> reference;
  for (int step = 0; step < 5000; ++step) {
    // 24 * 3 = 72 possible pairs compete for 31 usable slots, so the table can fill up and
    // refusals get tested too.
    const uint32_t a = rng() % 24, b = rng() % 3;
    const uint64_t key = (uint64_t{a} << 32) | b;
    if (rng() % 2) {
      // Taken before Insert, which may change the count. A full table refuses a present key as
      // well, so the reference is updated only when a slot comes back.
      const bool full = table.Count() >= table.Capacity() - 1;
      uint32_t* slot = table.Insert(a, b, static_cast<uint32_t>(step));
      EXPECT_EQ(slot == nullptr, full);
      if (slot) reference[key] = static_cast<uint32_t>(step);
    } else {
      EXPECT_EQ(table.Erase(a, b), reference.erase(key) == 1);
    }
    ASSERT_EQ(table.Count(), reference.size());
  }
  for (const auto& [key, value] : reference) {
    const uint32_t* found = table.Find(static_cast<uint32_t>(key >> 32), static_cast<uint32_t>(key));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(*found, value);
  }
}
