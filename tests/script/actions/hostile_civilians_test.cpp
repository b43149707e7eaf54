// The hostile civilians on an empty level: the rock throwers' keys and
// throw velocity, their see -> throw -> see chains per civilian and the
// throw event held from the first thrower to the last, and the spy drawn
// among the candidates that name scripts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/actions/ai_action_manager.h"
#include "core/text/crc_string.h"
#include "script/actions/civilian_script_test_support.h"
#include "script/actions/hostile_civilians.h"
#include "script/callback_arguments.h"
#include "script/manual_trigger.h"
#include "script/npc/civilian_script.h"
#include "script/npc/group_manager.h"
#include "script/npc/unit_script_test_support.h"
#include "script/script_callback.h"
#include "script/script_manager.h"

namespace {

// Drives rock-throwing civilians and a randomly drawn spy from loaded script records, with no
// level and no squad behind them. The tests that need civilians make them before the record that
// names them is activated, then read the outcome back from the behaviour, the civilians and the
// script manager's pending callbacks. That pending list is the state to watch: a thrower's place
// in its see-and-throw chain shows up as a live record carrying its core as the argument, and
// LiveOf counts those. Tests that activate throwers finish with ReleaseUnits.
class HostileCiviliansTest : public CivilianScriptTest {
 protected:
  // Live records of the script's callback, or of those with the argument.
  static size_t LiveOf(const CScript* script, uint32_t callback, const CSerializable* argument = nullptr) {
    size_t count = 0;
    const CScriptCallback* wanted = CScriptManager::FindCallback(callback);
    // Cancelled records can still stand in the pending list, so they are filtered out here. A null
    // argument counts the callback's live records for the whole script, whichever unit they carry.
    for (const CPendingCallback* record : CScriptManager::Get().PendingCallbacks())
      count += record->cancelled == 0 && record->bound.IsSame(script, wanted) &&
                       (argument == nullptr || record->attached == argument)
                   ? 1
                   : 0;
    return count;
  }
};

TEST_F(HostileCiviliansTest, KeysAndTheThrowVelocity) {
  auto* throwers = LoadBehaviourRecord<CCivRockThrowers>("[CCivRockThrowersDescriptor]", "mob",
                                                         {"Unit = crowd", "Targets = Squad1"});
  ASSERT_NE(throwers, nullptr);
  EXPECT_EQ(throwers->TargetsName(), CrcString(0, "Squad1"));
  EXPECT_EQ(throwers->UnitName(), CrcString(0, "crowd"));
  EXPECT_FALSE(throwers->Emotions());
  EXPECT_FALSE(throwers->Reactions());
  EXPECT_FALSE(throwers->Disrupt());
  EXPECT_TRUE(throwers->OverridesHostileMask());
  EXPECT_EQ(throwers->GetHostileMask(), 0u) << "no side is hostile to a thrower";
  // The record is loaded but not activated, and no civilian has been taken in yet.
  EXPECT_EQ(throwers->ThrowerCount(), 0);

  struct Case {
    Vector3 facing;
    float fraction;
    Vector3 velocity;
  };
  // The speed is 5 + 4 * fraction along the facing, and y gets a further fifth of the speed as
  // lift. In the last case 0.25 gives speed 6, so x = 0.6 * 6 = 3.6, z = -4.8 and y = 0.1 * 6 +
  // 1.2 = 1.8. That facing is slightly longer than 1 and is used as given, not normalized.
  const Case cases[] = {
      {{0.0f, 0.0f, 1.0f}, 0.5f, {0.0f, 1.4f, 7.0f}},
      {{0.0f, 0.0f, 1.0f}, 0.0f, {0.0f, 1.0f, 5.0f}},
      {{1.0f, 0.0f, 0.0f}, 1.0f, {9.0f, 1.8f, 0.0f}},
      {{0.6f, 0.1f, -0.8f}, 0.25f, {3.6f, 1.8f, -4.8f}},
  };
  for (const Case& c : cases) {
    const Vector3 v = CCivRockThrowers::ThrowVelocity(c.facing, c.fraction);
    EXPECT_NEAR(v.x, c.velocity.x, 1e-5f) << c.fraction;
    EXPECT_NEAR(v.y, c.velocity.y, 1e-5f) << c.fraction;
    EXPECT_NEAR(v.z, c.velocity.z, 1e-5f) << c.fraction;
  }
}

TEST_F(HostileCiviliansTest, EachThrowerRunsItsOwnChainAndTheLastOneOutEndsTheThrowEvent) {
  CCivilianScript* first = Civilian("t1");
  CCivilianScript* second = Civilian("t2");
  // "Unit" may name a group: both civilians must be in the crowd before activation, which takes
  // its members in.
  CGroupManager::Group& crowd = CGroupManager::Get().GetOrCreateGroup(CrcString(0, "crowd"));
  crowd.AddUnit(first->Core());
  crowd.AddUnit(second->Core());
  auto* throwers = LoadBehaviourRecord<CCivRockThrowers>("[CCivRockThrowersDescriptor]", "mob",
                                                         {"Unit = crowd", "Targets = Squad1"});
  ASSERT_NE(throwers, nullptr);
  throwers->Activate(true);
  ASSERT_EQ(throwers->Units().size(), 2u);
  EXPECT_EQ(first->State().behavior, throwers);
  EXPECT_EQ(second->State().behavior, throwers);
  EXPECT_EQ(throwers->ThrowerCount(), 2);
  // The see callback is scheduled once per civilian with its core as argument, which is what lets
  // one chain end without touching the other.
  EXPECT_EQ(LiveOf(throwers, CCivRockThrowers::kOnSeeCallback, first->Core()), 1u);
  EXPECT_EQ(LiveOf(throwers, CCivRockThrowers::kOnSeeCallback, second->Core()), 1u);
  // Kept to compare ids later: the event must be the same one after the first thrower leaves, not
  // a newly made one.
  const CCinematicHandle held = throwers->ThrowEvent();

  // Switching the behaviour off keeps its civilians.
  throwers->Activate(false);
  EXPECT_EQ(first->State().behavior, throwers);
  EXPECT_EQ(throwers->ThrowerCount(), 2);

  throwers->OnUnitLeft(first->Core());
  EXPECT_EQ(throwers->ThrowerCount(), 1);
  EXPECT_EQ(LiveOf(throwers, CCivRockThrowers::kOnSeeCallback, first->Core()), 0u) << "its own chain ends";
  EXPECT_EQ(LiveOf(throwers, CCivRockThrowers::kOnSeeCallback, second->Core()), 1u) << "the other's stays";
  EXPECT_EQ(throwers->ThrowEvent().id, held.id) << "held while a thrower is left";
  throwers->OnUnitLeft(second->Core());
  EXPECT_EQ(throwers->ThrowerCount(), 0);
  // An id of -1 means that no throw event is held.
  EXPECT_EQ(throwers->ThrowEvent().id, -1);
  // One more leaving (a civilian that never joined) keeps the count at 0.
  throwers->OnUnitLeft(second->Core());
  EXPECT_EQ(throwers->ThrowerCount(), 0);
  throwers->ReleaseUnits();
}

TEST_F(HostileCiviliansTest, ASeeingWithNobodyReportedThrowsNothingAndTheThrowerLooksAgain) {
  CCivilianScript* thrower = Civilian("lone");
  auto* throwers = LoadBehaviourRecord<CCivRockThrowers>("[CCivRockThrowersDescriptor]", "mob",
                                                         {"Unit = lone", "Targets = Squad1"});
  ASSERT_NE(throwers, nullptr);
  throwers->Activate(true);
  ASSERT_EQ(LiveOf(throwers, CCivRockThrowers::kOnSeeCallback, thrower->Core()), 1u);
  // The see record runs on a condition that reports no unit.
  CScriptManager::Get().CancelCallbackWithArg(throwers, CCivRockThrowers::kOnSeeCallback, thrower->Core());
  // The record from the activation has to be cancelled first, otherwise two see records would be
  // live for this civilian and the count of 1 at the end would mean nothing.
  ScheduleCallbackWithArg(*throwers, CCivRockThrowers::kOnSeeCallback, CManualTrigger::GetAlwaysTrue(),
                          thrower->Core());
  // Other actions may already occupy slots, so the test compares against this baseline instead of
  // expecting 0.
  const int used = CAIActionManager::Get().UsedSlotCount();
  CScriptManager::Get().Update(0.1f);
  EXPECT_EQ(CAIActionManager::Get().UsedSlotCount(), used) << "no throw queued";
  // The idle callback belongs to the step after a throw; no live record of it shows that the chain
  // went straight back to looking.
  EXPECT_EQ(LiveOf(throwers, CCivRockThrowers::kOnIdleCallback, thrower->Core()), 0u);
  EXPECT_EQ(LiveOf(throwers, CCivRockThrowers::kOnSeeCallback, thrower->Core()), 1u) << "looking again";
  throwers->ReleaseUnits();
}

TEST_F(HostileCiviliansTest, TheSpyIsDrawnAmongTheCandidatesThatNameScripts) {
  Civilian("c1");
  Civilian("c2");
  Civilian("c3");
  Civilian("c4");
  auto* spy = LoadBehaviourRecord<CCivOpforSpy>(
      "[CCivOpforSpyDescriptor]", "spy",
      {"UseTriggerList = 2", "Trigger = spy_go 0", "Unit1 = c1", "Unit2 = c2", "Unit3 = c3", "Unit4 = c4",
       "Location = spy_post"});
  ASSERT_NE(spy, nullptr);
  EXPECT_FALSE(spy->UsesTriggerList()) << "only 1 counts";
  EXPECT_FALSE(spy->Triggers().Empty()) << "stored, not used";
  EXPECT_EQ(spy->LocationName(), CrcString(0, "spy_post"));
  std::vector<int> picks(4, 0);
  // Spy() yields a named index, not a pointer, so the candidates are resolved to their indices for
  // the comparison.
  const int32_t ids[4] = {FindNamedIndex(CrcString(0, "c1")), FindNamedIndex(CrcString(0, "c2")),
                          FindNamedIndex(CrcString(0, "c3")), FindNamedIndex(CrcString(0, "c4"))};
  for (int round = 0; round < 400; ++round) {
    // Odd rounds pass false. If those calls left no spy, each count would centre on 50 instead of
    // 100 and fall below the lower bound.
    spy->Activate(round % 2 == 0);
    for (int i = 0; i < 4; ++i) picks[static_cast<size_t>(i)] += spy->Spy() == ids[i] ? 1 : 0;
  }
  for (int count : picks) {
    // 400 rounds over four candidates give 100 on average with a standard deviation of about 8.7,
    // so a fair draw stays well inside 60 to 140.
    EXPECT_GT(count, 60) << "each about a quarter of the time";
    EXPECT_LT(count, 140);
  }

  auto* partial = LoadBehaviourRecord<CCivOpforSpy>("[CCivOpforSpyDescriptor]", "spy2",
                                                    {"Unit1 = nobody", "Unit3 = c3"});
  ASSERT_NE(partial, nullptr);
  partial->Activate(true);
  // With one name that resolves, the draw has a single possible result and can be checked exactly.
  EXPECT_EQ(partial->Spy(), ids[2]) << "names that are no scripts are skipped";
  auto* none = LoadBehaviourRecord<CCivOpforSpy>("[CCivOpforSpyDescriptor]", "spy3", {"Unit1 = nobody"});
  ASSERT_NE(none, nullptr);
  none->Activate(true);
  // No candidate resolves, so the spy stays -1 and seeing an enemy is answered with false.
  EXPECT_EQ(none->Spy(), -1);
  EXPECT_FALSE(none->OnSeeEnemy());
}

}  // namespace
