// The per-frame world pass: the detail level of every moving character, one
// step of every character mover in the movers' list (each runs its
// character's own update), the frame's movement flag cleared, then the
// debris simulations, projectiles, decal buffers and particle effects.
#include <algorithm>
#include <vector>

#include "characters/human.h"
#include "cinematics/cinematic_manager.h"
#include "core/debug/call_trace.h"
#include "effects/effects_services.h"
#include "physics/character_mover.h"
#include "render/renderer.h"
#include "render/vorn_camera.h"
#include "world/world_services.h"

namespace {

// In a cinematic the nearest four characters draw at level 0, the next four
// at level 1, the others at level 2.
constexpr size_t kCinematicLevelSize = 4;

struct Ranked {
  float distance2;
  size_t order;
  CHuman* human;
};

}  // namespace

void UpdateCharacterDetailLevels(const Vector3& eye, float zoom, bool cinematic) {
  const float zoom2 = zoom * zoom;
  const float scale = zoom2 * zoom2 > 0.0f ? 1.0f / (zoom2 * zoom2) : 1.0f;
  std::vector<Ranked> ranked;
  const auto& movers = CCharacterMover::Movers();
  for (size_t i = 0; i < movers.size(); ++i) {
    CHuman* human = movers[i]->Owner();
    if (human == nullptr) continue;
    const VornObject* neck = human->BoneNodeSlot(kBoneNodeNeck);
    const Vector3 at = neck != nullptr ? Vector3{neck->world.m[12], neck->world.m[13], neck->world.m[14]}
                                       : human->Position();
    const float dx = at.x - eye.x, dy = at.y - eye.y, dz = at.z - eye.z;
    const float d2 = dx * dx + dy * dy + dz * dz;
    if (!cinematic) {
      human->SetDetailLevel(CHuman::DetailLevelFor(d2 * scale, human->DetailLevel()));
    } else {
      ranked.push_back(Ranked{d2, i, human});
    }
  }
  if (!cinematic) return;
  std::stable_sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) {
    return a.distance2 < b.distance2;
  });
  for (size_t i = 0; i < ranked.size(); ++i)
    ranked[i].human->SetDetailLevel(i < kCinematicLevelSize ? 0 : i < 2 * kCinematicLevelSize ? 1 : 2);
}

void UpdateWorldPass(CWorldLists& lists, float step_seconds) {
  TraceCall("DrawSortedWorldPass");
  // 1. Detail levels from the main camera.
  CRenderer* renderer = GetRenderer();
  const VornCamera* camera = renderer != nullptr ? renderer->MainCamera() : nullptr;
  if (camera != nullptr) {
    const float* e = camera->world.Row(3);
    UpdateCharacterDetailLevels(Vector3{e[0], e[1], e[2]}, camera->zoom, CCinematicManager::Get().EventRunning());
  }
  // 2. The movers in list order (a copy: a step may end a character).
  const std::vector<CCharacterMover*> movers = CCharacterMover::Movers();
  for (CCharacterMover* mover : movers) {
    const auto& live = CCharacterMover::Movers();
    if (std::find(live.begin(), live.end(), mover) == live.end()) continue;
    mover->Step(step_seconds);
  }
  // 3. The movement token cleared, then every debris simulation (a copy:
  //    a step may end its simulation).
  CCharacterMover::SetMovementFlag(false);
  const std::vector<CDebrisSimulation*> simulations = lists.simulations;
  for (CDebrisSimulation* simulation : simulations) {
    if (std::find(lists.simulations.begin(), lists.simulations.end(), simulation) == lists.simulations.end())
      continue;
    simulation->Step(step_seconds);
  }
  // 4. The live projectiles.
  CProjectileManager::Get().Update(step_seconds);
  // 5. The decal buffers.
  CDecalManager::Get().UpdateBuffers(step_seconds);
  // 6. The particle effects.
  CParticleEffectManager::Get().Update(step_seconds);
}
