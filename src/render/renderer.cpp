#include "render/renderer.h"

#include <new>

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

void CRenderer::BeginFrame() { in_frame_ = true; }
void CRenderer::EndFrame() { in_frame_ = false; }
void CRenderer::ClearDepthStencil() { platform::GraphicsDevice().ClearDepthStencil(); }
void CRenderer::ClearColor(uint32_t argb) { platform::GraphicsDevice().ClearColor(argb); }
void CRenderer::Flush() { platform::GraphicsDevice().Present(); }

platform::LockedSurface CRenderer::LockFrameSurface(uint32_t flags) {
  return platform::GraphicsDevice().LockFrameSurface(flags);
}
void CRenderer::UnlockFrameSurface() { platform::GraphicsDevice().UnlockFrameSurface(); }

CRenderer* GetRenderer() { return g_renderer; }
void SetRenderer(CRenderer* renderer) { g_renderer = renderer; }

void ApplyGammaRamp() {
  uint16_t ramp[3][256];
  for (int c = 0; c < 3; ++c)
    for (int i = 0; i < 256; ++i) ramp[c][i] = static_cast<uint16_t>(i * 257);
  platform::GraphicsDevice().SetGammaRamp(ramp);
}
