#include "render/renderer.h"

#include <cstring>
#include <new>

#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "core/debug/stand_in.h"
#include "core/math/matrix_ops.h"
#include "render/geometry_buffer.h"
#include "render/render_camera.h"
#include "render/render_surface.h"
#include "render/scene_node.h"
#include "render/shader_manager.h"

CRenderer* g_Renderer = nullptr;

namespace {

platform::IGraphicsDevice& DeviceOf(platform::IGraphicsDevice* device) {
  return device ? *device : platform::GraphicsDevice();
}

}  // namespace

// ---- The abstract renderer ------------------------------------------------------

CRenderer::CRenderer() {
  view_state_.viewMatrix = *Mat4Identity();
  view_state_.projectionMatrix = *Mat4Identity();
  view_state_.combinedMatrix = *Mat4Identity();
  previous_renderer_ = g_Renderer;
  g_Renderer = this;
  ResetStateEntries();

  // Light 0 above the scene; lights 1 to 3 at the origin, unlit.
  default_lights_[0] = LightRecord{{0.0f, 100.0f, 0.0f, 1000.0f}, {0.8f, 0.8f, 0.8f, 1.0f}};
  for (int i = 1; i < 4; ++i)
    default_lights_[i] = LightRecord{{0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}};
  for (int i = 0; i < 4; ++i) default_rig_[i] = &default_lights_[i];

  for (LightSet& set : light_sets_) set = LightSet{};
  const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  std::memcpy(light_sets_[0].colour, black, sizeof black);
  std::memcpy(light_sets_[1].colour, sun_colour_, sizeof sun_colour_);
  force_list_ = 0;
  cached_object_ = nullptr;
  light_set_index_ = 2;
}

CRenderer::~CRenderer() {
  MarkBoundResources();
  EmptyDrawLists();
  FreeEntryPool(&entry_pool_);
  if (cached_object_) cached_object_->Release();
  cached_object_ = nullptr;
  if (render_camera_) render_camera_->Release();
  render_camera_ = nullptr;
  if (g_Renderer == this) g_Renderer = previous_renderer_;
}

void CRenderer::SetLightDirection(const float direction[3]) {
  for (int i = 0; i < 3; ++i) light_direction_[i] = direction[i];
}

void CRenderer::ReleaseLevel() {
  if (cached_object_) cached_object_->Release();
  cached_object_ = nullptr;
  current_texture_set_ = empty_texture_set_;
  last_render_description_ = kEmptyRenderDescription;
  // Nor may the current block or a stage's last description point into the
  // transient caches that the teardown frees next.
  ForgetTransientStatePointers();
  EmptyDrawLists();
  FreeEntryPool(&entry_pool_);
  ResetScratchNodes();
  last_node_drawn_ = nullptr;
}

void CRenderer::EmptyDrawLists() {
  for (::DrawList& list : draw_lists_) FreeDrawList(&list);
}

void CRenderer::ClearAll(uint32_t argb, uint32_t stencil) {
  platform::GraphicsDevice().Clear(platform::kClearColour | platform::kClearDepth | platform::kClearStencil,
                                   argb, 1.0f, stencil);
}

void CRenderer::ClearStencil(uint32_t stencil) {
  platform::GraphicsDevice().Clear(platform::kClearStencil, 0, 1.0f, stencil);
}

void CRenderer::KickDevice() {
  TraceCall("CRenderer::KickDevice");
  platform::GraphicsDevice().KickPushBuffer();
}

void CRenderer::SetMainCamera(VornCamera* camera) {
  if (camera == render_camera_) return;
  if (render_camera_) render_camera_->Release();
  render_camera_ = camera;
}

float CRenderer::AspectRatioOf(const platform::VideoMode& mode) {
  return (mode.flags & platform::kVideoFlagWidescreen) ? 1.7777778f : 1.3333334f;
}

float CRenderer::DisplayAspectRatio() {
  if (!aspect_read_) {
    aspect_ratio_ = AspectRatioOf(platform::GraphicsDevice().GetVideoMode());
    aspect_read_ = true;
  }
  return aspect_ratio_;
}

