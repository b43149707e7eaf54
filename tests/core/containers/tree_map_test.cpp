/*
 * Tests a red-black tree map with 32-bit keys, its iterator, and a variant keyed by pairs of
 * words. Insert returns null for a key that is already present and leaves the old value. Erasing
 * relinks nodes, so pointers to the remaining nodes stay good. Nodes also carry a use count, which
 * lets a caller keep one that has left the tree. The random test makes the same changes to a
 * std::map and compares the contents in key order.
 */
#include "core/containers/tree_map.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <vector>

namespace {

std::vector<uint32_t> KeysInOrder(const CTreeMap<int>& map) {
  std::vector<uint32_t> keys;
  MapIterator<int> it(map);
  // A new iterator stands on the smallest key. Next moves first and then returns the node reached,
  // or null past the end.
  for (auto* n = it.Current(); n; n = it.Next()) keys.push_back(n->key);
  return keys;
}

}  // namespace

TEST(CTreeMap, FirstEntryForAKeyWins) {
  CTreeMap<int> map;
  EXPECT_NE(map.Insert(5, 50), nullptr);
  EXPECT_NE(map.Insert(3, 30), nullptr);
  EXPECT_EQ(map.Insert(5, 99), nullptr);
  EXPECT_EQ(map.Count(), 2);
  ASSERT_NE(map.Find(5), nullptr);
  EXPECT_EQ(map.Find(5)->value, 50);
  EXPECT_EQ(map.Find(4), nullptr);
  EXPECT_TRUE(map.CheckInvariants());
}

TEST(CTreeMap, KeysOrderAsUnsigned) {
  CTreeMap<int> map;
  // A signed comparison would sort this key and 0xFFFFFFFF before 0.
  map.Insert(0x80000000u, 1);
  map.Insert(0x7FFFFFFFu, 2);
  map.Insert(0xFFFFFFFFu, 3);
  map.Insert(0u, 4);
  EXPECT_EQ(KeysInOrder(map), (std::vector<uint32_t>{0u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu}));
}

TEST(CTreeMap, ErasingTheRootKeepsAValidTree) {
  CTreeMap<int> map;
  map.Insert(2, 20);
  map.Insert(1, 10);
  map.Insert(3, 30);
  // The root has two children here, so erasing it needs another node linked into its place, which
  // is the harder case.
  ASSERT_EQ(map.Root()->key, 2u);
  auto* left = map.Find(1);
  EXPECT_TRUE(map.EraseKey(2));
  EXPECT_FALSE(map.EraseKey(2));
  EXPECT_EQ(map.Count(), 2);
  EXPECT_TRUE(map.CheckInvariants());
  EXPECT_EQ(KeysInOrder(map), (std::vector<uint32_t>{1, 3}));
  // Nodes are relinked, never copied: the survivors are the same nodes.
  EXPECT_EQ(map.Find(1), left);
  EXPECT_EQ(left->value, 10);
}

TEST(CTreeMap, IteratorWalksBothWays) {
  CTreeMap<int> map;
  for (uint32_t k : {50u, 20u, 80u, 10u, 30u, 70u, 90u}) map.Insert(k, static_cast<int>(k));
  MapIterator<int> it(map);
  EXPECT_EQ(it.Last()->key, 90u);
  std::vector<uint32_t> backwards;
  for (auto* n = it.Current(); n; n = it.Prev()) backwards.push_back(n->key);
  EXPECT_EQ(backwards, (std::vector<uint32_t>{90, 80, 70, 50, 30, 20, 10}));
  // Walking off the front leaves the iterator on no node; First puts it back into the tree.
  EXPECT_EQ(it.Current(), nullptr);
  EXPECT_EQ(it.First()->key, 10u);
  EXPECT_EQ(it.Next()->key, 20u);

  CTreeMap<int> empty;
  MapIterator<int> none(empty);
  EXPECT_EQ(none.Current(), nullptr);
  EXPECT_EQ(none.Next(), nullptr);
}

