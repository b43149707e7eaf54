#include "input/controls_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/text/crc_string.h"

namespace {

TEST(ControlsFile, MapsBindingsAndChains) {
  const char* text =
      "# comment\n"
      "[InputMap]\n"
      "Name GAMEPLAY_COMMON\n"
      "ACTION TeamAction DOWN MOVE_ORDER tight\n"
      "LSTICK_X None ANALOG MOVE_CURSOR_AXIS none\n"
      "[InputMap]\n"
      "Name HUDStateTeamInactive\n"
      "Next GAMEPLAY_COMMON\n"
      "Y None DOWN STATE_CHANGE HUDStateTeamRadar\r\n";
  ControlsFileMaps maps;
  std::vector<std::string> messages;
  ASSERT_EQ(ParseControlsFile(text, "c.ini", &maps, &messages), 2u);
  EXPECT_TRUE(messages.empty()) << messages.front();
  InputMap* common = maps.Find(CrcStringConst("GAMEPLAY_COMMON"));
  InputMap* inactive = maps.Find(CrcStringConst("HUDStateTeamInactive"));
  ASSERT_NE(common, nullptr);
  ASSERT_NE(inactive, nullptr);
  EXPECT_EQ(common->digital_count, 1u);
  EXPECT_EQ(common->analog_count, 1u);
  EXPECT_EQ(common->next_map, nullptr);
  EXPECT_EQ(inactive->next_map, common);
  ASSERT_EQ(inactive->digital_count, 1u);
  EXPECT_EQ(inactive->digital[0].parameter_hash, CrcStringConst("HUDStateTeamRadar"));
  EXPECT_EQ(inactive->digital[0].gate_hash, 0u);  // "None"
  EXPECT_EQ(maps.Find(CrcStringConst("nothing")), nullptr);
}

TEST(ControlsFile, BadLinesAreReportedAndSkipped) {
  const struct {
    const char* text;
    size_t maps;
    const char* message;
  } cases[] = {
      {"Y None DOWN STATE_CHANGE x\n", 0, "c.ini:1: a line outside an input map"},
      {"[InputMap]\nName A\nBOGUS None DOWN STATE_CHANGE x\n", 1, "c.ini:3: unknown control 'BOGUS'"},
      {"[InputMap]\nName A\nY None DOWN\n", 1, "c.ini:3: a binding is CONTROL GATE KIND TAG [PARAMETER]"},
      {"[InputMap]\nName\n", 0, "c.ini:2: Name takes one name"},
      {"[InputMap]\nY None DOWN STATE_CHANGE x\n", 0, "an input map without a name is dropped"},
      {"[Radial]\nName A\n", 0, "c.ini:1: unknown section [Radial]"},
  };
  for (const auto& c : cases) {
    ControlsFileMaps maps;
    std::vector<std::string> messages;
    EXPECT_EQ(ParseControlsFile(c.text, "c.ini", &maps, &messages), c.maps) << c.text;
    ASSERT_FALSE(messages.empty()) << c.text;
    EXPECT_NE(messages.front().find(c.message), std::string::npos) << messages.front();
  }
  // A loop of next maps is linked as written; walks stop at the chain limit.
  ControlsFileMaps loop;
  ASSERT_EQ(ParseControlsFile("[InputMap]\nName A\nNext B\nY None DOWN STATE_CHANGE x\n[InputMap]\nName B\nNext A\n",
                              "c.ini", &loop, nullptr),
            2u);
  int seen = 0;
  ForEachDigitalBindingInChain(loop.Find(CrcStringConst("A")), [&](const DigitalBinding&) { ++seen; });
  EXPECT_EQ(seen, kMaxInputMapChain / 2);
}

}  // namespace
