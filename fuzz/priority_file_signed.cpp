// The priority file as the profile reads it: the input, signed with the test
// key, is the "Priority" file of the current profile's container, so that
// the signature holds and mutations reach the table reader, the look-ups of
// the current level's entries and the writer.
#include <cstddef>
#include <cstdint>

#include "foundation/profile/profile_manager.h"
#include "profile_fuzz_environment.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static ProfileFuzzEnvironment env;
  if (size > kPriorityFileCapacity) return 0;
  env.Renew();
  env.PutFile(kPriorityFileName, data, size, true);
  CProfileManager& manager = *env.manager;
  manager.ClearLoadFailed();
  manager.LoadPriorityFile();
  const uint32_t faction = size >= 16 ? (uint32_t{data[12]} | uint32_t{data[13]} << 8 |
                                         uint32_t{data[14]} << 16 | uint32_t{data[15]} << 24)
                                      : 0;
  if (const PriorityEntry* entry = manager.GetPriorityEntry(faction)) {
    PriorityEntry copy = *entry;
    manager.SetPriorityEntry(copy);
  }
  for (uint32_t i = 0; i < manager.PriorityCount(); ++i) manager.GetPriorityRecord(i);
  SavePriorityFile(manager);
  manager.LoadPriorityFile();
  return 0;
}
