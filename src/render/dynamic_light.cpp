/*
 * Ages hold-counted lights and keeps each one's current position, radius and colour in its record.
 * Creation marks position and radius as pending and runs one update, so the record is filled
 * before the light is handed out. Each later Update settles position, radius, age, colour and
 * survival in that order. The hold count shares one flags word with the state bits.
 */
#include "render/dynamic_light.h"

#include <cmath>

#include "core/memory/mem_alloc.h"
#include "core/time/game_random.h"
#include "render/scene_node.h"

namespace {

uint32_t g_live_lights = 0;

// The pulse and flicker draws only change what is seen: they come from a
// presentation generator, so the number of drawn frames never moves the
// game's own generators.
float NextLightRandom() { return CGameRandom::Get().Generator(CGameRandom::kSpare).NextFloat(); }

}  // namespace

void DynamicLight::Hold() {
  // The count goes back through uint16_t, so a negative value cannot spread its sign into the
  // state bits above.
  const int16_t count = static_cast<int16_t>(HoldCount() + 1);
  flags = (flags & ~kHoldMask) | static_cast<uint16_t>(count);
}

bool DynamicLight::Update(float dt) {
  // 1. Position.
  if (owner != nullptr) {
    const float* m = owner->world.m;
    // The offset weights the matrix's three axis rows and m[12..14] adds the translation: offset
    // (0, 1, 0) gives m[4..6] + m[12..14].
    for (int i = 0; i < 3; ++i) {
      const float x = offset[0] * m[i];
      const float y = offset[1] * m[4 + i];
      const float z = offset[2] * m[8 + i];
      record.position[i] = x + y + z + m[12 + i];
    }
  } else if (flags & kPositionPending) {
    for (int i = 0; i < 3; ++i) record.position[i] = offset[i];
    flags &= ~kPositionPending;
  }
  // 2. Radius, from the age before this step's increment.
  if (lifetime > 0.0f) {
    const float t = age / lifetime;
    // The shrink is slow at first: base radius 10 gives 7.5 at half the lifetime. From the full
    // lifetime on, the result is 0 or negative and the least radius takes over.
    const float radius = base_radius * (1.0f - t * t);
    record.position[3] = radius < kLeastRadius ? kLeastRadius : radius;
  } else if (flags & kRadiusPending) {
    record.position[3] = base_radius;
    flags &= ~kRadiusPending;
  }
  // 3. Age.
  age = age + dt;
  // 4. Colour.
  if (kind == kPulse) {
    const float r = NextLightRandom();
    const float wobble = 0.5f + 0.2f * r * (1.0f + std::sin(4.712394f * age));
    // The weights sum to 1 and the swings to 0.47, so k stays within 0.06 and 1 and the blend
    // never overshoots either colour.
    const float k = 0.53f + 0.4f * std::cos(2.0f * age * wobble) + 0.07f * std::sin(23.56197f * age);
    for (int i = 0; i < 4; ++i) record.colour[i] = (1.0f - k) * base_colour[i] + k * alternate_colour[i];
  } else if (kind == kFlicker) {
    const float r = NextLightRandom();
    const float* from = r > 0.97f ? alternate_colour : base_colour;
    for (int i = 0; i < 4; ++i) record.colour[i] = from[i];
  }
  // 5. Alive.
  if (HoldCount() > 1) return true;
  // Only the last hold is left here, so the lifetime decides, or without one the persistent bit.
  if (lifetime > 0.0f) return age < lifetime;
  return (flags & kPersistent) != 0;
}

float* DynamicLight::SetOffset(float x, float y, float z) {
  offset[0] = x;
  offset[1] = y;
  offset[2] = z;
  return offset;
}

void DynamicLight::ReleaseOwner() {
  if (owner != nullptr) owner->Release();
  owner = nullptr;
}

DynamicLight* CreateDynamicLight(const float colour[4], VornObject* owner, const float offset[3], float radius,
                                 float lifetime) {
  auto* light = static_cast<DynamicLight*>(MemAlloc(sizeof(DynamicLight)));
  *light = DynamicLight{};
  for (int i = 0; i < 3; ++i) light->offset[i] = offset[i];
  light->flags = 1u | DynamicLight::kPositionPending | DynamicLight::kRadiusPending | DynamicLight::kLightsEntries |
                 DynamicLight::kLightsGeometry;
  light->lifetime = lifetime;
  light->age = 0.0f;
  light->base_radius = radius;
  light->kind = DynamicLight::kSteady;
  light->owner = owner;
  if (owner != nullptr) owner->AddRef();
  for (int i = 0; i < 4; ++i) light->record.colour[i] = light->base_colour[i] = colour[i];
  light->alternate_colour[3] = 1.0f;
  ++g_live_lights;
  light->Update(0.0f);
  return light;
}

bool ReleaseDynamicLight(DynamicLight* light) {
  if (light == nullptr) return false;
  const int16_t count = static_cast<int16_t>(light->HoldCount() - 1);
  light->flags = (light->flags & ~DynamicLight::kHoldMask) | static_cast<uint16_t>(count);
  if (count > 0) return false;
  // The owner goes first, because its pointer is read from the light's own memory.
  light->ReleaseOwner();
  MemFree(light);
  --g_live_lights;
  return true;
}

uint32_t DynamicLightsLive() { return g_live_lights; }
