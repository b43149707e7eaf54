// Spawning an explosion: the kinds table fills a new effect, the explosion
// is recorded for the mission script's explosion triggers, lights the scene
// for a second, tells the birds and blocks the cubbyholes of its region;
// the effect list plays its parts from its next update.
#include <cmath>
#include <cstdint>

#include "ai/nav/nav_region.h"
#include "ai/nav/nav_world.h"
#include "core/debug/log.h"
#include "core/text/crc_string.h"
#include "effects/ambient/bird_scare.h"
#include "effects/effects_services.h"
#include "effects/world/explosion_effect.h"
#include "render/level_render.h"
#include "script/recent_explosions.h"
#include "world/core.h"
#include "world/game_object.h"
#include "world/world_services.h"

namespace {

// Bit 0x100 of a navigation region's flag word: the region has spawn
// cubbyholes.
constexpr uint32_t kRegionHasCubbyholes = 0x100;
constexpr float kSpawnRegionTolerance = 2.0f;
constexpr float kExplosionLightColour[4] = {1.5f, 1.0f, 0.3f, 1.0f};
constexpr float kExplosionLightRadius = 5.0f;
constexpr float kExplosionLightSeconds = 1.0f;
// Kinds 2, 3 and 5 move back this far along the caller's direction.
constexpr float kExplosionBackOff = 0.05f;

constexpr const char* kGrenadeCue = "Weapons::wpn_m67_grenade_expl";

constexpr ExplosionKind kExplosionKinds[kExplosionKindCount] = {
    {false, 9.0f, "m67_explosion", kGrenadeCue, 1, 2, 2.0f, 4.0f, 2.0f, 5.0f, true, false},
    {true, 9.0f, "m67_explosion_air", kGrenadeCue, 1, 2, 2.0f, 4.0f, 2.0f, 5.0f, true, false},
    {false, 9.0f, "m67_explosion_air", kGrenadeCue, 1, 2, 2.0f, 2.0f, 2.0f, 5.0f, false, false},
    {true, 9.0f, "m67_explosion_air", kGrenadeCue, 1, 2, 2.0f, 2.0f, 2.0f, 5.0f, false, false},
    {true, 10.0f, "tank_building_explosion", kGrenadeCue, 2, 4, 3.0f, 4.0f, 3.0f, 10.0f, false, true},
    {true, 9.0f, "bradley_explosion", "Weapons::wpn_bradley_maingun_explosion", 2, 4, 2.0f, 4.0f, 0.6f, 5.0f,
     false, false},
    {true, 10.0f, "Mortar_explosion_ground", kGrenadeCue, 2, 7, 4.0f, 2.0f, 10.0f, 10.0f, false, true},
    {true, 10.0f, "Mortar_explosion_ground", kGrenadeCue, 2, 7, 4.0f, 2.0f, 10.0f, 10.0f, false, true},
    {true, 10.0f, "RPG_explosion_air", kGrenadeCue, 2, 3, 4.0f, 3.0f, 2.5f, 10.0f, false, false},
    {false, 10.0f, "RPG_explosion_ground", kGrenadeCue, 2, 3, 4.0f, 3.0f, 2.5f, 10.0f, false, false},
    {},  // 10: not a kind
    {true, 10.0f, nullptr, nullptr, 1, 7, 0.0f, 6.0f, 2.0f, 0.0f, true, true},
    {false, 9.0f, "Airstrike_explosion", kGrenadeCue, 1, 2, 2.0f, 4.0f, 2.0f, 5.0f, true, false},
};
constexpr int32_t kNotAKind = 10;
constexpr int32_t kPlainPushKind = 11;
constexpr int32_t kNoSoldiersKind = 7;

uint32_t NameHash(const char* name) { return name != nullptr ? CrcString(0, name) : 0u; }

}  // namespace

void AddExplosionLight(int32_t kind, const Vector3& at, float age) {
  if (kind == kPlainPushKind || !(age < kExplosionLightSeconds)) return;
  const float offset[3] = {at.x, at.y, at.z};
  DynamicLight* light = CLevelRender::Get().AddLight(kExplosionLightColour, nullptr, offset, kExplosionLightRadius,
                                                     kExplosionLightSeconds);
  light->flags |= DynamicLight::kLightsEntries | DynamicLight::kLightsGeometry;
  light->age = age;
}

const ExplosionKind* FindExplosionKind(int32_t kind) {
  const auto index = static_cast<uint32_t>(kind);
  if (index >= kExplosionKindCount || kind == kNotAKind) return nullptr;
  return &kExplosionKinds[index];
}

