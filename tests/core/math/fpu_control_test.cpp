/*
 * Checks setters that each replace one bit field of a recorded control word, along with the IEEE
 * remainder and the counter read from the platform clock. The word is shared state, so the fixture
 * puts back the value it found.
 */
#include "core/math/fpu_control.h"

#include <gtest/gtest.h>

#include "platform/clock/clock.h"

namespace {

class FpuControl : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = ReadFpuControlWord(); }
  void TearDown() override { LoadFpuControlWord(saved_); }
  uint32_t saved_ = 0;
};

TEST_F(FpuControl, PrecisionAndRoundingReplaceOnlyTheirBits) {
  LoadFpuControlWord(0x037F);
  EXPECT_EQ(SetFpuPrecision(kFpuPrecision24), 0x037Fu);
  EXPECT_EQ(ReadFpuControlWord(), 0x007Fu);
  // A builder raises the precision and restores the word it got back.
  const uint32_t previous = SetFpuPrecision(kFpuPrecision53);
  EXPECT_EQ(ReadFpuControlWord(), 0x027Fu);
  LoadFpuControlWord(previous);
  EXPECT_EQ(ReadFpuControlWord(), 0x007Fu);
  // Bits outside the mask are ignored.
  SetFpuPrecision(0xFFFF);
  EXPECT_EQ(ReadFpuControlWord(), 0x037Fu);

  EXPECT_EQ(SetFpuRounding(0x0C00), 0x037Fu);
  EXPECT_EQ(ReadFpuControlWord(), 0x0F7Fu);
  // Only 0x0400 of 0x04FF lies in the rounding field 0x0C00, so 0x0F7F becomes 0x077F.
  SetFpuRounding(0x0400 | 0x00FF);
  EXPECT_EQ(ReadFpuControlWord(), 0x077Fu);
}

TEST_F(FpuControl, ExceptionMaskIsTheComplementOfTheEnabledSet) {
  LoadFpuControlWord(0x037F);
  // A set mask bit disables an exception, so enabling 0x05 turns 0x7F into 0x7A. The complement of
  // the whole old word is returned.
  EXPECT_EQ(SetFpuExceptionMask(0x05), ~0x037Fu);
  EXPECT_EQ(ReadFpuControlWord(), 0x037Au);
  SetFpuExceptionMask(0);
  EXPECT_EQ(ReadFpuControlWord(), 0x037Fu);
}

TEST_F(FpuControl, RecordedWordLeavesArithmeticInSinglePrecisionRoundToNearest) {
  SetFpuRounding(0x0C00);  // truncation, recorded only
  volatile float a = 1.0f;
  volatile float b = 3.0f;
  EXPECT_EQ(a / b, 0.333333343f);  // round to nearest, not truncated 0.333333313
}

TEST(FloatRemainderTest, IeeeRemainder) {
  EXPECT_FLOAT_EQ(FloatRemainder(5.0f, 3.0f), -1.0f);
  EXPECT_FLOAT_EQ(FloatRemainder(7.0f, 2.0f), -1.0f);  // 3.5 rounds to the even quotient 4
  // -7.5 / 2 = -3.75 rounds to -4, and -7.5 + 8 = 0.5.
  EXPECT_FLOAT_EQ(FloatRemainder(-7.5f, 2.0f), 0.5f);
}

TEST(TimeStampCounter, ReadsThePlatformCounter) {
  platform::ManualClock clock(0);
  platform::IClock* previous = platform::SetClock(&clock);
  clock.AdvanceMs(1000);
  EXPECT_EQ(ReadTimeStampCounter(), clock.PerformanceCounter());
  EXPECT_GT(ReadTimeStampCounter(), 0u);
  // The clock is local to this test, so the previous one goes back before it is destroyed.
  platform::SetClock(previous);
}

}  // namespace
