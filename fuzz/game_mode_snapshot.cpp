// Feeds arbitrary bytes to the game-mode registry's snapshot reads (pass 3
// with the first half, pass 5 with the second) and the rest as kind-31
// values: a share that names a module or type the registry cannot make,
// counts other objects or runs short is refused; a command value does only
// what its value names.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/debug/log.h"
#include "core/serial/bit_buffer.h"
#include "rules/score_keeper.h"
#include "script/npc/game_mode_registry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetLogLevel(LogLevel::Off);
  CGameModeRegistry registry;
  registry.loading = 0;
  const size_t half = size / 2;
  std::vector<uint8_t> references(data, data + half);
  std::vector<uint8_t> values(data + half, data + size);
  CBitBuffer first(references.data(), references.size(), false);
  CBitBuffer second(values.data(), values.size(), false);
  if (registry.Serialize(first, 3)) {
    const uint32_t objects = registry.ObjectCount();
    if (objects > references.size() * 8 / 32) __builtin_trap();
    if (registry.Serialize(second, 5) && registry.ObjectCount() != objects) __builtin_trap();
  }
  // The kind-31 payload: one 32-bit value. The values that would end the
  // game or abort the match are left to the tests (they need a level).
  if (size >= 4) {
    uint32_t value = 0;
    std::memcpy(&value, data, 4);
    if (value != 4 && value != 6) registry.ApplyCommand(value);
  }
  registry.Reset();
  if (registry.ObjectCount() != 0) __builtin_trap();
  return 0;
}
