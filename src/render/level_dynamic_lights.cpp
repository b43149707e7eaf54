// The level's light list: lights are appended at its tail, updated once per
// drawn frame in list order and leave it the first update at which they are
// no longer alive; Unload empties it.
#include <algorithm>

#include "render/level_render.h"

DynamicLight* CLevelRender::AddLight(const float colour[4], VornObject* owner, const float offset[3], float radius,
                                     float lifetime) {
  DynamicLight* light = CreateDynamicLight(colour, owner, offset, radius, lifetime);
  dynamic_lights_.push_back(light);
  ++dynamic_lights_added;
  return light;
}

DynamicLight* CLevelRender::AddLightEx(const float colour[4], VornObject* owner, const float offset[3], float radius,
                                       float lifetime) {
  DynamicLight* light = AddLight(colour, owner, offset, radius, lifetime);
  light->flags |= DynamicLight::kLightsEntries | DynamicLight::kLightsGeometry;
  return light;
}

DynamicLight* CLevelRender::AddLightAt(const float colour[4], const float offset[3], float radius, float lifetime) {
  return AddLightEx(colour, nullptr, offset, radius, lifetime);
}

DynamicLight* CLevelRender::AddStaticLight(float radius, const float position[3], const float colour[4]) {
  DynamicLight* light = AddLight(colour, nullptr, position, radius, -1.0f);
  light->flags &= ~DynamicLight::kLightsGeometry;
  light->flags |= DynamicLight::kLightsEntries | DynamicLight::kPersistent;
  return light;
}

void CLevelRender::UpdateDynamicLights(float step_seconds) {
  size_t kept = 0;
  for (DynamicLight* light : dynamic_lights_) {
    if (light->Update(step_seconds)) {
      dynamic_lights_[kept++] = light;
    } else {
      ReleaseDynamicLight(light);
    }
  }
  dynamic_lights_.resize(kept);
}

void CLevelRender::ClearLights() {
  // The list's storage is the program's; the lights are the level's.
  std::vector<DynamicLight*> list;
  list.swap(dynamic_lights_);
  for (DynamicLight* light : list) ReleaseDynamicLight(light);
}
