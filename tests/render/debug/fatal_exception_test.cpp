/*
 * Follows a fault from its record to the fatal report: the filter sorts exception records, a host
 * crash is turned into such a record, and the report is drawn on a locked device surface and
 * returned as text. The in-process tests share global state, namely the last filter pass, the
 * installed device and renderer and the fatal screen's frame buffer, so the fixture sets these up
 * and restores them around each test. The death tests install the filter in a child process, raise
 * a real signal or engine error there, and match both the way the child ends and what it printed.
 */
#include "render/debug/fatal_exception.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/crash/crash_handler.h"
#include "platform/graphics/headless_graphics_device.h"
#include "render/debug/fatal_screen.h"
#include "render/renderer.h"

namespace {

// What the filter passed on, "(none)" for a record passed without a message,
// "" for a record it ignored.
std::string Passed() {
  const FatalExceptionPass pass = LastFatalExceptionPass();
  // The flag is tested before the message, because a null message is also a valid pass:
  // breakpoints and illegal instructions go on that way.
  if (!pass.passed) return "";
  return pass.message != nullptr ? pass.message : "(none)";
}

TEST(FatalExceptionFilter, PassesTheKnownCodesAndAlwaysContinuesTheSearch) {
  // For an access violation the first parameter picks the message: 0 gives a read, 1 and 8 give a
  // write. With a parameter count of 0 the stored 1 is not consulted and the message falls back to
  // a read.
  const struct {
    FatalExceptionRecord record;
    const char* expected;  // "": not passed on
  } cases[] = {
      {{kExceptionAccessViolation, 2, {0, 0x10}}, "Illegal Read"},
      {{kExceptionAccessViolation, 2, {1, 0x10}}, "Illegal Write"},
      {{kExceptionAccessViolation, 2, {8, 0x10}}, "Illegal Write"},
      {{kExceptionAccessViolation, 0, {1, 0}}, "Illegal Read"},  // no parameters: nothing says write
      {{kExceptionBreakpoint, 0, {0, 0}}, "(none)"},
      {{kExceptionIllegalInstruction, 0, {0, 0}}, "(none)"},
      {{kExceptionIntegerDivide, 0, {0, 0}}, ""},
      {{kExceptionAbort, 0, {0, 0}}, ""},
      {{0x12345678u, 2, {1, 1}}, ""},
  };
  // Each record follows an access violation: an ignored one leaves nothing
  // of the one before.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.record.code);
    FatalExceptionFilter({kExceptionAccessViolation, 2, {1, 0}});
    // Zero is the answer that continues the search, and it is the same for passed and ignored
    // records.
    EXPECT_EQ(FatalExceptionFilter(c.record), 0);
    EXPECT_EQ(Passed(), c.expected);
  }
}

TEST(FatalExceptionRecordFor, HostFaultsBecomeTheFilterRecords) {
  platform::CrashInfo crash;
  crash.kind = platform::CrashKind::kAccessViolation;
  crash.access = platform::CrashAccess::kWrite;
  crash.address = 0xDEAD0;
  // The access becomes parameter 0, where a write is 1, and the address becomes parameter 1, the
  // layout the filter reads.
  FatalExceptionRecord r = FatalExceptionRecordFor(crash);
  EXPECT_EQ(r.code, kExceptionAccessViolation);
  EXPECT_EQ(r.parameters[0], 1u);
  EXPECT_EQ(r.parameters[1], 0xDEAD0u);
  // An access the host could not determine ends in the same default as a record without
  // parameters.
  crash.access = platform::CrashAccess::kUnknown;
  EXPECT_STREQ(FatalExceptionMessage(FatalExceptionRecordFor(crash)), "Illegal Read");
  crash.kind = platform::CrashKind::kIllegalInstruction;
  EXPECT_EQ(FatalExceptionRecordFor(crash).code, kExceptionIllegalInstruction);
  crash.kind = platform::CrashKind::kBreakpoint;
  EXPECT_EQ(FatalExceptionRecordFor(crash).code, kExceptionBreakpoint);
}

