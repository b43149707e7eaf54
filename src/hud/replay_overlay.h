#pragma once
// The replay overlay: a title bar, a control panel with the labels of the
// replay commands and a progress bar, in the 640 x 480 reference space; in
// full screen the panel is lower and shows only the hint to show the
// controls.
#include <cstdint>
#include <memory>

#include "hud/overlay_window.h"

class CReplayOverlay final : public COverlayWindow {
 public:
  // The three children at their places (centres in the reference space).
  CReplayOverlay();
  ~CReplayOverlay() override;
  void Render(bool device, const Matrix44& parent) override;
  void Update(float value) override;
  void ToggleFullScreen();
  // The point at the fraction of the progress bar (left edge + width x
  // fraction, the bar's centre y).
  Vector3 GetProgressPoint(float fraction) const;
  float GetBarHeight() const { return progress_bar->height; }

  std::unique_ptr<COverlayWindow> top_bar;
  std::unique_ptr<COverlayWindow> control_panel;
  std::unique_ptr<COverlayWindow> progress_bar;
  bool full_screen = false;
  // What the last render drew (the console and tests read them).
  uint32_t labels_drawn = 0;
  bool title_drawn = false;
  bool zoom_label_drawn = false;
  bool next_team_label_drawn = false;
};

