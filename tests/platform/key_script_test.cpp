// Key scripts: the lines a window run's keyboard follows, read into events
// in frame order; a line that cannot be read is named and skipped.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/controller/key_script.h"
#include "platform/controller/keyboard_map.h"

namespace {

// Events are sorted by frame, and those of one frame keep the order of their lines: 160 goes down
// before it comes up, although 150 and 152 were written between the two. Comments and empty lines
// yield no event, which leaves six.
TEST(KeyScriptTest, LinesBecomeKeyEventsInFrameOrder) {
  const char* text =
      "# the team, then the stick\n"
      "160 down Up\n"
      "150 down Right   # a comment after an event\n"
      "152 up Right\n"
      "160 up Up\n"
      "\n"
      "200 down Left Shift\n"
      "  200   up   Return  \n";
  platform::KeyScript script;
  std::vector<std::string> messages;
  ASSERT_EQ(platform::ParseKeyScript(text, "keys.txt", &script, &messages), 6u);
  EXPECT_TRUE(messages.empty());
  struct Expected {
    uint32_t frame;
    bool down;
    const char* key;
  };
  const Expected expected[] = {{150, true, "Right"}, {152, false, "Right"},     {160, true, "Up"},
                               {160, false, "Up"},   {200, true, "Left Shift"}, {200, false, "Return"}};
  for (size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(script.events[i].frame, expected[i].frame);
    EXPECT_EQ(script.events[i].down, expected[i].down);
    EXPECT_EQ(script.events[i].scancode, platform::KeyScancodeOfName(expected[i].key));
    // Zero stands for an unknown key, so without this check a misspelt name could match on both
    // sides.
    EXPECT_GT(script.events[i].scancode, 0);
  }
}

TEST(KeyScriptTest, ALineThatCannotBeReadIsNamedAndSkipped) {
  struct Case {
    const char* line;
    const char* why;
  };
  // Frames count from 1, so 0 is refused, and 99999999999 does not fit in the 32-bit frame. The
  // number after the file name is the line.
  const Case cases[] = {
      {"12 down", "keys.txt:1: an event needs a frame, 'down' or 'up' and a key"},
      {"12", "keys.txt:1: an event needs a frame, 'down' or 'up' and a key"},
      {"0 down A", "keys.txt:1: bad frame '0'"},
      {"-3 down A", "keys.txt:1: bad frame '-3'"},
      {"12x down A", "keys.txt:1: bad frame '12x'"},
      {"99999999999 down A", "keys.txt:1: bad frame '99999999999'"},
      {"12 press A", "keys.txt:1: unknown verb 'press'"},
      {"12 down NoSuchKey", "keys.txt:1: unknown key 'NoSuchKey'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    platform::KeyScript script;
    // The leftover event must be gone afterwards, or the single event expected below would be two.
    script.events.push_back({});  // the read starts afresh
    std::vector<std::string> messages;
    // The good second line must still be read after the bad first one, so a faulty line costs
    // itself and nothing more.
    EXPECT_EQ(platform::ParseKeyScript(std::string(c.line) + "\n20 up A\n", "keys.txt", &script, &messages), 1u);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], c.why);
    ASSERT_EQ(script.events.size(), 1u);
    EXPECT_EQ(script.events[0].frame, 20u);
  }
}

}  // namespace
