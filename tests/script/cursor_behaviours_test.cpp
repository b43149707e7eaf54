// The cursor-area behaviour on a level of three boxes: each type puts its
// area on the command cursor's list, its hide trigger takes an exit or a
// temporary no-go area off again while a permanent no-go area stays until
// the behaviour goes, and a manual-trigger area becomes a special-action
// target that sets its trigger for a unit in it and leaves with the hide.
#include "script/actions/cursor_behaviours.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ai/ai_actor.h"
#include "content/mission_source.h"
#include "core/serial/bit_buffer.h"
#include "input/order_cursors.h"
#include "script/npc/cursor_target.h"
#include "script/script_test_support.h"
#include "script/trigger_module_state.h"
#include "world/core.h"

namespace {

class UnitActor final : public CAIActor {
 public:
  UnitActor() : CAIActor(0u) {}
  bool IsReady(uint32_t) const override { return true; }
  Vector3 GetPosition() const override { return at; }
  Vector3 at{20.0f, 0.0f, 0.0f};
};

class CursorBehavioursTest : public ScriptCoreTest {
 protected:
  void SetUp() override {
    ScriptCoreTest::SetUp();
    CCommandCursor::Get().ResetLevelState();
    std::vector<MissionChunk> chunks;
    std::string error;
    ASSERT_TRUE(CompileMissionSource("box GPS exit_box centre 0 0 0 half 2 2\n"
                                     "box GPS nogo_box centre 10 0 0 half 2 2\n"
                                     "box GPS post_box centre 20 0 0 half 2 2\n",
                                     "cursor", &chunks, &error))
        << error;
    for (const MissionChunk& chunk : chunks) {
      if (chunk.tag != kMissionBoxTag) continue;
      ASSERT_TRUE(CScriptManager::Get().LoadLevelBox(chunk.payload.data(), uint32_t(chunk.payload.size())));
    }
    AddManual("hide_now");
    AddManual("signal");
  }
  void TearDown() override {
    ScriptCoreTest::TearDown();
    CCommandCursor::Get().ResetLevelState();
  }
  static CActivateCursor* Load(const char* name, const std::vector<std::string>& params) {
    return LoadBehaviourRecord<CActivateCursor>("[CActivateCursorDescriptor]", name, params);
  }
};

TEST_F(CursorBehavioursTest, EachTypeListsItsAreaAndTheHideTakesOffAllButThePermanentOne) {
  CCommandCursor& cursor = CCommandCursor::Get();
  struct Case {
    const char* type;
    const char* area;
    const std::vector<CursorArea>* list;
    bool stays_after_hide;
  };
  const Case cases[] = {
      {"\"Exit Cursor\"", "exit_box", &cursor.exit_areas, false},
      {"\"Temporary No Go\"", "nogo_box", &cursor.temporary_no_go, false},
      {"\"Permanent No Go\"", "nogo_box", &cursor.permanent_no_go, true},
  };
  std::vector<CActivateCursor*> made;
  for (const Case& c : cases) {
    CActivateCursor* behaviour = Load(c.area, {std::string("Type = ") + c.type, std::string("Area = ") + c.area,
                                               "HideTrigger = hide_now", "Cinematic = E_NoGo", "EventCinematic = 1"});
    ASSERT_NE(behaviour, nullptr) << c.type;
    behaviour->Activate(true);
    EXPECT_TRUE(behaviour->Shown()) << c.type;
    ASSERT_EQ(c.list->size(), 1u) << c.type;
    // A second activation does not list the area twice.
    behaviour->Activate(true);
    EXPECT_EQ(c.list->size(), 1u) << c.type;
    made.push_back(behaviour);
  }
  EXPECT_TRUE(cursor.HasExitAreas());
  EXPECT_EQ(cursor.permanent_no_go[0].cinematic_hash, CrcStringConst("E_NoGo"));
  EXPECT_EQ(cursor.permanent_no_go[0].event_flag, 1);
  // A type that is none of the four adds nothing.
  CActivateCursor* other = Load("other", {"Type = Elsewhere", "Area = exit_box"});
  ASSERT_NE(other, nullptr);
  other->Activate(true);
  EXPECT_EQ(cursor.exit_areas.size(), 1u);

  // Read back while shown, each keeps its one entry and its one pending
  // hide (the snapshot brings that back; nothing is scheduled again).
  const size_t pending = CScriptManager::Get().PendingCallbackCount();
  for (CActivateCursor* behaviour : made) behaviour->OnAfterLoad();
  EXPECT_EQ(CScriptManager::Get().PendingCallbackCount(), pending);
  for (const Case& c : cases) EXPECT_EQ(c.list->size(), 1u) << c.type;

  ASSERT_TRUE(CManualTrigger::SetByName(CrcStringConst("hide_now"), true, 0));
  // A pending call waits one step after it is made.
  Step();
  Step();
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_FALSE(made[i]->Shown()) << cases[i].type;
    EXPECT_EQ(cases[i].list->size(), cases[i].stays_after_hide ? 1u : 0u) << cases[i].type;
  }
  // Read back after the hide ran: a hidden area stays off, the permanent
  // one stays listed once.
  for (CActivateCursor* behaviour : made) behaviour->OnAfterLoad();
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_FALSE(made[i]->Shown()) << cases[i].type;
    EXPECT_EQ(cases[i].list->size(), cases[i].stays_after_hide ? 1u : 0u) << cases[i].type;
  }
  // Taking the exit area off leaves the exit flag.
  EXPECT_TRUE(cursor.HasExitAreas());
  // The behaviours' end takes the permanent area off too.
  CScriptManager::Get().ResetLevelData();
  EXPECT_TRUE(cursor.permanent_no_go.empty());
}

