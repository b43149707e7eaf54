#pragma once
// The HUD's zoom switch: the zoomed view hides the HUD's side elements
// (panels, roster, cursors) and zooms the target cursor. The analog zoom
// holds it with the controller's zoom latch, which keeps the elements hidden
// after the "ZOOM" button is let go.

// On: the latch set when `latch`, the side elements hidden, the target
// cursor zoomed. Off: the latch cleared, all of it undone.
void SetHUDZoomedView(bool on, bool latch);
bool HUDZoomedView();
// Level teardown: the view is not zoomed.
void ResetHUDZoomedView();

// The analog zoom axis: above 0.2 the zoomed view with the latch, below -0.2
// off; between, nothing changes.
inline constexpr float kZoomAxisThreshold = 0.2f;
void ApplyZoomAxis(float value);
