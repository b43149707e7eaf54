// The lower-left HUD block's parts driven through the roster itself: the
// D-pad's letters fading out after a unit leaves and showing at once for a
// new one, the selection colour on exactly one arm while a unit is under
// control, a fire team's soldiers on their arms in squad mode, the CE
// meter's springs, the radio's pulse and the screen-edge flash fading at any
// step the HUD is fed.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "ai/ai_soldier.h"
#include "ai/leader_record.h"
#include "core/text/crc_string.h"
#include "hud/hud_controller.h"
#include "hud/hud_draw.h"
#include "hud/hud_panel_math.h"
#include "hud/hud_settings.h"
#include "hud/hud_units_test_support.h"
#include "hud/roster_layout.h"
#include "hud/unit_roster.h"
#include "platform/graphics/headless_graphics_device.h"
#include "render/render_surface.h"
#include "render/renderer.h"
#include "world/ammo_pool.h"
#include "world/game_object.h"
#include "world/weapon.h"
#include "world/weapon_record.h"

namespace {

constexpr uint32_t kBuddy1Text = 0xFF102030u;
constexpr uint32_t kBuddy2Text = 0xFF405060u;
constexpr uint32_t kBuddy1 = 0xFF112233u;
constexpr uint32_t kBuddy2 = 0xFF445566u;
constexpr uint32_t kSelected = 0xFF00FF00u;
constexpr uint32_t kDanger = 0xFFFF0000u;
constexpr uint32_t kGroup3 = 0xFFE28A0Cu;

class UnitRosterPanelsTest : public HUDUnitsTest {
 protected:
  void SetUp() override {
    HUDUnitsTest::SetUp();
    saved_settings_ = HUDSettings;
    HUDSettings.Buddy1TextColor = kBuddy1Text;
    HUDSettings.Buddy2TextColor = kBuddy2Text;
    HUDSettings.Buddy1Color = kBuddy1;
    HUDSettings.Buddy2Color = kBuddy2;
    HUDSettings.SelectedColor = kSelected;
    HUDSettings.DangerColor = kDanger;
    HUDSettings.Group3Color = kGroup3;
    HUDSettings.PulseCount = 5;
    HUDSettings.SinglePulseTime = 1.0f;
    CHUDController::Get().SetControlledUnit(nullptr, 0, false, false, true);
    Roster().Reset();
    Roster().InitLevel();
  }
  void TearDown() override {
    CHUDController::Get().SetControlledUnit(nullptr, 0, false, false, true);
    Roster().Reset();
    Roster().mode = 0;
    Roster().flash_strength = 0.0f;
    Roster().flash_cycle = 1.0f;
    Roster().radio_pulse_on = 0;
    Roster().radio_pulse_left = 0.0f;
    Roster().ce_previous = Roster().ce_meter = Roster().ce_meter_speed = 0.0f;
    Roster().ce_level = Roster().ce_level_speed = 0.0f;
    HUDSettings = saved_settings_;
    HUDUnitsTest::TearDown();
  }
  static CUnitRoster& Roster() { return CUnitRoster::Get(); }
  static uint8_t Alpha(const CHUDWidget& widget) { return static_cast<uint8_t>(widget.element.colour >> 24); }
  static int SelectedArms() {
    int n = 0;
    for (const CUnitRoster::Arm& arm : Roster().arms) n += arm.background.element.colour == kSelected;
    return n;
  }
  // The danger colouring runs twice in each HUD update (once at the end of
  // the layout, once on its own), as the roster's update does.
  static void DangerUpdate(float seconds) {
    Roster().UpdateDangerColours(seconds);
    Roster().UpdateDangerColours(seconds);
  }

