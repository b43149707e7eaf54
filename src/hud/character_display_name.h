#pragma once
// The name the HUD shows for a character: the localised text of the key
// "charnames.display." followed by the character's name.
#include <cstdint>

struct CHumanDescription;

// The key's hash for the description record's character name; 0 for a
// null record.
uint32_t GetCharacterDisplayNameKey(const CHumanDescription* record);
// The key's text; an empty text for a null record.
const char16_t* GetCharacterDisplayName(const CHumanDescription* record);
