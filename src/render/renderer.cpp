/*
 * Keeps the drawing state of the program (matrices, lights, texture sets, generated surfaces) and
 * runs the graphics device behind it. CRenderer holds the common state, and CConsoleRenderer
 * creates, resets and shuts down the device. CreateRenderTargets comes before the first frame,
 * since it makes the device, the shaders, the pool and the permanent surfaces in that order. A
 * frame then runs from BeginFrame through EndFrame to Flush, while ReleaseLevel drops what points
 * into a level's memory. The free functions at the end keep g_Renderer, the serials and the gamma
 * ramp, and reach the device directly when no renderer exists.
 */
#include "render/renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "core/math/matrix_ops.h"
#include "render/debug_draw.h"
#include "render/geometry_buffer.h"
#include "render/material_kinds.h"
#include "render/material_records.h"
#include "render/render_camera.h"
#include "render/render_console.h"
#include "render/render_surface.h"
#include "render/render_target_pool.h"
#include "render/scene_node.h"
#include "render/renderer_serial.h"
#include "render/shader_manager.h"

CRenderer* g_Renderer = nullptr;

namespace {

// Falls back to the platform's device while the renderer has none of its own, which is the case
// after ShutdownDevice has cleared device_.
platform::IGraphicsDevice& DeviceOf(platform::IGraphicsDevice* device) {
  return device ? *device : platform::GraphicsDevice();
}

// 851968 as "851,968".
std::string GroupedNumber(uint32_t value) {
  std::string digits = std::to_string(value);
  // Commas go in from the right, so the positions still to come do not shift: 1234567 gets one at
  // 4, then one at 1, giving 1,234,567. Stopping above 0 keeps a comma from leading the number.
  for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3) digits.insert(static_cast<size_t>(i), ",");
  return digits;
}

}  // namespace

// ---- The abstract renderer ------------------------------------------------------

CRenderer::CRenderer() {
  // Gives this renderer a serial, which tells it apart from an earlier one that lived at the same
  // address.
  NoteRendererMade(this);
  view_state_.viewMatrix = *Mat4Identity();
  view_state_.projectionMatrix = *Mat4Identity();
  view_state_.combinedMatrix = *Mat4Identity();
  // The newest renderer becomes the global one; the one before is remembered so that the
  // destructor can put it back.
  previous_renderer_ = g_Renderer;
  g_Renderer = this;
  ResetStateEntries();

  // Light 0 above the scene; lights 1 to 3 at the origin, unlit.
  default_lights_[0] = LightRecord{{0.0f, 100.0f, 0.0f, 1000.0f}, {0.8f, 0.8f, 0.8f, 1.0f}};
  for (int i = 1; i < 4; ++i)
    default_lights_[i] = LightRecord{{0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}};
  // The rig points at this object's own records, so it is good for as long as the renderer lives.
  for (int i = 0; i < 4; ++i) default_rig_[i] = &default_lights_[i];

  for (LightSet& set : light_sets_) set = LightSet{};
  const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  std::memcpy(light_sets_[0].colour, black, sizeof black);
  // Set 1 carries the sun's colour and is written again by SetSunLight; set 0 stays black here.
  std::memcpy(light_sets_[1].colour, sun_colour_, sizeof sun_colour_);
  force_list_ = 0;
  cached_object_ = nullptr;
  // Sets 0 and 1 are filled above, so the index starts just past them.
  light_set_index_ = 2;
}

CRenderer::~CRenderer() {
  // The device's program memory goes with the renderer: the shared vertex
  // entries are no longer resident.
  EvictPrograms();
  MarkBoundResources();
  EmptyDrawLists();
  FreeEntryPool(&entry_pool_);
  // The renderer holds a reference on the cached object and on the camera. Each pointer is cleared
  // once its reference is given back.
  if (cached_object_) cached_object_->Release();
  cached_object_ = nullptr;
  if (render_camera_) render_camera_->Release();
  render_camera_ = nullptr;
  NoteRendererGone(this);
  // A renderer that is no longer the global one leaves g_Renderer and the shared material states
  // alone, as they then serve another.
  if (g_Renderer == this) {
    g_Renderer = previous_renderer_;
    // The shared blocks and sets the kinds keep belong to this renderer.
    ForgetMaterialSharedStates();
    ClearLevelLightMapSet();
  }
}

void CRenderer::SetLightDirection(const float direction[3]) {
  for (int i = 0; i < 3; ++i) light_direction_[i] = direction[i];
}

void CRenderer::ReleaseLevel() {
  // CConsoleRenderer::ReleaseLevel runs this part first and then gives up its own buffers and
  // targets. Queued objects go before the materials they may be drawn with.
  EmptySortedList();
  if (cached_object_) cached_object_->Release();
  cached_object_ = nullptr;
  // The level's light map and the material kinds' level state go with
  // every level, restarts included.
  ReleasePackageMaterials();
  // The current set may lie in the level's table, so it goes back to the permanent empty one.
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
  // Depth is cleared to 1.0, the far end of the 0 to 1 range that SetFullViewport sets.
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
  // The renderer takes over the caller's reference and adds none. Setting the same camera again
  // must therefore do nothing, or the release below would drop the reference still in use.
  if (camera == render_camera_) return;
  if (render_camera_) render_camera_->Release();
  render_camera_ = camera;
}

float CRenderer::AspectRatioOf(const platform::VideoMode& mode) {
  // 16:9 for a widescreen mode, 4:3 otherwise.
  return (mode.flags & platform::kVideoFlagWidescreen) ? 1.7777778f : 1.3333334f;
}

float CRenderer::DisplayAspectRatio() {
  // The video mode is asked for once and the ratio kept; later calls return the kept value while
  // aspect_read_ stays set.
  if (!aspect_read_) {
    aspect_ratio_ = AspectRatioOf(platform::GraphicsDevice().GetVideoMode());
    aspect_read_ = true;
  }
  return aspect_ratio_;
}

void CRenderer::SetAmbientColour(const float colour[4]) {
  // The kept copy is what BeginFrame loads into vertex slot 181, while the pixel constant below is
  // set at once.
  for (int i = 0; i < 4; ++i) ambient_colour_[i] = colour[i];
  dirty_flags_ |= 0x1;
  CShaderManager::Get().SetPixelConstantAll(0, PackShaderColour(colour));
}

