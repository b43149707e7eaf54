#include "effects/ambient/ambient_presentation.h"

#include "core/math/vector3_arith.h"
#include "core/time/game_random.h"
#include "render/renderer.h"
#include "render/vorn_camera.h"

float AmbientRandom() { return CGameRandom::Get().Generator(CGameRandom::kParticles).NextFloat(); }
uint32_t AmbientRandomU32() { return CGameRandom::Get().Generator(CGameRandom::kParticles).NextU32(); }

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
