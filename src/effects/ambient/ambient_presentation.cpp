/*
 * Gives the ambient effects their viewer, random draws, packed colours and sprite material through
 * free functions that keep no state of their own; the viewer and the material both come from the
 * renderer, and without one they yield false and null.
 */
#include "effects/ambient/ambient_presentation.h"

#include "core/math/vector3_arith.h"
#include "core/text/crc_string.h"
#include "core/time/game_random.h"
#include "render/material.h"
#include "render/render_surface.h"
#include "render/renderer.h"
#include "render/vorn_camera.h"

float AmbientRandom() { return CGameRandom::Get().Generator(CGameRandom::kParticles).NextFloat(); }
uint32_t AmbientRandomU32() { return CGameRandom::Get().Generator(CGameRandom::kParticles).NextU32(); }

// Both outputs are written only on success, so a caller must test the result before using them.
bool AmbientViewer(Vector3* position, Vector3* forward) {
  CRenderer* renderer = GetRenderer();
  if (renderer == nullptr) return false;
  const VornCamera* camera = renderer->CurrentCamera() != nullptr ? renderer->CurrentCamera() : renderer->MainCamera();
  if (camera == nullptr) return false;
  // Camera space looks along the world matrix's first row.
  *position = Vector3{camera->world.m[12], camera->world.m[13], camera->world.m[14]};
  *forward = vec3::Unit(Vector3{camera->world.m[0], camera->world.m[1], camera->world.m[2]});
  return true;
}

uint32_t PackAmbientColour(float a, float r, float g, float b) {
  // A value that is not a number counts as 0.
  auto byte = [](float v) { return static_cast<uint32_t>((v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f) * 255.0f); };
  // Each share is cut, not rounded: 0.5 gives 127.5 and so 127, and (1, 0.5, 0, 0) packs to
  // 0xFF7F0000.
  return (byte(a) << 24) | (byte(r) << 16) | (byte(g) << 8) | byte(b);
}

uint32_t AmbientFallbackMaterialHash(uint32_t texture_hash) { return CrcString(texture_hash, " tumble weed material"); }

CMaterial* CreateAmbientSpriteMaterial(uint32_t texture_hash, const char* textured_name) {
  constexpr uint32_t kTexturedKind = 180u | (10u << 8) | (1u << 16);
  constexpr uint32_t kPlainKind = 240u;
  CRenderer* renderer = GetRenderer();
  if (renderer == nullptr) return nullptr;
  CTexture* texture = renderer->FindTextureVariant(texture_hash, 0);
  MaterialDesc desc;
  if (texture == nullptr) {
    MakeDescriptor8(0, &desc, AmbientFallbackMaterialHash(texture_hash), kPlainKind, 0, nullptr);
    return renderer->CreateMaterial(desc);
  }
  CTexture* textures[1] = {texture};
  MakeDescriptor8(1, &desc, CrcString(0, textured_name), kTexturedKind, 0, textures);
  CMaterial* material = renderer->CreateMaterial(desc);
  // The descriptor holds the bare texture pointer, so the lookup's reference is given up only once
  // CreateMaterial has run.
  texture->Release();
  return material;
}
