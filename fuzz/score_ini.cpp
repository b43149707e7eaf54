// Reads untrusted bytes as the score keeper's weights, "score.ini" (section
// "[SCORE]", one signed integer a statistic), mounted in a package as the
// level has it: every weight is read or is 0.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/debug/log.h"
#include "core/files/package_chain.h"
#include "core/text/crc_string.h"
#include "rules/rules_services.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetLogLevel(LogLevel::Off);
  std::string bytes(reinterpret_cast<const char*>(data), size);
  PackageEntry entry{CrcString(0, "score.ini"), static_cast<uint32_t>(bytes.size()),
                     reinterpret_cast<uint8_t*>(bytes.data())};
  PackageDirectory directory{1, &entry};
  MountPackage(&directory);
  CScoreKeeper& keeper = CScoreKeeper::Get();
  if (!keeper.LoadScoreWeights("score.ini")) __builtin_trap();
  UnmountPackage(&directory);
  keeper.Reset();
  return 0;
}
