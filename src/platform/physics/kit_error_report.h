#pragma once
// The kit's error reports and its base system.
//
// The kit reports problems (reports, warnings, failed assertions, errors)
// through one global error-report object. CKitErrorReport is its default
// form: it formats each message into one line of at most 512 characters
// ("a.cpp(7): [0x10] Warning : 'boom'\n"), hands it to an output function and,
// for assertions and errors, adds the stack trace without its two innermost
// entries. With no output function it prints nothing. After an assertion or
// error the default form carries on (there is no debugger to break into).
#include <cstdint>
#include <map>
#include <vector>

#include "platform/physics/kit_memory.h"

using KitErrorOutputFunction = void (*)(const char* text, void* argument);

class CKitErrorReport : public kit::ReferencedObject {
 public:
  enum Kind { kReport = 0, kWarning = 1, kAssert = 2, kError = 3 };
  static constexpr uint32_t kSectionId = 0xFFFFFFFFu;
  static constexpr int kMaxLine = 512;
  static constexpr int kMaxTraceEntries = 20;
  static constexpr int kTraceEntriesSkipped = 2;

  CKitErrorReport(KitErrorOutputFunction output, void* argument);
  ~CKitErrorReport() override;

  // Does nothing.
  virtual void Idle() {}
  // Never inlined, in any build: the trace it adds leaves out its own frame
  // and the capture's, so it starts at the function that sent the message.
  __attribute__((noinline)) virtual void Message(int kind, uint32_t id, const char* text, const char* file,
                                                 int line);
  virtual void SetEnabled(uint32_t id, bool enabled);
  virtual bool IsEnabled(uint32_t id);
  virtual void EnableAll();
  virtual void PushSection(uint32_t id);
  virtual void PopSection();

 private:
  std::map<uint32_t, int, std::less<uint32_t>, kit::KitAllocator<std::pair<const uint32_t, int>>> disabled_;
  std::vector<uint32_t, kit::KitAllocator<uint32_t>> sections_;
  KitErrorOutputFunction output_;
  void* argument_;
};

// Releases the installed object (when its memory size is not 0 its reference
// count drops, destroying it at 0) and installs `report` without adding a
// reference. Null leaves no object installed.
void SetKitErrorReport(CKitErrorReport* report);
CKitErrorReport* GetKitErrorReport();

namespace kit {

// Sends a message to the installed report object; nothing when none is.
void Report(int kind, uint32_t id, const char* text, const char* file, int line);

// Report ids of the kit's own refusals.
inline constexpr uint32_t kReportTreeCodeRefused = 0x4B490001u;
inline constexpr uint32_t kReportMeshRefused = 0x4B490002u;
inline constexpr uint32_t kReportHullRefused = 0x4B490003u;
inline constexpr uint32_t kReportWorldLocked = 0x4B490004u;
inline constexpr uint32_t kReportReferenceCount = 0x4B490005u;
inline constexpr uint32_t kReportMemoryOutstanding = 0x4B490006u;
inline constexpr uint32_t kReportBadArgument = 0x4B490007u;

// The base system: started with a memory manager (which then counts every
// kit block) and the output function of the default report object, which it
// builds in kit memory and installs. A second start while it runs does
// nothing and returns false. Quitting releases the installed report object
// and detaches the manager (whose memory is its builder's).
bool BaseSystemStart(MemoryManager* manager, KitErrorOutputFunction output, void* argument);
void BaseSystemQuit();
bool BaseSystemRunning();
MemoryManager* GetMemoryManager();

// The library behind the kit, e.g. "Bullet 3.24 (single precision)".
const char* LibraryVersionText();

}  // namespace kit
