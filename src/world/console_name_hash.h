#pragma once
// The name a debug-console command is given for an object, a team or a
// faction: a name, hashed as the game hashes names, or the hash itself
// written as 0x followed by eight hex digits.
#include <cstdint>
#include <string>

uint32_t ConsoleNameHash(const std::string& text);
