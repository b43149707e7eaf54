// The sky's scattering constants, their upload to c37-c47, the programs
// scenery materials take, and the scatter-object list's limit.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "effects/sky/sky.h"
#include "effects/sky/sky_scatter.h"
#include "platform/graphics/device_call.h"
#include "platform/graphics/shader_program_ids.h"
#include "render/headless_renderer_fixture.h"
#include "render/scene_node.h"

namespace {

// The exact comparisons hold only if the block is computed in float with the same grouping as
// here. For red, -20 * 0.00069713895 + 10 * 0.005740598 is about -0.01394 + 0.05741 = 0.04346,
// which the looser checks further down restate in readable numbers.
TEST(SkyScatterTest, DefaultSettingsGiveTheirConstantsInFloat) {
  float k[CSky::kScatterConstantCount][4];
  ComputeScatterConstants(ScatterSettings{}, k);
  // K6 = R bR + M bM per channel, in float.
  const float expected6[3] = {-20.0f * 0.00069713895f + 10.0f * 0.005740598f,
                              -20.0f * 0.0011788902f + 10.0f * 0.007399687f,
                              -20.0f * 0.002444547f + 10.0f * 0.010514312f};
  for (int c = 0; c < 3; ++c) {
    EXPECT_EQ(k[6][c], expected6[c]);
    EXPECT_EQ(k[7][c], 1.0f / expected6[c]);
  }
  EXPECT_NEAR(k[6][0], 0.04346f, 1e-5f);
  EXPECT_NEAR(k[6][1], 0.05042f, 1e-5f);
  EXPECT_NEAR(k[6][2], 0.05625f, 1e-5f);
  // With the default HG of 0.8 the first value is 1 - 0.64 = 0.36 and the third is 2 * 0.8 = 1.6.
  const float k8[4] = {1.0f - 0.8f * 0.8f, 1.8f, 1.6f, 1.0f};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(k[8][i], k8[i]);
  const float k0[4] = {0.8154f, 0.12669f, 0.01512f, 0.55f};
  const float k1[4] = {0.3f, 0.3f, 0.3f, 1.0f};
  const float k9[4] = {1.0f, 1.442695f, 0.5f, 0.0f};
  const float k10[4] = {1.0f, 0.4f, 0.0f, 1.0f};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(k[0][i], k0[i]);
    EXPECT_EQ(k[1][i], k1[i]);
    EXPECT_EQ(k[9][i], k9[i]);
    EXPECT_EQ(k[10][i], k10[i]);
  }
}

// K7 is the reciprocal of K6, so with both factors at 0 a plain division would give infinity. Only
// finiteness is required; the value put in its place is left open.
TEST(SkyScatterTest, ZeroExtinctionKeepsTheReciprocalFinite) {
  ScatterSettings settings;
  settings.rayleigh = 0.0f;
  settings.mie = 0.0f;
  float k[CSky::kScatterConstantCount][4];
  ComputeScatterConstants(settings, k);
  for (int c = 0; c < 3; ++c) {
    EXPECT_EQ(k[6][c], 0.0f);
    EXPECT_TRUE(std::isfinite(k[7][c])) << c;
  }
}

TEST(SkyScatterTest, SettersRecomputeTheBlock) {
  CSky& sky = CSky::Get();
  const ScatterSettings kept = sky.scatter;
  sky.SetHG(0.5f);
  EXPECT_EQ(sky.scatter_constants[8][0], 0.75f);
  EXPECT_EQ(sky.scatter_constants[8][2], 1.0f);
  // Assigning the settings directly bypasses the setters, so the block is recomputed by hand.
  // Without both steps the shared sky would carry 0.5 into later tests of the process.
  sky.scatter = kept;
  sky.UpdateScatterConstants();
}

// One row of the choice table: the first three fields go in, the rest are expected back. In a
// refused row pass, program and spread are only fillers, since the test returns before comparing
// them.
struct ChoiceCase {
  int32_t kind;
  uint32_t flags;
  uint32_t blend;
  bool accepted;
  uint32_t pass;
  uint32_t program;
  bool spread;
};

class ScatterChoiceTest : public testing::TestWithParam<ChoiceCase> {};

