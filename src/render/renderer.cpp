#include "render/renderer.h"

#include <new>

#include "core/debug/call_trace.h"
#include "core/memory/mem_alloc.h"

namespace {
CRenderer* g_renderer = nullptr;
}

CRenderer::~CRenderer() {
  if (main_camera_) {
    main_camera_->~VornCamera();
    MemFree(main_camera_);
  }
}

void CRenderer::CreateRenderTargets(const uint32_t*) { targets_created_ = true; }

VornCamera* CRenderer::CreateCamera(float near_plane, float far_plane, float field_of_view, float aspect) {
  auto* camera = new (MemAlloc(sizeof(VornCamera))) VornCamera;
  camera->near_plane = near_plane;
  camera->far_plane = far_plane;
  camera->field_of_view = field_of_view;
  camera->aspect = aspect;
  return camera;
}

void* LevelLightMapSet = nullptr;

void CRenderer::BeginFrame() {
  TraceCall("CRenderer::BeginFrame");
  in_frame_ = true;
}
void CRenderer::EndFrame() {
  TraceCall("CRenderer::EndFrame");
  in_frame_ = false;
}
void CRenderer::ClearDepthStencil() {
  TraceCall("CRenderer::ClearDepthStencil");
  platform::GraphicsDevice().ClearDepthStencil();
}
void CRenderer::ClearColor(uint32_t argb) {
  TraceCall("CRenderer::ClearColor");
  platform::GraphicsDevice().ClearColor(argb);
}
void CRenderer::Flush() {
  TraceCall("CRenderer::Flush");
  platform::GraphicsDevice().Present();
}
void CRenderer::ResetFrameHeap() { TraceCall("CRenderer::ResetFrameHeap"); }
void CRenderer::KickDevice() { TraceCall("CRenderer::KickDevice"); }

void CRenderer::SetStateValue(uint32_t state, uint32_t value) {
  if (state < kStateCount && !locked_[state]) states_[state] = value;
}
void CRenderer::LockState(uint32_t state, uint32_t value) {
  TraceCall("CRenderer::LockState");
  if (state >= kStateCount) return;
  states_[state] = value;
  locked_[state] = true;
}
void CRenderer::UnlockState(uint32_t state) {
  TraceCall("CRenderer::UnlockState");
  if (state < kStateCount) locked_[state] = false;
}

void CRenderer::CopySurface(Surface, Surface, float, uint32_t) { TraceCall("CRenderer::CopySurface"); }

CRenderer::Matrix CRenderer::Identity() {
  Matrix m{};
  m[0] = m[5] = m[10] = m[15] = 1.0f;
  return m;
}

void CRenderer::ApplyDisplaySetting() { TraceCall("CRenderer::ApplyDisplaySetting"); }

void CRenderer::ReleaseTextureTable() { TraceCall("CRenderer::ReleaseTextureTable"); }
void CRenderer::ReleaseLevelTextureSets() { TraceCall("CRenderer::ReleaseLevelTextureSets"); }
void CRenderer::ReleaseNamedSurfaces() { TraceCall("CRenderer::ReleaseNamedSurfaces"); }
void CRenderer::StartLevel() { TraceCall("CRenderer::StartLevel"); }
void CRenderer::ReleaseLevel() { TraceCall("CRenderer::ReleaseLevel"); }
void CRenderer::UnbindTextures() { TraceCall("CRenderer::UnbindTextures"); }
void CRenderer::ReleaseRenderItems() { TraceCall("CRenderer::ReleaseRenderItems"); }
void CRenderer::ReleaseLevelStateCaches() { TraceCall("CRenderer::ReleaseLevelStateCaches"); }

platform::LockedSurface CRenderer::LockFrameSurface(uint32_t flags) {
  return platform::GraphicsDevice().LockFrameSurface(flags);
}
void CRenderer::UnlockFrameSurface() { platform::GraphicsDevice().UnlockFrameSurface(); }

CRenderer* GetRenderer() { return g_renderer; }
CRenderer* SetRenderer(CRenderer* renderer) {
  CRenderer* previous = g_renderer;
  g_renderer = renderer;
  return previous;
}

GammaState& GetGammaState() {
  static GammaState state;
  return state;
}

void ApplyGammaRampIfDirty() {
  GammaState& gamma = GetGammaState();
  if (gamma.dirty == 0 || gamma.gate == 0) return;
  TraceCall("ApplyGammaRamp");
  ApplyGammaRamp();
  gamma.dirty = 0;
}

void DebugMaterialsRelease() { TraceCall("DebugMaterialsRelease"); }

void ApplyGammaRamp() { platform::GraphicsDevice().SetGammaRamp(platform::GammaRamp::Identity()); }

platform::LockedSurface LockDisplaySurface(uint32_t flags) {
  if (CRenderer* renderer = GetRenderer()) return renderer->LockFrameSurface(flags);
  return platform::GraphicsDevice().LockFrameSurface(flags);
}

void UnlockDisplaySurface() {
  if (CRenderer* renderer = GetRenderer()) {
    renderer->UnlockFrameSurface();
  } else {
    platform::GraphicsDevice().UnlockFrameSurface();
  }
}

void PresentDisplay() {
  if (CRenderer* renderer = GetRenderer()) {
    renderer->Flush();
  } else {
    platform::GraphicsDevice().Present();
  }
}
