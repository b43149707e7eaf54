// The game lobby's status pieces: the network-error table, the start
// button's blink and the briefing's window of lines.
#include "shell/lobby_screens.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/text/crc_string.h"

namespace {

TEST(LobbyScreensTest, ANetworkErrorCodeChoosesItsTextAndLegend) {
  struct Case {
    uint32_t code;
    uint32_t key;
    int32_t legend;
  } cases[] = {
      {0x80151000u, 0x8A688DCFu, 6}, {0x80151003u, 0x31ADA3E6u, 3}, {0x80151005u, 0xDC68451Eu, 3},
      {0x80151006u, 0x47794F7Fu, 6}, {0x80151200u, 0x01506D57u, 6}, {0x001512F0u, 0x67A37965u, 6},
      {0xF0000001u, 0x4B89A036u, 3}, {0xF0000002u, 0xE948EB7Cu, 3},
      // Unlisted codes show the default text and leave the legend.
      {0x80151007u, CrcStringConst("UI.NWErrors.Default"), -1}, {0u, CrcStringConst("UI.NWErrors.Default"), -1},
  };
  for (const Case& c : cases) {
    const NetworkErrorText text = NetworkErrorTextOf(c.code);
    EXPECT_EQ(text.key_hash, c.key) << std::hex << c.code;
    EXPECT_EQ(text.legend_kind, c.legend) << std::hex << c.code;
  }
  EXPECT_EQ(CrcStringConst("UI.NWErrors.Default"), 0xED16E635u);
}

TEST(LobbyScreensTest, TheStartButtonFlipsOnCalls10And19And28) {
  CStartButtonBlink blink;
  std::vector<int> flips;
  bool shown = false;
  for (int call = 1; call <= 30; ++call) {
    const bool now = blink.Step(100, 12);
    if (now != shown) flips.push_back(call);
    shown = now;
  }
  EXPECT_EQ(flips, (std::vector<int>{10, 19, 28}));
  // Framework searches pass 0 and do not move it on; the start menu's
  // first screen never shows it.
  CStartButtonBlink held;
  for (int call = 0; call < 50; ++call) EXPECT_FALSE(held.Step(0, 12));
  held.flag = 1;
  EXPECT_FALSE(held.Step(100, CStartButtonBlink::kStartMenuScreen));
}

TEST(LobbyScreensTest, TheBriefingShowsEightLinesEndingAtTheSelection) {
  const auto shown = [](int32_t lines, int32_t selection) {
    std::vector<int32_t> out;
    for (int32_t i = -1; i <= lines; ++i)
      if (BriefingLineVisible(i, lines, selection)) out.push_back(i);
    return out;
  };
  EXPECT_EQ(shown(12, 10), (std::vector<int32_t>{3, 4, 5, 6, 7, 8, 9, 10}));
  EXPECT_EQ(shown(12, 0), (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(shown(12, 7), (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(shown(12, 12), (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7}));  // the count counts as 0
  EXPECT_EQ(shown(3, 1), (std::vector<int32_t>{0, 1, 2}));
  EXPECT_EQ(shown(0, 0), (std::vector<int32_t>{}));
}

}  // namespace
