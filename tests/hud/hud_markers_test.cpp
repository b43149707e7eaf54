// The formation display on a 640 x 480 screen without a camera (yaw 0):
// modes and their flags, the plan of a formation, the shrink of a wide one,
// the fades, and the teardown.
#include "hud/hud_markers.h"

#include <gtest/gtest.h>

#include "hud/hud_elements.h"
#include "hud/hud_settings.h"
#include "render/state_cache.h"

namespace {

class HUDMarkersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetHUDRings();
    // The settings are read once a run, at the first level: the next test
    // is given them back as an earlier level left them.
    saved_settings_ = HUDSettings;
    HUDSettings = HUDSettingsRecord{};
    CHUDMarkers& m = Markers();
    m.Init();
    m.Teardown();
    m.enabled = 1;
  }
  void TearDown() override {
    Markers().Teardown();
    Markers().ReleaseMaterial();
    ResetHUDRings();
    HUDSettings = saved_settings_;
  }
  static CHUDMarkers& Markers() { return CHUDMarkers::Get(); }

 private:
  HUDSettingsRecord saved_settings_{};
};

TEST_F(HUDMarkersTest, ModesSetTheirFlagsAndIconsOnceAndOnlyWhileEnabled) {
  struct Case {
    int32_t mode;
    uint8_t flags;
    bool active_direction;
    int32_t icon;
    float size;
  };
  const Case cases[] = {
      {1, 0x3, true, 79, 64.0f}, {2, 0x3, true, 80, 64.0f}, {3, 0x3, true, 81, 64.0f}, {4, 0x1, true, 82, 64.0f},
      {5, 0x0, false, 83, 64.0f}, {8, 0x0, false, 86, 64.0f}, {9, 0x0, false, 89, 64.0f}, {11, 0x0, false, 91, 64.0f},
      {12, 0x0, false, -1, 64.0f}, {0, 0x0, false, -1, 0.0f},
  };
  HUDSettings.CSDIconSize = 48.0f;
  CHUDMarkers& m = Markers();
  for (const Case& c : cases) {
    m.SetMode(c.mode);
    EXPECT_EQ(m.mode, c.mode);
    EXPECT_EQ(m.state, c.mode);
    EXPECT_EQ(m.flags & 0x3, c.flags) << c.mode;
    EXPECT_EQ(m.active_direction == &m.direction, c.active_direction) << c.mode;
    EXPECT_EQ(CHUDMarkers::ModeIcon(c.mode), c.icon) << c.mode;
    if (c.mode == 0) continue;
    // Direction icons take the object size, fixed icons the icon size,
    // fixed ones centred on "CSDPos" without rotation.
    EXPECT_EQ(m.direction.element.width, c.active_direction ? 64.0f : 48.0f) << c.mode;
    if (!c.active_direction) {
      EXPECT_EQ(m.direction.element.x, 544.0f);
      EXPECT_EQ(m.direction.element.y, 408.0f);
      EXPECT_EQ(m.direction.element.rotation, 0.0f);
      EXPECT_EQ(m.direction.element.alignment, hud_align::kCentred);
    }
  }
  // The same mode again changes nothing, not even a moved widget.
  m.SetMode(5);
  m.direction.element.x = 10.0f;
  m.SetMode(5);
  EXPECT_EQ(m.direction.element.x, 10.0f);
  // Not enabled: nothing.
  m.enabled = 0;
  m.SetMode(2);
  EXPECT_EQ(m.mode, 5);
  EXPECT_EQ(m.flags & 0x3, 0);
}

