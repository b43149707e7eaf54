/*
 * Exercises HUD drawing from texture to draw call on a headless graphics device, then the
 * arithmetic helpers around it. The fixture registers a few textures with a renderer, the palette
 * turns them into numbered icons, and widgets take those icons and enter a ring that
 * DrawHUDElements walks. The device records its calls, so a test judges a pass by counting vertex
 * draws. Rings, palette, materials and element renderer are reached through global accessors, so
 * the fixture sets them up and releases them around each of its tests. The last tests run without
 * the fixture and check packing, pulses, movement, projection and the cursor trail.
 */
#include "hud/hud_elements.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/text/crc_string.h"
#include "hud/hud_draw.h"
#include "platform/graphics/headless_graphics_device.h"
#include "render/render_surface.h"
#include "render/renderer.h"

namespace {

// A renderer over the headless device with a few palette textures.
class HUDElementsTest : public ::testing::Test {
 protected:
  // The device is set before the renderer is built, and the renderer is made current before the
  // HUD materials are created. Both previous values are kept for TearDown.
  void SetUp() override {
    previous_device_ = platform::SetGraphicsDevice(&device_);
    previous_renderer_ = SetRenderer(nullptr);
    renderer_ = std::make_unique<CConsoleRenderer>();
    renderer_->InitStateCache();
    SetRenderer(renderer_.get());
    for (const char* name : {"HUD_GPS_FIRETEAM", "HUD_ICON_ARROW", "5_HUD_CEFILL"}) {
      auto* texture = new CRenderSurface(CrcStringConst(name));
      texture->width = texture->height = 32;
      renderer_->RegisterTexture(texture->NameHash(), texture);
      texture->Release();  // the registry holds it
    }
    // The rings outlive a single test, so they are emptied here to keep leftover elements out of
    // the ring counts.
    ResetHUDRings();
    CreateHUDMaterials();
    HUDElementRenderer().enabled = 1;
    device_.SetRecordCalls(true);
  }
  // Undoes SetUp from the users down to the owners: rings, palette and materials go first, then
  // the renderer's textures and caches. The renderer is destroyed before the previous device comes
  // back.
  void TearDown() override {
    ResetHUDRings();
    CHUDPalette::Get().Release();
    ReleaseHUDIconMaterials();
    ReleaseHUDPanelMaterial();
    renderer_->ReleaseLevel();
    renderer_->ReleaseRegisteredTextures();
    renderer_->ReleaseLevelStateCaches();
    SetRenderer(previous_renderer_);
    renderer_.reset();
    platform::SetGraphicsDevice(previous_device_);
  }
  // Counts the vertex draws recorded since the last clear, each match adding 1, and then clears
  // the record. A second call without a new pass therefore returns 0.
  size_t Draws() {
    size_t n = 0;
    for (const platform::DeviceCall& call : device_.Calls()) n += call.op == platform::DeviceOp::kDrawVertices;
    device_.ClearCalls();
    return n;
  }
  platform::HeadlessGraphicsDevice device_;
  platform::IGraphicsDevice* previous_device_ = nullptr;
  CRenderer* previous_renderer_ = nullptr;
  std::unique_ptr<CConsoleRenderer> renderer_;
};

TEST_F(HUDElementsTest, ThePaletteLoadsTheNamedEntriesAndSharesDuplicates) {
  CHUDPalette& palette = CHUDPalette::Get();
  // Load counts filled entries, not textures: three registered textures give four entries because
  // 39 and 48 share one.
  EXPECT_EQ(palette.Load(), 4);  // 0, 39, 48 and 67 have their textures
  EXPECT_NE(palette.Entry(39), nullptr);
  EXPECT_EQ(palette.Entry(39), palette.Entry(48));
  EXPECT_NE(palette.Entry(0), nullptr);
  EXPECT_NE(palette.Entry(67), nullptr);
  EXPECT_EQ(palette.Entry(1), nullptr);  // its texture is missing
  EXPECT_EQ(palette.Entry(2), nullptr);  // an empty name
  EXPECT_EQ(palette.Entry(96), nullptr);
  EXPECT_EQ(palette.Entry(-1), nullptr);
  EXPECT_STREQ(CHUDPalette::EntryName(95), "HUD_CE_ACTION");
  EXPECT_EQ(CHUDPalette::EntryName(96), nullptr);
  CHUDWidget widget;
  widget.SetIcon(48);
  EXPECT_EQ(widget.element.icon, palette.Entry(39));
  // An index past the table clears the icon set just before instead of keeping it.
  widget.SetIcon(96);
  EXPECT_EQ(widget.element.icon, nullptr);
  widget.SetIcon(-1);
  EXPECT_EQ(widget.element.icon, nullptr);
  // A later load starts from an empty table.
  palette.Release();
  EXPECT_EQ(palette.Filled(), 0);
}

TEST_F(HUDElementsTest, RingsDrawByLayerInAppendOrderAndDropOneFrameElements) {
  CHUDPalette::Get().Load();
  CHUDWidget a, b, c, persistent;
  for (CHUDWidget* w : {&a, &b, &c, &persistent}) w->SetIcon(0);
  a.element.SetLayer(5);
  b.element.SetLayer(2);
  c.element.SetLayer(2);
  a.element.flags &= ~hud_element_flag::kPersistent;
  b.element.flags &= ~hud_element_flag::kPersistent;
  c.element.flags &= ~hud_element_flag::kPersistent;
  // The append order is a, b, persistent, c with layers 5, 2, 0, 2, so neither append order nor
  // layer alone would give the expected result.
  a.AddToDrawList();
  b.AddToDrawList();
  persistent.SetVisible(true);
  c.AddToDrawList();
  EXPECT_EQ(HUDRingCount(0), 4u);
  const CHUDElement* order[8] = {};
  device_.ClearCalls();
  DrawHUDElements(0, order, 8);
  // Layer 0 first, then layer 2 in append order, then layer 5.
  EXPECT_EQ(order[0], &persistent.element);
  EXPECT_EQ(order[1], &b.element);
  EXPECT_EQ(order[2], &c.element);
  EXPECT_EQ(order[3], &a.element);
  EXPECT_EQ(Draws(), 4u);
  // The pass itself takes the three one-frame elements out of the ring, 4 down to 1, so the next
  // pass draws once.
  EXPECT_EQ(HUDRingCount(0), 1u);
  EXPECT_TRUE(persistent.element.InRing());
  EXPECT_FALSE(a.element.InRing());
  DrawHUDElements(0, order, 8);
  EXPECT_EQ(Draws(), 1u);
  // Hiding removes the element from the ring at once, without waiting for a pass.
  persistent.SetVisible(false);
  EXPECT_EQ(HUDRingCount(0), 0u);
}

TEST_F(HUDElementsTest, QuadsSkipWithoutIconWidthOrAlphaAndShadowsOnlyWhenAxisAligned) {
  CHUDPalette::Get().Load();
  struct Case {
    const char* what;
    float width;
    uint8_t alpha;
    bool icon;
    uint32_t culled;
    size_t draws;
  };
  // Each row after the first changes one field of the drawn case, so a wrong count points at a
  // single condition.
  const Case cases[] = {{"drawn", 32.0f, 255, true, 0, 1},      {"no width", 0.0f, 255, true, 0, 0},
                        {"no alpha", 32.0f, 0, true, 0, 0},     {"no icon", 32.0f, 255, false, 0, 0},
                        {"culled", 32.0f, 255, true, hud_element_flag::kCulled, 0}};
  for (const Case& c : cases) {
    CHUDWidget w;
    if (c.icon) w.SetIcon(0);
    w.element.width = c.width;
    w.element.SetAlphaByte(c.alpha);
    w.element.flags |= c.culled;
    w.AddToDrawList();
    device_.ClearCalls();
    DrawHUDElements(0);
    EXPECT_EQ(Draws(), c.draws) << c.what;
  }
  CHUDWidget shadowed;
  shadowed.SetIcon(0);
  shadowed.element.flags |= hud_element_flag::kShadow;
  shadowed.element.SetShadowOffset(3);
  shadowed.AddToDrawList();
  // The shadow counter keeps running across passes, so the checks compare against this starting
  // value.
  const uint32_t shadows = HUDElementRenderer().shadows_drawn;
  DrawHUDElements(0);
  EXPECT_EQ(HUDElementRenderer().shadows_drawn, shadows + 1);
  // Even this small angle counts as rotated, so the second pass leaves the shadow counter where it
  // was.
  shadowed.element.rotation = 0.001f;
  shadowed.AddToDrawList();
  DrawHUDElements(0);
  EXPECT_EQ(HUDElementRenderer().shadows_drawn, shadows + 1);
  // Nothing at all while the renderer is switched off (the GPS map).
  HUDElementRenderer().enabled = 0;
  shadowed.AddToDrawList();
  device_.ClearCalls();
  DrawHUDElements(0);
  EXPECT_EQ(Draws(), 0u);
  // The skipped pass leaves the element in its ring.
  EXPECT_EQ(HUDRingCount(0), 1u);
  HUDElementRenderer().enabled = 1;
}

TEST_F(HUDElementsTest, QuadCornersForAlignmentAndRotation) {
  CHUDElement e;
  e.x = 100.0f, e.y = 50.0f, e.width = 20.0f, e.height = 10.0f;
  // Alignment 0 makes the point the top-left corner, so the quad spans 100 to 120 across and 50 to
  // 60 down.
  e.alignment = 0;
  HUDQuad q = HUDElementQuad(e);
  // Bottom-left, top-left, top-right, bottom-right.
  EXPECT_FLOAT_EQ(q.x[1], 100.0f);
  EXPECT_FLOAT_EQ(q.y[1], 50.0f);
  EXPECT_FLOAT_EQ(q.x[3], 120.0f);
  EXPECT_FLOAT_EQ(q.y[3], 60.0f);
  EXPECT_FLOAT_EQ(q.s[0], 0.0f);
  EXPECT_FLOAT_EQ(q.t[0], 1.0f);  // rectangle mode: (s0, t1) first
  // Centring takes off half the size: 100 - 10 = 90 across, and 50.7 less 5 loses its fraction and
  // gives 45.
  e.alignment = hud_align::kCentred;
  e.y = 50.7f;
  q = HUDElementQuad(e);
  EXPECT_FLOAT_EQ(q.x[1], 90.0f);
  EXPECT_FLOAT_EQ(q.y[1], 45.0f);  // truncated to whole pixels
  // A tiny rotation centres even alignment 0 on the point.
  e.alignment = 0;
  e.y = 50.0f;
  e.rotation = 0.001f;
  q = HUDElementQuad(e);
  // Corners 0 and 2 are diagonal opposites, so their average is the centre at any angle.
  EXPECT_NEAR((q.x[0] + q.x[2]) * 0.5f, 100.0f, 1e-3f);
  EXPECT_NEAR((q.y[0] + q.y[2]) * 0.5f, 50.0f, 1e-3f);
  EXPECT_NEAR(q.x[1], 90.0f, 0.02f);
}

TEST_F(HUDElementsTest, WidgetTextsAlphaAndCoordinates) {
  CHUDWidget w;
  const std::string long_text(200, 'x');
  w.SetTextNarrow(long_text.c_str(), CrcStringConst("Body"));
  ASSERT_NE(w.element.text, nullptr);
  // The 200 characters are cut to 127 and the result is still terminated, or this string could not
  // be built from the pointer.
  EXPECT_EQ(std::u16string(w.element.text).size(), 127u);
  EXPECT_EQ(w.capacity, 127u);
  char16_t* buffer = w.buffer;
  w.SetText(u"short", 7);
  EXPECT_EQ(w.buffer, buffer);  // the buffer only grows
  EXPECT_EQ(std::u16string(w.element.text), u"short");
  EXPECT_EQ(w.element.font, 7u);
  // A null text is ignored together with its font, so font 7 stays although 9 is passed.
  w.SetText(nullptr, 9);
  EXPECT_EQ(w.element.font, 7u);
  w.SetTextNarrow(nullptr, 9);
  EXPECT_EQ(w.element.font, 7u);
  const struct {
    float fraction;
    uint8_t alpha;
  } alphas[] = {{-0.5f, 0}, {0.0f, 0}, {0.5f, 127}, {1.0f, 255}, {1.5f, 255}};
  // Fractions are clamped to 0 to 1 and the product is truncated: 0.5 * 255 = 127.5 becomes 127.
  for (const auto& a : alphas) {
    w.SetAlpha(a.fraction);
    EXPECT_EQ(w.element.Alpha(), a.alpha) << a.fraction;
  }
  const float c[8] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f};
  w.SetTextureCoordinates(false, c);
  EXPECT_EQ(w.element.flags & hud_element_flag::kRectangle, 0u);
  EXPECT_FLOAT_EQ(w.element.t3, 0.8f);
  w.Clear();
  EXPECT_EQ(w.buffer, nullptr);
  EXPECT_EQ(w.element.text, nullptr);
}

