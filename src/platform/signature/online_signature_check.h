#pragma once
// The online service's check of a signature it made (kind 8): a request is
// started with the data's plain digest and the stored signature, pumped until
// it completes, and then holds its results. This build has no online
// signature service, so by default no request can start.
#include <cstddef>
#include <cstdint>
#include <memory>

namespace platform {

// Pump results of a request.
inline constexpr int32_t kOnlineCheckPending = 0;
inline constexpr int32_t kOnlineCheckDone = 1;
// Any negative value is a failure.

class IOnlineSignatureRequest {
 public:
  virtual ~IOnlineSignatureRequest() = default;  // closes the request
  // Advances the request: kOnlineCheckPending, kOnlineCheckDone or a negative failure.
  virtual int32_t Pump() = 0;
  // Results of a completed request: one per checked signature, 0 for valid.
  virtual uint32_t ResultCount() = 0;
  virtual int32_t Result(uint32_t index) = 0;
};

class IOnlineSignatureCheck {
 public:
  virtual ~IOnlineSignatureCheck() = default;
  // Starts one check; null when it cannot start.
  virtual std::unique_ptr<IOnlineSignatureRequest> Start(const uint8_t* digest, size_t digest_size,
                                                         const uint8_t* signature, size_t signature_size) = 0;
};

// The check in use; by default one that never starts.
IOnlineSignatureCheck& OnlineSignatureCheck();
// Installs `check` (not owned) and returns the previous one; nullptr restores the default.
IOnlineSignatureCheck* SetOnlineSignatureCheck(IOnlineSignatureCheck* check);

}  // namespace platform
