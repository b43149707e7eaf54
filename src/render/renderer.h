#pragma once
// The renderer: the engine's one drawing service, reached through the global
// g_Renderer. CRenderer holds what does not depend on the graphics device:
// the view, projection and combined matrices, the default lights and colours,
// the frame's 512 light sets and sixteen draw lists, the render-state table
// and the frame counter. CConsoleRenderer, the only kind ever made, adds the
// device: its surfaces, the texture registry, the presentation and the
// frames.
//
// A frame runs BeginFrame ... draws ... EndFrame, then Flush when it is shown
// (present, per-frame resets, frame counter + 1) or ResetFrameHeap when it is
// not, then the next BeginFrame. The frame counter counts presented frames.
//
// The renderer lives on the runtime heap from start-up to the end of the
// program. What it grows during a state (the draw-list items, the entry pool,
// the registry's tree) is engine memory and is let go by ReleaseLevel and
// UnbindTextures before each reset of the engine heap.
#include <array>
#include <cstdint>
#include <deque>
#include <vector>

#include "core/math/math_types.h"
#include "platform/graphics/graphics_device.h"
#include "render/draw_lists.h"
#include "render/index_heap.h"
#include "render/material.h"
#include "render/render_primitive.h"
#include "render/renderer_view_state.h"
#include "render/state_cache.h"
#include "render/texture_registry.h"
#include "render/vorn_camera.h"
#include "render/vorn_unknown.h"
#include "render/vertex_heap.h"

class CShader;
class CGeometryBuffer;
class CRenderPrimitive;
struct VertexProgramEntry;
class CTexture;
class CRenderSurface;
struct PixelFormatDescription;
struct SurfaceDescription;
class VornObject;
class DeviceCustomMaterial;
struct MaterialRecord;

class CRenderer : public VornUnknown {
 public:
  using TextureSet = ::TextureSet;
  ~CRenderer() override;

  // ---- The table of operations ----------------------------------------------
  // Base behaviours are those of the abstract renderer: empty, 0, or left to
  // the device renderer.

  // Unbinds texture stages 0 to 3 and empties the texture registry.
  virtual void UnbindTextures() {}
  virtual void BeginFrame() {}
  virtual void EndFrame() {}
  // Queues the subset of the node's mesh in its material's draw list.
  virtual void QueueMeshSubset(VornObject* node, int32_t subset);
  // Queues the whole node in draw list 6, keyed by its depth.
  virtual void QueueObject(VornObject* node, uint32_t unused) = 0;
  // A new renderer camera over the screen: field of view (radians), near and
  // far distances and zoom. The caller holds its reference. Cameras made
  // before the end of start-up (while the mode flags are clear) live on the
  // runtime heap.
  virtual VornCamera* CreateCamera(float fieldOfView, float nearDistance, float farDistance, float zoom) = 0;
  // Drops every texture of the registry (the level's textures).
  virtual void ReleaseRegisteredTextures() {}
  // Enters a texture in the registry unless its hash is there (a reference is
  // taken); the texture of a hash without a reference, or null.
  virtual void RegisterTexture(uint32_t /*nameHash*/, CTexture* /*texture*/) {}
  virtual CTexture* LookupTexture(uint32_t /*nameHash*/) { return nullptr; }
  // The texture of a hash, else the default texture, else null; the caller
  // gets one reference on what comes back.
  virtual CTexture* FindTexture(uint32_t /*nameHash*/) { return nullptr; }
  // The same through the registry's look-up with a reference (the variant is
  // not used).
  virtual CTexture* FindTextureVariant(uint32_t /*nameHash*/, uint32_t /*variant*/) { return nullptr; }
  // Removes the entry of the hash when it holds this texture (its owner lets
  // it go).
  virtual void UnregisterTexture(uint32_t /*nameHash*/, const CTexture* /*texture*/) {}
  // A texture with pixel memory of its own (`size` bytes, cleared), which the
  // front end's screen layout makes (the previews copy images into it),
  // registered under its name in place of one there; kept until
  // UnbindTextures. Null without a registry.
  virtual uint8_t* CreateMemoryTexture(uint32_t /*nameHash*/, uint32_t /*size*/) { return nullptr; }
  // The pixel memory of such a texture; false for any other name.
  virtual bool FindTextureMemory(uint32_t /*nameHash*/, uint8_t** /*pixels*/, uint32_t* /*size*/) { return false; }
  // Store the matrix, recompute view x projection (kept transposed) and mark
  // the camera constants.
  virtual void SetProjectionMatrix(const Matrix44& projection) = 0;
  virtual void SetViewMatrix(const Matrix44& view) = 0;
  // Splits a flag word into its bits 16, 8, 4 and 2 and their union.
  virtual void SetRenderFlags(uint32_t /*flags*/) {}
  virtual void SetLightDirection(const float direction[3]);
  // The per-frame reset of the vertex heap and the geometry-buffer pool.
  virtual void ResetFrameHeap() {}
  // Makes a surface pair current: a null target keeps the current one; the
  // depth surface becomes current even when null. One object as both uses
  // its view 1 as colour and view 0 as depth.
  virtual void SetRenderTarget(CRenderSurface* target, CRenderSurface* depth) = 0;
  // Presents the frame and resets the per-frame state.
  virtual void Flush() = 0;
  // Clear the whole target: depth 1.0 and stencil 0 (flags 3); the four
  // colour channels (flags 0xF0) to a colour.
  virtual void ClearDepthStencil() = 0;
  virtual void ClearColor(uint32_t argb) = 0;
  virtual void NextFrame() { ++frame_counter_; }
  // Drops the cached objects and empties the draw lists and the entry pool.
  virtual void ReleaseLevel();
  // Stores the camera as the current camera.
  virtual bool SetCamera(VornCamera* camera) {
    current_camera_ = camera;
    return true;
  }

  // ---- Frame ------------------------------------------------------------------

  // Two clears that nothing calls: colour, depth and stencil at once (flags
  // 0xF3, depth 1.0), and the stencil alone (flags 2).
  void ClearAll(uint32_t argb, uint32_t stencil);
  void ClearStencil(uint32_t stencil);
  void PresentFrame() { Flush(); }
  void DropFrame() { ResetFrameHeap(); }
  // Hands the device's pending work to it.
  void KickDevice();
  uint32_t FrameCounter() const { return frame_counter_; }

