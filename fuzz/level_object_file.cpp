// Feeds arbitrary bytes to the level start as a level object file: the
// framing checks, then every chunk handed to its subsystem. The level is
// torn down after each input.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/level/level_object_file.h"
#include "app/level/level_start.h"
#include "app/subsystem_lifecycle.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1u << 20) return 0;
  // A copy of exactly the input's size, so reads past it are seen.
  const std::vector<uint8_t> file(data, data + size);
  LevelObjectFileReader reader;
  if (reader.Open(file.data(), static_cast<uint32_t>(file.size()))) {
    LevelObjectChunk chunk;
    while (reader.Next(&chunk)) {
    }
  }
  StartLevel(file.data(), static_cast<uint32_t>(file.size()));
  TeardownLevel();
  return 0;
}
