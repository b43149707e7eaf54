#include "world/hud_presentation_pass.h"

#include "core/debug/call_trace.h"
#include "hud/hud_services.h"
#include "render/renderer.h"
#include "render/state_tables.h"
#include "render/vorn_camera.h"

namespace {

using render_state::kDepthFunction;
using render_state::kDepthWrite;

int32_t g_delay = kHUDPassStartDelay;

Matrix44 MakeProjection(float y, float s) {
  // diag(1, s, s, 1) x the base rows of a perspective with near 0.1 and far
  // 1200 in the engine's axis order.
  const float base[16] = {0, 0, 1.0000833f, 1, 0, y, 0, 0, 1.1917536f, 0, 0, 0, 0, 0, -0.10000833f, 0};
  const float scale[4] = {1.0f, s, s, 1.0f};
  Matrix44 out{};
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) out.m[r * 4 + c] = scale[r] * base[r * 4 + c];
  return out;
}

}  // namespace

const Matrix44& HUDOverlayProjection(bool wide) {
  static const Matrix44 kWide = MakeProjection(2.1186731f, 0.74f * 0.75f);
  static const Matrix44 kNarrow = MakeProjection(1.5890049f, 0.75f);
  return wide ? kWide : kNarrow;
}

bool HUDPassQuiet() { return (CHUDController::Get().state_flags & kHUDQuietFlag) != 0; }

int32_t HUDPassDelayLeft() { return g_delay; }
void SetHUDPassDelayForTest(int32_t calls) { g_delay = calls; }

void HUDOverlayBegin(HUDOverlayState* block, const VornCamera* camera, bool force_narrow) {
  CRenderer* renderer = GetRenderer();
  if (renderer == nullptr || block == nullptr) return;
  // What is queued is drawn with the scene's view first.
  renderer->EndFrame();
  block->depth_write = renderer->WantedState(kDepthWrite);
  block->depth_function = renderer->WantedState(kDepthFunction);
  block->depth_write_locked = renderer->StateLocked(kDepthWrite);
  block->depth_function_locked = renderer->StateLocked(kDepthFunction);
  renderer->LockState(kDepthWrite, 0);
  renderer->LockState(kDepthFunction, 0x207);
  block->view = renderer->ViewMatrix44();
  block->projection = renderer->ProjectionMatrix44();
  const bool wide = !force_narrow && camera != nullptr && camera->GetAspectRatio() > 1.5f;
  renderer->SetProjectionMatrix(HUDOverlayProjection(wide));
  const Matrix44 identity{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
  renderer->SetViewMatrix(identity);
  renderer->BeginFrame();
}

void HUDOverlayEnd(HUDOverlayState* block) {
  CRenderer* renderer = GetRenderer();
  if (renderer == nullptr || block == nullptr) return;
  renderer->EndFrame();
  renderer->UnlockState(kDepthWrite);
  renderer->UnlockState(kDepthFunction);
  if (block->depth_write_locked) renderer->LockState(kDepthWrite, block->depth_write);
  if (block->depth_function_locked) renderer->LockState(kDepthFunction, block->depth_function);
  renderer->SetWantedState(kDepthWrite, block->depth_write);
  renderer->SetWantedState(kDepthFunction, block->depth_function);
  renderer->SetViewMatrix(block->view);
  renderer->SetProjectionMatrix(block->projection);
  renderer->BeginFrame();
}

void HUDPresentationPass(const VornCamera* camera) {
  TraceCall("HUDPresentationPass");
  // 1. The first calls of a run draw nothing.
  if (g_delay > 0) {
    --g_delay;
    return;
  }
  // 3. The quiet test.
  if (HUDPassQuiet()) return;
  // 4. The HUD manager's first draw.
  HUDDrawWorldPass(camera);
  // 5. Its second draw with the overlay's own projection.
  HUDOverlayState block;
  HUDOverlayBegin(&block, camera, false);
  HUDDrawOverlayPass(camera);
  HUDOverlayEnd(&block);
}