TEST_F(HUDMarkersTest, TheFormationPlanPlacesMembersAboutTheDisplayAndTheLastPointIsTheLeader) {
  CHUDMarkers& m = Markers();
  m.SetMode(1);
  // Two points two metres apart along x: the member below the centre, the
  // leader above it, 20 pixels a metre.
  const Vector3 two[] = {{0.0f, 0.0f, 0.0f}, {2.0f, 0.0f, 0.0f}};
  const int32_t two_slots[] = {1, 2};
  m.Layout(two, two_slots, 2);
  EXPECT_EQ(m.placed, 2);
  EXPECT_EQ(m.members[0].element.x, 544.0f);
  EXPECT_EQ(m.members[0].element.y, 428.0f);
  EXPECT_EQ(m.members[3].element.x, 544.0f);
  EXPECT_EQ(m.members[3].element.y, 388.0f);
  EXPECT_EQ(m.members[0].element.width, 24.0f);
  EXPECT_FALSE(m.members[1].element.flags & hud_element_flag::kShown);

  // Five points: the fifth takes the leader's widget whatever its number; a
  // number outside 1 to 4 leaves its point out.
  const Vector3 five[] = {{0.0f, 0.0f, 0.5f}, {0.5f, 0.0f, 0.0f}, {-0.5f, 0.0f, 0.0f}, {0.0f, 0.0f, -0.5f},
                          {0.1f, 0.0f, 0.1f}};
  const int32_t five_slots[] = {2, 9, 3, 1, 2};
  m.Layout(five, five_slots, 5);
  EXPECT_EQ(m.placed, 4);
  for (int slot : {0, 1, 2, 3}) EXPECT_TRUE(m.members[slot].element.flags & hud_element_flag::kShown) << slot;
  const Vector3 centre{0.02f, 0.0f, 0.02f};
  EXPECT_FLOAT_EQ(m.members[3].element.x, 544.0f + 20.0f * (five[4].z - centre.z));
  EXPECT_FLOAT_EQ(m.members[3].element.y, 408.0f - 20.0f * (five[4].x - centre.x));

  // A formation wider than the display shrinks about its centre until its
  // outermost icon sits (64 - 24) / 2 + 6 = 26 pixels from it.
  const Vector3 wide[] = {{-5.0f, 0.0f, 0.0f}, {5.0f, 0.0f, 0.0f}};
  m.Layout(wide, two_slots, 2);
  EXPECT_FLOAT_EQ(m.members[0].element.y, 408.0f + 26.0f);
  EXPECT_FLOAT_EQ(m.members[3].element.y, 408.0f - 26.0f);
  EXPECT_FLOAT_EQ(m.members[0].element.width, 24.0f * 26.0f / 100.0f);

  // Outside modes 1 to 3 no layout runs; nor with no points.
  const uint32_t layouts = m.layouts;
  m.Layout(two, two_slots, 0);
  m.SetMode(4);
  m.Layout(two, two_slots, 2);
  EXPECT_EQ(m.layouts, layouts);
}

TEST_F(HUDMarkersTest, TheOrderSegmentCentresThePlanTurnsTheArrowAndMirrorsItInModeOne) {
  CHUDMarkers& m = Markers();
  m.SetMode(1);
  // The move runs along +z; the plan's centre is the mean (1, 1) taken onto
  // that line: (0, 1).
  m.SetOrderSegment(Vector3{0.0f, 0.0f, 0.0f}, Vector3{0.0f, 0.0f, 4.0f}, false);
  const Vector3 points[] = {{1.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 1.0f}};
  const int32_t slots[] = {1, 1};
  m.Layout(points, slots, 2);
  EXPECT_FLOAT_EQ(m.members[3].element.x, 544.0f);
  EXPECT_FLOAT_EQ(m.members[3].element.y, 408.0f - 20.0f);
  // Rotation atan2(4, 0) - 0 - pi/2 = 0, standing on the point; mirrored.
  EXPECT_NEAR(m.direction.element.rotation, 0.0f, 1e-6f);
  EXPECT_EQ(m.direction.element.alignment, hud_align::kCentreX | hud_align::kBottom);
  EXPECT_EQ(m.direction.element.s0, 1.0f);
  EXPECT_EQ(m.direction.element.s1, 0.0f);
  // Flag 4 keeps it as drawn; state 3 centres it.
  m.SetOrderSegment(Vector3{0.0f, 0.0f, 0.0f}, Vector3{0.0f, 0.0f, 4.0f}, true);
  m.Layout(points, slots, 2);
  EXPECT_EQ(m.direction.element.s0, 0.0f);
  m.SetMode(3);
  m.Layout(points, slots, 2);
  EXPECT_EQ(m.direction.element.alignment, hud_align::kCentred);
  // A segment of length 0 centres on its start.
  m.SetOrderSegment(Vector3{1.5f, 0.0f, 1.5f}, Vector3{1.5f, 0.0f, 1.5f}, true);
  m.Layout(points, slots, 2);
  EXPECT_FLOAT_EQ(m.members[3].element.x, 544.0f + 20.0f * (1.0f - 1.5f));
  EXPECT_FLOAT_EQ(m.members[3].element.y, 408.0f - 20.0f * (1.0f - 1.5f));
}