namespace {
// Packs one component of a direction, negated, into a byte: 1 gives 0, 0 gives 127 and -1 gives
// 255. The first test is written as a negation so that a NaN also ends at 0 and never reaches the
// conversion.
uint32_t DirectionByte(float component) {
  const float biased = 127.5f - 127.5f * component;
  if (!(biased > 0.0f)) return 0;
  if (biased >= 255.0f) return 255;
  return static_cast<uint32_t>(biased);
}
}  // namespace

void CRenderer::SetSunLight(const float colour[4], const float direction[3]) {
  // The kept colour and direction reach the vertex programs when BeginFrame loads slots 145 and
  // 146. The light set and the pixel constants are brought up to date here.
  for (int i = 0; i < 4; ++i) sun_colour_[i] = colour[i];
  for (int i = 0; i < 3; ++i) sun_direction_[i] = direction[i];
  std::memcpy(light_sets_[1].colour, sun_colour_, sizeof sun_colour_);
  CShaderManager& shaders = CShaderManager::Get();
  shaders.SetPixelConstantAll(2, PackShaderColour(colour));
  // One byte each for x, y and z from the top down. A sun direction of (0, -1, 0) gives the bytes
  // 127, 255 and 127, so 0x7FFF7F.
  shaders.SetPixelConstantAll(
      3, DirectionByte(direction[0]) << 16 | DirectionByte(direction[1]) << 8 | DirectionByte(direction[2]));
}


CRenderer::Matrix CRenderer::Identity() {
  Matrix m{};
  // The diagonal of a 4 x 4 matrix kept as 16 floats lies 5 places apart; the braces above have
  // set the rest to zero.
  m[0] = m[5] = m[10] = m[15] = 1.0f;
  return m;
}

CRenderer::Matrix CRenderer::ViewMatrix() const {
  Matrix m;
  // Matrix and Matrix44 hold their floats in the same order, so a plain copy converts one into the
  // other.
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
  // The Matrix44 overload does the storing; in CConsoleRenderer it also renews the combined matrix
  // and marks the view as changed.
  SetViewMatrix(view);
}

void CRenderer::SetProjectionMatrix(const Matrix& m) {
  Matrix44 projection;
  std::memcpy(projection.m, m.data(), sizeof projection.m);
  SetProjectionMatrix(projection);
}

// Must follow each change of the view or projection matrix, as both setters of CConsoleRenderer
// see to. The view is the left factor, and the product is stored transposed, so that its columns
// become the rows of combinedMatrix.
void CRenderer::RecomputeCombinedMatrix() {
  Matrix44 product;
  MatrixMultiply(&product, &view_state_.viewMatrix, &view_state_.projectionMatrix);
  MatrixTranspose4x4(&view_state_.combinedMatrix, &product);
}

void CRenderer::ReleaseTextureTable() {
  TraceCall("CRenderer::ReleaseTextureTable");
  ReleaseRegisteredTextures();
}

void CRenderer::ReleaseSetTextures(TextureSet& set) {
  // Walks all the places, not just the first count, since a set may have empty places between its
  // textures. Clearing each pointer makes a second call harmless to the reference counts.
  for (const void*& texture : set.textures) {
    if (texture) static_cast<CTexture*>(const_cast<void*>(texture))->Release();
    texture = nullptr;
  }
  set.count = 0;
}

void CRenderer::ReleaseLevelTextureSets() {
  TraceCall("CRenderer::ReleaseLevelTextureSets");
  for (TextureSet& set : level_sets_) ReleaseSetTextures(set);
  // Swapping with an empty deque gives the storage back as well. Pointers that FindTextureSet
  // returned from this table are dead from here on.
  std::deque<TextureSet>().swap(level_sets_);
}

void CRenderer::ReleaseTextureSet(const TextureSet* set) {
  for (TextureSet& entry : level_sets_) {
    // A set is known by its address, not by its textures. A null pointer or a permanent set
    // matches nothing here and is left as it is.
    if (&entry != set) continue;
    ReleaseSetTextures(entry);
    // The place stays, so that the other sets keep their indices; an empty
    // place matches no request but the empty one.
    entry.count = -1;
    return;
  }
}

void CRenderer::ReleasePermanentTextureSets() {
  for (TextureSet& set : permanent_sets_) ReleaseSetTextures(set);
  std::deque<TextureSet>().swap(permanent_sets_);
  // Both pointers may lead into the table just freed, so they go with it.
  empty_texture_set_ = nullptr;
  current_texture_set_ = nullptr;
}

void CRenderer::ReleaseNamedSurfaces() {
  TraceCall("CRenderer::ReleaseNamedSurfaces");
  ReleaseEffectTargets();
}

void CRenderer::ReleaseEffectTargets() {
  for (CRenderSurface** target : {&effect_target_, &effect_depth_target_}) {
    if (*target) (*target)->Release();
    *target = nullptr;
  }
  // With the flags down, the next call of EffectTarget or EffectDepthTarget looks for its texture
  // again, as a new level may hold one.
  effect_target_tried_ = effect_depth_tried_ = false;
}

void CRenderer::StartLevel() {
  TraceCall("CRenderer::StartLevel");
  // What a level sets for its own drawing starts at the defaults again, so
  // that nothing of the level before shows in this one: the shadow scale
  // (only a sky that names one sets it), the tints, the per-draw damage and
  // entry values, a forced draw list; objects queued and never drawn go.
  shadow_scale_ = kDefaultShadowScale;
  tint_ = 0xFFFFFFFFu;
  object_tint_ = 0xFFFFFFFFu;
  secondary_colour_ = 0;
  draw_damage_ = 0.0f;
  force_list_ = 0;
  forced_list_ = 0;
  ResetEntryState();
  EmptySortedList();
}

