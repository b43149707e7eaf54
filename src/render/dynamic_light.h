#pragma once
// A point light that lives for a while in the level: an explosion's flash,
// a muzzle flash, a light a character carries, a light of the level file
// (steady, pulsing or flickering) or of an effect. Its light record is what
// the renderer's light sets point at, so a light is lit without copying it.
//
// A light is allocated once in engine memory and never moves; the level
// render's light list holds it once (its hold count starts at 1), every
// other holder adds one and gives it back with ReleaseDynamicLight. The
// last release drops the owner reference and frees the light.
#include <cstdint>

#include "render/draw_lists.h"

class VornObject;

struct DynamicLight {
  // Flag bits above the 16-bit hold count.
  static constexpr uint32_t kHoldMask = 0xFFFFu;
  // A light without owner takes its offset as its position at the next update.
  static constexpr uint32_t kPositionPending = 0x10000u;
  // A light without lifetime takes its base radius at the next update.
  static constexpr uint32_t kRadiusPending = 0x20000u;
  // Lights the level's placed objects (its entries).
  static constexpr uint32_t kLightsEntries = 0x40000u;
  // Lights the level's geometry.
  static constexpr uint32_t kLightsGeometry = 0x80000u;
  // A light without lifetime stays alive without holders.
  static constexpr uint32_t kPersistent = 0x100000u;
  // Kinds: steady, pulsing between the base and the alternate colour,
  // flickering to the alternate colour now and then. Others are steady.
  static constexpr uint32_t kSteady = 0;
  static constexpr uint32_t kPulse = 2;
  static constexpr uint32_t kFlicker = 3;
  // The smallest radius a timed light shrinks to, and the largest radius a
  // light may have and still light nothing.
  static constexpr float kLeastRadius = 0.01f;
  static constexpr float kUnlitRadius = 0.1f;

  // Position (x, y, z), radius (position[3]) and colour.
  LightRecord record;
  // The position in the owner's frame, or in the world without owner.
  float offset[3];
  VornObject* owner;  // one reference, or null
  float lifetime;     // seconds; 0 or less: none
  float age;          // seconds since creation or the last restart
  float base_radius;
  uint32_t flags;
  uint32_t kind;
  float base_colour[4];
  float alternate_colour[4];

  float Radius() const { return record.position[3]; }
  // The hold count (the signed low 16 bits of the flags).
  int16_t HoldCount() const { return static_cast<int16_t>(flags & kHoldMask); }
  // A holder keeps the light until it gives it back with ReleaseDynamicLight.
  void Hold();
  // Follows the owner, shrinks a timed light, ages it by `dt` seconds and
  // animates a pulsing or flickering colour; false once the light is no
  // longer alive (its lifetime over, or without lifetime neither persistent
  // nor held by anyone but the list).
  bool Update(float dt);
  // Stores the offset; returns it.
  float* SetOffset(float x, float y, float z);
  // Drops the owner reference; the light stays where it was.
  void ReleaseOwner();
};

// A new light, not in any list: hold count 1, the pending, entry and
// geometry bits set, kind steady, the alternate colour (0, 0, 0, 1); it is
// updated once with time 0, which sets its position and radius.
DynamicLight* CreateDynamicLight(const float colour[4], VornObject* owner, const float offset[3], float radius,
                                 float lifetime);
// Takes one hold off the light; at 0 or below the owner reference is dropped
// and the light freed. True when it was freed.
bool ReleaseDynamicLight(DynamicLight* light);
// Lights made and freed since the program started (for the teardown checks).
uint32_t DynamicLightsLive();
