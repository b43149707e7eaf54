#pragma once
// A HUD drawing routine's own primitive and material, made at the HUD's
// start and released at its teardown, with a count of the draws made
// through them.
#include <cstdint>

#include "render/material.h"
#include "render/render_primitive.h"

struct HUDPrimitiveSlot {
  CRenderPrimitive* primitive = nullptr;
  CMaterial* material = nullptr;
  uint32_t draws = 0;

  bool Ready() const { return primitive != nullptr && material != nullptr; }
  // The primitive of the format, kind and vertex count, when there is none.
  void MakePrimitive(uint32_t format, uint32_t type, uint32_t vertices) {
    if (primitive != nullptr) return;
    primitive = new CRenderPrimitive;
    primitive->formatWord = format;
    primitive->type = type;
    primitive->SetVertexCount(vertices);
  }
  // Both let go; a second call does nothing.
  void Release() {
    if (primitive != nullptr) primitive->Release();
    if (material != nullptr) material->Release();
    primitive = nullptr;
    material = nullptr;
  }
};
