#pragma once
// Helpers of the localisation tests: text-key table sections, UTF-16LE text
// files and a package directory laid out in one block as a package holds it.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "core/files/package_chain.h"
#include "core/text/crc_string.h"

inline std::string LittleU32(uint32_t v) {
  return std::string{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                     static_cast<char>(v >> 24)};
}

// A table section of the hashes, in the order given.
inline std::string TableSection(const std::vector<uint32_t>& hashes) {
  std::string s = LittleU32(static_cast<uint32_t>(hashes.size())) + LittleU32(0);
  for (uint32_t h : hashes) s += LittleU32(h) + LittleU32(0);
  return s;
}

// Texts as UTF-16LE, each followed by a 0 character.
inline std::string Utf16Texts(const std::vector<std::u16string>& texts) {
  std::string s;
  for (const std::u16string& t : texts) {
    for (char16_t c : t) s += {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
    s += std::string(2, '\0');
  }
  return s;
}

// Files of a package in one block, each at a 16-byte boundary, mounted while
// the object lives.
class TestPackage {
 public:
  explicit TestPackage(std::initializer_list<std::pair<std::string, std::string>> files) {
    size_t total = 0;
    for (const auto& f : files) total += (f.second.size() + 15) / 16 * 16;
    block_.assign(total + 16, '\0');
    size_t offset = 0;
    for (const auto& f : files) {
      std::copy(f.second.begin(), f.second.end(), block_.begin() + static_cast<std::ptrdiff_t>(offset));
      entries_.push_back({CrcString(0, f.first.c_str()), static_cast<uint32_t>(f.second.size()),
                          reinterpret_cast<uint8_t*>(block_.data()) + offset});
      offset += (f.second.size() + 15) / 16 * 16;
    }
    directory_ = {static_cast<int32_t>(entries_.size()), entries_.data()};
    MountPackage(&directory_);
  }
  ~TestPackage() { UnmountPackage(&directory_); }
  TestPackage(const TestPackage&) = delete;
  TestPackage& operator=(const TestPackage&) = delete;

  PackageDirectory* Directory() { return &directory_; }

 private:
  std::string block_;
  std::vector<PackageEntry> entries_;
  PackageDirectory directory_{};
};
