#pragma once
// The framed box of the HUD's text frames: a rectangle in screen pixels
// with a fill and an L-shaped bracket at each corner, fading with its own
// alpha. Its primitive and the "HudNoZMtl" material are made at the HUD's
// start and released at its teardown.
#include <cstdint>

// The animated box: the rectangle (x1, y1 top-left, x2, y2 bottom-right)
// and the alpha move towards their targets at their rates.
struct HUDFrameBox {
  float rect[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  float target[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  float rate[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  float alpha = 1.0f, target_alpha = 1.0f, alpha_rate = 0.0f;
};
// Each rate becomes |target - current| / duration; a duration of 0.0001 or
// less puts the rectangle on the target at once with every rate 0.
void SetFramedBoxTarget(HUDFrameBox& box, const float target[4], float duration);
// Each component and the alpha move towards their targets by at most
// rate x time, never past.
void UpdateFramedBox(HUDFrameBox& box, float time);

// One vertex of the box: screen pixels and a colour.
struct FramedBoxVertex {
  float x = 0.0f, y = 0.0f;
  uint32_t colour = 0;
};
inline constexpr int kFramedBoxQuads = 9;
inline constexpr int kFramedBoxVertices = kFramedBoxQuads * 6;
// The triangles of the box (two per quad: the fill, then the eight bracket
// arms) with the colours' alphas scaled by the box's; the vertices written
// (0 when the box is narrower or lower than 1 or nothing shows).
int BuildFramedBoxVertices(const float rect[4], float alpha, uint32_t fill_colour, uint32_t border_colour,
                           float thickness, float corner_width, float corner_height,
                           FramedBoxVertex out[kFramedBoxVertices]);
// Draws the box with the text-frame material over the frame; false when
// nothing was drawn (no quad, or the resources are missing).
bool DrawFramedBox(const HUDFrameBox& box, uint32_t fill_colour, uint32_t border_colour, float thickness,
                   float corner_width, float corner_height);
bool DrawFramedRect(const float rect[4], float alpha, uint32_t fill_colour, uint32_t border_colour, float thickness,
                    float corner_width, float corner_height);

// The text frames' primitive and material: made when missing (false without
// a renderer), released (a second call does nothing).
bool InitTextFrameResources();
void ReleaseTextFrameResources();
class CMaterial;
CMaterial* GetTextFrameMaterial();
// Boxes drawn since the program started.
uint32_t FramedBoxDraws();
