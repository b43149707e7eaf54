// The HUD: one draw of a 200-element ring of icon quads on the headless
// device, and round trips of the state machine between two states of one
// group and of two groups.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "core/debug/log.h"
#include "core/text/crc_string.h"
#include "hud/hud_draw.h"
#include "hud/hud_elements.h"
#include "hud/hud_state_machine.h"
#include "platform/graphics/headless_graphics_device.h"
#include "render/render_surface.h"
#include "render/renderer.h"

namespace {

// Times drawing a set of HUD widgets and switching HUD states. The draw benchmark puts its own
// device and renderer in the global slots, builds texture, palette, materials and widgets on them,
// and draws once per iteration. Its teardown lets the widgets go first, then the HUD's resources,
// then the renderer's, and puts the previous renderer and device back. The state benchmark uses
// the shared state machine and resets it before and after.
void BM_HUDRingDraw200(benchmark::State& state) {
  platform::HeadlessGraphicsDevice device;
  platform::IGraphicsDevice* previous_device = platform::SetGraphicsDevice(&device);
  CRenderer* previous_renderer = SetRenderer(nullptr);
  auto renderer = std::make_unique<CConsoleRenderer>();
  renderer->InitStateCache();
  SetRenderer(renderer.get());
  auto* texture = new CRenderSurface(CrcStringConst("HUD_ICON_ARROW"));
  texture->width = texture->height = 32;
  renderer->RegisterTexture(texture->NameHash(), texture);
  texture->Release();  // the registry holds it
  CHUDPalette::Get().Load();
  CreateHUDMaterials();
  std::vector<std::unique_ptr<CHUDWidget>> widgets;
  for (int i = 0; i < 200; ++i) {
    widgets.push_back(std::make_unique<CHUDWidget>());
    CHUDWidget& w = *widgets.back();
    w.SetIcon(0);
    // Twenty columns by ten rows, 30 units apart: widget 47 lands at x 210, y 60 on layer 3.
    w.element.x = static_cast<float>(i % 20) * 30.0f;
    w.element.y = static_cast<float>(i / 20) * 30.0f;
    w.element.SetLayer(static_cast<uint32_t>(i % 4));
    // One widget in ten is turned, so the draw covers rotated quads too.
    if (i % 10 == 0) w.element.rotation = 0.5f;
    w.SetVisible(true);
  }
  for (auto _ : state) {
    DrawHUDElements(0);
    // Emptied after each draw, or the device's calls and the frame heap would grow with the
    // iteration count.
    device.ClearCalls();
    renderer->ResetFrameHeap();
  }
  state.SetItemsProcessed(state.iterations() * 200);
  widgets.clear();
  ResetHUDRings();
  CHUDPalette::Get().Release();
  ReleaseHUDIconMaterials();
  ReleaseHUDPanelMaterial();
  renderer->ReleaseLevel();
  renderer->ReleaseRegisteredTextures();
  renderer->ReleaseLevelStateCaches();
  SetRenderer(previous_renderer);
  // Destroyed by hand while its own device is still installed; left to the end of the scope, it
  // would go after the previous device had returned.
  renderer.reset();
  platform::SetGraphicsDevice(previous_device);
}
BENCHMARK(BM_HUDRingDraw200);

void BM_HUDSetStateRoundTrip(benchmark::State& state) {
  // Each switch is logged: the log is off while timing.
  const LogLevel kept = GetLogLevel();
  SetLogLevel(LogLevel::Off);
  CHUDStateMachine& machine = CHUDStateMachine::Get();
  machine.ResetForTest();
  CHUDState* a = &machine.team_inactive;
  // Argument 0 stays among the team states, argument 1 crosses to a vehicle state. The cast gives
  // both arms of the choice one pointer type.
  CHUDState* b = state.range(0) ? static_cast<CHUDState*>(&machine.vehicle_inactive) : &machine.team_radar;
  for (auto _ : state) {
    // Going to b first and ending on a makes each call in the loop a real change of state, two per
    // iteration.
    machine.SetState(b, false);
    machine.SetState(a, false);
  }
  state.SetItemsProcessed(state.iterations() * 2);
  machine.ResetForTest();
  SetLogLevel(kept);
}
BENCHMARK(BM_HUDSetStateRoundTrip)->Arg(0)->Arg(1);

}  // namespace
