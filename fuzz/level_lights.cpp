// Feeds arbitrary bytes to the level render's lights, 32 bytes a light: as a
// level-file light record (position, colour bytes, radius, kind, alternate
// colour, owner key; kind 0 a static light, others a level light whose owner
// no level knows) and as a package light description of kind 0 to 5. Values
// that are no numbers or out of range must neither crash the creation, the
// frame updates nor the teardown, and every light made is freed by Unload.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/debug/log.h"
#include "render/level_render.h"

namespace {

float F32(const uint8_t* p) {
  float v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

uint32_t U32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

void Bytes(uint32_t word, float out[4]) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<float>((word >> (8 * i)) & 0xFFu) / 255.0f;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetLogLevel(LogLevel::Off);
  CLevelRender& level = CLevelRender::Get();
  level.Unload();
  const uint32_t live = DynamicLightsLive();
  constexpr size_t kRecord = 32;
  for (size_t at = 0; at + kRecord <= size && at < 64 * kRecord; at += kRecord) {
    const uint8_t* p = data + at;
    const float position[3] = {F32(p), F32(p + 4), F32(p + 8)};
    float colour[4], alternate[4];
    Bytes(U32(p + 12), colour);
    Bytes(U32(p + 24), alternate);
    const uint32_t kind = U32(p + 20);
    if (kind == 0) {
      level.AddStaticLight(F32(p + 16), position, colour);
    } else {
      level.AddLevelLight(U32(p + 28), kind, position, F32(p + 16), -1.0f, colour, alternate);
    }
    // The same bytes as a description: kind, radius, colour and vector.
    LevelLightDescription description;
    description.type = static_cast<int32_t>(kind % 6);
    description.range = F32(p + 16);
    for (int i = 0; i < 3; ++i) {
      description.vector[i] = position[i];
      description.ambient[i] = F32(p + 4 * i);
    }
    for (int i = 0; i < 4; ++i) description.colour[i] = F32(p + 12 + 4 * i);
    level.ApplyLevelLightData(description);
  }
  // A few frames, the last step taken from the input.
  const float step = size >= 4 ? F32(data) : 0.033f;
  for (float dt : {0.0f, 0.033f, step}) level.UpdateDynamicLights(dt);
  for (const DynamicLight* light : level.DynamicLights())
    if (light->lifetime > 0.0f && light->Radius() < DynamicLight::kLeastRadius) __builtin_trap();
  level.Unload();
  if (DynamicLightsLive() != live || !level.DynamicLights().empty()) __builtin_trap();
  return 0;
}
