#pragma once
// The renderer: one global instance over the graphics device. What exists so
// far is what start-up and the frame loop need: render targets, the main
// camera, frame clears, presentation and the lockable frame surface.
#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <vector>

#include "platform/graphics/graphics_device.h"
#include "render/render_primitive.h"
#include "render/vorn_camera.h"

class CShader;

class CRenderer {
 public:
  virtual ~CRenderer();

  // Creates the device and its render targets, fills the shader tables and
  // makes the pre-created shaders; `config` points at the words {camera, 1,
  // lock interval} (start-up passes {0, 1, 0}).
  virtual void CreateRenderTargets(const uint32_t* config);
  // Creates the graphics device with the presentation parameters: 640 x 480,
  // 32-bit ARGB, 24-bit depth with stencil, progressive and widescreen from
  // the console's video flags, presented every second vertical blank unless
  // `lock_interval` asks for at once.
  void CreateDevice(uint32_t lock_interval);
  // The device viewport over the whole screen, depth 0 to 1.
  void SetFullViewport();

  // The ambient colour (red, green, blue, alpha); every new shader takes it
  // into its pixel constant 0.
  static constexpr float kDefaultAmbientColour[4] = {0.2f, 0.2f, 0.2f, 1.0f};
  const float* AmbientColour() const { return ambient_colour_; }
  // Stores the colour and loads it, packed, into pixel constant 0 of every
  // shader.
  void SetAmbientColour(const float colour[4]);
  // Stores the sun's colour and direction and loads them into pixel
  // constants 2 (the colour) and 3 (the direction as 0x00XXYYZZ, each byte
  // 127.5 - 127.5 x the component) of every shader.
  void SetSunLight(const float colour[4], const float direction[3]);
  const float* SunColour() const { return sun_colour_; }
  const float* SunDirection() const { return sun_direction_; }
  // Shaders looked up when the render targets are made: the passes' four of
  // type 4 (0x40000004, 0x40000000, 0x40000007, 0x40000003) and three more
  // (0x04004000, 0x04004004, 0x00002004).
  CShader* PassShader(int i) const { return i >= 0 && i < 4 ? pass_shaders_[i] : nullptr; }
  CShader* SetUpShader(int i) const { return i >= 0 && i < 3 ? set_up_shaders_[i] : nullptr; }
  // Creates a camera; the caller keeps it (start-up keeps it as the main camera).
  VornCamera* CreateCamera(float near_plane, float far_plane, float field_of_view, float aspect);
  void SetMainCamera(VornCamera* camera) { main_camera_ = camera; }
  VornCamera* MainCamera() const { return main_camera_; }

  static constexpr int kStateCount = 256;
  // Render state 54: colour write enable.
  static constexpr uint32_t kStateColorWriteEnable = 54;
  // Presentation every second vertical blank, at once when late.
  static constexpr uint32_t kDisplayIntervalTwoImmediate = 0x80000002u;

  void BeginFrame();
  void EndFrame();
  void ClearDepthStencil();
  void ClearColor(uint32_t argb);
  // Shows the finished frame and starts the next pass.
  void Flush();
  void PresentFrame() { Flush(); }
  // Throws the finished frame away (it is not shown) and resets the frame's
  // transient memory.
  void ResetFrameHeap();
  void DropFrame() { ResetFrameHeap(); }
  // Hands the pending device work to the device.
  void KickDevice();

  // Render states. A locked state keeps its locked value: SetStateValue
  // leaves it alone until UnlockState.
  void SetStateValue(uint32_t state, uint32_t value);
  void LockState(uint32_t state, uint32_t value);
  void UnlockState(uint32_t state);
  uint32_t StateValue(uint32_t state) const { return state < kStateCount ? states_[state] : 0; }
  bool StateLocked(uint32_t state) const { return state < kStateCount && locked_[state]; }

  // Surfaces the frame copies between.
  enum class Surface : uint32_t { kBackBuffer = 0, kBlurTexture = 1, kSceneTarget = 2 };
  Surface GetBackBuffer() const { return Surface::kBackBuffer; }
  Surface GetBlurTexture() const { return Surface::kBlurTexture; }
  // Copies `source` into `target` at `alpha` opacity.
  void CopySurface(Surface source, Surface target, float alpha, uint32_t alt_state);

  // View and projection matrices (row-vector form, translation in row 3).
  using Matrix = std::array<float, 16>;
  static Matrix Identity();
  const Matrix& ViewMatrix() const { return view_; }
  const Matrix& ProjectionMatrix() const { return projection_; }
  void SetViewMatrix(const Matrix& m) { view_ = m; }
  void SetProjectionMatrix(const Matrix& m) { projection_ = m; }

  // The display setting (presentation interval) and its application.
  uint32_t DisplaySetting() const { return display_setting_; }
  void SetDisplaySetting(uint32_t value) { display_setting_ = value; }
  void ApplyDisplaySetting();
  bool InMovieMode() const { return movie_mode_; }
  void SetMovieMode(bool on) { movie_mode_ = on; }

  // Level start: the renderer's per-level state is set up afresh.
  void StartLevel();
  // Name hash of the texture used when a look-up by name fails.
  void SetFallbackTexture(uint32_t name_hash) { fallback_texture_ = name_hash; }
  uint32_t FallbackTexture() const { return fallback_texture_; }

