/*
 * Draws HUD panels from three rings through a real renderer over a recording headless device, then
 * checks what came out in two ways. The singleton panel renderer reports the quads of its latest
 * draw with panel, pass and texture, while the device's recorded vertex draws confirm that they
 * reached the graphics layer. Drawing needs the quad, the material and the textures together, so
 * the second test takes these away in turn. Since the singleton outlives each test, the fixture
 * must empty it afterwards.
 */
#include "hud/hud_panel_renderer.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/text/crc_string.h"
#include "hud/hud_draw.h"
#include "platform/graphics/headless_graphics_device.h"
#include "render/material.h"
#include "render/render_surface.h"
#include "render/renderer.h"

namespace {

// The panel renderer over the headless device, with its quad, the HUD's
// panel material and three textures of its own.
class HUDPanelRendererTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_device_ = platform::SetGraphicsDevice(&device_);
    previous_renderer_ = SetRenderer(nullptr);
    renderer_ = std::make_unique<CConsoleRenderer>();
    renderer_->InitStateCache();
    SetRenderer(renderer_.get());
    CreateHUDMaterials();
    for (int i = 0; i < CHUDPanelRenderer::kTextures; ++i) {
      textures_[i] = new CRenderSurface(CrcString(0, i == 0 ? "panel_a" : i == 1 ? "panel_b" : "panel_c"));
      textures_[i]->width = textures_[i]->height = 16;
    }
    Panels().Create();
    // Recording starts only after the materials, textures and quad exist, so nothing issued while
    // making them enters the counts.
    device_.SetRecordCalls(true);
  }
  void TearDown() override {
    // Panels are locals of the test body and are gone by now, so the rings must drop their
    // pointers before another test uses the singleton.
    Panels().Release();
    for (CRenderSurface* texture : textures_) texture->Release();
    ReleaseHUDIconMaterials();
    ReleaseHUDPanelMaterial();
    renderer_->ReleaseLevel();
    renderer_->ReleaseLevelTextureSets();
    renderer_->ReleaseLevelStateCaches();
    // The previous renderer goes back in before this one is destroyed, so the global pointer never
    // refers to a dead object.
    SetRenderer(previous_renderer_);
    renderer_.reset();
    platform::SetGraphicsDevice(previous_device_);
  }
  static CHUDPanelRenderer& Panels() { return CHUDPanelRenderer::Get(); }
  void GiveTextures() {
    for (int i = 0; i < CHUDPanelRenderer::kTextures; ++i) Panels().SetTexture(i, textures_[i]);
  }
  // Counts the vertex draws since the last call and clears the record, so consecutive draws add up
  // until this is asked.
  size_t Draws() {
    size_t n = 0;
    for (const platform::DeviceCall& call : device_.Calls()) n += call.op == platform::DeviceOp::kDrawVertices;
    device_.ClearCalls();
    return n;
  }
  static CHUDPanel Panel(uint32_t value, bool first, bool second) {
    CHUDPanel panel;
    panel.value = value;
    panel.passes[0].draw = first ? 1 : 0;
    panel.passes[1].draw = second ? 1 : 0;
    panel.passes[0].vertex_value = 0x80FFFFFFu;
    panel.passes[1].vertex_value = 0x40FFFFFFu;
    return panel;
  }
  platform::HeadlessGraphicsDevice device_;
  platform::IGraphicsDevice* previous_device_ = nullptr;
  CRenderer* previous_renderer_ = nullptr;
  std::unique_ptr<CConsoleRenderer> renderer_;
  CRenderSurface* textures_[CHUDPanelRenderer::kTextures] = {};
};

