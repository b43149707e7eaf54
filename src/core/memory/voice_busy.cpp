/*
 * Keeps one process-wide atomic flag; the release store pairs with the acquire load across
 * threads.
 */
#include "core/memory/voice_busy.h"

#include <atomic>

namespace {

std::atomic<bool>& Flag() {
  static std::atomic<bool> flag{false};
  return flag;
}

}  // namespace

void SetVoiceBusy(bool busy) { Flag().store(busy, std::memory_order_release); }

bool IsVoiceBusy() { return Flag().load(std::memory_order_acquire); }
