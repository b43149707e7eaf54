#include "platform/physics/kit_error_report.h"

#include <gtest/gtest.h>
#include <unwind.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void Capture(const char* text, void* argument) {
  static_cast<std::vector<std::string>*>(argument)->push_back(text);
}

// A return address inside the function that calls this one.
__attribute__((noinline)) uintptr_t ReturnAddressInCaller() {
  return reinterpret_cast<uintptr_t>(__builtin_return_address(0));
}

// Calls Message `depth` frames below the caller; `here`, when given, gets a
// return address inside this function. Every call here returns into this
// function in any build: after each one comes an instruction the optimiser
// must keep, so none becomes a jump that would leave this frame out of the
// trace; and the optimiser may neither inline it nor make copies of it for
// constant arguments (`noipa`).
__attribute__((noipa)) void MessageFromDepth(CKitErrorReport& report, int kind, int depth,
                                             uintptr_t* here = nullptr) {
  if (here != nullptr) *here = ReturnAddressInCaller();
  if (depth > 0) {
    MessageFromDepth(report, kind, depth - 1);
  } else {
    report.Message(kind, 1, "bad", "b.cpp", 3);
  }
  asm volatile("");
}

class KitErrorReportTest : public ::testing::Test {
 protected:
  std::vector<std::string> lines_;
  CKitErrorReport report_{&Capture, &lines_};
};

TEST_F(KitErrorReportTest, MessageFormatsOneLinePerKind) {
  struct Case {
    int kind;
    const char* line;
  };
  const Case cases[] = {
      {0, "a.cpp(7): [0x10] Report : 'boom'\n"},
      {1, "a.cpp(7): [0x10] Warning : 'boom'\n"},
      {7, "a.cpp(7): [0x10]  : 'boom'\n"},
      {-1, "a.cpp(7): [0x10]  : 'boom'\n"},
  };
  for (const Case& c : cases) {
    lines_.clear();
    report_.Message(c.kind, 0x10, "boom", "a.cpp", 7);
    ASSERT_EQ(lines_.size(), 1u) << c.kind;
    EXPECT_EQ(lines_[0], c.line);
  }
}

TEST_F(KitErrorReportTest, DisabledIdPrintsNothingWhateverTheKindUntilEnabledAgain) {
  report_.SetEnabled(0x10, false);
  EXPECT_FALSE(report_.IsEnabled(0x10));
  EXPECT_TRUE(report_.IsEnabled(0x11));
  for (int kind = 0; kind < 4; ++kind) report_.Message(kind, 0x10, "boom", "a.cpp", 7);
  EXPECT_TRUE(lines_.empty());
  report_.SetEnabled(0x10, true);
  EXPECT_TRUE(report_.IsEnabled(0x10));
  report_.SetEnabled(0x10, false);
  report_.SetEnabled(0x20, false);
  report_.EnableAll();
  EXPECT_TRUE(report_.IsEnabled(0x10));
  EXPECT_TRUE(report_.IsEnabled(0x20));
  report_.Message(1, 0x10, "boom", "a.cpp", 7);
  EXPECT_EQ(lines_.size(), 1u);
}

TEST_F(KitErrorReportTest, SectionIdReplacesTheAllOnesIdOnlyInsideASection) {
  report_.Message(1, 0xFFFFFFFFu, "x", "f", 1);
  report_.PushSection(0x44);
  report_.PushSection(0x55);
  report_.Message(1, 0xFFFFFFFFu, "x", "f", 1);
  report_.Message(1, 0x12, "x", "f", 1);
  report_.PopSection();
  report_.Message(1, 0xFFFFFFFFu, "x", "f", 1);
  report_.PopSection();
  report_.PopSection();  // nothing left to drop
  report_.Message(1, 0xFFFFFFFFu, "x", "f", 1);
  ASSERT_EQ(lines_.size(), 5u);
  EXPECT_EQ(lines_[0], "f(1): [0xffffffff] Warning : 'x'\n");
  EXPECT_EQ(lines_[1], "f(1): [0x55] Warning : 'x'\n");
  EXPECT_EQ(lines_[2], "f(1): [0x12] Warning : 'x'\n");
  EXPECT_EQ(lines_[3], "f(1): [0x44] Warning : 'x'\n");
  EXPECT_EQ(lines_[4], "f(1): [0xffffffff] Warning : 'x'\n");
}

