// The wounded pose graph and its chain search.
#include "characters/wounded_pose_graph.h"

#include <gtest/gtest.h>

#include "core/text/crc_string.h"

namespace {

// Searches the wounded pose graph for clip chains between two poses, then picks single idles and
// transitions from it. Both tests share one graph and compare clips by the CRC of their names. The
// chain search goes by pose order, not by length: from 0 to 3 a maximum of 4 gives three clips by
// way of 1 and 2, though two would do.
TEST(WoundedPoseGraphTest, ChainsFollowTheGraphInPoseOrder) {
  const CWoundedPoses& graph = GetWoundedPoseGraph();
  EXPECT_EQ(&graph, &GetWoundedPoseGraph());  // built once
  const struct {
    int from, to, maximum;
    std::vector<const char*> clips;
  } cases[] = {
      {3, 1, 4, {"Sld1_rolloff_stomach_toLyingDown", "sld1_LyingDown_to_KneesUp"}},
      {0, 3, 4, {"sld1_LyingDown_to_KneesUp", "sld1_KneesUp_to_Fetal", "sld1_Collapse_toStomach"}},
      {0, 3, 2, {"sld1_PainedRoll_toFetal", "sld1_Collapse_toStomach"}},  // 0 -> 1 needs three
      {3, 1, 1, {}},                                                      // a maximum of 1: direct ones only
      {2, 3, 1, {"sld1_Collapse_toStomach"}},
      {5, 1, 4, {}},  // no such pose
  };
  for (const auto& c : cases) {
    uint32_t out[kMaxWoundedPathSteps] = {};
    const int steps = FindWoundedPath(graph, c.from, c.to, 0, out, c.maximum);
    // Must stop the test on a mismatch, since the loop below indexes the expected clips by the
    // returned count.
    ASSERT_EQ(steps, static_cast<int>(c.clips.size())) << c.from << "->" << c.to << " max " << c.maximum;
    for (int i = 0; i < steps; ++i) EXPECT_EQ(out[i], CrcString(0, c.clips[static_cast<size_t>(i)])) << i;
  }
}

TEST(WoundedPoseGraphTest, IdlesAndTransitionsPickByTheRandomNumber) {
  const CWoundedPoses& graph = GetWoundedPoseGraph();
  for (uint32_t r : {0u, 1u, 7u, 12345u})
    EXPECT_EQ(GetWoundedIdle(graph, 2, r), CrcStringConst("sld1_Fetal_idle"));
  EXPECT_EQ(GetWoundedTransition(1, graph, 1, 1), CrcStringConst("sld1_ArmWound"));
  EXPECT_EQ(GetWoundedTransition(1, graph, 1, 7), CrcStringConst("sld1_ArmWound"));  // 7 mod 6
  // Pose 0 reaches 3 only through other poses, so the direct lookup gives 0.
  EXPECT_EQ(GetWoundedTransition(0, graph, 3, 0), 0u);
  // Pose numbers past either end also give 0 instead of a clip.
  EXPECT_EQ(GetWoundedIdle(graph, 4, 0), 0u);
  EXPECT_EQ(GetWoundedIdle(graph, -1, 0), 0u);
  EXPECT_EQ(GetWoundedTransition(-1, graph, 0, 0), 0u);
}

}  // namespace
