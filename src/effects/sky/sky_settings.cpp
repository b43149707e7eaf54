// The sky settings' life over a level: the defaults at level start, the
// hand-over to the renderer after the file is read, the fog and visibility
// setters, and the release at teardown.
#include <cmath>
#include <cstring>

#include "core/debug/call_trace.h"
#include "core/text/crc_string.h"
#include "effects/sky/sky.h"
#include "effects/sky/sky_flat.h"
#include "effects/sky/sky_planet.h"
#include "render/level_render.h"
#include "render/render_surface.h"
#include "render/renderer.h"
#include "render/vorn_camera.h"

namespace {

// The renderer's fog, ambient-colour states.
constexpr uint32_t kFogColourState = 0x15;
constexpr uint32_t kFogModeState = 0x16;
constexpr uint32_t kFogStartState = 0x17;
constexpr uint32_t kFogEndState = 0x18;
constexpr uint32_t kFogDensityState = 0x19;
constexpr uint32_t kAmbientState = 0x25;

uint32_t Bits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

void SetState(uint32_t index, uint32_t value) {
  if (CRenderer* renderer = GetRenderer()) renderer->SetStateValue(index, value);
}

}  // namespace

void SkySettings::ResetLevelFields() {
  const SkySettings defaults;
  fog_colour = defaults.fog_colour;
  fog_start = defaults.fog_start;
  fog_end = defaults.fog_end;
  fog_density = defaults.fog_density;
  fog_type = defaults.fog_type;
  visibility_range = defaults.visibility_range;
  heat_shimmer = defaults.heat_shimmer;
  heat_distort = defaults.heat_distort;
  heat_speed = defaults.heat_speed;
  std::memcpy(heat_uv_scale, defaults.heat_uv_scale, sizeof heat_uv_scale);
  heat_distance = defaults.heat_distance;
  std::memcpy(heat_heights, defaults.heat_heights, sizeof heat_heights);
  antialias = defaults.antialias;
  antialias_factor = defaults.antialias_factor;
  sun_angle = defaults.sun_angle;
  sun_colour = defaults.sun_colour;
  ambient_colour = defaults.ambient_colour;
  flat_colour = defaults.flat_colour;
  flags = defaults.flags;
  std::memcpy(wind, defaults.wind, sizeof wind);
  env_texture[0] = '\0';
}

CSky& CSky::Get() {
  static CSky sky;
  return sky;
}

void CSky::ResetSettings() {
  TraceCall("CSky::ResetSettings");
  settings.ResetLevelFields();
  water = WaterSettings{};
  RefreshScatterObjects();
}

void CSky::ApplySettings() {
  TraceCall("CSky::ApplySettings");
  CRenderer* renderer = GetRenderer();
  // 1. The textures of this level, held until the teardown.
  if (sun_texture != nullptr) sun_texture->Release();
  if (env_texture != nullptr) env_texture->Release();
  sun_texture = nullptr;
  env_texture = nullptr;
  if (renderer != nullptr) {
    if (settings.sun_texture[0] != '\0')
      sun_texture = renderer->FindTextureVariant(CrcString(0, settings.sun_texture), 0);
    if (settings.env_texture[0] != '\0')
      env_texture = renderer->FindTextureVariant(CrcString(0, settings.env_texture), 0);
  }
  // 2. The ambient colour: the state and the shaders' constant.
  SetState(kAmbientState, settings.ambient_colour.Packed());
  if (renderer != nullptr) {
    const SkyColour& c = settings.ambient_colour;
    const float ambient[4] = {c.r * (1.0f / 255.0f), c.g * (1.0f / 255.0f), c.b * (1.0f / 255.0f), 1.0f};
    renderer->SetAmbientColour(ambient);
  }
  // 3.
  SetVisibilityRange(settings.visibility_range);
  // 4.
  SetFogRange(settings.fog_start, settings.fog_end);
  SetFogColor(settings.fog_colour.Packed());
  SetFogDensity(settings.fog_density);
  SetFogType(settings.fog_type);
}

