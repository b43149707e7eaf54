// The HUD's zoom, its own notices and the team-pick radial menu on the
// program's own path: on "outpost" the gameplay context's per-frame
// callback hides the side elements while "ZOOM" (the pad's left thumb
// button) is held, the analog zoom holds them hidden with its latch, the
// controller's clean-up, spare and timed-area listeners answer as their
// table says, the soldier-clip listener skips busy and dead soldiers, and
// the team switch of a squad faction opens the "PickTeam" radial menu.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "ai/ai_actor.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "ai/core_registry.h"
#include "ai/nav/nav_cell.h"
#include "ai/nav/nav_feature_query.h"
#include "ai/nav/nav_world.h"
#include "app/level/sample_level_pad_test.h"
#include "input/input_context.h"
#include "core/input/input_tag_state.h"
#include "core/messages/message_dispatcher.h"
#include "core/text/crc_string.h"
#include "hud/gameplay_input_context.h"
#include "hud/hud_controller.h"
#include "hud/hud_notices.h"
#include "hud/hud_services.h"
#include "hud/hud_state_machine.h"
#include "hud/hud_tint.h"
#include "hud/hud_zoom_view.h"
#include "hud/unit_roster.h"
#include "input/input_action_handlers.h"
#include "input/order_cursors.h"
#include "input/radial_menu_controller.h"
#include "input/squad_orders.h"
#include "net/net_session.h"
#include "net/game_order_messages.h"
#include "rules/faction_manager.h"
#include "world/core.h"
#include "world/game_object.h"

