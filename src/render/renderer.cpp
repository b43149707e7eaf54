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
  params.interval =
      lock_interval == 0 ? platform::kPresentIntervalTwoImmediate : platform::kPresentIntervalImmediate;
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
void CRenderer::ResetFrameHeap() {
  TraceCall("CRenderer::ResetFrameHeap");
  NoteStandIn("CRenderer::ResetFrameHeap");
}
void CRenderer::KickDevice() {
  TraceCall("CRenderer::KickDevice");
  NoteStandIn("CRenderer::KickDevice");
}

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

void CRenderer::CopySurface(Surface, Surface, float, uint32_t) {
  TraceCall("CRenderer::CopySurface");
  NoteStandIn("CRenderer::CopySurface");
}

CRenderer::Matrix CRenderer::Identity() {
  Matrix m{};
  m[0] = m[5] = m[10] = m[15] = 1.0f;
  return m;
}

void CRenderer::ApplyDisplaySetting() {
  TraceCall("CRenderer::ApplyDisplaySetting");
  NoteStandIn("CRenderer::ApplyDisplaySetting");
}

void CRenderer::ReleaseTextureTable() {
  TraceCall("CRenderer::ReleaseTextureTable");
  NoteStandIn("CRenderer::ReleaseTextureTable");
}
void CRenderer::ReleaseLevelTextureSets() {
  TraceCall("CRenderer::ReleaseLevelTextureSets");
  texture_sets_.clear();
}
void CRenderer::ReleaseNamedSurfaces() {
  TraceCall("CRenderer::ReleaseNamedSurfaces");
  NoteStandIn("CRenderer::ReleaseNamedSurfaces");
}
void CRenderer::StartLevel() {
  TraceCall("CRenderer::StartLevel");
  NoteStandIn("CRenderer::StartLevel");
}
void CRenderer::ReleaseLevel() {
  TraceCall("CRenderer::ReleaseLevel");
  NoteStandIn("CRenderer::ReleaseLevel");
}
void CRenderer::UnbindTextures() {
  TraceCall("CRenderer::UnbindTextures");
  textures_.clear();
  memory_textures_.clear();
}

uint8_t* CRenderer::CreateMemoryTexture(uint32_t name_hash, uint32_t size) {
  std::vector<uint8_t>& pixels = memory_textures_[name_hash];
  pixels.assign(size, 0);
  textures_[name_hash] = &pixels;
  return pixels.data();
}

bool CRenderer::FindTextureMemory(uint32_t name_hash, uint8_t** pixels, uint32_t* size) {
  const auto it = memory_textures_.find(name_hash);
  if (it == memory_textures_.end() || textures_.count(name_hash) == 0) return false;
  *pixels = it->second.data();
  *size = static_cast<uint32_t>(it->second.size());
  return true;
}

// The headless device finishes each call before it returns, and its memory
// is the processor's: nothing is left to wait for or to flush.
void CRenderer::BlockUntilIdle() {}
void CRenderer::FlushCaches() {}

void CRenderer::RegisterTexture(uint32_t name_hash, const void* texture) {
  if (texture != nullptr) textures_.emplace(name_hash, texture);
}

void CRenderer::UnregisterTexture(uint32_t name_hash, const void* texture) {
  const auto it = textures_.find(name_hash);
  if (it != textures_.end() && it->second == texture) textures_.erase(it);
}

const void* CRenderer::LookupTexture(uint32_t name_hash) const {
  const auto it = textures_.find(name_hash);
  return it != textures_.end() ? it->second : nullptr;
}

const void* CRenderer::FindTexture(uint32_t name_hash) const {
  if (const void* texture = LookupTexture(name_hash)) return texture;
  return LookupTexture(fallback_texture_);
}

const CRenderer::TextureSet* CRenderer::FindTextureSet(const void* const* textures, int32_t count) {
  TextureSet wanted;
  wanted.count = count < 0 ? 0 : (count > kTextureSetSize ? kTextureSetSize : count);
  for (int32_t i = 0; i < wanted.count; ++i) wanted.textures[i] = textures[i];
  for (const TextureSet& set : texture_sets_) {
    bool same = set.count == wanted.count;
    for (int32_t i = 0; same && i < set.count; ++i) same = set.textures[i] == wanted.textures[i];
    if (same) return &set;
  }
  texture_sets_.push_back(wanted);
  return &texture_sets_.back();
}

// The device's material classes are not built: the record keeps its stored
// fields and is only counted.
void CRenderer::ConvertMaterial(uint8_t*) {
  NoteStandIn("CRenderer::ConvertMaterial");
  ++converted_materials_;
}
void CRenderer::ConvertMaterialToStandard(uint8_t*) {
  NoteStandIn("CRenderer::ConvertMaterialToStandard");
  ++converted_materials_;
}
void CRenderer::ReleaseRenderItems() {
  TraceCall("CRenderer::ReleaseRenderItems");
  NoteStandIn("CRenderer::ReleaseRenderItems");
}
void CRenderer::ReleaseLevelStateCaches() {
  TraceCall("CRenderer::ReleaseLevelStateCaches");
  NoteStandIn("CRenderer::ReleaseLevelStateCaches");
}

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

void DebugMaterialsRelease() {
  TraceCall("DebugMaterialsRelease");
  NoteStandIn("DebugMaterialsRelease");
}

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