  // The texture registry: textures by name hash. A texture is whatever
  // record its owner keeps (the level package's texture headers); the
  // registry only refers to it.
  // Enters the texture unless the hash is present already (the first stays).
  void RegisterTexture(uint32_t name_hash, const void* texture);
  // Removes the entry when it holds this texture (the owner releases it).
  void UnregisterTexture(uint32_t name_hash, const void* texture);
  // The registered texture, or null.
  const void* LookupTexture(uint32_t name_hash) const;
  // The registered texture, else the fallback texture's, else null.
  const void* FindTexture(uint32_t name_hash) const;
  size_t RegisteredTextureCount() const { return textures_.size(); }
  // A set of up to four textures, interned: the same textures give the same
  // set until ReleaseLevelTextureSets.
  static constexpr int kTextureSetSize = 4;
  struct TextureSet {
    const void* textures[kTextureSetSize] = {};
    int32_t count = 0;
  };
  const TextureSet* FindTextureSet(const void* const* textures, int32_t count);

  // Textures with pixel memory of their own, which the front end's screen
  // layout makes (the previews copy images into them): registered under
  // their name, kept until UnbindTextures.
  uint8_t* CreateMemoryTexture(uint32_t name_hash, uint32_t size);
  // The pixel memory of such a texture; false for any other name.
  bool FindTextureMemory(uint32_t name_hash, uint8_t** pixels, uint32_t* size);
  // Waits until the graphics chip is idle; flushes the processor's caches so
  // that the chip sees what was written into texture memory.
  void BlockUntilIdle();
  void FlushCaches();

  // Materials of a level package (the first and the second record form),
  // converted in place for this device.
  void ConvertMaterial(uint8_t* record);
  void ConvertMaterialToStandard(uint8_t* record);
  uint32_t ConvertedMaterials() const { return converted_materials_; }

  // Releases made between application states and at level exit.
  void ReleaseTextureTable();
  void ReleaseLevelTextureSets();
  void ReleaseNamedSurfaces();
  void ReleaseLevel();
  void UnbindTextures();
  void ReleaseRenderItems();
  void ReleaseLevelStateCaches();

  // The three mode flags that texture-stage binding, render-state code and
  // geometry buffers test; clear until start-up sets them.
  void SetModeFlags(bool on) { mode_flags_ = on ? 7u : 0u; }
  uint32_t ModeFlags() const { return mode_flags_; }

  // Current surface allocation level; the teardown between states restores
  // the level saved at the end of start-up.
  uint32_t SurfaceAllocationLevel() const { return surface_level_; }
  void SetSurfaceAllocationLevel(uint32_t level) { surface_level_ = level; }

  // Locks the frame surface (640 by 480 pixels of 32 bits) for direct drawing.
  platform::LockedSurface LockFrameSurface(uint32_t flags);
  void UnlockFrameSurface();

  // Materials by description (one reference for the caller), the world
  // matrix of the next draws and the draw of a primitive with a material
  // (render_primitive.h).
  CMaterial* CreateMaterial(const MaterialDescription& description);
  void PushMatrixConstants(const Matrix44* matrices, uint32_t count);
  void DrawPrimitive(const CRenderPrimitive& primitive, const CMaterial* material);

  uint32_t BackBufferWidth() const { return platform::kDisplayWidth; }
  uint32_t BackBufferHeight() const { return platform::kDisplayHeight; }
  bool RenderTargetsCreated() const { return targets_created_; }

 protected:
  CRenderer() = default;

 private:
  VornCamera* main_camera_ = nullptr;
  bool targets_created_ = false;
  float ambient_colour_[4] = {0.2f, 0.2f, 0.2f, 1.0f};
  float sun_colour_[4] = {0.6f, 0.5f, 0.2f, 1.0f};
  float sun_direction_[3] = {0.707f, -0.707f, 0.0f};
  CShader* pass_shaders_[4] = {};
  CShader* set_up_shaders_[3] = {};
  bool in_frame_ = false;
  bool movie_mode_ = false;
  uint32_t display_setting_ = 0;
  uint32_t mode_flags_ = 0;
  uint32_t surface_level_ = 0;
  uint32_t fallback_texture_ = 0;
  uint32_t states_[kStateCount] = {};
  bool locked_[kStateCount] = {};
  Matrix view_ = Identity();
  Matrix projection_ = Identity();
  std::map<uint32_t, const void*> textures_;
  std::deque<TextureSet> texture_sets_;
  std::map<uint32_t, std::vector<uint8_t>> memory_textures_;
  uint32_t converted_materials_ = 0;
};

// The console device's renderer.
class CConsoleRenderer final : public CRenderer {
 public:
  CConsoleRenderer() = default;
};

// The global renderer; null until start-up creates it.
CRenderer* GetRenderer();
// Installs `renderer` (not owned) and returns the previous one.
CRenderer* SetRenderer(CRenderer* renderer);

// The frame surface through the renderer when one exists, else straight from
// the graphics device (start-up, the fatal and disk-error screens).
platform::LockedSurface LockDisplaySurface(uint32_t flags);
void UnlockDisplaySurface();
// Shows the back buffer through the renderer when one exists.
void PresentDisplay();

// Sets the display's gamma ramp from the current brightness (linear by default).
void ApplyGammaRamp();

// The program-wide gamma state: the game frame and the front end apply the
// ramp only when both the dirty flag and the gate byte are set.
struct GammaState {
  uint8_t low = 8;
  uint8_t high = 250;
  uint8_t dirty = 0;
  uint8_t gate = 0;
};
GammaState& GetGammaState();
// Applies the ramp and clears the dirty flag when dirty and gate are both set.
void ApplyGammaRampIfDirty();

// Releases the renderer's six shared debug-drawing objects.
void DebugMaterialsRelease();

// The level's light-map set; cleared between states.
extern void* LevelLightMapSet;
