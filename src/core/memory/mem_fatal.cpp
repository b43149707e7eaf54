#include "core/memory/mem_fatal.h"

#include <cstdlib>

#include "core/debug/log.h"

namespace {

void DefaultHandler(uint32_t marker) {
  LOG_ERROR(logcat::kCore, "memory: fatal stop 0x%08X", static_cast<unsigned>(marker));
  std::abort();
}

MemFatalHandler& Installed() {
  static MemFatalHandler handler = &DefaultHandler;
  return handler;
}

}  // namespace

MemFatalHandler SetMemFatalHandler(MemFatalHandler handler) {
  MemFatalHandler previous = Installed();
  Installed() = handler != nullptr ? handler : &DefaultHandler;
  return previous;
}

void MemFatal(uint32_t marker) {
  Installed()(marker);
  std::abort();
}