  // ---- Light sets and draw lists -----------------------------------------

  // Makes the next light set from four light pointers; callers read its
  // index from LightSetIndex. The index stops at 511: further calls in the
  // frame make no set.
  void AddLightSet(const LightRecord* const lights[4]);
  // Index 2, no current set, then the default rig as the next set (3).
  void ResetLightSets();
  // Makes a set current (marking the light constants) when it is not.
  void SelectLightSet(uint16_t set);
  uint16_t LightSetIndex() const { return light_set_index_; }
  // The set that queued entries take (the level draw sets each entry's).
  void SetLightSetIndex(uint16_t set) { light_set_index_ = set < kLightSetCount ? set : kLightSetCount - 1; }
  // The built-in light rig, which each frame records as a set.
  const LightRecord* const* DefaultRig() const { return default_rig_; }
  uint16_t CurrentLightSet() const { return current_light_set_; }
  const LightSet& GetLightSet(int i) const { return light_sets_[i & (kLightSetCount - 1)]; }
  LightSet& GetLightSet(int i) { return light_sets_[i & (kLightSetCount - 1)]; }
  const LightRecord& DefaultLight(int i) const { return default_lights_[i & 3]; }
  const ::DrawList& GetDrawList(int i) const { return draw_lists_[i & (kDrawListCount - 1)]; }
  const DrawEntryPool& EntryPool() const { return entry_pool_; }
  // The entry behind a list item.
  const ::DrawEntry* ListEntry(int list, int item) const;
  // The depth key of a world point: nearer points get larger keys.
  uint32_t DistanceKey(const Vector4& point) const;
  // The depth-sorted draw list (sorted_draw_list.cpp): objects queued with a
  // depth key and the tint current then; DrawSortedList draws them in key
  // order, far (small keys) first, each through its DrawItem, and empties
  // the list.
  struct SortedEntry {
    uint32_t key;
    VornObject* object;
    uint32_t tint;
  };
  void QueueSorted(VornObject* object, uint32_t key);
  void DrawSortedList();
  // Drops every queued object undrawn (level teardown).
  void EmptySortedList();
  const std::vector<SortedEntry>& SortedList() const { return sorted_list_; }
  uint32_t SortedDrawn() const { return sorted_drawn_; }

  // ---- Colours and lights --------------------------------------------------

  // The ambient colour (red, green, blue, alpha); every new shader takes it
  // into its pixel constant 0.
  static constexpr float kDefaultAmbientColour[4] = {0.2f, 0.2f, 0.2f, 1.0f};
  const float* AmbientColour() const { return ambient_colour_; }
  // Stores the colour, marks it for upload and loads it, packed, into pixel
  // constant 0 of every shader.
  void SetAmbientColour(const float colour[4]);
  // Stores the sun's colour (also light set 1's) and direction and loads them
  // into pixel constants 2 (the colour) and 3 (the direction as 0x00XXYYZZ,
  // each byte 127.5 - 127.5 x the component) of every shader.
  void SetSunLight(const float colour[4], const float direction[3]);
  const float* SunColour() const { return sun_colour_; }
  // The shadow scale: a shadowed entry's colour is the sun's times it (the
  // sky file's SunShadowScale sets it).
  static constexpr float kDefaultShadowScale = 0.5f;
  float ShadowScale() const { return shadow_scale_; }
  void SetShadowScale(float scale) { shadow_scale_ = scale; }
  const float* SunDirection() const { return sun_direction_; }
  const float* LightDirection() const { return light_direction_; }
  const float* FillColour() const { return fill_colour_; }
  const float* FillDirection() const { return fill_direction_; }
  // The tint (red, green, blue, alpha): an alpha below 255 draws faded, and
  // the render walk then queues whole nodes. EndFrame resets it to white.
  uint32_t TintColour() const { return tint_; }
  uint8_t TintAlpha() const { return static_cast<uint8_t>(tint_ >> 24); }
  void SetTintColour(uint32_t argb) { tint_ = argb; }
  // The object tint a prop sets for the time of its draw (0xAARRGGBB).
  uint32_t ObjectTint() const { return object_tint_; }
  void SetObjectTint(uint32_t argb) { object_tint_ = argb; }
  uint32_t SecondaryColour() const { return secondary_colour_; }
  float EntryDistance() const { return entry_distance_; }
  float DepthScale() const { return depth_scale_; }
  uint32_t DirtyFlags() const { return dirty_flags_; }
  uint32_t MatrixDirtyFlags() const { return matrix_dirty_; }
  uint32_t RenderFlagWord(int i) const { return i >= 0 && i < 5 ? render_flags_[i] : 0; }

  // ---- Shaders -----------------------------------------------------------------

  // Shaders looked up when the render targets are made: the passes' four of
  // type 4 (0x40000004, 0x40000000, 0x40000007, 0x40000003) and three more
  // (0x04004000, 0x04004004, 0x00002004).
  CShader* PassShader(int i) const { return i >= 0 && i < 4 ? pass_shaders_[i] : nullptr; }
  CShader* SetUpShader(int i) const { return i >= 0 && i < 3 ? set_up_shaders_[i] : nullptr; }

  // ---- Cameras -------------------------------------------------------------

  // The camera the frame is drawn from (start-up keeps the main camera
  // here); the renderer holds its reference.
  void SetMainCamera(VornCamera* camera);
  VornCamera* MainCamera() const { return render_camera_; }
  VornCamera* RenderCamera() const { return render_camera_; }
  VornCamera* CurrentCamera() const { return current_camera_; }
  // Width over height of the display: 16/9 when the console is set to
  // widescreen, else 4/3; the video mode is read at the first call only.
  float DisplayAspectRatio();
  static float AspectRatioOf(const platform::VideoMode& mode);
  // The per-draw damage parameter that a game object sets before it draws;
  // the materials read it.
  void SetDrawDamage(float value) { draw_damage_ = value; }
  float DrawDamage() const { return draw_damage_; }

  // ---- Render states (state_cache.cpp) -----------------------------------------

  // Render state 54: colour write enable.
  static constexpr uint32_t kStateColorWriteEnable = 54;
  // Presentation every second vertical blank, at once when late.
  static constexpr uint32_t kDisplayIntervalTwoImmediate = 0x80000002u;

