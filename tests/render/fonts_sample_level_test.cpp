// Fonts, the fade and the gamma ramp in the program's own path: start-up
// loads the front end's fonts from its package with the button glyphs, the
// sample level "outpost" loads its own, the game frame draws the debug
// console in the "CONSOLE" font, a fade set from the console holds half way
// and the ramp follows the console's level; the change back to the front end
// lets the level's fonts and the fade's material go.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/level/sample_level_log_test.h"
#include "core/debug/console.h"
#include "core/debug/log.h"
#include "core/text/crc_string.h"
#include "platform/graphics/shader_program_ids.h"
#include "render/debug/debug_screen.h"
#include "render/font.h"
#include "render/frame_canvas.h"
#include "render/renderer.h"
#include "render/screen_fade.h"
#include "render/state_cache.h"

namespace {

class FontsSampleLevelTest : public SampleLevelLogTest {
 protected:
  void TearDown() override {
    CConsole::Get().SetVisible(false);
    SampleLevelLogTest::TearDown();
  }
  // Text draws of the font program since the last clear, and the fade's
  // full-screen fans.
  struct Counts {
    size_t text = 0;
    size_t fade = 0;
  };
  Counts Count() {
    Counts counts;
    for (const platform::DeviceCall& call : device_.Calls()) {
      if (call.op == platform::DeviceOp::kSetPixelShader) pixel_program_ = call.args[0];
      const bool font = pixel_program_ == shader_program::kFontPixelProgram;
      const bool fade = pixel_program_ == shader_program::kFadePixelProgram;
      if (call.op == platform::DeviceOp::kDrawIndexedVertices && font) ++counts.text;
      if (call.op == platform::DeviceOp::kDrawVertices && fade && call.args[0] == 7) ++counts.fade;
    }
    device_.ClearCalls();
    return counts;
  }
  uint32_t pixel_program_ = 0;  // the device's, as the recorded calls set it
};

TEST_F(FontsSampleLevelTest, FontsFadeAndGammaAcrossShellGameShell) {
  StartUp();
  // The front end's package names "CONSOLE", "Body" and "Title", and the
  // credits' "MyriadWebBold12" and "MyriadWebBold14".
  const CFont* console = CFontManager::Find("CONSOLE");
  ASSERT_NE(console, nullptr);
  EXPECT_TRUE(console->loaded);
  EXPECT_EQ(console->header.glyphCount, 109);
  EXPECT_NE(CFontManager::Find("Body"), nullptr);
  EXPECT_NE(CFontManager::Find("Title"), nullptr);
  EXPECT_EQ(Logged("loaded: 109 glyphs, texture 256x"), 5u);
  EXPECT_TRUE(CFontManager::Palette());
  // The button glyphs hold the package's "CTR_*" textures.
  const std::vector<FontGlyph>& glyphs = CFontManager::ButtonGlyphs();
  ASSERT_EQ(glyphs.size(), 16u);
  ASSERT_NE(glyphs[0].texture_set, nullptr);
  EXPECT_EQ(glyphs[0].texture_set->textures[0], GetRenderer()->LookupTexture(CrcStringConst("CTR_A")));
  // Text in the package font through the console's canvas.
  device_.SetRecordCalls(true);
  device_.ClearCalls();
  Count();
  GetFrameCanvas().DrawText(10, 10, "Shell {A}", 0xFFFFFFFFu, 0xFF000000u, 0);
  EXPECT_EQ(Count().text, 2u);  // shadow and text
  EXPECT_FLOAT_EQ(GetFrameCanvas().LineHeight(), 18.0f);

  // The level: its package's fonts, the console drawn by the game frame.
  EnterGame("outpost");
  const CFont* levelConsole = CFontManager::Find("CONSOLE");
  ASSERT_NE(levelConsole, nullptr);
  // "CONSOLE", "Body", "Title", "MyriadWebBold14" and "BookAntiguaBold12".
  EXPECT_EQ(Logged("loaded: 109 glyphs, texture 256x"), 10u);
  ASSERT_NE(CScreenFade::Get().material, nullptr);
  ShowDebugConsole();
  EXPECT_TRUE(CConsole::Get().Execute("Render.Fade 128 0.5"));
  EXPECT_TRUE(CConsole::Get().Execute("Render.Gamma 125"));
  device_.ClearCalls();
  for (int i = 0; i < 30; ++i) Frame(33);
  const Counts level = Count();
  EXPECT_GT(level.text, 0u);     // the console's lines in the font
  EXPECT_GE(level.fade, 10u);    // the fade drawn every frame
  EXPECT_EQ(CScreenFade::Get().alpha, 128);
  EXPECT_EQ(CScreenFade::Get().active, 1);  // holding half faded
  EXPECT_EQ(device_.GetGammaRamp().green[125], 255);
  EXPECT_EQ(device_.GetGammaRamp().green[124] < 255, true);
  EXPECT_GE(Logged("gamma ramp: levels 8 to 125"), 1u);

  // Back to the front end: the level's material went, the fonts came again
  // from the front end's package.
  CConsole::Get().SetVisible(false);
  ReturnToShell();
  EXPECT_EQ(CScreenFade::Get().material, nullptr);
  ASSERT_NE(CFontManager::Find("CONSOLE"), nullptr);
  EXPECT_EQ(Logged("loaded: 109 glyphs, texture 256x"), 15u);
  device_.ClearCalls();
  GetFrameCanvas().DrawText(10, 10, "again", 0xFFFFFFFFu, 0, 0);
  EXPECT_EQ(Count().text, 1u);
  CScreenFade::Get().active = 0;
  CScreenFade::Get().alpha = 0;
  GetGammaState() = GammaState{};
  Quit();
}

}  // namespace
