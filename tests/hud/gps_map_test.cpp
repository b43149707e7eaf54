// The GPS map: the projection, item placement, the stick's pan and its
// bounds, the zoom and pan springs, opening and closing a view, the map box
// record, the counted icon atlas and the item lists.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/text/crc_string.h"
#include "hud/gps_map.h"
#include "hud/gps_map_contents.h"
#include "hud/gps_map_draw.h"
#include "hud/gps_map_math.h"
#include "render/scene_node.h"

namespace {

struct ProjectionCase {
  Vector3 point;
  float u, v;
};

TEST(GPSMapMath, TheDefaultFrameProjectsPointsOntoTheMap) {
  const GPSMapFrame frame;
  const ProjectionCase cases[] = {
      {{0.0f, 0.0f, 0.0f}, 0.5f, 0.5f},        // the centre
      {{200.0f, 0.0f, 0.0f}, 1.0f, 0.5f},      // half width along the right axis
      {{0.0f, 0.0f, -200.0f}, 0.5f, 0.0f},     // half height along the up axis
      {{100.0f, 0.0f, -50.0f}, 0.75f, 0.375f},
      {{-400.0f, 7.0f, 600.0f}, -0.5f, 2.0f},  // outside the frame: not clipped
  };
  for (const ProjectionCase& c : cases) {
    const GPSMapPoint p = GPSWorldToMap(frame, c.point);
    EXPECT_FLOAT_EQ(p.x, c.u) << c.point.x << ", " << c.point.z;
    EXPECT_FLOAT_EQ(p.y, c.v) << c.point.x << ", " << c.point.z;
  }
}

struct PlacementCase {
  uint32_t flags;
  float x, y;
};

TEST(GPSMapMath, PlacementFlagsPutTheIconsCornerOnThePoint) {
  const GPSMapPoint point{0.5f, 0.5f};
  const PlacementCase cases[] = {
      {0x00, 0.5f, 0.5f},  {0x22, 0.45f, 0.4f}, {0x42, 0.45f, 0.3f},
      {0x04, 0.4f, 0.5f},  {0x44, 0.4f, 0.3f},  {0x06, 0.45f, 0.5f},  // centring wins over the right edge
  };
  for (const PlacementCase& c : cases) {
    const GPSMapPoint at = GPSPlaceOnPoint(point, 0.1f, 0.2f, c.flags);
    EXPECT_FLOAT_EQ(at.x, c.x) << c.flags;
    EXPECT_FLOAT_EQ(at.y, c.y) << c.flags;
  }
}

TEST(GPSMapMath, ALabelChildSitsRightOfItsParentCentredDown) {
  const GPSMapPoint parent{0.2f, 0.3f};
  const GPSMapPoint label = GPSPlaceOnParent(parent, 0.1f, 0.1f, 1.0f, 0.5f, 0.05f, 0.04f);
  EXPECT_FLOAT_EQ(label.x, 0.3f);                // left edge on the parent's right edge
  EXPECT_FLOAT_EQ(label.y + 0.02f, 0.35f);       // its middle on the parent's middle
  const GPSMapPoint before = GPSPlaceOnParent(parent, 0.1f, 0.1f, 0.0f, 0.0f, 0.05f, 0.04f);
  EXPECT_FLOAT_EQ(before.x, 0.15f);              // at 0: its whole size back
  EXPECT_FLOAT_EQ(before.y, 0.26f);
}

TEST(GPSMapMath, TheStickPansOutsideItsDeadBandWithinTheBounds) {
  struct Case {
    float zoom, stick_x, stick_y, x, y;
  };
  const Case cases[] = {
      {0.0f, 0.5f, -0.5f, 0.0f, 0.0f},                   // within the dead band
      {0.0f, 1.0f, 0.0f, -0.0066f, 0.0f},                // full deflection
      {0.0f, -1.0f, 1.0f, 0.0066f, -0.0066f},
      {0.4f, 1.0f, 0.0f, -0.0066f * 0.8f, 0.0f},         // 1 - zoom / 2
      {0.0f, 0.75f, 0.0f, -0.0066f * 0.5f, 0.0f},        // half way past the band
  };
  for (const Case& c : cases) {
    float x = 0.0f, y = 0.0f;
    GPSPanTarget(c.zoom, c.stick_x, c.stick_y, x, y);
    EXPECT_FLOAT_EQ(x, c.x) << c.stick_x;
    EXPECT_FLOAT_EQ(y, c.y) << c.stick_y;
  }
  float x = 0.0f, y = 0.0f;
  for (int i = 0; i < 100; ++i) GPSPanTarget(0.0f, -1.0f, -1.0f, x, y);
  EXPECT_FLOAT_EQ(x, kGPSPanMaxX);
  EXPECT_FLOAT_EQ(y, kGPSPanMaxY);
  for (int i = 0; i < 100; ++i) GPSPanTarget(0.0f, 1.0f, 1.0f, x, y);
  EXPECT_FLOAT_EQ(x, -0.08f);
  EXPECT_FLOAT_EQ(y, -0.08f);
}

// A view in the hand of a grip node, opened and closed by hand.
class GPSMapViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    view_.Init();
    view_.flags = CGPSMapView::kVisible;
    view_.holder_bone = &grip_;
  }
  void TearDown() override {
    view_.Release();
    GPSStaticItems().Clear();
    GPSDynamicItems().Clear();
  }
  void Run(float seconds, int frames) {
    for (int i = 0; i < frames; ++i) view_.Update(seconds);
  }
  VornObject grip_;
  CGPSMapView view_;
};