bool CEffectsManager::SpawnExplosion(uint32_t part_mask, const Vector3& position, int32_t kind,
                                     CGameObject* instigator, float dx, float dy, float dz,
                                     uint32_t effect_override, uint32_t sound_override) {
  // 2. A kind outside the table leaves nothing behind.
  const ExplosionKind* row = FindExplosionKind(kind);
  if (row == nullptr) {
    LOG_DEBUG("effects", "explosion of kind %d refused: not a kind", kind);
    return false;
  }
  // A centre that is not a point in the world would carry into the light,
  // the trigger record and the physics queries: refused like a bad kind.
  if (!std::isfinite(position.x) || !std::isfinite(position.y) || !std::isfinite(position.z)) {
    LOG_WARN("effects", "explosion of kind %d refused: its position is not finite", kind);
    return false;
  }
  // A direction that is not finite counts as none: the kinds that take the
  // caller's direction then scorch straight down and move nothing back.
  const bool direction_finite = std::isfinite(dx) && std::isfinite(dy) && std::isfinite(dz);
  const Vector3 given = direction_finite ? Vector3{dx, dy, dz} : Vector3{0.0f, 0.0f, 0.0f};
  // 1.-2.
  auto* effect = new CExplosionEffect(position);
  effect->kind = kind;
  effect->instigator_id = instigator != nullptr ? CSerializable::GetId(instigator) : 0;
  effect->direction = row->callers_direction ? given : Vector3{0.0f, -1.0f, 0.0f};
  effect->radius = row->radius;
  effect->parts = kind == kNoSoldiersKind ? part_mask & ~explosion_part::kSoldiers : part_mask;
  effect->effect_name = NameHash(row->effect_name);
  effect->sound_cue = NameHash(row->sound_name);
  effect->decal_kind = kind == kPlainPushKind ? -1 : 1;
  effect->damage_mask = row->damage_mask;
  effect->damage_class = row->damage_class;
  effect->blast_wind_scale = row->wind_scale;
  effect->push_strength = row->push_strength;
  effect->object_damage_scale = row->object_damage_scale;
  effect->shake_range_scale = row->shake_range_scale;
  effect->raised_sight_start = row->raised_sight_start;
  effect->close_blast_skips_sight = row->close_blast_skips_sight;
  if (kind == 2 || kind == 3 || kind == 5) {
    const float length = std::sqrt(given.x * given.x + given.y * given.y + given.z * given.z);
    if (length > 0.0f) {
      effect->position.x -= given.x / length * kExplosionBackOff;
      effect->position.y -= given.y / length * kExplosionBackOff;
      effect->position.z -= given.z / length * kExplosionBackOff;
    }
  }
  // 3.
  if (effect_override != 0) effect->effect_name = effect_override;
  if (sound_override != 0) effect->sound_cue = sound_override;
  if (effect->effect_name == 0) effect->parts &= ~explosion_part::kParticles;
  if (effect->decal_kind == -1) effect->parts &= ~explosion_part::kDecal;
  const Vector3 at = effect->position;
  // 4. The mission script's explosion triggers read the record.
  CRecentExplosion record;
  record.position = at;
  record.radius_squared = effect->radius * effect->radius;
  record.kind = kind;
  const CCore* source = instigator != nullptr ? CoreOfUnit(instigator) : nullptr;
  record.source_id = source != nullptr ? source->entity_id : 0u;
  AddRecentExplosion(record);
  LOG_DEBUG("effects", "explosion of kind %d recorded for the triggers: radius squared %.1f, source %08X (%zu recent)",
            kind, static_cast<double>(record.radius_squared), record.source_id, RecentExplosionCount());
  // 5.
  CImpactManager::Get().AddEnvironmentEffect(effect);
  ++explosions_spawned;
  // 6.
  AddExplosionLight(kind, at, 0.0f);
  // 7.
  ScareBirdsAtExplosion(at);
  // 8.
  const Vector4 point{at.x, at.y, at.z, 1.0f};
  if (CNavRegion* region =
          CNavWorld::FindRegionAtPoint(CNavWorld::Get(), &point, nullptr, kSpawnRegionTolerance);
      region != nullptr && (region->Flags() & kRegionHasCubbyholes) != 0)
    CSpawnManager::Get().HandleExplosionInRegion(region, instigator);
  LOG_DEBUG("effects", "explosion of kind %d at (%.2f, %.2f, %.2f), radius %.1f, parts %03X", kind,
            static_cast<double>(at.x), static_cast<double>(at.y), static_cast<double>(at.z),
            static_cast<double>(effect->radius), effect->parts & 0x1FFu);
  return true;
}