TEST_F(HUDElementsTest, MeterFillsByDirection) {
  CHUDMeter meter;
  meter.x = 100.0f, meter.y = 100.0f, meter.width = 128.0f, meter.height = 16.0f;
  meter.alignment = 0;
  meter.direction = 3;
  // A quarter of 128 is 32. The texture's right edge s1 shrinks by the same fraction, so the image
  // is cropped rather than squeezed, while layer 1 keeps the full width.
  meter.SetFill(0.25f);
  EXPECT_FLOAT_EQ(meter.layers[0].width, 32.0f);
  EXPECT_FLOAT_EQ(meter.layers[0].s1, 0.25f);
  EXPECT_FLOAT_EQ(meter.layers[1].width, 128.0f);
  EXPECT_NE(meter.layers[0].flags & hud_element_flag::kShown, 0u);
  meter.SetFill(1.5f);
  EXPECT_FLOAT_EQ(meter.fill, 1.0f);
  EXPECT_FLOAT_EQ(meter.layers[0].width, 128.0f);
  // An empty meter hides its fill layer by clearing the shown flag.
  meter.SetFill(0.0f);
  EXPECT_EQ(meter.layers[0].flags & hud_element_flag::kShown, 0u);
  meter.direction = 0;
  meter.alignment = hud_align::kBottom;
  // Direction 0 fills upwards. The bottom-aligned meter starts at 100 - 16 = 84, and the 12
  // unfilled pixels push the 4 pixel fill down to 96, so it still ends at 100.
  meter.SetFill(0.25f);
  EXPECT_FLOAT_EQ(meter.layers[0].height, 4.0f);
  EXPECT_FLOAT_EQ(meter.layers[0].t0, 0.75f);
  EXPECT_FLOAT_EQ(meter.layers[0].y, 100.0f - 16.0f + 12.0f);
  meter.direction = 2;
  meter.alignment = 0;
  // Direction 2 keeps the right edge: the fill is 32 wide and starts at 100 + 96 = 196, using the
  // last quarter of the texture.
  meter.SetFill(0.25f);
  EXPECT_FLOAT_EQ(meter.layers[0].x, 196.0f);
  EXPECT_FLOAT_EQ(meter.layers[0].s0, 0.75f);
}