// A headless device of its own, installed as the graphics device with no
// renderer, its displayed frame filled with one colour.
class FatalReportTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kFrame = 0xFFC0C0C0u;
  void SetUp() override {
    // Clears any frame buffer left by an earlier test, which would otherwise serve as a fallback
    // when the surface cannot be locked.
    FatalScreenReset();
    previous_renderer_ = GetRenderer();
    SetRenderer(nullptr);
    platform::SetGraphicsDevice(&device_);
    const platform::LockedSurface s = device_.LockFrameSurface(0);
    // The pitch counts 32-bit pixels, not bytes, so height times pitch covers whole rows.
    for (uint32_t i = 0; i < s.height * s.pitch; ++i) s.pixels[i] = kFrame;
    device_.UnlockFrameSurface();
  }
  void TearDown() override {
    // The device is a member of the fixture, so the global pointer must be cleared before the
    // fixture is destroyed.
    platform::SetGraphicsDevice(nullptr);
    SetRenderer(previous_renderer_);
    FatalScreenReset();
  }
  // Pixels of one exact colour inside the text line `line` (0 = first).
  int CountInLine(const std::vector<uint32_t>& frame, int line, uint32_t argb) const {
    int n = 0;
    for (int y = 50 + 17 * line; y < 50 + 17 * line + 16; ++y)
      for (int x = 0; x < 640; ++x) n += frame[size_t(y) * 640 + x] == argb;
    return n;
  }
  platform::HeadlessGraphicsDevice device_;
  CRenderer* previous_renderer_ = nullptr;
};

TEST_F(FatalReportTest, CrashReportIsDrawnOverTheDarkenedFrameAndReturnedAsText) {
  platform::CrashInfo crash;
  crash.kind = platform::CrashKind::kAccessViolation;
  crash.signal = 11;
  crash.signal_name = "SIGSEGV";
  crash.has_address = true;
  crash.address = 0x10;
  crash.access = platform::CrashAccess::kWrite;
  const std::string report = ReportFatalCrash(crash);

  EXPECT_EQ(report, "FATAL EXCEPTION\n\nIllegal Write\nSignal 11 (SIGSEGV)\nAddress 0x0000000000000010\n");
  EXPECT_EQ(Passed(), "Illegal Write");

  const std::vector<uint32_t> frame = device_.CaptureFrame();
  // One shift halves all four channels at once, and the mask removes the bit each channel receives
  // from its neighbour: 0xFFC0C0C0 becomes 0x7F606060.
  const uint32_t darkened = (kFrame >> 1) & 0x7F7F7F7Fu;
  // The first and last pixels of the 640 by 480 frame lie outside the text, so they show that
  // darkening reaches both ends of the surface.
  EXPECT_EQ(frame[0], darkened);
  EXPECT_EQ(frame[479 * 640 + 639], darkened);
  // Text keeps the alpha of the pixel beneath it, which is 0x7F after darkening, so red is
  // expected as 0x7FFF0000.
  EXPECT_GT(CountInLine(frame, 0, 0x7FFF0000u), 0);  // red title
  EXPECT_EQ(CountInLine(frame, 1, 0x7FFF0000u), 0);  // empty line
  EXPECT_GT(CountInLine(frame, 2, 0x7FFFFF00u), 0);  // yellow message
  EXPECT_GT(CountInLine(frame, 3, 0x7FFFFFFFu), 0);  // white details
  EXPECT_GT(CountInLine(frame, 4, 0x7FFFFFFFu), 0);
  EXPECT_EQ(CountInLine(frame, 5, 0x7FFFFFFFu), 0);
  EXPECT_FALSE(device_.IsLocked());
  EXPECT_FALSE(FatalHasFrameBuffer());  // the surface is not kept after the unlock
}

TEST_F(FatalReportTest, SignalsWithoutAnAddressLeaveTheAddressOut) {
  platform::CrashInfo crash;
  crash.kind = platform::CrashKind::kAbort;
  crash.signal = 6;
  crash.signal_name = "SIGABRT";
  EXPECT_STREQ(ReportFatalCrash(crash), "FATAL EXCEPTION\n\nAbort\nSignal 6 (SIGABRT)\n");
  // The filter passes nothing on for an abort, although the report still names it.
  EXPECT_EQ(Passed(), "");
}

TEST_F(FatalReportTest, ALockedSurfaceFallsBackToTheFrameBufferSetBefore) {
  std::vector<uint32_t> own(100 * 100, 0xFF000000u);
  FatalSetFrameBuffer(own.data(), 100, 100);
  device_.LockFrameSurface(0);  // already locked: the screen cannot have it
  // The leading byte 2 selects red and takes no space on the screen.
  EXPECT_TRUE(ShowFatalScreen("\x02W"));
  device_.UnlockFrameSurface();
  int red = 0;
  // Darkening turns the buffer's 0xFF000000 into 0x7F000000, so red text carries alpha 0x7F; red
  // with zero alpha is accepted too.
  for (uint32_t p : own) red += p == 0x7FFF0000u || p == 0x00FF0000u;
  EXPECT_GT(red, 0);
  for (uint32_t p : device_.CaptureFrame()) ASSERT_EQ(p, kFrame);
}

