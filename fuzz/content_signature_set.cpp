// Reads untrusted bytes as a content directory's signature set
// ("content.sig"): as they are, and signed with the target's key over all
// but their last 20 bytes, so that the list's parser behind the set's own
// signature is reached (counts, lengths, names, duplicates).
#include "platform/signature/content_signature_set.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/debug/log.h"
#include "fuzz_support.h"
#include "platform/signature/signature_service.h"

namespace {

void OpenSet(const std::string& folder, const std::vector<uint8_t>& bytes) {
  WriteFuzzFile(folder, platform::kContentSignatureSetFileName, bytes.data(), bytes.size());
  platform::ContentSignatureSet set;
  std::string error;
  if (set.Open(folder, &error)) {
    if (!set.IsOpen()) __builtin_trap();
    for (const char* name : {"level.pak", "LEVEL.PAK", "campaign.tex", ""}) set.Locate(name);
  } else if (set.IsOpen() || error.empty()) {
    __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetLogLevel(LogLevel::Off);
  static platform::KeyedSignatureService signatures(std::vector<uint8_t>(32, 0x5A));
  platform::SetSignatureService(&signatures);
  const std::string& folder = FuzzScratchFolder("content_signature_set");
  std::vector<uint8_t> bytes(data, data + size);
  OpenSet(folder, bytes);
  if (bytes.size() >= platform::kContentSignatureSize) {
    const size_t body = bytes.size() - platform::kContentSignatureSize;
    auto computation = signatures.Begin(platform::kSignatureKindContent);
    if (computation && computation->Update(bytes.data(), body) &&
        computation->End(bytes.data() + body, platform::kContentSignatureSize)) {
      OpenSet(folder, bytes);
    }
  }
  platform::SetSignatureService(nullptr);
  return 0;
}
