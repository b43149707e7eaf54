// Key names of the keyboard map resolve to the keyboard library's scancodes
// (the common ones without the library, the rest through it), and a map
// parses as before.
#include "platform/controller/keyboard_map.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// SDL itself is the reference, for refusals too: names it does not know, such as "Nonsense", must
// give its unknown scancode, 0. Near misses such as "F0", "F01" and "AA" guard against a lookup
// that accepts too much.
TEST(KeyboardMapTest, KeyNamesResolveAsTheKeyboardLibraryResolvesThem) {
  std::vector<std::string> names = {"Return", "return", "ESCAPE", "Backspace", "Tab", "Space", "Right", "Left",
                                    "Down", "Up", "Insert", "Home", "PageUp", "Delete", "End", "PageDown",
                                    "Left Ctrl", "left shift", "Left Alt", "Right Ctrl", "Right Shift",
                                    "Right Alt", "F", "F0", "F01", "F13", "F24", "Keypad Enter", "Volume",
                                    "`", "-", "=", "[", "]", "\\", ";", "'", ",", ".", "/", "Nonsense", "AA"};
  for (char c = 'A'; c <= 'Z'; ++c) names.emplace_back(1, c);
  // Both cases are tried because SDL ignores case when it compares key names, and the map's own
  // lookup has to do the same.
  for (char c = 'a'; c <= 'z'; ++c) names.emplace_back(1, c);
  for (char c = '0'; c <= '9'; ++c) names.emplace_back(1, c);
  for (int f = 1; f <= 12; ++f) names.push_back("F" + std::to_string(f));
  for (int f = 1; f <= 12; ++f) names.push_back("f" + std::to_string(f));
  for (const std::string& name : names)
    EXPECT_EQ(platform::KeyScancodeOfName(name), static_cast<int32_t>(SDL_GetScancodeFromName(name.c_str())))
        << "'" << name << "'";
  EXPECT_EQ(platform::KeyScancodeOfName(""), 0);
  // Fixed scancodes back up the comparison above, which would also hold if both lookups failed
  // alike and returned 0.
  EXPECT_EQ(platform::KeyScancodeOfName("Q"), SDL_SCANCODE_Q);
  EXPECT_EQ(platform::KeyScancodeOfName("Return"), SDL_SCANCODE_RETURN);
  EXPECT_EQ(platform::KeyScancodeOfName("F12"), SDL_SCANCODE_F12);
}

TEST(KeyboardMapTest, AMapBindsNamedKeysAndReportsUnknownOnes) {
  platform::KeyboardMap map;
  std::vector<std::string> messages;
  const size_t bound = platform::ParseKeyboardMap("Up = UP\nreturn = ACTION\nF5 = START\nNoKey = X\nq = LTRIG\n",
                                                  "keys.ini", &map, &messages);
  EXPECT_EQ(bound, 4u);
  ASSERT_EQ(map.bindings.size(), 4u);
  EXPECT_EQ(map.bindings[0].scancode, SDL_SCANCODE_UP);
  EXPECT_EQ(map.bindings[1].scancode, SDL_SCANCODE_RETURN);
  EXPECT_EQ(map.bindings[2].scancode, SDL_SCANCODE_F5);
  EXPECT_EQ(map.bindings[3].scancode, SDL_SCANCODE_Q);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "keys.ini:4: unknown key 'NoKey'");
}

}  // namespace
