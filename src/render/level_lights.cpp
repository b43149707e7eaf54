// The level's lights: the light records of the level object file and the
// light descriptions of the level package (point lights, sun, fill light and
// ambient colour), which set the level render's fixed light records and the
// renderer's lights.
#include <cmath>

#include "core/debug/call_trace.h"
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

void CLevelRender::AddStaticLight(const float colour[4], uint32_t word) {
  LevelLightRecord light;
  for (int i = 0; i < 4; ++i) light.colour[i] = colour[i];
  light.words[0] = word;
  lights.push_back(light);
}

void CLevelRender::AddLevelLight(const float colour[4], uint32_t word_a, uint32_t word_b, const float second[4],
                                 uint32_t word_c, float last) {
  LevelLightRecord light;
  for (int i = 0; i < 4; ++i) {
    light.colour[i] = colour[i];
    light.second_colour[i] = second[i];
  }
  light.words[0] = word_a;
  light.words[1] = word_b;
  light.words[2] = word_c;
  light.last = last;
  light.two_colour = true;
  lights.push_back(light);
}

bool CLevelRender::ApplyLevelLightData(const LevelLightDescription& light) {
  TraceCall("CLevelRender::ApplyLevelLightData");
  LevelGlobalLights& global = global_lights;
  CRenderer* renderer = GetRenderer();
  switch (light.type) {
    case 1: {
      // A point light of the level: it lights the placed objects near it.
      LevelLightRecord record;
      for (int i = 0; i < 4; ++i) record.colour[i] = light.colour[i];
      for (int i = 0; i < 3; ++i) record.position[i] = light.vector[i];
      record.radius = light.range;
      record.words[0] = light.word;
      record.from_level_data = true;
      record.lights_entries = true;
      for (int i = 0; i < 3; ++i) record.record.position[i] = light.vector[i];
      record.record.position[3] = light.range;
      for (int i = 0; i < 4; ++i) record.record.colour[i] = light.colour[i];
      lights.push_back(record);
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
      for (float c : light.colour) lit = lit || static_cast<int32_t>(c * 255.0f) != 0;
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
