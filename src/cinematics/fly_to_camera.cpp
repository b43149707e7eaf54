#include "cinematics/fly_to_camera.h"

#include "cinematics/camera_system.h"
#include "core/debug/call_trace.h"
#include "core/debug/stand_in.h"

CFlyToCamera& CFlyToCamera::Get() { return CCameraSystem::Get().fly_to; }

bool CFlyToCamera::OnReset() {
  destination = nullptr;
  state = 0;
  own_slot = 0;
  active = 0;
  return true;
}

void CFlyToCamera::Stop() {
  TraceCall("CFlyToCamera::Stop");
  CCameraSystem& system = CCameraSystem::Get();
  if (own_slot >= 0 && own_slot < CCameraSystem::kPrioritySlots &&
      system.slots[own_slot] == CCameraSystem::kFlyTo) {
    system.slots[own_slot] = 0;
  }
  system.SelectActiveCamera();
  destination = nullptr;
  state = 0;
  SetFlag(kActive, false);
  active = 0;
}

int32_t CFlyToCamera::ClassifyTransition(const Matrix44&, const Matrix44&, float, float, float) {
  NoteStandIn("CFlyToCamera::ClassifyTransition");
  return 4;
}

void CFlyToCamera::Start(CCamera*, const CCamera&, uint32_t, int32_t, int32_t) {
  NoteStandIn("CFlyToCamera::Start");
}
