// Explosions. The blast, its damage and its pieces are not built yet: the
// manager keeps each explosion it is given and logs it.
#include <cstdio>

#include "core/debug/log.h"
#include "core/debug/stand_in.h"
#include "effects/effects_services.h"

namespace {
// The newest explosions kept.
constexpr size_t kKeptExplosions = 64;
}  // namespace

void CEffectsManager::SpawnExplosion(int32_t type, const Vector3& position, const Vector3& direction,
                                     CGameObject* source, int32_t, int32_t, int32_t part_flags) {
  NoteStandIn("CEffectsManager::SpawnExplosion");
  if (explosions.size() >= kKeptExplosions) explosions.erase(explosions.begin());
  explosions.push_back(Explosion{type, position, direction, source, part_flags});
  ++explosions_spawned;
  LOG_DEBUG("effects", "explosion type %d at (%.2f, %.2f, %.2f), parts %d", type, static_cast<double>(position.x),
            static_cast<double>(position.y), static_cast<double>(position.z), part_flags);
}
