// Stand-ins are noted once per run, in the order first seen, however often
// they are called and whatever buffer carries the name.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/debug/stand_in.h"

namespace {

TEST(StandInTest, EachNameIsNotedOnceInOrderEvenFromAReusedBuffer) {
  ClearStandInsNoted();
  for (int i = 0; i < 3; ++i) {
    NoteStandIn("CFirst::Method");
    NoteStandIn("CSecond::Method");
  }
  // One buffer carrying two names in turn: the second is a new name, and a
  // copy of the first at another address is not noted again.
  char buffer[32];
  std::strcpy(buffer, "CThird::Method");
  NoteStandIn(buffer);
  std::strcpy(buffer, "CFourth::Method");
  NoteStandIn(buffer);
  std::string copy = "CFirst::Method";
  NoteStandIn(copy.c_str());
  EXPECT_EQ(StandInsNoted(),
            (std::vector<std::string>{"CFirst::Method", "CSecond::Method", "CThird::Method", "CFourth::Method"}));
  ClearStandInsNoted();
  EXPECT_TRUE(StandInsNoted().empty());
  NoteStandIn("CFirst::Method");
  EXPECT_EQ(StandInsNoted().size(), 1u);
  ClearStandInsNoted();
}

}  // namespace
