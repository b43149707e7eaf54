// Reads untrusted bytes as the score keeper's weights, "score.ini" (section
// "[SCORE]", one signed integer a statistic), mounted in a package as the
// level has it: every weight is read or is 0.
#include <cstddef>
#include <cstdint>

#include "core/debug/log.h"
#include "fuzz_support.h"
#include "rules/rules_services.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetLogLevel(LogLevel::Off);
  CScoreKeeper& keeper = CScoreKeeper::Get();
  {
    const MountedFuzzFile file("score.ini", data, size);
    if (!keeper.LoadScoreWeights("score.ini")) __builtin_trap();
  }
  keeper.Reset();
  return 0;
}
