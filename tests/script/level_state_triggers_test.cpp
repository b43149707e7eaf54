// The trigger class registry, the typed kinds of the level records, the
// timer and level-state triggers and the scripts' random range.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <set>

#include "cinematics/cinematic_manager.h"
#include "core/serial/bit_buffer.h"
#include "core/time/game_random.h"
#include "rules/side_relations.h"
#include "script/difficulty_trigger.h"
#include "script/level_state_triggers.h"
#include "script/level_triggers.h"
#include "script/script_registries.h"
#include "script/script_test_support.h"
#include "script/script_utilities.h"
#include "script/timer_trigger.h"
#include "script/trigger_classes.h"
#include "world/core.h"
#include "world/world_services.h"
#include "cinematics/cinematic_test_support.h"

namespace {

using TimerTriggerTest = ScriptCoreTest;

// Every name goes into one set, so two names with the same hash would leave it smaller than the
// number of insertions. The three expression nodes join the same set because they must not collide
// with a trigger class either, which gives 73 + 3 = 76. They are no trigger classes, though, so
// their index is -1, while the class indices run from 0 to 72.
TEST(TriggerClassTest, TheSeventyThreeClassNamesHaveDistinctHashes) {
  std::set<uint32_t> hashes;
  for (const char* name : kTriggerClassNames) hashes.insert(CrcString(0, name));
  EXPECT_EQ(hashes.size(), 73u);
  for (const char* name : {"CExpAnd", "CExpOr", "CExpNot"}) hashes.insert(CrcString(0, name));
  EXPECT_EQ(hashes.size(), 76u);
  EXPECT_EQ(CrcStringConst("CCASEVACFreeTrigger"), 0xE0523A9Bu);
  EXPECT_EQ(CrcStringConst("CCasevacTrigger"), 0x36CDCF72u);
  EXPECT_EQ(TriggerClassIndex(CrcStringConst("CActionTrigger")), 0);
  EXPECT_EQ(TriggerClassIndex(CrcStringConst("CVehicleStreamTrigger")), 72);
  EXPECT_EQ(TriggerClassIndex(CrcStringConst("CExpAnd")), -1);
}

// The check works in both directions. The loop proves that each listed name has a factory and a
// class index, and the count at the end proves that no registered class is absent from the list. A
// newly registered trigger class therefore needs its name added here, and a name entered twice
// makes the counts disagree.
TEST(TriggerClassTest, TheClassesBuiltSoFarHaveRegisteredTheirFactories) {
  const char* const built[] = {
      "CBoundingTrigger", "CBoxTrigger", "CCELevelTrigger", "CDifficultyTrigger", "CGroupAtMissionAreaTrigger",
      "CManualTrigger", "CSpawnNodeDestroyedTrigger", "CTimerTrigger", "CPickUpTrigger", "CCasevacTrigger",
      "CActionTrigger", "CAIMoveActionDoneTrigger", "CAIMoveFormationDoneTrigger",
      // The unit-state triggers.
      "CBusyTrigger", "CIdleTrigger", "CMovingTrigger", "COutOfAmmoTrigger", "CDetectedTrigger",
      "CGesticulatingTrigger", "CCoreActiveTrigger", "CInRoleTrigger", "CVehicleStreamTrigger",
      // Down, damage and threat.
      "CDownTrigger", "CVehicleDamageTrigger", "CSoldierDamageTrigger", "CNearDownedTrigger", "CCoverTrigger",
      "CFlankedTrigger",
      // Combat state, proximity, sight, gunfire.
      "CThreatTrigger", "CPinnedTrigger", "CEngagedTrigger", "CDeathImminentTrigger", "CCasualitiesTrigger",
      "CProximityTrigger", "CLocatorTrigger", "CSeeTrigger", "CLDRTrigger", "CBulletSoundTrigger",
      "CGrenadeDetectTrigger",
      // The cinematics' and dialogues' triggers.
      "CCinematicTrigger", "CCinematicKilledTrigger", "CCinematicPausedTrigger", "COngoingDialogTrigger",
      "CSpecialAssetTrigger",
      // The event triggers.
      "CExplosionTrigger", "CSpawningDoneTrigger",
      // The player's, team and unit-state triggers.
      "CCurrentTeamTrigger", "CCameraFocusTrigger", "CIssueCommandTrigger", "CGrenadeDestinationTrigger",
      "CEquippedTrigger",
      // The cinematic and screen triggers.
      "CCinematicLoadedTrigger", "CBordersActiveTrigger", "CFadingTrigger", "CEventCameraMovingTrigger",
      // The player-interface triggers.
      "CFireSectorCursorTrigger", "CM203CursorTrigger", "CGrenadeCursorTrigger", "CMovementCursorActiveTrigger",
      "CGPSTrigger", "CSoldierModeTrigger", "CUnsafeGrenadeTrigger", "CTrainingExitTrigger",
      // The vehicle-boarding triggers.
      "CHumveeEnterTrigger", "CM923ExitTrigger",
      // The animated props' trigger.
      "CAnimationTrigger",
      // The cursor and direction triggers.
      "CCursorLocatorTrigger", "CFacingDirectionTrigger", "CCameraDirectionTrigger", "CFireSectorTargetTrigger",
      // The grenade-thrown and evacuation-point triggers.
      "CAIGrenadeThrownTrigger", "CCASEVACFreeTrigger", "CCASEVACWoundedTrigger"};
  // The class index is tested along with the factory because a factory registered under a name
  // outside the class table would still be found by its hash.
  for (const char* name : built) {
    EXPECT_NE(FindExpressionFactory(CrcString(0, name)), nullptr) << name;
    EXPECT_GE(TriggerClassIndex(CrcString(0, name)), 0) << name;
  }
  EXPECT_EQ(RegisteredTriggerClassCount(), std::size(built));
}

// Each kind is checked from name to hash, from hash back to name, and for its minimum record
// length. The loader finds a kind by its hash alone, so a changed spelling would make existing
// records unknown.
TEST(LevelTriggerKindTest, KindHashesFieldsAndExplosionCodes) {
  struct Kind {
    const char* name;
    uint32_t hash;
    uint32_t length;
    bool built;
  };
  // The rows stand in the order of kLevelTriggerKinds, since the loop compares the two tables
  // index by index. A kind inserted in the middle of one must go to the same place in the other.
  const Kind kinds[] = {
      {"Down", 0xEF54F336u, 12, true},           {"Proximity", 0x0CC3FBF5u, 28, true},
      {"Timer", 0x5AB44811u, 36, true},          {"See", 0x57FE19C5u, 16, true},
      {"Cover", 0xF34C5014u, 40, true},          {"Threat", 0x98D9AF2Eu, 12, true},
      {"Detected", 0x7C1824EFu, 12, true},       {"Manual", 0xE18C643Eu, 41, true},
      {"Explosion", 0x219C4693u, 28, true},     {"CELevel", 0xF827D473u, 56, true},
      {"Expression", 0x983F39F4u, 60, true},     {"SpawnDestroyed", 0xC87D3D61u, 12, true},
      {"SpawningDone", 0xE3A78BE6u, 12, true},  {"InRole", 0x6A6F220Eu, 16, true},
      {"BulletSound", 0x2DB09816u, 28, true},    {"ExplosionFrom", 0x93D0D89Bu, 28, true},
      {"Engaged", 0x777CAF31u, 12, true},        {"Pinned", 0xCAE66F87u, 12, true},
      {"Grenade", 0x4F0A7506u, 28, true},
  };
  // This has to be an assertion that stops the test, because the loop below indexes
  // kLevelTriggerKinds with the size of the local table.
  ASSERT_EQ(std::size(kinds), kLevelTriggerKinds.size());
  for (size_t i = 0; i < std::size(kinds); ++i) {
    EXPECT_STREQ(kLevelTriggerKinds[i], kinds[i].name);
    EXPECT_EQ(CrcString(0, kinds[i].name), kinds[i].hash) << kinds[i].name;
    EXPECT_STREQ(LevelTriggerKindName(kinds[i].hash), kinds[i].name);
    EXPECT_EQ(LevelTriggerMinimumLength(kinds[i].hash), kinds[i].length) << kinds[i].name;
    EXPECT_EQ(LevelTriggerKindIsBuilt(kinds[i].hash), kinds[i].built) << kinds[i].name;
  }
  // Box triggers have records of their own, so the name is not among the level trigger kinds and
  // the lookup returns null.
  EXPECT_EQ(LevelTriggerKindName(CrcStringConst("Box")), nullptr);
  // Code 13 doubles as the fallback: the zero hash and the unknown 0x12345678 both end there, just
  // like the one listed hash that maps to it.
  const std::pair<uint32_t, int32_t> codes[] = {{0x73ED3E51u, 0}, {0x6374E0F7u, 2}, {0x61A2117Bu, 4},
                                                {0x09EF6E7Fu, 5}, {0x42FDC55Du, 6}, {0x92734D56u, 9},
                                                {0x3945E0FDu, 13}, {0u, 13},        {0x12345678u, 13}};
  for (const auto& [hash, code] : codes) EXPECT_EQ(ExplosionKindCode(hash), code) << std::hex << hash;
}

// --- timers ----------------------------------------------------------------------

TEST_F(TimerTriggerTest, TimersAreDueOnTheEvaluationAfterTheyReachTheirDuration) {
  // The values are the results of successive Evaluate calls, all with the same step, and
  // elapsed_after is the timer's time once the last of them has returned.
  struct Case {
    const char* what;
    float duration;
    bool repeat;
    float step;
    std::vector<bool> values;
    float elapsed_after;
  };
  // Evaluate compares the time so far with the duration first and adds the step afterwards. With
  // 2.0 s and steps of 1.0 s the calls see 0, 1, 2 and 3, so the third is the first true one and
  // 4.0 remains. A repeating timer takes off one duration when it fires instead of going back to
  // zero: at 2.5 s per step the second call sees 2.5, fires, and leaves 2.5 - 1.0 + 2.5 = 4.0.
  // Duration 0 is due at once, since 0 has already reached 0.
  const Case cases[] = {
      {"2.0 s at 1.0 s", 2.0f, false, 1.0f, {false, false, true, true}, 4.0f},
      {"repeating 1.0 s at 2.5 s", 1.0f, true, 2.5f, {false, true}, 4.0f},
      {"repeating 1.0 s at 0.5 s", 1.0f, true, 0.5f, {false, false, true, false, true}, 0.5f},
      {"duration 0", 0.0f, false, 0.5f, {true}, 0.5f},
  };
  for (const Case& c : cases) {
    CTrigger trigger = CTimerTrigger::Create(c.duration, c.repeat, true, false);
    // The cast is needed for Elapsed, which belongs to the timer class. The handle declared above
    // stays in scope for the whole pass, so the raw pointer remains valid.
    auto* timer = static_cast<CTimerTrigger*>(trigger.Get());
    for (size_t i = 0; i < c.values.size(); ++i) EXPECT_EQ(timer->Evaluate(c.step), c.values[i]) << c.what << " " << i;
    EXPECT_FLOAT_EQ(timer->Elapsed(), c.elapsed_after) << c.what;
  }
}

// The float value is the elapsed share of the duration, held at 1: after 3.0 s of a 2.0 s timer it
// is 1.0 and not 1.5. A zero duration counts as complete, where a plain division would give 0/0.
// For a negative duration the test asks only that the result is a number.
TEST_F(TimerTriggerTest, ProgressIsNeverNaNAndTimeStandsStillInCinematicsUnlessAsked) {
  CTrigger fresh = CTimerTrigger::Create(2.0f, false, true, false);
  EXPECT_FLOAT_EQ(fresh.Get()->GetFloatValue(), 0.0f);
  fresh.Get()->Evaluate(3.0f);
  EXPECT_FLOAT_EQ(fresh.Get()->GetFloatValue(), 1.0f);
  CTrigger zero = CTimerTrigger::Create(0.0f, false, true, false);
  EXPECT_FLOAT_EQ(zero.Get()->GetFloatValue(), 1.0f);
  CTrigger negative = CTimerTrigger::Create(-1.0f, false, true, false);
  EXPECT_FALSE(std::isnan(negative.Get()->GetFloatValue()));
  // The integer value cuts the fraction off, so 2.9 gives 2 and not 3.
  EXPECT_EQ(CTimerTrigger::Create(2.9f, false, true, false).Get()->GetIntValue(), 2);

  // The cinematic runs until this object leaves scope at the end of the test, so the checks on
  // ordinary progress have to stand above it. The two timers below differ only in their third
  // argument, which decides whether time passes during a cinematic.
  ScopedRunningCinematic cinematic;
  CTrigger waits = CTimerTrigger::Create(1.0f, false, false, false);
  CTrigger runs = CTimerTrigger::Create(1.0f, false, true, false);
  waits.Get()->Evaluate(2.0f);
  runs.Get()->Evaluate(2.0f);
  EXPECT_FLOAT_EQ(static_cast<CTimerTrigger*>(waits.Get())->Elapsed(), 0.0f);
  EXPECT_FLOAT_EQ(static_cast<CTimerTrigger*>(runs.Get())->Elapsed(), 2.0f);
}

// Nothing here calls Evaluate directly; the watcher is what makes the manager's steps advance the
// timer. The three steps see 0, 0.6 and 1.2, so after two of them 1.2 s have been added and the
// trigger is still false. Restart must clear the stored result as well as the time, since both are
// read again without another step.
TEST_F(TimerTriggerTest, RestartStartsOverAndAWatchedTimerRunsWithTheManager) {
  CTrigger trigger = CTimerTrigger::Create(1.0f, false, true, false);
  trigger.Get()->AddWatcher();
  Step(0.6f);
  Step(0.6f);
  EXPECT_FALSE(trigger.IsTrue());
  Step(0.6f);
  EXPECT_TRUE(trigger.IsTrue());
  trigger.Get()->Restart();
  EXPECT_FALSE(trigger.IsTrue());
  EXPECT_FLOAT_EQ(static_cast<CTimerTrigger*>(trigger.Get())->Elapsed(), 0.0f);
  // Gives back the watcher added above, so that the count is balanced before the handle goes.
  trigger.Get()->RemoveWatcher();
}

// Pass 4 writes the values and pass 5 reads them into freshly created copies. Both passes handle
// the timer before the node, and this order must stay the same because the buffer holds nothing
// but one sequence of values.
TEST_F(TimerTriggerTest, TimersAndLevelStateTriggersKeepTheirFieldsThroughTheValuePasses) {
  CTrigger timer = CTimerTrigger::Create(1.5f, true, false, true);
  // Leaves a partly elapsed time of 0.75, below the duration of 1.5, so a copy that lost its time
  // and started at zero would be noticed.
  timer.Get()->Evaluate(0.75f);
  CTrigger node = CSpawnNodeDestroyedTrigger::Create(CrcStringConst("gate"));
  CBitBuffer buffer(4096);
  timer.Get()->Serialize(buffer, 4);
  node.Get()->Serialize(buffer, 4);
  // Writing left the position behind the last value, so it goes back to the start before anything
  // is read.
  buffer.SetPosition(0);
  CBitStream& stream = buffer;
  CExpression* timer_copy = CTimerTrigger::CreateForLoad(stream);
  CExpression* node_copy = CSpawnNodeDestroyedTrigger::CreateForLoad(stream);
  timer_copy->Serialize(buffer, 5);
  node_copy->Serialize(buffer, 5);
  // Held as the original is, so the counts in the checksum agree.
  const CTrigger held(timer_copy);
  EXPECT_EQ(timer_copy->GetChecksum(), timer.Get()->GetChecksum());
  EXPECT_FLOAT_EQ(static_cast<CTimerTrigger*>(timer_copy)->Elapsed(), 0.75f);
  EXPECT_TRUE(static_cast<CTimerTrigger*>(timer_copy)->Repeats());
  EXPECT_EQ(static_cast<CSpawnNodeDestroyedTrigger*>(node_copy)->NodeName(), CrcStringConst("gate"));
  // Unknown node: false, also after the load.
  EXPECT_FALSE(node_copy->Evaluate(0.1f));
}

// The trigger keeps the name's hash and looks the node up at each evaluation. That is why a change
// of state shows at once and why the result falls back to false when the node has gone from the
// manager.
TEST_F(TimerTriggerTest, LevelStateTriggersReadTheLevelWhenEvaluated) {
  CSpawnNode gate;
  gate.name_hash = CrcStringConst("gate");
  CSpawnManager::Get().spawn_nodes.push_back(&gate);
  CTrigger destroyed = CSpawnNodeDestroyedTrigger::Create(gate.name_hash);
  EXPECT_FALSE(destroyed.Get()->Evaluate(0.1f));
  gate.state = CSpawnNode::kDestroyed;
  EXPECT_TRUE(destroyed.Get()->Evaluate(0.1f));
  // The manager holds a bare pointer to a local object, so the node has to be taken out before the
  // test ends. Popping the back is right only while it is the last node added.
  CSpawnManager::Get().spawn_nodes.pop_back();
  EXPECT_FALSE(destroyed.Get()->Evaluate(0.1f));
  // Without follow groups the group triggers are false; the bounding one always.
  EXPECT_FALSE(CCELevelTrigger::Create(1, 2, CrcStringConst("alpha"), CCELevelTrigger::kAllThreats).Get()->Evaluate(0));
  // Here kGod stands in the argument that held the group's name hash in the check above.
  EXPECT_FALSE(CCELevelTrigger::Create(1, 2, CCELevelTrigger::kGod, CCELevelTrigger::kAllThreats).Get()->Evaluate(0));
  EXPECT_FALSE(CGroupAtMissionAreaTrigger::Create(CrcStringConst("alpha")).Get()->Evaluate(0));
  EXPECT_FALSE(CBoundingTrigger::Create(CrcStringConst("nobody")).Get()->Evaluate(0));
  EXPECT_EQ(CCELevelTrigger::kAllThreats, 0x51F1C8AFu);
  EXPECT_EQ(CCELevelTrigger::kGod, 0x636DA343u);
  // A difficulty trigger with all three flags is true at every level.
  CSideRelations& relations = CSideRelations::Get();
  // The relations are shared by the whole process, so the difficulty is put back after the loop
  // for the tests that follow.
  const int32_t kept = relations.difficulty;
  for (int32_t level = 0; level < 3; ++level) {
    relations.difficulty = level;
    EXPECT_TRUE(CDifficultyTrigger::Create(true, true, true).Get()->Evaluate(0)) << level;
  }
  relations.difficulty = kept;
}

// One draw advances the generator and scales its new state by 2^32: from state 0 it reaches
// 1013904223, and 1013904223 / 4294967296 is about 0.236068. Equal bounds return that bound but
// still use up a draw, so the number of draws does not depend on the arguments.
TEST_F(TimerTriggerTest, RandomRangeDrawsFromTheScriptsGeneratorAndStaysBelowHigh) {
  CRandom& generator = CGameRandom::Get().Generator(CGameRandom::kScripts);
  const uint32_t kept = generator.GetState();
  generator.SetState(0);
  EXPECT_FLOAT_EQ(ScriptRandomRange(0.0f, 1.0f), 0.23606797f);
  EXPECT_EQ(generator.GetState(), 1013904223u);
  EXPECT_FLOAT_EQ(ScriptRandomRange(2.0f, 2.0f), 2.0f);
  EXPECT_NE(generator.GetState(), 1013904223u);
  // A state just below 2^32 would round the float product up to `high`.
  generator.SetState(653637408u);  // the state before 0xFFFFFFFF
  // 0xFFFFFFFF / 2^32 lies closer to 1 than a float can show and would round to exactly 1.0,
  // although the upper bound is excluded. Callers that turn the result into an index depend on
  // that exclusion.
  EXPECT_LT(ScriptRandomRange(0.0f, 1.0f), 1.0f);
  EXPECT_EQ(generator.GetState(), 0xFFFFFFFFu);
  // Later tests share this generator, so its state is restored as soon as the last draw is done.
  generator.SetState(kept);
  EXPECT_TRUE(IsSpecialUnitName(0xE71258E2u));
  EXPECT_FALSE(IsSpecialUnitName(CrcStringConst("rifleman")));
  EXPECT_EQ(ScriptCollectSpecialUnits(CrcStringConst("rifleman")), nullptr);
}

}  // namespace