TEST_P(ScatterChoiceTest, KindFlagsAndBlendPickPassAndProgram) {
  const ChoiceCase& c = GetParam();
  const ScatterShaderChoice choice = ChooseScatterShader(c.kind, c.flags, c.blend);
  EXPECT_EQ(choice.accepted, c.accepted);
  if (!c.accepted) return;
  EXPECT_EQ(choice.pass, c.pass);
  EXPECT_EQ(choice.program, c.program);
  EXPECT_EQ(choice.spread_first_slots, c.spread);
}

using shader_program::SkyScatterVertexProgram;
// Kinds 0 and 5 take pass 14 and kind 1 takes pass 13, while kind 2 is refused. The program's
// first argument is true for flag 0x200 or kind 5; its second is the blend. Flag 0x1000 changes
// nothing, but 0x2000, 0x8, 0x10000 and the blend 0x01000000 each refuse the material.
INSTANTIATE_TEST_SUITE_P(
    Table, ScatterChoiceTest,
    testing::Values(ChoiceCase{0, 0, 0, true, 14, SkyScatterVertexProgram(false, 0), false},
                    ChoiceCase{0, 0, 3, true, 14, SkyScatterVertexProgram(false, 3), true},
                    ChoiceCase{1, 0, 2, true, 13, SkyScatterVertexProgram(false, 2), false},
                    ChoiceCase{1, 0x200, 1, true, 13, SkyScatterVertexProgram(true, 1), false},
                    ChoiceCase{5, 0, 0, true, 14, SkyScatterVertexProgram(true, 0), false},
                    ChoiceCase{0, 0x2000, 0, false, 0, 0, false}, ChoiceCase{0, 0x1000, 0, true, 14,
                                                                               SkyScatterVertexProgram(false, 0), false},
                    ChoiceCase{0, 0x8, 0, false, 0, 0, false}, ChoiceCase{0, 0x10000, 0, false, 0, 0, false},
                    ChoiceCase{0, 0, 0x01000000, false, 0, 0, false}, ChoiceCase{2, 0, 0, false, 0, 0, false}));

class SkyScatterDeviceTest : public testing::Test, protected HeadlessRendererFixture {
 protected:
  // Recording is switched on here because the test reads the upload back from the device's list of
  // calls.
  void SetUp() override {
    InstallRenderer();
    device_.SetRecordCalls(true);
  }
  void TearDown() override { RemoveRenderer(); }
};

TEST_F(SkyScatterDeviceTest, ElevenUploadsToC37ThroughC47InKOrder) {
  CSky& sky = CSky::Get();
  device_.ClearCalls();
  sky.UploadScatterConstants();
  std::vector<uint32_t> slots;
  for (const platform::DeviceCall& call : device_.Calls())
    if (call.op == platform::DeviceOp::kSetVertexConstants) slots.push_back(call.args[0]);
  ASSERT_EQ(slots.size(), 11u);
  for (uint32_t i = 0; i < 11; ++i) {
    // The device numbers its slots 96 above the register names, so c37 is recorded as slot 133 and
    // c47 as slot 143.
    EXPECT_EQ(slots[i], 37 + i + 96);
    const float* value = device_.VertexConstant(37 + i + 96);
    for (int c = 0; c < 4; ++c) EXPECT_EQ(value[c], sky.scatter_constants[i][c]) << i;
  }
}

// The vector is sized before any address is taken, so the node pointers stay valid throughout.
// Resetting at the start gives the full 128 places whatever ran before, and resetting at the end
// empties the shared list while the nodes still exist.
TEST(SkyScatterObjectsTest, TheHundredAndTwentyNinthIsNotRegistered) {
  CSky& sky = CSky::Get();
  sky.Reset();
  std::vector<VornObject> nodes(129);
  for (int i = 0; i < 128; ++i) EXPECT_TRUE(sky.AddScatterObject(&nodes[static_cast<size_t>(i)]));
  EXPECT_FALSE(sky.AddScatterObject(&nodes[128]));
  EXPECT_EQ(sky.ScatterObjectCount(), 128);
  sky.Reset();
  EXPECT_EQ(sky.ScatterObjectCount(), 0);
}

}  // namespace