  HUDSettingsRecord saved_settings_;
};

TEST_F(UnitRosterPanelsTest, ALetterFadesOutOverFiftyOneUpdatesAndANewUnitsShowsAtOnce) {
  Roster().mode = 1;
  CCore* units[3] = {OwnUnit(0x101, Vector3(0.0f, 0.0f, 0.0f), 0),
                     OwnUnit(0x102, Vector3(1.0f, 0.0f, 0.0f), 0),
                     OwnUnit(0x103, Vector3(2.0f, 0.0f, 0.0f), 0)};
  for (CCore* unit : units) Roster().AddUnit(unit);
  Roster().UpdateDPad();
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(Alpha(Roster().arms[i].icon), 255) << i;
  // Arm 3 never held a unit: its letter stays invisible.
  EXPECT_EQ(Alpha(Roster().arms[3].icon), 0);
  // The unit of slot 2 leaves: its letter C falls by 5 each update.
  Roster().RemoveUnit(units[2]);
  int updates = 0;
  while (Alpha(Roster().arms[2].icon) > 0 && updates < 1000) {
    Roster().UpdateDPad();
    ++updates;
    if (updates <= 50) {
      ASSERT_EQ(Alpha(Roster().arms[2].icon), 255 - 5 * updates) << updates;
    }
  }
  EXPECT_EQ(updates, 51);
  EXPECT_EQ(Roster().slots[2].label_fade, 0);
  EXPECT_EQ(Alpha(Roster().arms[0].icon), 255);
  // A new unit takes the free slot and its letter shows at full opacity in
  // the first update.
  CCore* newcomer = OwnUnit(0x104, Vector3(3.0f, 0.0f, 0.0f), 0);
  Roster().AddUnit(newcomer);
  ASSERT_EQ(Roster().FindSlot(newcomer), 2);
  Roster().UpdateDPad();
  EXPECT_EQ(Alpha(Roster().arms[2].icon), 255);
  EXPECT_EQ(Roster().arms[2].icon.element.colour & 0x00FFFFFFu, kBuddy2Text & 0x00FFFFFFu);
}

TEST_F(UnitRosterPanelsTest, InUnitModeOnlyAUnitUnderControlLightsExactlyOneArm) {
  Roster().mode = 1;
  CCore* first = OwnUnit(0x201, Vector3(0.0f, 0.0f, 0.0f), 0);
  CCore* second = OwnUnit(0x202, Vector3(1.0f, 0.0f, 0.0f), 0);
  Roster().AddUnit(first);
  Roster().AddUnit(second);
  Roster().SelectUnit(second, false);
  ASSERT_EQ(Roster().selected_slot, 1);
  Roster().UpdateDPad();
  EXPECT_EQ(SelectedArms(), 0);
  for (const CUnitRoster::Arm& arm : Roster().arms)
    EXPECT_EQ(arm.background.element.colour & 0x00FFFFFFu, kBuddy2 & 0x00FFFFFFu);
  CHUDController::Get().SetControlledUnit(second, 0, false, false, true);
  Roster().UpdateDPad();
  EXPECT_EQ(SelectedArms(), 1);
  EXPECT_EQ(Roster().arms[1].background.element.colour, kSelected);
  // A selection outside the four slots lights nothing.
  Roster().selected_slot = CUnitRoster::kSlots;
  Roster().UpdateDPad();
  EXPECT_EQ(SelectedArms(), 0);
}

TEST_F(UnitRosterPanelsTest, InSquadModeEachSoldierShowsOnTheArmOfHisFireTeamSlot) {
  Roster().mode = 0;
  CCore* leader = OwnUnit(0x301, Vector3(0.0f, 0.0f, 0.0f), kAlpha);
  CCore* fifth = OwnUnit(0x302, Vector3(1.0f, 0.0f, 0.0f), kAlpha);
  CCore* down_arm = OwnUnit(0x303, Vector3(2.0f, 0.0f, 0.0f), kAlpha);
  Soldier(leader)->fire_team_slot = 3;
  Soldier(fifth)->fire_team_slot = 5;
  Soldier(down_arm)->fire_team_slot = 1;
  Roster().current_team_name = kAlpha;
  Roster().selected_member_arm = MemberSlotToDPadArm(3);
  Roster().UpdateDPad();
  struct Case {
    int32_t arm;
    uint32_t colour;
  };
  // Slot 5 is no slot of a buddy team: it shows on arm 0 with the first
  // buddy team's colour; slot 3 on arm 1, slot 1 on arm 2.
  const Case cases[] = {{0, kBuddy1Text}, {1, kBuddy1Text}, {2, kBuddy2Text}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arm);
    const CHUDWidget& icon = Roster().arms[c.arm].icon;
    EXPECT_TRUE((icon.element.flags & hud_element_flag::kShown) != 0);
    EXPECT_EQ(icon.element.colour, c.colour);
  }
  // No controlled unit: no arm takes the selection colour; the arms keep
  // their buddy teams' backgrounds.
  EXPECT_EQ(SelectedArms(), 0);
  EXPECT_EQ(Roster().arms[0].background.element.colour & 0x00FFFFFFu, kBuddy1 & 0x00FFFFFFu);
  EXPECT_EQ(Roster().arms[3].background.element.colour & 0x00FFFFFFu, kBuddy2 & 0x00FFFFFFu);
  CHUDController::Get().SetControlledUnit(leader, 0, false, false, true);
  Roster().UpdateDPad();
  EXPECT_EQ(SelectedArms(), 1);
  EXPECT_EQ(Roster().arms[1].background.element.colour, kSelected);
  EXPECT_TRUE((Roster().arms[1].icon.element.flags & hud_element_flag::kShadow) != 0);
}

