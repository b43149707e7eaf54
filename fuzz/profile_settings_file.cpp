// Reads untrusted bytes as the profile settings file ("Profile-Settings" in
// its own save container) through the profile manager's listing of the
// save storage. An input of the file's size is signed with the target's key
// first when its first byte is odd, so that the checks behind the signature
// (the name's length and terminator) are reached.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/profile/profile_manager.h"
#include "foundation/profile/profile_signature.h"
#include "foundation/profile/save_storage.h"
#include "profile_fuzz_environment.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static ProfileFuzzEnvironment env;
  static const std::string settings = [] {
    std::string folder;
    OpenSaveGame(kSaveRoot, kSettingsContainerName, kSaveGameOpenOrCreate, false, &folder);
    return folder;
  }();
  std::vector<uint8_t> bytes(data, data + size);
  constexpr size_t kSize = CProfileManager::kSettingsFileSize;
  if (bytes.size() == kSize && (bytes[0] & 1) != 0) {
    ComputeContentSignature(bytes.data() + kProfileSignatureSize, kSize - kProfileSignatureSize,
                            bytes.data());
  }
  std::string path;
  if (!ContainerFilePath(settings, kSettingsFileName, &path)) __builtin_trap();
  WriteWholeFile(path.c_str(), bytes.data(), static_cast<uint32_t>(bytes.size()));
  env.Renew();
  env.manager->EnumerateProfiles();
  return 0;
}
