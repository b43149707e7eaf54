// The HUD's settings and text panels: one reading of the sample "ui.ini"
// (every key), and one frame of four text panels with full queues (update,
// release, fades and drawing on the headless device).
#include <benchmark/benchmark.h>

#include <string>

#include "content/sample_hud_settings.h"
#include "core/debug/log.h"
#include "core/files/file_stream.h"
#include "core/files/package_chain.h"
#include "core/text/crc_string.h"
#include "hud/hud_settings.h"
#include "hud/text_panel.h"
#include "platform/graphics/headless_graphics_device.h"
#include "render/font.h"
#include "render/renderer.h"

namespace {

// Times HUD work on generated data, without a settings file on disk or a real display. The
// settings benchmark mounts the text as a one-entry package, then opens and parses it in each
// iteration. The panel benchmark refills the queues with the timer paused, then measures an update
// and a render of each panel plus the frame turnover. Both work through process-wide state:
// mounted packages, the current device and renderer, and the subtitles switch.
void BM_HUDSettingsRead(benchmark::State& state) {
  SetLogLevel(LogLevel::Off);
  std::string text = WriteHUDSettingsText(SampleHUDSettings());
  // The entry points into the buffer of text and the directory points at the entry, so text must
  // stay unchanged and alive until the directory is unmounted.
  PackageEntry entry{CrcStringConst("ui.ini"), static_cast<uint32_t>(text.size()),
                     reinterpret_cast<uint8_t*>(text.data())};
  PackageDirectory directory{1, &entry};
  MountPackage(&directory);
  for (auto _ : state) {
    CFileStream stream("ui.ini", "rb");
    HUDSettingsRecord record;
    const HUDSettingsReadResult result = ReadHUDSettings(stream, record);
    benchmark::DoNotOptimize(result.found);
  }
  UnmountPackage(&directory);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(HUDSettingKeys().size()));
}
BENCHMARK(BM_HUDSettingsRead)->Unit(benchmark::kMicrosecond);

// A font of the printable characters that never loads a texture.
struct PanelFont {
  PanelFont() : font(CrcStringConst("none")) {
    font.header = FontHeader{95, 16, 16, 64, 16, 256, 64};
    // For i = 30 the record holds code 0x3E, then 1 | 18 << 6 = 1153, then 2 | 6 << 2 = 26.
    for (uint16_t i = 0; i < 95; ++i)
      font.glyphs.push_back(FontGlyphRecord{static_cast<uint16_t>(0x20 + i),
                                            static_cast<uint16_t>((i / 28) | ((i % 28) * 9) << 6),
                                            static_cast<uint8_t>((i % 4) | (6 + i % 3) << 2)});
  }
  CFont font;
};

void BM_TextPanelsFrameFullQueues(benchmark::State& state) {
  SetLogLevel(LogLevel::Off);
  platform::HeadlessGraphicsDevice device;
  platform::IGraphicsDevice* previous_device = platform::SetGraphicsDevice(&device);
  device.Create(platform::PresentParams{});
  CRenderer* previous = SetRenderer(nullptr);
  {
    // Locals of this block go in reverse order, so the panels are destroyed before the font they
    // point to, and the renderer while the headless device is still set.
    CConsoleRenderer renderer;
    renderer.InitStateCache();
    SetRenderer(&renderer);
    PanelFont f;
    const bool subtitles = CTextPanel::subtitles;
    CTextPanel::SetSubtitlesEnabled(true);
    CTextPanel panels[4] = {{120, 480, 362, 362, 0xFFFFFFFFu, 0xFF000000u, 0u, 0},
                            {50, 590, 40, 40, 0xFFFFFFFFu, 0xFF000000u, 0x80000000u, 2},
                            {50, 590, 440, 440, 0xFFFFFFFFu, 0xFF000000u, 0x80000000u, 0},
                            {50, 590, 400, 400, 0xFFFFFFFFu, 0xFF000000u, 0x80000000u, 0}};
    const std::u16string line =
        u"Hold this line until relieved.<break>Watch the ridge to the north and keep the crates intact.";
    for (CTextPanel& panel : panels) panel.font = &f.font;
    renderer.BeginFrame();
    for (auto _ : state) {
      state.PauseTiming();
      for (CTextPanel& panel : panels) {
        panel.Clear();
        for (int m = 0; m < 16; ++m) panel.AddSubtitle(0, SubtitleRecord{{}, line}, 6.0f, 0);
        // Fifteen lines shown, every queue still full.
        panel.shown_count = 0;
        // These updates pass 0, which leaves the timed update below as the first with a nonzero
        // step.
        for (int i = 0; i < 3; ++i) panel.Update(0.0f);
      }
      state.ResumeTiming();
      for (CTextPanel& panel : panels) {
        panel.Update(0.033f);
        panel.Render();
      }
      // A frame is already open when the loop starts, so each iteration closes and drops it and
      // opens the next; the last one is closed after the loop.
      renderer.EndFrame();
      renderer.DropFrame();
      renderer.BeginFrame();
    }
    renderer.EndFrame();
    renderer.DropFrame();
    for (CTextPanel& panel : panels) panel.Reset();
    CTextPanel::SetSubtitlesEnabled(subtitles);
    renderer.ReleaseLevel();
    renderer.ReleaseLevelStateCaches();
  }
  SetRenderer(previous);
  platform::SetGraphicsDevice(previous_device);
}
BENCHMARK(BM_TextPanelsFrameFullQueues)->Unit(benchmark::kMicrosecond);

}  // namespace
