// The content widgets: a page of 200 widgets (texts, bound texts, images,
// boxes and lines) laid out, measured and drawn on the recording device;
// moving the focus along a list of 200 entries; and the UI texture
// material cache's look-ups.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/files/package_chain.h"
#include "core/math/matrix_ops.h"
#include "core/text/crc_string.h"
#include "input/input_map_table.h"
#include "platform/graphics/headless_graphics_device.h"
#include "render/font.h"
#include "render/font_file.h"
#include "render/render_surface.h"
#include "render/renderer.h"
#include "ui/button_latches.h"
#include "ui/ui_line_drawing.h"
#include "ui/ui_registry.h"
#include "ui/ui_texture_materials.h"
#include "ui/ui_widget_kinds.h"

namespace {

// Times a widget page, list focus and UI material look-ups without a real display. UIBenchWorld
// makes its own graphics device and renderer the current ones, mounts a package holding a
// generated font and registers textures, then puts the previous device and renderer back when it
// is destroyed. The page and look-up benchmarks keep such a world alive while they run; the list
// benchmark goes without one and feeds presses through the button latches.
const char16_t* BenchText(uint32_t) { return u"Hold the outpost"; }

// A recording device, a renderer, 32 textures "t0".."t31" and a font
// "Bench" of the printable characters in a mounted package.
class UIBenchWorld {
 public:
  // The order matters: the device is installed and created before the renderer builds its state
  // cache, and the package is mounted before the font is looked up in it.
  UIBenchWorld() {
    previous_device_ = platform::SetGraphicsDevice(&device_);
    device_.Create(platform::PresentParams{});
    previous_renderer_ = SetRenderer(nullptr);
    renderer_.InitStateCache();
    SetRenderer(&renderer_);
    FontFileData font;
    font.header = FontHeader{95, 16, 8, 64, 8, 64, 64};
    // Character codes run from 0x20 to 0x7E. The second field keeps i / 8 in its low six bits (at
    // most 11, so it fits) and (i % 8) * 8 above them. For i = 10 it is 1 | 16 << 6 = 1025, and
    // the third field is 2 | 32 = 34.
    for (uint16_t i = 0; i < 95; ++i)
      font.glyphs.push_back(FontGlyphRecord{static_cast<uint16_t>(0x20 + i),
                                            static_cast<uint16_t>((i / 8) | ((i % 8) * 8) << 6),
                                            static_cast<uint8_t>((i % 4) | 8 << 2)});
    font.texels.assign(64 * 64, 0xFF);
    file_ = WriteFontFile(font);
    // Rounds the size up to a multiple of 16 (100 becomes 112, 96 stays). This must come before
    // the entry takes the data pointer, since a resize can move the bytes.
    file_.resize((file_.size() + 15) / 16 * 16);
    // The entry points into file_ and the directory points at the entry, so all three are members
    // and must stay unchanged while the package is mounted.
    entry_ = {CrcString(0, "Bench.fnt"), static_cast<uint32_t>(file_.size()), file_.data()};
    directory_ = {1, &entry_};
    MountPackage(&directory_);
    CFontManager::Init(0, nullptr, false, 1.0f);
    CFontManager::FindOrLoad(CrcString(0, "Bench"));
    for (int i = 0; i < 32; ++i) {
      auto* texture = new CRenderSurface(CrcString(0, ("t" + std::to_string(i)).c_str()));
      texture->width = 64;
      texture->height = 32;
      renderer_.RegisterTexture(texture->NameHash(), texture);
      // Drops the creating reference once the texture is registered; this code does not own it
      // from here on.
      texture->Release();
    }
  }
  ~UIBenchWorld() {
    // What the menus' teardown lets go before the renderer goes.
    ClearUITextureMaterials();
    ReleaseUILineMaterial();
    CFontManager::Shutdown();
    UnmountPackage(&directory_);
    renderer_.ReleaseLevel();
    renderer_.ReleaseLevelStateCaches();
    // The previous renderer and device are restored before the members are destroyed, so the
    // current ones are not left pointing at dead objects.
    SetRenderer(previous_renderer_);
    platform::SetGraphicsDevice(previous_device_);
  }
  CConsoleRenderer& Renderer() { return renderer_; }