  // Loads both tables and sets the device to every default, then makes the
  // default block and the empty texture set current (once the device
  // exists).
  void InitStateCache();
  void RestoreStates();
  // The interned block of a flag byte, a render-state description and four
  // texture-stage descriptions (null stands for empty descriptions).
  const StateBlock* FindStateBlock(uint8_t flags, const StatePair* render, const StatePair* const* stages);
  // The block with `extra` merged in after its own states (extra values
  // win), or with the states its flags ask for added.
  const StateBlock* StateBlockWithStates(const StateBlock* block, const StatePair* extra);
  const StateBlock* StateBlockWithFlags(const StateBlock* block, uint8_t flags);
  // Marks the block's states wanted and flushes what differs from the
  // device; a state no block asks for returns to its default at the flush
  // after.
  void ApplyStateBlock(const StateBlock* block);
  // Binds the stages whose texture differs from the current set's.
  void ApplyTextureSet(const TextureSet* set);
  // Per-object fade: a block without blending is drawn blended, with depth
  // writes on and culling off, while fading.
  void ApplyFade(uint8_t fading);
  // A locked state keeps its value through any block until unlocked; then
  // the next flush returns it to its default.
  void LockState(uint32_t index, uint32_t value);
  void UnlockState(uint32_t index);
  void SetWantedState(uint32_t index, uint32_t value);
  // Sends one render state now (the alpha reference scaled by the object
  // alpha; 63 and 64 recompute the screen constants).
  void SetStateValue(uint32_t index, uint32_t value);
  // Sends the wanted value of a texture-stage state now.
  void SetTextureStageState(uint32_t stage, uint32_t index);
  void SetTexture(uint32_t stage, const CTexture* texture);
  void FlushRenderStates();
  void FlushStageStates(uint32_t stage);
  // The applied (sent) value of a render state, its wanted value and lock.
  uint32_t StateValue(uint32_t index) const { return index < kRenderStateIndices ? state_tables_.render[index].applied : 0; }
  uint32_t WantedState(uint32_t index) const { return index < kRenderStateIndices ? state_tables_.render[index].wanted : 0; }
  bool StateLocked(uint32_t index) const { return index < kRenderStateIndices && state_tables_.render[index].locked; }
  uint32_t StageStateValue(uint32_t stage, uint32_t index) const {
    return stage < kStateStages && index < kStageStateIndices ? state_tables_.stage[stage][index].applied : 0;
  }
  const StateTables& States() const { return state_tables_; }
  // The depth-write and cull values the renderer applies where a block
  // leaves those states to it (a full-screen effect turns them off).
  void SetStoredDepthWriteAndCull(uint32_t depth_write, uint32_t cull) {
    state_tables_.lastDepthWrite = depth_write;
    state_tables_.lastCull = cull;
  }
  const StateBlock* DefaultBlock() const { return default_block_; }
  const StateBlock* CurrentBlock() const { return current_block_; }
  const StatePair* LastRenderDescription() const { return last_render_description_; }
  const StatePair* LastStageDescription(uint32_t stage) const {
    return stage < kStateStages ? last_stage_descriptions_[stage] : nullptr;
  }
  const TextureSet* EmptyTextureSet() const { return empty_texture_set_; }
  const TextureSet* CurrentTextureSet() const { return current_texture_set_; }
  // The alpha of the global colour (255 opaque) that scales the alpha
  // reference.
  uint8_t ObjectAlpha() const { return object_alpha_; }
  void SetObjectAlpha(uint8_t alpha) { object_alpha_ = alpha; }

  // ---- Render modes, shaders and constants (render_modes.cpp) ---------------

  // Leaves the current mode (its unlocks) and enters `mode` (its locks and
  // render flags); nothing when it is current.
  void SetRenderMode(uint32_t mode);
  uint32_t RenderMode() const { return render_mode_; }
  // Makes a shader current (loading its program with the attribute table);
  // null enters the fixed-function pipeline.
  void SelectShader(CShader* shader, const platform::VertexLayout* table);
  void LoadVertexProgram(VertexProgramEntry* program, const platform::VertexLayout* table);
  void SetFixedFunction(bool on);
  bool FixedFunction() const { return fixed_function_ != 0; }
  CShader* CurrentShader() const { return current_shader_; }
  uint32_t ProgramSlotsUsed() const { return program_slots_used_; }
  uint32_t ResidentProgramCount() const { return resident_count_; }
  void SetOverrideShader(bool on, CShader* shader) {
    override_shader_on_ = on;
    override_shader_ = shader;
  }
  // Stages matrices as object constants from register 0, three registers
  // each (column r of matrix i in register 3i + r); more than 32 are
  // refused.
  bool PushMatrixConstants(const Matrix44* matrices, int count);
  void StageMatrixWithOffset(int k, const Matrix44& matrix, const float offset[3]);
  bool PushMatrixConstantsOffset(const Matrix44* matrices, int count, const float offset[3]);
  int32_t StagedCount() const { return staged_count_; }
  const float* StagedRegister(int i) const { return i >= 0 && i < 96 ? staged_constants_[i] : nullptr; }
  // Uploads the staged constants when pending (one register, or all).
  void UploadStagedConstants(bool oneRegister);
  // Uploads the camera constants when the matrix dirty bits ask for them.
  void UploadCameraConstants();
  void ApplyMaterialConstants(CMaterial* material, uint32_t selectors, uint32_t lights);
  void SetObjectConstants(CRenderPrimitive* item, CMaterial* material, uint32_t lights);
  // The entry's constants for its primitive and material (the entry's mesh
  // subset, both found by the caller and not null).
  void SetEntryConstants(const ::DrawEntry& entry, uint32_t lights, CRenderPrimitive* item, CMaterial* material);
  // The screen-size constants (slots 188 to 190) for the current target.
  virtual void UpdateScreenConstants() {}
  void SetShaderSelectors(uint32_t changedBits, uint32_t word);
  uint32_t ShaderSelectorWord() const { return shader_selector_word_; }
  // Stamps every resource bound since the last mark with the fence.
  void MarkBoundResources();
  // Binds the buffer's streams and, when it changed, its attribute table.
  void BindGeometry(CGeometryBuffer* geometry);
  // Binds the item's geometry, keeps the constant colour attributes valid
  // and draws it.
  void DrawItemGeometry(CRenderPrimitive& item);
  float PlaneValue() const { return plane_value_; }
  void SetPlaneValue(float value) { plane_value_ = value; }
  void SetSecondaryColour(uint32_t colour) { secondary_colour_ = colour; }
  void SetForcedList(bool on, uint32_t list) {
    force_list_ = on ? 1 : 0;
    forced_list_ = list;
  }
  void SetEntryDistance(float distance) { entry_distance_ = distance; }
  // The built-in shader records (1 to 3) and the two pairs of shadow
  // shaders (set up with the render targets).
  void SetBuiltInShader(int i, CShader* shader) {
    if (i >= 1 && i <= 3) built_in_shaders_[i - 1] = shader;
  }
  void SetShadowShaders(CShader* first, CShader* second, CShader* firstAlternate, CShader* secondAlternate);
  // The level's shadow-mode word: not 0 selects the first shadow variant.
  static uint32_t& ShadowModeWord();
  // The shadow blocks: the first and second variants and the block that
  // ends the shadow pass.
  const StateBlock* ShadowBlock(int i) const { return i >= 0 && i < 3 ? shadow_blocks_[i] : nullptr; }
  // The shadow volumes' extrusion length when the light is the sun.
  static float& ShadowExtrusion();
  // Makes the shadow blocks (with the render targets).
  void MakeShadowBlocks();

