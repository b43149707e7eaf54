#pragma once
// What the profile fuzz targets share: private drives U: and Z:, the fixed
// signature key the seeds were signed with, a profile manager, and the save
// container of its current record ("KVL").
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "core/debug/log.h"
#include "foundation/profile/profile_manager.h"
#include "foundation/profile/profile_signature.h"
#include "foundation/profile/save_storage.h"
#include "platform/fs/drives.h"
#include "platform/signature/signature_service.h"

struct ProfileFuzzEnvironment {
  ProfileFuzzEnvironment() : signatures(std::vector<uint8_t>(32, 0x5A)) {
    root =
        std::filesystem::temp_directory_path() / ("profile_fuzz_" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(root / "U");
    std::filesystem::create_directories(root / "Z");
    platform::Drives().SetRoot('U', (root / "U").string());
    platform::Drives().SetRoot('Z', (root / "Z").string());
    platform::SetSignatureService(&signatures);
    SetLogLevel(LogLevel::Off);  // refused files are named in the log: quiet here
    manager = CreateProfileManager();
    OpenSaveGame(kSaveRoot, u"KVL", kSaveGameOpenOrCreate, false, &folder);
  }
  ~ProfileFuzzEnvironment() {
    DestroyProfileManager();
    platform::SetSignatureService(nullptr);
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
  // A fresh manager, so that no input sees what an earlier one left.
  void Renew() {
    DestroyProfileManager();
    manager = CreateProfileManager();
  }
  // Writes `bytes` as the file `name` of the container, followed by their
  // signature when `sign` is set.
  void PutFile(const char* name, const uint8_t* bytes, size_t size, bool sign) const {
    std::vector<uint8_t> file(bytes, bytes + size);
    if (sign) {
      uint8_t signature[kContentSignatureBytes];
      ComputeContentSignature(file.data(), file.size(), signature);
      file.insert(file.end(), signature, signature + sizeof signature);
    }
    std::string path;
    if (ContainerFilePath(folder, name, &path)) {
      WriteWholeFile(path.c_str(), file.data(), static_cast<uint32_t>(file.size()));
    }
  }

  platform::KeyedSignatureService signatures;
  std::filesystem::path root;
  std::string folder;
  CProfileManager* manager = nullptr;
};
