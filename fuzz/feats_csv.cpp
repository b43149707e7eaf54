// Reads untrusted bytes as the feats' display table, "feats.csv" (name, text
// key, image key, kind keyword, red, green, blue a line): as a whole text and
// as a file mounted in a package. Every entry keeps a kind the table knows or
// the one it had.
#include <cstddef>
#include <cstdint>

#include "core/debug/log.h"
#include "fuzz_support.h"
#include "rules/feats.h"

namespace {

void CheckTable(const FeatTable& table) {
  for (const FeatInfo& feat : table.entries)
    if (feat.kind < 0 || feat.kind >= kFeatKinds) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetLogLevel(LogLevel::Off);
  FeatTable table;
  ParseFeatsText(table, reinterpret_cast<const char*>(data), size);
  CheckTable(table);

  const MountedFuzzFile file("feats.csv", data, size);
  FeatTable loaded;
  LoadFeatTable(loaded, "feats.csv");
  CheckTable(loaded);
  return 0;
}
