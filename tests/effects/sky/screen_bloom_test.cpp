// The screen bloom: its "BloomInfo" keys read through the sky file's own
// reader, the block's canonical text, the flags kept by a level without the
// block, and the bloom's draws on the recording device: nothing while off or
// not ready, else the work surface cleared, one down-sample, 24 blur draws
// in four groups of tap offsets, and the composite back on the screen.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "effects/sky/screen_bloom.h"
#include "effects/sky/sky.h"
#include "platform/graphics/device_call.h"
#include "platform/graphics/headless_graphics_device.h"
#include "render/material.h"
#include "render/render_surface.h"
#include "render/renderer.h"

namespace {

void ReadSky(const std::string& text) {
  CSky::Get().ReadSkyText("level.sky", reinterpret_cast<const uint8_t*>(text.data()),
                          static_cast<uint32_t>(text.size()));
}

class ScreenBloomSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override { CScreenBloom::Get().RestoreDefaults(); }
  void TearDown() override {
    CScreenBloom::Get().RestoreDefaults();
    CSky::Get().RestoreDefaults();
  }
};

TEST_F(ScreenBloomSettingsTest, TheBlocksKeysSetTheFlags) {
  struct Case {
    const char* block;
    uint8_t enable_before;
    uint8_t enable, include_flat;
  };
  const Case cases[] = {
      {"BloomInfo(){ Enable(2); }", 0, 1, 0},
      {"BloomInfo(){ Enable(1); IncludeFlat(7); }", 0, 1, 1},
      {"bloominfo(){ enable(1); includeflat(0); }", 0, 1, 0},  // names without regard to case
      {"BloomInfo(){ Enable(0); }", 1, 0, 0},
      {"BloomInfo(){ Enable(1.0); }", 1, 0, 0},  // a float counts as 0, after the reader's report
      {"BloomInfo(){ Enable(\"1\"); }", 1, 0, 0},  // a string too
      {"BloomInfo(){ Enable(); }", 1, 1, 0},       // no value: the flag stays
      {"BloomInfo(){ Glow(1); Enable(1); }", 0, 1, 0},  // other keys are ignored
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.block);
    CScreenBloom& bloom = CScreenBloom::Get();
    bloom.RestoreDefaults();
    bloom.enable = c.enable_before;
    ReadSky(c.block);
    EXPECT_EQ(bloom.enable, c.enable);
    EXPECT_EQ(bloom.include_flat, c.include_flat);
  }
}

TEST_F(ScreenBloomSettingsTest, TheWriterPrintsTheCanonicalBlock) {
  CScreenBloom& bloom = CScreenBloom::Get();
  EXPECT_EQ(bloom.WriteSettings(), "BloomInfo()\n{\n\tEnable(0);\n\tIncludeFlat(0);\n}\n\n");
  ReadSky("BloomInfo(){ Enable(2); }");
  EXPECT_EQ(bloom.WriteSettings(), "BloomInfo()\n{\n\tEnable(1);\n\tIncludeFlat(0);\n}\n\n");
  ReadSky("BloomInfo(){ IncludeFlat(-3); }");
  EXPECT_EQ(bloom.WriteSettings(), "BloomInfo()\n{\n\tEnable(1);\n\tIncludeFlat(1);\n}\n\n");
}

TEST_F(ScreenBloomSettingsTest, ALevelWithoutTheBlockKeepsTheFlagsOfTheLevelBefore) {
  CScreenBloom& bloom = CScreenBloom::Get();
  ReadSky("BloomInfo(){ Enable(1); IncludeFlat(1); }");
  ReadSky("SkyInfo(){ FogRange(10, 100); }");
  EXPECT_EQ(bloom.enable, 1);
  EXPECT_EQ(bloom.include_flat, 1);
}

// ---- Drawing ---------------------------------------------------------------

class ScreenBloomDrawTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_device_ = platform::SetGraphicsDevice(&device_);
    previous_renderer_ = SetRenderer(nullptr);
    renderer_ = std::make_unique<CConsoleRenderer>();
    const uint32_t config[3] = {0, 1, 0};
    renderer_->CreateRenderTargets(config);
    SetRenderer(renderer_.get());
    CScreenBloom::Get().RestoreDefaults();
  }
  void TearDown() override {
    CScreenBloom::Get().Release();
    CScreenBloom::Get().RestoreDefaults();
    renderer_->ReleaseLevel();
    renderer_->ReleaseLevelStateCaches();
    SetRenderer(nullptr);
    renderer_.reset();
    SetRenderer(previous_renderer_);
    platform::SetGraphicsDevice(previous_device_);
  }
  std::vector<platform::DeviceCall> RenderRecorded() {
    device_.ClearCalls();
    device_.SetRecordCalls(true);
    CScreenBloom::Get().Render();
    device_.SetRecordCalls(false);
    return device_.Calls();
  }
  static int CountOp(const std::vector<platform::DeviceCall>& calls, platform::DeviceOp op) {
    int n = 0;
    for (const platform::DeviceCall& c : calls) n += c.op == op;
    return n;
  }

  platform::HeadlessGraphicsDevice device_;
  platform::IGraphicsDevice* previous_device_ = nullptr;
  CRenderer* previous_renderer_ = nullptr;
  std::unique_ptr<CConsoleRenderer> renderer_;
};

TEST_F(ScreenBloomDrawTest, OffOrNotReadyItMakesNoDeviceCall) {
  CScreenBloom& bloom = CScreenBloom::Get();
  // Enabled but never initialised (no material): nothing.
  bloom.enable = 1;
  EXPECT_FALSE(bloom.Ready());
  EXPECT_TRUE(RenderRecorded().empty());
  // Ready but off: nothing either; the quads were made all the same.
  ASSERT_TRUE(bloom.Init());
  EXPECT_TRUE(bloom.Ready());
  EXPECT_NE(bloom.DownsampleQuad(), nullptr);
  bloom.enable = 0;
  EXPECT_TRUE(RenderRecorded().empty());
  // Released between states: the pointers go, the flags stay.
  bloom.enable = 1;
  bloom.Release();
  EXPECT_EQ(bloom.Material(), nullptr);
  EXPECT_EQ(bloom.CompositeQuad(), nullptr);
  EXPECT_EQ(bloom.enable, 1);
  EXPECT_TRUE(RenderRecorded().empty());
}

