// The trigger-making kinds on the sample level "outpost": a recorded grenade
// order (game message kind 8) for soldier_a's slot writes the AI trigger
// true at the next update and holds it for 30 evaluations although nobody
// throws; the selected-unit keyword follows the controlled unit, writing
// true once and false once; the radar's multi trigger waits its true delay;
// the no-ammo trigger is never true under the matching unlimited cheat.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "app/level/level_start.h"
#include "app/level/sample_level_log_test.h"
#include "core/text/crc_string.h"
#include "hud/hud_controller.h"
#include "hud/hud_state_machine.h"
#include "net/game_messages.h"
#include "rules/faction_team_names.h"
#include "script/actions/ai_order_trigger.h"
#include "script/npc/group_manager.h"
#include "script/actions/trigger_making_behaviours.h"
#include "script/manual_trigger.h"
#include "world/ammo_pool.h"
#include "script/recorded_orders.h"
#include "script/script_manager.h"
#include "script/script_test_support.h"
#include "script/actions/behaviour_lookups.h"
#include "script/unsafe_grenade_trigger.h"
#include "world/world_services.h"
#include "world/core.h"

namespace {

class TriggerMakingSampleLevelTest : public SampleLevelLogTest {
 protected:
  void SetUp() override {
    SampleLevelLogTest::SetUp();
    StartUp();
    EnterGame("outpost");
    for (int i = 0; i < 6; ++i) Frame(33);
    AddTestManualTrigger("tAIWatch");
  }
  // Log lines end with the written trigger's hash: the level's own records
  // write theirs too.
  static std::string ToWatch() {
    char text[16];
    std::snprintf(text, sizeof text, "(0x%08X)", CrcStringConst("tAIWatch"));
    return text;
  }
  static int Value() {
    bool value = false;
    if (!CManualTrigger::GetValueByName(CrcStringConst("tAIWatch"), value)) return -1;
    return value ? 1 : 0;
  }
  static CCreateAITrigger* Make(const char* name, const char* action, const char* character) {
    const std::vector<std::string> params = {"ManualTrigger = tAIWatch", std::string("AIAction = ") + action,
                                             std::string("Character = ") + character};
    auto* trigger = LoadTestBehaviourRecord<CCreateAITrigger>("[CCreateAITriggerDescriptor]", name, params);
    if (trigger != nullptr) trigger->Activate(true);
    return trigger;
  }
  // The value of the trigger after each of `frames` frames.
  std::vector<int> Watch(int frames) {
    std::vector<int> values;
    for (int i = 0; i < frames; ++i) {
      Frame(33);
      values.push_back(Value());
    }
    return values;
  }
  static int CountOf(const std::vector<int>& values, int wanted) {
    int n = 0;
    for (int v : values) n += v == wanted;
    return n;
  }
};

TEST_F(TriggerMakingSampleLevelTest, AGrenadeOrderForTheUnitHoldsTheTriggerThirtyEvaluations) {
  CCore* core = CSpawnManager::Get().FindCore(CrcStringConst("soldier_a"));
  CAISoldier* soldier = AISoldierOfCore(core);
  ASSERT_NE(soldier, nullptr);
  CAITeam* team = soldier->GetTeam();
  ASSERT_NE(team, nullptr);
  CCreateAITrigger* trigger = Make("grenade_watch", "Grenade", "soldier_a");
  ASSERT_NE(trigger, nullptr);
  // Nobody throws: the false detector writes false at the update after the
  // activation, and nothing else is written.
  const std::vector<int> before = Watch(10);
  EXPECT_EQ(before.back(), 0) << LogText();
  ASSERT_TRUE(CRecordedOrders::Get().Enabled());

  // A kind-8 order as the game message carries it: the team's name at byte
  // 1, the thrower's slot at byte 5.
  struct Case {
    const char* what;
    int32_t slot_offset;
    int held;
  };
  const Case cases[] = {
      {"the unit's own slot", 0, CCreateAITrigger::kLatchEvaluations},
      {"another slot of the team", 1, 0},
  };
  for (const Case& c : cases) {
    uint8_t message[16] = {8};
    const uint32_t name = team->GetNameHash();
    const int32_t slot = soldier->GetTeamSlot() + c.slot_offset;
    for (int b = 0; b < 4; ++b) {
      message[1 + b] = static_cast<uint8_t>(name >> (8 * b));
      message[5 + b] = static_cast<uint8_t>(static_cast<uint32_t>(slot) >> (8 * b));
    }
    RecordOrderMessage(message, sizeof message);
    const std::vector<int> after = Watch(45);
    if (c.held > 0) {
      // True at the first update, for 30 evaluations on end, then false.
      EXPECT_EQ(after.front(), 1) << c.what;
      EXPECT_EQ(CountOf(after, 1), c.held) << c.what;
      EXPECT_EQ(after.back(), 0) << c.what;
    } else {
      EXPECT_EQ(CountOf(after, 1), 0) << c.what;
    }
    EXPECT_TRUE(CRecordedOrders::Get().Records().empty()) << c.what;
  }
  EXPECT_EQ(LoggedAll({"AI trigger 0x", "writes true to", ToWatch()}), 1u) << LogText();

  // The player's own order through the game message sender: recorded when
  // the turn applies it, and the trigger turns true once and back to false.
  const Vector3 at = soldier->GetPosition();
  SendGameMessage8(team->GetNameHash(), static_cast<uint32_t>(soldier->GetTeamSlot()), at, Vector3{0, 0, 0},
                   Vector3{at.x, at.y, at.z + 8.0f}, true, 0, 0);
  const std::vector<int> sent = Watch(90);
  int rises = 0;
  for (size_t i = 1; i < sent.size(); ++i) rises += sent[i] == 1 && sent[i - 1] == 0;
  EXPECT_EQ(rises, 1) << LogText();
  EXPECT_GE(CountOf(sent, 1), 20);
  EXPECT_EQ(sent.back(), 0);
  EXPECT_EQ(LoggedAll({"AI trigger 0x", "writes true to", ToWatch()}), 2u) << LogText();
}

TEST_F(TriggerMakingSampleLevelTest, TheSelectedKeywordWritesTrueOnceAndFalseOnce) {
  CCore* watched = CSpawnManager::Get().FindCore(CrcStringConst("soldier_a"));
  CCore* other = CSpawnManager::Get().FindCore(CrcStringConst("soldier_b"));
  ASSERT_TRUE(watched != nullptr && other != nullptr);
  CHUDController& hud = CHUDController::Get();
  hud.SetControlledUnit(other, 0, false, false, true);
  // The selected-unit keyword is known by its hash alone.
  ASSERT_NE(Make("selected_watch", "IsSelected", "soldier_a"), nullptr);
  Watch(4);
  EXPECT_EQ(Value(), 0);
  hud.SetControlledUnit(watched, 0, false, false, true);
  const std::vector<int> selected = Watch(6);
  hud.SetControlledUnit(other, 0, false, false, true);
  const std::vector<int> deselected = Watch(6);
  EXPECT_EQ(selected.back(), 1);
  EXPECT_EQ(deselected.back(), 0);
  EXPECT_EQ(LoggedAll({"AI trigger 0x", "writes true to", ToWatch()}), 1u) << LogText();
  EXPECT_EQ(LoggedAll({"AI trigger 0x", "writes false to", ToWatch()}), 2u) << LogText();
}

TEST_F(TriggerMakingSampleLevelTest, TheRadarMultiTriggerIsWrittenTrueOnlyAfterTwoSecondsOpen) {
  CHUDStateMachine& machine = CHUDStateMachine::Get();
  CHUDState* kept = machine.Current();
  ASSERT_NE(kept, nullptr);
  ASSERT_NE(kept, &machine.team_radar);
  auto* trigger = LoadTestBehaviourRecord<CCreateMultiTrigger>(
      "[CCreateMultiTriggerDescriptor]", "radar_watch",
      {"ManualTrigger = tAIWatch", "HUDState = TeamRadar", "TrueDelay = 2.0", "FalseDelay = 0.0"});
  ASSERT_NE(trigger, nullptr);
  trigger->Activate(true);
  // Closed: false at the first update.
  Watch(3);
  EXPECT_EQ(Value(), 0);
  EXPECT_EQ(LoggedAll({"multi trigger 0x", "writes false to", ToWatch()}), 1u) << LogText();
  // Open for 1.5 s and closed again: nothing written.
  machine.SetState(&machine.team_radar, true);
  ASSERT_EQ(machine.Current(), &machine.team_radar);
  EXPECT_EQ(CountOf(Watch(45), 1), 0);
  machine.SetState(kept, true);
  EXPECT_EQ(CountOf(Watch(3), 1), 0);
  EXPECT_EQ(LoggedAll({"multi trigger 0x", "writes true to", ToWatch()}), 0u) << LogText();
  // Kept open: true at the first update more than 2.0 s after it opened.
  machine.SetState(&machine.team_radar, true);
  const std::vector<int> open = Watch(90);
  int first_true = -1;
  for (size_t i = 0; i < open.size() && first_true < 0; ++i)
    if (open[i] == 1) first_true = static_cast<int>(i);
  EXPECT_GE(first_true, 2000 / 33 - 1) << "frame " << first_true;
  EXPECT_LE(first_true, 2000 / 33 + 3) << "frame " << first_true;
  EXPECT_EQ(open.back(), 1);
  EXPECT_EQ(LoggedAll({"multi trigger 0x", "writes true to", ToWatch()}), 1u) << LogText();
  machine.SetState(kept, true);
}

TEST_F(TriggerMakingSampleLevelTest, TheNoAmmoTriggerIsNeverTrueUnderTheMatchingUnlimitedCheat) {
  CAISoldier* soldier = AISoldierOfCore(CSpawnManager::Get().FindCore(CrcStringConst("bravo_1")));
  ASSERT_NE(soldier, nullptr);
  ASSERT_NE(soldier->GetTeam(), nullptr);
  CAmmoPool* pool = soldier->GetTeam()->GetAmmoPool();
  ASSERT_NE(pool, nullptr);
  const CAmmoPool kept = *pool;
  struct Case {
    const char* ammo;
    int kind;
    int32_t current;
    bool unlimited_ammo;
    bool unlimited_grenades;
    int written;
  };
  const Case cases[] = {
      {"M4", 0, 0, false, false, 1},
      {"M4", 0, 0, true, false, 0},
      {"M4", 0, 0, false, true, 1},
      {"M4", 0, 30, false, false, 0},
      {"FragGrenade", 4, 0, false, false, 1},
      {"FragGrenade", 4, 0, true, false, 1},
      {"FragGrenade", 4, 0, false, true, 0},
      {"SmokeGrenade", 5, 0, false, true, 0},
  };
  int index = 0;
  for (const Case& c : cases) {
    const std::string what = std::string(c.ammo) + " at " + std::to_string(c.current) +
                             (c.unlimited_ammo ? ", unlimited ammunition" : "") +
                             (c.unlimited_grenades ? ", unlimited grenades" : "");
    pool->allotted[c.kind] = 50;
    pool->current[c.kind] = c.current;
    SetUnlimitedAmmo(c.unlimited_ammo);
    SetUnlimitedGrenades(c.unlimited_grenades);
    const std::string name = "dry_" + std::to_string(index++);
    auto* trigger = LoadTestBehaviourRecord<CCreateNoAmmoTrigger>(
        "[CCreateNoAmmoTriggerDescriptor]", name.c_str(),
        {"ManualTrigger = tAIWatch", "Target = bravo_1", std::string("AmmoType = ") + c.ammo});
    ASSERT_NE(trigger, nullptr) << what;
    trigger->Activate(true);
    Watch(2);
    pool->current[c.kind] = c.current;
    Watch(1);
    EXPECT_EQ(Value(), c.written) << what;
    CScriptManager::Get().CancelEntriesFor(trigger);
  }
  SetUnlimitedAmmo(false);
  SetUnlimitedGrenades(false);
  *pool = kept;
}

// The will-be-replaced rule over the watched group: a downed soldier is
// replaced while the group counts at most two downed members (with the
// replacements it already had), never past three, and at three only when no
// downed soldier is ahead of him in the replacement order.
TEST_F(TriggerMakingSampleLevelTest, TheReplacementRuleCountsTheWatchedGroupsDownedAndTheirReplacements) {
  const char* const names[] = {"soldier_a", "soldier_b", "soldier_c", "soldier_d", "soldier_e"};
  CCore* cores[5] = {};
  CAISoldier* soldiers[5] = {};
  CGroupManager::Group& group = CGroupManager::Get().GetOrCreateGroup(CrcStringConst("tReplaceWatch"));
  for (int i = 0; i < 5; ++i) {
    cores[i] = CSpawnManager::Get().FindCore(CrcString(0, names[i]));
    soldiers[i] = AISoldierOfCore(cores[i]);
    ASSERT_NE(soldiers[i], nullptr) << names[i];
    cores[i]->replacement_order = 0;
    cores[i]->replacement_count = 0;
    group.AddUnit(cores[i]);
  }
  auto* status = LoadTestBehaviourRecord<CCreateStatusTrigger>(
      "[CCreateStatusTriggerDescriptor]", "replace_watch",
      {"ManualTrigger = tAIWatch", "crcSoldier = soldier_a", "bWillBeReplaced = 1", "Watch = tReplaceWatch"});
  ASSERT_NE(status, nullptr);
  status->Activate(true);
  struct Case {
    const char* what;
    int down;          // soldiers a, b, … downed so far
    int32_t c_order;   // soldier_c's place in the replacement order (a's is 0)
    int32_t e_count;   // replacements soldier_e's place already had
    int written;
  };
  const Case cases[] = {
      {"the subject alone up", 0, 0, 0, 1},
      {"two down", 2, 0, 0, 1},
      {"two down, one replaced already", 2, 0, 1, 1},
      {"three down, none ahead of the subject", 3, 0, 0, 1},
      {"three down, soldier_c ahead of the subject", 3, -1, 0, 0},
      {"three down and one replaced already", 3, 0, 1, 0},
      {"four down", 4, 0, 0, 0},
  };
  int downed = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (; downed < c.down; ++downed) soldiers[downed]->SetHealthState(2, nullptr, false, 7);
    ASSERT_EQ(soldiers[0]->IsIncapacitated(), c.down > 0);
    cores[2]->replacement_order = c.c_order;
    cores[4]->replacement_count = c.e_count;
    Watch(2);
    EXPECT_EQ(Value(), c.written);
    EXPECT_EQ(status->Evaluate(), c.written == 1);
  }
  CScriptManager::Get().CancelEntriesFor(status);
}

}  // namespace
