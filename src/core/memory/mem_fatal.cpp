/*
 * Routes each fatal memory stop through one replaceable handler, which logs and aborts unless
 * another has been installed.
 */
#include "core/memory/mem_fatal.h"

#include <cstdlib>

#include "core/debug/log.h"

void StopOnMemoryFatal(uint32_t marker) {
  LOG_ERROR(logcat::kCore, "memory: fatal stop 0x%08X", static_cast<unsigned>(marker));
  std::abort();
}

namespace {
MemFatalHandler& Installed() {
  static MemFatalHandler handler = &StopOnMemoryFatal;
  return handler;
}
}  // namespace

MemFatalHandler SetMemFatalHandler(MemFatalHandler handler) {
  MemFatalHandler previous = Installed();
  Installed() = handler != nullptr ? handler : &StopOnMemoryFatal;
  return previous;
}

MemFatalHandler GetMemFatalHandler() { return Installed(); }

void MemFatal(uint32_t marker) {
  Installed()(marker);
  // Reached only if the handler returns; one that throws leaves before this.
  std::abort();
}
