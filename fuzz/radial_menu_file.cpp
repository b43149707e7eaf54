// Feeds arbitrary text to the radial menu file's reader
// ("console_radials.ini") and walks every menu it read: names, callbacks,
// select and direction actions and the direction texts, which must stay
// terminated within their 64 bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "input/radial_menu_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<RadialMenu> menus;
  std::vector<std::string> messages;
  ParseRadialMenus(std::string_view(reinterpret_cast<const char*>(data), size), "console_radials.ini", &menus,
                   &messages);
  uint32_t sum = 0;
  for (const RadialMenu& menu : menus) {
    sum += menu.name_hash ^ menu.toggle_hash ^ menu.mode ^ menu.lock_flags;
    for (const auto& set : menu.select_actions)
      for (const RadialActionPair& pair : set) sum += pair.action ^ pair.parameter;
    for (const RadialDirection& direction : menu.directions) {
      if (std::memchr(direction.label_key, 0, sizeof direction.label_key) == nullptr) __builtin_trap();
      sum += static_cast<uint32_t>(std::strlen(direction.label_key)) + static_cast<uint32_t>(direction.action_count);
      if (direction.action_count < 0 || direction.action_count > kRadialActionPairs) __builtin_trap();
    }
  }
  for (const std::string& message : messages)
    if (message.rfind("console_radials.ini:", 0) != 0) __builtin_trap();
  return sum == 0xFFFFFFFFu ? 1 : 0;
}
