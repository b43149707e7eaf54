#include "render/renderer.h"

#include <new>

#include "core/debug/call_trace.h"
#include "core/debug/stand_in.h"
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

void ApplyGammaRamp() {
  uint16_t ramp[3][256];
  for (int c = 0; c < 3; ++c)
    for (int i = 0; i < 256; ++i) ramp[c][i] = static_cast<uint16_t>(i * 257);
  platform::GraphicsDevice().SetGammaRamp(ramp);
}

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