TEST_F(HUDElementsTest, VertexListsAboveTheCapacityAreRefused) {
  HUDVertex v[4] = {};
  CMaterial* material = HUDElementRenderer().icon_materials[0];
  device_.ClearCalls();
  EXPECT_TRUE(DrawHUDVertices(material, 4, v));
  EXPECT_FALSE(DrawHUDVertices(material, 0, v));
  // The array holds four vertices, so the count has to be refused before any vertex is read.
  EXPECT_FALSE(DrawHUDVertices(material, kHUDVertexCapacity + 1, v));
  EXPECT_FALSE(DrawHUDVertices(nullptr, 4, v));
  EXPECT_EQ(Draws(), 1u);
}

TEST(HUDDrawRoutines, PackedCoordinatesScalesPulsesAndMoveTowards) {
  uint8_t packed[4];
  PackTexCoord16(packed, 0.0f, 1.0f);
  EXPECT_EQ(packed[0] | packed[1] << 8, 0);  // trunc(-0.5) -> 0
  EXPECT_EQ(packed[2] | packed[3] << 8, 2047);
  // The scale is 2048 with half a step taken off before truncation: 0.5 * 2048 - 0.5 = 1023.5
  // gives 1023.
  EXPECT_EQ(TexCoord16(0.5f), 1023);
  float x = 0.0f, y = 0.0f;
  GetScreenScale(&x, &y);
  EXPECT_FLOAT_EQ(x * 640.0f, 640.0f * 640.0f * 0.0015625f);
  GetHUDLayoutScale(&x, &y);
  EXPECT_FLOAT_EQ(x, 1.0f);  // no renderer: 640 x 480 at 4:3
  EXPECT_FLOAT_EQ(y, 1.0f);
  SetPulseTimer(0, 0.25f);
  EXPECT_NEAR(GetPulseValue(0), 0.0f, 1e-6f);  // cos(pi) + 1
  // Half of the 0.25 has passed, so the cosine is at 0 and the value is halfway between 0 and 1.
  UpdatePulseTimers(0.125f);
  EXPECT_NEAR(GetPulseValue(0), 0.5f, 1e-6f);
  // The shadow keeps the alpha byte and takes a tenth of each colour channel: 255 becomes 25,
  // which is 0x19.
  EXPECT_EQ(HUDTextShadowColour(0xFFFFFFFFu), 0xFF191919u);
  EXPECT_EQ(HUDTextShadowColour(0x80FF0000u), 0x80190000u);
  UpdatePulseTimers(1.0f);
  EXPECT_EQ(GetPulseValue(0), 1.0f);  // run out: rests at 1
  float v = 0.0f;
  // The sign of the rate is ignored: 2 * 0.25 moves v by 0.5 towards the target. The next step
  // lands on 1 and returns true for arrival.
  EXPECT_FALSE(MoveTowards(&v, 1.0f, -2.0f, 0.25f));
  EXPECT_FLOAT_EQ(v, 0.5f);
  EXPECT_TRUE(MoveTowards(&v, 1.0f, 2.0f, 0.25f));
  EXPECT_EQ(v, 1.0f);
  HUDAnimatedRect rect;
  const float to[4] = {10, 20, 30, 40};
  rect.SetTarget(to, 2.0f);
  // Half of the duration has passed, so the last value is halfway from 0 to 40.
  rect.Update(1.0f);
  EXPECT_FLOAT_EQ(rect.value[3], 20.0f);
  // A duration this short takes the target over inside SetTarget, with no Update needed.
  rect.SetTarget(to, 0.0001f);
  EXPECT_FLOAT_EQ(rect.value[3], 40.0f);
}

