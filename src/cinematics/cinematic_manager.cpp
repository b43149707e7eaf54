#include "cinematics/cinematic_manager.h"

#include "core/debug/call_trace.h"
#include "core/debug/stand_in.h"

CCameraSystem& CCameraSystem::Get() {
  static CCameraSystem system;
  return system;
}

void CCameraSystem::Update(float step_seconds) {
  TraceCall("CCameraSystem::Update");
  last_step = step_seconds;
}
void CCameraSystem::ApplyToRenderCamera() { TraceCall("CCameraSystem::ApplyToRenderCamera"); }
void CCameraSystem::ResetControllers() {
  TraceCall("CCameraSystem::ResetControllers");
  controller_resets += kControllers;
}
void CCameraSystem::Reset() { TraceCall("CCameraSystem::Reset"); }
void CCameraSystem::Init() { TraceCall("CCameraSystem::Init"); }

CFlyToCamera& CFlyToCamera::Get() {
  static CFlyToCamera camera;
  return camera;
}
void CFlyToCamera::Stop() {
  TraceCall("CFlyToCamera::Stop");
  active = 0;
}

CCinematicManager& CCinematicManager::Get() {
  static CCinematicManager manager;
  return manager;
}

void CCinematicManager::UpdateCurrent(float) { TraceCall("CCinematicManager::UpdateCurrent"); }
void CCinematicManager::ExpireEvents() { TraceCall("CCinematicManager::ExpireEvents"); }
void CCinematicManager::UpdateLoads() { TraceCall("CCinematicManager::UpdateLoads"); }
void CCinematicManager::UpdatePlaying(float) { TraceCall("CCinematicManager::UpdatePlaying"); }
void CCinematicManager::UpdateUnitCinematic() { TraceCall("CCinematicManager::UpdateUnitCinematic"); }
void CCinematicManager::UpdateQueued(float) { TraceCall("CCinematicManager::UpdateQueued"); }
void CCinematicManager::UpdateFade(float) { TraceCall("CCinematicManager::UpdateFade"); }
void CCinematicManager::UpdateOverlayBlend(float) { TraceCall("CCinematicManager::UpdateOverlayBlend"); }
void CCinematicManager::DrawLetterbox(const VornCamera*) { TraceCall("CCinematicManager::DrawLetterbox"); }
void CCinematicManager::DrawFade(const VornCamera*) { TraceCall("CCinematicManager::DrawFade"); }
void CCinematicManager::UnloadCinematics() {
  TraceCall("CCinematicManager::UnloadCinematics");
  loaded_files = 0;
}

void UpdateInGameCameraProp(const VornCamera*) { TraceCall("UpdateInGameCameraProp"); }

namespace {
enum : unsigned { kLeftOf = 1, kRightOf = 2, kAbove = 4, kBelow = 8 };
unsigned OutCode(const ScreenRect& clip, int32_t x, int32_t y) {
  unsigned code = 0;
  if (x < clip.left) code |= kLeftOf;
  if (x > clip.right) code |= kRightOf;
  if (y < clip.top) code |= kAbove;
  if (y > clip.bottom) code |= kBelow;
  return code;
}
}  // namespace

int ClipScreenRect(const ScreenRect& clip, ScreenRect& rect) {
  const unsigned first = OutCode(clip, rect.left, rect.top);
  const unsigned second = OutCode(clip, rect.right, rect.bottom);
  if ((first & second) != 0) return -1;
  if ((first | second) == 0) return 0;
  if (first & kLeftOf) rect.left = clip.left;
  if (first & kAbove) rect.top = clip.top;
  if (second & kRightOf) rect.right = clip.right;
  if (second & kBelow) rect.bottom = clip.bottom;
  return 1;
}

void CCameraSystem::Serialize(CBitStream&, int) { TraceCall("CCameraSystem::Serialize"); }

void CCinematicManager::Serialize(CBitStream&, int) { TraceCall("CCinematicManager::Serialize"); }

void CCinematicManager::StopEvent(uint32_t) {
  // Cinematic events come with the cinematic player; none runs until then.
  NoteStandIn("CCinematicManager::StopEvent");
}
