// The mission of the sample level "outpost" in the program's own run: the
// data tool compiled data/levels/outpost/mission.txt into the level's script,
// trigger and box records; the level start hands them to the script core,
// which creates the scripts of registered kinds, finds the triggers by name
// and evaluates them every frame; a snapshot restores boxes and timers.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "ai/ai_soldier.h"
#include "app/game_setup.h"
#include "app/level/sample_level_driver.h"
#include "app/world_snapshot.h"
#include "characters/human.h"
#include "core/debug/console.h"
#include "core/debug/log.h"
#include "core/debug/stand_in.h"
#include "core/serial/bit_buffer.h"
#include "foundation/class_table.h"
#include "script/box_trigger.h"
#include "script/down_triggers.h"
#include "script/level_triggers.h"
#include "script/manual_trigger.h"
#include "script/script_manager.h"
#include "script/script_test_support.h"
#include "script/timer_trigger.h"
#include "world/core.h"
#include "world/game_object.h"
#include "world/world_services.h"

namespace {

constexpr uint32_t kAlarm = CrcStringConst("outpost_alarm");
constexpr uint32_t kTimer = CrcStringConst("outpost_timer");
constexpr uint32_t kReady = CrcStringConst("outpost_ready");
constexpr uint32_t kYard = CrcStringConst("alpha_in_yard");

class MissionSampleLevelTest : public SampleLevelDriverTest {
 protected:
  void SetUp() override {
    SampleLevelDriverTest::SetUp();
    ClearStandInsNoted();
    kept_level_ = GetLogLevel();
    SetLogLevel(LogLevel::Debug);
    SetLogSink([this](LogLevel, const char* category, const std::string& text) {
      log_.push_back(std::string(category) + ": " + text);
    });
    TestRecordScript::Created().clear();
  }
  void TearDown() override {
    SetLogSink(nullptr);
    SetLogLevel(kept_level_);
    SampleLevelDriverTest::TearDown();
  }
  bool Logged(const std::string& text) const {
    for (const std::string& line : log_)
      if (line.find(text) != std::string::npos) return true;
    return false;
  }
  // A soldier of the first fire team as the level's least unit cores give
  // it: a unit, its AI soldier in a fire-team slot, and the core of the
  // entity id the level's "Alpha" group lists.
  CAISoldier* PlaceSoldier(const char* entity, int32_t slot, Vector3 at) {
    // The test's soldier stands in for the level's own of that name.
    if (CCore* level_core = CSpawnManager::Get().FindCore(CrcString(0, entity)))
      CSpawnManager::Get().RemoveCore(level_core);
    auto* unit = new CGameObject;
    unit->SetPosition(at);
    auto* soldier = static_cast<CAISoldier*>(CAISoldier::Create());
    soldier->SetUnit(unit);
    soldier->actor_flags |= kActorActive;
    soldier->fire_team_slot = slot;
    CSerializable::SetFlag(unit, true);
    CSerializable::SetFlag(soldier, true);
    cores_.push_back(std::make_unique<CCore>(CrcString(0, entity), soldier));
    CSpawnManager::Get().AddCore(cores_.back().get());
    return soldier;
  }
  // Two frames: a frame of the fixed game step may fall between two steps.
  void Steps() {
    Frame(33);
    Frame(33);
  }
  void RemoveCores() {
    for (const auto& core : cores_) CSpawnManager::Get().RemoveCore(core.get());
    cores_.clear();
  }