TEST_F(UnitRosterPanelsTest, TheMeterSpringsToTheWeakestSoldierAndSnapsOnItsSecondUpdate) {
  CCore* unit = OwnUnit(0x401, Vector3(0.0f, 0.0f, 0.0f), kAlpha);
  OwnUnit(0x402, Vector3(1.0f, 0.0f, 0.0f), kAlpha);
  CHUDController::Get().SetControlledUnit(unit, 0, false, false, true);
  // Everyone healthy and calm: the meter stays at 0.
  for (int i = 0; i < 10; ++i) Roster().UpdateCEValues(1.0f / 30.0f);
  EXPECT_EQ(Roster().ce_meter, 0.0f);
  EXPECT_EQ(Roster().ce_level, 0.0f);
  // The controlled soldier at strength 0: the target is 0.95; one update at
  // 1/30 s goes to 0.876155 with speed 12.8427, the next ends within the
  // snap distance and takes 0.95.
  Soldier(unit)->GetLeaderRecord().strength = 0.0f;
  Roster().UpdateCEValues(1.0f / 30.0f);
  EXPECT_NEAR(Roster().ce_meter, 0.876155f, 2e-6f);
  EXPECT_NEAR(Roster().ce_meter_speed, 12.8427f, 1e-3f);
  EXPECT_EQ(Roster().ce_previous, 0.0f);
  Roster().UpdateCEValues(1.0f / 30.0f);
  EXPECT_EQ(Roster().ce_meter, 0.95f);
  EXPECT_EQ(Roster().ce_meter_speed, 0.0f);
  // Crossing the threshold in that first update started the flash phase.
  Roster().ce_previous = 0.0f;
  Roster().ce_meter = 0.876155f;
  Roster().flash_cycle = 0.7f;
  Roster().UpdateDangerColours(1.0f / 30.0f);
  EXPECT_EQ(Roster().flash_strength, 40.0f);
  EXPECT_EQ(Roster().left_bracket.element.colour, kDanger);
}

TEST_F(UnitRosterPanelsTest, ASuppressedTeamSettlesTheMeterOnTheTopLevelScaled) {
  CCore* unit = OwnUnit(0x501, Vector3(0.0f, 0.0f, 0.0f), kAlpha);
  CHUDController::Get().SetControlledUnit(unit, 0, false, false, true);
  Soldier(unit)->GetLeaderRecord().state = kCommandSuppressed;
  for (int i = 0; i < 300; ++i) Roster().UpdateCEValues(1.0f / 30.0f);
  EXPECT_EQ(Roster().ce_level, 0.564f);
  EXPECT_EQ(Roster().ce_meter, 0.5358f);
  EXPECT_GE(Roster().ce_meter, 0.5f);
  // Without a controlled soldier the values go back to rest.
  CHUDController::Get().SetControlledUnit(nullptr, 0, false, false, true);
  Roster().UpdateCEValues(1.0f / 30.0f);
  EXPECT_EQ(Roster().ce_meter, 0.0f);
  EXPECT_EQ(Roster().ce_level, 0.0f);
}