void CRenderer::SetAmbientColour(const float colour[4]) {
  for (int i = 0; i < 4; ++i) ambient_colour_[i] = colour[i];
  dirty_flags_ |= 0x1;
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
  std::memcpy(light_sets_[1].colour, sun_colour_, sizeof sun_colour_);
  CShaderManager& shaders = CShaderManager::Get();
  shaders.SetPixelConstantAll(2, PackShaderColour(colour));
  shaders.SetPixelConstantAll(
      3, DirectionByte(direction[0]) << 16 | DirectionByte(direction[1]) << 8 | DirectionByte(direction[2]));
}

void* LevelLightMapSet = nullptr;


void CRenderer::CopySurface(Surface, Surface, float, uint32_t) {
  TraceCall("CRenderer::CopySurface");
  NoteStandIn("CRenderer::CopySurface");
}

CRenderer::Matrix CRenderer::Identity() {
  Matrix m{};
  m[0] = m[5] = m[10] = m[15] = 1.0f;
  return m;
}

CRenderer::Matrix CRenderer::ViewMatrix() const {
  Matrix m;
  std::memcpy(m.data(), view_state_.viewMatrix.m, sizeof view_state_.viewMatrix.m);
  return m;
}

CRenderer::Matrix CRenderer::ProjectionMatrix() const {
  Matrix m;
  std::memcpy(m.data(), view_state_.projectionMatrix.m, sizeof view_state_.projectionMatrix.m);
  return m;
}

void CRenderer::SetViewMatrix(const Matrix& m) {
  Matrix44 view;
  std::memcpy(view.m, m.data(), sizeof view.m);
  SetViewMatrix(view);
}

void CRenderer::SetProjectionMatrix(const Matrix& m) {
  Matrix44 projection;
  std::memcpy(projection.m, m.data(), sizeof projection.m);
  SetProjectionMatrix(projection);
}

