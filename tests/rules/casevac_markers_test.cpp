// The casualty-evacuation markers: their rise, scale and alpha with the
// manager's phase and the drop's size, and no drawing without a controlled
// unit.
#include "rules/casevac_markers.h"

#include <gtest/gtest.h>

#include "rules/rules_services.h"

namespace {

TEST(CasevacMarkers, TheMarkerRisesAndGrowsWithThePhase) {
  const struct {
    float phase, size;
    float s, alpha, lift;
  } cases[] = {
      {0.0f, 1.0f, 0.0f, 0.0f, 0.0f},
      {1.0f, 1.0f, 1.0f, 0.45f, 1.15f},
      {0.5f, 1.0f, 0.70711f, 0.1125f, 0.81317f},
      {1.5f, 1.0f, 1.0f, 0.45f, 1.15f},   // the phase is limited to 1
      {-0.5f, 1.0f, 0.0f, 0.0f, 0.0f},
      {1.0f, 0.5f, 0.70711f, 0.1125f, 0.81317f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.phase);
    const CasevacMarkerPose pose = CasevacMarkerPoseAt(c.phase, c.size, 0.15f);
    EXPECT_NEAR(pose.s, c.s, 1e-5f);
    EXPECT_NEAR(pose.alpha, c.alpha, 1e-6f);
    EXPECT_NEAR(pose.lift, c.lift, 1e-5f);
  }
}

TEST(CasevacMarkers, NothingIsDrawnWithoutALevelOrAControlledUnit) {
  CCasevacManager& manager = CCasevacManager::Get();
  manager.ResetLevel();
  EXPECT_EQ(manager.DrawMarkers(0.033f), 0);
  manager.SetUpLevel();
  CCasevacDrop drop;
  drop.faction = 0x1234;
  drop.resupplies = 1;
  ASSERT_GE(manager.RegisterDrop(drop), 0);
  EXPECT_EQ(manager.DrawMarkers(0.033f), 0);
  manager.ResetLevel();
}

}  // namespace