TEST_F(GPSMapViewTest, TheZoomSettlesOnItsTargetAndNeverBelowZero) {
  Run(0.033f, 1);
  ASSERT_EQ(view_.active, 1);
  view_.zoom[1] = 0.4f;
  Run(0.033f, 300);
  EXPECT_FLOAT_EQ(view_.zoom[0], 0.4f);
  EXPECT_FLOAT_EQ(view_.zoom[2], 0.0f);
  EXPECT_FLOAT_EQ(GPSMagnification(view_.zoom[0]), 4.4f);
  view_.zoom[1] = -0.4f;
  Run(0.033f, 300);
  EXPECT_FLOAT_EQ(view_.zoom[0], 0.0f);
}

TEST_F(GPSMapViewTest, ClosingKeepsTheTargetsAndReopeningClearsEverything) {
  Run(0.033f, 1);
  CGPSMap::Pan(view_, 1.0f, 1.0f);
  view_.zoom[1] = 0.4f;
  Run(0.033f, 5);
  EXPECT_GT(view_.zoom[0], 0.0f);
  EXPECT_LT(view_.pan[0], 0.0f);
  view_.flags = 0;  // put away
  Run(0.033f, 1);
  EXPECT_EQ(view_.active, 0);
  EXPECT_EQ(view_.zoom[0], 0.0f);
  EXPECT_EQ(view_.pan[0], 0.0f);
  EXPECT_EQ(view_.pan[1], 0.0f);
  EXPECT_FLOAT_EQ(view_.zoom[1], 0.4f);
  EXPECT_LT(view_.pan[2], 0.0f);
  view_.flags = CGPSMapView::kVisible;  // out again
  Run(0.033f, 1);
  EXPECT_EQ(view_.active, 1);
  for (float value : view_.zoom) EXPECT_EQ(value, 0.0f);
  for (float value : view_.pan) EXPECT_EQ(value, 0.0f);
}

TEST_F(GPSMapViewTest, AViewWithoutAGripNeverOpensAndPanIgnoresAClosedView) {
  view_.holder_bone = nullptr;
  Run(0.033f, 3);
  EXPECT_EQ(view_.active, 0);
  CGPSMap::Pan(view_, 1.0f, 1.0f);
  EXPECT_EQ(view_.pan[2], 0.0f);
}