// Returns the set with the same textures in the same order, and makes it when there is none. The
// order counts: A, B and B, A are two sets. The tables are deques because adding at the end leaves
// the existing elements where they are, so the pointers returned stay good until the table itself
// is freed.
const CRenderer::TextureSet* CRenderer::FindTextureSet(const void* const* textures, int32_t count) {
  TextureSet wanted;
  // A request's count is held between 0 and kTextureSetSize, so it can never equal the -1 that
  // marks a released place.
  wanted.count = count < 0 ? 0 : (count > kTextureSetSize ? kTextureSetSize : count);
  for (int32_t i = 0; i < wanted.count; ++i) wanted.textures[i] = textures ? textures[i] : nullptr;
  // The mode flags choose the table, and so how long the set lives: with the level or with the
  // renderer.
  std::deque<TextureSet>& table = (mode_flags_ & kModeTextureSets) ? level_sets_ : permanent_sets_;
  for (const TextureSet& set : table) {
    bool same = set.count == wanted.count;
    for (int32_t i = 0; same && i < set.count; ++i) same = set.textures[i] == wanted.textures[i];
    if (same) return &set;
  }
  // The index is a signed 16-bit number, so the table stops at 32,767 sets and further new
  // requests get the empty set.
  if (table.size() >= 0x7FFF) {
    LOG_ERROR(logcat::kRender, "the texture-set table is full (%zu sets)", table.size());
    return empty_texture_set_;
  }
  wanted.index = static_cast<int16_t>(table.size());
  for (int32_t i = 0; i < wanted.count; ++i) {
    // The set takes its own reference on each texture; ReleaseSetTextures gives it back.
    if (wanted.textures[i]) static_cast<CTexture*>(const_cast<void*>(wanted.textures[i]))->AddRef();
  }
  table.push_back(wanted);
  return &table.back();
}

const CRenderer::TextureSet* CRenderer::FindTextureSet3(CTexture* t0, CTexture* t1, CTexture* t2, CTexture* t3) {
  const void* textures[kTextureSetSize] = {t0, t1, t2, t3};
  // The count is the last used place plus one, so t0 and t2 alone give 3, with an empty place kept
  // between them. Stages keep their textures this way.
  int32_t count = 0;
  for (int32_t i = 0; i < kTextureSetSize; ++i)
    if (textures[i]) count = i + 1;
  return FindTextureSet(textures, count);
}

const CRenderer::TextureSet* CRenderer::FindTextureSetByName(uint32_t h0, uint32_t h1, uint32_t h2, uint32_t h3) {
  const uint32_t hashes[kTextureSetSize] = {h0, h1, h2, h3};
  CTexture* found[kTextureSetSize] = {};
  const void* textures[kTextureSetSize] = {};
  int32_t count = 0;
  for (int32_t i = 0; i < kTextureSetSize; ++i) {
    // A hash of 0 leaves its stage empty. Any other hash counts its stage even if the look-up
    // finds nothing, so h0 and h2 give a count of 3.
    if (hashes[i] == 0) continue;
    found[i] = FindTexture(hashes[i]);
    textures[i] = found[i];
    count = i + 1;
  }
  const TextureSet* set = FindTextureSet(textures, count);
  // The set holds its own references; the look-ups' go.
  for (CTexture* texture : found)
    if (texture) texture->Release();
  return set;
}

uint32_t CRenderer::SurfaceAllocationLevel() const { return RenderTargetPool::Get().Top(); }

uint32_t CRenderer::MarkSurfaceAllocationLevel() {
  RenderTargetPool& pool = RenderTargetPool::Get();
  // The level returned can later be handed to SetSurfaceAllocationLevel, which takes the surfaces
  // carved since off the pool's list.
  pool.SetMark();
  return pool.Mark();
}

void CRenderer::SetSurfaceAllocationLevel(uint32_t level) { RenderTargetPool::Get().ResetTo(level); }

CRenderSurface* CRenderer::CreateRenderTexture(uint32_t nameHash, int32_t width, int32_t height,
                                               const SurfaceDescription& description) {
  return CRenderSurface::CreateRenderTarget(nameHash, width, height, description);
}

// Makes a render target over the memory of a texture already registered under the name, so that
// what is drawn into the target can be read as that texture. The target returned belongs to the
// caller and must go before the memory beneath it does.
CRenderSurface* CRenderer::CreateAliasTarget(const char* name, int32_t size, uint32_t deviceFormat) {
  const uint32_t hash = CrcString(0, name);
  CTexture* found = FindTexture(hash);
  if (!found) return nullptr;
  auto* placeholder = dynamic_cast<CRenderSurface*>(found);
  // The default texture came back (or something that is no surface): no
  // target is made, and the look-up's reference goes.
  if (found->NameHash() != hash || !placeholder) {
    found->Release();
    return nullptr;
  }
  // Both surfaces describe the same bytes, so the texture takes on the target's format before the
  // target is made.
  placeholder->formatCode = static_cast<int32_t>(platform::FormatCodeOfDevice(deviceFormat));
  placeholder->SetFormatDescription();
  char targetName[128];
  // The target gets a hash of its own: "mrinc" becomes "mrinc_rt". Longer results are cut to fit
  // the 127 characters of the buffer.
  std::snprintf(targetName, sizeof targetName, "%s_rt", name);
  CRenderSurface* target = nullptr;
  // Tries the locked memory first. If the lock fails but the surface still has memory, the target
  // is laid over that directly.
  if (placeholder->Lock(0)) {
    target = CRenderSurface::OverMemory(CrcString(0, targetName), placeholder->Memory(), placeholder->MemoryBytes(),
                                        size, size, 1, deviceFormat);
    placeholder->Unlock(0);
  } else if (placeholder->Memory()) {
    target = CRenderSurface::OverMemory(CrcString(0, targetName), placeholder->Memory(), placeholder->MemoryBytes(),
                                        size, size, 1, deviceFormat);
  }
  if (!target)
    LOG_WARN(logcat::kRender, "%s holds no room for a %d x %d target; the pass is skipped", name, size, size);
  found->Release();
  return target;
}

CRenderSurface* CRenderer::EffectTarget() {
  // The target is made on first use. The flag keeps a failed attempt from being repeated on each
  // call; ReleaseEffectTargets lowers it for the next level.
  if (!effect_target_ && !effect_target_tried_) {
    effect_target_tried_ = true;
    effect_target_ = CreateAliasTarget("mrinc", 256, platform::device_format::kLinearA8R8G8B8);
  }
  return effect_target_;
}

