#pragma once
// One text file mounted as a package of its own for a test (as a level's
// loading files are): found by name through the package chain until the
// object goes or Unmount runs.
#include <cstdint>
#include <string>

#include "core/files/package_chain.h"
#include "core/text/crc_string.h"

class MountedTextFile {
 public:
  MountedTextFile() = default;
  MountedTextFile(const MountedTextFile&) = delete;
  MountedTextFile& operator=(const MountedTextFile&) = delete;
  ~MountedTextFile() { Unmount(); }

  void Mount(const char* name, const std::string& text) {
    Unmount();
    text_ = text;
    entry_ = PackageEntry{CrcString(0, name), static_cast<uint32_t>(text_.size()),
                          reinterpret_cast<uint8_t*>(text_.data())};
    directory_ = PackageDirectory{1, &entry_};
    MountPackage(&directory_);
    mounted_ = true;
  }
  void Unmount() {
    if (mounted_) UnmountPackage(&directory_);
    mounted_ = false;
  }

 private:
  std::string text_;
  PackageEntry entry_{};
  PackageDirectory directory_{};
  bool mounted_ = false;
};
