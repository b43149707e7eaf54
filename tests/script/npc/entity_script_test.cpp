// The entity and human scripts: the query by script id, the control mode,
// the enabled state mirrored into the character, the saved binding and the
// lifetime the unit's owner gives the script.
#include <gtest/gtest.h>

#include "ai/actions/ai_action_manager.h"
#include "ai/ai_soldier.h"
#include "characters/soldier.h"
#include "core/messages/message_dispatcher.h"
#include "core/serial/bit_buffer.h"
#include "foundation/class_table.h"
#include "script/npc/group_member_script.h"
#include "script/npc/human_script.h"
#include "script/npc/soldier_script.h"
#include "script/npc/unit_script_test_support.h"
#include "script/script_records.h"

namespace {

// A human script that records its hooks.
class HookedScript : public CSoldierScript {
 public:
  // None of these overrides calls its base, so a test sees only that a hook was reached and with
  // which argument; the inherited effect of the hook does not happen.
  void OnAISuspended() override { ++suspended; }
  void OnAIResumed() override { ++resumed; }
  void Activate(bool on) override { activations.push_back(on); }
  void SetFacing(const Vector3& direction) override { facings.push_back(direction); }
  void SetPosition(const Vector3& point) override { positions.push_back(point); }
  void SetCharacterMoveState(int32_t state) override { move_states.push_back(state); }
  int suspended = 0;
  int resumed = 0;
  std::vector<bool> activations;
  std::vector<Vector3> facings;
  std::vector<Vector3> positions;
  std::vector<int32_t> move_states;
};

class EntityScriptTest : public UnitScriptTest {
 protected:
  // Makes a script bound to the given actor, or to none when it is null. It is not put into any
  // core: a test that needs the core to know it sets core->script itself.
  HookedScript* NewHooked(CAIActor* actor) {
    auto* script = new HookedScript();
    script->Init(CScriptCreationRecord{CrcStringConst("hooked"), actor, 1});
    hooked_.push_back(script);
    return script;
  }
  void TearDown() override {
    // The fixture is the owner of the scripts in hooked_, so it ends them here, before the base
    // fixture takes down its own state. A test must not release one of them itself.
    for (HookedScript* script : hooked_) script->ReleaseByOwner();
    hooked_.clear();
    UnitScriptTest::TearDown();
  }
  std::vector<HookedScript*> hooked_;
};

TEST_F(EntityScriptTest, AScriptWithoutAUnitAnswersTheFarPointAndEnablesWithoutACharacter) {
  // Made without a unit, so no core owns it: the test acts as the owner and has to end it with
  // ReleaseByOwner.
  auto* script =
      static_cast<CHumanScript*>(CreateScriptByType(CrcStringConst("SoldierScript"), 1, nullptr, 1));
  ASSERT_NE(script, nullptr);
  const Vector3 p = script->GetPosition();
  EXPECT_EQ(p.x, 1.0e6f);
  EXPECT_EQ(p.y, 0.0f);
  EXPECT_EQ(p.z, 1.0e6f);
  EXPECT_FALSE(script->IsEnabled());
  script->SetEnabled(true);
  EXPECT_TRUE(script->IsEnabled());
  script->ReleaseByOwner();

  HookedScript* hooked = NewHooked(nullptr);
  hooked->SetEnabled(true);
  hooked->SetEnabled(true);  // already enabled: nothing
  // One entry proves two things: the first call reaches Activate even without a character, and the
  // second call stops before it.
  EXPECT_EQ(hooked->activations, std::vector<bool>{true});
}

TEST_F(EntityScriptTest, TheControlModeFollowsItsTable) {
  // One row is one change of mode: the mode to start in, the mode asked for, the answer, the mode
  // held afterwards, and how often each hook ran during that change alone.
  struct Case {
    int32_t from;
    int32_t to;
    bool accepted;
    int32_t after;
    int suspended;
    int resumed;
  };
  const Case cases[] = {
      {2, 0, false, 2, 0, 0},  // mode 2 is never left for 0
      {1, 0, true, 0, 1, 0},   // suspends
      {0, 1, true, 1, 0, 1},   // resumes
      {1, 1, true, 1, 0, 0},   // the same mode: no hook
      {1, 2, true, 2, 1, 0},   // a behaviour drives
      {2, 1, true, 1, 0, 1},
  };
  CCore* core = AddUnit("rifleman", nullptr);
  for (const Case& c : cases) {
    HookedScript* script = NewHooked(core->ai_actor);
    core->script = script;
    // Each row gets a new script, which starts in mode 0, so a row that starts from 0 needs no
    // preparation.
    if (c.from != 0) {
      ASSERT_TRUE(script->SetControlMode(c.from));
    }
    // Reaching the starting mode runs hooks too. For the row 1 to 0, the step 0 to 1 has already
    // counted one resume; without this reset the row would see resumed 1 where it expects 0.
    script->suspended = script->resumed = 0;
    EXPECT_EQ(script->SetControlMode(c.to), c.accepted) << c.from << " -> " << c.to;
    EXPECT_EQ(script->GetControlMode(), c.after) << c.from << " -> " << c.to;
    EXPECT_EQ(script->suspended, c.suspended) << c.from << " -> " << c.to;
    EXPECT_EQ(script->resumed, c.resumed) << c.from << " -> " << c.to;
  }
  // The last script of the loop belongs to the fixture, which releases it in TearDown, so the core
  // must not go on pointing to it.
  core->script = nullptr;
  // Without an actor, and with a core that is not spawned: refused.
  HookedScript* alone = NewHooked(nullptr);
  EXPECT_FALSE(alone->SetControlMode(1));
  HookedScript* bound = NewHooked(core->ai_actor);
  // The actor is valid here, so the spawn state alone is what makes the call fail; the mode stays
  // at its starting 0.
  core->spawn_state = 1;
  EXPECT_FALSE(bound->SetControlMode(1));
  EXPECT_EQ(bound->GetControlMode(), 0);
}

TEST_F(EntityScriptTest, TheQueryFindsEntityScriptsOnlyAndTheActorsScriptId) {
  CCore* core = AddUnit("rifleman");
  CEntityScript* script = core->script;
  ASSERT_NE(script, nullptr);
  // The two queries are each other's inverse: script id to script, and actor to script id. Finding
  // nothing is null for the first and -1 for the second.
  EXPECT_EQ(SendUnitQueryEvent(script->ScriptId()), script);
  EXPECT_EQ(SendScriptUnitQueryEvent(core->ai_actor), script->ScriptId());
  EXPECT_EQ(script->GetActor(), core->ai_actor);
  EXPECT_EQ(SendUnitQueryEvent(-1), nullptr);
  EXPECT_EQ(SendUnitQueryEvent(9999), nullptr);
  CountingBehavior* behaviour = NewBehaviour<CountingBehavior>("not_a_unit");
  // The behaviour is a live script with a valid id, so the null from the unit query comes from its
  // kind and not from a failed lookup.
  EXPECT_EQ(CScript::FromId(behaviour->ScriptId()), behaviour);
  EXPECT_EQ(SendUnitQueryEvent(behaviour->ScriptId()), nullptr);
  // An actor whose core has no script, an actor without a core, no actor.
  CCore* bare = AddUnit("bare", nullptr);
  EXPECT_EQ(SendScriptUnitQueryEvent(bare->ai_actor), -1);
  auto* loose = static_cast<CAISoldier*>(CAISoldier::Create());
  EXPECT_EQ(SendScriptUnitQueryEvent(loose), -1);
  // This soldier was made by the test and not through AddUnit, so the test destroys it too.
  DestroyActor(loose);
  EXPECT_EQ(SendScriptUnitQueryEvent(nullptr), -1);
}

TEST_F(EntityScriptTest, ClassNamesAndIndicesOfTheUnitScripts) {
  CCore* soldier = AddUnit("soldier", "SoldierScript");
  CCore* npc = AddUnit("enemy", "CNPCScript");
  CCore* member = AddUnit("member", "CGroupMemberScript");
  // The soldier script answers with the base's class name, although its class index, 17, is its
  // own. Tell the kinds apart by index, not by this name.
  EXPECT_STREQ(soldier->script->GetClassName(), "CEntityScript");
  EXPECT_STREQ(npc->script->GetClassName(), "CNPCScript");
  EXPECT_STREQ(member->script->GetClassName(), "CGroupMemberScript");
  EXPECT_EQ(npc->script->GetClassIndex(), 15);
  EXPECT_EQ(member->script->GetClassIndex(), 16);
  EXPECT_EQ(soldier->script->GetClassIndex(), 17);
  EXPECT_EQ(member->script->GetControlMode(), 1);
  EXPECT_FALSE(soldier->script->IsNPCScript());
  EXPECT_TRUE(npc->script->IsNPCScript());
  // The class table creates them again from those indices.
  for (int index : {15, 16, 17}) {
    // The table hands back the general serializable type, so the cast checks that the index leads
    // to a unit script. Such a script already has its id but no owner yet.
    CSerializable* made = CClassTable::Get().Create(index);
    ASSERT_NE(made, nullptr) << index;
    auto* script = dynamic_cast<CEntityScript*>(made);
    ASSERT_NE(script, nullptr) << index;
    EXPECT_EQ(script->GetClassIndex(), index);
    EXPECT_GT(script->ScriptId(), 0);
    EXPECT_FALSE(script->HasOwner());
  }
}

TEST_F(EntityScriptTest, TheBaseAnswersOfTheUnitScriptKindsAndTheGroupMembersOwn) {
  CCore* soldier = AddUnit("soldier", "SoldierScript");
  CCore* member = AddUnit("member", "CGroupMemberScript");
  CEntityScript* plain = soldier->script;
  EXPECT_FALSE(plain->IsDespawned());
  EXPECT_FALSE(plain->IsSpawning());
  EXPECT_FALSE(plain->IsOfficer());
  EXPECT_EQ(plain->AsGroupMemberScript(), nullptr);
  EXPECT_EQ(plain->AsCivilianScript(), nullptr);
  EXPECT_EQ(plain->AsMedicScript(), nullptr);
  EXPECT_EQ(plain->GetAssignedPoints(), nullptr);
  // The base accepts the point and drops it: there is still no list of points afterwards.
  plain->SetAssignedPoint(Vector3{1, 2, 3});
  EXPECT_EQ(plain->GetAssignedPoints(), nullptr);
  // The group member answers for itself through the base.
  CEntityScript* as_base = member->script;
  CGroupMemberScript* own = as_base->AsGroupMemberScript();
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(static_cast<CEntityScript*>(own), as_base);
  EXPECT_FALSE(as_base->IsDespawned());
  // Marked through the derived pointer and read through the base one, so the base's plain "no"
  // must be overridden.
  own->MarkDespawned();
  EXPECT_TRUE(as_base->IsDespawned());
}

TEST_F(EntityScriptTest, AKindThatNoClassRegisteredGivesNoScript) {
  CCore* core = AddUnit("odd", "CNoSuchScript");
  EXPECT_EQ(core->script, nullptr);
}

TEST_F(EntityScriptTest, TheOwnersReleaseDestroysTheScriptAndItsListenerEvenWhileQueued) {
  CMessageDispatcher& dispatcher = CMessageDispatcher::Get();
  // The counts are compared with this starting value, because the dispatcher is shared and may
  // already hold other messages.
  const size_t queued_before = dispatcher.PendingCount();
  CCore* core = AddUnit("brief");
  const int32_t id = core->script->ScriptId();
  ASSERT_TRUE(core->script->QueryListenerQueued());
  EXPECT_GT(dispatcher.PendingCount(), queued_before);
  // Destroyed in the frame it was made: the queued registrations go too.
  core->ReleaseScript();
  EXPECT_EQ(core->script, nullptr);
  // The unit's AI soldier keeps its own health-change listener queued.
  const size_t soldier_listener = core->GetAISoldier() != nullptr ? 1 : 0;
  // An exact count: with an AI soldier one more than at the start, without one the same. A
  // registration left behind by the script would show as one too many.
  EXPECT_EQ(dispatcher.PendingCount(), queued_before + soldier_listener);
  EXPECT_EQ(SendUnitQueryEvent(id), nullptr);
  EXPECT_EQ(CScript::FromId(id), nullptr);

  // The level's end ends every owner: the script goes with it.
  CCore* later = AddUnit("later");
  const int32_t later_id = later->script->ScriptId();
  ASSERT_EQ(SendUnitQueryEvent(later_id), later->script);
  // Several references are held at this point, so the reset has to let go of more than the owner's
  // for the script list to be empty below.
  ASSERT_EQ(later->script->RefCount(), 3);
  const size_t queued = dispatcher.PendingCount();
  CScriptManager::Get().ResetLevelData();
  later->script = nullptr;  // the core ends with the level
  EXPECT_TRUE(CScriptManager::Get().Scripts().empty());
  // Only an upper bound: the reset may also drop messages queued by others, but it must not leave
  // more than before.
  EXPECT_LE(dispatcher.PendingCount(), queued);
}

TEST_F(EntityScriptTest, TheBindingIsSavedAndADamagedOneIsRefused) {
  CCore* core = AddUnit("saved", "CNPCScript");
  CEntityScript* script = core->script;
  ASSERT_TRUE(script->SetControlMode(2));
  uint8_t bytes[64] = {};
  CBitBuffer out(bytes, sizeof bytes, false);
  // Passes 2 and 4 write, 3 and 5 read back what they wrote. All share one buffer without markers
  // between them, so the reading order must match the writing order.
  for (int pass : {2, 4}) script->Serialize(out, pass);
  script->ResetBinding();
  EXPECT_EQ(script->GetActor(), nullptr);
  CBitBuffer in(bytes, sizeof bytes, false);
  for (int pass : {3, 5}) script->Serialize(in, pass);
  EXPECT_FALSE(TakeScriptLoadFault());
  EXPECT_EQ(script->GetActor(), core->ai_actor);
  EXPECT_EQ(script->GetControlMode(), 2);

  // A mode the program never sets, and an id that names no actor: refused,
  // nothing changes.
  struct Damage {
    bool actor;
    uint32_t id;
    uint32_t mode;
  };
  const uint32_t own_id = CSerializable::GetId(script);
  // The first row has a good actor and a bad mode, the second a good mode but the id of the script
  // itself, which exists and is no actor. The third names no actor and has a mode with all bits
  // set.
  for (const Damage& d : {Damage{true, CSerializable::GetId(core->ai_actor), 7}, Damage{true, own_id, 1},
                          Damage{false, 0, 0xFFFFFFFFu}}) {
    uint8_t damaged[16] = {};
    CBitBuffer writer(damaged, sizeof damaged, false);
    // Written by hand in the layout pass 3 reads: a bit for "has an actor", the id only if that
    // bit is set, then 32 bits of mode.
    writer.WriteBool(d.actor);
    if (d.actor) writer.WriteBits(d.id, CSerializable::IdWidth());
    writer.WriteBits(d.mode, 32);
    CBitBuffer reader(damaged, sizeof damaged, false);
    script->Serialize(reader, 3);
    EXPECT_TRUE(TakeScriptLoadFault()) << d.id << " " << d.mode;
    // Both values still come from the good load above, so a refused read must not take over the
    // half that was valid.
    EXPECT_EQ(script->GetActor(), core->ai_actor);
    EXPECT_EQ(script->GetControlMode(), 2);
  }
}

TEST_F(EntityScriptTest, ALoadedDisabledScriptLeavesItsCharacterDeactivated) {
  auto* character = static_cast<CSoldier*>(CSoldier::Create());
  ASSERT_NE(character, nullptr);
  auto* soldier = static_cast<CAISoldier*>(CAISoldier::Create());
  soldier->SetUnit(character);
  // The soldier goes into the fixture's list and is not destroyed here; the character is in no
  // list, so the test destroys it at the end.
  soldiers_.push_back(soldier);
  auto* script =
      static_cast<CHumanScript*>(CreateScriptByType(CrcStringConst("SoldierScript"), 2, soldier, 1));
  script->SetEnabled(true);
  EXPECT_TRUE(character->IsActive());
  // Saved disabled; the character active when the save is read.
  script->SetEnabled(false);
  EXPECT_FALSE(character->IsActive());
  uint8_t bytes[16] = {};
  CBitBuffer out(bytes, sizeof bytes, false);
  script->Serialize(out, 4);
  // The character is switched on behind the script's back. The script's own flag is already false,
  // so the read must pass the state on to the character even though the flag does not change.
  character->Activate();
  CBitBuffer in(bytes, sizeof bytes, false);
  script->Serialize(in, 5);
  EXPECT_FALSE(script->IsEnabled());
  EXPECT_FALSE(character->IsActive());
  script->ReleaseByOwner();
  // The soldier outlives the character in this test, so the link is cut before the character is
  // destroyed.
  soldier->SetUnit(nullptr);
  DestroyClassTableObject(character);
}

TEST_F(EntityScriptTest, TurnCharacterSetsTheMoveStateThePointAndTheFacingOfTheAngle) {
  HookedScript* script = NewHooked(nullptr);
  script->TurnCharacter(Vector3{1.0f, 2.0f, 3.0f}, 90.0f, 5);
  ASSERT_EQ(script->facings.size(), 1u);
  // The facing is (cos, 0, sin) of an angle in degrees. At 90 the x is not exactly zero but the
  // cosine of a quarter turn rounded to float; at 0 the facing is (1, 0, 0).
  EXPECT_FLOAT_EQ(script->facings[0].x, -4.371139e-08f);
  EXPECT_EQ(script->facings[0].y, 0.0f);
  EXPECT_EQ(script->facings[0].z, 1.0f);
  EXPECT_EQ(script->move_states, std::vector<int32_t>{5});
  EXPECT_EQ(script->positions[0].z, 3.0f);
  script->TurnCharacter(Vector3{0.0f, 0.0f, 0.0f}, 0.0f, -1);
  EXPECT_EQ(script->facings[1].x, 1.0f);
  EXPECT_EQ(script->facings[1].z, 0.0f);
  EXPECT_EQ(script->move_states.size(), 1u);  // -1 keeps the state
  // By id: angle 0 and move state 0.
  CEntityScript::TurnCharacterById(script->ScriptId(), Vector3{4.0f, 0.0f, 0.0f});
  EXPECT_EQ(script->facings[2].x, 1.0f);
  // State 0 is a real state and is set, unlike -1: the list grows from {5} to {5, 0}.
  EXPECT_EQ(script->move_states.back(), 0);
  CEntityScript::TurnCharacterById(-1, Vector3{});  // nobody: nothing
  EXPECT_EQ(script->facings.size(), 3u);
}

}  // namespace

