// The level's dynamic lights as the lightning hands them over. Until the
// level render lights entries with them they are kept, aged and dropped at
// the end of their lifetime; at most 32 live at once.
#include "core/debug/stand_in.h"
#include "render/level_render.h"

CLevelRender::DynamicLight* CLevelRender::AddLight(const float colour[4], VornObject* owner, const float offset[3],
                                                   float radius, float lifetime, uint32_t flags) {
  NoteStandIn("CLevelRender::AddLight");
  if (dynamic_lights.size() >= kDynamicLights) return nullptr;
  DynamicLight light{{colour[0], colour[1], colour[2], colour[3]}, owner, {offset[0], offset[1], offset[2]},
                     radius, lifetime, 0.0f, flags};
  dynamic_lights.push_back(light);
  ++dynamic_lights_added;
  return &dynamic_lights.back();
}

void CLevelRender::AgeDynamicLights(float step_seconds) {
  size_t kept = 0;
  for (DynamicLight& light : dynamic_lights) {
    light.age += step_seconds;
    if (light.age <= light.lifetime) dynamic_lights[kept++] = light;
  }
  dynamic_lights.resize(kept);
}