  // ---- Heaps and geometry ------------------------------------------------------

  CVertexHeap& VertexHeap() { return vertex_heap_; }
  CIndexHeap& IndexHeap() { return index_heap_; }
  // One log line: the block caches (resident, transient) and the vertex
  // heap's use (bottom, top, peak of the top).
  void LogCacheUse(const char* when);
  // A dynamic geometry buffer on the global list.
  CGeometryBuffer* CreateGeometryBuffer();

  // ---- Draw lists (draw_lists.cpp) ------------------------------------------------

  void SortDrawList(int list);
  // Plays list `list` under the render mode; flags: 0x01 sort, 0x02
  // release its entries, 0x04 empty every list and the pool, 0x08 light
  // count 0 in modes 0 and 4, 0x10 the clipped drawer.
  void DrawList(int list, uint32_t flags);
  void DrawEntry(const ::DrawEntry& entry, uint32_t lights);
  void DrawEntryLightPass(::DrawEntry& entry);
  void DrawEntryDirect(const ::DrawEntry& entry);
  void DrawEntryMasked(const ::DrawEntry& entry);
  void DrawEntryClipped(const ::DrawEntry& entry);
  void DrawShadowVolume(const ::DrawEntry& entry);
  void ReleaseListEntries(int list);
  // Appends refused this frame because a list or the pool was full.
  uint32_t RefusedAppends() const { return refused_appends_; }
  ::DrawEntry* EntryAt(int list, int item);
  // Appends to a list; a refusal (list or pool full) is logged once a frame.
  ::DrawEntry* AppendEntry(int list, uint32_t key);
  // The water height the clipped drawer's plane takes (the water pass sets
  // it).
  static float& WaterHeight();

  // The surfaces the frame copies between (null without a device).
  virtual CRenderSurface* GetBackBuffer() const { return nullptr; }
  virtual CRenderSurface* GetBlurTexture() const { return nullptr; }
  // The 2-D draws through the copy materials: `source` over the whole
  // target (the screen size when the target is the back buffer), into a
  // rectangle, a region of the source into a rectangle, and a filled
  // rectangle at a fraction of the target. The object alpha byte keeps the
  // draw's alpha afterwards. altState draws with the alpha-kill block.
  virtual void CopySurface(CRenderSurface* /*source*/, CRenderSurface* /*target*/, float /*alpha*/,
                           uint8_t /*altState*/) {}
  virtual void DrawSurfaceRect(CRenderSurface*, CRenderSurface*, float, float, float, float, float, uint8_t) {}
  virtual void DrawSurfaceRegion(CRenderSurface*, CRenderSurface*, float, float, float, float, float, float, float,
                                 float, float, uint8_t) {}
  virtual void FillRect(CRenderSurface*, uint32_t, float, float, float, float, float, uint8_t) {}

  // Point transforms: world (view x projection) or view (projection) space
  // to screen pixels (+0.53125) with depth, or to device coordinates. The
  // homogeneous w is not checked.
  static constexpr float kPixelCentre = 0.53125f;
  void WorldToScreen(float out[4], const float point[3]) const;
  void ViewToScreen(float out[3], const float point[3]) const;
  void WorldToDevice(float out[3], const float point[3]) const;
  void ViewToDevice(float out[3], const float point[3]) const;
  // The colour output's channel mask, from four channel values (red, green,
  // blue, alpha): 0 to 255 replaces the channel by value / 255, kChannelKept
  // keeps the drawn channel. The select vector is 1.0 for a kept and 0.0 for
  // a replaced channel; the value vector is each value / 255; the order
  // bytes are 3, 2, 1, 4.
  static constexpr uint32_t kChannelKept = 0xFFFF;
  void SetChannelMask(uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha);
  const float* ChannelMaskSelect() const { return channel_select_; }
  const float* ChannelMaskValue() const { return channel_value_; }
  const uint8_t* ChannelMaskOrder() const { return channel_order_; }
  // The fill light: colour, direction and the direction mapped into 0..1.
  void SetFillLight(const float colour[4], const float direction[3]);
  const float* FillMapped() const { return fill_mapped_; }
  // The device's fixed-function material: the colour (0xAARRGGBB) as
  // diffuse, every other field 0.
  void SetDeviceMaterial(uint32_t colour);
  // A one-colour rectangle in screen pixels, drawn at once with the
  // "EasyScreenMtl" material (made on first use, dropped by ReleaseLevel).
  void DrawScreenQuad(float x, float y, float w, float h, const uint32_t* colour);
  CMaterial* ScreenQuadMaterial() const { return dynamic_cast<CMaterial*>(cached_object_); }
  // The surface kind's animation skips the entry-distance scaling when set.
  bool DistanceScaling() const { return distance_scaling_; }
  void SetDistanceScaling(bool on) { distance_scaling_ = on; }

