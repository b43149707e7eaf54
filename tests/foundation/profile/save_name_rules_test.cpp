// The rules a name must meet before it names a file of the save storage.
#include "foundation/profile/save_name_rules.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/profile/profile_record.h"

namespace {

TEST(SaveNameRules, PlainNamesPassAndPathPartsDoNot) {
  const struct {
    std::u16string name;
    bool accepted;
  } cases[] = {
      {u"Replay 1", true},         {u"Outpost - won", true}, {u"\u00C9t\u00E9", true},
      {u"\xD83D\xDE00 smile", true}, {u"", false},             {u"..\\Profile", false},
      {u"a/b", false},             {u"U:x", false},           {u".hidden", false},
      {u" lead", false},           {u"tab\there", false},      {u"star*", false},
      {u"pipe|", false},           {u"\xD83D alone", false},  {u"\xDE00 low", false},
  };
  for (const auto& c : cases) {
    std::u16string text = c.name;
    text.push_back(0);
    EXPECT_EQ(IsSaveStorageName(text.c_str(), kSaveNameCapacity), c.accepted)
        << std::string(c.name.begin(), c.name.end());
  }
  EXPECT_FALSE(IsSaveStorageName(nullptr, kSaveNameCapacity));
}

TEST(SaveNameRules, ANameMustEndWithinItsCapacity) {
  std::u16string full(kSaveNameCapacity, u'a');
  EXPECT_FALSE(IsSaveStorageName(full.c_str(), kSaveNameCapacity));
  full[kSaveNameCapacity - 1] = 0;
  EXPECT_TRUE(IsSaveStorageName(full.c_str(), kSaveNameCapacity));
  // A pair split by the end of the capacity is refused.
  char16_t split[3] = {u'a', 0xD83D, 0xDE00};
  EXPECT_FALSE(IsSaveStorageName(split, 2));
}

}  // namespace
