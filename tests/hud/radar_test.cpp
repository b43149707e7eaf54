// The radar without a level: its view (world to screen, range, the radius
// floor), the zoom's easing, the select input's "quick" window, the
// spectator's heading and mode switch, the stick flick and the cones of the
// pick by direction, the pointer's pick over the hotspots, and the bounds of
// the widget pool and the hotspot table.
#include "hud/hud_cursor_records.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ai/actor_handle.h"
#include "core/text/crc_string.h"
#include "hud/hud_controller.h"
#include "hud/hud_settings.h"
#include "hud/hud_units_test_support.h"

namespace {

class RadarTest : public HUDUnitsTest {
 protected:
  void SetUp() override {
    HUDUnitsTest::SetUp();
    Radar().Reset();
    CHUDController::Get().spectator_state = CHUDController::kPlaying;
  }
  void TearDown() override {
    Radar().Shutdown();
    CHUDController::Get().spectator_state = CHUDController::kPlaying;
    HUDUnitsTest::TearDown();
  }
  static CRadar& Radar() { return CRadar::Get(); }
  // The leader of a new fire team standing at the point.
  CAITeam* TeamAt(uint32_t id, uint32_t team, const Vector3& at) {
    CCore* core = OwnUnit(id, at, team);
    return Soldier(core)->GetTeam();
  }
};

TEST_F(RadarTest, TheViewMapsTheWorldOntoTheScreenAroundTheCentre) {
  CRadar& radar = Radar();
  radar.world_radius = 75.0f;
  radar.RefreshView();
  EXPECT_FLOAT_EQ(radar.scale_x, 640.0f * 0.4f / 75.0f);
  const Vector3 p = radar.WorldToScreen(Vector3{10.0f, 0.0f, 0.0f});
  EXPECT_EQ(p.x, 320.0f);
  EXPECT_NEAR(p.y, 205.867f, 0.001f);
  const Vector3 q = radar.WorldToScreen(Vector3{0.0f, 0.0f, 10.0f});
  EXPECT_NEAR(q.x, 354.133f, 0.001f);
  EXPECT_EQ(q.y, 240.0f);
  EXPECT_TRUE(radar.IsInRange(Vector3{75.0f, 9.0f, 0.0f})) << "the rim counts";
  EXPECT_FALSE(radar.IsInRange(Vector3{75.01f, 0.0f, 0.0f}));
  // A radius of 0 from the settings never divides the view.
  radar.world_radius = 0.0f;
  radar.RefreshView();
  EXPECT_TRUE(std::isfinite(radar.scale_x));
  EXPECT_GT(radar.world_radius, 0.0f);
}

TEST_F(RadarTest, TheRadiusEasesTowardsItsTargetAndStopsWithinAHundredthOfIt) {
  struct Case {
    float radius;
    uint8_t zoomed_in;
    float dt;
    float expected;
  } cases[] = {
      {100.0f, 1, 0.1f, 75.0f},             // 50 would overshoot: held at the target
      {80.0f, 1, 0.01f, 80.0f - 80.0f * 0.05f},
      {75.04f, 1, 0.1f, 75.04f},            // within 0.05: unchanged
      {75.0f, 0, 0.1f, 75.0f * 1.5f},       // out towards the map's 200 x 1.66
      {330.0f, 0, 0.1f, 200.0f * 1.66f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.radius);
    Radar().world_radius = c.radius;
    Radar().zoomed_in = c.zoomed_in;
    Radar().Update(c.dt);
    EXPECT_FLOAT_EQ(Radar().world_radius, c.expected);
  }
}

TEST_F(RadarTest, AQuickSelectConfirmsOnlyBeforeTheRadarIsDisplayed) {
  CRadar& radar = Radar();
  radar.Init();
  radar.mode = CRadar::kSpawnMode;
  radar.shown = 1;
  // Nothing to spawn: the confirm fails and blocks for 2 seconds.
  radar.Select(CrcStringConst("quick"));
  EXPECT_EQ(radar.spawn_blocked, 1);
  EXPECT_EQ(radar.blocked_time, 2.0f);
  radar.spawn_blocked = 0;
  radar.displayed = 1;
  radar.Select(CrcStringConst("quick"));
  EXPECT_EQ(radar.spawn_blocked, 0) << "ignored once displayed";
  radar.Select(CrcStringConst("confirm"));
  EXPECT_EQ(radar.spawn_blocked, 1);
  // The second script flag holds a displayed radar's select.
  radar.spawn_blocked = 0;
  radar.script_flags[1] = 1;
  radar.Select(CrcStringConst("confirm"));
  EXPECT_EQ(radar.spawn_blocked, 0);
}

TEST_F(RadarTest, TheHeadingCountsReinforcementsUnlessSpectatingForGood) {
  CFactionManager::Get().FindFaction(kAllies)->squad_interface = 0;
  CFactionSlot* slot = CFactionManager::Get().CreateSlot(0x51, CList<uint32_t>{}, true, false, 0, 0, 5);
  player_->slots.push_back(slot);
  CRadar& radar = Radar();
  radar.Init();
  radar.displayed = 1;
  struct Case {
    uint8_t spectating;
    int32_t tickets;
    std::u16string heading;
  } cases[] = {{CHUDController::kPlaying, 5, u"5"},
               {CHUDController::kPlaying, -1, u""},  // the unlimited text, never "-1"
               {CHUDController::kTemporarySpectator, 7, u"7"},
               {CHUDController::kPermanentSpectator, 5, u""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tickets);
    CHUDController::Get().spectator_state = c.spectating;
    slot->SetTickets(c.tickets);
    radar.Update(0.1f);
    EXPECT_EQ(std::u16string(radar.heading), c.heading);
  }
  // The mode switch is refused while spectating for good.
  radar.ChangeMode();
  EXPECT_EQ(radar.mode, CRadar::kUnitMode);
  CHUDController::Get().spectator_state = CHUDController::kPlaying;
  radar.ChangeMode();
  EXPECT_EQ(radar.mode, CRadar::kSpawnMode);
}

TEST_F(RadarTest, AFlickNeedsEightTenthsOfTheStickAndTheStickBackBelowItBeforeTheNext) {
  CAITeam* alpha = TeamAt(0xA1, kAlpha, Vector3{0, 0, 0});
  CAITeam* bravo = TeamAt(0xB1, kBravo, Vector3{10, 0, 0});
  CRadar& radar = Radar();
  radar.displayed = 1;
  radar.selected_team = CActorHandle::FromActor(alpha);
  const struct {
    float push;
    bool armed_after;
    CAITeam* selected;
  } steps[] = {{0.79f, true, alpha}, {0.8f, false, bravo}, {0.9f, false, bravo}, {0.0f, true, bravo}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.push);
    radar.cursor_input[1] = step.push;
    radar.StickPick();
    EXPECT_EQ(radar.stick_armed, step.armed_after ? 1 : 0);
    EXPECT_EQ(radar.SelectedTeam(), step.selected);
    EXPECT_EQ(radar.cursor_input[1], 0.0f) << "the stick is used up each frame";
  }
  // Back from Bravo towards Alpha (pushed down).
  radar.cursor_input[1] = -1.0f;
  radar.StickPick();
  EXPECT_EQ(radar.SelectedTeam(), alpha);
}

