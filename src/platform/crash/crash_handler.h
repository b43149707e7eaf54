#pragma once
// The host side of the fatal-error path: a handler of the fatal signals
// (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGABRT) that runs on an
// alternate signal stack, hands a description of the fault to one callback,
// writes the callback's report to standard error and then lets the signal's
// default action end the process, so its exit status still names the signal.
//
// The alternate stack is set up for the thread that installs the handler;
// faults on other threads run the handler on their own stacks.
#include <cstdint>

namespace platform {

enum class CrashKind : uint8_t {
  kAccessViolation,     // SIGSEGV
  kBusError,            // SIGBUS
  kFloatingPoint,       // SIGFPE
  kIllegalInstruction,  // SIGILL
  kBreakpoint,          // SIGTRAP
  kAbort,               // SIGABRT
};

enum class CrashAccess : uint8_t { kUnknown, kRead, kWrite };

struct CrashInfo {
  CrashKind kind = CrashKind::kAbort;
  int signal = 0;
  const char* signal_name = "";  // "SIGSEGV" ...
  // True when the kernel raised the signal for a fault (rather than a kill or
  // raise from a process): only then is `address` the faulting address.
  bool has_address = false;
  uintptr_t address = 0;
  // Whether a memory fault read or wrote; known on x86-64 only.
  CrashAccess access = CrashAccess::kUnknown;
};

// Runs inside the signal handler: it must not allocate, lock or format with
// the C library. It returns the report for standard error (static storage,
// may be null).
using CrashCallback = const char* (*)(const CrashInfo& info);

// Installs the handler for every fatal signal; a second call only replaces
// the callback. False when the host refused (the previous state is kept).
bool InstallCrashHandler(CrashCallback callback);
// Restores the actions that were in place before the handler was installed.
void UninstallCrashHandler();
bool CrashHandlerInstalled();

// Writes the whole text to standard error with plain system calls.
void WriteToStandardError(const char* text);

// Ends the process through SIGABRT's default action, whatever handler is
// installed for it.
[[noreturn]] void AbortWithDefaultAction();

}  // namespace platform