  // ---- Matrices -----------------------------------------------------------------

  // View and projection matrices (row-vector form, translation in row 3).
  using Matrix = std::array<float, 16>;
  static Matrix Identity();
  Matrix ViewMatrix() const;
  Matrix ProjectionMatrix() const;
  void SetViewMatrix(const Matrix& m);
  void SetProjectionMatrix(const Matrix& m);
  const Matrix44& ViewMatrix44() const { return view_state_.viewMatrix; }
  const Matrix44& ProjectionMatrix44() const { return view_state_.projectionMatrix; }
  // view x projection, transposed.
  const Matrix44& CombinedMatrix() const { return view_state_.combinedMatrix; }
  RendererViewState& ViewState() { return view_state_; }

  // ---- Display ---------------------------------------------------------------

  // The display setting (presentation interval) and its application: the
  // device, once idle, is reset with the presentation record carrying the
  // setting. While the interval is locked (a start-up that asked for
  // immediate presentation) the setting is never changed.
  uint32_t DisplaySetting() const { return display_setting_; }
  void SetDisplaySetting(uint32_t value) {
    if (!present_interval_locked_) display_setting_ = value;
  }
  bool PresentIntervalLocked() const { return present_interval_locked_; }
  virtual void ApplyDisplaySetting() = 0;
  bool InMovieMode() const { return movie_mode_; }
  void SetMovieMode(bool on) { movie_mode_ = on; }

  // Level start: the renderer's per-level state is set up afresh.
  void StartLevel();
  // Name hash of the default texture, which a look-up by name gives when the
  // name is not registered (0: none).
  void SetDefaultTexture(uint32_t name_hash) { fallback_texture_ = name_hash; }
  void SetFallbackTexture(uint32_t name_hash) { SetDefaultTexture(name_hash); }
  uint32_t DefaultTexture() const { return fallback_texture_; }
  uint32_t FallbackTexture() const { return fallback_texture_; }

  // A set of up to four textures, interned: the same textures give the same
  // set. Sets made during start-up go to the permanent table, later ones to
  // the level table, which ReleaseLevelTextureSets empties. A new set takes a
  // reference on each of its textures.
  static constexpr int kTextureSetSize = 4;
  const TextureSet* FindTextureSet(const void* const* textures, int32_t count);
  // Count = 1 + the place of the last texture that is not null.
  const TextureSet* FindTextureSet3(CTexture* t0, CTexture* t1, CTexture* t2, CTexture* t3);
  // Each hash other than 0 resolved with FindTexture; count = 1 + the place
  // of the last hash other than 0.
  const TextureSet* FindTextureSetByName(uint32_t h0, uint32_t h1, uint32_t h2, uint32_t h3);
  // Releases one set of the level table (its references), leaving the
  // others; the set's place stays empty.
  void ReleaseTextureSet(const TextureSet* set);
  uint32_t PermanentTextureSetCount() const { return static_cast<uint32_t>(permanent_sets_.size()); }
  uint32_t LevelTextureSetCount() const { return static_cast<uint32_t>(level_sets_.size()); }
  // Waits until the graphics chip is idle; flushes the processor's caches so
  // that the chip sees what was written into texture memory.
  void BlockUntilIdle();
  void FlushCaches();

  // A material of a level package's record made into its native kind (the
  // second record form always makes the surface kind); one reference for
  // the caller, null when refused.
  CMaterial* ConvertMaterial(const MaterialRecord& record, bool standard);
  // The pixel layouts of format codes 0 to 7: for i below both `count` and
  // 8, out[i]'s four channel masks with their shifts and losses (its bits
  // word is left as it is). Returns 8.
  int32_t GetFormatDescriptions(PixelFormatDescription* out, int32_t count) const;
  // Fills the "Minnaert" texture, when the renderer holds one, with
  // min(255, 255 (u / n)^k (1 - v / n)^(1 - k)) at column u and row v of its
  // n x n texels; without one nothing happens.
  void FillMinnaertTexture(float k);
  uint32_t ConvertedMaterials() const { return converted_materials_; }

  // Releases made between application states and at level exit.
  void ReleaseTextureTable();
  void ReleaseLevelTextureSets();
  void ReleaseNamedSurfaces();
  void ReleaseRenderItems();
  void ReleaseLevelStateCaches();
  // Rewinds the frame's pool of render items.
  void ResetRenderItemPool();

  // The three mode flags that texture-stage binding, render-state code and
  // geometry buffers test; clear until start-up sets them.
  // Bit 0x1 texture sets, 0x2 state caches and 0x4 attribute tables go to
  // the level's (transient) tables.
  static constexpr uint32_t kModeTextureSets = 0x1;
  static constexpr uint32_t kModeStateCaches = 0x2;
  static constexpr uint32_t kModeGeometry = 0x4;
  void SetModeFlags(bool on) { mode_flags_ = on ? 7u : 0u; }
  bool StateCachesTransient() const { return (mode_flags_ & kModeStateCaches) != 0; }
  uint32_t ModeFlags() const { return mode_flags_; }

  // The render-target pool's top; the end of start-up records it as the
  // pool's mark, and the teardown between states sets the pool back to it.
  uint32_t SurfaceAllocationLevel() const;
  uint32_t MarkSurfaceAllocationLevel();
  void SetSurfaceAllocationLevel(uint32_t level);

  // A render target from the pool, or null.
  CRenderSurface* CreateRenderTexture(uint32_t nameHash, int32_t width, int32_t height,
                                      const SurfaceDescription& description);
  // A target over the memory of the pack texture `name` (a square of `size`
  // in `deviceFormat`), named "NAME_rt"; null, with nothing held, when no
  // pack provides the name.
  CRenderSurface* CreateAliasTarget(const char* name, int32_t size, uint32_t deviceFormat);
  // The effect targets over "mrinc" and "mrinc_depth": made on the first
  // request after a level release, kept until the next (null when the packs
  // do not provide them).
  CRenderSurface* EffectTarget();
  CRenderSurface* EffectDepthTarget();

  // Locks the frame surface (640 by 480 pixels of 32 bits) for direct drawing.
  platform::LockedSurface LockFrameSurface(uint32_t flags);
  void UnlockFrameSurface();

