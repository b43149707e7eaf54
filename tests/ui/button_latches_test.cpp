// The one-shot menu latches.
#include "ui/button_latches.h"

#include <gtest/gtest.h>

namespace {

// Takes raw button presses through the menu latches and checks which asker gets them. A press goes
// from RecordPress to LatchButtonPress, which answers yes once and then holds the code as taken
// until Reset. CButtonLatches::Create hands back one shared object, so the fixture unlocks and
// clears it both before and after a test; otherwise a lock or a taken code would leak into the
// next one.
class LatchesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    latches_ = CButtonLatches::Create();
    ASSERT_NE(latches_, nullptr);
    latches_->SetLocked(false);
    latches_->Reset();
    latches_->ClearPressedFlags();
  }
  void TearDown() override {
    latches_->SetLocked(false);
    latches_->Reset();
    latches_->ClearPressedFlags();
  }
  CButtonLatches* latches_ = nullptr;
};

TEST_F(LatchesTest, APressIsTakenByTheFirstAskerOnlyUntilTheReset) {
  EXPECT_EQ(CButtonLatches::Create(), latches_);  // created once
  latches_->RecordPress(0);
  EXPECT_TRUE(LatchButtonPress(0));
  EXPECT_TRUE(latches_->WasPressed(0));
  EXPECT_FALSE(LatchButtonPress(0));
  EXPECT_FALSE(LatchButtonPress(1));  // no press; and now taken
  latches_->RecordPress(1);
  EXPECT_FALSE(LatchButtonPress(1));
  EXPECT_EQ(latches_->Reset(), kLatchCodes);
  EXPECT_FALSE(LatchButtonPress(0));  // the raw press went with the reset
  latches_->RecordPress(0);
  // This reset frees code 0 again, so the press recorded after it is answered, while the one
  // before it is gone.
  latches_->Reset();
  latches_->RecordPress(0);
  EXPECT_TRUE(LatchButtonPress(0));
}

TEST_F(LatchesTest, CodesOf24AndAboveAnswerNoAndChangeNothing) {
  latches_->RecordPress(24);
  latches_->RecordPress(1000);
  latches_->SetPressed(24);
  EXPECT_FALSE(LatchButtonPress(24));
  EXPECT_FALSE(latches_->WasPressed(24));
  EXPECT_FALSE(latches_->HasRawPress(24));
  EXPECT_FALSE(latches_->IsTaken(24));
  // A true condition does not help a code past the last one, 23.
  EXPECT_FALSE(latches_->LatchPressIf(99, true));
}

TEST_F(LatchesTest, PasscodeDigitsFollowTheCodeOrder) {
  latches_->RecordPress(7);
  latches_->RecordPress(12);
  EXPECT_EQ(ReadPasscodeButton(), 5u);
  // Every code was asked, so the 12's press is gone with the first answer.
  EXPECT_EQ(ReadPasscodeButton(), 0u);
  // Without this reset the codes taken by the calls above would hide the press of 13.
  latches_->Reset();
  latches_->RecordPress(13);
  EXPECT_EQ(ReadPasscodeButton(), 10u);
  latches_->Reset();
  EXPECT_EQ(ReadPasscodeButton(), 0u);
}

TEST_F(LatchesTest, WhileLockedOnlyNavigationAndTypingAreRecorded) {
  latches_->SetLocked(true);
  for (uint32_t code = 0; code < kLatchCodes; ++code) latches_->RecordPress(code);
  for (uint32_t code = 0; code < kLatchCodes; ++code) {
    const bool kept = (code >= 1 && code <= 4) || code == 22 || code == 23;
    EXPECT_EQ(latches_->HasRawPress(code), kept) << code;
  }
  // The second argument carries a press past the lock: code 0 was refused in the loop above and is
  // recorded here.
  latches_->RecordPress(0, true);
  EXPECT_TRUE(latches_->HasRawPress(0));
}

TEST_F(LatchesTest, ResetRestoresTheTypedCharacterAndKeepsThePointer) {
  latches_->SetTypedCharacter(u'x');
  latches_->SetPosition(10, 20);
  latches_->Reset();
  EXPECT_EQ(latches_->TypedCharacter(), kLatchTypedCharacterReset);
  uint32_t x = 0, y = 0;
  latches_->GetPosition(&x, &y);
  EXPECT_EQ(x, 10u);
  EXPECT_EQ(y, 20u);
}

}  // namespace
