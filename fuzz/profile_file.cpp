// Feeds arbitrary bytes to the profile file reader: as a record image, and as
// the "Profile" file of a save container, signed with the test key so that
// the bounds checks behind the signature are reached.
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "app/profile/profile_manager.h"
#include "app/profile/profile_record.h"
#include "app/profile/profile_signature.h"
#include "app/profile/save_storage.h"
#include "platform/fs/drives.h"
#include "platform/signature/signature_service.h"

namespace {

struct Environment {
  Environment() : signatures(std::vector<uint8_t>(32, 0x5A)) {
    root =
        std::filesystem::temp_directory_path() / ("profile_fuzz_" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(root / "U");
    std::filesystem::create_directories(root / "Z");
    platform::Drives().SetRoot('U', (root / "U").string());
    platform::Drives().SetRoot('Z', (root / "Z").string());
    platform::SetSignatureService(&signatures);
    manager = CreateProfileManager();
    OpenSaveGame(kSaveRoot, u"KVL", kSaveGameOpenOrCreate, false, &folder);
  }
  ~Environment() {
    DestroyProfileManager();
    platform::SetSignatureService(nullptr);
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
  platform::KeyedSignatureService signatures;
  std::filesystem::path root;
  std::string folder;
  CProfileManager* manager = nullptr;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Environment env;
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
