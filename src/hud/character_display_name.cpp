/*
 * Builds a character's text key from its description record, hashes it and looks up the localised
 * text by that hash.
 */
#include "hud/character_display_name.h"

#include <cstdio>

#include "characters/human_description.h"
#include "core/locale/localized_text.h"
#include "core/text/crc_string.h"

uint32_t GetCharacterDisplayNameKey(const CHumanDescription* record) {
  if (record == nullptr) return 0;
  char key[32 + CHumanDescription::kNameBytes];
  // The precision caps the name at kNameBytes - 1 characters, even without a terminator.
  std::snprintf(key, sizeof key, "charnames.display.%.*s", CHumanDescription::kNameBytes - 1, record->character_name);
  return CrcString(0, key);
}

const char16_t* GetCharacterDisplayName(const CHumanDescription* record) {
  if (record == nullptr) return u"";
  return GetLocalizedText(GetCharacterDisplayNameKey(record));
}
