// The level's water in the physics world: a fixed, flat body just under the
// surface, on the water-plane layer (struck by projectiles and weapon rays
// only), whose surface material is 16, water; and the water volume, a box
// under the surface on the water-volume layer, whose floating bodies the
// buoyancy listener pushes up. The sky file's WaterInfo reflection height
// sets both; a later height moves them.
#include <algorithm>
#include <cmath>

#include "core/debug/log.h"
#include "physics/buoyancy_listener.h"
#include "physics/collision_layers.h"
#include "physics/physics_body.h"
#include "physics/physics_manager.h"
#include "platform/physics/kit_queries.h"
#include "platform/physics/kit_world.h"

namespace {
// The surface lies 0.1 under the water height, over 50 of depth, within
// the world's broad phase (x and z +-750, y -30..250).
constexpr float kSurfaceDrop = 0.1f;
constexpr float kDepth = 50.0f;
constexpr float kHalfWidth = 740.0f;
constexpr float kLowest = -29.9f;
constexpr uint8_t kWaterSurface = 16;
// The volume: 2000 across, 50 deep under the water height.
constexpr float kVolumeHalfWidth = 1000.0f;

kit::Aabb VolumeBox(float h) {
  return kit::Aabb{{-kVolumeHalfWidth, h - kDepth, -kVolumeHalfWidth}, {kVolumeHalfWidth, h, kVolumeHalfWidth}};
}
}  // namespace

void CPhysicsManager::SetWaterLevel(float h) {
  if (!std::isfinite(h)) {
    RemoveWater();
    return;
  }
  water_level_ = h;
  has_water_ = true;
  BuildWaterVolume();
  BuildWaterPlane();
}

void CPhysicsManager::BuildWaterVolume() {
  if (world_ == nullptr || !has_water_) return;
  if (water_volume_ != nullptr) {
    water_volume_->SetAabb(VolumeBox(water_level_));
    LOG_DEBUG("physics", "water volume moved to %.2f", static_cast<double>(water_level_));
    return;
  }
  water_volume_ = new kit::AabbPhantom(VolumeBox(water_level_), static_cast<uint32_t>(collision_layer::kWaterVolume));
  world_->AddPhantom(water_volume_);
  water_world_ = world_;
  water_world_->AddReference();
  buoyancy_ = new CBuoyancyListener(water_volume_);
  water_world_->AddWorldStepListener(buoyancy_);
  LOG_DEBUG("physics", "water volume under %.2f", static_cast<double>(water_level_));
}

void CPhysicsManager::BuildWaterPlane() {
  if (world_ == nullptr || !has_water_) return;
  const float top = water_level_ - kSurfaceDrop;
  const float bottom = std::max(top - kDepth, kLowest);
  if (!(top > bottom + 0.01f) || top > 249.0f) {
    LOG_WARN("physics", "water level %.2f lies outside the world: no water plane",
             static_cast<double>(water_level_));
    RemoveWaterPlane();
    return;
  }
  if (water_plane_ != nullptr) {
    // The slab keeps its depth and moves while it stays inside the world;
    // one that would reach under the world's floor is made again.
    const float held = water_plane_half_height_;
    if (top - 2.0f * held >= kLowest - 0.001f && water_plane_->GetWorld() == world_) {
      water_plane_->SetPosition(kit::Vec3{0.0f, top - held, 0.0f});
      LOG_DEBUG("physics", "water plane moved to %.2f", static_cast<double>(top));
      return;
    }
    RemoveWaterPlane();
  }
  const Vector3 half{kHalfWidth, (top - bottom) * 0.5f, kHalfWidth};
  const float centre = (top + bottom) * 0.5f;
  Matrix44 m{};
  m.At(0, 0) = 1.0f;
  m.At(1, 1) = 1.0f;
  m.At(2, 2) = 1.0f;
  m.At(3, 1) = centre;
  m.At(3, 3) = 1.0f;
  CPhysicsBody* body = MakeFixedBoxBody(half, m, kWaterSurface);
  body->SetFilterWord(static_cast<uint32_t>(collision_layer::kWaterPlane));
  world_->AddEntity(body, true);
  water_plane_ = body;  // the construction reference
  water_plane_half_height_ = half.y;
  LOG_DEBUG("physics", "water plane at %.2f", static_cast<double>(top));
}

void CPhysicsManager::RemoveWaterPlane() {
  if (water_plane_ == nullptr) return;
  if (water_plane_->GetWorld() != nullptr) water_plane_->GetWorld()->RemoveEntity(water_plane_);
  water_plane_->RemoveReference();
  water_plane_ = nullptr;
}

void CPhysicsManager::RemoveWater() {
  if (buoyancy_ != nullptr) {
    if (water_world_ != nullptr) water_world_->RemoveWorldStepListener(buoyancy_);
    delete buoyancy_;
    buoyancy_ = nullptr;
  }
  if (water_volume_ != nullptr) {
    if (water_volume_->GetWorld() != nullptr) water_volume_->GetWorld()->RemovePhantom(water_volume_);
    water_volume_->RemoveReference();
    water_volume_ = nullptr;
  }
  if (water_world_ != nullptr) {
    water_world_->RemoveReference();
    water_world_ = nullptr;
  }
  RemoveWaterPlane();
  has_water_ = false;
  water_level_ = 0.0f;
}

void SetPhysicsWaterLevel(float h) { CPhysicsManager::Get().SetWaterLevel(h); }
