// The light descriptions of the level package: its point lights become
// lights of the level's list; the sun, fill light and ambient colour set the
// level render's fixed light records and the renderer's lights.
#include <cmath>

#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "render/level_render.h"
#include "render/renderer.h"

namespace {

constexpr float kSunDistance = -500.0f;
constexpr float kFixedLightRadius = 1000000.0f;

void UnitVector(const float in[3], float out[3]) {
  const float length = std::sqrt(in[0] * in[0] + in[1] * in[1] + in[2] * in[2]);
  for (int i = 0; i < 3; ++i) out[i] = length > 0.0f ? in[i] / length : 0.0f;
}

}  // namespace

bool CLevelRender::ApplyLevelLightData(const LevelLightDescription& light) {
  TraceCall("CLevelRender::ApplyLevelLightData");
  LevelGlobalLights& global = global_lights;
  CRenderer* renderer = GetRenderer();
  switch (light.type) {
    case 1: {
      if (!std::isfinite(light.range) || !(light.range >= 0.0f) || !std::isfinite(light.vector[0]) ||
          !std::isfinite(light.vector[1]) || !std::isfinite(light.vector[2])) {
        LOG_WARN(logcat::kRender, "level package: point light %08X refused: its position or radius is not a number",
                 light.word);
        break;
      }
      // A point light of the level: it lights the placed objects near it.
      // The level keeps its own hold on it (the light tree names it by its
      // place among these) and gives it back at Unload.
      DynamicLight* point = AddStaticLight(light.range, light.vector, light.colour);
      point->Hold();
      level_data_lights_.push_back(point);
      break;
    }
    case 2: {
      UnitVector(light.vector, global.sun_direction);
      for (int i = 0; i < 3; ++i) global.sun_colour[i] = light.colour[i] * 0.7f;
      global.sun_colour[3] = 1.0f;
      global.sun = true;
      const float* d = global.sun_direction;
      const float at[3] = {d[0] * kSunDistance, d[1] * kSunDistance, d[2] * kSunDistance};
      SetFixedLight(0, at, global.sun_colour);
      const float shadow[4] = {0, 0, 0, renderer != nullptr ? renderer->ShadowScale() : CRenderer::kDefaultShadowScale};
      SetFixedLight(1, at, shadow);
      fixed_lights_[0].position[3] = fixed_lights_[1].position[3] = kFixedLightRadius;
      if (renderer != nullptr) renderer->SetSunLight(global.sun_colour, global.sun_direction);
      break;
    }
    case 3: {
      bool lit = false;
      // A component lights when x 255 it truncates to an integer other
      // than 0; compared as floats, so that a value that is no number or
      // out of an integer's range is never converted.
      for (float c : light.colour) {
        const float scaled = c * 255.0f;
        lit = lit || scaled >= 1.0f || scaled <= -1.0f;
      }
      if (!lit) break;
      for (int i = 0; i < 3; ++i) global.fill_colour[i] = light.colour[i];
      global.fill_colour[3] = 0.05f;
      UnitVector(light.vector, global.fill_direction);
      global.fill = true;
      for (int i = 0; i < 4; ++i) fixed_lights_[2].colour[i] = fixed_lights_[3].colour[i] = global.fill_colour[i];
      if (renderer != nullptr) renderer->SetFillLight(global.fill_colour, global.fill_direction);
      break;
    }
    case 5:
      for (int i = 0; i < 3; ++i) global.ambient_colour[i] = light.ambient[i];
      global.ambient_colour[3] = 0.0f;
      global.ambient = true;
      if (renderer != nullptr) renderer->SetAmbientColour(global.ambient_colour);
      break;
    default:
      break;
  }
  return true;
}
