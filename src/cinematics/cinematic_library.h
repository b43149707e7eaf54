#pragma once
// The cinematic library: the scenes a level's cinematics are made of, each
// with the animation sets its soldiers and civilians play from.
#include <cstdint>

struct CCinematicLibraryEntry {
  uint32_t id = 0;
  // Name hashes of the entry's animation sets (0 none).
  uint32_t soldier_set = 0;
  uint32_t civilian_set = 0;
};

class CCinematicLibrary {
 public:
  // The entry with the id, or null. The library holds no entries yet: every
  // look-up answers null (said once in the verbose log).
  static const CCinematicLibraryEntry* Find(uint32_t id);
};
