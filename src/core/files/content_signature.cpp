#include "core/files/content_signature.h"

#include <cstring>

#include "platform/signature/online_signature_check.h"
#include "platform/signature/signature_service.h"

namespace {

bool AllZero(const uint8_t* bytes, uint32_t size) {
  uint8_t any = 0;
  for (uint32_t i = 0; i < size; ++i) any |= bytes[i];
  return any == 0;
}

// Kind 8: the online service checks its own signature against the data's
// plain digest. Only exactly one result of 0 counts as valid.
bool VerifyOnline(const uint8_t* data, uint32_t dataSize, const uint8_t* stored, uint32_t size) {
  uint8_t signature[kContentSignatureCapacity];
  std::memcpy(signature, stored, size);
  if (AllZero(signature, size)) return false;

  CContentSignature digest;
  digest.Init(kContentSignatureKindDigest);
  if (!digest.Compute(data, dataSize)) return false;
  const uint32_t digestSize = CContentSignature::GetSize(kContentSignatureKindDigest);

  auto request = platform::OnlineSignatureCheck().Start(digest.Bytes(), digestSize, signature, size);
  if (!request) return false;
  for (;;) {
    const int32_t status = request->Pump();
    if (status < 0) return false;  // the request closes as it goes out of scope
    if (status != platform::kOnlineCheckPending) break;
  }
  return request->ResultCount() == 1 && request->Result(0) == 0;
}

}  // namespace

uint32_t CContentSignature::GetSize(uint32_t kind) {
  const size_t size = platform::SignatureService().SignatureSize(kind);
  // A size this layer cannot hold is treated as a kind it cannot sign.
  return size <= kContentSignatureCapacity ? static_cast<uint32_t>(size) : 0;
}

void CContentSignature::Init(uint32_t kind) {
  kind_ = kind;
  std::memset(bytes_, 0, sizeof(bytes_));
}

bool CContentSignature::Compute(const void* data, uint32_t size) {
  std::memset(bytes_, 0, sizeof(bytes_));
  if (data == nullptr || GetSize(kind_) == 0) return false;
  auto computation = platform::SignatureService().Begin(kind_);
  if (!computation) return false;
  // A result of all zero bytes never verifies, so it counts as a failure here.
  if (!computation->Update(data, size) || !computation->End(bytes_, sizeof(bytes_)) ||
      AllZero(bytes_, GetSize(kind_))) {
    std::memset(bytes_, 0, sizeof(bytes_));
    return false;
  }
  return true;
}

bool SignBuffer(uint32_t kind, uint32_t totalSize, void* buffer, uint32_t dataSize) {
  if (buffer == nullptr || dataSize > totalSize) return false;
  const uint32_t size = CContentSignature::GetSize(kind);
  if (size == 0 || size > totalSize - dataSize) return false;
  CContentSignature signature;
  signature.Init(kind);
  // A failed computation is reported, never appended as a signature.
  if (!signature.Compute(buffer, dataSize)) return false;
  std::memcpy(static_cast<uint8_t*>(buffer) + dataSize, signature.Bytes(), size);
  return true;
}

bool VerifyBuffer(uint32_t kind, const void* buffer, uint32_t totalSize) {
  if (buffer == nullptr) return false;
  const uint32_t size = CContentSignature::GetSize(kind);
  if (size == 0 || size >= totalSize) return false;
  const uint32_t dataSize = totalSize - size;
  const uint8_t* bytes = static_cast<const uint8_t*>(buffer);
  const uint8_t* stored = bytes + dataSize;

  if (kind == kContentSignatureKindOnline) return VerifyOnline(bytes, dataSize, stored, size);

  CContentSignature computed;
  computed.Init(kind);
  if (!computed.Compute(bytes, dataSize)) return false;
  return platform::SignaturesMatch(computed.Bytes(), stored, size);
}
