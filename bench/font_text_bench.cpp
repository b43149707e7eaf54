// Measuring, breaking and building the glyph primitives of a 2,000-character
// text in a font of the printable characters.
#include <benchmark/benchmark.h>

#include <string>

#include "core/text/crc_string.h"
#include "platform/graphics/headless_graphics_device.h"
#include "render/font.h"
#include "render/renderer.h"

namespace {

// A font that never loads ("none") given the tables of 95 glyphs.
struct BenchFont {
  BenchFont() : font(CrcStringConst("none")) {
    font.header = FontHeader{95, 16, 16, 64, 16, 256, 64};
    for (uint16_t i = 0; i < 95; ++i)
      font.glyphs.push_back(FontGlyphRecord{static_cast<uint16_t>(0x20 + i),
                                            static_cast<uint16_t>((i / 28) | ((i % 28) * 9) << 6),
                                            static_cast<uint8_t>((i % 4) | (6 + i % 3) << 2)});
    for (int i = 0; text.size() < 2000; ++i) {
      text += u"Hold the outpost until relieved, press {A} to fire; ";
      if (i % 4 == 3) text += u"\n";
    }
    text.resize(2000);
  }
  CFont font;
  std::u16string text;
};

void BM_FontMeasureText(benchmark::State& state) {
  BenchFont b;
  for (auto _ : state) {
    int32_t width = 0, height = 0;
    CFont::MeasureText(&b.font, b.text.c_str(), &width, &height, 0, -1);
    benchmark::DoNotOptimize(width + height);
  }
  state.SetItemsProcessed(state.iterations() * 2000);
}
BENCHMARK(BM_FontMeasureText);

void BM_FontWrapText(benchmark::State& state) {
  BenchFont b;
  for (auto _ : state) {
    int32_t width = 400, height = 0;
    CFont::MeasureText(&b.font, b.text.c_str(), &width, &height, text_flag::kWordWrap, -1);
    benchmark::DoNotOptimize(width + height);
  }
  state.SetItemsProcessed(state.iterations() * 2000);
}
BENCHMARK(BM_FontWrapText);

// The glyph primitives of the whole text (one line), built and filled on the
// headless device; one frame a round.
void BM_FontBuildPrimitives(benchmark::State& state) {
  platform::HeadlessGraphicsDevice device;
  platform::IGraphicsDevice* previousDevice = platform::SetGraphicsDevice(&device);
  device.Create(platform::PresentParams{});
  CRenderer* previous = SetRenderer(nullptr);
  {
    CConsoleRenderer renderer;
    renderer.InitStateCache();
    SetRenderer(&renderer);
    BenchFont b;
    const uint32_t white = 0xFFFFFFFFu;
    renderer.BeginFrame();
    for (auto _ : state) {
      CFont::DrawText(&b.font, b.text.c_str(), 0, 0, &white, 0, &white, -1);
      renderer.EndFrame();
      renderer.DropFrame();
      renderer.BeginFrame();
    }
    renderer.EndFrame();
    renderer.DropFrame();
    renderer.ReleaseLevel();
    renderer.ReleaseLevelStateCaches();
    state.SetItemsProcessed(state.iterations() * 2000);
  }
  SetRenderer(previous);
  platform::SetGraphicsDevice(previousDevice);
}
BENCHMARK(BM_FontBuildPrimitives);

}  // namespace
