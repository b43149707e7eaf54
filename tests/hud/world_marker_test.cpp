// World markers: the alpha's fade and its draw threshold, the velocity's
// damping, spin axes, the orientation's easing and the colour packing.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "hud/world_marker.h"

namespace {

TEST(WorldMarker, TheAlphaFadesToItsTargetAndSetAlphaIsImmediate) {
  CWorldMarker marker;
  marker.target_alpha = 0.0f;
  std::vector<float> alphas;
  for (int i = 0; i < 4; ++i) {
    // Pushed before the step, so alphas[i] is the value after i updates: 0.6, then 0.2, a drop of
    // 0.4 per 0.1 s. The last step is larger than what is left and stops at the target instead of
    // going negative.
    alphas.push_back(marker.alpha);
    marker.Update(0.1f);
  }
  ASSERT_EQ(alphas.size(), 4u);
  EXPECT_FLOAT_EQ(alphas[1], 0.6f);
  EXPECT_NEAR(alphas[2], 0.2f, 1e-6f);
  EXPECT_EQ(alphas[3], 0.0f);
  marker.SetAlpha(1.7f);
  EXPECT_EQ(marker.alpha, 1.0f);
  // The target follows the clamped alpha; were it still 0, the next Update would fade the marker
  // again.
  EXPECT_EQ(marker.target_alpha, 1.0f);
  marker.Update(0.1f);
  EXPECT_EQ(marker.alpha, 1.0f);
}

TEST(WorldMarker, OnlyAnAlphaOfAtLeastOneIn256Draws) {
  struct Case {
    float alpha;
    bool hidden;
    bool visible;
  };
  CWorldMarker marker;
  // A model stands in for the test: Visible looks at the pointer only.
  marker.model = reinterpret_cast<VornObject*>(&marker);
  // 1/256 is about 0.0039, so 0.003 falls just below the threshold and 0.004 just above it. The
  // hidden flag wins even at full alpha.
  for (const Case& c : {Case{0.003f, false, false}, Case{0.004f, false, true}, Case{1.0f, true, false}}) {
    marker.alpha = c.alpha;
    marker.flags = c.hidden ? CWorldMarkerBase::kHidden : 0;
    EXPECT_EQ(marker.Visible(), c.visible) << c.alpha;
  }
  marker.model = nullptr;
  EXPECT_FALSE(marker.Visible());
}

TEST(WorldMarker, VelocityIsDampedToRest) {
  CWorldMarker marker;
  marker.SetPosition(1.0f, 2.0f, 3.0f);
  marker.velocity = Vector3{2.0f, 0.0f, 0.0f};
  marker.Update(0.1f);
  EXPECT_EQ(marker.velocity.x, 0.0f);
  EXPECT_EQ(marker.position.x, 1.0f);
  EXPECT_EQ(marker.transform.m[12], 1.0f);
  EXPECT_EQ(marker.transform.m[14], 3.0f);
  // Faster than the fast step: slowed by it, and the position moves.
  marker.velocity = Vector3{20.0f, 0.0f, 0.0f};
  marker.Update(0.1f);
  // Damping comes before the move: 20 drops to 10, and 10 x 0.1 s carries x from 1 to 2. Moving
  // first would give 3.
  EXPECT_FLOAT_EQ(marker.velocity.x, 10.0f);
  EXPECT_FLOAT_EQ(marker.position.x, 2.0f);
}

TEST(WorldMarker, SpinNeedsAUnitAxisAndTheOrientationSnapsAtHalfASecond) {
  CWorldMarker marker;
  marker.spin_axis = Vector3{0.5f, 0.0f, 0.0f};
  marker.spin_speed = 1.0f;
  marker.Update(0.5f);
  EXPECT_EQ(marker.spin_angle, 0.0f);
  marker.SetSpin(0.0f, 2.0f, 0.0f, 3.0f);
  marker.SetSpin(0.0f, 0.0f, 0.0f, 9.0f);  // too short: kept
  EXPECT_EQ(marker.spin_axis.y, 1.0f);
  EXPECT_EQ(marker.spin_speed, 3.0f);
  marker.Update(1.0f);
  EXPECT_FLOAT_EQ(marker.spin_angle, 3.0f);
  marker.Update(2.0f);
  // 3 + 3 x 2 s = 9 passes a full turn, so the angle wraps to about 2.717.
  EXPECT_NEAR(marker.spin_angle, 9.0f - 6.2831855f, 1e-5f);
  OrientationFromAngles(&marker.target_orientation, 0.0f, 0.0f, 1.0f);
  // Written directly because SetSpin ignores a zero axis and would leave the spin running.
  marker.spin_axis = Vector3{0.0f, 0.0f, 0.0f};
  marker.Update(0.5f);
  const Quaternion& a = marker.orientation;
  const Quaternion& b = marker.target_orientation;
  // The absolute dot product is 1 for equal rotations, since q and -q turn alike.
  EXPECT_NEAR(std::fabs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w), 1.0f, 1e-6f);
}

TEST(WorldMarker, ColoursPackRedFirstAsARGB) {
  // 0.5 x 255 = 127.5 is cut to 0x7F, not rounded up to 0x80.
  EXPECT_EQ(ColourToARGB(1.0f, 0.5f, 0.0f, 1.0f), 0xFFFF7F00u);
  EXPECT_EQ(ColourToARGB(0.0f, 0.0f, 1.0f, 0.0f), 0x000000FFu);
  Quaternion q;
  OrientationFromAngles(&q, 0.0f, 0.0f, 0.0f);
  EXPECT_EQ(q.w, 1.0f);
}

}  // namespace
