// The level's water surface in the physics world: a fixed, flat body just
// under the surface, on the water-plane layer (struck by projectiles and
// weapon rays only), whose surface material is 16, water. The sky file's
// WaterInfo reflection height sets it.
#include <algorithm>
#include <cmath>

#include "core/debug/log.h"
#include "physics/collision_layers.h"
#include "physics/physics_body.h"
#include "physics/physics_manager.h"
#include "platform/physics/kit_world.h"

namespace {
// The surface lies 0.1 under the water height, over 50 of depth, within
// the world's broad phase (x and z +-750, y -30..250).
constexpr float kSurfaceDrop = 0.1f;
constexpr float kDepth = 50.0f;
constexpr float kHalfWidth = 740.0f;
constexpr float kLowest = -29.9f;
constexpr uint8_t kWaterSurface = 16;
}  // namespace

void CPhysicsManager::SetWaterLevel(float h) {
  RemoveWater();
  if (!std::isfinite(h)) return;
  water_level_ = h;
  has_water_ = true;
  BuildWaterPlane();
}

void CPhysicsManager::BuildWaterPlane() {
  if (world_ == nullptr || !has_water_ || water_plane_ != nullptr) return;
  const float top = water_level_ - kSurfaceDrop;
  const float bottom = std::max(top - kDepth, kLowest);
  if (!(top > bottom + 0.01f) || top > 249.0f) {
    LOG_WARN("physics", "water level %.2f lies outside the world: no water plane",
             static_cast<double>(water_level_));
    return;
  }
  Matrix44 m{};
  m.At(0, 0) = 1.0f;
  m.At(1, 1) = 1.0f;
  m.At(2, 2) = 1.0f;
  m.At(3, 1) = (top + bottom) * 0.5f;
  m.At(3, 3) = 1.0f;
  CPhysicsBody* body = MakeFixedBoxBody(Vector3{kHalfWidth, (top - bottom) * 0.5f, kHalfWidth}, m, kWaterSurface);
  body->SetFilterWord(static_cast<uint32_t>(collision_layer::kWaterPlane));
  world_->AddEntity(body, true);
  water_plane_ = body;  // the construction reference
  LOG_DEBUG("physics", "water plane at %.2f", static_cast<double>(top));
}

void CPhysicsManager::RemoveWater() {
  if (water_plane_ != nullptr) {
    if (water_plane_->GetWorld() != nullptr) water_plane_->GetWorld()->RemoveEntity(water_plane_);
    water_plane_->RemoveReference();
    water_plane_ = nullptr;
  }
  has_water_ = false;
  water_level_ = 0.0f;
}

void SetPhysicsWaterLevel(float h) { CPhysicsManager::Get().SetWaterLevel(h); }