CRenderSurface* CRenderer::EffectDepthTarget() {
  if (!effect_depth_target_ && !effect_depth_tried_) {
    effect_depth_tried_ = true;
    effect_depth_target_ = CreateAliasTarget("mrinc_depth", 256, platform::device_format::kLinearD24S8);
  }
  return effect_depth_target_;
}

// The headless device finishes each call before it returns, and its memory
// is the processor's: nothing is left to wait for or to flush.
void CRenderer::BlockUntilIdle() {}
void CRenderer::FlushCaches() {}


platform::LockedSurface CRenderer::LockFrameSurface(uint32_t flags) {
  return platform::GraphicsDevice().LockFrameSurface(flags);
}
void CRenderer::UnlockFrameSurface() { platform::GraphicsDevice().UnlockFrameSurface(); }

// ---- The console device's renderer -----------------------------------------

CConsoleRenderer::~CConsoleRenderer() {
  // This body runs before ~CRenderer, so the base part is torn down with the device already shut.
  // The copy materials go while the device still stands.
  ReleaseCopyMaterials();
  ShutdownDevice();
}

void CConsoleRenderer::CreateRenderTargets(const uint32_t* config) {
  // The first word holds the camera's address as a 32-bit number and the third the interval lock.
  // A null config keeps the current camera and passes a lock of 0.
  if (config && config[0]) current_camera_ = reinterpret_cast<VornCamera*>(static_cast<uintptr_t>(config[0]));
  // 2^24 - 1.
  depth_scale_ = 16777215.0f;
  effect_target_ = effect_depth_target_ = nullptr;
  CreateDevice(config ? config[2] : 0);
  SetFullViewport();
  CShaderManager& shaders = CShaderManager::Get();
  shaders.Init();
  shaders.PrecreateOnDemandShaders();
  InitStateCache();
  MakeShadowBlocks();
  // Must come after CreateDevice, which fetches the frame surfaces, and before the blur texture,
  // which copies the back buffer's format.
  WrapFrameSurfaces();
  UpdateScreenConstants();

  // The permanent generated textures and surfaces, from the pool.
  RenderTargetPool& pool = RenderTargetPool::Get();
  if (!pool.Create()) LOG_ERROR(logcat::kRender, "Error creating surface: no memory for the render-target pool");
  // Each surface is made only if it does not exist yet, so a repeated call keeps the ones it
  // finds.
  if (!normalizer_cube_)
    normalizer_cube_ = CRenderSurface::CreateCubeMap(CrcStringConst("Normalizer"), 128, platform::device_format::kA8R8G8B8);
  if (!light_attenuation_volume_)
    light_attenuation_volume_ =
        CRenderSurface::CreateVolume(CrcStringConst("LightAttMap"), 32, 32, 32, platform::device_format::kA8R8G8B8);
  if (!temp_texture_) temp_texture_ = CreateNamedTarget("ZODedor_TempBuffer", 128);
  static constexpr uint32_t kSetUpWords[3] = {0x04004000u, 0x04004004u, 0x00002004u};
  for (int i = 0; i < 3; ++i) set_up_shaders_[i] = shaders.FindShaderByFlags(kSetUpWords[i]);
  if (!blur_texture_) {
    SurfaceDescription blur;
    blur.formatCode = back_buffer_ ? static_cast<uint32_t>(back_buffer_->formatCode) : 0;
    blur_texture_ = CreateRenderTexture(CrcStringConst("ZODedor_BlurTexture"), 256, 256, blur);
  }
  // Fills what was just created; the blur texture is cleared by drawing to it, so the device and
  // the frame targets must be in place.
  RefillGeneratedTextures();
  // Wraps one surface as a texture set of one stage. The set adds a reference of its own, which
  // ShutdownDevice gives back with the tables.
  auto single = [this](CRenderSurface* surface) {
    const void* textures[kTextureSetSize] = {surface, nullptr, nullptr, nullptr};
    return FindTextureSet(textures, 1);
  };
  back_buffer_set_ = single(back_buffer_);
  blur_set_ = single(blur_texture_);
  normalizer_set_ = single(normalizer_cube_);
  static constexpr uint32_t kPassWords[4] = {0x40000004u, 0x40000000u, 0x40000007u, 0x40000003u};
  for (int i = 0; i < 4; ++i) pass_shaders_[i] = shaders.FindShaderByFlags(kPassWords[i]);
  SetShaderSelectors(0xFFFFFu, 0);
  // The materials' shared states and the copy materials, resident.
  CreateMaterialSharedStates();
  CreateCopyMaterials();
  // The fixed constants from load slot 158: values just above 1/2048, 1/4096,
  // 1/65536 and 1/2, by their bits.
  auto bits = [](uint32_t word) {
    // Copies the bits instead of converting the number. Each of these words is its power of two
    // times 1 + 1/65536: 0x3F000080 is about 0.5000076.
    float f;
    std::memcpy(&f, &word, sizeof f);
    return f;
  };
  const float fixed[12] = {2.0f, 1.0f, 0.0f, 1.0f, 1.0f, bits(0x3A000080u), bits(0x39800080u), 1.0f,
                           1.0f, bits(0x37800080u), bits(0x3F000080u), 1.0f};
  // Twelve floats make three vectors, so slots 158, 159 and 160 are loaded.
  DeviceOf(device_).SetVertexConstants(158, fixed, 3);
  targets_created_ = true;
  RegisterRenderConsoleCommands();
  RegisterMaterialConsoleCommands();
  // Used adds up the sizes alone, while Left counts from the top. Alignment gaps are in neither,
  // so the two may add up to less than the block.
  LOG_INFO(logcat::kRender, "render-target pool: %s bytes used, %s left; %u permanent surfaces",
           GroupedNumber(pool.Used()).c_str(), GroupedNumber(pool.Left()).c_str(), pool.LiveCount());
}

