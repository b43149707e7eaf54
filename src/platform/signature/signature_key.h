#pragma once
// The install's signature key: 32 random bytes made on first use and kept in
// the save storage, so that every later run signs and verifies with the same
// key. The configuration may give a key instead (64 hex digits).
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

inline constexpr size_t kSignatureKeySize = 32;
using SignatureKey = std::array<uint8_t, kSignatureKeySize>;

// Name of the key file inside the save-storage folder.
inline constexpr const char* kSignatureKeyFileName = "signature.key";

struct SignatureKeyResult {
  bool ok = false;
  bool created = false;  // true when this call made the key file
  SignatureKey key{};
  std::string error;     // why it failed, for the log
};

// Reads `folder`/signature.key, or makes it when it does not exist: random
// bytes, written owner-only (0600) to a temporary file that is then moved into
// place, so a reader never sees a partial key. A key file that is not a
// regular file of exactly kSignatureKeySize bytes is refused, never replaced.
// When two instances create the key at once, both end up with the one that
// was moved into place first.
SignatureKeyResult LoadOrCreateSignatureKey(const std::filesystem::path& folder);

// Parses a configured key of exactly 2 * kSignatureKeySize hex digits.
bool ParseSignatureKeyHex(std::string_view hex, SignatureKey* key, std::string* error);

}  // namespace platform
