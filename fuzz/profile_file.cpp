// Feeds arbitrary bytes to the profile file reader: as a record image, and as
// the "Profile" file of a save container, signed with the test key so that
// the bounds checks behind the signature are reached.
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/profile/profile_manager.h"
#include "foundation/profile/profile_record.h"
#include "foundation/profile/profile_signature.h"
#include "foundation/profile/save_storage.h"
#include "profile_fuzz_environment.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static ProfileFuzzEnvironment env;
  std::vector<uint8_t> bytes(data, data + size);

  ProfileRecord record;
  if (record.ReadImage(bytes.data(), bytes.size())) {
    std::vector<uint8_t> again(kProfileRecordSize);
    record.WriteImage(again.data());
    ProfileRecord copy;
    if (!copy.ReadImage(again.data(), again.size()) || !(copy == record)) __builtin_trap();
  }

  if (bytes.size() > kProfileSignatureSize && bytes.size() <= kProfileRecordSize + 1) {
    ComputeContentSignature(bytes.data() + kProfileSignatureSize, bytes.size() - kProfileSignatureSize,
                            bytes.data());
  }
  std::string path;
  if (ContainerFilePath(env.folder, kProfileFileName, &path)) {
    WriteWholeFile(path.c_str(), bytes.data(), static_cast<uint32_t>(bytes.size()));
    ProfileRecord loaded;
    bool changed = false;
    env.manager->ClearLoadFailed();
    env.manager->Load(u"KVL", &loaded, &changed);
  }
  return 0;
}
