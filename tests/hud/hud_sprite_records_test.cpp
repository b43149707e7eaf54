/*
 * Checks the arithmetic under the HUD against worked values: stick shaping, distance falloff,
 * sprite rectangles and texture coordinates, damping and 2D transforms. Sprite positions go in as
 * fractions of a 640 by 480 screen and come back as pixels. HUDSpriteSqueeze is a global that
 * changes what Rectangle returns, so a test that sets it has to put it back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "core/text/crc_string.h"
#include "hud/hud_camera_control.h"
#include "hud/hud_records.h"
#include "hud/hud_sprite.h"
#include "render/render_surface.h"

namespace {

TEST(HUDStick, ShapingDeadZoneAndAttenuation) {
  // The first component is scaled by the stick's length over its larger component: 0.5, 0.5 has
  // length 0.7071 and gives 0.5 * 0.7071 / 0.5. The result stops at 1, where 1.0, 0.02 would
  // otherwise give 1.0002.
  const struct {
    float a, b, out;
  } sticks[] = {{0.5f, 0.5f, 0.70710677f}, {1.0f, 0.02f, 1.0f},  {0.02f, 1.0f, 0.020004f},
                {0.005f, 1.0f, 0.005f},    {-0.6f, 0.3f, -0.67082039f}, {0.3f, -0.6f, 0.33541020f}};
  for (const auto& s : sticks) EXPECT_NEAR(AnalogStickComponent(s.a, s.b), s.out, 1e-5f) << s.a << "," << s.b;
  // What lies beyond 0.5 is stretched back to the full range, so 0.75 becomes (0.75 - 0.5) / 0.5 =
  // 0.5. Exactly 0.5 still counts as dead.
  const struct {
    float in, out;
    bool live;
  } zones[] = {{0.75f, 0.5f, true}, {-0.75f, -0.5f, true}, {0.5f, 0.0f, false}, {-0.2f, 0.0f, false}};
  for (const auto& z : zones) {
    float v = z.in;
    EXPECT_EQ(StickDeadZone(&v), z.live);
    EXPECT_FLOAT_EQ(v, z.out);
  }
  const struct {
    float near_distance, far_distance, d, out;
  } ranges[] = {{10, 30, 5, 1.0f}, {10, 30, 20, 0.5f}, {10, 30, 40, 0.0f}, {30, 30, 30, 0.0f}, {0, 0, 1, 0.0f},
                {5, -1, 0, 0.0f}};
  for (const auto& r : ranges) {
    const float v = DistanceAttenuation(AttenuationRange{r.near_distance, r.far_distance}, r.d);
    // Within the range the falloff is (30 - 20) / (30 - 10) = 0.5. Equal distances would turn that
    // into 0 / 0, so an empty or reversed range has to give 0.
    EXPECT_FALSE(std::isnan(v));
    EXPECT_FLOAT_EQ(v, r.out) << r.near_distance << " " << r.far_distance << " " << r.d;
  }
  EXPECT_EQ(HUDOptionFlags, 0x20A9u);
  EXPECT_EQ(HUDCues().deny, CrcStringConst("Menu::hud_deny"));
}

TEST(HUDSprite, PlacementCentringSqueezeAndTransposedCoordinates) {
  CRenderSurface* texture = new CRenderSurface(CrcStringConst("sprite"));
  texture->width = 64;
  texture->height = 32;
  HUDSprite sprite;
  sprite.texture = texture;  // the sprite's reference
  float l, t, r, b;
  sprite.x = 1.0f;
  EXPECT_TRUE(sprite.Rectangle(&l, &t, &r, &b));
  EXPECT_FLOAT_EQ(l, 640.0f);
  sprite.x = 1.01f;
  EXPECT_FALSE(sprite.Rectangle(&l, &t, &r, &b));
  sprite.x = 0.5f, sprite.y = 0.5f;
  sprite.flags = HUDSprite::kCentreX | HUDSprite::kCentreY | HUDSprite::kTextureSize;
  ASSERT_TRUE(sprite.Rectangle(&l, &t, &r, &b));
  // The centre lies at 320, 240, and half the texture's 64 by 32 is taken off it.
  EXPECT_FLOAT_EQ(l, 288.0f);
  EXPECT_FLOAT_EQ(t, 224.0f);
  EXPECT_FLOAT_EQ(r, 352.0f);
  sprite.flags = HUDSprite::kCentreX;
  sprite.width = 100.0f / 640.0f;
  HUDSpriteSqueeze = 1;
  ASSERT_TRUE(sprite.Rectangle(&l, &t, &r, &b));
  HUDSpriteSqueeze = 0;
  // The squeeze narrows 100 pixels to 75 and leaves the centre where it was.
  EXPECT_NEAR(r - l, 75.0f, 1e-3f);
  EXPECT_NEAR((l + r) * 0.5f, 320.0f, 1e-3f);
  sprite.width = -0.1f;
  EXPECT_FALSE(sprite.Rectangle(&l, &t, &r, &b));
  sprite.flags = HUDSprite::kTransposed;
  float s[4], tc[4];
  sprite.TexCoords(s, tc);
  EXPECT_EQ(s[1], 0.0f);
  EXPECT_EQ(tc[1], 1.0f);
  EXPECT_EQ(s[3], 1.0f);
  EXPECT_EQ(tc[3], 0.0f);
  HUDSprite copy;
  copy.Assign(sprite);
  EXPECT_EQ(copy.texture, texture);
  EXPECT_EQ(copy.flags, HUDSprite::kTransposed);
}

TEST(HUDRecords, SmoothDampVectorsAndTransforms) {
  Vector3 velocity{0, 0, 0};
  Vector3 out = SmoothDamp(Vector3{0, 0, 0}, &velocity, Vector3{1, 0, 0}, 1.0f, 0.1f);
  EXPECT_NEAR(out.x, 0.98274f, 1e-5f);
  EXPECT_NEAR(velocity.x, -0.32758f, 1e-5f);
  // A last argument of 0 returns the target at once and does not write the velocity, so the 0.5
  // survives.
  Vector3 kept{0.5f, 0, 0};
  out = SmoothDamp(Vector3{0, 0, 0}, &kept, Vector3{1, 2, 3}, 1.0f, 0.0f);
  EXPECT_EQ(out.x, 1.0f);
  EXPECT_EQ(out.z, 3.0f);
  EXPECT_EQ(kept.x, 0.5f);
  const HUDVector2 zero = Normalize2D(HUDVector2{0, 0});
  EXPECT_EQ(zero.x, 0.0f);
  EXPECT_EQ(zero.y, 0.0f);
  const HUDVector2 scaled = ScaleToLength2D(HUDVector2{3, 4}, 10.0f);
  EXPECT_FLOAT_EQ(scaled.x, 6.0f);
  const HUDVector2 mapped = MapToScreen(HUDVector2{320, 240}, 640, 480);
  EXPECT_FLOAT_EQ(mapped.x, 320.0f);
  EXPECT_FLOAT_EQ(mapped.y, 240.0f);
  HUDTransform2D m;
  m.t[0] = 5.0f;
  const HUDTransform2D r = Rotate2D(m, 1.5707964f);
  // The point is moved first and turned afterwards: 1, 0 goes to 6, 0 and a quarter turn takes
  // that to 0, 6.
  const HUDVector2 p = TransformPoint2D(r, HUDVector2{1, 0});
  EXPECT_NEAR(p.x, 0.0f, 1e-6f);
  EXPECT_NEAR(p.y, 6.0f, 1e-6f);
  EXPECT_NEAR(TransformPoint2D(r, HUDVector2{0, 0}).y, 5.0f, 1e-6f);  // the translation turns too
  EXPECT_NEAR(PitchOfDirection(Vector3{1, 1, 0}), 0.78539819f, 1e-6f);
}

}  // namespace