TEST_F(HUDMarkersTest, ModeZeroFadesTheArrowOutOverAQuarterSecondThenDropsItsIcon) {
  CHUDMarkers& m = Markers();
  static const TextureSet kIcon{};
  m.SetMode(2);
  m.direction.element.icon = &kIcon;
  m.direction_fade = 1.0f;
  m.member_fade = 1.0f;
  m.SetMode(0);
  // Without a controlled unit the target is 0 in any mode; 0.1 s moves 0.4.
  m.Update(0.1f);
  EXPECT_FLOAT_EQ(m.direction_fade, 0.6f);
  EXPECT_FLOAT_EQ(m.member_fade, 0.6f);
  EXPECT_EQ(m.direction.element.icon, &kIcon);
  EXPECT_EQ(m.direction.element.colour >> 24, static_cast<uint32_t>(96.0f * 0.6f));
  EXPECT_EQ(m.direction.element.colour & 0xFFFFFFu, 0xDD922Du);
  EXPECT_EQ(m.members[3].element.colour & 0xFFFFFFu, 0xFFFF00u);
  m.Update(0.1f);
  EXPECT_NE(m.direction.element.icon, nullptr);
  // A quarter of a second in float32 steps leaves a trace of the fade: the
  // icon stays until the fade stops on 0 exactly, one step later.
  m.Update(0.05f);
  EXPECT_LT(m.direction_fade, 1e-6f);
  EXPECT_EQ(m.direction.element.colour >> 24, 0u);
  m.Update(0.01f);
  EXPECT_EQ(m.direction_fade, 0.0f);
  EXPECT_EQ(m.direction.element.icon, nullptr);
  // A fade never passes its target.
  m.Update(1.0f);
  EXPECT_EQ(m.direction_fade, 0.0f);
}

TEST_F(HUDMarkersTest, InitLinksFiveWidgetsAndTeardownPutsEverythingBack) {
  CHUDMarkers& m = Markers();
  ResetHUDRings();
  m.Init();
  EXPECT_EQ(HUDRingCount(0), 5u);
  EXPECT_EQ(m.members[0].element.Layer(), 3u);
  EXPECT_EQ(m.direction.element.Layer(), 2u);
  m.enabled = 1;
  m.SetMode(1);
  m.SetOrderSegment(Vector3{0.0f, 0.0f, 0.0f}, Vector3{1.0f, 0.0f, 0.0f}, true);
  m.direction_fade = 0.5f;
  m.Teardown();
  EXPECT_EQ(m.mode, 0);
  EXPECT_EQ(m.state, 0);
  EXPECT_EQ(m.flags, 0);
  EXPECT_EQ(m.enabled, 0);
  EXPECT_FALSE(m.has_segment);
  EXPECT_EQ(m.active_direction, nullptr);
  EXPECT_EQ(m.direction_fade, 0.0f);
  EXPECT_EQ(m.member_fade, 0.0f);
  m.ReleaseMaterial();
  EXPECT_EQ(HUDRingCount(0), 0u);
}

}  // namespace