TEST_F(RadarTest, ThePickTakesTheNearestInThePrimaryConeElseInTheSecondary) {
  CFactionManager::Get().Reset();
  const uint32_t charlie = CrcStringConst("Charlie"), delta = CrcStringConst("Delta");
  const uint32_t teams[kFireTeams] = {kAlpha, kBravo, charlie, delta, 0};
  CFactionManager::Get().CreateFaction(kAllies, CList<uint32_t>{}, 0, teams, 0, 0, 0, true);
  CAITeam* alpha = TeamAt(0xA1, kAlpha, Vector3{0, 0, 0});
  CAITeam* bravo = TeamAt(0xB1, kBravo, Vector3{10, 0, 0.5f});
  CAITeam* charlie_team = TeamAt(0xC1, charlie, Vector3{20, 0, 0});
  CAITeam* delta_team = TeamAt(0xD1, delta, Vector3{5, 0, 8.660254f});  // cosine 0.5
  CRadar& radar = Radar();
  const Vector3 north{1.0f, 0.0f, 0.0f};
  radar.selected_team = CActorHandle::FromActor(alpha);
  EXPECT_TRUE(radar.PickInDirection(north));
  EXPECT_EQ(radar.SelectedTeam(), bravo) << "the nearer of two in the primary cone";
  // Only the secondary cone holds a candidate once Bravo and Charlie are down.
  radar.selected_team = CActorHandle::FromActor(alpha);
  bravo->GetLeaderSoldier()->down = true;
  charlie_team->GetLeaderSoldier()->down = true;
  EXPECT_TRUE(radar.PickInDirection(north));
  EXPECT_EQ(radar.SelectedTeam(), delta_team);
  // Nothing in either cone: the selection stays (the selected leader at the
  // origin is a candidate at distance 0, never picked and never NaN).
  radar.selected_team = CActorHandle::FromActor(alpha);
  delta_team->GetLeaderSoldier()->down = true;
  EXPECT_FALSE(radar.PickInDirection(north));
  EXPECT_EQ(radar.SelectedTeam(), alpha);
  // The default selection takes the one team still standing.
  radar.SelectDefaultUnit();
  EXPECT_EQ(radar.SelectedTeam(), alpha);
  EXPECT_EQ(radar.selected_vehicle, nullptr);
}

