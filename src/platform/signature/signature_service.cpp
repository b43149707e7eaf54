/*
 * Computes 20-byte signatures with Nettle and keeps the slot for the service in use. Begin chooses
 * the computation by kind: the save and content kinds run an HMAC over the service's key, while
 * the digest kind runs plain SHA-1 and needs no key. The caller feeds the result of Begin through
 * Update and finishes it with a single successful End. SignaturesMatch then compares such a result
 * with a stored signature.
 */
#include "platform/signature/signature_service.h"

#include <nettle/hmac.h>
#include <nettle/memops.h>
#include <nettle/sha1.h>

#include <cstring>

#include "core/debug/log.h"
#include "platform/service_slot.h"

namespace platform {

namespace {

static_assert(SHA1_DIGEST_SIZE == kContentSignatureSize);

// HMAC-SHA1 under the service's key.
class HmacComputation final : public ISignatureComputation {
 public:
  // Setting the key absorbs it into the context, so the computation keeps no reference to `key`
  // afterwards.
  explicit HmacComputation(const std::vector<uint8_t>& key) { hmac_sha1_set_key(&ctx_, key.size(), key.data()); }
  // The state holds what the key makes: it is wiped.
  ~HmacComputation() override { explicit_bzero(&ctx_, sizeof ctx_); }
  HmacComputation(const HmacComputation&) = delete;
  HmacComputation& operator=(const HmacComputation&) = delete;

  bool Update(const void* data, size_t size) override {
    // Null data with size 0 is a valid empty update, and it returns before Nettle is called.
    if (ended_ || (data == nullptr && size != 0)) return false;
    if (size == 0) return true;
    hmac_sha1_update(&ctx_, size, static_cast<const uint8_t*>(data));
    return true;
  }

  bool End(uint8_t* out, size_t capacity) override {
    // A refusal for a null or short buffer leaves `ended_` unset, so the caller can try again with
    // a larger one.
    if (ended_ || out == nullptr || capacity < kContentSignatureSize) return false;
    // Nettle resets the context when it writes a digest. Without this flag, a second End would
    // succeed and return the signature of an empty message.
    ended_ = true;
    hmac_sha1_digest(&ctx_, kContentSignatureSize, out);
    return true;
  }

 private:
  hmac_sha1_ctx ctx_;
  bool ended_ = false;
};

// Plain SHA-1.
class DigestComputation final : public ISignatureComputation {
 public:
  DigestComputation() { sha1_init(&ctx_); }
  DigestComputation(const DigestComputation&) = delete;
  DigestComputation& operator=(const DigestComputation&) = delete;

  bool Update(const void* data, size_t size) override {
    if (ended_ || (data == nullptr && size != 0)) return false;
    if (size == 0) return true;
    sha1_update(&ctx_, size, static_cast<const uint8_t*>(data));
    return true;
  }

  bool End(uint8_t* out, size_t capacity) override {
    if (ended_ || out == nullptr || capacity < kContentSignatureSize) return false;
    ended_ = true;
    sha1_digest(&ctx_, kContentSignatureSize, out);
    return true;
  }

 private:
  sha1_ctx ctx_;
  bool ended_ = false;
};

std::unique_ptr<ISignatureComputation> BeginHmac(const std::vector<uint8_t>& key) {
  return std::make_unique<HmacComputation>(key);
}

std::unique_ptr<ISignatureComputation> BeginDigest() { return std::make_unique<DigestComputation>(); }

ServiceSlot<ISignatureService>& SignatureSlot() {
  static KeyedSignatureService without_key;
  static ServiceSlot<ISignatureService> slot(&without_key);
  return slot;
}

}  // namespace

KeyedSignatureService::KeyedSignatureService(std::span<const uint8_t> key) : key_(key.begin(), key.end()) {}

KeyedSignatureService::~KeyedSignatureService() {
  if (!key_.empty()) explicit_bzero(key_.data(), key_.size());
}

size_t KeyedSignatureService::SignatureSize(uint32_t kind) {
  switch (kind) {
    case kSignatureKindSave:
    case kSignatureKindContent:
    case kSignatureKindDigest:
      return kContentSignatureSize;
    case kSignatureKindOnline:
      return kOnlineSignatureSize;
    default:
      return 0;
  }
}

std::unique_ptr<ISignatureComputation> KeyedSignatureService::Begin(uint32_t kind) {
  switch (kind) {
    case kSignatureKindSave:
    case kSignatureKindContent:
      if (key_.empty()) {
        // The flag belongs to the service object, so each keyless service logs this once however
        // many computations are refused.
        if (!reported_missing_key_) {
          LOG_ERROR(logcat::kPlatform, "no signature key is set: signed files can be neither written nor read");
          reported_missing_key_ = true;
        }
        return nullptr;
      }
      return BeginHmac(key_);
    case kSignatureKindDigest:
      return BeginDigest();
    default:
      // Online signatures are made by the service only; other kinds are unknown.
      return nullptr;
  }
}

ISignatureService& SignatureService() { return SignatureSlot().Get(); }
ISignatureService* SetSignatureService(ISignatureService* service) { return SignatureSlot().Set(service); }

bool SignaturesMatch(const uint8_t* a, const uint8_t* b, size_t size) {
  if (a == nullptr || b == nullptr || size == 0) return false;
  uint8_t any_a = 0;
  uint8_t any_b = 0;
  // ORing the bytes leaves 0 only when all of them are 0: bytes 00 10 give 10, while 00 00 give 0.
  // Two all-zero signatures are therefore equal below and still fail. The loop has no early exit,
  // so its length does not depend on the contents.
  for (size_t i = 0; i < size; ++i) {
    any_a |= a[i];
    any_b |= b[i];
  }
  const bool equal = memeql_sec(a, b, size) != 0;  // in constant time
  return equal && any_a != 0 && any_b != 0;
}

}  // namespace platform
