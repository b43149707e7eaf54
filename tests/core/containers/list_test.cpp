/*
 * Tests a doubly linked list whose head, tail, count and links must agree after each kind of
 * change. One helper copies the values out from front to back, and another walks the nodes and
 * compares the links with the tail and the count. The last tests use lists of pointers, where
 * emptying the list can also free, delete or release what the pointers refer to. A small counting
 * class shows how many of its objects are still alive afterwards.
 */
#include "core/containers/list.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/memory/mem_alloc.h"

namespace {

template <typename T>
std::vector<T> Values(const CList<T>& list) {
  std::vector<T> out;
  for (const T& v : list) out.push_back(v);
  return out;
}

// Checks both directions of the links against the count.
template <typename T>
bool LinksConsistent(const CList<T>& list) {
  int32_t n = 0;
  const CListNode<T>* prev = nullptr;
  for (const CListNode<T>* node = list.Head(); node; node = node->next) {
    if (node->prev != prev) return false;
    prev = node;
    ++n;
  }
  // After the walk prev is the last node reached, so it must be the tail. For an empty list it is
  // still null and n is 0.
  return prev == list.Tail() && n == list.Count();
}

struct Record {
  // Must stay the first member: FindByKey compares the first word of the record that a node points
  // to.
  uint32_t key;
  int payload;
};

// Starts with one reference, held by its creator, and counts live objects so that a test can see
// whether a destructor ran.
struct Counted {
  static int live;
  int refs = 1;
  Counted() { ++live; }
  virtual ~Counted() { --live; }
  // Deletes the object when the last reference goes, so a caller must not touch it after giving up
  // its own.
  void Release() {
    if (--refs == 0) delete this;
  }
};
int Counted::live = 0;

}  // namespace

TEST(CList, PushBackPushFrontAndOrder) {
  CList<int> list;
  EXPECT_TRUE(list.IsEmpty());
  list.PushBack(2);
  list.PushBack(3);
  list.PushFront(1);
  EXPECT_EQ(Values(list), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(list.Count(), 3);
  EXPECT_TRUE(LinksConsistent(list));
  // The value sits at the node's start.
  CListNode<int>* node = list.Head()->next;
  EXPECT_EQ(CListNode<int>::FromValue(&node->value), node);
}

TEST(CList, RemovingHeadTailAndOnlyNode) {
  CList<int> one;
  one.RemoveNode(one.PushBack(7));
  EXPECT_EQ(one.Count(), 0);
  EXPECT_EQ(one.Head(), nullptr);
  EXPECT_EQ(one.Tail(), nullptr);

  CList<int> two;
  auto* a = two.PushBack(1);
  auto* b = two.PushBack(2);
  two.RemoveNode(a);
  EXPECT_EQ(two.Head(), b);
  EXPECT_EQ(two.Tail(), b);
  EXPECT_TRUE(LinksConsistent(two));

  CList<int> other;
  a = other.PushBack(1);
  b = other.PushBack(2);
  other.RemoveNode(b);
  EXPECT_EQ(other.Head(), a);
  EXPECT_EQ(other.Tail(), a);
  EXPECT_EQ(a->next, nullptr);
}

TEST(CList, FindRemoveAndFindIf) {
  CList<int> list;
  for (int v : {4, 5, 4, 6}) list.PushBack(v);
  EXPECT_EQ(list.Find(4), list.Head());
  EXPECT_EQ(list.Find(9), nullptr);
  EXPECT_TRUE(list.Remove(4));
  EXPECT_EQ(Values(list), (std::vector<int>{5, 4, 6}));
  EXPECT_FALSE(list.Remove(9));
  // The second argument of FindIf is passed on to the predicate as limit. The list is 5, 4, 6 by
  // now and 5 is not above 5, so 6 is found.
  auto* found = list.FindIf([](CListNode<int>* n, int limit) { return n->value > limit; }, 5);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->value, 6);
  EXPECT_TRUE(LinksConsistent(list));
}

TEST(CList, FindByKeyReadsTheRecordsFirstWord) {
  Record a{0x1111, 1}, b{0x2222, 2};
  CList<Record*> list;
  list.PushBack(&a);
  // The search has to step over a null pointer instead of reading a key through it.
  list.PushBack(nullptr);
  list.PushBack(&b);
  ASSERT_NE(list.FindByKey(0x2222), nullptr);
  EXPECT_EQ(list.FindByKey(0x2222)->value, &b);
  EXPECT_EQ(list.FindByKey(0x3333), nullptr);
}

