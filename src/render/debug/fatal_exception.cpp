/*
 * Turns a crash or a fatal message into a report, draws it over the displayed frame and supplies a
 * plain copy for standard error. For a crash, the host's description is converted to an exception
 * record, the filter stores its verdict in g_last_pass, and CrashTitle reads it back, so the
 * filter must run before the title is chosen. Messages raised by the program skip the filter and
 * end the process after the report. Both paths build their text in the same static buffers, so a
 * new report overwrites the previous one.
 */
#include "render/debug/fatal_exception.h"

#include <cstdio>
#include <cstdlib>

#include "platform/crash/crash_handler.h"
#include "platform/graphics/graphics_device.h"
#include "render/debug/fatal_screen.h"
#include "render/renderer.h"

namespace {

FatalExceptionPass g_last_pass;

// A fixed-size text builder over static storage: the crash path cannot
// allocate or use the C library's formatter.
class ReportText {
 public:
  // The capacity must be at least 1, because the terminator is written at once.
  ReportText(char* buffer, size_t capacity) : buffer_(buffer), capacity_(capacity) { buffer_[0] = '\0'; }
  ReportText& Add(const char* text) {
    for (; text != nullptr && *text != '\0'; ++text) AddChar(*text);
    return *this;
  }
  ReportText& AddChar(char c) {
    // One byte stays reserved for the terminator, so a 512-byte buffer holds 511 characters and
    // the rest is dropped. The text is terminated after every character.
    if (length_ + 1 < capacity_) {
      buffer_[length_++] = c;
      buffer_[length_] = '\0';
    }
    return *this;
  }
  ReportText& AddDecimal(int value) {
    char digits[12];
    int n = 0;
    // Negating as unsigned keeps the lowest int in range, where negating it as int would overflow.
    unsigned magnitude = value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
    // Digits come out lowest first and are added in reverse: -42 stores '2', '4' and prints "-42".
    // The do loop makes 0 print one digit.
    do {
      digits[n++] = static_cast<char>('0' + magnitude % 10);
      magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0) AddChar('-');
    while (n > 0) AddChar(digits[--n]);
    return *this;
  }
  ReportText& AddHex(uint64_t value) {
    Add("0x");
    // Always 16 digits with leading zeros, highest four bits first: 0x2A ends in 002A.
    for (int shift = 60; shift >= 0; shift -= 4) AddChar("0123456789ABCDEF"[(value >> shift) & 0xF]);
    return *this;
  }

 private:
  char* buffer_;
  size_t capacity_;
  size_t length_ = 0;
};

constexpr size_t kReportSize = 512;
char g_screen_text[kReportSize];
char g_plain_text[kReportSize];

// The report for standard error: the screen text without its colour bytes.
const char* PlainCopy(const char* screenText) {
  size_t out = 0;
  // Drops byte values 1 to 7; the newline, value 10, is kept.
  for (const char* p = screenText; *p != '\0' && out + 1 < kReportSize; ++p)
    if (!(*p >= 1 && *p <= 7)) g_plain_text[out++] = *p;
  g_plain_text[out] = '\0';
  return g_plain_text;
}

const char* CrashTitle(const platform::CrashInfo& crash) {
  // Only an access violation leaves a message here ("Illegal Read" or "Illegal Write"); other
  // kinds are named by the switch.
  if (const char* message = LastFatalExceptionPass().message) return message;
  switch (crash.kind) {
    case platform::CrashKind::kAccessViolation:
      return "Access Violation";
    case platform::CrashKind::kBusError:
      return "Bus Error";
    case platform::CrashKind::kFloatingPoint:
      return "Arithmetic Exception";
    case platform::CrashKind::kIllegalInstruction:
      return "Illegal Instruction";
    case platform::CrashKind::kBreakpoint:
      return "Breakpoint";
    case platform::CrashKind::kAbort:
      return "Abort";
  }
  return "Unknown";
}

// Spelled as characters so that the colour constant can come first; the '\0' is explicit because
// Add reads up to it.
constexpr char kTitleLine[] = {kFatalRed, 'F', 'A', 'T', 'A', 'L', ' ', 'E', 'X', 'C', 'E', 'P',
                               'T', 'I', 'O', 'N', '\n', '\n', '\0'};

}  // namespace

const char* FatalExceptionMessage(const FatalExceptionRecord& record) {
  if (record.code != kExceptionAccessViolation) return nullptr;
  // A record without parameters counts as a read.
  const uint64_t write_flag = record.parameter_count > 0 ? record.parameters[0] : 0;
  return write_flag != 0 ? "Illegal Write" : "Illegal Read";
}