TEST_F(CursorBehavioursTest, AManualTriggerAreaIsATargetThatSetsItsTriggerForAUnitInIt) {
  CCommandCursor& cursor = CCommandCursor::Get();
  CActivateCursor* behaviour =
      Load("signal_post", {"Type = \"Activate Manual Trigger\"", "Area = post_box", "ManualTrigger = signal",
                           "textCRC = code.radial.move.signal", "HideTrigger = hide_now"});
  ASSERT_NE(behaviour, nullptr);
  behaviour->Activate(true);
  ASSERT_NE(behaviour->Target(), nullptr);
  ASSERT_EQ(cursor.targets.size(), 1u);
  const int32_t id = behaviour->Target()->TargetId();
  EXPECT_EQ(CCursorTarget::FindById(id), behaviour->Target());
  EXPECT_EQ(behaviour->Target()->TargetText(nullptr), CrcStringConst("code.radial.move.signal"));

  UnitActor actor;
  CCore core(3u, &actor);
  actor.core = &core;
  core.SetFaction(0x77u);
  const Vector3 inside{20.5f, 0.0f, 0.5f};
  EXPECT_EQ(cursor.FindBestTarget(inside, &actor), id);
  EXPECT_EQ(cursor.FindBestTarget(Vector3{0.0f, 0.0f, 0.0f}, &actor), -1);
  EXPECT_TRUE(cursor.TriggerTarget(&actor, static_cast<uint32_t>(id), inside));
  bool value = false;
  ASSERT_TRUE(CManualTrigger::GetValueByName(CrcStringConst("signal"), value));
  EXPECT_TRUE(value);
  EXPECT_EQ(CManualTrigger::FindByName(CrcStringConst("signal"))->ExtraWord(), 0x77u);

  // Hidden, the target leaves the cursor but the object stays listed.
  ASSERT_TRUE(CManualTrigger::SetByName(CrcStringConst("hide_now"), true, 0));
  // A pending call waits one step after it is made.
  Step();
  Step();
  EXPECT_TRUE(cursor.targets.empty());
  EXPECT_FALSE(cursor.TriggerTarget(&actor, static_cast<uint32_t>(id), inside));
  EXPECT_EQ(CCursorTarget::ListedCount(), 1u);
  actor.core = nullptr;
  // The behaviour's end takes its target object with it.
  CScriptManager::Get().ResetLevelData();
  EXPECT_EQ(CCursorTarget::ListedCount(), 0u);
}

TEST_F(CursorBehavioursTest, AStrikeZoneIsListedUntilTheSpecialAssetIsUsed) {
  CCommandCursor& cursor = CCommandCursor::Get();
  auto* strike = LoadBehaviourRecord<CActivateStrikeCursor>(
      "[CActivateStrikeCursorDescriptor]", "strike",
      {"UseTriggerList = 1", "Trigger = signal 0", "TargetZoneTrigger = post_box", "ManualTrigger = hide_now"});
  ASSERT_NE(strike, nullptr);
  strike->SetEnabled(true);
  Step();
  Step();
  EXPECT_TRUE(cursor.strike_areas.empty());
  ASSERT_TRUE(CManualTrigger::SetByName(CrcStringConst("signal"), true, 0));
  Step();
  Step();
  ASSERT_TRUE(strike->HoldsZone());
  ASSERT_EQ(cursor.strike_areas.size(), 1u);

  // Read back while held: the zone is listed once again.
  CBitBuffer out(16);
  strike->Serialize(out, 4);
  CBitBuffer in(out.Data(), 16, false);
  strike->Serialize(in, 5);
  strike->OnAfterLoad();
  EXPECT_EQ(cursor.strike_areas.size(), 1u);

  SetSpecialAsset(7u);
  Step();
  Step();
  EXPECT_TRUE(CScriptManager::Get().GetTrigger(CrcStringConst("hide_now")).IsTrue());
  EXPECT_FALSE(strike->HoldsZone());
  EXPECT_TRUE(cursor.strike_areas.empty());
  ResetTriggerModuleState();
}

}  // namespace
