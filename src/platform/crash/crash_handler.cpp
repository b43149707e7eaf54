/*
 * Catches the fatal signals, hands a description of the crash to a callback, writes the text it
 * returns to standard error and then lets the process die by the same signal. Installing sets up
 * an alternate stack first and the handlers second, saving what was there before so that
 * uninstalling or a failed install can put it back. All state is in globals, because a signal
 * handler receives no user pointer.
 */
#include "platform/crash/crash_handler.h"

#include <signal.h>
#include <ucontext.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {

namespace {

struct FatalSignal {
  int number;
  CrashKind kind;
  const char* name;
};

constexpr FatalSignal kFatalSignals[] = {
    {SIGSEGV, CrashKind::kAccessViolation, "SIGSEGV"},  {SIGBUS, CrashKind::kBusError, "SIGBUS"},
    {SIGFPE, CrashKind::kFloatingPoint, "SIGFPE"},      {SIGILL, CrashKind::kIllegalInstruction, "SIGILL"},
    {SIGTRAP, CrashKind::kBreakpoint, "SIGTRAP"},       {SIGABRT, CrashKind::kAbort, "SIGABRT"},
};
constexpr int kSignalCount = sizeof kFatalSignals / sizeof kFatalSignals[0];

// Large enough for the drawing code built with the sanitizers.
constexpr size_t kAltStackSize = 256 * 1024;
// A static buffer, as the handler may run after the normal stack has overflowed.
alignas(16) unsigned char g_alt_stack[kAltStackSize];

// Entry i belongs to kFatalSignals[i]; install and uninstall both rely on the shared order.
struct sigaction g_previous[kSignalCount];
stack_t g_previous_stack;
bool g_installed = false;
volatile sig_atomic_t g_callback_slot = 0;  // guards against a fault inside the callback
CrashCallback g_callback = nullptr;

void RestoreDefault(int signal) {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
}

// A signal is blocked while its handler runs, so raise alone would leave it pending. With the
// default action back and the signal unblocked, the parent process sees a real death by signal.
// The fallback exit code for SIGSEGV, signal 11, is 139.
[[noreturn]] void DieBySignal(int signal) {
  RestoreDefault(signal);
  sigset_t unblock;
  sigemptyset(&unblock);
  sigaddset(&unblock, signal);
  sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
  raise(signal);
  // Only reached if the default action did not end the process.
  _exit(128 + signal);
}

// An error code of 6 has bit 1 set and means a write, 4 a read. Other processors and other signals
// give kUnknown.
CrashAccess AccessOf(int signal, void* context) {
#if defined(__x86_64__)
  if (signal == SIGSEGV && context != nullptr) {
    // Bit 1 of the page-fault error code is set for a write.
    const auto* uc = static_cast<const ucontext_t*>(context);
    return (uc->uc_mcontext.gregs[REG_ERR] & 2) ? CrashAccess::kWrite : CrashAccess::kRead;
  }
#else
  (void)signal;
  (void)context;
#endif
  return CrashAccess::kUnknown;
}

void HandleFatalSignal(int signal, siginfo_t* info, void* context) {
  const int saved_errno = errno;
  CrashInfo crash;
  crash.signal = signal;
  for (const FatalSignal& s : kFatalSignals) {
    if (s.number == signal) {
      crash.kind = s.kind;
      crash.signal_name = s.name;
    }
  }
  // A positive si_code comes from the kernel; signals sent with kill or raise have zero or less,
  // and their si_addr holds no fault address.
  if (info != nullptr && info->si_code > 0 && signal != SIGABRT) {
    crash.has_address = true;
    crash.address = reinterpret_cast<uintptr_t>(info->si_addr);
    if (signal == SIGSEGV) crash.access = AccessOf(signal, context);
  }
  // A fault inside the callback comes back here; then the report is skipped.
  CrashCallback callback = g_callback;
  if (callback != nullptr && g_callback_slot == 0) {
    g_callback_slot = 1;
    const char* report = callback(crash);
    if (report != nullptr) WriteToStandardError(report);
  }
  errno = saved_errno;
  DieBySignal(signal);
}

}  // namespace

// A second call only swaps the callback. The callback runs inside a signal handler, so it must
// keep to what is allowed there.
bool InstallCrashHandler(CrashCallback callback) {
  g_callback = callback;
  if (g_installed) return true;

  stack_t stack;
  stack.ss_sp = g_alt_stack;
  stack.ss_size = kAltStackSize;
  stack.ss_flags = 0;
  // The alternate stack is set for the calling thread alone.
  if (sigaltstack(&stack, &g_previous_stack) != 0) {
    g_callback = nullptr;
    return false;
  }

  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_sigaction = HandleFatalSignal;
  // Without SA_ONSTACK the handler would run on the faulting stack, and an overflow could not be
  // reported.
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  // While the handler runs every other fatal signal waits; a fault then
  // ends the process with its default action.
  sigemptyset(&action.sa_mask);
  for (const FatalSignal& s : kFatalSignals) sigaddset(&action.sa_mask, s.number);

  for (int i = 0; i < kSignalCount; ++i) {
    if (sigaction(kFatalSignals[i].number, &action, &g_previous[i]) != 0) {
      // A failure at i = 2 puts back handlers 0 and 1, then the old stack, so a failed install
      // leaves no handler behind.
      for (int j = 0; j < i; ++j) sigaction(kFatalSignals[j].number, &g_previous[j], nullptr);
      sigaltstack(&g_previous_stack, nullptr);
      g_callback = nullptr;
      return false;
    }
  }
  g_installed = true;
  g_callback_slot = 0;
  return true;
}

void UninstallCrashHandler() {
  if (!g_installed) return;
  // The handlers go before the alternate stack they run on.
  for (int i = 0; i < kSignalCount; ++i) sigaction(kFatalSignals[i].number, &g_previous[i], nullptr);
  sigaltstack(&g_previous_stack, nullptr);
  g_installed = false;
  g_callback = nullptr;
}

bool CrashHandlerInstalled() { return g_installed; }

// Uses write directly because stdio is not allowed in a signal handler. Short writes continue
// where they stopped, an interrupted one is repeated, and any other error ends the output.
void WriteToStandardError(const char* text) {
  if (text == nullptr) return;
  size_t left = std::strlen(text);
  while (left > 0) {
    const ssize_t written = write(STDERR_FILENO, text, left);
    if (written < 0) {
      if (errno == EINTR) continue;
      return;
    }
    text += written;
    left -= static_cast<size_t>(written);
  }
}

// The default action is restored before the signal is raised, so the crash callback does not run
// for this abort.
void AbortWithDefaultAction() { DieBySignal(SIGABRT); }

}  // namespace platform
