// The level-object pass: turns each 44-byte placement record of the level
// package into a live object of the world (render, bodies, flags, name, hit
// points, navigation region, registry entry).
#include "world/level_object_placement.h"

#include <cstdint>
#include <vector>

#include "ai/nav/nav_outlines.h"
#include "ai/nav/nav_region.h"
#include "ai/nav/nav_world.h"
#include "app/level/package_contents.h"
#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "effects/sky/shell_volume_instance.h"
#include "foundation/level/package_format.h"
#include "physics/physics_body.h"
#include "physics/physics_manager.h"
#include "render/level_render.h"
#include "world/game_object.h"
#include "world/lod_object.h"
#include "world/tree_foliage.h"
#include "world/world_services.h"

LevelObjectRecord ReadLevelObjectRecord(const uint8_t* p) {
  LevelObjectRecord r;
  r.object_offset = LoadLE32(p + 0);
  r.name_hash = LoadLE32(p + 4);
  r.health_key = LoadLE32(p + 8);
  r.kind_hash = LoadLE32(p + 12);
  r.vegetation_hash = LoadLE32(p + 16);
  r.region_index = static_cast<int32_t>(LoadLE32(p + 20));
  r.percent = LoadLEF32(p + 24);
  r.lod_distance = LoadLEF32(p + 32);
  r.destructible = p[36];
  r.body_flag = p[37];
  r.listener = p[38];
  r.object_flag = p[39];
  r.vulnerability = p[40];
  r.display_flags = p[41];
  return r;
}

void WriteLevelObjectRecord(const LevelObjectRecord& r, uint8_t* p) {
  for (uint32_t i = 0; i < kLevelObjectRecordBytes; ++i) p[i] = 0;
  StoreLE32(p + 0, r.object_offset);
  StoreLE32(p + 4, r.name_hash);
  StoreLE32(p + 8, r.health_key);
  StoreLE32(p + 12, r.kind_hash);
  StoreLE32(p + 16, r.vegetation_hash);
  StoreLE32(p + 20, static_cast<uint32_t>(r.region_index));
  StoreLEF32(p + 24, r.percent);
  StoreLEF32(p + 32, r.lod_distance);
  p[36] = r.destructible;
  p[37] = r.body_flag;
  p[38] = r.listener;
  p[39] = r.object_flag;
  p[40] = r.vulnerability;
  p[41] = r.display_flags;
}

int32_t TruncateToInt32(float value) {
  if (!(value == value)) return 0;
  if (value >= 2147483647.0f) return INT32_MAX;
  if (value <= -2147483648.0f) return INT32_MIN;
  return static_cast<int32_t>(value);
}

int32_t PlacedHitPoints(float percent, float health) {
  // Each product rounded to float on its own: 40 % of 250 is 99.
  const float fraction = percent * 0.01f;
  const float points = fraction * health;
  return TruncateToInt32(points);
}

namespace {

LevelPlacementCounts g_counts;

}  // namespace

const LevelPlacementCounts& LastLevelPlacementCounts() { return g_counts; }

void ResetLevelPlacementCounts() { g_counts = LevelPlacementCounts{}; }

void CWorldRegistry::FillFromLevel(int32_t count, const uint8_t* records, uint32_t physics_key) {
  TraceCall("CWorldRegistry::FillFromLevel");
  g_counts = LevelPlacementCounts{};
  if (count <= 0 || records == nullptr) return;
  for (int32_t i = 0; i < count; ++i) PlaceObject(records + static_cast<size_t>(i) * kLevelObjectRecordBytes, physics_key);
  LOG_INFO("world", "placed objects: %d records, %d placed, %d game objects, %d destructible, %d with regions, %d refused",
           count, g_counts.placed, g_counts.game_objects, g_counts.destructible, g_counts.with_regions,
           g_counts.refused);
}

void CWorldRegistry::PlaceObject(const uint8_t* bytes, uint32_t physics_key) {
  const LevelObjectRecord record = ReadLevelObjectRecord(bytes);
  // 1. Empty records are skipped; an offset that names no object of the
  //    package is refused.
  if (record.object_offset == 0) return;
  VornObject* object = PackageNodeAt(record.object_offset);
  if (object == nullptr) {
    LOG_WARN("world", "placed object %08X: image offset 0x%X holds no object of the package; refused", record.name_hash,
             record.object_offset);
    ++g_counts.refused;
    return;
  }
  PlaceLevelObject(record, object, physics_key);
}

