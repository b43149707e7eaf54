#include "core/memory/countdown_list.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<float> Times(CCountdownList& list) {
  std::vector<float> times;
  for (const CountdownEntry& entry : list.Entries()) times.push_back(entry.remaining);
  return times;
}

TEST(CountdownListTest, EntriesExpireWhenTheirTimeReachesZero) {
  CCountdownList list;
  list.Add(CountdownEntry::kNoId, "a", 1.0f, 0, 0);
  list.Add(7, "b", 0.5f, 0, 0);
  list.Add(CountdownEntry::kNoId, "c", 2.0f, 0, 0);
  list.Update(0.5f);  // "b" lands exactly on 0
  ASSERT_EQ(list.Count(), 2);
  EXPECT_STREQ(list.Entries().Head()->value.text, "a");
  EXPECT_EQ(Times(list), (std::vector<float>{0.5f, 1.5f}));
  list.Update(1.0f);
  EXPECT_EQ(Times(list), (std::vector<float>{0.5f}));
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
}

TEST(CountdownListTest, MoreThanTenEntriesShrinkByOnePerStepTowardsTen) {
  CCountdownList list;
  const float times[12] = {50, 40, 30, 20, 60, 10, 70, 10, 80, 90, 100, 110};
  for (float t : times) list.Add(CountdownEntry::kNoId, "x", t, 0, 0);

  list.Update(1.0f);  // nothing expires; the first entry with the least time is marked
  EXPECT_EQ(list.Count(), 12);
  int marked = 0;
  for (const CountdownEntry& entry : list.Entries()) {
    if (entry.flags & CountdownEntry::kFlagRemove) {
      ++marked;
      EXPECT_EQ(entry.remaining, 9.0f);
    }
  }
  EXPECT_EQ(marked, 1);
  EXPECT_TRUE(list.Entries().Head()->next->next->next->next->next->value.flags & CountdownEntry::kFlagRemove);

  list.Update(1.0f);  // the marked entry goes, the other 9-second entry is marked
  EXPECT_EQ(list.Count(), 11);
  list.Update(1.0f);
  EXPECT_EQ(Times(list), (std::vector<float>{47, 37, 27, 17, 57, 67, 77, 87, 97, 107}));
  list.Update(1.0f);  // ten remain: nothing is marked any more
  EXPECT_EQ(list.Count(), 10);
  for (const CountdownEntry& entry : list.Entries()) EXPECT_EQ(entry.flags & CountdownEntry::kFlagRemove, 0u);
}

TEST(CountdownListTest, AddKeepsItsFieldsAndAlwaysTerminatesTheText) {
  CCountdownList list;
  const std::string long_text(200, 'q');
  CountdownEntry& entry = list.Add(12, long_text.c_str(), 3.0f, 99, 0xFF);
  EXPECT_EQ(std::strlen(entry.text), 127u);
  EXPECT_EQ(entry.id, 12u);
  EXPECT_EQ(entry.value, 99u);
  EXPECT_EQ(entry.flags, CountdownEntry::kFlagGiven);  // the adder cannot mark for removal
  EXPECT_STREQ(list.Add(CountdownEntry::kNoId, nullptr, 1.0f, 0, 0).text, "");
}

TEST(CountdownListTest, TheProgramsListHasItsOwnId) {
  CCountdownList& list = CCountdownList::Get();
  EXPECT_EQ(&list, &CCountdownList::Get());
  CCountdownList other;
  EXPECT_NE(other.Id(), list.Id());
  EXPECT_NE(list.Id(), 0u);
}

}  // namespace

namespace {

// The entries' list: erasing an element hands back the one after it in the
// order the list is walked, or an empty iterator after the last; erasing the
// only element leaves the list empty with both ends cleared.
TEST(CountdownListTest, ErasingFromTheTimedListHandsBackTheNextElement) {
  CTimedList list;
  for (float seconds : {1.0f, 2.0f, 3.0f}) list.PushBackEmpty()->value.remaining = seconds;
  CTimedList::Iterator it = list.EraseAt(list.Begin());
  ASSERT_NE(it.Current(), nullptr);
  EXPECT_EQ(it.Current()->value.remaining, 2.0f);
  EXPECT_EQ(list.Count(), 2);
  EXPECT_EQ(list.Head(), it.Current());
  it.Step();
  it = list.EraseAt(it);
  EXPECT_EQ(it.Current(), nullptr) << "the last element erased: nothing after it";
  EXPECT_EQ(list.Count(), 1);
  EXPECT_EQ(list.Head(), list.Tail());
  it = list.EraseAt(list.Begin());
  EXPECT_EQ(it.Current(), nullptr);
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.Head(), nullptr);
  EXPECT_EQ(list.Tail(), nullptr);
  // The list takes values again after it was emptied.
  list.PushBackEmpty()->value.remaining = 4.0f;
  EXPECT_EQ(list.Count(), 1);
  EXPECT_EQ(list.Head()->value.remaining, 4.0f);
}

}  // namespace