 private:
  // Declared before renderer_, so it is destroyed after it.
  platform::HeadlessGraphicsDevice device_;
  platform::IGraphicsDevice* previous_device_ = nullptr;
  CRenderer* previous_renderer_ = nullptr;
  CConsoleRenderer renderer_;
  std::vector<uint8_t> file_;
  PackageEntry entry_{};
  PackageDirectory directory_{};
};

void BM_UIPageOf200Widgets(benchmark::State& state) {
  UIBenchWorld world;
  int32_t score = 12345;
  // The registry is given the address of a local variable, so this entry must be replaced before
  // the function returns.
  CUIRegistry::Get().Add(CUIRegistry::kNumberVariables, CrcString(0, "Bench.Score"), CUIValue(&score));
  CUIWidget page;
  page.SetWidth(640.0f);
  page.SetHeight(480.0f);
  for (int i = 0; i < 200; ++i) {
    CUIWidget* widget = nullptr;
    // The five kinds take turns, giving 40 widgets of each.
    switch (i % 5) {
      case 0: {
        auto* text = new CUIText;
        text->font_hash = CrcString(0, "Bench");
        text->text_key = CrcString(0, "Bench.Key");
        text->text_source = &BenchText;
        widget = text;
        break;
      }
      case 1: {
        auto* bound = new CUIBoundText;
        bound->font_hash = CrcString(0, "Bench");
        bound->binding_type = 0;
        bound->SetBindingName(CrcString(0, "Bench.Score"));
        widget = bound;
        break;
      }
      case 2: {
        auto* image = new CUIImage;
        // Images fall on every fifth i, and 5 shares no factor with 32, so the 40 images between
        // them use all 32 textures.
        image->SetTexture(CrcString(0, ("t" + std::to_string(i % 32)).c_str()));
        widget = image;
        break;
      }
      case 3: {
        auto* box = new CUIBox;
        box->size = {40.0f, 20.0f, 0.0f};
        box->SetColour(0x80203048u);
        widget = box;
        break;
      }
      default: {
        auto* line = new CUILine;
        line->end = {40.0f, 0.0f, 0.0f};
        widget = line;
        break;
      }
    }
    // Ten to a row, twenty rows: the last widget sits at x = 540, y = 418, inside the 640 x 480
    // page.
    widget->SetPosition(static_cast<float>(i % 10) * 60.0f, static_cast<float>(i / 10) * 22.0f, 0.0f);
    page.AddChild(widget);
  }
  CUIDrawContext context;
  CConsoleRenderer& renderer = world.Renderer();
  // A frame is already open when the loop starts. Each pass closes and drops it and opens the
  // next, so the pair after the loop deals with the one left open.
  renderer.BeginFrame();
  for (auto _ : state) {
    page.Update(33, *Mat4Identity(), 0.0f, false);
    page.Render(&context, false);
    renderer.EndFrame();
    renderer.DropFrame();
    renderer.BeginFrame();
  }
  renderer.EndFrame();
  renderer.DropFrame();
  page.DeleteChildren();
  // Puts an empty value under the same name, because score is about to go out of scope.
  CUIRegistry::Get().Add(CUIRegistry::kNumberVariables, CrcString(0, "Bench.Score"), CUIValue());
  state.SetItemsProcessed(state.iterations() * 200);
}
BENCHMARK(BM_UIPageOf200Widgets);

void BM_UIListNavigation(benchmark::State& state) {
  CButtonLatches* latches = CButtonLatches::Create();
  CUIList list;
  list.grid = 0;
  for (int i = 0; i < 200; ++i) list.AddChild(new CUIWidget);
  CUIWidget::FocusChild(&list, 0);
  int step = 0;
  for (auto _ : state) {
    // Clears the previous pass's press, so each tick sees one direction.
    latches->Reset();
    // Down to the end, then up to the start.
    latches->RecordPress((step++ / 199) % 2 == 0 ? kMenuDown : kMenuUp);
    list.Tick(0);
  }
  benchmark::DoNotOptimize(list.GetSelection());
  latches->Reset();
  list.DeleteChildren();
}
BENCHMARK(BM_UIListNavigation);

void BM_UITextureMaterialLookUp(benchmark::State& state) {
  UIBenchWorld world;
  std::vector<uint32_t> names;
  for (int i = 0; i < 32; ++i) names.push_back(CrcString(0, ("t" + std::to_string(i)).c_str()));
  // Asks for each material once beforehand, so the timed loop repeats look-ups and does not time
  // the first request for a name.
  for (uint32_t name : names) GetUITextureMaterial(name);
  size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(GetUITextureMaterial(names[i++ % names.size()]));
}
BENCHMARK(BM_UITextureMaterialLookUp);

}  // namespace
