#include "shell/shell_overlay.h"

#include <algorithm>

#include "render/frame_canvas.h"
#include "shell/legend_bar.h"
#include "shell/shell_state.h"

ShellOverlayState& ShellOverlay() {
  static ShellOverlayState state;
  return state;
}

void BuildShellOverlay() {
  ShellOverlayState& overlay = ShellOverlay();
  overlay.visible = 0;
  overlay.built = true;
  BuildLegendBar();
}

void DestroyShellOverlay() {
  DestroyLegendBar();
  ShellOverlay().built = false;
}

void ShowOverlay() {
  ShellOverlayState& overlay = ShellOverlay();
  overlay.visible = 1;
  overlay.bar_heights[0] = overlay.bar_heights[1] = 0.0f;
}

void HideOverlay() {
  ShellOverlayState& overlay = ShellOverlay();
  overlay.visible = 0;
  overlay.bar_heights[0] = overlay.bar_heights[1] = 0.0f;
}

void UpdateShellOverlay(uint32_t elapsed_ms) {
  ShellOverlayState& overlay = ShellOverlay();
  if (overlay.visible != 0) {
    const float step = ShellOverlayState::kBarHeight * (static_cast<float>(elapsed_ms) / 1000.0f) /
                       ShellOverlayState::kSlideSeconds;
    for (float& height : overlay.bar_heights) height = std::min(ShellOverlayState::kBarHeight, height + step);
  }
  UpdateLegendBar(elapsed_ms);
}

bool ShellOverlaySliding() {
  const ShellOverlayState& overlay = ShellOverlay();
  return overlay.visible != 0 && !CShellState::Get().IsActive() &&
         overlay.bar_heights[0] < ShellOverlayState::kBarHeight;
}

bool DrawShellOverlay(CUIDrawContext* context) {
  ShellOverlayState& overlay = ShellOverlay();
  const bool in_level = !CShellState::Get().IsActive();
  if (overlay.visible != 0 && in_level && context != nullptr) {
    CDebugCanvas& canvas = GetFrameCanvas();
    canvas.FillRect(0.0f, 0.0f, 640.0f, overlay.bar_heights[0], 0xFF000000u);
    canvas.FillRect(0.0f, 480.0f - overlay.bar_heights[1], 640.0f, overlay.bar_heights[1], 0xFF000000u);
  }
  return !(overlay.visible != 0 && in_level && overlay.bar_heights[0] < ShellOverlayState::kBarHeight);
}

void SuppressOnlineNotifications(bool suppressed) {
  ShellOverlay().notifications_suppressed = suppressed ? 1 : 0;
}

void HideNotificationWidgets() { ShellOverlay().notification_widgets_hidden = 1; }