void CSky::Release() {
  TraceCall("CSky::Release");
  // Each held texture goes once; the next level's look-up starts clear.
  if (sun_texture != nullptr) {
    sun_texture->Release();
    ++textures_released;
  }
  if (env_texture != nullptr) {
    env_texture->Release();
    ++textures_released;
  }
  sun_texture = nullptr;
  env_texture = nullptr;
  Reset();
  CPlanet::Get().ReleaseNode();
  CSkyFlat::Get().Release();
}

void CSky::RestoreDefaults() {
  settings = SkySettings{};
  planet = PlanetSettings{};
  flat = SkyFlatSettings{};
  dome = DomeSettings{};
  scatter = ScatterSettings{};
  water = WaterSettings{};
  UpdateScatterConstants();
  Reset();
}

void CSky::Reset() {
  ReleaseDome();
  for (VornObject*& node : scatter_objects) node = nullptr;
  scatter_object_count = 0;
  for (SkyLight& light : lights) light = SkyLight{};
  lightning_enabled = 0;
  strike_interval = 2.0f;
  bloom_lights = 1;
  ground_strikes.clear();
  sky_flashes.clear();
  for (SkyStrike& slot : flash_slots) slot = SkyStrike{};
  for (ThunderSlot& slot : thunder_slots) slot = ThunderSlot{};
  // Every level's storm starts alike (its first strike on its first frame),
  // whatever the level before left on the timer: a level's draws from the
  // particle generator, and so its replays, do not depend on what came
  // before it.
  strike_timer = 0.0f;
}

void CSky::GetFogColor(float out[4]) const {
  constexpr float k = 0.003921569f;
  out[0] = settings.fog_colour.r * k;
  out[1] = settings.fog_colour.g * k;
  out[2] = settings.fog_colour.b * k;
  out[3] = 1.0f;
}

void CSky::SetFogColor(uint32_t argb) {
  SetState(kFogColourState, argb);
  settings.fog_colour = SkyColour::FromPacked(argb);
  // Every game frame clears to the fog colour with its alpha byte 0.
  CLevelRender::Get().clear_colour = argb & 0x00FFFFFFu;
}

void CSky::SetFogColor(float r, float g, float b) {
  auto byte = [](float v) { return static_cast<uint32_t>(std::lround(std::fmin(std::fmax(v, 0.0f), 1.0f) * 255.0f)); };
  SetFogColor(0xFF000000u | byte(r) << 16 | byte(g) << 8 | byte(b));
}

void CSky::SetFogDensity(float density) {
  SetState(kFogDensityState, Bits(density));
  settings.fog_density = density;
}

uint32_t CSky::DeviceFogMode(int32_t type) {
  switch (type) {
    case 0: return 3;  // linear
    case 1: return 1;  // exponential
    case 2: return 2;  // exponential squared
    default: return 0;
  }
}

void CSky::SetFogType(int32_t type) {
  SetState(kFogModeState, DeviceFogMode(type));
  settings.fog_type = type;
}

void CSky::SetFogRange(float start, float end) {
  SetState(kFogStartState, Bits(start));
  SetState(kFogEndState, Bits(end));
  settings.fog_start = start;
  settings.fog_end = end;
}

void CSky::SetVisibilityRange(float range) {
  settings.visibility_range = range;
  CRenderer* renderer = GetRenderer();
  VornCamera* camera = renderer != nullptr ? renderer->CurrentCamera() : nullptr;
  if (camera == nullptr && renderer != nullptr) camera = renderer->MainCamera();
  if (camera != nullptr) camera->SetProjection(camera->field_of_view, camera->near_plane, range, camera->zoom);
}

void CSky::LevelWindValues(float out[6]) const {
  out[0] = settings.wind[0];
  out[1] = settings.wind[1];
  out[2] = settings.wind[2];
  out[3] = settings.wind[3];
  out[4] = settings.wind[5];
  out[5] = kLevelWindGustInterval;
}
