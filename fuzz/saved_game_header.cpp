// Feeds arbitrary bytes to the readers of a saved game's header: the save
// container's metadata (display name, creation sequence, flags) as the save
// game enumeration reads it, and the signed stream file of the campaign save
// (payload and signature) in that container.
//
// Input: a 16-bit little-endian length N, then N bytes of metadata file
// ".container", then the saved-game file (the rest). Both are written into a
// container folder of a private storage drive U:.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "core/serial/bit_buffer.h"
#include "foundation/profile/profile_record.h"
#include "foundation/profile/profile_signature.h"
#include "foundation/profile/save_storage.h"
#include "foundation/profile/signed_stream.h"
#include "platform/fs/drives.h"
#include "platform/save/save_containers.h"
#include "platform/save/save_file_name.h"
#include "platform/signature/signature_service.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kSaveName = "campaign01";
constexpr uint32_t kStreamBytes = 4096;

// A private storage folder, removed when the process ends, and the fixed
// signature key the seeds were signed with.
struct StorageFolder {
  StorageFolder() : signatures(std::vector<uint8_t>(32, 0x5A)) {
    path = fs::temp_directory_path() / ("fuzz_save_" + std::to_string(std::random_device{}()));
    fs::create_directories(path);
    platform::SetSignatureService(&signatures);
  }
  ~StorageFolder() {
    platform::SetSignatureService(nullptr);
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  platform::KeyedSignatureService signatures;
  fs::path path;
};

const fs::path& StorageRoot() {
  static const StorageFolder folder;
  return folder.path;
}

void WriteHostFile(const fs::path& path, const uint8_t* data, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const size_t wanted = data[0] | (size_t{data[1]} << 8);
  const size_t metaSize = wanted < size - 2 ? wanted : size - 2;

  const fs::path& root = StorageRoot();
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(root, ec)) fs::remove_all(entry.path(), ec);
  const fs::path folder = root / "00000001";
  fs::create_directories(folder, ec);
  WriteHostFile(folder / platform::kSaveContainerMetadataName, data + 2, metaSize);
  WriteHostFile(folder / platform::EncodeSaveFileName(kSaveName), data + 2 + metaSize, size - 2 - metaSize);
  platform::Drives().SetRoot('U', root.string());

  SaveGameEntry entry;
  const SaveGameFind find = FindFirstSaveGame(kSaveRoot, &entry);
  if (find == kNoSaveGameFind) return 0;
  if (entry.displayName[127] != 0 || entry.settingsPath.size() > kMaxSavePath ||
      entry.directoryPath != "U:\\00000001\\") {
    __builtin_trap();
  }
  SaveGameEntry next;
  if (FindNextSaveGame(find, &next)) __builtin_trap();  // there is one container
  CloseSaveGameFind(find);

  ProfileRecord record;
  record.SetName(entry.displayName);
  CBitBuffer stream(kStreamBytes);
  uint32_t payload = 0xFFFFFFFFu;
  if (ReadSignedStream(record, kSaveName, &stream, &payload)) {
    if (payload + kContentSignatureBytes > kStreamBytes || stream.GetPosition() != 0) __builtin_trap();
  } else if (payload != 0) {
    __builtin_trap();
  }
  return 0;
}