void CWorldRegistry::PlaceLevelObject(const LevelObjectRecord& record, VornObject* object, uint32_t physics_key) {
  if (object == nullptr) return;
  ++g_counts.placed;
  // 2. Rubble anchors for the spawn manager.
  std::vector<VornObject*> anchors;
  CLevelRender::CollectNodesWithFlags(object, kRubbleAnchorFlag, anchors);
  for (VornObject* anchor : anchors) CSpawnManager::Get().AddRubbleAnchor(anchor);
  // 3. The level render, unless the parent keeps the object out of it.
  const VornBaseNode* parent = object->Parent();
  const bool kept_out = parent != nullptr && parent->IsType(kTypeVornObject) &&
                        (static_cast<const VornObject*>(parent)->flags & kNotInLevelRenderFlag) != 0;
  if (!kept_out) {
    CLevelRender::Get().AddObject(object, 2);
    // Quads of volumetric materials become shell volumes (the level load
    // applies the settings slots once every object is placed).
    RecordShellVolumes(object);
  }
  // 4. Bodies: a record with its body flag set gives the object's bodies a
  //    system group of their own.
  CPhysicsManager::Get().CreateBodiesForObject(object, physics_key, record.body_flag != 0 ? -1 : 0);
  // 5. Gore objects are added and hidden while the gore option is off.
  if ((record.display_flags & 4) != 0 && WorldGoreEnabled == 0) object->SetHidden(true);
  // 6. Render flags on the object and its whole subtree.
  const uint32_t render_bits = static_cast<uint32_t>(record.display_flags & 3) << 19;
  if (render_bits != 0) object->SetFlagsRecursive(kRenderFlagMask, render_bits);
  // 7. The rest is for game objects.
  CGameObject* game_object = CGameObject::FromNode(object);
  if (game_object == nullptr) return;
  ++g_counts.game_objects;
  // 8.-9. Name and the object flag.
  game_object->SetNameHash(record.name_hash);
  uint16_t word = game_object->FlagWord();
  word = static_cast<uint16_t>((word & ~CGameObject::kFlagObject) | ((record.object_flag & 1) != 0 ? CGameObject::kFlagObject : 0));
  game_object->SetFlagWord(word);
  // 10.-11. Hit points from the health table.
  const int32_t h = record.destructible != 0 ? game_object->MaxHitPoints() : -1;
  game_object->hit_points = static_cast<int16_t>(h);
  game_object->SetSpawnHitPoints(static_cast<int16_t>(h));
  if (h >= 0) {
    const float health = GetHealth(record.health_key);
    game_object->SetHitPoints(PlacedHitPoints(record.percent, health), TruncateToInt32(health),
                              record.vulnerability & 7u);
    AddDestructible(game_object);
    ++g_counts.destructible;
  }
  // 12. The collision listener: the body's anchor.
  CPhysicsBody* body = game_object->GetBody();
  if (body != nullptr && record.listener != 0 && !body->IsAnchored()) CPhysicsManager::Get().AnchorBody(body);
  // 13. The navigation region; an index outside the outline table counts as
  //     none.
  int32_t region_index = record.region_index;
  if (region_index >= NavOutlineCount() || region_index < -1) {
    LOG_WARN("world", "placed object %08X: navigation outline %d is outside the table of %d; no region",
             record.name_hash, region_index, NavOutlineCount());
    region_index = -1;
  }
  if (region_index >= 0) {
    CNavCellRegion* region = CNavWorld::CreateObstacleRegion(CNavWorld::Get(), NavOutlineAt(region_index),
                                                             &game_object->world, record.name_hash, 0.0f);
    if (region != nullptr) {
      ++g_counts.with_regions;
      if (game_object->HitPoints() >= 0) region->SetOwner(CSerializable::GetId(game_object));
    }
  }
  // 14. The registry's level-object map.
  AddLevelObject(game_object);
  // 15. Level-of-detail objects.
  if (game_object->IsType(kTypeCLODObject)) {
    auto* lod = static_cast<CLODObject*>(game_object);
    VornObject* companion = lod->Companion();
    if (companion != nullptr && (render_bits & 0x80000u) != 0) {
      object->SetFlagsRecursive(0x80000u, 0);
      companion->SetFlagsRecursive(kRenderFlagMask, render_bits);
    }
    lod->SetFadeDistance(static_cast<int16_t>(TruncateToInt32(record.lod_distance)));
    if (record.kind_hash == kTreeKindHash || record.kind_hash == kSecondVegetationKindHash) {
      if (CTreeFoliage::Create(record, lod)) ++g_counts.vegetation;
    }
  }
}
