#include "render/renderer.h"

#include <new>

#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "core/debug/stand_in.h"
#include "core/memory/mem_alloc.h"
#include "render/shader_manager.h"

namespace {
CRenderer* g_renderer = nullptr;
}

CRenderer::~CRenderer() {
  if (main_camera_) {
    main_camera_->~VornCamera();
    MemFree(main_camera_);
  }
}

void CRenderer::CreateRenderTargets(const uint32_t* config) {
  // The render-target pool, the permanent surfaces, the state blocks and the
  // copy materials are not built yet.
  NoteStandIn("CRenderer::CreateRenderTargets");
  CreateDevice(config ? config[2] : 0);
  SetFullViewport();
  CShaderManager& shaders = CShaderManager::Get();
  shaders.Init();
  shaders.PrecreateOnDemandShaders();
  static constexpr uint32_t kSetUpWords[3] = {0x04004000u, 0x04004004u, 0x00002004u};
  for (int i = 0; i < 3; ++i) set_up_shaders_[i] = shaders.FindShaderByFlags(kSetUpWords[i]);
  static constexpr uint32_t kPassWords[4] = {0x40000004u, 0x40000000u, 0x40000007u, 0x40000003u};
  for (int i = 0; i < 4; ++i) pass_shaders_[i] = shaders.FindShaderByFlags(kPassWords[i]);
  targets_created_ = true;
}

void CRenderer::CreateDevice(uint32_t lock_interval) {
  platform::IGraphicsDevice& device = platform::GraphicsDevice();
  const platform::VideoMode video = device.GetVideoMode();
  platform::PresentParams params;
  params.multisample = platform::kMultisampleNone;
  params.flags = 0;
  if (video.flags & platform::kVideoFlag480p) params.flags |= platform::kPresentFlagProgressive;
  if (video.flags & platform::kVideoFlagWidescreen) params.flags |= platform::kPresentFlagWidescreen;
  params.refresh_rate =
      video.standard == platform::kVideoStandardPal && (video.flags & platform::kVideoFlagPal60) ? 60 : 0;
  params.interval = lock_interval == 0 ? platform::kPresentIntervalTwoImmediate : platform::kPresentIntervalImmediate;
  if (!device.Create(params)) LOG_ERROR(logcat::kRender, "the graphics device could not be created");
  LOG_INFO(logcat::kRender, "graphics device: %s", platform::DescribeGraphicsDevice(device).c_str());
}

void CRenderer::SetFullViewport() {
  platform::IGraphicsDevice& device = platform::GraphicsDevice();
  device.SetViewport(0, 0, device.Width(), device.Height(), 0.0f, 1.0f);
}

void CRenderer::SetAmbientColour(const float colour[4]) {
  for (int i = 0; i < 4; ++i) ambient_colour_[i] = colour[i];
  CShaderManager::Get().SetPixelConstantAll(0, PackShaderColour(colour));
}

namespace {
uint32_t DirectionByte(float component) {
  const float biased = 127.5f - 127.5f * component;
  if (!(biased > 0.0f)) return 0;
  if (biased >= 255.0f) return 255;
  return static_cast<uint32_t>(biased);
}
}  // namespace

void CRenderer::SetSunLight(const float colour[4], const float direction[3]) {
  for (int i = 0; i < 4; ++i) sun_colour_[i] = colour[i];
  for (int i = 0; i < 3; ++i) sun_direction_[i] = direction[i];
  CShaderManager& shaders = CShaderManager::Get();
  shaders.SetPixelConstantAll(2, PackShaderColour(colour));
  shaders.SetPixelConstantAll(
      3, DirectionByte(direction[0]) << 16 | DirectionByte(direction[1]) << 8 | DirectionByte(direction[2]));
}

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
