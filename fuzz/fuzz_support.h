#pragma once
// Shared pieces of the fuzz targets.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "core/files/package_chain.h"
#include "core/text/crc_string.h"

// The index-th float of the input (four bytes, least significant first), or
// 0 where the input ends before it.
inline float FuzzFloatAt(const uint8_t* data, size_t size, size_t index) {
  if ((index + 1) * 4 > size) return 0.0f;
  uint32_t word = 0;
  for (size_t i = 0; i < 4; ++i) word |= static_cast<uint32_t>(data[index * 4 + i]) << (8 * i);
  float value = 0.0f;
  std::memcpy(&value, &word, 4);
  return value;
}

// A private folder below the system's temporary folder, made on first use
// and removed when the process ends; `tag` names it ("fuzz_<tag>_<random>").
inline const std::string& FuzzScratchFolder(const char* tag) {
  struct Folder {
    explicit Folder(const char* name) {
      path = (std::filesystem::temp_directory_path() /
              (std::string("fuzz_") + name + "_" + std::to_string(std::random_device{}())))
                 .string();
      std::filesystem::create_directories(path);
    }
    ~Folder() {
      std::error_code ec;
      std::filesystem::remove_all(path, ec);
    }
    std::string path;
  };
  static const Folder folder(tag);
  return folder.path;
}

// Writes the fuzz input as a file below `folder`.
inline void WriteFuzzFile(const std::string& folder, const char* name, const uint8_t* data, size_t size) {
  std::ofstream out(std::filesystem::path(folder) / name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// The fuzz input mounted as the one file `name` of a package, for readers
// that open their file by name; unmounted when it goes.
class MountedFuzzFile {
 public:
  MountedFuzzFile(const char* name, const uint8_t* data, size_t size)
      : bytes_(reinterpret_cast<const char*>(data), size),
        entry_{CrcString(0, name), static_cast<uint32_t>(bytes_.size()),
               reinterpret_cast<uint8_t*>(bytes_.data())},
        directory_{1, &entry_} {
    MountPackage(&directory_);
  }
  ~MountedFuzzFile() { UnmountPackage(&directory_); }
  MountedFuzzFile(const MountedFuzzFile&) = delete;
  MountedFuzzFile& operator=(const MountedFuzzFile&) = delete;

 private:
  std::string bytes_;
  PackageEntry entry_;
  PackageDirectory directory_;
};