TEST(CEMeterFanTest, TheFillRunsYellowToRedUpToTheLevelThenRedUpToTheMeter) {
  struct Case {
    const char* what;
    float level, meter;
    int32_t count;  // stops after the centre
    float last_t;   // the last stop's place
    uint32_t last_colour;
  };
  const Case cases[] = {
      // 0, twelve stops up to the level, nine up to the full meter, no
      // transparent end.
      {"full meter at the top level", 0.564f, 1.0f, 22, 1.0f, kCEFanRed},
      // No level: red from 0 to the meter, then one transparent step.
      {"half meter, no level", 0.0f, 0.5f, 12, 0.55f, 0x00FF0000u},
      {"empty", 0.0f, 0.0f, 2, 0.05f, 0x00FF0000u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CEFanStop stops[31];
    const int32_t n = CEMeterFillStops(c.level, c.meter, stops, 31);
    ASSERT_EQ(n, c.count);
    EXPECT_EQ(stops[0].t, 0.0f);
    EXPECT_EQ(stops[0].colour, kCEFanYellow);
    EXPECT_NEAR(stops[n - 1].t, c.last_t, 1e-5f);
    EXPECT_EQ(stops[n - 1].colour, c.last_colour);
    uint32_t green = 0xFF;
    for (int32_t i = 1; i < n; ++i) {
      EXPECT_GT(stops[i].t, stops[i - 1].t) << i;
      const uint32_t g = (stops[i].colour >> 8) & 0xFFu;
      EXPECT_LE(g, green) << i;
      green = g;
      // Past the level every stop but a transparent end is opaque red.
      if (stops[i].t > c.level && (stops[i].colour >> 24) != 0) {
        EXPECT_EQ(stops[i].colour, kCEFanRed) << i;
      }
    }
  }
  // At the level itself the fan has reached red.
  CEFanStop stops[31];
  const int32_t n = CEMeterFillStops(0.564f, 1.0f, stops, 31);
  bool at_level = false;
  for (int32_t i = 0; i < n; ++i)
    if (stops[i].t == 0.564f) at_level = stops[i].colour == kCEFanRed;
  EXPECT_TRUE(at_level);
  // A short buffer is never overrun.
  EXPECT_EQ(CEMeterFillStops(0.564f, 1.0f, stops, 4), 4);
  EXPECT_EQ(CEMeterFillStops(0.564f, 1.0f, stops, 0), 0);
}

TEST_F(UnitRosterPanelsTest, TheLevelSpringsFirstStepFromRestIsTheDampedStep) {
  float value = 0.0f, speed = 0.0f;
  CriticallyDampedStep(&value, &speed, 0.146f, 8.0f / 3.0f, 1.0f / 30.0f, 0.005f);
  EXPECT_NEAR(value, 0.00052874f, 1e-8f);
  EXPECT_NEAR(speed, 0.0316672f, 1e-7f);
}

TEST_F(UnitRosterPanelsTest, TheFlashFadesOutAtEveryStepTheHUDIsFed) {
  struct Case {
    float fps;
    int updates;  // 40 / (2 runs x 40 / fps)
  };
  // At 1/30 s a whole-number decrement would take 20 updates, and at any
  // step under 0.025 s it would never fade.
  const Case cases[] = {{30.0f, 15}, {60.0f, 30}, {120.0f, 60}, {200.0f, 100}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fps);
    Roster().flash_strength = 40.0f;
    Roster().ce_previous = Roster().ce_meter = 0.0f;
    Roster().flash_cycle = 1.0f;
    int updates = 0;
    while (Roster().flash_strength > 0.0f && updates < 10000) {
      DangerUpdate(1.0f / c.fps);
      ++updates;
      ASSERT_LE(Roster().flash_strength, 40.0f);
    }
    EXPECT_NEAR(updates, c.updates, 1);
  }
}

TEST_F(UnitRosterPanelsTest, TheRadioPulsesForTwoAndAHalfSecondsAndPassesThroughItsFirstColour) {
  Roster().radio_pulse_on = 1;
  Roster().radio_pulse_left = static_cast<float>(HUDSettings.PulseCount);
  int runs = 0, first_colour_runs = 0;
  while (Roster().radio_pulse_left > 0.0f && runs < 1000) {
    Roster().UpdateDangerColours(1.0f / 30.0f);
    ++runs;
    first_colour_runs += Roster().radio_icon.element.colour == kGroup3;
  }
  // Each run takes 1/30 of a pulse; two runs an update at 30 updates a
  // second: five one-second pulses last 75 updates (2.5 s). Halfway through
  // each pulse the icon shows the first colour.
  EXPECT_NEAR(runs, 150, 1);
  EXPECT_EQ(first_colour_runs, 5);
  EXPECT_EQ(Roster().radio_icon.element.colour, 0xFFFFFFFFu);
  // The pulse stays on at none left, showing white.
  DangerUpdate(1.0f / 30.0f);
  EXPECT_EQ(Roster().radio_pulse_on, 1);
  EXPECT_EQ(Roster().radio_icon.element.colour, 0xFFFFFFFFu);
  // A pulse not started leaves the icon's colour alone.
  Roster().radio_pulse_on = 0;
  Roster().radio_icon.element.colour = 0xFF808080u;
  DangerUpdate(1.0f / 30.0f);
  EXPECT_EQ(Roster().radio_icon.element.colour, 0xFF808080u);
}