namespace {

class HUDZoomSampleLevelTest : public SampleLevelPadTest {
 protected:
  // The five places the side elements show in agree with `hidden`.
  static void ExpectSideElementsHidden(bool hidden, const char* when) {
    EXPECT_EQ(HUDElementsHidden(), hidden) << when;
    EXPECT_EQ(CUnitRoster::Get().hidden, hidden ? 1 : 0) << when;
    EXPECT_EQ(CUnitStatusPanel::Get().focus, hidden ? 1 : 0) << when;
    EXPECT_EQ(CCursorInfo::Get().visible, hidden ? 0 : 1) << when;
    EXPECT_EQ(CTargetCursor::Get().hidden, hidden ? 1 : 0) << when;
    EXPECT_EQ(CTargetCursor::Get().zoomed, hidden ? 1 : 0) << when;
  }
  // A soldier of the player's faction other than the controlled one.
  static CCore* OtherSquadSoldier() {
    const CCore* controlled = CHUDController::Get().ControlledUnit();
    for (int32_t i = 0; i < CCoreRegistry::Count(); ++i) {
      CCore* core = CCoreRegistry::At(i);
      if (core == nullptr || core == controlled || core->GetAIActor() == nullptr) continue;
      if (core->GetAIActor()->AsSoldier() == nullptr || core->GetFaction() != controlled->GetFaction()) continue;
      return core;
    }
    return nullptr;
  }
  template <class Message>
  static int DispatchToHUD(Message& message, const CMessageType& type) {
    message.typeId = type.Id();
    message.receiver = message.sender = CHUDController::Get().GetListenerId();
    return CMessageDispatcher::Get().Dispatch(message);
  }
};

TEST_F(HUDZoomSampleLevelTest, TheZoomButtonAndTheAnalogZoomHideTheSideElements) {
  StartUp();
  pads_.Plug(0, true);
  EnterGame("outpost");
  Frame(33);
  CHUDController& hud = CHUDController::Get();
  CHUDStateMachine& machine = CHUDStateMachine::Get();
  ASSERT_EQ(machine.Current(), &machine.team_inactive);
  ExpectSideElementsHidden(false, "at the start");

  // The gameplay context runs the zoom's per-frame callback; "ZOOM" (tag
  // 66) held hides the side elements, let go they come back.
  CInputContext& context = HUDInputContext();
  ASSERT_EQ(context.GetFrameCallback(), &GameplayInputSecondHandler);
  ASSERT_GT(context.DigitalStateCount(), kZoomButtonTag);
  DigitalTagState& zoom = context.DigitalStates()[kZoomButtonTag];
  auto frame_with_zoom = [&](bool held) {
    if (held) zoom.flags |= kTagDown;
    else zoom.flags &= static_cast<uint8_t>(~kTagDown);
    GameplayInputSecondHandler(&context, 33);
  };
  // The pad's left thumb button ("ZOOM" in GAMEPLAY_COMMON) through real
  // frames: up first, so the context's wait for release after its
  // activation is over.
  Hold("LTHUMB", false);
  Hold("LTHUMB", true);
  ExpectSideElementsHidden(true, "ZOOM held");
  EXPECT_FALSE(hud.zoom_latch);
  EXPECT_GE(Logged("zoomed view on"), 1u) << LogText();
  Hold("LTHUMB", false);
  ExpectSideElementsHidden(false, "ZOOM let go");
  EXPECT_GE(Logged("zoomed view off"), 1u);
  // The same through the callback alone.
  frame_with_zoom(true);
  ExpectSideElementsHidden(true, "tag 66 down");
  frame_with_zoom(true);
  ExpectSideElementsHidden(true, "tag 66 still down");
  frame_with_zoom(false);
  ExpectSideElementsHidden(false, "tag 66 up");

  // Let go in the precision state, they stay hidden until it is left.
  frame_with_zoom(true);
  machine.SetState(&machine.precision, true);
  const bool aiming = machine.Current() == &machine.precision;
  frame_with_zoom(false);
  if (aiming) ExpectSideElementsHidden(true, "let go while aiming");
  machine.SetInactive();
  frame_with_zoom(false);
  ExpectSideElementsHidden(false, "the precision state left");

  // The analog zoom: above 0.2 on with its latch, which keeps the elements
  // hidden while the button is up; between the thresholds nothing changes;
  // below -0.2 all of it is undone. A value that is no number is ignored.
  struct AxisCase {
    float value;
    bool hidden;
    bool latch;
  };
  const AxisCase axis[] = {{0.5f, true, true},   {0.1f, true, true},  {-0.1f, true, true},
                           {NAN, true, true},    {-0.5f, false, false}, {0.2f, false, false},
                           {0.21f, true, true},  {-0.21f, false, false}};
  for (const AxisCase& c : axis) {
    InputActionCameraZoomAnalog(0, 0, 0, 0, true, c.value);
    frame_with_zoom(false);
    ExpectSideElementsHidden(c.hidden, "after the axis");
    EXPECT_EQ(hud.zoom_latch, c.latch) << c.value;
  }
  // A press of "ZOOM" while the analog zoom holds them changes nothing: the
  // latch keeps them hidden after the button is let go.
  InputActionCameraZoomAnalog(0, 0, 0, 0, true, 1.0f);
  frame_with_zoom(true);
  frame_with_zoom(false);
  ExpectSideElementsHidden(true, "the analog zoom holds them");
  InputActionCameraZoomAnalog(0, 0, 0, 0, true, -1.0f);
  frame_with_zoom(false);
  // Real frames with the pad at rest keep them shown.
  Frame(33);
  Frame(33);
  ExpectSideElementsHidden(false, "the analog zoom let go");

  // The teardown leaves them shown and the view unzoomed.
  InputActionCameraZoomAnalog(0, 0, 0, 0, true, 1.0f);
  ReturnToShell();
  EXPECT_FALSE(HUDElementsHidden());
  EXPECT_FALSE(HUDZoomedView());
  EXPECT_FALSE(hud.zoom_latch);
  EXPECT_EQ(CCursorInfo::Get().visible, 1);
  EXPECT_EQ(CUnitStatusPanel::Get().focus, 0);
  Quit();
}

TEST_F(HUDZoomSampleLevelTest, TheControllersNoticesAnswerAsTheirTableSays) {
  StartUp();
  pads_.Plug(0, true);
  EnterGame("outpost");
  Frame(33);
  CHUDController& hud = CHUDController::Get();
  CCore* other = OtherSquadSoldier();
  ASSERT_NE(other, nullptr);
  auto* soldier = static_cast<CAISoldier*>(other->GetAIActor()->AsSoldier());
  ASSERT_NE(soldier, nullptr);
  ASSERT_TRUE(soldier->IsActive());
  CGameObject* unit = soldier->GetUnit();
  ASSERT_NE(unit, nullptr);

  // The spare notice and the timed-area notice: passed on, nothing done.
  HUDSpareNoticeMessage spare;
  EXPECT_EQ(DispatchToHUD(spare, HUDSpareNoticeMessageType()), kMessagePassedOn);
  TimedAreaNoticeMessage area;
  EXPECT_EQ(DispatchToHUD(area, TimedAreaNoticeMessageType()), kMessagePassedOn);

  // The clean-up notice: a living soldier, no unit or a unit whose id names
  // something else are left alone; a dead one loses his actions and his
  // active flag. The answer is 2 each time.
  const uint32_t clean_ups = hud.clean_ups;
  EXPECT_EQ(NotifyHUDUnitCleanUp(unit), kUnitCleanUpHandled);
  EXPECT_TRUE(soldier->IsActive());
  EXPECT_EQ(NotifyHUDUnitCleanUp(nullptr), kUnitCleanUpHandled);
  UnitCleanUpMessage stale;
  stale.unit = unit;
  stale.unit_id = CSerializable::GetId(unit) + 100000u;
  EXPECT_EQ(DispatchToHUD(stale, UnitCleanUpMessageType()), kUnitCleanUpHandled);
  EXPECT_EQ(hud.clean_ups, clean_ups);
  soldier->dead = true;
  EXPECT_EQ(NotifyHUDUnitCleanUp(unit), kUnitCleanUpHandled);
  EXPECT_FALSE(soldier->IsActive());
  EXPECT_EQ(hud.clean_ups, clean_ups + 1);
  EXPECT_GE(Logged("cleaned up after its resupply"), 1u);

  // The soldier-clip notice asks only a soldier that is neither busy nor
  // dead.
  struct ClipCase {
    const char* what;
    bool dead;
    bool busy;
    uint32_t asked;
  };
  const ClipCase clips[] = {{"dead", true, false, 0}, {"busy", false, true, 0}, {"free", false, false, 1}};
  for (const ClipCase& c : clips) {
    soldier->dead = c.dead;
    soldier->flag_a = c.busy ? (soldier->flag_a | kSoldierBusy) : (soldier->flag_a & ~kSoldierBusy);
    const uint32_t before = hud.clip_requests;
    SoldierClipMessage clip;
    clip.unit = unit;
    EXPECT_EQ(DispatchToHUD(clip, SoldierClipMessageType()), kMessagePassedOn) << c.what;
    EXPECT_EQ(hud.clip_requests, before + c.asked) << c.what;
  }
  soldier->flag_a &= ~kSoldierBusy;
  ReturnToShell();
  Quit();
}

TEST_F(HUDZoomSampleLevelTest, ASquadFactionsTeamSwitchAsksForThePickTeamMenu) {
  StartUp();
  pads_.Plug(0, true);
  EnterGame("outpost");
  Frame(33);
  const CFaction* faction = GetLocalPlayerFaction();
  ASSERT_NE(faction, nullptr);
  CHUDStateMachine& machine = CHUDStateMachine::Get();
  const uint32_t pick_team = CrcStringConst("PickTeam");
  if (faction->squad_interface != 0) {
    // The level's radial menu file holds "PickTeam": it opens, and the HUD
    // state stays.
    EXPECT_TRUE(InputActionSwitchTeam(0, 0, 0, 0, false, 0.0f));
    EXPECT_TRUE(IsRadialMenuOpen(pick_team));
    EXPECT_EQ(machine.Current(), &machine.team_inactive);
    char line[64];
    std::snprintf(line, sizeof line, "radial menu %08X opened", pick_team);
    EXPECT_GE(Logged(line), 1u) << LogText();
    CloseRadialMenu();
  } else {
    EXPECT_TRUE(InputActionSwitchTeam(0, 0, 0, 0, false, 0.0f));
    EXPECT_EQ(machine.Current(), &machine.team_radar);
  }
  // No recruitment behaviour holds anyone: the posse move of the controlled
  // unit appends nothing, and the "posse" move word does nothing.
  CNetSession& session = CNetSession::Get();
  session.outgoing.Init(0);
  EXPECT_FALSE(IssuePosseMoveOrder(CHUDController::Get().ControlledUnit(), Vector3{1.0f, 0.0f, 1.0f}, false));
  InputActionTeamMoveOrder(0, 0, 0, CrcStringConst("posse"), false, 0.0f);
  EXPECT_EQ(session.outgoing.length, 0u);
  EXPECT_GE(Logged("order posse move: the unit is not recruited"), 1u);
  ReturnToShell();
  Quit();
}

// The navigation feature nearest the command cursor on the outpost's
// navigation data: the window in the building's south wall, the full wall
// beside it, the sandbags' low wall and the open yard.
TEST_F(HUDZoomSampleLevelTest, TheCursorsHoverKindNamesTheNearestNavigationFeature) {
  StartUp();
  pads_.Plug(0, true);
  EnterGame("outpost");
  Frame(33);
  CNavWorld* world = CNavWorld::Get();
  ASSERT_NE(world, nullptr);
  struct FeatureCase {
    const char* what;
    Vector3 point;
    bool found;
    int32_t type;
    uint32_t hover_kind;
  };
  const FeatureCase cases[] = {
      {"the window", {4.0f, 0.0f, 3.0f}, true, kNavFeatureWindow, 3},
      {"the building's wall", {6.5f, 0.0f, 3.0f}, true, kNavFeatureWall, 6},
      {"the sandbags", {-14.0f, 0.0f, -7.0f}, true, kNavFeatureCover, 4},
      {"the open yard", {0.0f, 0.0f, -2.0f}, false, kNavFeatureNone, 0},
  };
  CCommandCursor& cursor = CCommandCursor::Get();
  for (const FeatureCase& c : cases) {
    const Vector4 at{c.point.x, c.point.y, c.point.z, 1.0f};
    CNavRegion* region = CNavWorld::FindRegionAtPoint(world, &at, nullptr, 2.0f);
    ASSERT_NE(region, nullptr) << c.what;
    NavFeatureResult feature;
    EXPECT_EQ(FindNearestNavFeature(world, region, c.point, &feature), c.found) << c.what;
    EXPECT_EQ(feature.type, c.type) << c.what;
    EXPECT_EQ(feature.feature != nullptr, c.found) << c.what;
    cursor.committed_position = c.point;
    cursor.region = region;
    cursor.ClassifyHover();
    EXPECT_EQ(cursor.hover_kind, c.hover_kind) << c.what;
    EXPECT_EQ(cursor.nav_feature, feature.feature) << c.what;
  }
  // No navigation world: nothing found.
  NavFeatureResult none;
  EXPECT_FALSE(FindNearestNavFeature(nullptr, nullptr, Vector3{4.0f, 0.0f, 3.0f}, &none));
  EXPECT_EQ(none.feature, nullptr);
  // The level's teardown forgets the feature.
  ReturnToShell();
  EXPECT_EQ(cursor.nav_feature, nullptr);
  Quit();
}

}  // namespace
