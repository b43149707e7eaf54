// Feeds arbitrary text to the data tool's mission source compiler; what it
// compiles must dump to text that compiles to the same records.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "content/mission_source.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<MissionChunk> chunks;
  std::string error;
  if (!CompileMissionSource(std::string(reinterpret_cast<const char*>(data), size), "fuzz.txt", &chunks, &error))
    return 0;
  std::vector<MissionChunk> again;
  if (!CompileMissionSource(DumpMissionChunks(chunks), "dump.txt", &again, &error)) std::abort();
  if (again.size() != chunks.size()) std::abort();
  for (size_t i = 0; i < chunks.size(); ++i)
    if (again[i].tag != chunks[i].tag || again[i].payload != chunks[i].payload) std::abort();
  return 0;
}
