// Entry lighting: each drawn frame every entry is frustum-tested and its
// light colour and direction move toward what the sun gives it (a shadow
// ray through the physics world decides whether it stands in the sun's
// shadow); settled entries share the renderer's two default light sets,
// entries in transition and entries near the level's point lights get sets
// of their own. The frame update takes removed entries out of the array.
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/debug/call_trace.h"
#include "core/memory/mem_alloc.h"
#include "effects/effects_services.h"
#include "effects/level_draw_effects.h"
#include "net/net_session.h"
#include "physics/physics_manager.h"
#include "render/level_render.h"
#include "render/renderer.h"
#include "render/scene_node.h"
#include "render/view_frustum.h"
#include "world/light_tree.h"

namespace {

constexpr float kSnap = 0.001f;
constexpr float kMoveSquared = 0.01f;
constexpr float kRayRise = 1.5f;
constexpr float kRayLength = 40.0f;
constexpr uint32_t kShadowRayLayer = 12;
constexpr uint16_t kLightSetLimit = 0x1FF;
constexpr uint32_t kObjectCulled = VornObject::kFlagExcluded | VornObject::kFlagExcludedOther;
const float kDown[3] = {0.0f, -1.0f, 0.0f};

bool Multiplayer() { return CNetSession::IsNetworkedType(CNetSession::Get().mode); }

VornCamera* ViewCamera(CRenderer& renderer) {
  return renderer.CurrentCamera() != nullptr ? renderer.CurrentCamera() : renderer.MainCamera();
}

// The object's bounds centre in the world.
void WorldCentre(const VornObject& object, float out[3]) {
  const Vector4 c = object.GetWorldCenter();
  out[0] = c.x;
  out[1] = c.y;
  out[2] = c.z;
}

void Copy3(float* to, const float* from) {
  for (int i = 0; i < 3; ++i) to[i] = from[i];
}

}  // namespace

bool CLevelRender::CastShadowRay(LevelRenderEntry& entry, const float position[3]) {
  CRenderer* renderer = GetRenderer();
  const float* sun = renderer->SunDirection();
  const Vector4 from{position[0], position[1] + kRayRise, position[2], 1.0f};
  const Vector4 to{from.x - kRayLength * sun[0], from.y - kRayLength * sun[1], from.z - kRayLength * sun[2], 1.0f};
  ++shadow_rays_;
  const bool blocked = CPhysicsManager::Get().IsLineBlocked(&from, &to, kShadowRayLayer, 0);
  if (blocked) entry.flags |= LevelRenderEntry::kInShadow;
  else entry.flags &= ~LevelRenderEntry::kInShadow;
  Copy3(entry.light_test_position, position);
  return blocked;
}

