/*
 * Tests a heap of fixed capacity that hands out the largest 32-bit priority first. Slot 0 holds a
 * sentinel of priority 0xFFFFFFFF and the entries start at slot 1. Push and Pop are refused until
 * Init or InitOver has succeeded, and Top returns null on an empty heap, which is what ends the
 * draining loops.
 */
#include "core/containers/priority_heap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <vector>

TEST(CPriorityHeap, EqualPrioritiesComeOutLatestFirst) {
  CPriorityHeap<char> heap;
  ASSERT_TRUE(heap.Init(8));
  heap.Push(2, 'a');
  heap.Push(7, 'b');
  // Same priority as 'b' but pushed later, so it must come out before 'b'.
  heap.Push(7, 'c');
  std::vector<uint32_t> priorities;
  std::string values;
  while (const auto* top = heap.Top()) {
    priorities.push_back(top->priority);
    values += top->value;
    ASSERT_TRUE(heap.Pop());
  }
  EXPECT_EQ(priorities, (std::vector<uint32_t>{7, 7, 2}));
  EXPECT_EQ(values, "cba");
}

TEST(CPriorityHeap, LargestPriorityDoesNotPassTheSentinel) {
  CPriorityHeap<int> heap;
  ASSERT_TRUE(heap.Init(4));
  // This priority equals the sentinel's. Newer entries rise above equal ones, so without a stop at
  // the root this one would climb into slot 0.
  EXPECT_TRUE(heap.Push(0xFFFFFFFFu, 1));
  EXPECT_TRUE(heap.Push(5, 2));
  EXPECT_TRUE(heap.Push(0xFFFFFFFFu, 3));
  EXPECT_EQ(heap.Count(), 3);
  EXPECT_EQ(heap.Top()->value, 3);
  heap.Pop();
  EXPECT_EQ(heap.Top()->value, 1);
  heap.Pop();
  EXPECT_EQ(heap.Top()->priority, 5u);
}

TEST(CPriorityHeap, PushWhenFullAndPopWhenEmptyAreRefused) {
  CPriorityHeap<int> heap;
  EXPECT_FALSE(heap.Push(1, 1));  // not set up
  EXPECT_FALSE(heap.Pop());
  ASSERT_TRUE(heap.Init(2));
  EXPECT_FALSE(heap.Pop());
  EXPECT_EQ(heap.Count(), 0);
  EXPECT_TRUE(heap.Push(1, 1));
  EXPECT_TRUE(heap.Push(9, 2));
  EXPECT_TRUE(heap.IsFull());
  EXPECT_FALSE(heap.Push(100, 3));
  EXPECT_EQ(heap.Top()->priority, 9u);
  EXPECT_TRUE(heap.Pop());
  EXPECT_TRUE(heap.Pop());
  EXPECT_FALSE(heap.Pop());
  EXPECT_EQ(heap.Count(), 0);
  EXPECT_EQ(heap.Top(), nullptr);
  EXPECT_TRUE(heap.Push(4, 4));  // still usable
  EXPECT_EQ(heap.Top()->value, 4);
}

TEST(CPriorityHeap, RunsOverCallersBlock) {
  // One entry more than the capacity of 3 passed below, because the sentinel takes slot 0.
  CPriorityHeap<int>::Entry block[4] = {};
  CPriorityHeap<int> heap;
  EXPECT_FALSE(heap.InitOver(nullptr, 3));
  ASSERT_TRUE(heap.InitOver(block, 3));
  EXPECT_EQ(block[0].priority, 0xFFFFFFFFu);
  heap.Push(3, 30);
  EXPECT_EQ(block[1].value, 30);
}

TEST(CPriorityHeap, PopsInDescendingOrder) {
  std::mt19937 rng(7);
  CPriorityHeap<int> heap;
  ASSERT_TRUE(heap.Init(200));
  std::vector<uint32_t> pushed;
  for (int i = 0; i < 200; ++i) {
    // About one push in five gets the largest priority and the rest fall in 0 to 49, so 200 pushes
    // contain many duplicates.
    const uint32_t p = (rng() % 5 == 0) ? 0xFFFFFFFFu : rng() % 50;
    pushed.push_back(p);
    ASSERT_TRUE(heap.Push(p, i));
  }
  std::sort(pushed.begin(), pushed.end(), std::greater<>());
  std::vector<uint32_t> popped;
  while (const auto* top = heap.Top()) {
    popped.push_back(top->priority);
    heap.Pop();
  }
  EXPECT_EQ(popped, pushed);
}