CRenderSurface* CConsoleRenderer::CreateNamedTarget(const char* name, int32_t edge) {
  struct Named {
    const char* name;
    uint32_t code;
  };
  static constexpr Named kNamed[] = {{"Minnaert", 18},   {"ReflectionDepthBuffer", 6}, {"ReflectionBuffer", 7},
                                     {"VoxelDepth", 6},  {"VoxelBuffer", 7},           {"dummyblack", 18},
                                     {"ZODedor_TempBuffer", 0}};
  // The name picks the format code from the table, and an unknown name gives null. The match is
  // exact, capitals included.
  for (const Named& named : kNamed) {
    if (std::strcmp(named.name, name) != 0) continue;
    SurfaceDescription description;
    description.formatCode = named.code;
    // "dummyblack" ignores the edge asked for: it is one texel, set to zero, and it is the one
    // entry that is also registered so that FindTexture can return it by name.
    const bool black = std::strcmp(name, "dummyblack") == 0;
    CRenderSurface* surface = CreateRenderTexture(CrcString(0, name), black ? 1 : edge, black ? 1 : edge, description);
    if (surface && black) {
      if (uint8_t* texel = surface->Lock(0)) *texel = 0;
      surface->Unlock(0);
      RegisterTexture(surface->NameHash(), surface);
    }
    return surface;
  }
  return nullptr;
}

// Stores in each texel the unit vector that points from the cube's centre through it, so that a
// look-up with a vector of any length returns its direction.
void CConsoleRenderer::FillNormalizerCube() {
  CRenderSurface* cube = normalizer_cube_;
  if (!cube) return;
  const int32_t n = cube->width;
  for (uint32_t face = 0; face < 6; ++face) {
    uint8_t* bits = cube->Lock(0, face);
    // A face that cannot be locked is skipped; the others are still filled.
    if (!bits) continue;
    const uint32_t pitch = cube->LockedPitch();
    for (int32_t i = 0; i < n; ++i) {
      for (int32_t j = 0; j < n; ++j) {
        // Maps the row to a and the column to b, from -1 up to just below 1: with 128 texels, 0
        // gives -1, 64 gives 0 and 127 gives 0.984.
        const float a = 2.0f * static_cast<float>(i) / static_cast<float>(n) - 1.0f;
        const float b = 2.0f * static_cast<float>(j) / static_cast<float>(n) - 1.0f;
        float v[3];
        // Each face fixes one axis at 1 or -1, in the order +x, -x, +y, -y, +z, -z, and lays a and
        // b along the other two. The length is therefore at least 1.
        switch (face) {
          case 0: v[0] = 1.0f; v[1] = -a; v[2] = -b; break;
          case 1: v[0] = -1.0f; v[1] = -a; v[2] = b; break;
          case 2: v[0] = b; v[1] = 1.0f; v[2] = a; break;
          case 3: v[0] = b; v[1] = -1.0f; v[2] = -a; break;
          case 4: v[0] = b; v[1] = -a; v[2] = 1.0f; break;
          default: v[0] = -b; v[1] = -a; v[2] = -1.0f; break;
        }
        const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        uint32_t c[3];
        for (int k = 0; k < 3; ++k) {
          const float unit = length > 0.0f ? v[k] / length : 0.0f;
          // Moves -1 to 1 onto 0 to 255, rounding down. On face 0 with i = j = 64 the vector is
          // (1, 0, 0), which gives 255, 127 and 127, so the texel is 0xFFFF7F7F.
          const float value = std::floor((unit + 1.0f) * 127.5f);
          c[k] = value <= 0.0f ? 0u : value >= 255.0f ? 255u : static_cast<uint32_t>(value);
        }
        const uint32_t texel = 0xFF000000u | c[0] << 16 | c[1] << 8 | c[2];
        std::memcpy(bits + size_t{pitch} * static_cast<uint32_t>(i) + 4u * static_cast<uint32_t>(j), &texel, 4);
      }
    }
    cube->Unlock(0);
  }
}

// Each texel holds the direction from the volume's centre in its colour and the falloff with
// distance in its alpha. The width serves for all three edges, so the volume must be a cube.
void CConsoleRenderer::FillLightAttenuationVolume() {
  CRenderSurface* volume = light_attenuation_volume_;
  if (!volume) return;
  uint8_t* bits = volume->Lock(0);
  if (!bits) return;
  const int32_t n = volume->width;
  const uint32_t row = volume->LockedPitch();
  const uint32_t slice = volume->LockedSlicePitch();
  // Cuts to the range 0 to 255 and drops the fraction; a negative value or a NaN gives 0.
  auto channel = [](float value) {
    if (!(value > 0.0f)) return 0u;
    if (value >= 255.0f) return 255u;
    return static_cast<uint32_t>(value);
  };
  for (int32_t z = 0; z < n; ++z) {
    for (int32_t y = 0; y < n; ++y) {
      for (int32_t x = 0; x < n; ++x) {
        const float c[3] = {2.0f * static_cast<float>(x) / static_cast<float>(n) - 1.0f,
                            2.0f * static_cast<float>(y) / static_cast<float>(n) - 1.0f,
                            2.0f * static_cast<float>(z) / static_cast<float>(n) - 1.0f};
        const float d = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
        // Alpha falls in a straight line from 255 at the centre to 0 at distance 1. The corners
        // lie farther out, up to about 1.73, and are held at 0.
        const uint32_t alpha = channel((1.0f - d) * 255.0f);
        uint32_t rgb[3];
        // The centre has no direction and would divide by zero, so it is white. With 32 texels, x
        // = 24 and y = z = 16 give a distance of 0.5, an alpha of 127 and the colour 255, 127,
        // 127.
        for (int k = 0; k < 3; ++k) rgb[k] = d > 0.0f ? channel((c[k] / d + 1.0f) * 0.5f * 255.0f) : 255u;
        if (rgb[0] == 0 && rgb[1] == 0 && rgb[2] == 0) {
          rgb[0] = 0x7F;
          rgb[1] = 0xFF;
          rgb[2] = 0x7F;
        }
        const uint32_t texel = alpha << 24 | rgb[0] << 16 | rgb[1] << 8 | rgb[2];
        std::memcpy(bits + size_t{slice} * static_cast<uint32_t>(z) + size_t{row} * static_cast<uint32_t>(y) +
                        4u * static_cast<uint32_t>(x),
                    &texel, 4);
      }
    }
  }
  volume->Unlock(0);
}

void CConsoleRenderer::ClearBlurTexture() {
  if (!blur_texture_) return;
  // ClearColor works on whatever target is set, so the blur texture becomes the target for the
  // clear and the former pair is put back after it.
  PushRenderTarget();
  SetRenderTarget(blur_texture_, nullptr);
  ClearColor(0);
  PopRenderTarget();
}