void CLevelRender::UpdateEntryLighting(float t) {
  CRenderer* renderer = GetRenderer();
  if (renderer == nullptr || entries_ == nullptr) return;
  // 1.-2.
  const bool multiplayer = Multiplayer();
  const float keep = 1.0f - 0.8f * t;
  const float gain = 0.8f * t;
  const float* ambient = renderer->AmbientColour();
  const float* sun_colour = renderer->SunColour();
  const float* sun = renderer->SunDirection();
  const float shadow_scale = renderer->ShadowScale();
  VornCamera* camera = ViewCamera(*renderer);
  for (uint32_t i = 0; i < entry_count_; ++i) {
    LevelRenderEntry& entry = entries_[i];
    VornObject* object = entry.object;
    if (object == nullptr || (entry.flags & LevelRenderEntry::kRemoved)) continue;
    // 3.-4.
    if (object->flags & VornObject::kFlagHidden) {
      entry.flags &= ~(LevelRenderEntry::kDrawn | LevelRenderEntry::kDrawnByNode);
      continue;
    }
    const bool drawn_before = (entry.flags & LevelRenderEntry::kDrawn) != 0;
    entry.flags &= ~(LevelRenderEntry::kDrawn | LevelRenderEntry::kDrawnByNode);
    // 5. The frustum test, unless the GPU tests or the caller decide.
    if ((entry.flags & (LevelRenderEntry::kGroupTest | LevelRenderEntry::kNoFrustumTest)) == 0 && camera != nullptr) {
      Matrix44 placed = object->world;
      const Vector4 centre = object->GetWorldCenter();
      placed.m[12] = centre.x;
      placed.m[13] = centre.y;
      placed.m[14] = centre.z;
      if (IsBoxInViewFrustum(&placed, &object->box, camera) >= 0) object->flags &= ~VornObject::kFlagExcluded;
      else object->flags |= VornObject::kFlagExcluded;
    }
    // 6.-7.
    if (object->flags & kObjectCulled) {
      if (!EntryHasVisibleNode(entry)) continue;
      entry.flags |= LevelRenderEntry::kDrawnByNode;
    } else {
      entry.flags |= LevelRenderEntry::kDrawn;
    }
    if (visible_count_ < kVisibleCapacity) visible_[visible_count_++] = &entry;
    const bool single = (entry.flags & LevelRenderEntry::kSingleNode) != 0;
    // 8. The ambient path: every entry but the single-node ones drawn whole.
    const bool follows_sun =
        (single && (entry.flags & LevelRenderEntry::kDrawn)) || (multiplayer && single && entry.node_count > 0);
    if (!follows_sun) {
      for (int k = 0; k < 4; ++k) entry.light_colour[k] = ambient[k];
      Copy3(entry.light_direction, sun);
      entry.light_set = 1;
      continue;
    }
    // 9. Fixed lighting.
    if (entry.flags & LevelRenderEntry::kFixedLighting) {
      for (int k = 0; k < 3; ++k) entry.light_colour[k] = ambient[k];
      entry.light_colour[3] = 1.0f;
      Copy3(entry.light_direction, sun);
      entry.light_set = 1;
      continue;
    }
    // 10. The shadow ray, for an object that moved.
    const float* at = &object->world.m[12];
    float moved = 0.0f;
    for (int k = 0; k < 3; ++k) {
      const float d = at[k] - entry.light_test_position[k];
      moved += d * d;
    }
    if (!(moved <= kMoveSquared)) CastShadowRay(entry, at);
    // 11. The target.
    const bool shadow = (entry.flags & LevelRenderEntry::kInShadow) != 0;
    float target[4];
    for (int k = 0; k < 3; ++k) target[k] = shadow ? sun_colour[k] * shadow_scale : sun_colour[k];
    target[3] = shadow ? shadow_scale : 1.0f;
    const float* target_direction = shadow ? kDown : sun;
    const float* set_direction = multiplayer ? target_direction : sun;
    if (lit_count_ < lit_capacity_) lit_[lit_count_++] = &entry;
    // 12. Seen for the first time (or again): the target at once.
    if (!drawn_before) {
      for (int k = 0; k < 4; ++k) entry.light_colour[k] = target[k];
      Copy3(entry.light_direction, set_direction);
      entry.light_set = shadow ? 0 : 1;
      continue;
    }
    // 13. The blend, then the snaps.
    for (int k = 0; k < 4; ++k) entry.light_colour[k] = entry.light_colour[k] * keep + target[k] * gain;
    if (multiplayer) {
      for (int k = 0; k < 3; ++k)
        entry.light_direction[k] += (target_direction[k] - entry.light_direction[k]) * (0.9f * t);
    }
    const float* c = entry.light_colour;
    if (shadow) {
      bool settled = true;
      for (int k = 0; k < 3; ++k) settled = settled && sun_colour[k] * shadow_scale > c[k] - kSnap;
      if (settled) {
        for (int k = 0; k < 4; ++k) entry.light_colour[k] = target[k];
        Copy3(entry.light_direction, multiplayer ? kDown : sun);
        entry.light_set = 0;
        continue;
      }
    } else {
      bool settled = true;
      for (int k = 0; k < 3; ++k) settled = settled && c[k] + kSnap > ambient[k];
      if (settled) {
        for (int k = 0; k < 3; ++k) entry.light_colour[k] = ambient[k];
        entry.light_colour[3] = 1.0f;
        Copy3(entry.light_direction, sun);
        entry.light_set = 1;
        continue;
      }
    }
    entry.light_set = 3;
  }
}

void CLevelRender::OfferLightToEntry(LevelRenderEntry& entry, const LightRecord& light) {
  CRenderer* renderer = GetRenderer();
  if (entry.light_set <= 1) {
    const LightRecord* none[4] = {nullptr, nullptr, nullptr, nullptr};
    renderer->AddLightSet(none);
    entry.light_set = renderer->LightSetIndex();
    LightSet& own = renderer->GetLightSet(entry.light_set);
    for (int c = 0; c < 4; ++c) own.colour[c] = entry.light_colour[c];
  }
  LightSet& set = renderer->GetLightSet(entry.light_set);
  if (set.count < 4) set.lights[set.count++] = &light;
  ++lights_offered;
}