  // Materials by description (one reference for the caller), and the draw
  // of a locked and unlocked primitive with a material: its object
  // constants with light count 0, then the material draws it.
  CMaterial* CreateMaterial(const MaterialDesc& description);
  CMaterial* CreateMaterial(const MaterialDescription& description);
  // A material named "custom" of the custom kind with one block of the
  // render list and the four stage lists on all eight passes.
  DeviceCustomMaterial* CreateCustomMaterial(const StatePair* renderList, const StatePair* stage0,
                                             const StatePair* stage1, const StatePair* stage2,
                                             const StatePair* stage3);
  void DrawPrimitive(CRenderPrimitive& primitive, CMaterial* material);

  uint32_t BackBufferWidth() const { return platform::kDisplayWidth; }
  uint32_t BackBufferHeight() const { return platform::kDisplayHeight; }
  // The screen size: that of the current render target (0 x 0 without a
  // device).
  uint32_t ScreenWidth() const { return screen_width_; }
  uint32_t ScreenHeight() const { return screen_height_; }

  // Skinned and palette meshes deformed on the processor instead of by the
  // vertex programs.
  bool softwareSkinning = false;
  bool softwarePalette = false;

  // Render-item pool cursor: rewound each frame and between states (the
  // drawing code keeps the render items its locks fill itself).
  uint32_t RenderItemCursor() const { return render_item_cursor_; }

 protected:
  // Builds the device-independent part and makes the renderer g_Renderer.
  CRenderer();

  // The light constants, the dirty words and the per-frame state the device
  // renderer works on.
  void ResetEntryState() { entry_distance_ = kLargestFloat; }
  void EmptyDrawLists();
  void EmptyAllLists();
  void RecomputeCombinedMatrix();
  void ResetStateEntries();
  void ListRenderState(uint32_t index);
  void ListStageState(uint32_t stage, uint32_t index);
  void ForgetTransientStatePointers();
  void EvictPrograms();
  void DrawShadowPass(const ::DrawList& list);
  uint32_t shadow_pair_ = 0;
  void SetConstantColourAttributes(const CRenderPrimitive& item);
  // Loads the staged object constants' count, render flags and such.
  static constexpr float kLargestFloat = 3.4028235e38f;

  RendererViewState view_state_;
  VornCamera* render_camera_ = nullptr;
  VornCamera* current_camera_ = nullptr;
  uint32_t frame_counter_ = 0;
  uint32_t screen_width_ = 0;
  uint32_t screen_height_ = 0;
  float depth_scale_ = 16777215.0f;
  float draw_damage_ = 0.0f;
  float ambient_colour_[4] = {0.2f, 0.2f, 0.2f, 1.0f};
  float sun_colour_[4] = {0.6f, 0.5f, 0.2f, 1.0f};
  float shadow_scale_ = kDefaultShadowScale;
  float sun_direction_[3] = {0.707f, -0.707f, 0.0f};
  float light_direction_[3] = {0.707f, -0.707f, 0.0f};
  float fill_colour_[4] = {0.2f, 0.2f, 0.2f, 1.0f};
  float fill_direction_[3] = {-0.707f, -0.707f, 0.0f};
  float fill_mapped_[3] = {0.8535f, 0.8535f, 0.5f};
  float channel_select_[4] = {1, 1, 1, 1};
  float channel_value_[4] = {257, 257, 257, 257};
  uint8_t channel_order_[4] = {3, 2, 1, 4};
  bool distance_scaling_ = false;
  void ScreenHalves(float* w, float* h) const;
  uint32_t tint_ = 0xFFFFFFFFu;
  std::vector<SortedEntry> sorted_list_;
  uint32_t sorted_drawn_ = 0;
  uint32_t object_tint_ = 0xFFFFFFFFu;
  uint32_t secondary_colour_ = 0;
  float entry_distance_ = kLargestFloat;
  uint32_t forced_list_ = 0;
  uint8_t force_list_ = 0;
  float uploaded_sun_[4] = {0, 0, 0, 0};
  uint32_t dirty_flags_ = 0;
  uint32_t matrix_dirty_ = 0;
  uint32_t render_flags_[5] = {0, 0, 0, 0, 0};
  LightRecord default_lights_[4] = {};
  const LightRecord* default_rig_[4] = {};
  LightSet light_sets_[kLightSetCount];
  uint16_t light_set_index_ = 0;
  uint16_t current_light_set_ = 0;
  uint32_t render_mode_ = 0;
  ::DrawList draw_lists_[kDrawListCount];
  DrawEntryPool entry_pool_;
  float plane_value_ = 1.0f;
  // Object constants staged for the next draw: 3 registers a matrix.
  float staged_constants_[96][4] = {};
  int32_t staged_count_ = 0;
  // The first matrix of the last push: the world matrix of primitive draws.
  Matrix44 draw_world_ = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
  const VornObject* last_node_drawn_ = nullptr;
  uint32_t render_item_cursor_ = 0;
  // The cached object that ReleaseLevel drops (the screen-quad material).
  VornUnknown* cached_object_ = nullptr;