TEST_F(UnitRosterPanelsTest, TheTeamNameTakesOverInTheSixteenthUpdateAndRisesOverFifteen) {
  constexpr uint32_t kAlphaName = 0x59D598FC, kBravoName = 0x13C04204;
  uint32_t displayed = kAlphaName;
  float fade = 1.0f;
  int updates = 0;
  while (displayed != kBravoName && updates < 100) {
    StepTeamNameFade(kBravoName, &displayed, &fade, 1.0f / 30.0f, 0.5f, 0.5f);
    ++updates;
  }
  // After 15 updates float steps leave a sliver of the old fade: the new
  // name takes over in the 16th, which also starts its rise.
  EXPECT_EQ(updates, 16);
  EXPECT_FLOAT_EQ(fade, 1.0f / 15.0f);
  int rising = 1;
  while (fade < 1.0f && rising < 100) {
    StepTeamNameFade(kBravoName, &displayed, &fade, 1.0f / 30.0f, 0.5f, 0.5f);
    ++rising;
  }
  EXPECT_EQ(rising, 15);
  EXPECT_EQ(fade, 1.0f);
}

// The block's scales on a 1280 x 720 wide screen: positions scale by the
// screen (P.x = 2), sizes by the screen and the aspect (S.x = 2 x (4/3) /
// (16/9) = 1.5); in unit mode the link bars keep the file's pixels.
class RosterWideScreenTest : public UnitRosterPanelsTest {
 protected:
  void SetUp() override {
    UnitRosterPanelsTest::SetUp();
    previous_device_ = platform::SetGraphicsDevice(&device_);
    device_.SetVideoMode(platform::VideoMode{platform::kVideoStandardNtscM, platform::kVideoFlagWidescreen});
    previous_renderer_ = SetRenderer(nullptr);
    renderer_ = std::make_unique<CConsoleRenderer>();
    renderer_->InitStateCache();
    SetRenderer(renderer_.get());
    renderer_->SetMainCamera(renderer_->CreateCamera(1.0f, 1.0f, 1000.0f, 1.0f));
    target_ = new CRenderSurface(CrcString(0, "wide_screen_target"));
    target_->width = 1280;
    target_->height = 720;
    renderer_->SetRenderTarget(target_, nullptr);
  }
  void TearDown() override {
    renderer_->SetMainCamera(nullptr);
    renderer_->ReleaseLevelStateCaches();
    SetRenderer(previous_renderer_);
    renderer_.reset();
    target_->Release();
    platform::SetGraphicsDevice(previous_device_);
    UnitRosterPanelsTest::TearDown();
  }
  platform::HeadlessGraphicsDevice device_;
  platform::IGraphicsDevice* previous_device_ = nullptr;
  CRenderer* previous_renderer_ = nullptr;
  std::unique_ptr<CConsoleRenderer> renderer_;
  CRenderSurface* target_ = nullptr;
};