bool CLevelRender::OfferTreeLights() {
  if (light_tree_ == nullptr || light_tree_->node_count == 0) return false;
  CRenderer* renderer = GetRenderer();
  // The tree names the package's point lights by their position from 1.
  const LightTreeItem* found[4];
  for (uint32_t i = 0; i < lit_count_ && renderer->LightSetIndex() < kLightSetLimit; ++i) {
    LevelRenderEntry& entry = *lit_[i];
    const VornObject* object = entry.object;
    if (object->flags & (VornObject::kFlagExcluded | VornObject::kFlagHidden | VornObject::kFlagExcludedOther))
      continue;
    float centre[3];
    WorldCentre(*object, centre);
    int32_t count = 0;
    CLightTree::Query(*light_tree_, 0, found, 4, &count, Vector3{centre[0], centre[1], centre[2]},
                      object->box.radius);
    for (int32_t k = 0; k < count; ++k) {
      const uint32_t reference = found[k]->light;
      // The querying caller clears the found mark of what it got back.
      if (uint32_t* flags = CLightTree::LightFlags(*light_tree_, reference)) *flags &= ~kLightFoundInQuery;
      if (reference == 0 || reference > level_data_lights_.size()) continue;
      const DynamicLight& light = *level_data_lights_[reference - 1];
      if (!(light.flags & DynamicLight::kLightsEntries) || !(light.Radius() > DynamicLight::kUnlitRadius)) continue;
      OfferLightToEntry(entry, light.record);
      ++tree_lights_offered;
    }
  }
  return true;
}

void CLevelRender::OfferLights() {
  // The package's point lights reach the entries through the light tree
  // when the level has one.
  const bool tree = OfferTreeLights();
  CRenderer* renderer = GetRenderer();
  VornCamera* camera = ViewCamera(*renderer);
  for (const DynamicLight* light : dynamic_lights_) {
    const float radius = light->Radius();
    if (!(radius > DynamicLight::kUnlitRadius)) continue;
    const float* at = light->record.position;
    // 4. The light as a box of half size r at its position.
    if (camera != nullptr) {
      OrientedBox box{};
      box.halfExtents = Vector3{radius, radius, radius};
      box.radius = radius * std::sqrt(3.0f);
      Matrix44 placed = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
      placed.m[12] = at[0];
      placed.m[13] = at[1];
      placed.m[14] = at[2];
      if (IsBoxInViewFrustum(&placed, &box, camera) < 0) continue;
    }
    if (!(light->flags & DynamicLight::kLightsEntries)) continue;
    if (tree && std::find(level_data_lights_.begin(), level_data_lights_.end(), light) != level_data_lights_.end())
      continue;
    // 6. The lit entries within reach.
    for (uint32_t i = 0; i < lit_count_ && renderer->LightSetIndex() < kLightSetLimit; ++i) {
      LevelRenderEntry& entry = *lit_[i];
      const VornObject* object = entry.object;
      if (object->flags & (VornObject::kFlagExcluded | VornObject::kFlagHidden | VornObject::kFlagExcludedOther))
        continue;
      float centre[3];
      WorldCentre(*object, centre);
      float d2 = 0.0f;
      for (int k = 0; k < 3; ++k) d2 += (centre[k] - at[k]) * (centre[k] - at[k]);
      if (std::sqrt(d2) > object->box.radius + radius) continue;
      OfferLightToEntry(entry, light->record);
    }
  }
}

void CLevelRender::AssignLightSets(float t) {
  CRenderer* renderer = GetRenderer();
  if (renderer == nullptr) return;
  // 1. The frame's light sets afresh; last frame's lit static pieces back
  //    on the lit set.
  renderer->ResetLightSets();
  CLightTree::BeginFrame(light_tree_);
  // 2. Entries in transition record a set of their own colour.
  const LightRecord* none[4] = {nullptr, nullptr, nullptr, nullptr};
  for (uint32_t i = 0; i < lit_count_; ++i) {
    LevelRenderEntry& entry = *lit_[i];
    if (entry.light_set != 3) continue;
    renderer->AddLightSet(none);
    entry.light_set = renderer->LightSetIndex();
    LightSet& set = renderer->GetLightSet(entry.light_set);
    for (int k = 0; k < 4; ++k) set.colour[k] = entry.light_colour[k];
  }
  // 3. The lights advance; those at their end leave the list.
  UpdateDynamicLights(t);
  // 4.-6. The live lights reach the lit entries near them.
  OfferLights();
  // 7. The sky's flash lights.
  CSky::Get().UpdateFlashLights(t);
}

void CLevelRender::FrameUpdate(float step_seconds) {
  TraceCall("CLevelRender::FrameUpdate");
  if (CRenderer* renderer = GetRenderer()) renderer->AddLightSet(renderer->DefaultRig());
  bool moved = false;
  for (uint32_t i = 0; i < entry_count_;) {
    LevelRenderEntry& entry = entries_[i];
    if ((entry.flags & LevelRenderEntry::kRemoved) == 0) {
      ++i;
      continue;
    }
    VornObject* object = entry.object;
    MemFree(entry.nodes);
    --entry_count_;
    if (i != entry_count_) {
      entry = entries_[entry_count_];
      moved = true;
    }
    entries_[entry_count_] = LevelRenderEntry{};
    if (object != nullptr) object->Release();
  }
  // Entry pointers of this frame's lists may have moved; both lists are
  // filled afresh by the next drawn frame.
  if (moved) EmptyFrameLists();
  AgeTimedSceneObjects(step_seconds);
}
