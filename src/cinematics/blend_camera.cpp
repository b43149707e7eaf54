/*
 * Moves the view from one camera to another, rebuilding its own matrix and zoom from both cameras'
 * current state on each active Update. Start stores the two pointers and the rate, Update carries
 * progress from 0 to 1, and Stop can give up the priority slots.
 */
#include "cinematics/blend_camera.h"

#include "cinematics/camera_geometry.h"
#include "cinematics/camera_shake.h"
#include "cinematics/camera_system.h"
#include "core/math/matrix_ops.h"

bool CBlendCamera::OnReset() {
  world = *Mat4Identity();
  flags = static_cast<uint8_t>((flags | kActive) & ~(kZoomed | kShakeEnabled));
  from = nullptr;
  to = nullptr;
  roll = 0.0f;
  shake_scale = 0.0f;
  zoom = 1.0f;
  progress = 0.0f;
  rate = 0.0f;
  blend_flags = 0;
  return true;
}

void CBlendCamera::Start(CCamera* fromCamera, CCamera* toCamera, float blend_time, bool remove_when_done) {
  if (fromCamera == nullptr || toCamera == nullptr) {
    OnReset();
    return;
  }
  // OnReset below wipes this camera's matrix and zoom, so a blend that starts from itself must
  // save them in the snapshot first.
  if (fromCamera == this) {
    snapshot.CopyState(*this);
    fromCamera = &snapshot;
  }
  OnReset();
  from = fromCamera;
  to = toCamera;
  blend_flags = remove_when_done ? kRemoveWhenDone : 0;
  if (blend_time > 1e-6f) {
    SetFlag(kActive, true);
    progress = 0.0f;
    rate = 1.0f / blend_time;
    CCameraShake::ApplyGlobal(*from, &world);
    zoom = from->zoom;
  } else {
    SetFlag(kActive, false);
    progress = 1.0f;
    rate = 0.0f;
    CCameraShake::ApplyGlobal(*to, &world);
    zoom = to->zoom;
    if (blend_flags & kRemoveWhenDone) Stop();
  }
}

void CBlendCamera::Stop() {
  SetFlag(kActive, false);
  if ((blend_flags & kRemoveWhenDone) == 0) return;
  CCameraSystem& system = CCameraSystem::Get();
  const int32_t index = system.IndexOf(this);
  // The loop writes 0 into a slot it gives up, so searching for index 0 would match such slots.
  if (index == 0) return;
  for (int slot = 0; slot < CCameraSystem::kPrioritySlots; ++slot) {
    if (system.slots[slot] != index) continue;
    system.slots[slot] = 0;
    system.SelectActiveCamera();
  }
}

void CBlendCamera::Update(float dt) {
  if (!IsActive() || from == nullptr || to == nullptr) return;
  // A blend time of 0.5 gives a rate of 2, so a step of 0.1 adds 0.2.
  progress = progress + rate * dt;
  if (progress <= 0.0f) {
    progress = 0.0f;
    CCameraShake::ApplyGlobal(*from, &world);
    zoom = from->zoom;
    return;
  }
  if (progress >= 1.0f) {
    progress = 1.0f;
    CCameraShake::ApplyGlobal(*to, &world);
    zoom = to->zoom;
    // Without the flag the blend stays active and keeps copying the end camera, even if that one
    // moves.
    if (blend_flags & kRemoveWhenDone) Stop();
    return;
  }
  Matrix44 a, b;
  CCameraShake::ApplyGlobal(*from, &a);
  CCameraShake::ApplyGlobal(*to, &b);
  BlendCameraMatrices(&world, b, a, progress);
  zoom = from->zoom + (to->zoom - from->zoom) * progress;
}
