#pragma once
// The game's collision layers: which layers of the kit's group filter meet.
// Bodies and queries carry (system group << 16) | layer.
#include <cstdint>

namespace kit {
class GroupFilter;
}

namespace collision_layer {
inline constexpr int kLevelMesh = 1;
inline constexpr int kMovingBody = 2;
inline constexpr int kFloatingBody = 3;
inline constexpr int kWaterPlane = 4;
inline constexpr int kWaterVolume = 5;
inline constexpr int kLivingRagdoll = 6;
inline constexpr int kWheelRay = 7;
inline constexpr int kLimpRagdoll = 8;
inline constexpr int kProjectile = 9;
inline constexpr int kDebris = 10;
inline constexpr int kSightRay = 11;
inline constexpr int kGroundProbe = 12;
inline constexpr int kCharacterProbe = 13;
inline constexpr int kWeaponRay = 14;
inline constexpr int kCameraRay = 15;
inline constexpr int kLevelMeshSurface11 = 16;
inline constexpr int kLevelMeshSurface14 = 17;
inline constexpr int kExplosionQuery = 18;
}  // namespace collision_layer

// Fills the filter's layer table with the game's programme, starting from
// every layer meeting every layer.
void ApplyCollisionLayerTable(kit::GroupFilter& filter);
