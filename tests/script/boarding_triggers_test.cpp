// The vehicle-boarding triggers over one soldier: getting in (both modes),
// getting out, a soldier without an AI actor, no soldier at all, a reset
// and the saved reference.
#include "script/boarding_triggers.h"

#include <gtest/gtest.h>

#include "ai/ai_soldier.h"
#include "characters/soldier.h"
#include "script/script_test_support.h"

namespace {

using BoardingTriggersTest = ScriptCoreTest;

TEST_F(BoardingTriggersTest, GettingInAndOutFollowTheCharactersFlags) {
  CSoldier medic;
  CAISoldier actor;
  actor.SetUnit(&medic);
  CTrigger enter = CHumveeEnterTrigger::Create(&medic, false);
  CTrigger settled = CHumveeEnterTrigger::Create(&medic, true);
  CTrigger exit = CM923ExitTrigger::Create(&medic);
  struct Case {
    bool entering, exiting;
    bool enter, settled, exit;
  };
  const Case cases[] = {
      {false, false, true, true, true},
      {true, false, false, true, true},
      {false, true, true, false, false},
  };
  for (const Case& c : cases) {
    medic.SetStateFlag1(c.entering);
    medic.SetStateFlag0(c.exiting);
    EXPECT_EQ(enter.Get()->Evaluate(0.1f), c.enter) << c.entering << c.exiting;
    EXPECT_EQ(settled.Get()->Evaluate(0.1f), c.settled) << c.entering << c.exiting;
    EXPECT_EQ(exit.Get()->Evaluate(0.1f), c.exit) << c.entering << c.exiting;
  }
  // Saved and loaded: the same soldier, the same mode.
  auto* copy = SaveAndLoadTrigger<CHumveeEnterTrigger>(settled.Get());
  EXPECT_EQ(copy->Soldier(), &medic);
  EXPECT_TRUE(copy->Mode());
  copy->Release();
  // A soldier who lost his AI actor is never settled in mode true.
  medic.SetStateFlag0(false);
  actor.SetUnit(nullptr);
  EXPECT_FALSE(settled.Get()->Evaluate(0.1f));
  EXPECT_TRUE(enter.Get()->Evaluate(0.1f));
  // After a reset the exit trigger has no soldier: true.
  medic.SetStateFlag0(true);
  EXPECT_FALSE(exit.Get()->Evaluate(0.1f));
  exit.Get()->Reset();
  EXPECT_TRUE(exit.Get()->Evaluate(0.1f));
}

TEST_F(BoardingTriggersTest, NoSoldierOrOneThatIsGoneIsTrue) {
  EXPECT_TRUE(CHumveeEnterTrigger::Create(nullptr, true).Get()->Evaluate(0.1f));
  EXPECT_TRUE(CM923ExitTrigger::Create(nullptr).Get()->Evaluate(0.1f));
  CTrigger exit;
  {
    CSoldier gone;
    gone.SetStateFlag0(true);
    exit = CM923ExitTrigger::Create(&gone);
    EXPECT_FALSE(exit.Get()->Evaluate(0.1f));
  }
  EXPECT_TRUE(exit.Get()->Evaluate(0.1f));
  EXPECT_EQ(static_cast<CM923ExitTrigger*>(exit.Get())->Soldier(), nullptr);
}

}  // namespace
