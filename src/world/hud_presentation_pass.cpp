#include "world/hud_presentation_pass.h"

#include "app/game_status.h"
#include "cinematics/cinematic_manager.h"
#include "core/debug/call_trace.h"
#include "hud/hud_message_list.h"
#include "hud/hud_services.h"
#include "input/order_cursors.h"
#include "script/script_manager.h"
#include "render/renderer.h"
#include "render/state_tables.h"
#include "render/vorn_camera.h"

namespace {

using render_state::kDepthFunction;
using render_state::kDepthWrite;

int32_t g_delay = kHUDPassStartDelay;
int32_t g_grenade_delay = kHUDPassStartDelay;

// Counts a pass's start delay down; true while it has not run out.
bool Delayed(int32_t* delay) {
  if (*delay <= 0) return false;
  --*delay;
  return true;
}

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

bool HUDPassQuiet() {
  return CCinematicManager::Get().OverlayShownOrFadingIn() ||
         (CHUDController::Get().state_flags & kHUDQuietFlag) != 0 || CScriptManager::Get().InterfaceLocked();
}

int32_t HUDPassDelayLeft() { return g_delay; }
void SetHUDPassDelayForTest(int32_t calls) { g_delay = calls; }
int32_t GrenadePassDelayLeft() { return g_grenade_delay; }
void SetGrenadePassDelayForTest(int32_t calls) { g_grenade_delay = calls; }

void HUDOverlayBegin(HUDOverlayState* block, const VornCamera* camera, bool force_narrow) {
  CRenderer* renderer = GetRenderer();
  if (renderer == nullptr || block == nullptr) return;
  // The caller's colour (the frame end below resets it).
  block->colour = renderer->TintColour();
  // What is queued is drawn with the scene's view first.
  renderer->EndFrame();
  // A state locked before the bracket keeps its sent value; an unlocked
  // one its wanted value.
  block->depth_write_locked = renderer->StateLocked(kDepthWrite);
  block->depth_function_locked = renderer->StateLocked(kDepthFunction);
  block->depth_write =
      block->depth_write_locked ? renderer->StateValue(kDepthWrite) : renderer->WantedState(kDepthWrite);
  block->depth_function =
      block->depth_function_locked ? renderer->StateValue(kDepthFunction) : renderer->WantedState(kDepthFunction);
  renderer->LockState(kDepthWrite, 0);
  renderer->LockState(kDepthFunction, 0x207);
  block->view = renderer->ViewMatrix44();
  block->projection = renderer->ProjectionMatrix44();
  const bool wide = !force_narrow && camera != nullptr && camera->GetAspectRatio() > 1.5f;
  renderer->SetProjectionMatrix(HUDOverlayProjection(wide));
  const Matrix44 identity{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
  renderer->SetViewMatrix(identity);
  renderer->SetTintColour(0xFFFFFFFFu);
  renderer->BeginFrame();
}

void HUDOverlayEnd(HUDOverlayState* block) {
  CRenderer* renderer = GetRenderer();
  if (renderer == nullptr || block == nullptr) return;
  renderer->EndFrame();
  renderer->UnlockState(kDepthWrite);
  renderer->UnlockState(kDepthFunction);
  if (block->depth_write_locked) {
    renderer->LockState(kDepthWrite, block->depth_write);
  } else {
    renderer->SetWantedState(kDepthWrite, block->depth_write);
  }
  if (block->depth_function_locked) {
    renderer->LockState(kDepthFunction, block->depth_function);
  } else {
    renderer->SetWantedState(kDepthFunction, block->depth_function);
  }
  renderer->SetViewMatrix(block->view);
  renderer->SetProjectionMatrix(block->projection);
  renderer->BeginFrame();
  // After the frame start, which sets its own colour.
  renderer->SetTintColour(block->colour);
}

void HUDPresentationPass(const VornCamera* camera) {
  TraceCall("HUDPresentationPass");
  // 1. The first calls of a run draw nothing.
  if (Delayed(&g_delay)) return;
  // 2. The message lists show even while the rest keeps quiet.
  SubtitleTicker().Render();
  MessageTicker().Render();
  // 3. The quiet test.
  if (HUDPassQuiet()) return;
  // 4. The command cursor, the HUD manager's first draw, the cursor
  //    information.
  CCommandCursor& cursor = CCommandCursor::Get();
  cursor.Draw(camera);
  HUDDrawWorldPass(camera);
  CCursorInfo::Get().Draw(camera);
  // 5. The HUD manager's second draw and the cursor's 3-D part with the
  //    overlay's own projection.
  HUDOverlayState block;
  HUDOverlayBegin(&block, camera, false);
  HUDDrawOverlayPass(camera);
  cursor.Draw3D(camera);
  HUDOverlayEnd(&block);
}

void GrenadeCursorPass(const VornCamera* camera) {
  TraceCall("GrenadeCursorPass");
  if (Delayed(&g_grenade_delay)) return;
  if (CGameStatus::Get().HasPlayback() || HUDPassQuiet()) return;
  CGrenadeCursor::Get().Draw(camera);
}
