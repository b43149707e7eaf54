// The lights of the level file that are not steady white points: a pulsing
// or flickering light between two colours, carried by the locator node of
// an animated prop when the record names one.
#include "core/debug/log.h"
#include "render/level_render.h"
#include "render/scene_node.h"
#include "world/anim_prop.h"
#include "world/world_services.h"

namespace {

// The node of a prop that carries the prop's light.
constexpr uint32_t kLightLocatorName = 0xE2CF402Au;

}  // namespace

DynamicLight* CLevelRender::AddLevelLight(uint32_t owner_key, uint32_t kind, const float position[3], float radius,
                                          float lifetime, const float colour[4], const float alternate[4]) {
  VornObject* object = owner_key != 0 ? CWorldRegistry::Get().FindAnimProp(owner_key) : nullptr;
  DynamicLight* light = AddLight(colour, nullptr, position, radius, lifetime);
  light->flags |= DynamicLight::kLightsEntries | DynamicLight::kLightsGeometry;
  for (int i = 0; i < 4; ++i) {
    light->base_colour[i] = colour[i];
    light->alternate_colour[i] = alternate[i];
  }
  light->kind = kind;
  VornObject* node = object != nullptr ? object->FindInSubtree(kLightLocatorName) : nullptr;
  if (node != nullptr) {
    // The position in the node's frame: less the node's translation, then
    // along each of its three rotation rows.
    node->AddRef();
    light->owner = node;
    const float* m = node->world.m;
    const float d[3] = {position[0] - m[12], position[1] - m[13], position[2] - m[14]};
    for (int row = 0; row < 3; ++row) {
      const float* r = m + 4 * row;
      light->offset[row] = d[0] * r[0] + d[1] * r[1] + d[2] * r[2];
    }
    if (auto* prop = dynamic_cast<CAnimProp*>(object)) prop->ClearAmbient();
  } else if (owner_key != 0) {
    LOG_DEBUG(logcat::kRender, "level light %08X: no animated prop with a light locator; it stays where it is",
              owner_key);
  }
  light->flags |= DynamicLight::kPersistent;
  return light;
}
