#pragma once
// The character's description record: a flag byte asking for the
// character's fade to start whole at the level start, and the character's
// name (the HUD's "charnames.display." keys follow it).
#include <cstdint>

struct CHumanDescription {
  static constexpr int kNameBytes = 60;
  uint8_t preset_fade = 0;
  char character_name[kNameBytes] = {};
};
