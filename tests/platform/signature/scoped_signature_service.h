#pragma once
// Installs a signature service with a fixed key for the life of a test.
#include <cstdint>
#include <vector>

#include "platform/signature/signature_service.h"

class ScopedSignatureService {
 public:
  explicit ScopedSignatureService(uint8_t fill = 0x3C) : service_(std::vector<uint8_t>(32, fill)) {
    previous_ = platform::SetSignatureService(&service_);
  }
  ~ScopedSignatureService() { platform::SetSignatureService(previous_); }
  ScopedSignatureService(const ScopedSignatureService&) = delete;
  ScopedSignatureService& operator=(const ScopedSignatureService&) = delete;

 private:
  platform::KeyedSignatureService service_;
  platform::ISignatureService* previous_ = nullptr;
};
