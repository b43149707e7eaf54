/*
 * Turns the text of a key map into bindings from key position codes to pad inputs, and a table of
 * held keys into a pad state. Parsing takes one line at a time: the comment is cut, both sides of
 * the equals sign are trimmed, and the key name is resolved before the input name. A line that
 * fails at either name is reported and leaves the earlier bindings alone. The pad state is worked
 * out afresh from the bindings at every call, so nothing is remembered between calls.
 */
#include "platform/controller/keyboard_map.h"

#include <SDL2/SDL_keyboard.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "core/text/text_lines.h"

namespace platform {

namespace {

// The result is a view into the caller's text and lives no longer than that text; a blank text
// gives an empty view. "\r" is in the set for lines that end in CR LF.
std::string_view Trim(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

// The keys a map names most, by the keyboard library's own names and codes
// (the USB usage numbers of the keys): looked up without loading the library,
// which a run without a window never needs otherwise. Other names are the
// library's to resolve.
struct NamedKey {
  const char* name;
  int32_t scancode;
};
constexpr NamedKey kNamedKeys[] = {
    {"Return", SDL_SCANCODE_RETURN},     {"Escape", SDL_SCANCODE_ESCAPE},     {"Backspace", SDL_SCANCODE_BACKSPACE},
    {"Tab", SDL_SCANCODE_TAB},           {"Space", SDL_SCANCODE_SPACE},       {"Right", SDL_SCANCODE_RIGHT},
    {"Left", SDL_SCANCODE_LEFT},         {"Down", SDL_SCANCODE_DOWN},         {"Up", SDL_SCANCODE_UP},
    {"Insert", SDL_SCANCODE_INSERT},     {"Home", SDL_SCANCODE_HOME},         {"PageUp", SDL_SCANCODE_PAGEUP},
    {"Delete", SDL_SCANCODE_DELETE},     {"End", SDL_SCANCODE_END},           {"PageDown", SDL_SCANCODE_PAGEDOWN},
    {"Left Ctrl", SDL_SCANCODE_LCTRL},   {"Left Shift", SDL_SCANCODE_LSHIFT}, {"Left Alt", SDL_SCANCODE_LALT},
    {"Right Ctrl", SDL_SCANCODE_RCTRL},  {"Right Shift", SDL_SCANCODE_RSHIFT}, {"Right Alt", SDL_SCANCODE_RALT},
};

// The scancode of a key name, as the keyboard library names keys (letters
// and names in any case); SDL_SCANCODE_UNKNOWN for none.
int32_t ScancodeOfKeyName(const std::string& key) {
  if (key.size() == 1) {
    const char c = key[0];
    if (c >= 'a' && c <= 'z') return SDL_SCANCODE_A + (c - 'a');
    if (c >= 'A' && c <= 'Z') return SDL_SCANCODE_A + (c - 'A');
    // The library's digit codes run from 1 to 9 with 0 after them, so 0 cannot be counted from '0'
    // and has its own line.
    if (c >= '1' && c <= '9') return SDL_SCANCODE_1 + (c - '1');
    if (c == '0') return SDL_SCANCODE_0;
  }
  if ((key.size() == 2 || key.size() == 3) && (key[0] == 'F' || key[0] == 'f')) {
    // atoi stops at the first character that is no digit, so "F1x" would pass as 1 without the
    // digit check. "F12" gives F1 + 11; "F05" and "F13" fall through to the lookups below.
    const int number = std::atoi(key.c_str() + 1);
    const bool digits = std::all_of(key.begin() + 1, key.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (digits && key[1] != '0' && number >= 1 && number <= 12) return SDL_SCANCODE_F1 + (number - 1);
  }
  for (const NamedKey& named : kNamedKeys)
    if (strcasecmp(named.name, key.c_str()) == 0) return named.scancode;
  return SDL_GetScancodeFromName(key.c_str());
}

}  // namespace

int32_t KeyScancodeOfName(const std::string& key) {
  return key.empty() ? static_cast<int32_t>(SDL_SCANCODE_UNKNOWN) : ScancodeOfKeyName(key);
}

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
    binding.scancode = KeyScancodeOfName(key);
    // KeyboardPadState uses the code as an index into the held table, so it must stay below the
    // limit. The unknown code is 0, which makes this test catch negative codes too.
    if (binding.scancode <= SDL_SCANCODE_UNKNOWN || binding.scancode >= kKeyScancodeLimit) {
      report("unknown key '" + key + "'");
      continue;
    }
    // A whole axis has no direction for a key to push it in, so it is refused although the name is
    // known.
    if (!FindPadInput(input_name, &binding.input) || binding.input.kind == PadInput::kAxis) {
      report("unknown input '" + std::string(input_name) + "'");
      continue;
    }
    auto same_key = [&](const KeyBinding& b) { return b.scancode == binding.scancode; };
    // "A = UP" followed by "A = DOWN" leaves DOWN alone, placed at the end. Different keys may
    // still share one input.
    map->bindings.erase(std::remove_if(map->bindings.begin(), map->bindings.end(), same_key),
                        map->bindings.end());
    map->bindings.push_back(binding);
  }
  return map->bindings.size();
}

GamepadState KeyboardPadState(const KeyboardMap& map, const bool* held) {
  GamepadState state;
  // Stick pushes are summed first, because writing them one by one would let the last key win.
  // Left and right give -1 + 1 = 0 and the axis stays at rest; two keys pushing the same way give
  // 2, which is still one full deflection.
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
