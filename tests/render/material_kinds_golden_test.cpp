// The passes of each material kind of the sample level in every render mode,
// on the recording device after the real start of "outpost": one material of
// each kind on a queued quad, its draw list played in modes 0 to 6 (the
// default light rig in the modes that light), and the calls compared with a
// golden log per kind.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "render/material.h"
#include "render/material_kinds.h"
#include "render/render_primitive.h"
#include "material_scene.h"
#include "render_golden_fixture.h"
#include "subset_node.h"

namespace {

class GoldenLogMaterialKindsTest : public GoldenLogRenderFixture {};

TEST_F(GoldenLogMaterialKindsTest, EachKindsPassesInModesZeroToSix) {
  StartUp();
  EnterGame("outpost");
  for (const MaterialKindCase& c : kMaterialKindCases) {
    SCOPED_TRACE(c.material);
    const std::unique_ptr<SubsetNode> quad = KindOnAQuad(c);
    ASSERT_NE(quad, nullptr);
    VornObject& node = quad->node;
    size_t draws = 0;
    const std::string calls = Calls(0xFF000000u, [&] {
      CConsoleRenderer& r = StartedRenderer();
      r.SetForcedList(true, 2);
      r.QueueMeshSubset(&node, 0);
      r.SetForcedList(false, 0);
      ASSERT_EQ(r.GetDrawList(2).count, 1);
      for (uint32_t mode = 0; mode <= 6; ++mode) {
        Section("mode " + std::to_string(mode));
        r.SetRenderMode(mode);
        r.DrawList(2, 0);
      }
      r.SetRenderMode(0);
    });
    for (size_t at = calls.find("\nDraw"); at != std::string::npos; at = calls.find("\nDraw", at + 1)) ++draws;
    // Each kind draws in some mode.
    EXPECT_GT(draws, 0u);
    EXPECT_TRUE(platform::MatchesGoldenLog(c.golden, calls));
  }
}

}  // namespace