TEST(GPSMap, TheMapBoxSetsTheFrameAndABadBoxKeepsIt) {
  CGPSMap& map = CGPSMap::Get();
  map.ClearLists();
  EXPECT_FLOAT_EQ(map.WorldToMap(Vector3{100.0f, 0.0f, -50.0f}).x, 0.75f);
  // Identity rotation at (10, 5, 20), half sizes 50 and 80.
  std::vector<uint8_t> record(84, 0);
  const float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 5, 20, 1};
  std::memcpy(record.data(), m, sizeof m);
  const float half[2] = {50.0f, 80.0f};
  std::memcpy(record.data() + 72, half, sizeof half);
  map.SetFrame(record.data(), static_cast<uint32_t>(record.size()));
  EXPECT_EQ(map.centre.x, 10.0f);
  EXPECT_EQ(map.centre.y, 0.0f);
  EXPECT_EQ(map.centre.z, 20.0f);
  EXPECT_EQ(map.axes[0].z, -1.0f);
  EXPECT_EQ(map.half_extents.x, 50.0f);
  EXPECT_EQ(map.half_extents.z, 80.0f);
  // A half size of 0 would divide by nothing: refused.
  const float zero[2] = {0.0f, 80.0f};
  std::memcpy(record.data() + 72, zero, sizeof zero);
  map.SetFrame(record.data(), static_cast<uint32_t>(record.size()));
  EXPECT_EQ(map.half_extents.x, 50.0f);
  map.ClearLists();
  EXPECT_EQ(map.half_extents.x, 200.0f);
}

TEST(GPSMap, ItemsTakeTheirSizeInMapUnitsAndChildrenFollowTheirParent) {
  CGPSMap& map = CGPSMap::Get();
  map.ClearLists();
  CGPSMapItem* team = AddGPSMapItem(gps_icon::kFireTeam, Vector3{0.0f, 0.0f, 0.0f}, 0xFF000000u, 20.0f, 20.0f,
                                    0x22, nullptr, false);
  CGPSMapItem* label = AddGPSMapItem(gps_icon::kLabelA, Vector3{1.0f, 0.0f, 0.5f}, 0xFF000000u, 20.0f, 20.0f, 0x22,
                                     team, false);
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(GPSStaticItems().count, 2u);
  EXPECT_EQ(GPSDynamicItems().count, 0u);
  float w = 0.0f, h = 0.0f;
  map.ItemSize(*team, &w, &h);
  EXPECT_FLOAT_EQ(w, 0.1f);  // 20 world units over a half extent of 200
  const GPSMapPoint at = map.ItemPosition(*team);
  EXPECT_FLOAT_EQ(at.x, 0.45f);
  EXPECT_FLOAT_EQ(at.y, 0.45f);
  const GPSMapPoint beside = map.ItemPosition(*label);
  EXPECT_FLOAT_EQ(beside.x, 0.55f);
  EXPECT_FLOAT_EQ(beside.y, 0.45f);
  // No texture behind the icons here: nothing drawable.
  EXPECT_FALSE(map.ItemDrawable(*team));
  GPSStaticItems().Clear();
  EXPECT_EQ(GPSStaticItems().count, 0u);
  EXPECT_EQ(GPSStaticItems().head, nullptr);
}

TEST(GPSMap, TheAtlasCountNeverGoesBelowZeroAndAViewGivesBackOnlyWhatItTook) {
  CGPSMap::Get().ClearLists();
  ASSERT_EQ(GPSMapIconUses(), 0);
  CGPSMapView never_set_up;
  never_set_up.Init();
  never_set_up.Release();
  EXPECT_EQ(GPSMapIconUses(), 0);
  CGPSMapView a, b;
  a.Init();
  b.Init();
  a.Setup();
  a.Setup();  // bound again: still one use
  b.Setup();
  EXPECT_EQ(GPSMapIconUses(), 2);
  a.Release();
  a.Release();  // released twice: the second gives nothing back
  EXPECT_EQ(GPSMapIconUses(), 1);
  b.Release();
  EXPECT_EQ(GPSMapIconUses(), 0);
  ReleaseGPSMapIcons();
  EXPECT_EQ(GPSMapIconUses(), 0);
  EXPECT_TRUE(LoadGPSMapIcons());
  EXPECT_EQ(GPSMapIconUses(), 1);
  ReleaseGPSMapIcons();
}