TEST(HUDDrawRoutines, ProjectionWithoutARendererOrBehindTheCameraFails) {
  float out[2] = {7.0f, 8.0f};
  EXPECT_FALSE(ProjectToScreen(Vector3{0, 0, 10}, out));
  // A failed projection leaves the caller's output as it was.
  EXPECT_EQ(out[0], 7.0f);
}

TEST(HUDCursorTrail, VisibleLengthAppendsAndMerging) {
  CCursorTrail trail;
  EXPECT_EQ(trail.visible_length, 156);
  trail.Append(Vector3{1, 2, 3}, 0xFF00FF00u);
  ASSERT_EQ(trail.Count(), 1);
  // The first point has no predecessor, so its segment starts and ends on the same spot.
  EXPECT_EQ(trail.At(0).from.x, 1.0f);
  EXPECT_EQ(trail.At(0).to.x, 1.0f);
  for (int i = 0; i < 156; ++i) trail.Append(Vector3{static_cast<float>(i), 0, 0}, 0);
  // A full ring keeps the visible length behind the newest segment.
  EXPECT_EQ(trail.write, 157u);
  EXPECT_EQ(trail.Count(), 157);
  // The 158th append moves start from 0 to 1, dropping the oldest segment, so the count stays at
  // 157, one more than the visible length.
  trail.Append(Vector3{9, 9, 9}, 0);
  EXPECT_EQ(trail.Count(), 157);
  EXPECT_EQ(trail.start, 1u);
  // Merging: a point in line moves the last point instead of adding one.
  CCursorTrail line(1.0f, 0.965f, 2.0f);
  line.Append(Vector3{0, 0, 0}, 0);
  line.Append(Vector3{1, 0, 0}, 0);
  line.Append(Vector3{2, 0, 0}, 0);
  // The new point continues the straight run along x, so the third segment's end moves from 2 to
  // 2.5 and the count stays at 3.
  line.AddMerging(Vector3{2.5f, 0, 0}, 0);
  EXPECT_EQ(line.Count(), 3);
  EXPECT_EQ(line.last.x, 2.5f);
}

}  // namespace
