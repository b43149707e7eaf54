/*
 * Checks what a process does when a fatal signal arrives with the crash handler installed. Each
 * death test runs its statement in a child process, which installs a callback and then faults or
 * raises a signal. The parent checks the signal that ended the child and matches the callback's
 * text on the child's stderr. The last test installs and uninstalls in the test process itself.
 */
#include "platform/crash/crash_handler.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// Describes what the handler was told; test children only, so formatting
// with the C library is acceptable here.
char g_report[256];
// The text is returned by pointer, so it lives in a global buffer that outlasts the call. "none:"
// marks a report without a fault address.
const char* Describe(const platform::CrashInfo& info) {
  std::snprintf(g_report, sizeof g_report, "kind=%d signal=%s access=%d address=%s%lx\n",
                static_cast<int>(info.kind), info.signal_name, static_cast<int>(info.access),
                info.has_address ? "" : "none:", static_cast<unsigned long>(info.address));
  return g_report;
}
const char* Other(const platform::CrashInfo&) { return "other callback\n"; }
// Writes to an unmapped low address to fault a second time while the first signal is being
// handled; volatile keeps the compiler from dropping the write.
const char* Faulting(const platform::CrashInfo&) {
  volatile uintptr_t address = 0x20;
  *reinterpret_cast<volatile int*>(address) = 1;
  return "not reached\n";
}

void Write(uintptr_t a) { *reinterpret_cast<volatile int*>(a) = 1; }
int Read(uintptr_t a) { return *reinterpret_cast<volatile int*>(a); }

class CrashHandlerDeathTest : public ::testing::Test {
 protected:
  // In this style the child runs the test binary afresh up to the death statement, instead of
  // going on from a bare fork.
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// A write reports access=2 and a read access=1. The address is printed in hex without a prefix, so
// 0x40 reads as 40.
TEST_F(CrashHandlerDeathTest, MemoryFaultsTellReadFromWriteAndTheAddress) {
  volatile uintptr_t address = 0x40;
  EXPECT_EXIT(
      {
        platform::InstallCrashHandler(&Describe);
        Write(address);
      },
      testing::KilledBySignal(SIGSEGV), "kind=0 signal=SIGSEGV access=2 address=40\n");
  EXPECT_EXIT(
      {
        platform::InstallCrashHandler(&Describe);
        std::exit(Read(address));
      },
      testing::KilledBySignal(SIGSEGV), "kind=0 signal=SIGSEGV access=1 address=40\n");
}

// A raised signal comes from no memory access, so the reports carry no address, and SIGSEGV shows
// access=0.
TEST_F(CrashHandlerDeathTest, EveryFatalSignalIsCaughtAndStillEndsTheProcess) {
  const struct {
    int signal;
    const char* expected;
  } cases[] = {
      {SIGSEGV, "kind=0 signal=SIGSEGV access=0 address=none:"}, {SIGBUS, "kind=1 signal=SIGBUS .*none:"},
      {SIGFPE, "kind=2 signal=SIGFPE .*none:"},                   {SIGILL, "kind=3 signal=SIGILL .*none:"},
      {SIGTRAP, "kind=4 signal=SIGTRAP .*none:"},                 {SIGABRT, "kind=5 signal=SIGABRT .*none:"},
  };
  for (const auto& c : cases) {
    EXPECT_EXIT(
        {
          platform::InstallCrashHandler(&Describe);
          std::raise(c.signal);
        },
        testing::KilledBySignal(c.signal), c.expected);
  }
}

// The child starts with SIGFPE but must die of the callback's own SIGSEGV, with nothing written.
TEST_F(CrashHandlerDeathTest, AFaultInsideTheCallbackStillEndsTheProcess) {
  EXPECT_EXIT(
      {
        platform::InstallCrashHandler(&Faulting);
        std::raise(SIGFPE);
      },
      testing::KilledBySignal(SIGSEGV), "^$");
}

TEST_F(CrashHandlerDeathTest, InstallingAgainReplacesTheCallbackAndUninstallRestores) {
  EXPECT_EXIT(
      {
        platform::InstallCrashHandler(&Describe);
        platform::InstallCrashHandler(&Other);
        std::raise(SIGILL);
      },
      testing::KilledBySignal(SIGILL), "^other callback\n$");
  EXPECT_EXIT(
      {
        platform::InstallCrashHandler(&Other);
        platform::UninstallCrashHandler();
        std::raise(SIGILL);
      },
      testing::KilledBySignal(SIGILL), "^$");
}

// The empty output shows that the callback did not run, although it was installed.
TEST_F(CrashHandlerDeathTest, AbortWithDefaultActionIgnoresAnInstalledHandler) {
  EXPECT_EXIT(
      {
        platform::InstallCrashHandler(&Other);
        platform::AbortWithDefaultAction();
      },
      testing::KilledBySignal(SIGABRT), "^$");
}

// Uninstalling here also keeps the handler from staying on for later tests in the same process.
TEST(CrashHandler, InstallAndUninstallInTheTestProcess) {
  ASSERT_TRUE(platform::InstallCrashHandler(&Other));
  EXPECT_TRUE(platform::CrashHandlerInstalled());
  platform::UninstallCrashHandler();
  EXPECT_FALSE(platform::CrashHandlerInstalled());
}

}  // namespace
