// The compass strip: headings against the map's axes, the ticks within the
// visible arc, the strip's bow, placing icons or sending them to the edge
// lists, the edge lists' order and the distance text.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "hud/hud_compass.h"
#include "hud/hud_services.h"

namespace {

// The label at the strip's centre for a view direction.
std::u16string CentreLabel(const Vector3& forward) {
  const CHUDCompass& compass = CHUDCompass::Get();
  const float heading = CHUDCompass::Heading(forward);
  for (int32_t k = 0; k < compass.tick_count; ++k)
    if (std::fabs(compass.TickBearing(heading, k)) < 0.001f && CHUDCompass::TickLabel(k) != nullptr)
      return CHUDCompass::TickLabel(k);
  return u"";
}

TEST(HUDCompass, TheMapsAxesPutNorthAndEastAtTheCentre) {
  const CGPSMap& map = CGPSMap::Get();
  EXPECT_EQ(CentreLabel(map.axes[0]), u"N");
  EXPECT_EQ(CentreLabel(map.axes[1]), u"E");
  EXPECT_EQ(CentreLabel(Vector3{-map.axes[1].x, 0.0f, -map.axes[1].z}), u"W");
}

// The level's map box gives the map its frame: turned a quarter, "N" lies
// along minus the box's third row. A short record or one with a number that
// is not finite leaves the frame; the next level starts on the world's axes.
TEST(HUDCompass, TheMapBoxGivesTheFrameTheCompassReads) {
  CGPSMap& map = CGPSMap::Get();
  map.ClearLists();
  auto record = [](float half0, float m8) {
    std::vector<uint8_t> bytes(89, 0);
    // Rows: first (0, 0, -1), second (0, 1, 0), third (1, 0, 0) scaled,
    // centre (10, 2, 20).
    const float m[16] = {0, 0, -1, 0, 0, 1, 0, 0, m8, 0, 0, 0, 10, 2, 20, 1};
    std::memcpy(bytes.data(), m, sizeof m);
    const float half[2] = {half0, 50.0f};
    std::memcpy(bytes.data() + 72, half, sizeof half);
    return bytes;
  };
  const std::vector<uint8_t> box = record(30.0f, 1.0f);
  map.AddBoxTrigger(box.data(), static_cast<uint32_t>(box.size()));
  EXPECT_EQ(map.axes[0].x, -1.0f);
  EXPECT_EQ(map.axes[1].z, -1.0f);
  EXPECT_EQ(map.centre.x, 10.0f);
  EXPECT_EQ(map.centre.y, 0.0f);
  EXPECT_EQ(map.half_extents.x, 30.0f);
  EXPECT_EQ(map.half_extents.z, 50.0f);
  EXPECT_EQ(CentreLabel(Vector3{-1.0f, 0.0f, 0.0f}), u"N");
  EXPECT_EQ(CentreLabel(Vector3{0.0f, 0.0f, -1.0f}), u"E");
  // Refused: short, or not finite; the frame stays.
  map.AddBoxTrigger(box.data(), 60);
  const std::vector<uint8_t> bad = record(std::numeric_limits<float>::quiet_NaN(), 1.0f);
  map.AddBoxTrigger(bad.data(), static_cast<uint32_t>(bad.size()));
  const std::vector<uint8_t> bad_axis = record(30.0f, std::numeric_limits<float>::infinity());
  map.AddBoxTrigger(bad_axis.data(), static_cast<uint32_t>(bad_axis.size()));
  EXPECT_EQ(map.axes[0].x, -1.0f);
  EXPECT_EQ(map.half_extents.x, 30.0f);
  map.ClearLists();
  // The default frame: top of the map towards -Z, right towards +X.
  EXPECT_EQ(map.axes[0].z, -1.0f);
  EXPECT_EQ(map.axes[1].x, 1.0f);
  EXPECT_EQ(map.half_extents.x, 200.0f);
}

TEST(HUDCompass, TicksShowWithinFortyDegreesOnABowedStrip) {
  const CHUDCompass& compass = CHUDCompass::Get();
  EXPECT_TRUE(compass.OnStrip(compass.TickBearing(40.0f, 0)));
  EXPECT_FALSE(compass.OnStrip(compass.TickBearing(40.1f, 0)));
  EXPECT_TRUE(compass.OnStrip(compass.TickBearing(-40.0f, 0)));
  EXPECT_FLOAT_EQ(compass.TickBearing(170.0f, 31), -178.75f);  // wrapped
  EXPECT_FLOAT_EQ(compass.StripY(0.0f), 89.0f);
  EXPECT_NEAR(compass.StripY(40.0f), 71.7f, 0.05f);
  EXPECT_EQ(CHUDCompass::TickLabel(3), nullptr);
  EXPECT_EQ(std::u16string(CHUDCompass::TickLabel(28)), u"SW");
}

TEST(HUDCompass, ObjectivesWithinTheArcArePlacedAndOthersGoToAnEdge) {
  const CHUDCompass& compass = CHUDCompass::Get();
  const Vector3 forward{0.0f, 0.0f, 1.0f};
  struct Case {
    float degrees;  // the object's bearing from the view, positive to the right
    bool placed;
  };
  for (const Case& c : {Case{30.0f, true}, Case{-30.0f, true}, Case{50.0f, false}, Case{180.0f, false}}) {
    const float r = -c.degrees * 0.017453292f;
    const Vector3 direction{std::sin(r), 0.0f, std::cos(r)};
    float a = 0.0f, x = 0.0f, y = 0.0f;
    ASSERT_TRUE(CHUDCompass::RelativeBearing(forward, direction, &a));
    EXPECT_NEAR(std::fabs(a), std::fabs(c.degrees), 0.01f);
    EXPECT_EQ(compass.PlaceOnStrip(forward, direction, &x, &y), c.placed) << c.degrees;
  }
  float a = 0.0f;
  EXPECT_FALSE(CHUDCompass::RelativeBearing(Vector3{0, 1, 0}, Vector3{0, -1, 0}, &a));
}

TEST(HUDCompass, EdgeListsStaySortedWithoutRepeats) {
  CHUDCompass& compass = CHUDCompass::Get();
  for (auto& side : compass.edges)
    for (auto& entry : side) entry = CHUDCompass::EdgeEntry{};
  for (int32_t kind : {4, 1, 3, 1}) compass.AddToEdge(1, kind);
  std::vector<int32_t> kinds;
  for (const auto& entry : compass.edges[1])
    if (entry.used) kinds.push_back(entry.kind);
  EXPECT_EQ(kinds, (std::vector<int32_t>{1, 3, 4}));
  EXPECT_EQ(compass.edges[0][0].used, 0);
  // A full list drops its last entry for a smaller kind.
  compass.AddToEdge(1, 5);
  compass.AddToEdge(1, 2);
  kinds.clear();
  for (const auto& entry : compass.edges[1]) kinds.push_back(entry.kind);
  EXPECT_EQ(kinds, (std::vector<int32_t>{1, 2, 3, 4}));
}

TEST(HUDCompass, TheDistanceTextAndTheCustomTextsAreBounded) {
  EXPECT_EQ(CHUDCompass::DistanceText(12.54f), u"12.5m");
  EXPECT_EQ(CHUDCompass::DistanceText(0.0f), u"0.0m");
  CHUDCompass& compass = CHUDCompass::Get();
  const std::u16string longer(300, u'x');
  compass.SetCustomText(longer.c_str(), u"title");
  EXPECT_EQ(std::u16string(compass.custom_line).size(), 127u);
  EXPECT_EQ(std::u16string(compass.custom_title), u"title");
  compass.Teardown();
  EXPECT_EQ(compass.custom_line[0], u'\0');
}

}  // namespace
