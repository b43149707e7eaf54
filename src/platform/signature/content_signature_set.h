#pragma once
// A content directory's stored signatures: the file "content.sig" in the
// directory lists each file's name and signature, and ends with a
// content-kind signature of everything before it, so the list is trusted only
// after that check passes. Layout (integers little-endian):
//   "CSIG", u32 version (1), u32 entry count (at most kMaxContentSignatureEntries),
//   per entry: u8 name length (1-255), the name (a plain file name),
//              u8 signature length (1-100), the signature bytes;
//   20-byte signature (kind 2) of all the bytes above.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

inline constexpr const char* kContentSignatureSetFileName = "content.sig";
inline constexpr uint32_t kContentSignatureSetVersion = 1;
inline constexpr uint32_t kMaxContentSignatureEntries = 4096;

struct ContentSignatureEntry {
  std::string name;
  std::vector<uint8_t> signature;
};

class ContentSignatureSet {
 public:
  // Reads and checks the set of `directory` with the installed signature
  // service. False, with a reason in `error`, when the file is missing, too
  // large, malformed (bad counts, lengths, names or duplicates) or its own
  // signature does not match; the set is then closed.
  bool Open(const std::filesystem::path& directory, std::string* error);
  void Close() { entries_.clear(); open_ = false; }
  bool IsOpen() const { return open_; }

  // The stored signature of the file `name` (ASCII case-blind, as the
  // console's file names), or an empty span when the set has none.
  std::span<const uint8_t> Locate(std::string_view name) const;

 private:
  std::vector<ContentSignatureEntry> entries_;
  bool open_ = false;
};

// A plain file name: 1-255 printable ASCII characters without '/', '\\' or
// ':', and neither "." nor "..".
bool IsPlainContentFileName(std::string_view name);

// Writes the set of `directory` (replacing it atomically), signed with the
// installed service. False with `error` on bad entries or a failed write.
bool WriteContentSignatureSet(const std::filesystem::path& directory, std::span<const ContentSignatureEntry> entries,
                              std::string* error);

}  // namespace platform