TEST_F(RosterWideScreenTest, SizesScaleByOneAndAHalfPositionsByTwoAndLinkBarsStayInPixels) {
  float width = 0.0f, height = 0.0f;
  HUDScreenSize(&width, &height);
  ASSERT_EQ(width, 1280.0f);
  ASSERT_EQ(height, 720.0f);
  const RosterScales sc = GetRosterScales();
  EXPECT_FLOAT_EQ(sc.p.x, 2.0f);
  EXPECT_FLOAT_EQ(sc.p.y, 1.5f);
  EXPECT_FLOAT_EQ(sc.s.x, 1.5f);
  EXPECT_FLOAT_EQ(sc.s.y, 1.5f);
  EXPECT_FLOAT_EQ(sc.c.x, HUDSettings.DPadLoc.x * 2.0f);
  HUDSettings.DirLocSize = HUDPair{22.0f, 20.0f};
  HUDSettings.LinkDims = HUDPair{6.0f, 24.0f};
  HUDSettings.WholeTeamSoldier1Offset = HUDPair{0.0f, -24.0f};
  HUDSettings.WholeTeamSoldier2Offset = HUDPair{24.0f, 0.0f};
  Roster().mode = 1;
  Roster().UpdateLayout(1.0f / 30.0f);
  const CHUDElement& up = Roster().arms[0].frame.element;
  EXPECT_FLOAT_EQ(up.width, 22.0f * 1.5f);
  EXPECT_FLOAT_EQ(up.height, 20.0f * 1.5f);
  EXPECT_FLOAT_EQ(up.x, sc.c.x);
  EXPECT_FLOAT_EQ(up.y, -24.0f * 1.5f + sc.c.y);
  EXPECT_FLOAT_EQ(Roster().arms[1].frame.element.x, 24.0f * 1.5f + sc.c.x);
  // The link bars: across for arms 0 and 2, turned for arms 1 and 3.
  EXPECT_EQ(Roster().arms[0].link.element.width, 6.0f);
  EXPECT_EQ(Roster().arms[0].link.element.height, 24.0f);
  EXPECT_EQ(Roster().arms[1].link.element.width, 24.0f);
  EXPECT_EQ(Roster().arms[1].link.element.height, 6.0f);
}

// The information bar of a controlled soldier holding a rifle with a
// grenade launcher: the weapon icon's fill is the rounds left over the
// magazine (12 of 30 is 0.4), the percentage reads the weapon's pool, and
// the grenade count shows only at 20 or fewer.
TEST_F(UnitRosterPanelsTest, TheInfoBarFillsTheWeaponIconAndCountsTwentyGrenadesButNotTwentyOne) {
  CCore* own = OwnUnit(0x11, Vector3{0.0f, 0.0f, 0.0f}, kAlpha);
  CWeaponRecord record{};
  record.magazineSize = 30;
  record.bulletAmmoKind = 0;
  record.launcherAmmoKind = 4;
  CWeapon weapon{3};
  weapon.record = &record;
  CAmmoPool pool;
  pool.allotted[0] = 200;
  pool.current[0] = 199;
  weapon.SetAmmoPool(&pool);
  Soldier(own)->GetUnit()->weapon = &weapon;
  CHUDController::Get().SetControlledUnit(own, 0, false, false, true);
  Roster().mode = 0;
  Roster().current_team_name = Roster().displayed_team_name = kAlpha;
  Roster().name_fade = 1.0f;
  struct Case {
    int32_t magazine;
    int32_t launcher_loaded;
    int32_t grenades;
    float fill;
    const char16_t* count;
  };
  const Case cases[] = {
      {12, 1, 21, 0.4f, u""},
      {12, 1, 20, 0.4f, u"20"},
      {30, 0, 0, 1.0f, u"0"},
      {0, 1, 5, 0.0f, u"5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.grenades);
    weapon.magazineCount = c.magazine;
    weapon.launcherLoaded = c.launcher_loaded;
    pool.Set(4, c.grenades);
    Roster().UpdateInfoBar(1.0f / 30.0f);
    EXPECT_EQ(Roster().weapon_icon.fill, c.fill);
    EXPECT_EQ(Roster().ammo_percent, 100) << "199 of 200 rounds";
    ASSERT_NE(Roster().count_text.element.text, nullptr);
    EXPECT_EQ(std::u16string(Roster().count_text.element.text), std::u16string(c.count));
    ASSERT_NE(Roster().ammo_text.element.text, nullptr);
    EXPECT_EQ(std::u16string(Roster().ammo_text.element.text), u"100%");
  }
  // A pure launcher: the fill follows whether a grenade is loaded and the
  // percentage text is empty.
  record.bulletAmmoKind = -1;
  pool.Set(4, 3);
  for (const int32_t loaded : {1, 0}) {
    weapon.launcherLoaded = loaded;
    Roster().UpdateInfoBar(1.0f / 30.0f);
    EXPECT_EQ(Roster().weapon_icon.fill, loaded != 0 ? 1.0f : 0.0f);
    EXPECT_EQ(std::u16string(Roster().ammo_text.element.text), u"");
    EXPECT_EQ(std::u16string(Roster().count_text.element.text), u"3");
  }
  CHUDController::Get().SetControlledUnit(nullptr, 0, false, false, true);
  Soldier(own)->GetUnit()->weapon = nullptr;
  weapon.SetAmmoPool(nullptr);
}

}  // namespace
