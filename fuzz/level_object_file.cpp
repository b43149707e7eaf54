// Feeds arbitrary bytes to the level start as a level object file: the
// framing checks, then every chunk handed to its subsystem. Every subsystem
// is built once, as at program start; after each input the level is torn
// down and the state changes as between two levels (the engine heap is
// reset), so that each input starts from the same clean state and nothing
// piles up from one input to the next.
#include "foundation/level/level_object_file.h"

#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/level/level_start.h"
#include "app/subsystem_lifecycle.h"
#include "core/debug/log.h"

namespace {

struct Engine {
  Engine() {
    SetLogLevel(LogLevel::Off);
    RunInitSubsystems();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Engine engine;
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
  RunTeardownSubsystems();
  return 0;
}