namespace {

TEST_F(EntityScriptTest, MoveToQueuesTheActorsMoveOnlyWhileItIsInAction) {
  CCore* core = AddUnit("mover", "SoldierScript");
  auto* soldier = static_cast<CAISoldier*>(core->GetAISoldier());
  CAIActionManager& actions = CAIActionManager::Get();
  ASSERT_TRUE(actions.ResetForLevel());
  // Used slots are the measure of a queued move: the first MoveTo takes one, and the two refused
  // ones below must leave the count there.
  const int before = actions.UsedSlotCount();
  core->script->MoveTo(1, Vector3{4, 0, 3}, 0);
  EXPECT_EQ(actions.UsedSlotCount(), before + 1);
  soldier->down = true;  // out of action: nothing is queued
  core->script->MoveTo(1, Vector3{8, 0, 3}, 0);
  EXPECT_EQ(actions.UsedSlotCount(), before + 1);
  // A script without an actor moves nothing.
  soldier->down = false;
  // Kept so that the binding can be put back; the soldier is in action again by now, so only the
  // missing actor can stop the next move.
  CAIActor* held = core->script->GetActor();
  core->script->SetActor(nullptr);
  core->script->MoveTo(1, Vector3{8, 0, 3}, 0);
  EXPECT_EQ(actions.UsedSlotCount(), before + 1);
  core->script->SetActor(held);
  // The first move is still queued, so it is cancelled while the action manager still runs;
  // Teardown comes after it.
  soldier->CancelActions(true, nullptr, false, 0, 1);
  actions.Teardown();
}

}  // namespace
