#include "platform/controller/keyboard_map.h"

#include <SDL2/SDL_keyboard.h>

#include <algorithm>

#include "core/text/text_lines.h"

namespace platform {

namespace {

std::string_view Trim(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

}  // namespace

size_t ParseKeyboardMap(std::string_view text, const std::string& source, KeyboardMap* map,
                        std::vector<std::string>* messages) {
  map->bindings.clear();
  TextLines lines(text);
  auto report = [&](const std::string& why) {
    if (messages != nullptr) messages->push_back(source + ":" + std::to_string(lines.Number()) + ": " + why);
  };
  std::string_view line;
  while (lines.Next(&line)) {
    if (const size_t comment = line.find_first_of("#;"); comment != std::string_view::npos)
      line = line.substr(0, comment);
    line = Trim(line);
    if (line.empty() || line.front() == '[') continue;
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos) {
      report("expected 'KEY = INPUT'");
      continue;
    }
    const std::string key(Trim(line.substr(0, equals)));
    const std::string_view input_name = Trim(line.substr(equals + 1));
    KeyBinding binding;
    binding.scancode = key.empty() ? SDL_SCANCODE_UNKNOWN : SDL_GetScancodeFromName(key.c_str());
    if (binding.scancode <= SDL_SCANCODE_UNKNOWN || binding.scancode >= kKeyScancodeLimit) {
      report("unknown key '" + key + "'");
      continue;
    }
    if (!FindPadInput(input_name, &binding.input) || binding.input.kind == PadInput::kAxis) {
      report("unknown input '" + std::string(input_name) + "'");
      continue;
    }
    auto same_key = [&](const KeyBinding& b) { return b.scancode == binding.scancode; };
    map->bindings.erase(std::remove_if(map->bindings.begin(), map->bindings.end(), same_key),
                        map->bindings.end());
    map->bindings.push_back(binding);
  }
  return map->bindings.size();
}

GamepadState KeyboardPadState(const KeyboardMap& map, const bool* held) {
  GamepadState state;
  int push[kPadAxes] = {};
  for (const KeyBinding& binding : map.bindings) {
    if (binding.scancode < 0 || binding.scancode >= kKeyScancodeLimit || !held[binding.scancode]) continue;
    if (binding.input.kind == PadInput::kStickDirection)
      push[binding.input.index] += binding.input.direction;
    else
      HoldPadInput(binding.input, &state);
  }
  for (int axis = 0; axis < kPadAxes; ++axis)
    if (push[axis] != 0) state.axes[axis] = push[axis] > 0 ? 32767 : -32768;
  return state;
}

}  // namespace platform
