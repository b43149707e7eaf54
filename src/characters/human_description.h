#pragma once
// The character's description record: a flag byte asking for the
// character's fade to start whole at the level start, the character's name
// (the HUD's "charnames.display." keys follow it) and its speaker name, the
// voice its lines are recorded in ("vo_<speaker>_<line>").
#include <cstdint>

// The voice of a character whose record names none: the one voice the
// sample banks record their lines in.
inline constexpr const char* kDefaultSpeakerName = "soldier";

struct CHumanDescription {
  static constexpr int kNameBytes = 60;
  static constexpr int kSpeakerBytes = 32;
  uint8_t preset_fade = 0;
  char character_name[kNameBytes] = {};
  char speaker_name[kSpeakerBytes] = {};
  // The speaker name from a unit record's text: its first 31 characters,
  // the default voice for an empty or missing text.
  void SetSpeakerName(const char* text);
};