void CConsoleRenderer::RefillGeneratedTextures() {
  FillNormalizerCube();
  FillLightAttenuationVolume();
  ClearBlurTexture();
}

void CConsoleRenderer::PushRenderTarget() {
  // There is one place to save to, not a stack, so each push needs its pop before the next push.
  saved_target_ = current_target_;
  saved_depth_ = current_depth_;
}

void CConsoleRenderer::PopRenderTarget() {
  // SetRenderTarget keeps the current target when it is given null, so a pop without a push does
  // not clear current_target_.
  SetRenderTarget(saved_target_, saved_depth_);
  saved_target_ = nullptr;
  saved_depth_ = nullptr;
}

void CConsoleRenderer::CreateDevice(uint32_t lock_interval) {
  platform::IGraphicsDevice& device = platform::GraphicsDevice();
  device_ = &device;
  const platform::VideoMode video = device.GetVideoMode();
  // Antialiasing is read from video_flags_ here and again in ApplyVideoMode, which is how a later
  // change of the setting takes effect.
  const bool antialias = (video_flags_ & kVideoAntialias) != 0;
  platform::PresentParams params;
  params.multisample = antialias ? platform::kMultisampleAntialias : platform::kMultisampleNone;
  params.flags = 0;
  if (video.flags & platform::kVideoFlag480p) params.flags |= platform::kPresentFlagProgressive;
  if (video.flags & platform::kVideoFlagWidescreen) params.flags |= platform::kPresentFlagWidescreen;
  // A rate of 60 is asked for only when the standard is PAL and the mode has the 60 Hz flag; all
  // else passes 0.
  params.refresh_rate =
      video.standard == platform::kVideoStandardPal && (video.flags & platform::kVideoFlagPal60) ? 60 : 0;
  params.interval =
      lock_interval == 0 ? platform::kPresentIntervalTwoImmediate : platform::kPresentIntervalImmediate;
  screen_width_ = platform::kDisplayWidth;
  screen_height_ = platform::kDisplayHeight;
  // 1/32 with antialiasing and 17/32 without: the two differ by exactly one half.
  pixel_offset_ = antialias ? 0.03125f : 0.53125f;
  if (!device.Create(params)) LOG_ERROR(logcat::kRender, "the graphics device could not be created");
  // The device's constant mode follows the renderer's pipeline from the
  // start: programs read load slots 0 to 95 (the staged matrices).
  device.SetConstantMode(fixed_function_ ? platform::ConstantMode::k96 : platform::ConstantMode::k192);
  // Kept because ResetDevice passes the same parameters again, with just the multisampling or the
  // interval changed.
  present_params_ = params;
  display_setting_ = params.interval;
  present_interval_locked_ = lock_interval != 0;
  // The frame surfaces exist only once the device has been created, so they are fetched last.
  TakeFrameSurfaces();
  LOG_INFO(logcat::kRender, "graphics device: %s", platform::DescribeGraphicsDevice(device).c_str());
}

void CConsoleRenderer::SetFullViewport() {
  platform::IGraphicsDevice& device = DeviceOf(device_);
  device.SetViewport(0, 0, device.Width(), device.Height(), 0.0f, 1.0f);
}

void CConsoleRenderer::TakeFrameSurfaces() {
  platform::IGraphicsDevice& device = DeviceOf(device_);
  // WrapFrameSurfaces relies on this order: 0 is the back buffer, 1 the front and 2 the depth
  // buffer.
  frame_surfaces_[0] = device.GetFrameSurface(platform::FrameBuffer::kBack);
  frame_surfaces_[1] = device.GetFrameSurface(platform::FrameBuffer::kFront);
  frame_surfaces_[2] = device.GetFrameSurface(platform::FrameBuffer::kDepth);
}

void CConsoleRenderer::ReleaseFrameSurfaces() {
  for (platform::ResourceHandle& surface : frame_surfaces_) {
    if (surface && device_) device_->Release(surface);
    // An emptied handle is skipped next time, so no reference is given back twice.
    surface = platform::ResourceHandle{};
  }
}

void CConsoleRenderer::WrapFrameSurfaces() {
  // Wraps once: if a wrapper exists, the current target and depth surface are left as they are.
  if (back_buffer_ || front_buffer_ || depth_buffer_) return;
  back_buffer_ = CRenderSurface::WrapDeviceSurface(CrcStringConst("ZODedor_Backbuffer"), frame_surfaces_[0]);
  front_buffer_ =
      CRenderSurface::WrapDeviceSurface(CrcStringConst("ZODedor_Frontbuffer"), frame_surfaces_[1]);
  depth_buffer_ = CRenderSurface::WrapDeviceSurface(CrcStringConst("ZODedor_ZBuffer"), frame_surfaces_[2]);
  // Drawing starts on the back buffer. These two are plain pointers and hold no reference.
  current_target_ = back_buffer_;
  current_depth_ = depth_buffer_;
}

void CConsoleRenderer::ApplyVideoMode() {
  // The request is taken down first, so BeginFrame applies each change once, before anything of
  // the frame is drawn.
  video_flags_ &= ~kVideoChangePending;
  present_params_.multisample =
      (video_flags_ & kVideoAntialias) ? platform::kMultisampleAntialias : platform::kMultisampleNone;
  ResetDevice();
  UpdateScreenConstants();
}

void CConsoleRenderer::ResetDevice() {
  DeviceOf(device_).Reset(present_params_);
  // The references held on the frame buffers are dropped before new ones
  // are taken, so that a reset leaves no reference behind.
  if (device_) {
    ReleaseFrameSurfaces();
    TakeFrameSurfaces();
  }
  // The wrappers stay the same objects and only read their device surface anew, so the pointers
  // and texture sets that refer to them remain good.
  for (CRenderSurface* surface : {front_buffer_, back_buffer_, depth_buffer_}) {
    if (surface) surface->RefreshFromDevice();
  }
}

void CConsoleRenderer::ApplyDisplaySetting() {
  TraceCall("CRenderer::ApplyDisplaySetting");
  // Work already handed to the device is finished before the reset changes the buffers under it.
  DeviceOf(device_).BlockUntilIdle();
  present_params_.interval = display_setting_;
  ResetDevice();
  LOG_INFO(logcat::kRender, "presentation interval 0x%08X applied", display_setting_);
}

