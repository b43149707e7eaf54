#pragma once
// The fatal stop of the memory manager. Once the engine heap exists no caller
// ever sees a null block: running out of memory stops the program.
#include <cstdint>

// Marker passed to the handler when memory runs out.
inline constexpr uint32_t kMemFatalOutOfMemory = 0x12345678u;

// Called with the marker; must not return. Tests install one that throws.
using MemFatalHandler = void (*)(uint32_t marker);

// Installs `handler` (nullptr installs StopOnMemoryFatal) and returns the
// previous one. Start-up installs StopOnMemoryFatal.
MemFatalHandler SetMemFatalHandler(MemFatalHandler handler);
MemFatalHandler GetMemFatalHandler();
// The program's stop: logs the marker and aborts.
[[noreturn]] void StopOnMemoryFatal(uint32_t marker);

// Stops the program through the installed handler; aborts if it returns.
[[noreturn]] void MemFatal(uint32_t marker);