  CShader* pass_shaders_[4] = {};
  CShader* set_up_shaders_[3] = {};
  bool movie_mode_ = false;
  uint32_t display_setting_ = 0;
  bool present_interval_locked_ = false;
  uint32_t mode_flags_ = 0;
  uint32_t fallback_texture_ = 0;
  StateTables state_tables_;
  const StateBlock* default_block_ = nullptr;
  const StateBlock* current_block_ = nullptr;
  const TextureSet* empty_texture_set_ = nullptr;
  const TextureSet* current_texture_set_ = nullptr;
  const StatePair* last_render_description_ = kEmptyRenderDescription;
  const StatePair* last_stage_descriptions_[kStateStages] = {kEmptyStageDescription, kEmptyStageDescription,
                                                             kEmptyStageDescription, kEmptyStageDescription};
  uint8_t object_alpha_ = 255;
  uint8_t fixed_function_ = 0;
  CShader* current_shader_ = nullptr;
  bool override_shader_on_ = false;
  CShader* override_shader_ = nullptr;
  VertexProgramEntry* current_program_ = nullptr;
  VertexProgramEntry* resident_programs_[136] = {};
  uint32_t resident_count_ = 0;
  uint32_t program_slots_used_ = 0;
  const platform::PixelDefinition* current_pixel_definition_ = nullptr;
  const platform::VertexLayout* last_attribute_table_ = nullptr;
  uint32_t last_fixed_format_ = 0;
  uint32_t last_tint_sent_ = 0;
  uint32_t last_colour_sent_ = 0;
  bool colour_sent_ = false;
  float colour_scale_[4] = {1, 1, 1, 1};
  float colour_bias_[4] = {0, 0, 0, 0};
  uint32_t texture_change_mask_ = 0xFFFFFFFFu;
  uint32_t shader_selector_word_ = 0;
  float plane_value_sent_ = -1.0f;
  float water_plane_[4] = {0, 0, 0, 0};
  CShader* built_in_shaders_[3] = {};
  CShader* shadow_shaders_[4] = {};
  const StateBlock* shadow_blocks_[3] = {};
  CVertexBufferResource* bound_blocks_[16] = {};
  uint32_t bound_count_ = 0;
  uint32_t frame_fence_ = 0;
  CVertexHeap vertex_heap_;
  CIndexHeap index_heap_;
  uint32_t refused_appends_ = 0;
  bool aspect_read_ = false;
  float aspect_ratio_ = 1.3333334f;
  std::deque<TextureSet> permanent_sets_;
  std::deque<TextureSet> level_sets_;
  uint32_t converted_materials_ = 0;
  CRenderSurface* saved_target_ = nullptr;
  CRenderSurface* saved_depth_ = nullptr;
  CRenderSurface* effect_target_ = nullptr;
  CRenderSurface* effect_depth_target_ = nullptr;
  bool effect_target_tried_ = false;
  bool effect_depth_tried_ = false;
  // Drops the references of every set of the permanent table and empties it.
  void ReleasePermanentTextureSets();
  void ReleaseEffectTargets();
  static void ReleaseSetTextures(TextureSet& set);

 private:
  // The renderer that was g_Renderer when this one was made; it is put back
  // when this one goes while it is still current.
  CRenderer* previous_renderer_ = nullptr;
};

// The console device's renderer.
class CConsoleRenderer final : public CRenderer {
 public:
  // Video-mode flags: antialiasing wanted; a change of mode pending (applied
  // at the next BeginFrame).
  static constexpr uint32_t kVideoAntialias = 0x1;
  static constexpr uint32_t kVideoChangePending = 0x2;

  CConsoleRenderer() = default;
  // Shuts the device part down.
  ~CConsoleRenderer() override;

  using CRenderer::SetProjectionMatrix;
  using CRenderer::SetViewMatrix;

  void UnbindTextures() override;
  void BeginFrame() override;
  void EndFrame() override;
  void QueueObject(VornObject* node, uint32_t unused) override;
  VornCamera* CreateCamera(float fieldOfView, float nearDistance, float farDistance, float zoom) override;
  void RegisterTexture(uint32_t nameHash, CTexture* texture) override;
  CTexture* LookupTexture(uint32_t nameHash) override;
  CTexture* FindTexture(uint32_t nameHash) override;
  CTexture* FindTextureVariant(uint32_t nameHash, uint32_t variant) override;
  void ReleaseRegisteredTextures() override { registry_.Clear(); }
  void UnregisterTexture(uint32_t nameHash, const CTexture* texture) override;
  uint8_t* CreateMemoryTexture(uint32_t nameHash, uint32_t size) override;
  bool FindTextureMemory(uint32_t nameHash, uint8_t** pixels, uint32_t* size) override;
  uint32_t RegisteredTextureCount() const { return registry_.Count(); }
  void SetProjectionMatrix(const Matrix44& projection) override;
  void SetViewMatrix(const Matrix44& view) override;
  void SetRenderFlags(uint32_t flags) override;
  void ResetFrameHeap() override;
  void SetRenderTarget(CRenderSurface* target, CRenderSurface* depth) override;
  void Flush() override;
  void ClearDepthStencil() override;
  void ClearColor(uint32_t argb) override;
  void ReleaseLevel() override;

  // Creates the device and its render targets, fills the shader tables and
  // makes the pre-created shaders; `config` points at the words {camera, 1,
  // lock interval} (start-up passes {0, 1, 0}).
  void CreateRenderTargets(const uint32_t* config);
  bool RenderTargetsCreated() const { return targets_created_; }
  // Creates the graphics device with the presentation parameters: 640 x 480,
  // 32-bit ARGB, 24-bit depth with stencil, multisampling when antialiasing
  // is wanted, progressive and widescreen from the console's video flags,
  // presented every second vertical blank unless `lock_interval` asks for at
  // once; takes a reference on each of the device's frame buffers.
  void CreateDevice(uint32_t lock_interval);
  // The device viewport over the whole screen, depth 0 to 1.
  void SetFullViewport();
  // Resets the device with the pending video mode: the frame buffers' old
  // references are dropped and new ones taken.
  void ApplyVideoMode();
  void ApplyDisplaySetting() override;
  // Releases the surfaces and frame buffers and forgets the device.
  void ShutdownDevice();