void CConsoleRenderer::ShutdownDevice() {
  // Users go before what they use: the targets, texture sets and registry give up their
  // references, then the surfaces go, then the frame buffers and last the pool's block. Pointers
  // are cleared on the way, so the destructor may run this after an earlier call.
  ReleaseEffectTargets();
  for (TextureSet& set : level_sets_) ReleaseSetTextures(set);
  std::deque<TextureSet>().swap(level_sets_);
  ReleasePermanentTextureSets();
  // These pointed into the permanent table that has just been freed.
  back_buffer_set_ = blur_set_ = normalizer_set_ = nullptr;
  registry_.Clear();
  for (CRenderSurface** surface : {&normalizer_cube_, &light_attenuation_volume_, &blur_texture_, &temp_texture_}) {
    if (*surface) (*surface)->Release();
    *surface = nullptr;
  }
  saved_target_ = saved_depth_ = nullptr;
  // The wrappers of the frame buffers are the renderer's; the current target
  // and depth surface only point at surfaces.
  for (CRenderSurface** surface : {&back_buffer_, &front_buffer_, &depth_buffer_}) {
    if (*surface) (*surface)->Release();
    *surface = nullptr;
  }
  current_target_ = nullptr;
  current_depth_ = nullptr;
  ReleaseFrameSurfaces();
  // The pool goes with the device: its surfaces are all released above.
  RenderTargetPool::Get().Destroy();
  // Cleared only now, as ReleaseFrameSurfaces needs the device to give the handles back.
  device_ = nullptr;
  screen_width_ = 0;
  screen_height_ = 0;
  depth_scale_ = 16777215.0f;
  targets_created_ = false;
}

void CConsoleRenderer::UnbindTextures() {
  TraceCall("CRenderer::UnbindTextures");
  platform::IGraphicsDevice& device = DeviceOf(device_);
  // The four stages are emptied before the registry lets its textures go, so that the device has
  // none of them bound at that point.
  for (uint32_t stage = 0; stage < 4; ++stage) device.SetTexture(stage, platform::ResourceHandle{}, 0);
  registry_.Clear();
}

