#pragma once
// Signed blocks: a block of data followed directly by the content signature
// of those bytes, so that the block's size is the data size plus the
// signature size of its kind. The signatures come from the platform's
// content-signature service.
//
// A block that verifies was written by a holder of this install's key; it is
// still outside data: whoever reads counts, sizes or names out of it checks
// them against its own bounds.
#include <cstdint>

// Signature kinds as the platform numbers them; any other value is handed on.
inline constexpr uint32_t kContentSignatureKindDigest = 4;  // a plain digest
inline constexpr uint32_t kContentSignatureKindOnline = 8;  // made by the online service

// Room for the largest signature of any kind.
inline constexpr uint32_t kContentSignatureCapacity = 100;

class CContentSignature {
 public:
  // The platform's signature size for the kind (0 for a kind it does not know).
  static uint32_t GetSize(uint32_t kind);

  // Stores the kind and clears the signature bytes.
  void Init(uint32_t kind);
  // Computes the signature of data[0, size) into the signature bytes. False
  // for null data, when the platform refuses the kind or fails, or when the
  // result is all zero bytes (which never verifies); the bytes are then all zero.
  bool Compute(const void* data, uint32_t size);

  const uint8_t* Bytes() const { return bytes_; }
  uint32_t Kind() const { return kind_; }

 private:
  uint8_t bytes_[kContentSignatureCapacity] = {};
  uint32_t kind_ = 0;
};

// Signs buffer[0, dataSize) and writes the signature at buffer + dataSize.
// False, with the buffer untouched, when the buffer is null, dataSize is above
// totalSize, the signature does not fit in totalSize - dataSize bytes, or the
// signature cannot be computed.
bool SignBuffer(uint32_t kind, uint32_t totalSize, void* buffer, uint32_t dataSize);

// Whether the block's last GetSize(kind) bytes are a valid signature of the
// bytes before them. False for a null buffer, a block no larger than the
// signature, a failed computation, or a stored signature of all zero bytes.
// Kind 8 signatures are checked by the online service.
bool VerifyBuffer(uint32_t kind, const void* buffer, uint32_t totalSize);
