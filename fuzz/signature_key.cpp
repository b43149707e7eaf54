// Reads untrusted bytes as the install's signature key: as the key file
// "signature.key" of a folder (taken only when it is a plain file of exactly
// 32 bytes, never replaced) and as the text of SQUAD_TACTICS_SIGNATURE_KEY
// (exactly 64 hex digits).
#include "platform/signature/signature_key.h"

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& folder = FuzzScratchFolder("signature_key");
  WriteFuzzFile(folder, platform::kSignatureKeyFileName, data, size);
  const platform::SignatureKeyResult file = platform::LoadOrCreateSignatureKey(folder);
  if (file.ok && (file.created || size != platform::kSignatureKeySize ||
                  std::memcmp(file.key.data(), data, platform::kSignatureKeySize) != 0))
    __builtin_trap();

  platform::SignatureKey key{};
  std::string error;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (platform::ParseSignatureKeyHex(text, &key, &error)) {
    if (size != 2 * platform::kSignatureKeySize) __builtin_trap();
    for (char c : text)
      if (!std::isxdigit(static_cast<unsigned char>(c))) __builtin_trap();
  }
  std::error_code ec;
  std::filesystem::remove(std::filesystem::path(folder) / platform::kSignatureKeyFileName, ec);
  return 0;
}
