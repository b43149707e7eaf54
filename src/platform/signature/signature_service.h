#pragma once
// The console's content-signature service: a computation is begun for a
// signature kind, fed any number of byte runs and ended into the signature
// bytes. Kinds 0 (saves and profile files) and 2 (downloaded content) are
// keyed 20-byte digests (HMAC-SHA1 under the install's signature key); kind 4
// is a plain 20-byte digest (SHA-1); kind 8 signatures are made only by the
// online service and cannot be computed here.
//
// A signature proves only that the bytes were written by a holder of the key
// on this install. The key lives on the same disk, so readers of signed data
// still bounds-check every count, size and name they read.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace platform {

inline constexpr uint32_t kSignatureKindSave = 0;
inline constexpr uint32_t kSignatureKindContent = 2;
inline constexpr uint32_t kSignatureKindDigest = 4;
inline constexpr uint32_t kSignatureKindOnline = 8;

// Size of every locally computed signature.
inline constexpr size_t kContentSignatureSize = 20;
// Size of a signature made by the online service.
inline constexpr size_t kOnlineSignatureSize = 100;

// One begun computation. Destroying it without End closes it without a result.
class ISignatureComputation {
 public:
  virtual ~ISignatureComputation() = default;
  // Adds `size` bytes; false on an error (null data with a size, or after End).
  virtual bool Update(const void* data, size_t size) = 0;
  // Writes the signature into out[0, signature size); false when `capacity`
  // is too small, the computation failed or End was already called. Nothing
  // is written on failure.
  virtual bool End(uint8_t* out, size_t capacity) = 0;
};

class ISignatureService {
 public:
  virtual ~ISignatureService() = default;
  // Signature size of the kind in bytes; 0 for a kind the service does not know.
  virtual size_t SignatureSize(uint32_t kind) = 0;
  // Begins a computation; null when the kind cannot be computed here (unknown
  // kind, online kind, or a keyed kind while no key is set).
  virtual std::unique_ptr<ISignatureComputation> Begin(uint32_t kind) = 0;
};

// The service backed by Nettle. Keyed kinds use `key`; a service made
// without a key refuses them (and logs it once) but still computes digests.
class KeyedSignatureService final : public ISignatureService {
 public:
  KeyedSignatureService() = default;
  explicit KeyedSignatureService(std::span<const uint8_t> key);
  ~KeyedSignatureService() override;
  KeyedSignatureService(const KeyedSignatureService&) = delete;
  KeyedSignatureService& operator=(const KeyedSignatureService&) = delete;

  size_t SignatureSize(uint32_t kind) override;
  std::unique_ptr<ISignatureComputation> Begin(uint32_t kind) override;
  bool HasKey() const { return !key_.empty(); }

 private:
  std::vector<uint8_t> key_;
  bool reported_missing_key_ = false;
};

// The service in use. Never null: by default a service without a key, so
// keyed signatures fail until start-up installs one made with the install's key.
ISignatureService& SignatureService();
// Installs `service` (not owned) and returns the previous one; nullptr
// restores the default.
ISignatureService* SetSignatureService(ISignatureService* service);

// Compares two signatures in constant time. False when `size` is 0 or either
// side is all zero bytes: a zero signature is what failed computations leave
// behind, so it never verifies.
bool SignaturesMatch(const uint8_t* a, const uint8_t* b, size_t size);

}  // namespace platform
