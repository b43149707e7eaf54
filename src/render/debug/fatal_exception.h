#pragma once
// Fatal exceptions: the exception filter, the crash report drawn on the
// fatal screen, and the engine's own fatal exception ("Mission load failed").
//
// InstallFatalExceptionFilter hooks the host's fatal signals. When one
// arrives, the filter runs first (it passes "Illegal Read", "Illegal Write" or
// no message on to the report); then the report is drawn over the darkened
// frame with the pixel font, written to standard error, and the signal's
// default action ends the process. The report takes the place of the
// disk-error screen: that screen reads the title image and logs, which a
// signal handler must not do, and a crash is no disc fault.
#include <cstdint>

namespace platform {
struct CrashInfo;
}

inline constexpr uint32_t kExceptionAccessViolation = 0xC0000005u;
inline constexpr uint32_t kExceptionBreakpoint = 0x80000003u;
inline constexpr uint32_t kExceptionIllegalInstruction = 0xC000001Du;
inline constexpr uint32_t kExceptionIntegerDivide = 0xC0000094u;
inline constexpr uint32_t kExceptionInPageError = 0xC0000006u;
inline constexpr uint32_t kExceptionAbort = 0x40000015u;

// What the filter is told of an exception: its code and, for an access
// violation, parameter 0 (non-zero for a write) and parameter 1 (the address).
struct FatalExceptionRecord {
  uint32_t code = 0;
  uint32_t parameter_count = 0;
  uint64_t parameters[2] = {0, 0};
};

// The message the filter passes for a record: "Illegal Write" or
// "Illegal Read" for an access violation, null for anything else.
const char* FatalExceptionMessage(const FatalExceptionRecord& record);

// Passes access violations, breakpoints and illegal instructions on to the
// crash report (see LastFatalExceptionPass); ignores other codes. Returns 0:
// the search for a handler goes on.
int FatalExceptionFilter(const FatalExceptionRecord& record);

// What the filter did with the record it saw last: whether it passed it on,
// and the message it passed ("Illegal Read", "Illegal Write" or null). The
// crash report takes a passed message as its title.
struct FatalExceptionPass {
  bool passed = false;
  const char* message = nullptr;
};
FatalExceptionPass LastFatalExceptionPass();

// Hooks the host's fatal signals (see above). False when the host refused.
bool InstallFatalExceptionFilter();
void UninstallFatalExceptionFilter();

// The record the filter sees for a host fault.
FatalExceptionRecord FatalExceptionRecordFor(const platform::CrashInfo& crash);

// Runs the filter, draws the report for `crash` and returns it as plain text
// for standard error. Safe inside a signal handler: nothing allocates and the
// text lives in static storage until the next report.
const char* ReportFatalCrash(const platform::CrashInfo& crash);

// Draws "FATAL EXCEPTION" and `message` on the fatal screen, writes them to
// standard error and ends the process with SIGABRT's default action.
[[noreturn]] void RaiseFatalException(const char* message);
// The same screen and text, then the process ends with `status` (the
// program's exit status for what failed) in place of the abort.
[[noreturn]] void RaiseFatalExceptionWithStatus(const char* message, int status);

// Darkens the frame, prints `screenText` from the top-left margin and leaves
// the result on the displayed frame. The frame surface is taken from the
// renderer (or the graphics device before the renderer exists); when it
// cannot be locked, a frame buffer set earlier with FatalSetFrameBuffer is
// used. Returns whether anything was drawn.
bool ShowFatalScreen(const char* screenText);