TEST(GPSMapContents, TeamIconsByMembersAndRosterLettersOnlyForTheFourSlots) {
  const struct {
    int members;
    uint32_t icon;
  } teams[] = {{0, gps_icon::kSingleSoldier}, {1, gps_icon::kSingleSoldier}, {2, gps_icon::kBuddyTeam},
               {3, gps_icon::kFireTeam},      {4, gps_icon::kFireTeam}};
  for (const auto& c : teams) EXPECT_EQ(GPSTeamIcon(c.members), c.icon) << c.members;
  EXPECT_EQ(GPSRosterIcon(0), 15u);
  EXPECT_EQ(GPSRosterIcon(3), 18u);
  // A core no roster slot holds gets no letter, and never the collection
  // point's label (icon 19).
  EXPECT_EQ(GPSRosterIcon(4), 0u);
  EXPECT_STREQ(GPSIconName(gps_icon::kCasualtyPoint), "HUD_GPS_CCP");
  EXPECT_EQ(GPSIconDefaultSize(gps_icon::kObjective), 7.5f);
  EXPECT_EQ(GPSIconDefaultSize(gps_icon::kWhite), 16.0f);
  // Vehicles by their type's name hash.
  const struct {
    uint32_t type;
    uint32_t icon;
  } vehicles[] = {{0x16ECBC8Eu, gps_icon::kBMP},
                  {CrcStringConst("tank_bradley"), gps_icon::kAPC},
                  {0u, gps_icon::kPersonnelCarrier},
                  {CrcStringConst("jeep"), gps_icon::kPersonnelCarrier}};
  for (const auto& c : vehicles) EXPECT_EQ(GPSVehicleIcon(c.type), c.icon) << std::hex << c.type;
}

TEST(GPSMapMath, TheDevicesScreenSpansItsLocatorsAndAMissingOneGivesTheIdentity) {
  // A point (x, 0, y) of the map through the row-vector matrix.
  const auto through = [](const Matrix44& m, float x, float y) {
    return Vector3{x * m.At(0, 0) + y * m.At(2, 0) + m.At(3, 0), x * m.At(0, 1) + y * m.At(2, 1) + m.At(3, 1),
                   x * m.At(0, 2) + y * m.At(2, 2) + m.At(3, 2)};
  };
  const struct {
    Vector3 nw, ne, se;
    float x, y;
    Vector3 world;
  } cases[] = {
      // A flat screen 2 across and 1 down.
      {{0, 0, 0}, {2, 0, 0}, {2, 0, 1}, 0.5f, 0.5f, {1.0f, 0.0f, 0.5f}},
      {{0, 0, 0}, {2, 0, 0}, {2, 0, 1}, 1.0f, 1.0f, {2.0f, 0.0f, 1.0f}},
      // A skewed south-east corner: down keeps only its part across the top
      // edge, at the side's length (1).
      {{0, 0, 0}, {1, 0, 0}, {1.6f, 0, 0.8f}, 0.0f, 1.0f, {0.0f, 0.0f, 1.0f}},
      // Standing upright, 1 m up at the grip.
      {{-0.15f, 1.0f, 0}, {0.15f, 1.0f, 0}, {0.15f, 0.76f, 0}, 0.0f, 0.0f, {-0.15f, 1.0f, 0.0f}},
  };
  for (const auto& c : cases) {
    const Vector3 at = through(GPSScreenMatrix(&c.nw, &c.ne, &c.se), c.x, c.y);
    EXPECT_NEAR(at.x, c.world.x, 1e-6f) << c.x << ", " << c.y;
    EXPECT_NEAR(at.y, c.world.y, 1e-6f) << c.x << ", " << c.y;
    EXPECT_NEAR(at.z, c.world.z, 1e-6f) << c.x << ", " << c.y;
  }
  const Vector3 nw{1, 2, 3};
  const Matrix44 identity = GPSScreenMatrix(&nw, nullptr, &nw);
  for (int r = 0; r < 4; ++r)
    for (int k = 0; k < 4; ++k) EXPECT_EQ(identity.At(r, k), r == k ? 1.0f : 0.0f);
}

}  // namespace