TEST_F(KitErrorReportTest, AssertsAndErrorsAddTheTraceWithoutItsTwoInnermostEntries) {
  for (int kind : {2, 3}) {
    lines_.clear();
    // Deeper than the 20 entries captured: 18 are printed.
    MessageFromDepth(report_, kind, 30);
    ASSERT_EQ(lines_.size(), 2u + 18u) << kind;
    EXPECT_EQ(lines_[1], "Stack trace is:\n");
    for (size_t i = 2; i < lines_.size(); ++i) EXPECT_EQ(lines_[i].back(), '\n');
  }
  // Kinds 0 and 1 print no trace.
  lines_.clear();
  MessageFromDepth(report_, 1, 30);
  EXPECT_EQ(lines_.size(), 1u);
}

// The return address at the end of a printed trace line ("... [0x55d1...]").
uintptr_t TraceAddress(const std::string& line) {
  const size_t open = line.rfind('[');
  return open == std::string::npos
             ? 0
             : static_cast<uintptr_t>(std::strtoull(line.c_str() + open + 1, nullptr, 16));
}

// The start of the function whose code holds the return address, from the
// program's unwind tables (so the same however the optimiser laid the
// functions out); 0 when no function holds it.
uintptr_t EnclosingFunction(uintptr_t returnAddress) {
  if (returnAddress == 0) return 0;
  // The call instruction ends at the return address: look up its last byte.
  return reinterpret_cast<uintptr_t>(_Unwind_FindEnclosingFunction(reinterpret_cast<void*>(returnAddress - 1)));
}

TEST_F(KitErrorReportTest, TheTraceStartsAtTheCallerOfTheReport) {
  // The two entries left out are the capture and Message itself: the first
  // printed entry returns into the function that called Message.
  uintptr_t here = 0;
  MessageFromDepth(report_, 3, 0, &here);
  const uintptr_t caller = EnclosingFunction(here);
  ASSERT_NE(caller, 0u);
  ASSERT_GE(lines_.size(), 4u);
  EXPECT_EQ(EnclosingFunction(TraceAddress(lines_[2])), caller) << lines_[2];
  EXPECT_NE(EnclosingFunction(TraceAddress(lines_[3])), caller) << lines_[3];
  lines_.clear();
  MessageFromDepth(report_, 3, 1, &here);
  ASSERT_GE(lines_.size(), 4u);
  EXPECT_EQ(EnclosingFunction(TraceAddress(lines_[2])), caller) << lines_[2];
  EXPECT_EQ(EnclosingFunction(TraceAddress(lines_[3])), caller) << lines_[3];
}

TEST_F(KitErrorReportTest, LongLineIsCutAt512Characters) {
  const std::string text(2000, 'x');
  report_.Message(0, 1, text.c_str(), "a.cpp", 7);
  ASSERT_EQ(lines_.size(), 1u);
  EXPECT_EQ(lines_[0].size(), 511u);
  EXPECT_EQ(lines_[0].rfind("a.cpp(7): [0x1] Report : 'xxx", 0), 0u);
}

TEST(KitErrorReportWithoutOutput, PrintsNothing) {
  CKitErrorReport report(nullptr, nullptr);
  report.Message(3, 1, "nobody listens", "a.cpp", 7);
  report.Message(1, 1, nullptr, nullptr, 0);
  SUCCEED();
}

TEST(KitErrorReportInstall, ReplacingReleasesTheOldObjectOnlyWhenItOwnsItsMemory) {
  CKitErrorReport* previous = GetKitErrorReport();
  std::vector<std::string> lines;
  CKitErrorReport* owned = new CKitErrorReport(&Capture, &lines);
  EXPECT_NE(owned->GetMemSize(), 0u);
  owned->AddReference();  // kept alive to look at after the replacement
  SetKitErrorReport(owned);
  kit::Report(1, 2, "through the kit", "k.cpp", 9);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "k.cpp(9): [0x2] Warning : 'through the kit'\n");

  CKitErrorReport local(&Capture, &lines);
  EXPECT_EQ(local.GetMemSize(), 0u);
  SetKitErrorReport(&local);
  EXPECT_EQ(owned->GetReferenceCount(), 1u);  // the installed reference was dropped
  owned->RemoveReference();
  SetKitErrorReport(previous);
  EXPECT_EQ(local.GetReferenceCount(), 1u);  // a stack object is never released
}

}  // namespace