  // The one-slot render-target save: Push overwrites it, Pop restores it
  // through SetRenderTarget and empties it.
  void PushRenderTarget();
  void PopRenderTarget();
  // The generated textures: every texel of the normaliser cube holds its
  // direction, every texel of the attenuation volume the falloff and
  // direction from its centre; the blur texture is cleared to transparent
  // black. Start-up runs all three, and the movie player again after a movie.
  void FillNormalizerCube();
  void FillLightAttenuationVolume();
  void ClearBlurTexture();
  void RefillGeneratedTextures();
  CRenderSurface* NormalizerCube() const { return normalizer_cube_; }
  CRenderSurface* LightAttenuationVolume() const { return light_attenuation_volume_; }
  CRenderSurface* BlurTexture() const { return blur_texture_; }
  CRenderSurface* TempTexture() const { return temp_texture_; }
  // The 128-texel work surface ("ZODedor_TempBuffer").
  CRenderSurface* GetSmallTexture() const { return temp_texture_; }
  const TextureSet* BackBufferSet() const { return back_buffer_set_; }
  const TextureSet* BlurTextureSet() const { return blur_set_; }
  const TextureSet* NormalizerSet() const { return normalizer_set_; }
  CMaterial* CopyMaterial() const { return copy_material_; }
  CMaterial* CopyMaterialT0() const { return copy_material_t0_; }
  const StateBlock* CopyBlock(int i) const { return i >= 0 && i < 2 ? copy_blocks_[i] : nullptr; }
  uint32_t CopiesDrawn() const { return copies_drawn_; }
  CRenderSurface* GetBackBuffer() const override { return back_buffer_; }
  CRenderSurface* GetBlurTexture() const override { return blur_texture_; }
  void CopySurface(CRenderSurface* source, CRenderSurface* target, float alpha, uint8_t altState) override;
  void DrawSurfaceRect(CRenderSurface* source, CRenderSurface* target, float x, float y, float width, float height,
                       float alpha, uint8_t altState) override;
  void DrawSurfaceRegion(CRenderSurface* source, CRenderSurface* target, float left, float top, float right,
                         float bottom, float x, float y, float width, float height, float alpha,
                         uint8_t altState) override;
  void FillRect(CRenderSurface* target, uint32_t colour, float fx, float fy, float width, float height, float alpha,
                uint8_t altState) override;
  // The two copy materials ("CopyMtl", "CopyMtlT0", custom kind) and their
  // two blocks; made with the render targets, released with the device.
  void CreateCopyMaterials();
  void ReleaseCopyMaterials();
  // The named target creators: square render targets from the pool.
  CRenderSurface* CreateNamedTarget(const char* name, int32_t edge);
  // The screen constants (load slots 188 to 190) for the current target.
  void UpdateScreenConstants() override;

  uint32_t VideoModeFlags() const { return video_flags_; }
  void SetVideoModeFlags(uint32_t flags) { video_flags_ = flags; }
  const platform::PresentParams& PresentParams() const { return present_params_; }
  CTextureRegistry& TextureRegistry() { return registry_; }
  CRenderSurface* BackBuffer() const { return back_buffer_; }
  CRenderSurface* FrontBuffer() const { return front_buffer_; }
  CRenderSurface* DepthBuffer() const { return depth_buffer_; }
  CRenderSurface* CurrentTarget() const { return current_target_; }
  CRenderSurface* CurrentDepth() const { return current_depth_; }
  platform::ResourceHandle FrameSurface(int i) const {
    return i >= 0 && i < 3 ? frame_surfaces_[i] : platform::ResourceHandle{};
  }
  float PixelOffset() const { return pixel_offset_; }

 private:
  // Takes a reference on the device's back, front and depth buffers (the
  // depth buffer only when the device has one), dropping those held.
  void TakeFrameSurfaces();
  void ReleaseFrameSurfaces();
  // Resets the device with the presentation record and takes its frame
  // surfaces afresh (a change of video mode or of presentation interval).
  void ResetDevice();
  // Wraps the frame buffers as the back, front and depth surfaces and makes
  // the back buffer and depth buffer current.
  void WrapFrameSurfaces();

  platform::IGraphicsDevice* device_ = nullptr;
  platform::PresentParams present_params_;
  uint32_t video_flags_ = 0;
  bool targets_created_ = false;
  float pixel_offset_ = 0.53125f;
  platform::ResourceHandle frame_surfaces_[3];
  CRenderSurface* back_buffer_ = nullptr;
  CRenderSurface* front_buffer_ = nullptr;
  CRenderSurface* depth_buffer_ = nullptr;
  CRenderSurface* current_target_ = nullptr;
  CRenderSurface* current_depth_ = nullptr;
  CTextureRegistry registry_;
  CRenderSurface* normalizer_cube_ = nullptr;
  CRenderSurface* light_attenuation_volume_ = nullptr;
  CRenderSurface* blur_texture_ = nullptr;
  CRenderSurface* temp_texture_ = nullptr;
  const TextureSet* back_buffer_set_ = nullptr;
  const TextureSet* blur_set_ = nullptr;
  const TextureSet* normalizer_set_ = nullptr;
  CMaterial* copy_material_ = nullptr;
  CMaterial* copy_material_t0_ = nullptr;
  const StateBlock* copy_blocks_[2] = {};
  uint32_t copies_drawn_ = 0;
  void DrawQuadInto(CRenderSurface* source, CRenderSurface* target, const float rect[4], const float texels[4],
                    uint32_t fillColour, float alpha, bool altState, bool fill);
  void TargetSize(const CRenderSurface* target, float* w, float* h) const;
  // Per-frame draw statistics, cleared by each Flush.
  uint32_t frame_statistics_[11] = {};
};

// The global renderer: set by each renderer's construction; the one start-up
// makes lives to the end of the program.
extern CRenderer* g_Renderer;
inline CRenderer* GetRenderer() { return g_Renderer; }
// Installs `renderer` (not owned) and returns the previous one.
CRenderer* SetRenderer(CRenderer* renderer);

// The frame surface through the renderer when one exists, else straight from
// the graphics device (start-up, the fatal and disk-error screens).
platform::LockedSurface LockDisplaySurface(uint32_t flags);
void UnlockDisplaySurface();
// Shows the back buffer through the renderer when one exists.
void PresentDisplay();

// Builds the gamma ramp from the gamma state's levels and hands it to the
// device when it differs from the device's; clears the dirty flag.
void ApplyGammaRamp();
// Entry i of the ramp of those levels: 0 up to `low`, 255 from `high` on,
// between them 255 y + 0.5 with x = (i - low) / (high - low) and
// y = 0.08 (sin(2 pi (x - 0.25)) + 1) + 0.5 x (x + 1).
uint8_t GammaRampValue(int32_t index, int32_t low, int32_t high);

// The program-wide gamma state: the game frame and the front end apply the
// ramp only when both the dirty flag and the gate byte are set. The first
// frame builds the ramp.
struct GammaState {
  uint8_t low = 8;
  uint8_t high = 250;
  uint8_t dirty = 1;
  uint8_t gate = 1;
};
GammaState& GetGammaState();
// Applies the ramp and clears the dirty flag when dirty and gate are both set.
void ApplyGammaRampIfDirty();

// Releases the renderer's six shared debug-drawing objects.
void DebugMaterialsRelease();