TEST(CList, InsertAfterAndPushBackEmpty) {
  CList<Record> list;
  auto* first = list.PushBackEmpty();
  first->value = {1, 10};
  auto* last = list.InsertAfter(first);
  last->value.key = 3;
  EXPECT_EQ(list.Tail(), last);
  // Here first has a successor, so the new node goes between two others and the tail stays put,
  // unlike the insert before it.
  auto* middle = list.InsertAfter(first);
  middle->value.key = 2;
  // A null position means the front of the list.
  auto* front = list.InsertAfter(nullptr);
  front->value.key = 0;
  std::vector<uint32_t> keys;
  for (const Record& r : list) keys.push_back(r.key);
  EXPECT_EQ(keys, (std::vector<uint32_t>{0, 1, 2, 3}));
  EXPECT_EQ(middle->value.payload, 0);  // default-constructed
  EXPECT_TRUE(LinksConsistent(list));
}

TEST(CList, EraseAtIteratorAndSteps) {
  CList<int> list;
  for (int v = 1; v <= 5; ++v) list.PushBack(v);
  auto it = list.Begin();
  while (it.Current()) {
    // EraseAt returns an iterator at the node after the erased one, so the loop steps only when
    // nothing was erased. Stepping as well would skip 3 after erasing 2.
    if (it.Current()->value % 2 == 0)
      it = list.EraseAt(it);
    else
      it.Step();
  }
  EXPECT_EQ(Values(list), (std::vector<int>{1, 3, 5}));
  EXPECT_TRUE(LinksConsistent(list));
  auto walk = list.Begin();
  // Step returns the node it is leaving and then advances, so the first call gives 1 and the call
  // after the last node gives null.
  EXPECT_EQ(walk.Step()->value, 1);
  EXPECT_EQ(walk.Step()->value, 3);
  EXPECT_EQ(walk.Step()->value, 5);
  EXPECT_EQ(walk.Step(), nullptr);
}

TEST(CList, MoveToBackAndFront) {
  CList<int> list;
  auto* a = list.PushBack(1);
  list.PushBack(2);
  auto* c = list.PushBack(3);
  list.MoveToBack(a);
  EXPECT_EQ(Values(list), (std::vector<int>{2, 3, 1}));
  list.MoveToFront(c);
  EXPECT_EQ(Values(list), (std::vector<int>{3, 2, 1}));
  // c is already the head and a already the tail, so both moves must change nothing.
  list.MoveToFront(c);
  list.MoveToBack(a);
  EXPECT_EQ(Values(list), (std::vector<int>{3, 2, 1}));
  EXPECT_EQ(list.Count(), 3);
  EXPECT_TRUE(LinksConsistent(list));
}

TEST(CList, ClearsLeaveListReusable) {
  CList<int> empty;
  empty.Clear();
  EXPECT_TRUE(empty.IsEmpty());
  EXPECT_EQ(empty.Count(), 0);

  CList<void*> blocks;
  blocks.PushBack(MemAlloc(24));
  blocks.PushBack(MemAlloc(100));
  blocks.FreeAll();  // the sanitizer's leak check sees the blocks go back
  EXPECT_EQ(blocks.Count(), 0);
  EXPECT_EQ(blocks.Tail(), nullptr);
  blocks.PushBack(nullptr);
  EXPECT_EQ(blocks.Count(), 1);

  // The counter is static and shared with the next test, so each sets it to zero first.
  Counted::live = 0;
  CList<Counted*> owned;
  owned.PushBack(new Counted);
  owned.PushBack(new Counted);
  owned.DeleteAll();
  EXPECT_EQ(Counted::live, 0);
  EXPECT_TRUE(owned.IsEmpty());
}

TEST(CList, ClearReleasingDestroysOnlyTheLastReference) {
  Counted::live = 0;
  auto* shared = new Counted;
  // The other object holds one reference and is destroyed by the clear; this one drops from 2 to 1
  // and survives, leaving one live object.
  shared->refs = 2;  // also held elsewhere
  CList<Counted*> list;
  list.PushBack(new Counted);
  list.PushBack(shared);
  list.ClearReleasing();
  EXPECT_EQ(Counted::live, 1);
  EXPECT_EQ(shared->refs, 1);
  EXPECT_TRUE(list.IsEmpty());
  shared->Release();
  EXPECT_EQ(Counted::live, 0);
}
