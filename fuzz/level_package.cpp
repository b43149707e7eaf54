// Feeds arbitrary bytes to the level package loader as a package file on the
// disc; a package that loads is set up as a level, trimmed and released.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "app/level/level_package.h"
#include "app/level/package_contents.h"
#include "audio/sound_system.h"
#include "app/level/level_language_files.h"
#include "fuzz_support.h"
#include "core/files/file_stream.h"
#include "core/text/crc_string.h"
#include "platform/fs/drives.h"
#include "render/scene_node.h"

namespace {

const std::string& LevelPackageDiscRoot() { return FuzzScratchFolder("pak"); }

void Exercise() {
  // Every mounted file opens and reads whole.
  const LevelPackageState& s = GetLevelPackageState();
  for (const PackageDirectory* directory : {&s.loadingDirectory, &s.residentDirectory}) {
    for (int32_t i = 0; i < directory->count; ++i) {
      CFileStream stream(directory->entries[i].nameHash, "rb");
      char buffer[256];
      while (stream.IsOpen() && stream.Read(buffer, 1, sizeof buffer) == sizeof buffer) {
      }
    }
  }
  // The level's language step runs the package's whole set-up: textures,
  // objects, animation sets, physics records, fonts, sound banks, templates,
  // the text-key table, subtitles and voice-over texts.
  LoadLevelLanguageFiles();
  CreateLevelLights();
  // Templates named by the package's records.
  const LevelPackageHeader& h = s.header;
  for (int32_t i = 0; i < h.SectionCount(29) && i < 8; ++i) {
    const uint32_t hash = LevelPackageImage().U32(h.SectionOffset(29) + 8 * static_cast<uint32_t>(i));
    if (VornObject* node = AttachNamedTemplate(nullptr, hash, (i & 1) != 0)) node->Release();
  }
  LevelPackageForget(CrcString(0, "level.mopp"));
  LevelPackageTrim();
  LevelPackageEndLoading();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CSoundSystem::Create();
  platform::Drives().SetRoot('D', LevelPackageDiscRoot());
  WriteFuzzFile(LevelPackageDiscRoot(), "fuzz.pak", data, size);
  if (LoadLevelPackage("D:\\fuzz.pak")) Exercise();
  ReleaseLevelPackage();
  ShutdownLevelPackage();
  return 0;
}
