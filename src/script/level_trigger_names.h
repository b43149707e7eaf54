#pragma once
// The names of a level's triggers as the data tool writes them beside the
// trigger records (the "TNAM" chunk of the level object file), read for the
// log and the listings: the records themselves hold only the hashes.
#include <cstdint>
#include <functional>
#include <string>

// Reads a names payload (a 32-bit count, then for each name its 32-bit hash,
// an 8-bit length and its bytes): `name` receives each hash and its text
// once the whole payload is found sound (every name within the payload,
// free of control bytes and hashing to its hash, nothing after the last);
// false with the fault in `error` (when given) otherwise, nothing given.
bool ReadLevelTriggerNames(const uint8_t* payload, uint32_t length,
                           const std::function<void(uint32_t, const std::string&)>& name, std::string* error);
