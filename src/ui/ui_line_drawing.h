#pragma once
// Lines of the menus: drawn with the one shared UI line material
// "LineNoZMtl" (no depth test), made through the renderer on first use and
// let go by the menus' teardown at every state exit.
#include <cstdint>

#include "core/math/math_types.h"

class CMaterial;
class CUIDrawContext;

// A line vertex: position and colour.
struct UILineVertex {
  float x, y, z;
  uint32_t colour;
};
static_assert(sizeof(UILineVertex) == 16);

// The world matrix of UI lines: the identity with 1.58 as the first element
// of its fourth row.
inline constexpr float kUILineOffset = 1.58f;

// The lines' vertex format: a screen position (back-buffer pixels) and a
// diffuse colour.
inline constexpr uint32_t kUILineFormat = 0x11u;

// Draws one line (nothing for a null context or without a renderer).
void DrawUILine(CUIDrawContext* context, uint32_t colour, const Vector3& from, const Vector3& to);
// The material, made on first use; null without a renderer.
CMaterial* UILineMaterial();
// Drops the menus' reference; the next line makes the material again.
void ReleaseUILineMaterial();
