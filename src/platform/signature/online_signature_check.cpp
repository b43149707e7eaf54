/*
 * Keeps the process-wide slot for the online check; its built-in default returns null from Start,
 * so callers must test the request before pumping it.
 */
#include "platform/signature/online_signature_check.h"

#include "platform/service_slot.h"

namespace platform {
namespace {

class NoOnlineSignatureCheck final : public IOnlineSignatureCheck {
 public:
  std::unique_ptr<IOnlineSignatureRequest> Start(const uint8_t*, size_t, const uint8_t*, size_t) override {
    return nullptr;
  }
};

ServiceSlot<IOnlineSignatureCheck>& Slot() {
  // Constructed before the slot that points at it, and therefore destroyed after it.
  static NoOnlineSignatureCheck none;
  static ServiceSlot<IOnlineSignatureCheck> slot(&none);
  return slot;
}

}  // namespace

IOnlineSignatureCheck& OnlineSignatureCheck() { return Slot().Get(); }
IOnlineSignatureCheck* SetOnlineSignatureCheck(IOnlineSignatureCheck* check) { return Slot().Set(check); }

}  // namespace platform
