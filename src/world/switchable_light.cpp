/*
 * Holds the level's hand-switched lights and turns each on at most once. Create registers a light
 * as a cursor target and lists it; ActivateTarget then adds a static light to the level render and
 * withdraws the target. The list owns the lights, and a light's destructor takes its target off
 * the cursor, so pointers from Create or FindById end with ResetList.
 */
#include "world/switchable_light.h"

#include <cmath>

#include "core/debug/log.h"
#include "core/text/crc_string.h"
#include "render/level_render.h"
#include "world/core.h"

std::vector<std::unique_ptr<CSwitchableLight>>& CSwitchableLight::List() {
  static std::vector<std::unique_ptr<CSwitchableLight>> lights;
  return lights;
}

CSwitchableLight::~CSwitchableLight() { CCommandCursor::Get().RemoveTargetsWithKey(this); }

CSwitchableLight* CSwitchableLight::Create(const Vector3& point) {
  std::vector<std::unique_ptr<CSwitchableLight>>& lights = List();
  if (lights.size() >= kMaxLights || !std::isfinite(point.x) || !std::isfinite(point.y) || !std::isfinite(point.z))
    return nullptr;
  // The third light gets 30002. Ids stay unique because lights are only appended, or cleared all
  // together.
  const int32_t id = kFirstTargetId + static_cast<int32_t>(lights.size());
  std::unique_ptr<CSwitchableLight> light(new CSwitchableLight(id, point));
  // When the cursor refuses the target, the light is destroyed on return and never listed.
  if (!CCommandCursor::Get().AddTargetAt(light.get(), point, kReach, kUnitReach, true)) return nullptr;
  lights.push_back(std::move(light));
  LOG_INFO("world", "switchable light %d at (%.2f, %.2f, %.2f): off, a special-action target", id,
           static_cast<double>(point.x), static_cast<double>(point.y), static_cast<double>(point.z));
  return lights.back().get();
}

CSwitchableLight* CSwitchableLight::FindById(int32_t id) {
  for (const std::unique_ptr<CSwitchableLight>& light : List())
    if (light->id_ == id) return light.get();
  return nullptr;
}

size_t CSwitchableLight::Count() { return List().size(); }

void CSwitchableLight::ResetList() { List().clear(); }

uint32_t CSwitchableLight::TargetText(const CCore*) const { return CrcStringConst("code.radial.move.special"); }

void CSwitchableLight::ActivateTarget(CCore* owner) {
  if (on_) return;
  on_ = true;
  ++switches_;
  const float position[3] = {point_.x, point_.y + 1.0f, point_.z};
  const float colour[4] = {1.0f, 0.85f, 0.6f, 1.0f};
  CLevelRender::Get().AddStaticLight(kRadius, position, colour);
  // Lit, it is no target any more.
  CCommandCursor::Get().RemoveTargetsWithKey(this);
  LOG_INFO("world", "switchable light %d switched on by %08X", id_, owner != nullptr ? owner->entity_id : 0u);
}
