// Text, the screen fade and the debug shapes drawn through the renderer after
// the program's start-up, in the front end's own fonts: each scene's picture
// on the OpenGL backend matches its golden image, and its calls on the
// recording device match their golden log.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/debug_draw.h"
#include "render/font.h"
#include "render/screen_fade.h"
#include "render_golden_fixture.h"

namespace {

// Text in each style and font: plain, shadow, outline, underline, wrapped in
// a box, aligned right and centred in a box, a button token, and the three
// fonts the front end loads.
void TextStylesScene() {
  const CFont* console = CFontManager::Find("CONSOLE");
  const CFont* body = CFontManager::Find("Body");
  const CFont* title = CFontManager::Find("Title");
  ASSERT_NE(console, nullptr);
  ASSERT_NE(body, nullptr);
  ASSERT_NE(title, nullptr);
  const uint32_t white = 0xFFFFFFFFu, yellow = 0xFFFFE040u, black = 0xFF000000u, red = 0xFFC02020u;
  using namespace text_flag;
  CFont::DrawTextA(console, "Plain CONSOLE text", 20, 20, &white, 0, &black, -1);
  CFont::DrawTextA(console, "Shadowed text", 20, 50, &yellow, kShadow, &black, -1);
  CFont::DrawTextA(console, "Outlined text", 20, 80, &white, kOutline, &red, -1);
  CFont::DrawTextA(console, "Underlined text", 20, 110, &white, kUnderline, &black, -1);
  CFont::DrawTextA(console, "Press {A} to go on", 20, 140, &white, 0, &black, -1);
  // The box: its frame drawn as a filled rectangle a pixel wider each side.
  const uint32_t frame = 0xFF405060u;
  StartedRenderer().DrawScreenQuad(339, 19, 282, 162, &frame);
  const uint32_t inside = 0xFF101820u;
  StartedRenderer().DrawScreenQuad(340, 20, 280, 160, &inside);
  CFont::DrawTextWrappedA(body, "Wrapped text breaks at the spaces that keep each line inside its box.", 340, 20,
                          280, 160, &white, kWordWrap, &black, -1);
  CFont::DrawTextWrappedA(body, "Right", 340, 120, 280, 20, &yellow, kSingleLine | kAlignRight, &black, -1);
  CFont::DrawTextWrappedA(body, "Centre", 340, 150, 280, 20, &yellow, kSingleLine | kAlignCentre, &black, -1);
  CFont::DrawTextA(body, "Body font", 20, 200, &white, kShadow, &black, -1);
  CFont::DrawTextA(title, "Title font", 20, 240, &white, kShadow, &black, -1);
  CFont::DrawTextA(title, "ABCDEFGHIJ 0123456789", 20, 290, &yellow, 0, &black, -1);
}

// A backdrop for the fade: three coloured bands and a line of text.
void FadeBackdrop() {
  const uint32_t bands[3] = {0xFFC04020u, 0xFF20A040u, 0xFF2040C0u};
  for (int i = 0; i < 3; ++i) StartedRenderer().DrawScreenQuad(0, 160.0f * static_cast<float>(i), 640, 160, &bands[i]);
  const uint32_t white = 0xFFFFFFFFu, black = 0xFF000000u;
  CFont::DrawTextA(CFontManager::Find("Title"), "Fade", 280, 220, &white, text_flag::kShadow, &black, -1);
}

// One step of a fade toward opaque black over a second: the backdrop, the
// frame's copy into the blur surface, then the fade's draw after `seconds`.
void FadeStepScene(float seconds) {
  FadeBackdrop();
  CConsoleRenderer& r = StartedRenderer();
  r.CopySurface(r.GetBackBuffer(), r.GetBlurTexture(), 1.0f, 0);
  CScreenFade::Get().Draw(seconds);
}

// The fade's material as a level start makes it (the front end has none);
// the test lets it go before the front end's heap goes.
void StartFade() {
  CScreenFade& fade = CScreenFade::Get();
  fade.CreateMovieMaterial();
  fade.FadeToColour(1.0f, 0xFF000000u);
}
void EndFade() {
  CScreenFade::Get().FadeOut(0.0f);
  CScreenFade::Get().ReleaseMaterial();
}

// Debug shapes, each over the overlay and at depth: a filled rectangle at
// depth 10 hides what comes after it further away (depth 40) and not what is
// nearer (depth 5); the overlay (depth 0) draws over everything.
void DebugShapesScene() {
  const VornCamera* camera = StartedRenderer().MainCamera();
  ASSERT_NE(camera, nullptr);
  CDebugDraw::ScreenRectFilled({200, 120, 440, 360}, camera, 0xFF406080u, 10.0f);
  for (int i = 0; i < 8; ++i) {
    const float y = 40.0f + 50.0f * static_cast<float>(i);
    CDebugDraw::ScreenLine(40, y, 600, y + 30, i % 2 ? 40.0f : 0.0f, camera, 0xFFFFFF00u);
  }
  CDebugDraw::ScreenRectOutline({60, 60, 180, 160}, camera, 0xFFFF4040u, 0.0f);
  CDebugDraw::ScreenRectOutline({240, 160, 400, 320}, camera, 0xFF40FF40u, 5.0f);
  CDebugDraw::ScreenCircle(520, 120, camera, 0xFFFFFFFFu, 60, 0.0f);
  CDebugDraw::ScreenDisc(200, 240, camera, 0xFFFF8000u, 50, 40.0f);
  CDebugDraw::ScreenDisc(440, 360, camera, 0xFFFF00FFu, 40, 5.0f);
  CDebugDraw::ScreenDisc(120, 380, camera, 0x8000FFFFu, 50, 0.0f);
  CDebugDraw::ScreenDiamond(560, 400, camera, 0xFFFFFFFFu, 30, 0.0f);
  const float tri[3][2] = {{60, 200}, {160, 220}, {90, 300}};
  const uint32_t colours[3] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu};
  CDebugDraw::ScreenTriangle(tri, colours, 0.0f, camera);
}

