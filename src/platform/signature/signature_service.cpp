#include "platform/signature/signature_service.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/params.h>

#include "core/debug/log.h"
#include "platform/service_slot.h"

namespace platform {
namespace {

// HMAC-SHA1 under the service's key.
class HmacComputation final : public ISignatureComputation {
 public:
  explicit HmacComputation(EVP_MAC_CTX* ctx) : ctx_(ctx) {}
  ~HmacComputation() override { EVP_MAC_CTX_free(ctx_); }
  HmacComputation(const HmacComputation&) = delete;
  HmacComputation& operator=(const HmacComputation&) = delete;

  bool Update(const void* data, size_t size) override {
    if (ended_ || (data == nullptr && size != 0)) return false;
    if (size == 0) return true;
    return EVP_MAC_update(ctx_, static_cast<const unsigned char*>(data), size) == 1;
  }
  bool End(uint8_t* out, size_t capacity) override {
    if (ended_ || out == nullptr || capacity < kContentSignatureSize) return false;
    ended_ = true;
    unsigned char mac[EVP_MAX_MD_SIZE];
    size_t length = 0;
    if (EVP_MAC_final(ctx_, mac, &length, sizeof(mac)) != 1 || length != kContentSignatureSize) {
      OPENSSL_cleanse(mac, sizeof(mac));
      return false;
    }
    for (size_t i = 0; i < kContentSignatureSize; ++i) out[i] = mac[i];
    OPENSSL_cleanse(mac, sizeof(mac));
    return true;
  }

 private:
  EVP_MAC_CTX* ctx_;
  bool ended_ = false;
};

// Plain SHA-1.
class DigestComputation final : public ISignatureComputation {
 public:
  explicit DigestComputation(EVP_MD_CTX* ctx) : ctx_(ctx) {}
  ~DigestComputation() override { EVP_MD_CTX_free(ctx_); }
  DigestComputation(const DigestComputation&) = delete;
  DigestComputation& operator=(const DigestComputation&) = delete;

  bool Update(const void* data, size_t size) override {
    if (ended_ || (data == nullptr && size != 0)) return false;
    if (size == 0) return true;
    return EVP_DigestUpdate(ctx_, data, size) == 1;
  }
  bool End(uint8_t* out, size_t capacity) override {
    if (ended_ || out == nullptr || capacity < kContentSignatureSize) return false;
    ended_ = true;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(ctx_, digest, &length) != 1 || length != kContentSignatureSize) return false;
    for (size_t i = 0; i < kContentSignatureSize; ++i) out[i] = digest[i];
    return true;
  }

 private:
  EVP_MD_CTX* ctx_;
  bool ended_ = false;
};

// The HMAC implementation, looked up once for the program's run.
EVP_MAC* HmacAlgorithm() {
  static EVP_MAC* const mac = EVP_MAC_fetch(nullptr, OSSL_MAC_NAME_HMAC, nullptr);
  return mac;
}

std::unique_ptr<ISignatureComputation> BeginHmac(const std::vector<uint8_t>& key) {
  EVP_MAC* mac = HmacAlgorithm();
  if (mac == nullptr) return nullptr;
  EVP_MAC_CTX* ctx = EVP_MAC_CTX_new(mac);
  if (ctx == nullptr) return nullptr;
  char digest_name[] = "SHA1";
  const OSSL_PARAM params[] = {
      OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest_name, 0),
      OSSL_PARAM_construct_end(),
  };
  if (EVP_MAC_init(ctx, key.data(), key.size(), params) != 1) {
    EVP_MAC_CTX_free(ctx);
    return nullptr;
  }
  return std::make_unique<HmacComputation>(ctx);
}

std::unique_ptr<ISignatureComputation> BeginDigest() {
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  if (ctx == nullptr) return nullptr;
  if (EVP_DigestInit_ex(ctx, EVP_sha1(), nullptr) != 1) {
    EVP_MD_CTX_free(ctx);
    return nullptr;
  }
  return std::make_unique<DigestComputation>(ctx);
}

ServiceSlot<ISignatureService>& Slot() {
  static KeyedSignatureService without_key;
  static ServiceSlot<ISignatureService> slot(&without_key);
  return slot;
}

}  // namespace

KeyedSignatureService::KeyedSignatureService(std::span<const uint8_t> key) : key_(key.begin(), key.end()) {}

KeyedSignatureService::~KeyedSignatureService() {
  if (!key_.empty()) OPENSSL_cleanse(key_.data(), key_.size());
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

ISignatureService& SignatureService() { return Slot().Get(); }
ISignatureService* SetSignatureService(ISignatureService* service) { return Slot().Set(service); }

bool SignaturesMatch(const uint8_t* a, const uint8_t* b, size_t size) {
  if (a == nullptr || b == nullptr || size == 0) return false;
  uint8_t any_a = 0;
  uint8_t any_b = 0;
  for (size_t i = 0; i < size; ++i) {
    any_a |= a[i];
    any_b |= b[i];
  }
  const bool equal = CRYPTO_memcmp(a, b, size) == 0;
  return equal && any_a != 0 && any_b != 0;
}

}  // namespace platform
