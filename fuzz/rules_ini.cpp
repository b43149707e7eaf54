// Feeds arbitrary bytes to the level's combat tuning: as the packaged
// "rules.ini" through the level's rules load (tuning, cover segments of the
// empty navigation, the cover cache's statistics), and as a file on the disc,
// where a first byte of 0 to 5 selects the binary record form.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "core/debug/log.h"
#include "core/files/package_chain.h"
#include "core/text/crc_string.h"
#include "fuzz_support.h"
#include "platform/fs/drives.h"
#include "rules/side_relations.h"

namespace {
const std::string& RulesIniDiscRoot() { return FuzzScratchFolder("rules"); }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetLogLevel(LogLevel::Off);
  std::string bytes(reinterpret_cast<const char*>(data), size);
  PackageEntry entry{CrcString(0, "rules.ini"), static_cast<uint32_t>(bytes.size()),
                     reinterpret_cast<uint8_t*>(bytes.data())};
  PackageDirectory directory{1, &entry};
  MountPackage(&directory);
  CSideRelations& rules = CSideRelations::Get();
  rules.LoadRules();
  UnmountPackage(&directory);
  rules.DeleteOwned();

  platform::Drives().SetRoot('D', RulesIniDiscRoot());
  WriteFuzzFile(RulesIniDiscRoot(), "rules.ini", data, size);
  rules.ReadRulesIni("D:\\rules.ini");
  std::error_code ec;
  std::filesystem::remove(std::filesystem::path(RulesIniDiscRoot()) / "rules.ini", ec);
  return 0;
}
