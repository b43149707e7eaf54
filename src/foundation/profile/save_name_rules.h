#pragma once
// The rules a name must meet before it names a file of the save storage
// (a replay, a saved game): names come from the save storage itself, which
// can be tampered with, and from the name keyboard.
#include <cstddef>

// Whether `name` (at most `capacity` code units, the terminator included)
// is a save-storage name: 1 to capacity - 1 characters, terminated within
// the capacity, no control character, none of \ / : * ? " < > |, no leading
// dot or space, and surrogates only in pairs.
bool IsSaveStorageName(const char16_t* name, size_t capacity);
