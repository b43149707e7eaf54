// Reads arbitrary bits as the objectives' share of a whole-world snapshot
// (pass 5): a stream too short for the counter leaves it unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/serial/bit_buffer.h"
#include "world/objectives.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  std::vector<uint8_t> bytes(data, data + size);
  CBitBuffer stream(bytes.data(), bytes.size(), false);
  CGenericObjective::SetNameCounter(77);
  CObjectiveManager::Get().Serialize(stream, 5);
  if (size < 4 && CGenericObjective::NameCounter() != 77) std::abort();
  return 0;
}