TEST_F(ScreenBloomDrawTest, TheDrawSequenceOnTheRecordingDevice) {
  CScreenBloom& bloom = CScreenBloom::Get();
  ASSERT_TRUE(bloom.Init());
  bloom.enable = 1;
  const uint32_t blur_before = bloom.blur_draws;
  const std::vector<platform::DeviceCall> calls = RenderRecorded();
  ASSERT_FALSE(calls.empty());
  // Two target changes (into the work surface, back), one clear, 26 draws.
  EXPECT_EQ(CountOp(calls, platform::DeviceOp::kSetRenderTarget), 2);
  EXPECT_EQ(CountOp(calls, platform::DeviceOp::kClear), 1);
  EXPECT_EQ(CountOp(calls, platform::DeviceOp::kDrawVertices), 26);
  EXPECT_EQ(bloom.blur_draws - blur_before, 24u);
  // The order: target, clear, then every draw, the last after the target
  // comes back.
  size_t first_target = calls.size(), clear = calls.size(), last_target = 0, last_draw = 0, first_draw = calls.size();
  for (size_t i = 0; i < calls.size(); ++i) {
    if (calls[i].op == platform::DeviceOp::kSetRenderTarget) {
      first_target = std::min(first_target, i);
      last_target = i;
    }
    if (calls[i].op == platform::DeviceOp::kClear) clear = std::min(clear, i);
    if (calls[i].op == platform::DeviceOp::kDrawVertices) {
      first_draw = std::min(first_draw, i);
      last_draw = i;
    }
  }
  EXPECT_LT(first_target, clear);
  EXPECT_LT(clear, first_draw);
  EXPECT_LT(last_target, last_draw);
  // The blur's tap offsets: registers 96 (inner) and 98 (outer, 1.5 times)
  // for each group, register 97 the centre at 0; six draws after each.
  const float du = 1.0f / 128.0f;
  const float inner[4][2] = {{-du, -du}, {du, du}, {du, -du}, {-du, du}};
  int group = 0, draws_in_group = -1;
  std::vector<int> group_draws;
  bool centre_zero = false;
  for (const platform::DeviceCall& c : calls) {
    if (c.op == platform::DeviceOp::kSetVertexConstants && !c.args.empty() && c.args[0] == 97) {
      centre_zero = c.Float(2) == 0.0f && c.Float(3) == 0.0f;
    }
    if (c.op == platform::DeviceOp::kSetVertexConstants && !c.args.empty() && c.args[0] == 96) {
      ASSERT_LT(group, 4);
      EXPECT_FLOAT_EQ(c.Float(2), inner[group][0]) << group;
      EXPECT_FLOAT_EQ(c.Float(3), inner[group][1]) << group;
      if (draws_in_group >= 0) group_draws.push_back(draws_in_group);
      draws_in_group = 0;
      ++group;
    }
    if (c.op == platform::DeviceOp::kSetVertexConstants && !c.args.empty() && c.args[0] == 98) {
      EXPECT_FLOAT_EQ(c.Float(2), 1.5f * inner[group - 1][0]);
      EXPECT_FLOAT_EQ(c.Float(3), 1.5f * inner[group - 1][1]);
    }
    if (c.op == platform::DeviceOp::kDrawVertices && draws_in_group >= 0) ++draws_in_group;
  }
  group_draws.push_back(draws_in_group - 1);  // the composite follows the last group
  EXPECT_TRUE(centre_zero);
  EXPECT_EQ(group, 4);
  EXPECT_EQ(group_draws, (std::vector<int>{6, 6, 6, 6}));
}

TEST_F(ScreenBloomDrawTest, TheQuadsFollowTheBackBufferAndTheScreen) {
  CScreenBloom& bloom = CScreenBloom::Get();
  ASSERT_TRUE(bloom.Init());
  bloom.enable = 1;
  RenderRecorded();
  const CRenderSurface* back = renderer_->GetBackBuffer();
  ASSERT_NE(back, nullptr);
  // The composite covers the screen; the down-sample reads the back buffer
  // in texels.
  auto corner = [](CRenderPrimitive* quad, int cursor, uint32_t vertex, int component) {
    RenderItem item;
    EXPECT_TRUE(quad->Lock(0, &item));
    float v[4] = {};
    const VertexCursor& c = item.cursors[cursor];
    if (c.address != nullptr) std::memcpy(v, c.address + vertex * c.stride, std::min<uint32_t>(c.size, 16));
    quad->Unlock();
    return v[component];
  };
  EXPECT_EQ(corner(bloom.CompositeQuad(), RenderItem::kPosition, 2, 0), static_cast<float>(renderer_->ScreenWidth()));
  EXPECT_EQ(corner(bloom.CompositeQuad(), RenderItem::kPosition, 2, 1), static_cast<float>(renderer_->ScreenHeight()));
  EXPECT_EQ(corner(bloom.DownsampleQuad(), RenderItem::kTexture0, 2, 0), static_cast<float>(back->width));
  EXPECT_EQ(corner(bloom.DownsampleQuad(), RenderItem::kTexture0, 2, 1), static_cast<float>(back->height));
  EXPECT_EQ(corner(bloom.DownsampleQuad(), RenderItem::kPosition, 2, 0), 128.0f);
  EXPECT_EQ(corner(bloom.BlurQuad(), RenderItem::kTexture0 + 3, 2, 1), 1.0f);
}

}  // namespace