class GlGoldenTextFadeDebugTest : public GlGoldenRenderFixture {};

TEST_F(GlGoldenTextFadeDebugTest, TextInEachStyleAndFont) {
  StartUp();
  const std::vector<uint32_t> frame = Picture(0xFF203040u, TextStylesScene);
  // Every line put down glyphs.
  for (uint32_t y : {20u, 50u, 80u, 110u, 140u, 200u, 240u, 290u})
    EXPECT_GT(Differing(frame, 20, y, 330, y + 16, 0x203040u), 20u) << "line at " << y;
  EXPECT_GT(Differing(frame, 340, 20, 620, 100, 0x101820u), 100u) << "the wrapped text";
  // Right-aligned text ends near the box's right edge, centred text stays off
  // both edges.
  EXPECT_GT(Differing(frame, 560, 120, 620, 140, 0x101820u), 10u);
  EXPECT_EQ(Differing(frame, 340, 120, 500, 140, 0x101820u), 0u);
  EXPECT_EQ(Differing(frame, 340, 150, 420, 170, 0x101820u), 0u);
  EXPECT_EQ(Differing(frame, 540, 150, 620, 170, 0x101820u), 0u);
  EXPECT_GT(Differing(frame, 420, 150, 540, 170, 0x101820u), 10u);
  EXPECT_TRUE(platform::MatchesGolden("text_styles", frame, 640, 480));
}

TEST_F(GlGoldenTextFadeDebugTest, FadeStepsTowardBlack) {
  StartUp();
  StartFade();
  // Four frames a quarter second apart, each shown at half size in one
  // quarter of the golden.
  std::vector<uint32_t> mosaic(640 * 480, 0);
  uint32_t centre[4] = {};
  for (int step = 0; step < 4; ++step) {
    const std::vector<uint32_t> frame = Picture(0xFF000000u, [] { FadeStepScene(0.25f); });
    centre[step] = At(frame, 100, 80);
    const uint32_t ox = (step % 2) * 320, oy = (step / 2) * 240;
    for (uint32_t y = 0; y < 240; ++y)
      for (uint32_t x = 0; x < 320; ++x) mosaic[(oy + y) * 640 + ox + x] = frame[(2 * y) * 640 + 2 * x];
  }
  // The red band darkens step by step to black.
  EXPECT_TRUE(platform::Near(centre[0], 0xFF903018u, 3)) << std::hex << centre[0];
  EXPECT_TRUE(platform::Near(centre[1], 0xFF602010u, 3)) << std::hex << centre[1];
  EXPECT_TRUE(platform::Near(centre[2], 0xFF301008u, 3)) << std::hex << centre[2];
  EXPECT_TRUE(platform::Near(centre[3], 0xFF000000u, 1)) << std::hex << centre[3];
  EXPECT_TRUE(platform::MatchesGolden("fade_toward_black", mosaic, 640, 480));
  EndFade();
}

TEST_F(GlGoldenTextFadeDebugTest, DebugShapesOverTheOverlayAndAtDepth) {
  StartUp();
  const std::vector<uint32_t> frame = Picture(0xFF000000u, DebugShapesScene);
  const uint32_t panel = 0xFF406080u;
  EXPECT_EQ(At(frame, 210, 130), panel);
  // The far disc shows only outside the nearer rectangle; the near one over
  // it; the overlay disc blends half over black.
  EXPECT_EQ(At(frame, 220, 240), panel);
  EXPECT_EQ(At(frame, 180, 240), 0xFFFF8000u);
  EXPECT_TRUE(platform::Near(At(frame, 440, 360), 0xFFFF00FFu, 1));
  EXPECT_TRUE(platform::Near(At(frame, 120, 380), 0xFF008080u, 2));
  EXPECT_GT(Differing(frame, 440, 40, 600, 200, 0), 100u) << "the circle";
  EXPECT_TRUE(platform::MatchesGolden("debug_shapes", frame, 640, 480));
}

class GoldenLogTextFadeDebugTest : public GoldenLogRenderFixture {};

TEST_F(GoldenLogTextFadeDebugTest, TextInEachStyleAndFont) {
  StartUp();
  EXPECT_TRUE(platform::MatchesGoldenLog("text_styles", Calls(0xFF203040u, TextStylesScene)));
}

TEST_F(GoldenLogTextFadeDebugTest, AFadeStep) {
  StartUp();
  StartFade();
  // Half way from clear toward black, in each of the scene's two frames.
  const std::string calls = Calls(0xFF000000u, [] {
    CScreenFade::Get().alpha = 0;
    CScreenFade::Get().FadeToColour(1.0f, 0xFF000000u);
    FadeStepScene(0.5f);
  });
  EXPECT_TRUE(platform::MatchesGoldenLog("fade_step", calls));
  EndFade();
}

TEST_F(GoldenLogTextFadeDebugTest, DebugShapes) {
  StartUp();
  EXPECT_TRUE(platform::MatchesGoldenLog("debug_shapes", Calls(0xFF000000u, DebugShapesScene)));
}

}  // namespace
