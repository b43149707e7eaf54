// The unit scripts in the program's own run of the sample level "outpost":
// the team command's soldiers get their scripts on their cores, bound to
// their AI soldiers and found by script id; the level's guard-post record
// creates a test-linked behaviour that arms on its trigger list; the aid
// countdown runs at game time; bindings and control modes survive a save of
// the scripts; nothing is left after the change of state.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ai/ai_team.h"
#include "foundation/class_table.h"
#include "app/game_setup.h"
#include "app/world_snapshot.h"
#include "world/ammo_pool.h"
#include "world/weapon.h"
#include "ai/ai_actor.h"
#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "app/level/sample_level_log_test.h"
#include "audio/audio_services.h"
#include "core/debug/console.h"
#include "core/debug/log.h"
#include "core/serial/bit_buffer.h"
#include "rules/side_relations.h"
#include "script/npc/behaviour/behavior.h"
#include "script/npc/entity_script.h"
#include "script/npc/human_script.h"
#include "script/script_manager.h"
#include "script/script_records.h"
#include "script/script_utilities.h"
#include "world/core.h"
#include "world/world_services.h"
#include "world/game_object.h"

namespace {

// The sample level's "[CGuardPostDescriptor]" kind, linked only into the
// tests: a behaviour that counts its activations.
class GuardPostBehavior : public CBehavior {
 public:
  GuardPostBehavior() { Made().push_back(this); }
  ~GuardPostBehavior() override { std::erase(Made(), this); }
  bool OnActivate() override {
    ++activations;
    return true;
  }
  int activations = 0;
  static std::vector<GuardPostBehavior*>& Made() {
    static std::vector<GuardPostBehavior*> made;
    return made;
  }
};

}  // namespace

REGISTER_SCRIPT_DESCRIPTOR(GuardPostBehavior, "[CGuardPostDescriptor]")