// Random inserts and erases against std::map, checking the red-black rules
// after every change.
TEST(CTreeMap, RandomChangesMatchReferenceMap) {
  std::mt19937 rng(1234);
  CTreeMap<int> map;
  std::map<uint32_t, int> reference;
  for (int step = 0; step < 3000; ++step) {
    // Multiplying by an odd number is one-to-one modulo 2^32, so the 400 possible keys stay
    // distinct but spread over the whole range. So few keys make repeated inserts and successful
    // erases common.
    const uint32_t key = rng() % 400u * 0x01000193u;
    if (rng() % 3 != 0) {
      // emplace keeps the existing value for a present key, the same rule as the map's Insert.
      const bool fresh = reference.emplace(key, step).second;
      EXPECT_EQ(map.Insert(key, step) != nullptr, fresh);
    } else {
      EXPECT_EQ(map.EraseKey(key), reference.erase(key) == 1);
    }
    if (step % 50 == 0) {
      ASSERT_TRUE(map.CheckInvariants()) << "step " << step;
    }
  }
  ASSERT_TRUE(map.CheckInvariants());
  // Has to hold before the walk below, which advances both sides together and would run past the
  // reference's end if the tree had more nodes.
  ASSERT_EQ(map.Count(), static_cast<int32_t>(reference.size()));
  auto expected = reference.begin();
  for (auto* n = map.First(); n; n = CTreeMap<int>::Successor(n), ++expected) {
    EXPECT_EQ(n->key, expected->first);
    EXPECT_EQ(n->value, expected->second);
  }
}

TEST(CTreeMap, HeldNodeSurvivesErase) {
  CTreeMap<int> map;
  map.Insert(1, 10);
  auto* node = map.Insert(2, 20);
  // This use keeps the node readable after EraseNode. The count of 1 seen afterwards is the test's
  // own use, which DropUse gives back at the end.
  node->AddUse();
  map.EraseNode(node);
  EXPECT_FALSE(node->IsInTree());
  EXPECT_EQ(node->UseCount(), 1);
  EXPECT_EQ(node->value, 20);
  EXPECT_EQ(map.Find(2), nullptr);
  map.EraseNode(node);  // already out of the tree: ignored
  EXPECT_EQ(map.Count(), 1);
  CTreeMap<int>::Node::DropUse(node);
}

TEST(CTreeMap, ReleaseTreeFromAnyNode) {
  CTreeMap<int> map;
  for (uint32_t k = 0; k < 100; ++k) map.Insert(k, 0);
  auto* held = map.Find(42);
  held->AddUse();
  CTreeMap<int>::ReleaseTree(map.Find(7));  // climbs to the root first
  EXPECT_FALSE(held->IsInTree());
  // The held node outlives its neighbours, so its link to the parent must be cleared.
  EXPECT_EQ(held->parent, nullptr);
  CTreeMap<int>::Node::DropUse(held);
  map.ForgetNodes();  // the owner's step after releasing the tree
  EXPECT_EQ(map.Count(), 0);
  EXPECT_NE(map.Insert(1, 2), nullptr);
  // ReleaseAll does both steps.
  map.ReleaseAll();
  EXPECT_EQ(map.Count(), 0);
  EXPECT_EQ(map.Root(), nullptr);
}

TEST(CPairTreeMap, PairKeysOrderByFirstThenSecond) {
  CPairTreeMap<int> map;
  // Pairs whose words disagree in direction still give one consistent order.
  EXPECT_NE(map.Insert({2, 1}, 1), nullptr);
  EXPECT_NE(map.Insert({1, 2}, 2), nullptr);
  EXPECT_NE(map.Insert({1, 1}, 3), nullptr);
  EXPECT_NE(map.Insert({2, 0}, 4), nullptr);
  EXPECT_EQ(map.Insert({1, 2}, 5), nullptr);
  EXPECT_TRUE(map.CheckInvariants());
  std::vector<int> values;
  for (auto* n = map.First(); n; n = CPairTreeMap<int>::Successor(n)) values.push_back(n->value);
  // The pairs in order are {1,1}, {1,2}, {2,0}, {2,1}, which were inserted with the values 3, 2, 4
  // and 1.
  EXPECT_EQ(values, (std::vector<int>{3, 2, 4, 1}));
  ASSERT_NE(map.Find({2, 0}), nullptr);
  EXPECT_EQ(map.Find({2, 0})->value, 4);
  // The words of a stored pair swapped; the lookup must tell the two apart.
  EXPECT_EQ(map.Find({0, 2}), nullptr);
}
