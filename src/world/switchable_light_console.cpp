// Debug-console commands of the switchable lights.
//
//   Light.Place X Y Z   places a light, off, at the point: a special-action
//                       target of the command cursor that a soldier sent
//                       there switches on
//   Light.List          lists the level's switchable lights
#include <cmath>

#include "core/debug/console.h"
#include "world/switchable_light.h"

namespace {

void PlaceLight(CConsole& console, uint32_t) {
  Vector3 at{};
  if (console.GetArgCount() < 4 || !console.GetArgFloat(1, at.x) || !console.GetArgFloat(2, at.y) ||
      !console.GetArgFloat(3, at.z)) {
    console.Print("usage: Light.Place X Y Z");
    return;
  }
  const CSwitchableLight* light = CSwitchableLight::Create(at);
  if (light == nullptr) {
    console.Print("Light.Place: no light placed at (%.2f, %.2f, %.2f)", static_cast<double>(at.x),
                  static_cast<double>(at.y), static_cast<double>(at.z));
    return;
  }
  console.Print("Light.Place: light %d at (%.2f, %.2f, %.2f)", light->TargetId(), static_cast<double>(at.x),
                static_cast<double>(at.y), static_cast<double>(at.z));
}

void ListLights(CConsole& console, uint32_t) {
  for (int32_t id = CSwitchableLight::kFirstTargetId;
       id < CSwitchableLight::kFirstTargetId + static_cast<int32_t>(CSwitchableLight::Count()); ++id) {
    const CSwitchableLight* light = CSwitchableLight::FindById(id);
    if (light == nullptr) continue;
    console.Print("Light.List: light %d at (%.2f, %.2f, %.2f): %s", id, static_cast<double>(light->Point().x),
                  static_cast<double>(light->Point().y), static_cast<double>(light->Point().z),
                  light->IsOn() ? "on" : "off");
  }
  console.Print("%zu switchable lights", CSwitchableLight::Count());
}

const bool g_light_commands_registered = [] {
  CConsole& console = CConsole::Get();
  CConsole::RegisterCommand("Light.Place", "places a switchable light at a point: Light.Place X Y Z", console,
                            &PlaceLight);
  CConsole::RegisterCommand("Light.List", "lists the level's switchable lights", console, &ListLights);
  return true;
}();

}  // namespace
