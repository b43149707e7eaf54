// The score file as the profile reads it: the input, signed with the test
// key, is the "Score" file of the current profile's container, so that the
// signature holds and mutations reach the record reader, the level score and
// campaign totals, the summaries and the merge that writes the file back.
#include <cstddef>
#include <cstdint>

#include "foundation/profile/profile_manager.h"
#include "profile_fuzz_environment.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static ProfileFuzzEnvironment env;
  if (size > kScoreFileCapacity) return 0;
  env.Renew();
  env.PutFile(kScoreFileName, data, size, true);
  CProfileManager& manager = *env.manager;
  // A level the input names (the first record's level id), and another.
  const uint32_t level =
      size >= 12
          ? (uint32_t{data[8]} | uint32_t{data[9]} << 8 | uint32_t{data[10]} << 16 | uint32_t{data[11]} << 24)
          : 7;
  manager.LoadScoreForLevel(level);
  manager.GetLevelScoreFrom(level ^ 1);
  manager.LoadScoreList();
  manager.FindScoreSummary(level);
  manager.ClearScoreList();
  manager.ClearLoadFailed();
  SaveScoreFile(manager);
  manager.LoadScoreList();
  manager.ClearScoreList();
  return 0;
}
