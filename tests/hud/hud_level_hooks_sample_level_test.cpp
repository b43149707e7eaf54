// The HUD controller's level start and end and its change of control on the
// program's own path: the outpost's start sets up the casualty evacuation,
// the NPC scripts' state and the objective marker; a change of control puts
// the follow camera back to its default distance and hands the timed effects
// the new unit; the report lamps light and go dark; a soldier-clip notice
// asks the character for weapon clip 42; the level's end undoes it all.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "ai/ai_soldier.h"
#include "app/level/sample_level_pad_test.h"
#include "cinematics/camera_system.h"
#include "cinematics/camera_tuning.h"
#include "core/locale/localized_text.h"
#include "core/messages/message_dispatcher.h"
#include "effects/effects_services.h"
#include "hud/hud_controller.h"
#include "hud/objective_markers.h"
#include "hud/unit_roster.h"
#include "net/game_order_messages.h"
#include "rules/rules_services.h"
#include "script/npc/group_manager.h"
#include "world/core.h"
#include "world/objectives.h"

namespace {

class HUDLevelHooksSampleLevelTest : public SampleLevelPadTest {};

TEST_F(HUDLevelHooksSampleLevelTest, TheLevelStartAndEndSetUpAndReleaseTheControllersLevelState) {
  StartUp();
  pads_.Plug(0, true);
  CObjectiveMarkers& markers = CObjectiveMarkers::Get();
  const uint32_t inits = markers.inits;
  EnterGame("outpost");
  Frame(33);
  CHUDController& hud = CHUDController::Get();
  EXPECT_TRUE(CCasevacManager::Get().LevelActive());
  EXPECT_TRUE(CNPCStateManager::Get().IsActive());
  EXPECT_EQ(CNPCStateManager::Get().words[0], 0u);
  EXPECT_EQ(markers.inits, inits + 1);
  // The outpost's objective icon mesh: an instance of its own.
  EXPECT_NE(markers.Icon(), nullptr);
  EXPECT_EQ(Logged("objective marker: the level has no \"UI_objective_icon\" mesh"), 0u);

  // The controlled unit is the timed effects' focus unit.
  CCore* unit = hud.ControlledUnit();
  ASSERT_NE(unit, nullptr);
  EXPECT_EQ(CEffectsManager::Get().focus_unit, unit->entity_id);
  // A change of control puts the follow camera back to its default distance.
  CFollowCamera& follow = CCameraSystem::Get().follow;
  follow.distance = follow.distance_goal = 1.25f;
  hud.SetControlledUnit(unit, 0, false, false, false);
  EXPECT_EQ(follow.distance, g_CameraTuning.follow_default_distance);
  EXPECT_EQ(follow.distance_goal, g_CameraTuning.follow_default_distance);
  EXPECT_EQ(hud.ControlledUnit(), unit);
  // Control of nothing: no focus unit. A unit without a member script is
  // never refused.
  EXPECT_FALSE(CHUDController::RefusesControl(unit));
  EXPECT_FALSE(CHUDController::RefusesControl(nullptr));
  hud.SetControlledUnit(nullptr, 0, false, false, false);
  EXPECT_EQ(CEffectsManager::Get().focus_unit, 0u);
  hud.SetControlledUnit(unit, 0, false, false, false);

  // The report lamps: lit for 30 s with their fades, then dark.
  hud.LightReportRecords(30.0f);
  for (const HUDReportRecord& record : hud.report_records) {
    EXPECT_EQ(record.active, 1);
    EXPECT_EQ(record.fade_in, 0.1f);
    EXPECT_EQ(record.fade_out, 0.2f);
    EXPECT_EQ(record.pulse, 0.1f);
    EXPECT_EQ(record.remaining, 30.0f);
  }
  hud.SwitchOffReportRecords();
  for (const HUDReportRecord& record : hud.report_records) {
    EXPECT_EQ(record.active, 0);
    EXPECT_EQ(record.remaining, 0.0f);
  }
  hud.report_records[1].word = 7;
  hud.report_records[1].object_id = 9;

  // The soldier-clip notice asks the free soldier's character for clip 42.
  auto* soldier = static_cast<CAISoldier*>(unit->GetAIActor()->AsSoldier());
  ASSERT_NE(soldier, nullptr);
  SoldierClipMessage clip;
  clip.unit = soldier->GetUnit();
  clip.typeId = SoldierClipMessageType().Id();
  clip.receiver = clip.sender = hud.GetListenerId();
  const uint32_t asked = hud.clip_requests;
  CMessageDispatcher::Get().Dispatch(clip);
  EXPECT_EQ(hud.clip_requests, asked + 1);
  char line[64];
  std::snprintf(line, sizeof line, "unit %u: weapon clip 42", soldier->unique_id);
  EXPECT_GE(Logged(line), 1u) << LogText();

  ReturnToShell();
  EXPECT_FALSE(CCasevacManager::Get().LevelActive());
  EXPECT_FALSE(CNPCStateManager::Get().IsActive());
  EXPECT_EQ(markers.Icon(), nullptr);
  EXPECT_EQ(hud.report_records[1].word, 0u);
  EXPECT_EQ(hud.report_records[1].object_id, 0u);
  Quit();
}

// Over the running outpost the yard's open objective draws one marker a
// frame; an added objective draws a second only when it is active, primary
// and concerns the controlled unit.
TEST_F(HUDLevelHooksSampleLevelTest, ObjectiveMarkersSkipSecondaryInactiveAndOtherGroupsObjectives) {
  StartUp();
  pads_.Plug(0, true);
  EnterGame("outpost");
  Frame(33);
  Frame(33);
  CObjectiveMarkers& markers = CObjectiveMarkers::Get();
  ASSERT_NE(markers.Icon(), nullptr);
  ASSERT_EQ(markers.drawn, 1u);
  struct Case {
    const char* what;
    uint8_t active;
    uint8_t secondary;
    bool any_group;
    uint32_t drawn;
  };
  const Case cases[] = {
      {"active primary for any group", 1, 0, true, 2},
      {"active secondary", 1, 1, true, 1},
      {"inactive primary", 0, 0, true, 1},
      {"inactive secondary", 0, 1, true, 1},
      {"active primary for a group the unit is not in", 1, 0, false, 1},
  };
  for (const Case& c : cases) {
    CGenericObjective objective;
    objective.position = Vector3{10.0f, 0.5f, -3.0f};
    objective.active = c.active;
    objective.secondary = c.secondary;
    if (!c.any_group) objective.group = CrcStringConst("no_such_group");
    CObjectiveManager::Get().Add(&objective);
    Frame(33);
    CObjectiveManager::Get().Remove(&objective);
    EXPECT_EQ(markers.drawn, c.drawn) << c.what;
    if (c.drawn == 2) {
      EXPECT_EQ(markers.last_placed.x, 10.0f) << c.what;
      EXPECT_EQ(markers.last_placed.y, 0.5f + 1.6f) << c.what;
      EXPECT_EQ(markers.last_placed.z, -3.0f) << c.what;
    }
  }
  Frame(33);
  EXPECT_EQ(markers.drawn, 1u);
  ReturnToShell();
  Quit();
}

// A vehicle of the outpost under control: in unit mode the information bar
// names it with the level's "code.vehicles.bmp" text alone; in squad mode
// that text is not used.
TEST_F(HUDLevelHooksSampleLevelTest, InUnitModeAControlledVehicleIsNamedByTheVehiclesText) {
  StartUp();
  pads_.Plug(0, true);
  EnterGame("outpost");
  Frame(33);
  CCore* vehicle = nullptr;
  for (CCore* core : CSpawnManager::Get().level_cores) {
    CAIActor* actor = core->GetAIActor();
    if (actor != nullptr && actor->AsVehicle() != nullptr) vehicle = core;
  }
  ASSERT_NE(vehicle, nullptr) << "the outpost has a vehicle";
  const std::u16string text = GetLocalizedText(CrcStringConst("code.vehicles.bmp"));
  ASSERT_FALSE(text.empty());
  CHUDController& hud = CHUDController::Get();
  CCore* soldier = hud.ControlledUnit();
  CUnitRoster& roster = CUnitRoster::Get();
  const int32_t mode = roster.mode;
  hud.SetControlledUnit(vehicle, 0, false, false, true);
  for (const int32_t m : {1, 0}) {
    roster.mode = m;
    roster.UpdateInfoBar(1.0f / 30.0f);
    const char16_t* shown = roster.name_text.element.text;
    const std::u16string name = shown != nullptr ? shown : u"";
    if (m == 1) {
      EXPECT_EQ(name, text);
    } else {
      EXPECT_EQ(name.find(text), std::u16string::npos) << "squad mode";
    }
  }
  roster.mode = mode;
  hud.SetControlledUnit(soldier, 0, false, false, true);
  ReturnToShell();
  Quit();
}

}  // namespace
