/*
 * Computes the digest of a byte block in one begin, update, end pass over the platform's signature
 * service, and checks a stored digest by computing it afresh.
 */
#include "foundation/profile/profile_signature.h"

#include <cstring>

#include "platform/signature/signature_service.h"

bool ComputeContentSignature(const void* data, size_t length, uint8_t* out) {
  std::memset(out, 0, kContentSignatureBytes);
  if (data == nullptr && length != 0) return false;
  auto computation = platform::SignatureService().Begin(platform::kSignatureKindSave);
  if (!computation) return false;
  if (length != 0 && !computation->Update(data, length)) return false;
  // End fills a local array, so a failure there cannot leave a partial digest in `out`.
  uint8_t bytes[kContentSignatureBytes];
  if (!computation->End(bytes, sizeof bytes)) return false;
  std::memcpy(out, bytes, sizeof bytes);
  return true;
}

bool ContentSignatureMatches(const uint8_t* stored, const void* data, size_t length) {
  uint8_t computed[kContentSignatureBytes];
  // Without this return, the zeroed `computed` of a failed computation would match a stored
  // signature of 20 zero bytes.
  if (!ComputeContentSignature(data, length, computed)) return false;
  return platform::SignaturesMatch(stored, computed, kContentSignatureBytes);
}
