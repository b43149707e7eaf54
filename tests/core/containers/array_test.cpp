/*
 * Checks how two growable arrays and a record pool size their storage and what they keep when it
 * changes. CArray's second template argument is the step its capacity is rounded up to, and many
 * of the expected numbers follow from that rounding. Count and capacity are asserted separately,
 * because shrinking the count leaves the block in place while Free drops both to zero. The pool
 * test hands record indices from one user's entry array to another through the free stack.
 */
#include "core/containers/array.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstdint>

#include "core/containers/record_pool.h"
#include "core/containers/sized_array.h"

namespace {
struct Vec16 {
  float x, y, z, w;
  // x, y and z stay uninitialised here, so a test must write them before reading them; w alone
  // shows that the constructor ran.
  Vec16() : w(0.0f) {}
};
}  // namespace

TEST(CArray, ReserveRoundsAndNeverShrinks) {
  CArray<int, 128> a;
  EXPECT_TRUE(a.Reserve(129));
  EXPECT_EQ(a.Capacity(), 256);
  EXPECT_TRUE(a.Reserve(10));
  EXPECT_EQ(a.Capacity(), 256);
  CArray<int, 16> b;
  b.Reserve(1);
  EXPECT_EQ(b.Capacity(), 16);
  // With no step given, the capacity is exactly what was asked for.
  CArray<int> exact;
  exact.Reserve(5);
  EXPECT_EQ(exact.Capacity(), 5);
}

// The two roundings the vehicle code's arrays use: records of a rig in fours,
// physics records in sixteens.
TEST(CArray, GrowingFromEmptyRoundsToTheArraysStep) {
  CArray<Vec16, 4> rig;
  // 5 rounds up to the next multiple of 4, which is 8; 17 in steps of 16 gives 32.
  ASSERT_TRUE(rig.SetCount(5));
  EXPECT_EQ(rig.Capacity(), 8);
  CArray<Vec16, 16> physics;
  ASSERT_TRUE(physics.SetCount(17));
  EXPECT_EQ(physics.Capacity(), 32);
  rig.Free();
  EXPECT_EQ(rig.Capacity(), 0);
  EXPECT_EQ(rig.Count(), 0);
  EXPECT_EQ(rig.Data(), nullptr);
}

TEST(CArray, ReserveKeepsElements) {
  CArray<int, 2> a;
  for (int i = 0; i < 50; ++i) a.Add(i * 3);
  EXPECT_EQ(a.Count(), 50);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(a[i], i * 3);
  a.Reserve(200, false);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(a[i], i * 3);
}

TEST(CArray, SetCountConstructsAndShrinkKeepsBlock) {
  CArray<Vec16, 64> a;
  ASSERT_TRUE(a.SetCount(3));
  EXPECT_EQ(a[2].w, 0.0f);
  EXPECT_EQ(a.Capacity(), 64);
  a[0].x = 5.0f;
  ASSERT_TRUE(a.SetCount(1));
  EXPECT_EQ(a.Count(), 1);
  EXPECT_EQ(a.Capacity(), 64);
  EXPECT_EQ(a[0].x, 5.0f);
  a.Free();
  EXPECT_EQ(a.Count(), 0);
  EXPECT_EQ(a.Capacity(), 0);
  EXPECT_EQ(a.Data(), nullptr);
}

TEST(CArray, SixteenBitLimitIsRefusedNotOverflowed) {
  CArray<uint8_t, 256> a;
  // 32,767 rounds to 32,768 in steps of 256, which the 16-bit capacity cannot
  // hold: the capacity stops at 32,767.
  ASSERT_TRUE(a.SetCount(32767));
  EXPECT_EQ(a.Capacity(), 32767);
  EXPECT_EQ(a.Count(), 32767);
  a[32766] = 9;
  EXPECT_EQ(a.Add(1), nullptr);
  // One above the largest signed 16-bit value. The refusals must leave count and capacity as they
  // were.
  EXPECT_FALSE(a.Reserve(32768));
  EXPECT_FALSE(a.SetCount(40000));
  EXPECT_FALSE(a.SetCount(-1));
  EXPECT_EQ(a.Count(), 32767);
  EXPECT_EQ(a.Capacity(), 32767);
}

TEST(CSizedArray, ResizeRebuildsWithoutKeeping) {
  CSizedArray<uint16_t> a;
  a.Resize(4);
  a[0] = 7;
  // The elements are rebuilt as zeros, so the 7 written above is gone.
  a.Resize(6);
  EXPECT_EQ(a.Count(), 6);
  EXPECT_EQ(a[0], 0);
  a.Resize(0);
  EXPECT_EQ(a.Count(), 0);
  EXPECT_EQ(a.Data(), nullptr);
}

TEST(CRecordPool, ReusesMostRecentlyFreedIndexFirst) {
  CRecordPool<RenderRecord> pool;
  CRecordPool<RenderRecord>::EntryArray user;
  RenderRecord* first = pool.Append(user, 10);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->axis[0], 0.707f);
  EXPECT_EQ(first->axis[1], -0.707f);
  EXPECT_EQ(first->range, FLT_MAX);
  EXPECT_EQ(first->scale, 1.0f);
  pool.Append(user, 11);
  pool.Append(user, 12);
  EXPECT_EQ(pool.RecordCount(), 3);

  // Index 2 is freed last and is on top of the free stack, so the next appends get 2, then 0, then
  // the new index 3.
  pool.Release(0);
  pool.Release(2);
  CRecordPool<RenderRecord>::EntryArray other;
  pool.Append(other, 20);
  pool.Append(other, 21);
  pool.Append(other, 22);
  ASSERT_EQ(other.Count(), 3);
  EXPECT_EQ(other[0].index, 2);
  EXPECT_EQ(other[1].index, 0);
  EXPECT_EQ(other[2].index, 3);  // a new record once the free stack is empty
  EXPECT_EQ(other[2].value, 22u);
  EXPECT_EQ(pool.RecordCount(), 4);

  pool.ReleaseAll(other);
  EXPECT_EQ(other.Count(), 0);
  EXPECT_EQ(pool.FreeCount(), 3);
}
