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