void CRenderer::RecomputeCombinedMatrix() {
  Matrix44 product;
  MatrixMultiply(&product, &view_state_.viewMatrix, &view_state_.projectionMatrix);
  Mat4Transpose(&product, &view_state_.combinedMatrix);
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

// The headless device finishes each call before it returns, and its memory
// is the processor's: nothing is left to wait for or to flush.
void CRenderer::BlockUntilIdle() {}
void CRenderer::FlushCaches() {}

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

platform::LockedSurface CRenderer::LockFrameSurface(uint32_t flags) {
  return platform::GraphicsDevice().LockFrameSurface(flags);
}
void CRenderer::UnlockFrameSurface() { platform::GraphicsDevice().UnlockFrameSurface(); }

// ---- The console device's renderer -----------------------------------------

CConsoleRenderer::~CConsoleRenderer() { ShutdownDevice(); }

void CConsoleRenderer::CreateRenderTargets(const uint32_t* config) {
  // The render-target pool, the permanent generated surfaces and the copy
  // materials are not built yet.
  NoteStandIn("CConsoleRenderer::CreateRenderTargets");
  CreateDevice(config ? config[2] : 0);
  SetFullViewport();
  CShaderManager& shaders = CShaderManager::Get();
  shaders.Init();
  shaders.PrecreateOnDemandShaders();
  WrapFrameSurfaces();
  InitStateCache();
  MakeShadowBlocks();
  UpdateScreenConstants();
  SetShaderSelectors(0xFFFFFu, 0);
  static constexpr uint32_t kSetUpWords[3] = {0x04004000u, 0x04004004u, 0x00002004u};
  for (int i = 0; i < 3; ++i) set_up_shaders_[i] = shaders.FindShaderByFlags(kSetUpWords[i]);
  static constexpr uint32_t kPassWords[4] = {0x40000004u, 0x40000000u, 0x40000007u, 0x40000003u};
  for (int i = 0; i < 4; ++i) pass_shaders_[i] = shaders.FindShaderByFlags(kPassWords[i]);
  targets_created_ = true;
}

void CConsoleRenderer::CreateDevice(uint32_t lock_interval) {
  platform::IGraphicsDevice& device = platform::GraphicsDevice();
  device_ = &device;
  const platform::VideoMode video = device.GetVideoMode();
  const bool antialias = (video_flags_ & kVideoAntialias) != 0;
  platform::PresentParams params;
  params.multisample = antialias ? platform::kMultisampleAntialias : platform::kMultisampleNone;
  params.flags = 0;
  if (video.flags & platform::kVideoFlag480p) params.flags |= platform::kPresentFlagProgressive;
  if (video.flags & platform::kVideoFlagWidescreen) params.flags |= platform::kPresentFlagWidescreen;
  params.refresh_rate =
      video.standard == platform::kVideoStandardPal && (video.flags & platform::kVideoFlagPal60) ? 60 : 0;
  params.interval =
      lock_interval == 0 ? platform::kPresentIntervalTwoImmediate : platform::kPresentIntervalImmediate;
  screen_width_ = platform::kDisplayWidth;
  screen_height_ = platform::kDisplayHeight;
  pixel_offset_ = antialias ? 0.03125f : 0.53125f;
  if (!device.Create(params)) LOG_ERROR(logcat::kRender, "the graphics device could not be created");
  present_params_ = params;
  TakeFrameSurfaces();
  LOG_INFO(logcat::kRender, "graphics device: %s", platform::DescribeGraphicsDevice(device).c_str());
}

void CConsoleRenderer::SetFullViewport() {
  platform::IGraphicsDevice& device = DeviceOf(device_);
  device.SetViewport(0, 0, device.Width(), device.Height(), 0.0f, 1.0f);
}

void CConsoleRenderer::TakeFrameSurfaces() {
  platform::IGraphicsDevice& device = DeviceOf(device_);
  frame_surfaces_[0] = device.GetFrameSurface(platform::FrameBuffer::kBack);
  frame_surfaces_[1] = device.GetFrameSurface(platform::FrameBuffer::kFront);
  frame_surfaces_[2] = device.GetFrameSurface(platform::FrameBuffer::kDepth);
}

void CConsoleRenderer::ReleaseFrameSurfaces() {
  for (platform::ResourceHandle& surface : frame_surfaces_) {
    if (surface && device_) device_->Release(surface);
    surface = platform::ResourceHandle{};
  }
}

void CConsoleRenderer::WrapFrameSurfaces() {
  if (back_buffer_ || front_buffer_ || depth_buffer_) return;
  back_buffer_ = CRenderSurface::WrapDeviceSurface(CrcStringConst("ZODedor_Backbuffer"), frame_surfaces_[0]);
  front_buffer_ =
      CRenderSurface::WrapDeviceSurface(CrcStringConst("ZODedor_Frontbuffer"), frame_surfaces_[1]);
  depth_buffer_ = CRenderSurface::WrapDeviceSurface(CrcStringConst("ZODedor_ZBuffer"), frame_surfaces_[2]);
  current_target_ = back_buffer_;
  current_depth_ = depth_buffer_;
}

void CConsoleRenderer::ApplyVideoMode() {
  video_flags_ &= ~kVideoChangePending;
  present_params_.multisample =
      (video_flags_ & kVideoAntialias) ? platform::kMultisampleAntialias : platform::kMultisampleNone;
  platform::IGraphicsDevice& device = DeviceOf(device_);
  device.Reset(present_params_);
  // The references held on the frame buffers are dropped before new ones
  // are taken, so that a change of mode leaves no reference behind.
  if (device_) {
    ReleaseFrameSurfaces();
    TakeFrameSurfaces();
  }
  for (CRenderSurface* surface : {front_buffer_, back_buffer_, depth_buffer_}) {
    if (surface) surface->RefreshFromDevice();
  }
  UpdateScreenConstants();
}

void CConsoleRenderer::ShutdownDevice() {
  registry_.Clear();
  // The wrappers of the frame buffers are the renderer's; the current target
  // and depth surface only point at surfaces.
  for (CRenderSurface** surface : {&back_buffer_, &front_buffer_, &depth_buffer_}) {
    if (*surface) (*surface)->Release();
    *surface = nullptr;
  }
  current_target_ = nullptr;
  current_depth_ = nullptr;
  ReleaseFrameSurfaces();
  device_ = nullptr;
  screen_width_ = 0;
  screen_height_ = 0;
  depth_scale_ = 16777215.0f;
  targets_created_ = false;
}

void CConsoleRenderer::UnbindTextures() {
  TraceCall("CRenderer::UnbindTextures");
  platform::IGraphicsDevice& device = DeviceOf(device_);
  for (uint32_t stage = 0; stage < 4; ++stage) device.SetTexture(stage, platform::ResourceHandle{}, 0);
  registry_.Clear();
}

void CConsoleRenderer::BeginFrame() {
  TraceCall("CRenderer::BeginFrame");
  if (video_flags_ & kVideoChangePending) ApplyVideoMode();
  last_node_drawn_ = nullptr;
  ResetRenderItemPool();
  ResetLightSets();

  platform::IGraphicsDevice& device = DeviceOf(device_);
  auto upload = [&device](uint32_t slot, float x, float y, float z, float w) {
    const float value[4] = {x, y, z, w};
    device.SetVertexConstants(slot, value, 1);
  };
  const Vector4 eye = render_camera_ ? Vector4{render_camera_->world.m[12], render_camera_->world.m[13],
                                               render_camera_->world.m[14], 1.0f}
                                     : Vector4{0.0f, 0.0f, 0.0f, 1.0f};
  upload(180, -1.0f, 0.0f, 1.0f, 2.0f);
  upload(167, 1.0f, 0.0f, 0.0f, 1200.0f);
  upload(178, eye.x, eye.y, eye.z, 0.01f);
  upload(181, ambient_colour_[0], ambient_colour_[1], ambient_colour_[2], ambient_colour_[3]);
  upload(145, sun_direction_[0], sun_direction_[1], sun_direction_[2], 1.0f);
  uploaded_sun_[0] = sun_colour_[0];
  uploaded_sun_[1] = sun_colour_[1];
  uploaded_sun_[2] = sun_colour_[2];
  uploaded_sun_[3] = 32.0f;
  upload(146, uploaded_sun_[0], uploaded_sun_[1], uploaded_sun_[2], uploaded_sun_[3]);
  upload(187, 0.0f, 0.0f, 765.01f, 255.01f);
}

void CConsoleRenderer::EndFrame() {
  TraceCall("CRenderer::EndFrame");
  EmptyDrawLists();
  EmptyEntryPool(&entry_pool_);
  refused_appends_ = 0;
  entry_distance_ = kLargestFloat;
  frame_fence_ = DeviceOf(device_).InsertFence();
  MarkBoundResources();
  if (fixed_function_) {
    platform::IGraphicsDevice& device = DeviceOf(device_);
    for (uint32_t stream = 0; stream < platform::kVertexStreams; ++stream) {
      device.SetStreamSource(stream, platform::ResourceHandle{}, 0, 0);
    }
  }
  tint_ = 0xFFFFFFFFu;
  // The frame's queued nodes have been drawn: the scratch nodes let their
  // meshes go.
  ResetScratchNodes();
}

void CConsoleRenderer::Flush() {
  TraceCall("CRenderer::Flush");
  DeviceOf(device_).Present();
  if (current_target_) current_target_->RefreshFromDevice();
  if (front_buffer_) front_buffer_->RefreshFromDevice();
  for (uint32_t& counter : frame_statistics_) counter = 0;
  vertex_heap_.FrameReset(*this);
  index_heap_.FrameReset();
  NextFrame();
  ResetLightSets();
}

void CConsoleRenderer::ResetFrameHeap() {
  TraceCall("CRenderer::ResetFrameHeap");
  vertex_heap_.FrameReset(*this);
  index_heap_.FrameReset();
}

void CConsoleRenderer::ClearDepthStencil() {
  TraceCall("CRenderer::ClearDepthStencil");
  DeviceOf(device_).Clear(platform::kClearDepth | platform::kClearStencil, 0, 1.0f, 0);
}

void CConsoleRenderer::ClearColor(uint32_t argb) {
  TraceCall("CRenderer::ClearColor");
  DeviceOf(device_).Clear(platform::kClearColour, argb, 1.0f, 0);
}

void CConsoleRenderer::SetRenderTarget(CRenderSurface* target, CRenderSurface* depth) {
  platform::ResourceHandle colour;
  platform::ResourceHandle depthView;
  if (target && target == depth) {
    colour = target->SurfaceView(1);
    depthView = depth->SurfaceView(0);
  } else {
    if (target) colour = target->SurfaceView(target->targetViewIndex);
    if (depth) depthView = depth->SurfaceView(depth->targetViewIndex);
  }
  if (target) current_target_ = target;
  current_depth_ = depth;
  DeviceOf(device_).SetRenderTarget(colour, depthView);
  UpdateScreenConstants();
}

void CConsoleRenderer::SetRenderFlags(uint32_t flags) {
  render_flags_[0] = flags & 16;
  render_flags_[1] = flags & 8;
  render_flags_[2] = flags & 4;
  render_flags_[3] = flags & 2;
  render_flags_[4] = flags & 0x1E;
}

void CConsoleRenderer::ReleaseLevel() {
  TraceCall("CRenderer::ReleaseLevel");
  CRenderer::ReleaseLevel();
  MarkBoundResources();
  // Buffers that outlive the level must not keep blocks of its pools.
  DropDynamicGeometryMemory();
  vertex_heap_.ReleaseAll();
  index_heap_.ReleaseAll();
  ReleaseLevelDeclarations();
}

VornCamera* CConsoleRenderer::CreateCamera(float fieldOfView, float nearDistance, float farDistance,
                                           float zoom) {
  // A camera made before start-up ends (the main camera) lives through every
  // change of state; later ones are engine memory of the state.
  if (ModeFlags() == 0) {
    return VornNewResident<CRenderCamera>(screen_width_, screen_height_, fieldOfView, nearDistance,
                                          farDistance, zoom);
  }
  return VornNew<CRenderCamera>(screen_width_, screen_height_, fieldOfView, nearDistance, farDistance, zoom);
}

void CConsoleRenderer::RegisterTexture(uint32_t nameHash, CTexture* texture) {
  registry_.Insert(nameHash, texture);
}

CTexture* CConsoleRenderer::LookupTexture(uint32_t nameHash) { return registry_.Find(nameHash); }

CTexture* CConsoleRenderer::FindTexture(uint32_t nameHash) {
  if (CTexture* texture = registry_.Find(nameHash)) return texture;
  return fallback_texture_ != 0 ? registry_.Find(fallback_texture_) : nullptr;
}

void CConsoleRenderer::UnregisterTexture(uint32_t nameHash, const CTexture* texture) {
  if (texture && registry_.Find(nameHash) == texture) registry_.Remove(nameHash);
}

uint8_t* CConsoleRenderer::CreateMemoryTexture(uint32_t nameHash, uint32_t size) {
  CRenderSurface* surface = CRenderSurface::WithMemory(nameHash, size);
  if (!surface) return nullptr;
  registry_.Remove(nameHash);
  registry_.Insert(nameHash, surface);
  uint8_t* pixels = surface->Memory();
  surface->Release();  // the registry holds it now
  return pixels;
}

bool CConsoleRenderer::FindTextureMemory(uint32_t nameHash, uint8_t** pixels, uint32_t* size) {
  auto* surface = static_cast<CRenderSurface*>(registry_.Find(nameHash));
  if (!surface || !surface->OwnsMemory()) return false;
  *pixels = surface->Memory();
  *size = surface->MemoryBytes();
  return true;
}

void CConsoleRenderer::SetProjectionMatrix(const Matrix44& projection) {
  view_state_.projectionMatrix = projection;
  RecomputeCombinedMatrix();
  matrix_dirty_ |= 0x2;
}

void CConsoleRenderer::SetViewMatrix(const Matrix44& view) {
  view_state_.viewMatrix = view;
  RecomputeCombinedMatrix();
  matrix_dirty_ |= 0x1;
}

// ---- The global renderer --------------------------------------------------------

CRenderer* GetRenderer() { return g_Renderer; }
CRenderer* SetRenderer(CRenderer* renderer) {
  CRenderer* previous = g_Renderer;
  g_Renderer = renderer;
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