TEST_F(RadarTest, APointerOnAStaleTeamIconFallsThroughToTheNextHotspot) {
  CAITeam* alpha = TeamAt(0xA1, kAlpha, Vector3{0, 0, 0});
  CRadar& radar = Radar();
  RadarHotspot stale;
  stale.left = stale.top = -8.0f;
  stale.right = stale.bottom = 8.0f;
  stale.kind = RadarHotspot::kTeam;
  stale.team = 0x7F00;  // no team holds this handle
  RadarHotspot live = stale;
  live.team = CActorHandle::FromActor(alpha);
  ASSERT_TRUE(radar.AddHotspot(stale));
  ASSERT_TRUE(radar.AddHotspot(live));
  EXPECT_TRUE(radar.PickUnitAtPointer());
  EXPECT_EQ(radar.SelectedTeam(), alpha);
  radar.script_flags[1] = 1;
  radar.selected_team = 0;
  EXPECT_FALSE(radar.PickUnitAtPointer());
}

TEST_F(RadarTest, ThePoolAndTheHotspotTableRefuseWhatTheyCannotHold) {
  CRadar& radar = Radar();
  radar.Init();
  radar.Init();  // a restart runs the level start again
  ASSERT_EQ(radar.widget_capacity, CRadar::kExtraWidgets);
  for (int i = 0; i < CRadar::kExtraWidgets; ++i) ASSERT_NE(radar.TakeWidget(), nullptr) << i;
  EXPECT_EQ(radar.TakeWidget(), nullptr);
  for (int i = 0; i < CRadar::kMaxHotspots; ++i) ASSERT_TRUE(radar.AddHotspot(RadarHotspot())) << i;
  EXPECT_FALSE(radar.AddHotspot(RadarHotspot()));
  EXPECT_EQ(radar.hotspot_count, CRadar::kMaxHotspots);
  radar.Shutdown();
  EXPECT_EQ(radar.widgets, nullptr);
  EXPECT_EQ(radar.widget_capacity, 0);
  EXPECT_EQ(radar.spawn_points, nullptr);
  EXPECT_EQ(radar.TakeWidget(), nullptr);
}

}  // namespace
