#pragma once
// The front end's overlay layer, the least the menus need of it: the
// overlay-visible flag with its two black bars that slide in over a second
// after a menu opens in a level, the online notifications' suppression and
// the two notification widgets' hidden state, and the legend bar, which the
// layer places, updates and draws every frame.
#include <cstdint>

class CUIDrawContext;

struct ShellOverlayState {
  static constexpr float kBarHeight = 40.0f;
  static constexpr float kSlideSeconds = 1.0f;
  uint8_t visible = 0;
  float bar_heights[2] = {0.0f, 0.0f};
  uint8_t notifications_suppressed = 0;
  uint8_t notification_widgets_hidden = 0;
  bool built = false;
};
ShellOverlayState& ShellOverlay();

// The menus' start: the layer and the legend bar built; overlay off.
void BuildShellOverlay();
// The menus' shutdown: the layer's widgets, the legend bar among them, go.
void DestroyShellOverlay();
// Overlay on: visible, and the bars slide in again from 0.
void ShowOverlay();
// Overlay off: hidden, bars at 0.
void HideOverlay();
// Once a frame: the bars slide, the legends are placed and updated.
void UpdateShellOverlay(uint32_t elapsed_ms);
// Draws the layer; false while its bars are still sliding in during a
// level (the pages are then not drawn).
bool DrawShellOverlay(CUIDrawContext* context);
// Whether the layer's bars are still sliding in during a level, so that its
// pages are not drawn yet.
bool ShellOverlaySliding();
// The online notifications' switch and the notification widgets.
void SuppressOnlineNotifications(bool suppressed);
void HideNotificationWidgets();