TEST_F(FatalReportTest, NoSurfaceAndNoFrameBufferDrawsNothing) {
  // The test holds the lock itself and SetUp left no frame buffer, so neither drawing target is
  // available.
  device_.LockFrameSurface(0);
  EXPECT_FALSE(ShowFatalScreen("W"));
  device_.UnlockFrameSurface();
}

// The death tests run the real host path in a child process: the signal
// handler draws and prints the report, and the signal still ends the process.
void WriteThroughBadPointer() {
  // The address is read through a volatile, so the compiler cannot treat it as a known constant
  // and drop or replace the access.
  volatile uintptr_t address = 0x10;
  *reinterpret_cast<volatile int*>(address) = 1;
}
int ReadThroughBadPointer() {
  volatile uintptr_t address = 0x18;
  return *reinterpret_cast<volatile int*>(address);
}

TEST(FatalExceptionDeathTest, IllegalWriteIsReportedAndTheProcessDiesOfSigsegv) {
  // In this style GoogleTest starts the test binary again for the child instead of going on from a
  // fork of the running process. Flags are restored after each test, so every death test sets it
  // anew.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child must die of the signal itself: a handler that printed the right text and then exited
  // would not satisfy KilledBySignal.
  EXPECT_EXIT(
      {
        InstallFatalExceptionFilter();
        WriteThroughBadPointer();
      },
      testing::KilledBySignal(SIGSEGV), "FATAL EXCEPTION.*Illegal Write.*SIGSEGV.*Address 0x0000000000000010");
}

TEST(FatalExceptionDeathTest, IllegalReadIsReported) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Passing the value to exit keeps the read in use, and a read that succeeded would end the child
  // normally and fail the test.
  EXPECT_EXIT(
      {
        InstallFatalExceptionFilter();
        std::exit(ReadThroughBadPointer());
      },
      testing::KilledBySignal(SIGSEGV), "Illegal Read.*Address 0x0000000000000018");
}

TEST(FatalExceptionDeathTest, RaisedSignalsKeepTheirExitStatus) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const struct {
    int signal;
    const char* report;
  } cases[] = {{SIGILL, "Illegal Instruction.*SIGILL"},
               {SIGFPE, "Arithmetic Exception.*SIGFPE"},
               {SIGABRT, "Abort.*SIGABRT"}};
  for (const auto& c : cases) {
    // Each round runs in its own child, so handlers installed for one signal reach neither the
    // next round nor the parent.
    EXPECT_EXIT(
        {
          InstallFatalExceptionFilter();
          std::raise(c.signal);
        },
        testing::KilledBySignal(c.signal), c.report);
  }
}

TEST(FatalExceptionDeathTest, AbortIsCaughtToo) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // std::abort ends the process even when a SIGABRT handler returns, so the report has to be
  // written from inside the handler.
  EXPECT_EXIT(
      {
        InstallFatalExceptionFilter();
        std::abort();
      },
      testing::KilledBySignal(SIGABRT), "FATAL EXCEPTION.*Abort");
}

TEST(FatalExceptionDeathTest, EngineFatalExceptionShowsItsMessageAndAborts) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // No filter is installed here: the call prints the report on its own before it aborts.
  EXPECT_EXIT(RaiseFatalException("Mission load failed"), testing::KilledBySignal(SIGABRT),
              "FATAL EXCEPTION\n\nMission load failed\n");
  // With the filter installed the abort is not reported a second time.
  EXPECT_EXIT(
      {
        InstallFatalExceptionFilter();
        RaiseFatalException("Mission load failed");
      },
      testing::KilledBySignal(SIGABRT), "^FATAL EXCEPTION\n\nMission load failed\n$");
  // Given a status, the same screen ends the process with it.
  EXPECT_EXIT(RaiseFatalExceptionWithStatus("Mission load failed", 3), testing::ExitedWithCode(3),
              "^FATAL EXCEPTION\n\nMission load failed\n$");
}

}  // namespace
