// Feeds arbitrary text to the keyboard map reader ("keyboard.ini") and holds
// every bound key.
#include "platform/controller/keyboard_map.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  platform::KeyboardMap map;
  std::vector<std::string> messages;
  platform::ParseKeyboardMap(std::string_view(reinterpret_cast<const char*>(data), size), "keyboard.ini",
                             &map, &messages);
  static bool held[platform::kKeyScancodeLimit];
  for (bool& key : held) key = true;
  platform::KeyboardPadState(map, held);
  return 0;
}