void CConsoleRenderer::BeginFrame() {
  TraceCall("CRenderer::BeginFrame");
  // A pending change resets the device, so it comes before the constants and the rest of the
  // frame's set-up.
  if (video_flags_ & kVideoChangePending) ApplyVideoMode();
  last_node_drawn_ = nullptr;
  ResetRenderItemPool();
  ResetLightSets();

  platform::IGraphicsDevice& device = DeviceOf(device_);
  auto upload = [&device](uint32_t slot, float x, float y, float z, float w) {
    const float value[4] = {x, y, z, w};
    device.SetVertexConstants(slot, value, 1);
  };
  // The eye is the translation of the camera's world matrix, elements 12 to 14, or the origin
  // without a camera.
  const Vector4 eye = render_camera_ ? Vector4{render_camera_->world.m[12], render_camera_->world.m[13],
                                               render_camera_->world.m[14], 1.0f}
                                     : Vector4{0.0f, 0.0f, 0.0f, 1.0f};
  upload(180, -1.0f, 0.0f, 1.0f, 2.0f);
  upload(167, 1.0f, 0.0f, 0.0f, 1200.0f);
  upload(178, eye.x, eye.y, eye.z, 0.01f);
  upload(181, ambient_colour_[0], ambient_colour_[1], ambient_colour_[2], ambient_colour_[3]);
  upload(145, sun_direction_[0], sun_direction_[1], sun_direction_[2], 1.0f);
  // Remembers what slot 146 holds. The fourth value is 32 and not the alpha of the sun's colour.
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
  // The fence goes in after the frame's drawing, so once the device has passed it, that drawing is
  // done.
  frame_fence_ = DeviceOf(device_).InsertFence();
  MarkBoundResources();
  if (fixed_function_) {
    platform::IGraphicsDevice& device = DeviceOf(device_);
    for (uint32_t stream = 0; stream < platform::kVertexStreams; ++stream) {
      // In fixed-function mode the vertex streams are unbound too, so that no buffer stays
      // attached between frames.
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
  // Presenting may change which memory lies behind the frame buffers, so the wrappers are read
  // anew before anything else uses them.
  if (current_target_) current_target_->RefreshFromDevice();
  if (front_buffer_) front_buffer_->RefreshFromDevice();
  for (uint32_t& counter : frame_statistics_) counter = 0;
  // The frame's heaps start over after the present, when the frame has been handed on.
  // ResetFrameHeap does this step without presenting.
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
  // One surface may serve as both colour and depth; its view 1 is then the colour and its view 0
  // the depth. Otherwise each surface names the view to use.
  if (target && target == depth) {
    colour = target->SurfaceView(1);
    depthView = depth->SurfaceView(0);
  } else {
    if (target) colour = target->SurfaceView(target->targetViewIndex);
    if (depth) depthView = depth->SurfaceView(depth->targetViewIndex);
  }
  // A null target leaves current_target_ as it was, although the device gets an empty colour
  // handle. A null depth is recorded as no depth surface.
  if (target) current_target_ = target;
  current_depth_ = depth;
  DeviceOf(device_).SetRenderTarget(colour, depthView);
  UpdateScreenConstants();
}

void CConsoleRenderer::SetRenderFlags(uint32_t flags) {
  // Each entry tells whether its bit is set, and the last whether any of the four is. Flags of
  // 0x12 set the first, the fourth and the last; bit 0 is ignored.
  render_flags_[0] = flags & 16;
  render_flags_[1] = flags & 8;
  render_flags_[2] = flags & 4;
  render_flags_[3] = flags & 2;
  render_flags_[4] = flags & 0x1E;
}

void CConsoleRenderer::ReleaseLevel() {
  TraceCall("CRenderer::ReleaseLevel");
  // The shared part runs first. All of this must happen while the level's memory still exists,
  // since the targets and buffers released here lie in it.
  CRenderer::ReleaseLevel();
  // The effect targets lie over the level's pack memory.
  ReleaseEffectTargets();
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

// Gives the registered texture as it is: no fallback and no added reference, unlike FindTexture.
CTexture* CConsoleRenderer::LookupTexture(uint32_t nameHash) { return registry_.Find(nameHash); }

CTexture* CConsoleRenderer::FindTexture(uint32_t nameHash) {
  CTexture* texture = registry_.Find(nameHash);
  // An unknown name gives the fallback texture, if one is registered. The caller must release the
  // result, and can compare its NameHash with the hash asked for to see which it got, as
  // CreateAliasTarget does.
  if (!texture) texture = registry_.Find(fallback_texture_);
  if (texture) texture->AddRef();
  return texture;
}

CTexture* CConsoleRenderer::FindTextureVariant(uint32_t nameHash, uint32_t variant) {
  // FindAddRef has already added the caller's reference; the fallback path below adds it by hand,
  // so both results are released alike.
  if (CTexture* texture = registry_.FindAddRef(nameHash, variant)) return texture;
  if (fallback_texture_ == 0) return nullptr;
  CTexture* fallback = registry_.Find(fallback_texture_);
  if (fallback) fallback->AddRef();
  return fallback;
}

void CConsoleRenderer::UnregisterTexture(uint32_t nameHash, const CTexture* texture) {
  // Removes the entry only while it still is this texture, so that an old one going away does not
  // take out another registered later under its name.
  if (texture && registry_.Find(nameHash) == texture) registry_.Remove(nameHash);
}

uint8_t* CConsoleRenderer::CreateMemoryTexture(uint32_t nameHash, uint32_t size) {
  // The new surface is made before the old entry is removed, so a failure leaves the registry as
  // it was.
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
  // On false the two outputs are left untouched.
  if (!surface || !surface->OwnsMemory()) return false;
  *pixels = surface->Memory();
  *size = surface->MemoryBytes();
  return true;
}

void CConsoleRenderer::SetProjectionMatrix(const Matrix44& projection) {
  view_state_.projectionMatrix = projection;
  // The combined matrix is renewed at once, while the dirty bit tells later code that the
  // projection changed; the view has a bit of its own, 0x1.
  RecomputeCombinedMatrix();
  matrix_dirty_ |= 0x2;
}

void CConsoleRenderer::SetViewMatrix(const Matrix44& view) {
  view_state_.viewMatrix = view;
  RecomputeCombinedMatrix();
  matrix_dirty_ |= 0x1;
}

// ---- Renderer serials ------------------------------------------------------------

namespace {
// Pairs each living renderer with a number that is not given out again when the renderer goes. An
// address can be used again by a later renderer, a serial tells the two apart: the first gets 1,
// its successor at the same address 2.
struct RendererSerials {
  uint32_t last = 0;
  std::vector<std::pair<const CRenderer*, uint32_t>> live;
};
RendererSerials& Serials() {
  // Made on first use, so it is ready even for a renderer built during static start-up.
  static RendererSerials serials;
  return serials;
}
}  // namespace

uint32_t RendererSerial(const CRenderer* renderer) {
  // 0 stands for no renderer, or one not on the list; real serials start at 1.
  if (renderer == nullptr) return 0;
  for (const auto& [made, serial] : Serials().live)
    if (made == renderer) return serial;
  return 0;
}

void NoteRendererMade(const CRenderer* renderer) {
  RendererSerials& serials = Serials();
  // An entry left under the same address goes first, so an address is listed once at most.
  NoteRendererGone(renderer);
  serials.live.emplace_back(renderer, ++serials.last);
}

void NoteRendererGone(const CRenderer* renderer) {
  auto& live = Serials().live;
  // Does nothing for a renderer that is not listed, which NoteRendererMade relies on.
  live.erase(std::remove_if(live.begin(), live.end(), [renderer](const auto& e) { return e.first == renderer; }),
             live.end());
}

// ---- The global renderer --------------------------------------------------------

CRenderer* SetRenderer(CRenderer* renderer) {
  // Only the pointer changes hands and nothing is released; the caller can use the result to put
  // the former renderer back.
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
  // While the gate is closed the dirty mark stays up, so the change is applied by the first call
  // after it opens.
  if (gamma.dirty == 0 || gamma.gate == 0) return;
  TraceCall("ApplyGammaRamp");
  ApplyGammaRamp();
}

void DebugMaterialsRelease() {
  TraceCall("DebugMaterialsRelease");
  CDebugDraw::ReleaseObjects();
}

uint8_t GammaRampValue(int32_t i, int32_t low, int32_t high) {
  // Past both tests low < i < high holds, so the division below cannot be by zero.
  if (i <= low) return 0;
  if (i >= high) return 255;
  const float x = static_cast<float>(i - low) / static_cast<float>(high - low);
  const float kTwoPi = 6.2831855f;
  // A curve from 0 at x = 0 to 1 at x = 1, since the sine is -1 at both ends. For i = 150 between
  // 100 and 200, x is 0.5 and y is 0.16 + 0.375 = 0.535, which gives 136.
  const float y = 0.08f * (std::sin(kTwoPi * (x - 0.25f)) + 1.0f) + 0.5f * x * (x + 1.0f);
  const float value = 255.0f * y + 0.5f;
  return static_cast<uint8_t>(std::clamp(value, 0.0f, 255.0f));
}

void ApplyGammaRamp() {
  GammaState& gamma = GetGammaState();
  platform::GammaRamp ramp{};
  for (int32_t i = 0; i < 256; ++i) {
    const uint8_t v = GammaRampValue(i, gamma.low, gamma.high);
    ramp.red[i] = ramp.green[i] = ramp.blue[i] = v;
  }
  // Cleared before the comparison, so the mark also goes when the device already has this ramp and
  // nothing needs to be set.
  gamma.dirty = 0;
  platform::IGraphicsDevice& device = platform::GraphicsDevice();
  if (device.GetGammaRamp() == ramp) return;
  device.SetGammaRamp(ramp);
  LOG_INFO(logcat::kRender, "gamma ramp: levels %d to %d", gamma.low, gamma.high);
}

platform::LockedSurface LockDisplaySurface(uint32_t flags) {
  // Goes through the renderer when there is one, and straight to the device otherwise, so the
  // display can be used before a renderer exists.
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
    // Flush presents and also resets the frame's counters, heaps and light sets; without a
    // renderer there is just the present.
    renderer->Flush();
  } else {
    platform::GraphicsDevice().Present();
  }
}
