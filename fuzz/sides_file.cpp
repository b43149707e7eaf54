// Feeds arbitrary bytes to the side relations as the level's "Sides.csv"
// and checks that every relation, flag and rules set stays one the file can
// name.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/debug/log.h"
#include "core/files/package_chain.h"
#include "core/text/crc_string.h"
#include "rules/side_relations.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetLogLevel(LogLevel::Off);
  std::string bytes(reinterpret_cast<const char*>(data), size);
  PackageEntry entry{CrcString(0, "Sides.csv"), static_cast<uint32_t>(bytes.size()),
                     reinterpret_cast<uint8_t*>(bytes.data())};
  PackageDirectory directory{1, &entry};
  MountPackage(&directory);
  CSideRelations& sides = CSideRelations::Get();
  sides.LoadSides();
  UnmountPackage(&directory);
  for (int a = 0; a < CSideRelations::kSides; ++a) {
    if (sides.slow_death[a] > 1 || sides.rules_sets[a] < 0 || sides.rules_sets[a] > 2) std::abort();
    for (int b = 0; b < CSideRelations::kSides; ++b)
      if (sides.relations[a][b] > 3) std::abort();
  }
  return 0;
}
