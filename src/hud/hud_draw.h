#pragma once
// The HUD element renderer (icon quads and texts of the drawn-element
// rings, layer by layer), the panel renderer's material, and the HUD's
// shared drawing routines: screen projection and scale, pulse timers,
// move-towards, packed texture coordinates, screen-space vertex lists and
// the cursor trail.
#include <cstdint>

#include "core/math/math_types.h"
#include "hud/hud_line_tracer.h"

class CMaterial;
class CHUDElement;

// The icon renderer's resources and what its draws did (tests and
// "HUD.Show" read the counters).
struct HUDElementRendererState {
  uint8_t enabled = 1;
  CMaterial* icon_materials[2] = {nullptr, nullptr};
  CMaterial* panel_material = nullptr;
  uint32_t quads_drawn = 0;
  uint32_t shadows_drawn = 0;
  uint32_t texts_drawn = 0;
  uint32_t walks = 0;
  // The drawing order of the last ring walked (elements, not quads).
  uint32_t last_draw_count = 0;
  bool Ready() const { return enabled && icon_materials[0] && icon_materials[1] && panel_material; }
};
HUDElementRendererState& HUDElementRenderer();

// A material of the HUD's blend states (source alpha over inverse source
// alpha, no depth) under the name; null without a renderer. The caller
// holds the reference.
CMaterial* CreateHUDMaterial(uint32_t name_hash);
// Makes the icon and panel materials (released first when they exist).
void CreateHUDMaterials();
// Releases the icon materials, and the panel material.
void ReleaseHUDIconMaterials();
void ReleaseHUDPanelMaterial();

// One ring, layer by layer; elements that are not persistent leave the ring.
// Nothing while the renderer is not ready. `order` (may be null) receives
// the elements in drawing order, up to `order_capacity`.
void DrawHUDElements(int ring, const CHUDElement** order = nullptr, uint32_t order_capacity = 0);
// The quad of one element (the axis-aligned or the rotated path).
void DrawHUDElementQuad(const CHUDElement& element);
void DrawHUDElementText(const CHUDElement& element);
// A text's shadow: red, green and blue times 0.1, the alpha kept.
uint32_t HUDTextShadowColour(uint32_t colour);

// The corners an element's quad is drawn with (bottom-left, top-left,
// top-right, bottom-right) and their texture coordinates.
struct HUDQuad {
  float x[4];
  float y[4];
  float s[4];
  float t[4];
};
HUDQuad HUDElementQuad(const CHUDElement& element);

// A screen-space vertex of DrawHUDVertices.
struct HUDVertex {
  float x, y;
  uint32_t colour;
  float s, t;
};
inline constexpr uint32_t kHUDVertexCapacity = 4096;
// One primitive of screen-space vertices (a fan for four, a list of
// triangles otherwise). Counts of 0 or above the capacity draw nothing and
// answer false.
bool DrawHUDVertices(CMaterial* material, uint32_t count, const HUDVertex* vertices);
// Pairs of vertices as separate lines.
bool DrawHUDLines(CMaterial* material, uint32_t count, const HUDVertex* vertices);

// The HUD's triangle slots: a material per slot, loaded by name (a
// non-empty name replaces the slot's material; true when the slot holds
// one), and one triangle drawn with it from three points given as fractions
// of the screen, three colours and three texture coordinates (false and
// nothing drawn without a material or for a slot outside 0..3).
inline constexpr int kHUDTriangleSlots = 4;
bool LoadHUDTriangleMaterial(int slot, const char* material_name);
bool DrawHUDTriangle(int slot, const float points[3][2], const uint32_t colours[3], const float texture[3][2]);
void ReleaseHUDTriangleMaterials();

// u and v as unsigned 16-bit fixed point: trunc(c x 2047.96875 - 0.5).
void PackTexCoord16(uint8_t* out, float u, float v);
uint16_t TexCoord16(float c);

// The renderer's view-projection of a world point, in pixels; false (and
// the output untouched) for a point at or behind the camera plane.
bool ProjectToScreen(const Vector3& point, float out[2]);
// The same with the depth (z / w) and w after x and y.
bool ProjectToScreenDepth(const Vector3& point, float out[4]);
// The point clamped into the screen's inner 80 %; the edge code: 0 top,
// 1 right, 2 bottom, 3 left, 4 none.
int ProjectClampedToScreen(const Vector3& point, float out[2]);
void GetScreenScale(float* x, float* y);
void GetHUDLayoutScale(float* x, float* y);
// The screen size the HUD draws for (the renderer's, 640 x 480 without one).
void HUDScreenSize(float* width, float* height);

// The six pulse timers (the HUD's widget timers).
void SetPulseTimer(int index, float seconds);
void UpdatePulseTimers(float elapsed);
float GetPulseValue(int index);

// Moves the value towards the target by at most |speed| x time; true when
// it arrived.
bool MoveTowards(float* value, float target, float speed, float time);

// The rectangle of the HUD text frames, easing to its target.
struct HUDAnimatedRect {
  float value[4] = {0, 0, 0, 0};
  float target[4] = {0, 0, 0, 0};
  float rate[4] = {0, 0, 0, 0};
  void SetTarget(const float to[4], float duration);
  void Update(float elapsed);
};

