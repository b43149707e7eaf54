/*
 * Turns problem messages into text lines for a caller's output function, and starts and stops the
 * base system that installs the default report object. Messages sent through the kit reach
 * whichever object the global pointer holds and are dropped while it is null. Starting attaches
 * the memory manager before building the report object, and quitting undoes this in reverse.
 */
#include "platform/physics/kit_error_report.h"

#include <execinfo.h>
#include <unwind.h>

#include <cstdio>
#include <cstdlib>

#include "platform/physics/kit_bullet.h"

namespace {

CKitErrorReport* g_report = nullptr;
bool g_base_system_running = false;

struct TraceState {
  void** entries;
  int capacity;
  int count;
};

// Runs once per frame, innermost first; a return other than _URC_NO_REASON ends the walk, here
// when the array is full or a frame has no address.
_Unwind_Reason_Code TraceStep(struct _Unwind_Context* context, void* argument) {
  TraceState* state = static_cast<TraceState*>(argument);
  if (state->count >= state->capacity) return _URC_END_OF_STACK;
  const uintptr_t address = _Unwind_GetIP(context);
  if (address == 0) return _URC_END_OF_STACK;
  state->entries[state->count++] = reinterpret_cast<void*>(address);
  return _URC_NO_REASON;
}

// Return addresses from this function's own frame outwards (the same in every
// build: the unwinder is called directly, never through an interposed
// wrapper).
__attribute__((noinline)) int CaptureStackTrace(void** entries, int capacity) {
  TraceState state{entries, capacity, 0};
  _Unwind_Backtrace(&TraceStep, &state);
  asm volatile("");  // keeps the call from becoming a jump
  return state.count;
}

const char* KindName(int kind) {
  switch (kind) {
    case CKitErrorReport::kReport:
      return "Report";
    case CKitErrorReport::kWarning:
      return "Warning";
    case CKitErrorReport::kAssert:
      return "Assert";
    case CKitErrorReport::kError:
      return "Error";
    default:
      return "";
  }
}

}  // namespace

CKitErrorReport::CKitErrorReport(KitErrorOutputFunction output, void* argument)
    : output_(output), argument_(argument) {}

CKitErrorReport::~CKitErrorReport() = default;

void CKitErrorReport::Message(int kind, uint32_t id, const char* text, const char* file, int line) {
  // The check uses the id as passed, before a section's id replaces kSectionId below.
  if (!IsEnabled(id)) return;
  if (id == kSectionId && !sections_.empty()) id = sections_.back();
  // Built with no output function (as the game builds it), nothing is sent.
  if (output_ == nullptr) return;
  char buffer[kMaxLine];
  std::snprintf(buffer, sizeof buffer, "%s(%d): [0x%x] %s : '%s'\n", file != nullptr ? file : "", line, id,
                KindName(kind), text != nullptr ? text : "");
  output_(buffer, argument_);
  if (kind != kAssert && kind != kError) return;
  void* trace[kMaxTraceEntries];
  const int captured = CaptureStackTrace(trace, kMaxTraceEntries);
  // The two entries skipped are CaptureStackTrace and this method, so a full capture of 20 prints
  // 18 lines.
  if (captured <= kTraceEntriesSkipped) return;
  output_("Stack trace is:\n", argument_);
  char** symbols = backtrace_symbols(trace + kTraceEntriesSkipped, captured - kTraceEntriesSkipped);
  // `symbols` starts at the first entry kept, so trace[2] pairs with symbols[0]. It is null when
  // its allocation fails, and raw addresses are printed instead.
  for (int i = kTraceEntriesSkipped; i < captured; ++i) {
    if (symbols != nullptr)
      std::snprintf(buffer, sizeof buffer, "%s\n", symbols[i - kTraceEntriesSkipped]);
    else
      std::snprintf(buffer, sizeof buffer, "%p\n", trace[i]);
    output_(buffer, argument_);
  }
  // One block holds the array and its strings, so one free releases them all; null is accepted.
  std::free(symbols);
}

void CKitErrorReport::SetEnabled(uint32_t id, bool enabled) {
  if (enabled)
    disabled_.erase(id);
  else
    disabled_[id] = 1;
}

bool CKitErrorReport::IsEnabled(uint32_t id) {
  const auto it = disabled_.find(id);
  return it == disabled_.end() || it->second == 0;
}

void CKitErrorReport::EnableAll() { disabled_.clear(); }

void CKitErrorReport::PushSection(uint32_t id) { sections_.push_back(id); }

void CKitErrorReport::PopSection() {
  if (!sections_.empty()) sections_.pop_back();
}

void SetKitErrorReport(CKitErrorReport* report) {
  CKitErrorReport* previous = g_report;
  g_report = report;
  // The new object is already installed, so nothing sent through Report during the release reaches
  // the old one. Installing the same object again keeps its reference.
  if (previous != nullptr && previous != report && previous->GetMemSize() != 0) previous->RemoveReference();
}

CKitErrorReport* GetKitErrorReport() { return g_report; }

namespace kit {

void Report(int kind, uint32_t id, const char* text, const char* file, int line) {
  if (g_report != nullptr) g_report->Message(kind, id, text, file, line);
}

bool BaseSystemStart(MemoryManager* manager, KitErrorOutputFunction output, void* argument) {
  if (g_base_system_running) return false;
  InstallLibraryAllocator();
  InstallMemoryManager(manager);
  g_base_system_running = true;
  SetKitErrorReport(new CKitErrorReport(output, argument));
  return true;
}

void BaseSystemQuit() {
  if (!g_base_system_running) return;
  // Released while the manager is still attached, so a report object destroyed here is freed under
  // the manager that counted it.
  SetKitErrorReport(nullptr);
  InstallMemoryManager(nullptr);
  g_base_system_running = false;
}

bool BaseSystemRunning() { return g_base_system_running; }

const char* LibraryVersionText() {
  static char text[48];
  // The library packs its version into one number: 324 gives 3 and 24, and 305 would print as
  // 3.05.
  std::snprintf(text, sizeof text, "Bullet %d.%02d, single precision", btGetVersion() / 100,
                btGetVersion() % 100);
  return text;
}

}  // namespace kit