int FatalExceptionFilter(const FatalExceptionRecord& record) {
  switch (record.code) {
    case kExceptionAccessViolation:
    case kExceptionBreakpoint:
    case kExceptionIllegalInstruction:
      // Breakpoints and illegal instructions are marked as handled here with a null message.
      g_last_pass = {true, FatalExceptionMessage(record)};
      break;
    default:
      // Clears the previous verdict so that its message cannot title an unrelated crash.
      g_last_pass = {};
      break;
  }
  return 0;
}

FatalExceptionPass LastFatalExceptionPass() { return g_last_pass; }

FatalExceptionRecord FatalExceptionRecordFor(const platform::CrashInfo& crash) {
  FatalExceptionRecord record;
  switch (crash.kind) {
    case platform::CrashKind::kAccessViolation:
      record.code = kExceptionAccessViolation;
      record.parameter_count = 2;
      // An access the host cannot tell apart counts as a read.
      record.parameters[0] = crash.access == platform::CrashAccess::kWrite ? 1 : 0;
      record.parameters[1] = crash.address;
      break;
    case platform::CrashKind::kBusError:
      record.code = kExceptionInPageError;
      record.parameter_count = 2;
      record.parameters[1] = crash.address;
      break;
    case platform::CrashKind::kFloatingPoint:
      record.code = kExceptionIntegerDivide;
      break;
    case platform::CrashKind::kIllegalInstruction:
      record.code = kExceptionIllegalInstruction;
      break;
    case platform::CrashKind::kBreakpoint:
      record.code = kExceptionBreakpoint;
      break;
    case platform::CrashKind::kAbort:
      record.code = kExceptionAbort;
      break;
  }
  return record;
}

// Draws into the display surface when it can be locked, otherwise into whatever frame buffer was
// already set. Returns false when there is neither.
bool ShowFatalScreen(const char* screenText) {
  const FatalFrameBuffer previous = FatalGetFrameBuffer();
  const platform::LockedSurface surface = LockDisplaySurface(0);
  if (surface.pixels != nullptr) FatalSetFrameBuffer(surface.pixels, surface.height, surface.pitch);

  const bool drawn = FatalHasFrameBuffer();
  if (drawn) {
    FatalDarkenScreen();
    FatalSetPen(kFatalLeftMargin, kFatalLeftMargin);
    FatalSetPenColour(FatalColourWord(kFatalWhite));
    FatalPrintText(screenText);
  }
  if (surface.pixels != nullptr) {
    // The surface is the displayed frame: what was drawn stays on screen.
    UnlockDisplaySurface();
    // Put back because the surface's pixels are borrowed only for as long as it is locked.
    FatalSetFrameBuffer(previous.pixels, previous.height, previous.pitch);
  }
  return drawn;
}

// Runs as the crash handler's callback, so it works from static storage only. The returned text
// lives in g_plain_text and stays valid until the next report.
const char* ReportFatalCrash(const platform::CrashInfo& crash) {
  FatalExceptionFilter(FatalExceptionRecordFor(crash));

  ReportText text(g_screen_text, kReportSize);
  text.Add(kTitleLine).AddChar(kFatalYellow).Add(CrashTitle(crash)).AddChar('\n');
  text.AddChar(kFatalWhite).Add("Signal ").AddDecimal(crash.signal).Add(" (").Add(crash.signal_name).Add(")\n");
  if (crash.has_address) text.Add("Address ").AddHex(crash.address).AddChar('\n');
  ShowFatalScreen(g_screen_text);
  return PlainCopy(g_screen_text);
}

bool InstallFatalExceptionFilter() {
  FatalFontImage();  // built now rather than inside the signal handler
  return platform::InstallCrashHandler(&ReportFatalCrash);
}

void UninstallFatalExceptionFilter() { platform::UninstallCrashHandler(); }

namespace {
// Shares the crash report's title and layout but has no signal or address lines; a null message
// leaves its line empty.
void ShowFatalMessage(const char* message) {
  ReportText text(g_screen_text, kReportSize);
  text.Add(kTitleLine).AddChar(kFatalYellow).Add(message).AddChar('\n');
  ShowFatalScreen(g_screen_text);
  platform::WriteToStandardError(PlainCopy(g_screen_text));
}
}  // namespace

void RaiseFatalException(const char* message) {
  ShowFatalMessage(message);
  platform::AbortWithDefaultAction();
}

void RaiseFatalExceptionWithStatus(const char* message, int status) {
  ShowFatalMessage(message);
  // _Exit does not flush the C streams, so pending output would be lost without this. It also
  // skips exit handlers and static destructors.
  std::fflush(nullptr);
  std::_Exit(status);
}
