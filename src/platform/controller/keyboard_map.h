#pragma once
// The keyboard standing in for a gamepad: keys bound to pad inputs.
//
// The map file ("keyboard.ini") holds one binding a line, "KEY = INPUT": KEY
// is a key's name as the windowing library names its keys by position
// ("Return", "Escape", "Backspace", "Up", "W", "Left Shift"), INPUT a pad
// input's name (pad_inputs.h). "#" and ";" start comments; a "[...]" line
// is ignored. A line that cannot be read is reported with its number and
// skipped; a key bound again keeps its last binding.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/controller/pad_inputs.h"

namespace platform {

struct KeyBinding {
  int32_t scancode = 0;  // the key's position code
  PadInput input;
};

struct KeyboardMap {
  std::vector<KeyBinding> bindings;
};

// Key position codes go up to this bound (exclusive).
inline constexpr int32_t kKeyScancodeLimit = 512;

// Reads a map; bad lines add "SOURCE:LINE: why" to `messages`. Returns the
// number of bindings.
// The scancode (below kKeyScancodeLimit, or 0 for none) of a key named as
// the keyboard library names keys ("A", "F5", "Return", "Left Shift").
int32_t KeyScancodeOfName(const std::string& key);

size_t ParseKeyboardMap(std::string_view text, const std::string& source, KeyboardMap* map,
                        std::vector<std::string>* messages);

// The pad state of the held keys: held[scancode] for every code below
// kKeyScancodeLimit. Two keys pushing one stick opposite ways centre it.
GamepadState KeyboardPadState(const KeyboardMap& map, const bool* held);

}  // namespace platform