namespace {

class UnitScriptsSampleLevelTest : public SampleLevelLogTest {
 protected:
  static std::vector<CEntityScript*> UnitScripts() {
    std::vector<CEntityScript*> found;
    for (CScript* script : CScriptManager::Get().Scripts())
      if (auto* unit = dynamic_cast<CEntityScript*>(script)) found.push_back(unit);
    return found;
  }
};

TEST_F(UnitScriptsSampleLevelTest,
       TheTeamCommandsSoldiersCarryScriptsThatRunTheirCountdownAndGoWithTheLevel) {
  StartUp();
  EnterGame("outpost");
  // The level's start units carry scripts of their own, each in the log;
  // the team command's soldiers add theirs.
  const std::vector<CEntityScript*> start_units = UnitScripts();
  EXPECT_TRUE(Logged("unit script CNPCScript (type CNPCScript) name 02FF437A: id")) << LogText();
  ASSERT_TRUE(ExecuteConsoleCommand("AI.Team Alpha 3 Allies"));
  ASSERT_TRUE(ExecuteConsoleCommand("AI.Team Raiders 2 Axis CNPCScript"));
  std::vector<CEntityScript*> units;
  for (CEntityScript* script : UnitScripts())
    if (std::find(start_units.begin(), start_units.end(), script) == start_units.end()) units.push_back(script);
  ASSERT_EQ(units.size(), 5u);
  std::vector<int32_t> ids;
  for (CEntityScript* script : units) {
    CAIActor* soldier = script->GetActor();
    ASSERT_NE(soldier, nullptr);
    ASSERT_NE(soldier->AsSoldier(), nullptr);
    const CCore* core = FindCoreOfActor(soldier);
    ASSERT_NE(core, nullptr);
    EXPECT_EQ(core->script, script);
    EXPECT_EQ(SendUnitQueryEvent(script->ScriptId()), script);
    EXPECT_EQ(SendScriptUnitQueryEvent(soldier), script->ScriptId());
    ids.push_back(script->ScriptId());
  }
  EXPECT_STREQ(units[0]->GetClassName(), "CEntityScript");
  EXPECT_STREQ(units[4]->GetClassName(), "CNPCScript");
  EXPECT_TRUE(Logged("unit script CEntityScript"));
  // Made during play, they are enabled at once.
  Frame(33);
  for (CEntityScript* script : units) EXPECT_TRUE(script->IsEnabled());
  ASSERT_TRUE(ExecuteConsoleCommand("Script.Units"));
  EXPECT_TRUE(Logged(std::to_string(start_units.size() + 5) + " unit scripts"));
  EXPECT_TRUE(Logged("CNPCScript name"));

  // The guard post of the level's records arms on the alarm and activates a
  // second after it is raised.
  ASSERT_EQ(GuardPostBehavior::Made().size(), 1u);
  GuardPostBehavior* post = GuardPostBehavior::Made()[0];
  EXPECT_EQ(post->NameHash(), CrcStringConst("outpost_guard_post"));
  EXPECT_TRUE(post->UsesTrigger());
  EXPECT_EQ(post->TriggerNames().Count(), 1);
  for (int i = 0; i < 40; ++i) Frame(33);
  EXPECT_EQ(post->activations, 0);
  ASSERT_TRUE(ExecuteConsoleCommand("Trigger.Set outpost_alarm"));
  for (int i = 0; i < 20; ++i) Frame(33);
  EXPECT_EQ(post->activations, 0);  // the delay is one second
  for (int i = 0; i < 30; ++i) Frame(33);
  EXPECT_EQ(post->activations, 1);
  EXPECT_TRUE(post->IsActivated());

  // The aid countdown from the console, with short bounds: its reminders and
  // its end show in the log at game time.
  CombatTuning& tuning = CSideRelations::Get().rules;
  tuning.securetimerlow_easy = tuning.securetimerhigh_easy = 2.0f;
  tuning.securetimerlow_hard = tuning.securetimerhigh_hard = 2.0f;
  const std::string aid = "Script.Aid " + std::to_string(ids[1]);
  ASSERT_TRUE(ExecuteConsoleCommand(aid.c_str()));
  EXPECT_TRUE(Logged("aid countdown of 2.00 s"));
  for (int i = 0; i < 20; ++i) Frame(33);
  EXPECT_TRUE(Logged("first reminder"));
  EXPECT_FALSE(Logged("no aid in time"));
  for (int i = 0; i < 60; ++i) Frame(33);
  EXPECT_TRUE(Logged("third reminder"));
  EXPECT_TRUE(Logged("no aid in time"));

  // Bindings and control modes through the scripts' saved passes.
  const CCore* first_core = FindCoreOfActor(units[0]->GetActor());
  ASSERT_NE(first_core, nullptr);
  ASSERT_TRUE(units[0]->SetControlMode(0));
  ASSERT_TRUE(units[4]->SetControlMode(2));
  std::vector<uint8_t> bytes(256, 0);
  CBitBuffer out(bytes.data(), static_cast<uint32_t>(bytes.size()), false);
  for (int pass : {2, 4})
    for (CEntityScript* script : units) script->Serialize(out, pass);
  std::vector<CAIActor*> actors;
  for (CEntityScript* script : units) {
    actors.push_back(script->GetActor());
    script->ResetBinding();
  }
  CBitBuffer in(bytes.data(), static_cast<uint32_t>(bytes.size()), false);
  for (int pass : {3, 5})
    for (CEntityScript* script : units) script->Serialize(in, pass);
  EXPECT_FALSE(TakeScriptLoadFault());
  for (size_t i = 0; i < units.size(); ++i) EXPECT_EQ(units[i]->GetActor(), actors[i]);
  EXPECT_EQ(units[0]->GetControlMode(), 0);
  EXPECT_EQ(units[1]->GetControlMode(), 0);
  EXPECT_EQ(units[4]->GetControlMode(), 2);

  // The change of state: no script, and no listener answers any more.
  ReturnToShell();
  EXPECT_TRUE(CScriptManager::Get().Scripts().empty());
  EXPECT_TRUE(CSpawnManager::Get().cores.empty());
  EXPECT_TRUE(GuardPostBehavior::Made().empty());
  for (int32_t id : ids) EXPECT_EQ(SendUnitQueryEvent(id), nullptr);
  Quit();
}

TEST_F(UnitScriptsSampleLevelTest, TheWorldSnapshotKeepsEachUnitScriptsBindingAndControlMode) {
  StartUp();
  EnterGame("outpost");
  Frame(33);
  // The opposing soldier "enemy_1" of the level's records, handed to
  // something else than its own AI.
  CEntityScript* guard = nullptr;
  for (CEntityScript* script : UnitScripts())
    if (script->NameHash() == CrcStringConst("enemy_1")) guard = script;
  ASSERT_NE(guard, nullptr);
  ASSERT_NE(guard->GetActor(), nullptr);
  ASSERT_TRUE(guard->SetControlMode(2));
  const int32_t id = guard->ScriptId();
  const uint32_t actor_id = CSerializable::GetId(guard->GetActor());
  std::vector<uint8_t> bytes;
  {
    CBitBuffer saved(CGameSetup::kSnapshotBytes);
    ASSERT_TRUE(SaveWorldSnapshot(saved, CClassTable::Get()));
    bytes.assign(saved.Data(), saved.Data() + saved.GetPosition() / 8);
  }
  ReturnToShell();
  EXPECT_EQ(SendUnitQueryEvent(id), nullptr);

  // A fresh start of the level, in its own AI's hands, then the snapshot.
  EnterGame("outpost");
  CEntityScript* fresh = nullptr;
  for (CEntityScript* script : UnitScripts())
    if (script->NameHash() == CrcStringConst("enemy_1")) fresh = script;
  ASSERT_NE(fresh, nullptr);
  EXPECT_NE(fresh->GetControlMode(), 2);
  CBitBuffer saved(bytes.data(), bytes.size(), false);
  ASSERT_TRUE(LoadWorldSnapshot(saved, CClassTable::Get()));
  // The loaded script answers the saved id; the fresh level's script of
  // the unit is gone.
  CEntityScript* loaded = SendUnitQueryEvent(id);
  ASSERT_NE(loaded, nullptr);
  EXPECT_TRUE(Logged("of the fresh level goes: its unit's loaded script takes its id " + std::to_string(id)));
  size_t guards = 0;
  for (CEntityScript* script : UnitScripts()) guards += script->NameHash() == CrcStringConst("enemy_1");
  EXPECT_EQ(guards, 1u);
  EXPECT_EQ(FindScriptIdByName(CrcStringConst("enemy_1")), id);
  EXPECT_EQ(loaded->NameHash(), CrcStringConst("enemy_1"));
  EXPECT_EQ(loaded->GetControlMode(), 2);
  ASSERT_NE(loaded->GetActor(), nullptr);
  EXPECT_EQ(CSerializable::GetId(loaded->GetActor()), actor_id);
  const CCore* core = FindCoreOfActor(loaded->GetActor());
  ASSERT_NE(core, nullptr);
  EXPECT_EQ(core->script, loaded);
  EXPECT_EQ(SendScriptUnitQueryEvent(loaded->GetActor()), id);
  Frame(33);
  ReturnToShell();
  EXPECT_TRUE(CScriptManager::Get().Scripts().empty());
  EXPECT_EQ(SendUnitQueryEvent(id), nullptr);
  Quit();
}

TEST_F(UnitScriptsSampleLevelTest, TheTeamCommandsSoldiersTakeCharacterCommandsByScriptId) {
  StartUp();
  EnterGame("outpost");
  const std::vector<CEntityScript*> start_units = UnitScripts();
  ASSERT_TRUE(ExecuteConsoleCommand("AI.Team Charlie 2 Allies"));
  std::vector<CHumanScript*> units;
  for (CEntityScript* script : UnitScripts())
    if (std::find(start_units.begin(), start_units.end(), script) == start_units.end())
      units.push_back(dynamic_cast<CHumanScript*>(script));
  ASSERT_EQ(units.size(), 2u);
  ASSERT_NE(units[0], nullptr);
  Frame(33);
  const int32_t id = units[0]->ScriptId();
  auto* soldier = static_cast<CAISoldier*>(units[0]->GetActor());
  ASSERT_NE(soldier, nullptr);
  ASSERT_NE(soldier->GetTeam(), nullptr);
  // A unit's script id through its core and the script's own answer.
  const CCore* core = FindCoreOfActor(soldier);
  EXPECT_EQ(ScriptUnitScriptId(core), id);
  EXPECT_EQ(ScriptQueryUnitScriptId(core), id);
  // Actor words by script id.
  CHumanScript::SetSideMaskById(id, 0x6u);
  EXPECT_EQ(soldier->threat_list.hostile_mask, 0x6u);
  CHumanScript::SetActorFlag17ById(id, false);
  EXPECT_EQ(soldier->flag_a & (1u << 17), 0u);
  CHumanScript::SetActorFlag17ById(id, true);
  EXPECT_NE(soldier->flag_a & (1u << 17), 0u);
  CHumanScript::SetActorValueById(id, 0.75f);
  EXPECT_EQ(CHumanScript::GetActorValueById(id), 0.75f);
  // The team's actions are finished; the AI manager hears of it.
  const size_t cancelled = Logged("AI manager took an actions-cancelled notice");
  units[0]->FinishTeamActions();
  Frame(33);
  EXPECT_GT(Logged("AI manager took an actions-cancelled notice"), cancelled);
  // A line goes to the voice-over manager at game time (the soldiers stop
  // sensing, so that no threat call-out joins it).
  for (CGameObject* unit : CAIManager::Get().SoldierUnitArray()) {
    CAIActor* actor = unit != nullptr ? unit->GetAIActor() : nullptr;
    if (actor == nullptr) continue;
    actor->threat_list.Entries().Clear();
    actor->threat_list.sensing_flags &= ~uint32_t{kSensePeople | kSenseVehicles};
  }
  Frame(33);
  CVOManager& vo = CVOManager::Get();
  // The soldiers' own reports of their rounds stay out of the count.
  for (CGameObject* unit : CAIManager::Get().SoldierUnitArray()) {
    CAISoldier* soldier = GetUnitAISoldier(unit);
    CWeapon* weapon = soldier != nullptr ? soldier->GetCurrentWeapon() : nullptr;
    CAITeam* team = soldier != nullptr ? soldier->GetTeam() : nullptr;
    for (CAmmoPool* pool : {team != nullptr ? team->GetAmmoPool() : nullptr,
                            weapon != nullptr ? weapon->ammoPool : nullptr})
      if (pool != nullptr)
        for (int kind = 0; kind < 4; ++kind) pool->Add(kind, 300);
    if (soldier != nullptr) soldier->cover_state = 1;
  }
  const uint32_t heard = vo.events_heard;
  CHumanScript::SayLineById(id, Vector3{1, 0, 2}, "hold_position");
  EXPECT_TRUE(Logged("says line \"hold_position\" within 10.0"));
  Frame(33);
  Frame(33);
  // The soldiers talk on their own in the same frames (their reports of
  // cover and rounds): the line is among what the manager heard.
  EXPECT_GE(vo.events_heard, heard + 1);
  // The health state through the AI soldier.
  units[1]->SetHealthState(4);
  EXPECT_TRUE(CHumanScript::IsDeadById(units[1]->ScriptId()));
  ReturnToShell();
  Quit();
}

}  // namespace