  std::vector<std::string> log_;
  std::vector<std::unique_ptr<CCore>> cores_;
  LogLevel kept_level_ = LogLevel::Info;
};

TEST_F(MissionSampleLevelTest, TheMissionsRecordsLoadAndItsTriggersRunEveryFrame) {
  StartUp();
  log_.clear();
  EnterGame("outpost");
  CScriptManager& scripts = CScriptManager::Get();
  // Script records: the mission's kinds and the test-linked kind are
  // created and fed their parameters.
  EXPECT_TRUE(Logged("script record 0: [CActivateBehaviorsDescriptor] name 0x073EADAD enabled: created"));
  EXPECT_TRUE(Logged("script record 1: [CAlarmDescriptor]"));
  ASSERT_EQ(TestRecordScript::Created().size(), 1u);
  TestRecordScript* alarm = TestRecordScript::Created()[0];
  EXPECT_EQ(alarm->NameHash(), CrcStringConst("outpost_alarm_behaviour"));
  EXPECT_EQ(alarm->EnableFlag(), 0);
  EXPECT_EQ(alarm->loaded, 0);  // disabled: not told it is loaded
  ASSERT_EQ(alarm->params.size(), 4u);
  EXPECT_EQ(alarm->params[0].first, "Message");
  EXPECT_EQ(alarm->params[0].second, "\"raise the alarm\"");
  EXPECT_EQ(alarm->names.Count(), 3);
  // Level triggers: each logged with its kind, every kind of the mission
  // built.
  char alarm_line[64];
  std::snprintf(alarm_line, sizeof alarm_line, "level trigger 0x%08X: kind Manual", kAlarm);
  EXPECT_TRUE(Logged(alarm_line));
  EXPECT_TRUE(Logged("kind Timer, subject 0x00000000: built"));
  EXPECT_TRUE(Logged("kind Down, subject"));
  EXPECT_FALSE(Logged("stand-in (never true)"));
  EXPECT_TRUE(Logged("box trigger 0x"));
  // Twenty-one of the mission's own (with the Axis encounter's pool-empty
  // trigger, the objectives', the defeat's and the squad's all-alive one,
  // the gate's boxes, alarm and opening, the posts' gunners in the gateway
  // and the gate post's gunner down) and the six status triggers of the
  // factions; four more since the command cursor's areas came in (the
  // signal post's manual trigger and the exit, no-go and signal boxes); six
  // more for the garrison's alert (sight, gunfire, the door, a grenade in
  // the east room, their latched OR and the building's area); five more
  // that the trigger-making and trigger-control records write (the cursor
  // in the yard, the fallen guards, Bravo dry, the guard out and the long
  // alarm); eight more for the explosion and spawning watches (the first
  // fire team's, its first soldier's and the garrison officer's blasts, the
  // gate gunner's spawning, and their four manual triggers); one more for
  // the villagers' day that the console begins, and one for the grenade
  // hint's manual trigger; four more for the props, music and strike
  // records (the mission won, the alarm until then, the fan's manual
  // trigger and the console's strike); and five more that the console sets
  // or the casualty evacuation mirrors (the hostile villager's, the drop's
  // two and the second soldier's carried and evacuated); three more that
  // keep what the garrison saw, heard and found at the door; and ten for the
  // bridge scene (its seven manual triggers and the bridge, space and no-go
  // boxes); one that the AI-action record writes (the first fire team's
  // leader firing); the one that opens the reserves' encounter; and the two
  // that open the yard's and the field's evacuation points.
  EXPECT_EQ(scripts.Triggers().size(), 78u);
  // Triggers resolve by name.
  CTrigger timer = scripts.GetTrigger(kTimer);
  ASSERT_FALSE(timer.IsEmpty());
  EXPECT_EQ(timer.Get()->GetType(), CTimerTrigger::kTypeHash);
  // A group subject: the down trigger over Squad1's members.
  {
    const CTrigger squad_down = scripts.GetTrigger(CrcStringConst("squad_down"));
    ASSERT_FALSE(squad_down.IsEmpty());
    EXPECT_EQ(squad_down.Get()->GetType(), CDownTrigger::kTypeHash);
  }
  EXPECT_TRUE(scripts.GetTrigger(CrcStringConst("no_such_trigger")).IsEmpty());
  // The script's list, (alarm OR pulse) AND timer, over the level's triggers.
  bool had = false;
  CTrigger waits = alarm->BuildTrigger(had);
  EXPECT_TRUE(had);
  waits.Get()->AddWatcher();
  // The latched expression: alarm OR two seconds; watched, so the frames run its timer.
  CTrigger ready = scripts.GetTrigger(kReady);
  ASSERT_FALSE(ready.IsEmpty());
  ready.Get()->AddWatcher();
  Frame(33);
  EXPECT_FALSE(ready.IsTrue());
  EXPECT_FALSE(waits.IsTrue());
  for (int i = 0; i < 70; ++i) Frame(33);
  EXPECT_GT(static_cast<CTimerTrigger*>(timer.Get())->Elapsed(), 2.0f);
  EXPECT_TRUE(ready.IsTrue());
  EXPECT_FALSE(waits.IsTrue());  // the timer is due, the alarm is not raised
  // The alarm's rising edge restarts the timer (the reset-trigger record):
  // the list holds two seconds after the alarm, not at once.
  ASSERT_TRUE(ExecuteConsoleCommand("Trigger.Set outpost_alarm"));
  Frame(33);
  EXPECT_LT(static_cast<CTimerTrigger*>(timer.Get())->Elapsed(), 0.1f);
  EXPECT_FALSE(waits.IsTrue());
  for (int i = 0; i < 70; ++i) Frame(33);
  EXPECT_TRUE(waits.IsTrue());
  // The console lists the triggers with their values.
  ASSERT_TRUE(ExecuteConsoleCommand("Script.Triggers"));
  ready.Get()->RemoveWatcher();
  waits.Get()->RemoveWatcher();
  waits = CTrigger();
  ready = CTrigger();
  timer = CTrigger();
  // The level's end takes every record with it.
  ReturnToShell();
  EXPECT_TRUE(scripts.Triggers().empty());
  EXPECT_TRUE(scripts.Expressions().empty());
  EXPECT_TRUE(TestRecordScript::Created().empty());
  Quit();
}

TEST_F(MissionSampleLevelTest, TheFireTeamBoxTurnsTrueOnceItsLeadingSoldiersStandInIt) {
  StartUp();
  EnterGame("outpost");
  CScriptManager& scripts = CScriptManager::Get();
  CAISoldier* second = PlaceSoldier("soldier_a", 2, Vector3{20, 0, 20});
  CAISoldier* first = PlaceSoldier("soldier_b", 1, Vector3{20, 0, 20});
  CTrigger yard = scripts.GetTrigger(kYard);
  ASSERT_EQ(yard.Get()->GetType(), CBoxTrigger::kTypeHash);
  yard.Get()->AddWatcher();
  Frame(33);
  EXPECT_FALSE(yard.IsTrue());
  second->GetUnit()->SetPosition(Vector3{5, 0, 3});
  Frame(33);
  EXPECT_TRUE(yard.IsTrue());  // any member of the pair
  first->GetUnit()->SetPosition(Vector3{3, 7, 1});  // height does not count
  Frame(33);
  EXPECT_TRUE(yard.IsTrue());
  EXPECT_EQ(yard.Get()->GetUnitList()->Count(), 2);
  EXPECT_EQ(yard.Get()->GetUnit()->entity_id, CrcStringConst("soldier_a"));  // the slot-2 soldier
  second->down = true;
  first->GetUnit()->SetPosition(Vector3{30, 0, 0});
  Frame(33);
  EXPECT_FALSE(yard.IsTrue());
  EXPECT_TRUE(scripts.GetTrigger(CrcStringConst("yard_gps")).IsTrue());
  yard.Get()->RemoveWatcher();
  yard = CTrigger();
  RemoveCores();
  ReturnToShell();
  Quit();
}

TEST_F(MissionSampleLevelTest, TheFireTeamBoxCountsTheLevelsOwnAITeamSoldiersAndIsDrawnOnRequest) {
  StartUp();
  EnterGame("outpost");
  CScriptManager& scripts = CScriptManager::Get();
  // The level's first fire team: the AI team's soldiers of the "Alpha"
  // group, in the slots the team gave them.
  CAISoldier* slot[5] = {};
  for (const char* name : {"soldier_a", "soldier_b", "soldier_c", "soldier_d"}) {
    CCore* core = CSpawnManager::Get().FindCore(CrcString(0, name));
    ASSERT_NE(core, nullptr) << name;
    auto* soldier = static_cast<CAISoldier*>(core->GetAISoldier());
    ASSERT_NE(soldier, nullptr) << name;
    ASSERT_NE(soldier->GetTeam(), nullptr) << name;
    ASSERT_TRUE(soldier->fire_team_slot >= 1 && soldier->fire_team_slot <= 4) << name;
    slot[soldier->fire_team_slot] = soldier;
  }
  auto* leading = static_cast<CHuman*>(slot[2]->GetUnit());
  auto* fourth = static_cast<CHuman*>(slot[4]->GetUnit());
  CTrigger yard = scripts.GetTrigger(kYard);
  ASSERT_EQ(yard.Get()->GetType(), CBoxTrigger::kTypeHash);
  yard.Get()->AddWatcher();
  Steps();
  EXPECT_FALSE(yard.IsTrue());                      // they start outside the yard
  fourth->SetPositionAndHeading(Vector3{4, 0, 2});  // slot 4 is not one of the pair
  Steps();
  EXPECT_FALSE(yard.IsTrue());
  leading->SetPositionAndHeading(Vector3{5, 0, 3});
  Steps();
  EXPECT_TRUE(yard.IsTrue());
  ASSERT_EQ(yard.Get()->GetUnitList()->Count(), 1);
  EXPECT_EQ(yard.Get()->GetUnit()->GetAISoldier(), slot[2]);
  // The level's boxes in the drawn frames' debug drawing.
  const uint32_t drawn = scripts.debug_draws;
  ASSERT_TRUE(ExecuteConsoleCommand("Script.DrawBoxes 1"));
  Steps();
  EXPECT_GE(scripts.debug_draws, drawn + scripts.Triggers().size());
  ASSERT_TRUE(ExecuteConsoleCommand("Script.DrawBoxes 0"));
  yard.Get()->RemoveWatcher();
  yard = CTrigger();
  ReturnToShell();
  Quit();
}

TEST_F(MissionSampleLevelTest, TheFireTeamBoxReachesASoldierByHisCollisionRadius) {
  StartUp();
  EnterGame("outpost");
  CCore* core = nullptr;
  CAISoldier* leading = nullptr;
  for (const char* name : {"soldier_a", "soldier_b", "soldier_c", "soldier_d"}) {
    CCore* candidate = CSpawnManager::Get().FindCore(CrcString(0, name));
    ASSERT_NE(candidate, nullptr) << name;
    auto* soldier = static_cast<CAISoldier*>(candidate->GetAISoldier());
    ASSERT_NE(soldier, nullptr) << name;
    if (soldier->fire_team_slot == 2) {
      core = candidate;
      leading = soldier;
    }
  }
  ASSERT_NE(leading, nullptr);
  auto* character = static_cast<CHuman*>(leading->GetUnit());
  ASSERT_NE(character->Mover(), nullptr);
  EXPECT_FLOAT_EQ(character->GetCollisionRadius(), 0.3f);
  CTrigger yard = CScriptManager::Get().GetTrigger(kYard);
  yard.Get()->AddWatcher();
  // The yard's box ends at x = 7. The soldier's tracked point (by which the
  // box finds him) sits a little off his feet; his feet are put so that the
  // point lies the given distance beyond the edge.
  auto place_beyond_edge = [&](float beyond) {
    character->SetPositionAndHeading(Vector3{7.0f + beyond, 0.0f, 2.0f});
    Steps();
    const float off = leading->GetPosition().x - character->Position().x;
    character->SetPositionAndHeading(Vector3{7.0f + beyond - off, 0.0f, 2.0f});
    Steps();
    return leading->GetPosition().x - 7.0f;
  };
  const float near = place_beyond_edge(0.2f);
  EXPECT_NEAR(near, 0.2f, 0.02f);
  EXPECT_TRUE(yard.IsTrue()) << "0.2 m outside the edge, within his 0.3 m";
  ASSERT_EQ(yard.Get()->GetUnitList()->Count(), 1);
  EXPECT_EQ(yard.Get()->GetUnit(), core);
  const float far = place_beyond_edge(0.4f);
  EXPECT_NEAR(far, 0.4f, 0.02f);
  EXPECT_FALSE(yard.IsTrue()) << "0.4 m outside the edge";
  yard.Get()->RemoveWatcher();
  yard = CTrigger();
  ReturnToShell();
  Quit();
}

TEST_F(MissionSampleLevelTest, ASnapshotRebindsBoxesAndKeepsTimers) {
  StartUp();
  EnterGame("outpost");
  // The snapshot is read into a level that made its start units again: they
  // count as the level's own objects in both levels.
  CSerializable::MarkAllObjects();
  CScriptManager& scripts = CScriptManager::Get();
  {
    CTrigger timer = scripts.GetTrigger(kTimer);
    CTrigger yard = scripts.GetTrigger(kYard);
    timer.Get()->AddWatcher();
    for (int i = 0; i < 10; ++i) Frame(33);
    timer.Get()->RemoveWatcher();
  }
  // The caches held only by their records go at the next step; keep them by
  // saving at once.
  const CLevelTriggerRecord* timer_record = scripts.FindLevelTriggerRecord(kTimer);
  const CLevelTriggerRecord* yard_record = scripts.FindLevelTriggerRecord(kYard);
  ASSERT_NE(timer_record->cached, nullptr);
  ASSERT_NE(yard_record->cached, nullptr);
  const float elapsed = static_cast<CTimerTrigger*>(timer_record->cached)->Elapsed();
  EXPECT_GT(elapsed, 0.0f);
  const uint32_t checksum = scripts.ComputeSyncChecksum();
  std::vector<uint8_t> bytes;
  {
    CBitBuffer saved(CGameSetup::kSnapshotBytes);
    ASSERT_TRUE(SaveWorldSnapshot(saved, CClassTable::Get()));
    bytes.assign(saved.Data(), saved.Data() + saved.GetPosition() / 8);
  }
  ReturnToShell();
  EXPECT_TRUE(scripts.Triggers().empty());

  EnterGame("outpost");
  CSerializable::MarkAllObjects();
  CBitBuffer saved(bytes.data(), bytes.size(), false);
  ASSERT_TRUE(LoadWorldSnapshot(saved, CClassTable::Get()));
  EXPECT_EQ(scripts.ComputeSyncChecksum(), checksum);
  const CLevelTriggerRecord* timer_loaded = scripts.FindLevelTriggerRecord(kTimer);
  const CLevelTriggerRecord* yard_loaded = scripts.FindLevelTriggerRecord(kYard);
  ASSERT_NE(timer_loaded->cached, nullptr);
  ASSERT_NE(yard_loaded->cached, nullptr);
  EXPECT_FLOAT_EQ(static_cast<CTimerTrigger*>(timer_loaded->cached)->Elapsed(), elapsed);
  auto* box = static_cast<CBoxTrigger*>(yard_loaded->cached);
  EXPECT_TRUE(box->IsBound());
  EXPECT_EQ(box->BoxName(), kYard);
  EXPECT_EQ(box->Record(), yard_loaded);
  Quit();
}

}  // namespace