TEST_F(HUDPanelRendererTest, TheRingsDrawInThePassOrderWithTheirTexturesAndOnlyThePassesTheyAskFor) {
  CHUDPanel first = Panel(0xFF102030u, true, true);    // ring 1: its first pass only is drawn
  CHUDPanel both = Panel(0xFF405060u, true, true);     // ring 2: first and second pass
  CHUDPanel second = Panel(0xFF708090u, false, true);  // ring 2: second pass only
  CHUDPanel third = Panel(0xFFA0B0C0u, true, false);   // ring 3
  CHUDPanel hidden = Panel(0xFFFFFFFFu, false, false);
  // Ring indices start at 0: ring 1 in the notes above is index 0, and index 3 is already out of
  // range.
  ASSERT_TRUE(Panels().Add(0, &first));
  ASSERT_TRUE(Panels().Add(1, &both));
  ASSERT_TRUE(Panels().Add(1, &second));
  ASSERT_TRUE(Panels().Add(2, &third));
  ASSERT_TRUE(Panels().Add(2, &hidden));
  EXPECT_FALSE(Panels().Add(2, &third));  // once a ring
  EXPECT_FALSE(Panels().Add(3, &third));
  EXPECT_FALSE(Panels().Add(0, nullptr));
  GiveTextures();
  ASSERT_TRUE(Panels().Ready());
  Panels().Draw();
  using Quad = CHUDPanelRenderer::DrawnQuad;
  const std::vector<Quad>& drawn = Panels().last_drawn;
  // One quad from index 0, two from both, one from second and one from third make five; hidden
  // asks for no pass and adds none.
  ASSERT_EQ(drawn.size(), 5u);
  // A for rings 1 and 2 (first pass), C for ring 2 (second pass), B for ring 3.
  const Quad expected[] = {{&first, 0, 0}, {&both, 0, 0}, {&both, 1, 2}, {&second, 1, 2}, {&third, 0, 1}};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(drawn[i].panel, expected[i].panel) << i;
    EXPECT_EQ(drawn[i].pass, expected[i].pass) << i;
    EXPECT_EQ(drawn[i].texture, expected[i].texture) << i;
  }
  // Removing second takes away its single quad, so third moves from position 4 to 3.
  EXPECT_TRUE(Panels().Remove(1, &second));
  EXPECT_FALSE(Panels().Remove(1, &second));
  Panels().Draw();
  ASSERT_EQ(Panels().last_drawn.size(), 4u);
  EXPECT_EQ(Panels().last_drawn[3].panel, &third);
  EXPECT_EQ(Panels().last_drawn[3].texture, 1);
  EXPECT_EQ(Panels().panels_drawn, 4u);
  EXPECT_EQ(Draws(), 9u);  // five quads, then four
  // The last panel drawn leaves its value on the material.
  EXPECT_EQ(HUDElementRenderer().panel_material->colour, third.value);
}

TEST_F(HUDPanelRendererTest, NothingIsDrawnWhileATextureTheQuadOrTheMaterialIsMissing) {
  CHUDPanel panel = Panel(0xFF000000u, true, true);
  ASSERT_TRUE(Panels().Add(0, &panel));
  // No textures yet.
  EXPECT_FALSE(Panels().Ready());
  Panels().Draw();
  EXPECT_EQ(Panels().panels_drawn, 0u);
  EXPECT_EQ(Draws(), 0u);
  GiveTextures();
  // In the other test texture 1 serves only ring index 2, which is empty here, yet its absence
  // stops the panel in ring 0 too.
  Panels().SetTexture(1, nullptr);
  Panels().Draw();
  EXPECT_EQ(Draws(), 0u);
  GiveTextures();
  ReleaseHUDPanelMaterial();
  Panels().Draw();
  EXPECT_EQ(Draws(), 0u);
  CreateHUDMaterials();
  Panels().Draw();
  // The panel asks for both passes, but ring index 0 draws just the first, hence one quad.
  EXPECT_EQ(Draws(), 1u);
  // The HUD teardown lets go of the quad, the rings and the textures.
  const int32_t held = textures_[0]->RefCount();
  Panels().Release();
  // Only the panel renderer's own reference goes; the fixture keeps its own until TearDown.
  EXPECT_EQ(textures_[0]->RefCount(), held - 1);
  EXPECT_TRUE(Panels().Ring(0).empty());
  // Textures and panel are back, so the missing quad alone accounts for the zero draws until
  // Create, which keeps both.
  GiveTextures();
  Panels().Add(0, &panel);
  Panels().Draw();
  EXPECT_EQ(Draws(), 0u);
  Panels().Create();
  Panels().Draw();
  EXPECT_EQ(Draws(), 1u);
}

}  // namespace
