// Reads untrusted bytes as the feats' display table, "feats.csv" (name, text
// key, image key, kind keyword, red, green, blue a line): as a whole text and
// as a file mounted in a package. Every entry keeps a kind the table knows or
// the one it had.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/debug/log.h"
#include "core/files/package_chain.h"
#include "core/text/crc_string.h"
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

  std::string bytes(reinterpret_cast<const char*>(data), size);
  PackageEntry entry{CrcString(0, "feats.csv"), static_cast<uint32_t>(bytes.size()),
                     reinterpret_cast<uint8_t*>(bytes.data())};
  PackageDirectory directory{1, &entry};
  MountPackage(&directory);
  FeatTable loaded;
  LoadFeatTable(loaded, "feats.csv");
  CheckTable(loaded);
  UnmountPackage(&directory);
  return 0;
}
