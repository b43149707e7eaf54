#pragma once
// Key scripts: presses and releases of keyboard keys at given frames, put
// on the window's own event queue (`game --video window --key-script FILE`),
// so that a run in a window plays the keyboard as a player would, through
// the same events, the same keyboard map and the same frames every time.
//
// One event a line, "#" starts a comment:
//
//   FRAME down KEY     the key pressed
//   FRAME up KEY       and let go
//
// KEY is a key's name as the keyboard map names keys ("Return", "Left
// Shift", "W"); FRAME counts the polls of the controllers as the controller
// scripts do, the first poll being frame 1. Events of one frame happen in
// file order. A line that cannot be read is reported with its number and
// skipped.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct KeyScriptEvent {
  uint32_t frame = 0;
  bool down = false;
  int32_t scancode = 0;  // the key's position code, below kKeyScancodeLimit
};

struct KeyScript {
  // In frame order; events of one frame in file order.
  std::vector<KeyScriptEvent> events;
};

// Reads a script. Every line that cannot be read adds "SOURCE:LINE: why" to
// `messages` and is skipped. Returns the number of events read.
size_t ParseKeyScript(std::string_view text, const std::string& source, KeyScript* script,
                      std::vector<std::string>* messages);

}  // namespace platform
