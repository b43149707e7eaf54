// The aid countdown of the human script: its draw, its six callbacks and
// which outcome reaches the default script.
#include <gtest/gtest.h>

#include "cinematics/cinematic_manager.h"
#include "core/time/game_random.h"
#include "script/actions/behaviour_state.h"
#include "script/npc/default_script.h"
#include "script/npc/human_script.h"
#include "script/npc/unit_script_test_support.h"
#include "script/script_messages.h"
#include "script/unit_triggers.h"
#include "cinematics/cinematic_test_support.h"

namespace {

// Runs the aid countdown of a human script against a live default script and checks where each
// ending leads. StartAidCountdown draws one time from the scripts' generator and leaves six
// callbacks pending; a pick-up, a treatment or the end of the time clears them all, and running
// out also puts the unit on the default script's dead list. Tests either step the clock in half
// seconds, call a callback directly or broadcast a message. The tuning rules and the generator are
// shared by the whole process, so SetUp keeps both and TearDown puts them back.
class AidCountdownTest : public UnitScriptTest {
 protected:
  void SetUp() override {
    UnitScriptTest::SetUp();
    CombatTuning& t = CSideRelations::Get().rules;
    // The copy has to be taken before the four writes below: t is a reference to the shared rules,
    // so a later copy would hold the test's own bounds.
    kept_ = t;
    t.securetimerlow_easy = 60.0f;
    t.securetimerhigh_easy = 360.0f;
    t.securetimerlow_hard = 30.0f;
    t.securetimerhigh_hard = 120.0f;
    kept_state_ = Generator().GetState();
    CDefaultScript* script = CDefaultScript::Get();
    // The dead and casualties lists and the mission's end that the tests read belong to this
    // script, so it is set up before a countdown starts.
    script->InitByHash(CrcStringConst("Default"), 1);
    script->Activate(true);
  }
  void TearDown() override {
    CSideRelations::Get().rules = kept_;
    Generator().SetState(kept_state_);
    UnitScriptTest::TearDown();
  }
  static CRandom& Generator() { return CGameRandom::Get().Generator(CGameRandom::kScripts); }
  static CHumanScript* Human(CCore* core) { return static_cast<CHumanScript*>(core->script); }
  static bool Pending(CHumanScript* script, uint32_t hash) {
    return CScriptManager::Get().FindPendingCallback(script, CScriptManager::FindCallback(hash), false) !=
           nullptr;
  }
  // Counts how many of the six aid callbacks still wait for this script: 6 just after the start,
  // one fewer for each reminder that has run, 0 once the countdown has ended.
  static int PendingAid(CHumanScript* script) {
    int count = 0;
    for (uint32_t hash :
         {CHumanScript::kOnAidedCallback, CHumanScript::kOnTreatedCallback,
          CHumanScript::kOnInjuredReminder1Callback, CHumanScript::kOnInjuredReminder2Callback,
          CHumanScript::kOnInjuredReminder3Callback, CHumanScript::kOnNoAidCallback})
      count += Pending(script, hash) ? 1 : 0;
    return count;
  }
  CombatTuning kept_{};
  uint32_t kept_state_ = 0;
};

TEST_F(AidCountdownTest, TheAidTimeIsOneDrawOfTheScriptsGeneratorWithinTheDifficultysBounds) {
  struct Case {
    int32_t difficulty;
    float time;
  };
  // State 0 gives a fraction of about 0.23607. On difficulty 0 that is 60 + 300 * 0.23607 =
  // 130.82; difficulties 1 and 2 share the hard bounds, 30 + 90 * 0.23607 = 51.25. Difficulty 3
  // gives no time at all but still uses up a draw, so later draws stay in step.
  for (const Case& c : {Case{0, 130.82039f}, Case{1, 51.246117f}, Case{2, 51.246117f}, Case{3, 0.0f}}) {
    CSideRelations::Get().difficulty = c.difficulty;
    Generator().SetState(0);
    EXPECT_FLOAT_EQ(CHumanScript::DrawAidTime(), c.time) << c.difficulty;
    EXPECT_NE(Generator().GetState(), 0u);  // one draw in every case
  }
}

TEST_F(AidCountdownTest, RemindersComeAtTheirSharesAndACinematicDelaysOnlyTheEnd) {
  CCore* core = AddUnit("wounded");
  CHumanScript* script = Human(core);
  CSideRelations::Get().difficulty = 0;
  Generator().SetState(0);  // t = 130.82039 s: reminders at 32.7, 52.3 and 91.6 s
  script->StartAidCountdown();
  EXPECT_EQ(PendingAid(script), 6);
  CDefaultScript* defaults = CDefaultScript::Get();
  // 40 s: the first reminder only.
  for (int i = 0; i < 80; ++i) Step(0.5f);
  EXPECT_FALSE(Pending(script, CHumanScript::kOnInjuredReminder1Callback));
  EXPECT_TRUE(Pending(script, CHumanScript::kOnInjuredReminder2Callback));
  // A 30-second cinematic: the reminders keep counting, the end does not.
  {
    // The cinematic runs only for this block, so the scope sets exactly which steps the end of the
    // countdown leaves out. The second reminder, due at 52.3 s, falls inside it and must still
    // run.
    ScopedRunningCinematic cinematic;
    for (int i = 0; i < 60; ++i) Step(0.5f);  // 70 s
  }
  EXPECT_FALSE(Pending(script, CHumanScript::kOnInjuredReminder2Callback));
  for (int i = 0; i < 50; ++i) Step(0.5f);  // 95 s, of which 65 count for the end
  EXPECT_FALSE(Pending(script, CHumanScript::kOnInjuredReminder3Callback));
  for (int i = 0; i < 120; ++i) Step(0.5f);  // 155 s: 125 s counted
  // 125 counted seconds are short of 130.82, so the end is still pending although 155 s have
  // passed. Had the cinematic's 30 s counted, the unit would be on the dead list by now.
  EXPECT_TRUE(Pending(script, CHumanScript::kOnNoAidCallback));
  EXPECT_TRUE(defaults->dead.IsEmpty());
  for (int i = 0; i < 20; ++i) Step(0.5f);  // 165 s: 135 s counted
  EXPECT_EQ(PendingAid(script), 0);
  ASSERT_EQ(defaults->dead.Count(), 1);
  EXPECT_EQ(defaults->dead.Head()->value, static_cast<uint32_t>(script->ScriptId()));
}

TEST_F(AidCountdownTest, APickUpAfterTheFirstReminderEndsItWithoutTheDefaultScript) {
  CCore* core = AddUnit("wounded");
  CHumanScript* script = Human(core);
  Generator().SetState(0);
  script->StartAidCountdown();
  // 35 s lies between the first reminder at 32.7 s and the second at 52.3 s, which leaves five
  // callbacks. This rests on the bounds of difficulty 0: the hard time of 51.2 s would have used
  // up two reminders by then.
  for (int i = 0; i < 70; ++i) Step(0.5f);
  EXPECT_EQ(PendingAid(script), 5);
  EXPECT_FALSE(script->OnAided());
  EXPECT_EQ(PendingAid(script), 0);
  // Another 200 s go well past the drawn 130.8 s, so an end that had survived the pick-up would
  // show on the dead list.
  for (int i = 0; i < 400; ++i) Step(0.5f);
  EXPECT_TRUE(CDefaultScript::Get()->dead.IsEmpty());
  EXPECT_FALSE(CDefaultScript::Get()->MissionOver());
}

TEST_F(AidCountdownTest, TreatmentRemovesTheCasualtyAndTheThirdUnitOutOfTimeLosesTheMission) {
  CDefaultScript* defaults = CDefaultScript::Get();
  CCore* treated = AddUnit("treated");
  defaults->casualties.PushBack(static_cast<uint32_t>(Human(treated)->ScriptId()));
  // The second entry belongs to no unit here; it shows that a treatment takes out the unit's own
  // id and leaves the rest of the list alone.
  defaults->casualties.PushBack(99);
  Human(treated)->StartAidCountdown();
  EXPECT_FALSE(Human(treated)->OnTreated());
  ASSERT_EQ(defaults->casualties.Count(), 1);
  EXPECT_EQ(defaults->casualties.Head()->value, 99u);
  EXPECT_EQ(PendingAid(Human(treated)), 0);

  // The limit is the number of dead the mission can bear: with 2, the third unit goes over it. The
  // loop calls OnNoAid directly instead of waiting for the time to run out.
  ASSERT_EQ(defaults->DeadLimit(), 2);
  for (const char* name : {"first", "second", "third"}) {
    CCore* core = AddUnit(name);
    Human(core)->StartAidCountdown();
    EXPECT_FALSE(Human(core)->OnNoAid());
    EXPECT_EQ(PendingAid(Human(core)), 0);
  }
  EXPECT_EQ(defaults->dead.Count(), 3);
  EXPECT_TRUE(defaults->MissionOver());
  EXPECT_EQ(MissionEndState, 2u);
}

TEST_F(AidCountdownTest, ThePickUpAndDeliveryBroadcastsEndTheCountdownsOfTheirOwnUnitsOnly) {
  CCore* carried = AddUnit("carried");
  CCore* other = AddUnit("other");
  CCore* delivered = AddUnit("delivered");
  for (CCore* core : {carried, other, delivered}) Human(core)->StartAidCountdown();
  Step(0.5f);
  // Another unit picked up: nobody's countdown ends.
  CPickupEventMessage pickup;
  pickup.unit = other;
  CScriptManager::Get().BroadcastPickupEvent(pickup);
  // The effect of a broadcast is looked at only after a step, here and for the messages below.
  Step(0.5f);
  EXPECT_EQ(PendingAid(Human(carried)), 6);
  EXPECT_EQ(PendingAid(Human(other)), 0);
  pickup.unit = carried;
  CScriptManager::Get().BroadcastPickupEvent(pickup);
  Step(0.5f);
  EXPECT_EQ(PendingAid(Human(carried)), 0);
  // The delivery of the casualty: the evacuation names his core.
  EXPECT_EQ(PendingAid(Human(delivered)), 6);
  CHealthStateMessage casevac;
  casevac.unit = delivered;
  CScriptManager::Get().BroadcastEvent(casevac);
  Step(0.5f);
  EXPECT_EQ(PendingAid(Human(delivered)), 0);
}

TEST_F(AidCountdownTest, ACasevacTriggerForgetsItsMatchOnAnEventForAnotherUnitAndThePickUpStaysTrue) {
  CCore* watched = AddUnit("watched");
  CCore* other = AddUnit("stranger");
  CTrigger casevac = CCasevacTrigger::Create(watched);
  CTrigger pickup = CPickUpTrigger::Create(Human(watched)->ScriptId());
  casevac.Get()->AddWatcher();
  pickup.Get()->AddWatcher();
  CHealthStateMessage event;
  event.unit = watched;
  CScriptManager::Get().BroadcastEvent(event);
  Step(0.5f);
  EXPECT_TRUE(casevac.IsTrue());
  // A step without a new event keeps the match; what clears it further down is an event that names
  // another unit.
  Step(0.5f);
  EXPECT_TRUE(casevac.IsTrue());
  event.unit = other;
  CScriptManager::Get().BroadcastEvent(event);
  Step(0.5f);
  EXPECT_FALSE(casevac.IsTrue());
  CPickupEventMessage picked;
  picked.unit = watched;
  CScriptManager::Get().BroadcastPickupEvent(picked);
  for (int i = 0; i < 3; ++i) {
    Step(0.5f);
    EXPECT_TRUE(pickup.IsTrue()) << i;
  }
  EXPECT_EQ(pickup.Get()->GetHandle(), Human(watched)->ScriptId());
  // Each AddWatcher above is paired with a RemoveWatcher before the triggers go out of scope.
  casevac.Get()->RemoveWatcher();
  pickup.Get()->RemoveWatcher();
}

}  // namespace
