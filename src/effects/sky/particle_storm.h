#pragma once
// The particle storm: a full-screen sand or dust haze drawn over the scene,
// thicker with each pixel's distance, shaped by a 64 x 64 x 64 noise volume
// ("Noisemap") that scrolls with the wind and the camera, coloured by a
// vertical blend of two colours. Its settings are the sky file's
// "ParticleStormInfo" block. The game frame updates and draws it; it changes
// no game state (its noise comes from the particle generator).
#include <cstdint>
#include <string>
#include <vector>

#include "effects/environment_effect.h"

class CMaterial;
class CPTree;
class CPTreeScope;
class CRandom;
class CRenderer;
class CRenderSurface;
class CShader;

inline constexpr uint32_t kStormNoiseEdge = 64;
inline constexpr uint32_t kStormNoiseBytes = kStormNoiseEdge * kStormNoiseEdge * kStormNoiseEdge;
// Lattice values and four per puff.
inline constexpr uint32_t kStormNoisePuffs = 50;
inline constexpr uint32_t kStormNoiseDraws = kStormNoiseBytes + 4 * kStormNoisePuffs;

// The noise volume's bytes (x + 64 y + 4096 z), drawn from `random`:
// 262,344 draws. With `before_blur` the bytes are also given as they are
// before the four blur passes.
void BuildStormNoise(CRandom& random, std::vector<uint8_t>* out, std::vector<uint8_t>* before_blur = nullptr);

// One animation step: the timer advances by dt; with a period of at least
// 0.0001 it wraps once past the period and the value swings about `lower`
// by half the bounds' span; a shorter period leaves `value` as it was.
void AnimateStormValue(float* timer, float period, float lower, float upper, float dt, float* value);

// The screen quad's top and bottom alphas for the view axis height, raised
// to the vertical shift.
void StormGradientAlphas(float axis_y, uint8_t vertical_shift, uint8_t* top, uint8_t* bottom);

// The heading of a view axis (radians, [0, 2 pi)) and its quadrant 0..4.
float StormHeading(float ax, float az, int32_t* quadrant);
// The change of heading from `last` to `heading`: across the 0 / 2 pi seam
// (|delta| >= pi) it is the small turn acos(c) with the sign of the turn.
float StormHeadingDelta(float heading, float last, float c);
// A scroll value past 64 comes back by 64, once.
float WrapStormScroll(float value);

class CParticleStorm : public CEnvironmentEffect {
 public:
  static CParticleStorm& Get();

  // Stores the frame time, then the density and the depth animations; true.
  bool Update(float dt) override;
  // The storm layer over the screen, when enabled.
  void Draw(const VornCamera* camera) override;
  // One key of the "ParticleStormInfo" block.
  void ReadSetting(CPTree& tree, CPTreeScope* entry);
  // The block's canonical text.
  std::string WriteSettings() const;
  // Enabling builds or finds the noise volume (once a run) and turns off the
  // renderer's stored depth-write and cull values, keeping them; disabling
  // gives them back.
  void SetEnabled(bool on);
  void SetVelocity(float x, float y, float z);
  bool Enabled() const { return enabled != 0; }
  // The block's settings back to their first values, disabled (the data
  // tool, reading one level's file after another); the noise, the camera
  // history, the timers and the scroll values stay.
  void RestoreDefaults();
  // The storm's material and noise volume, made against the renderer of the
  // moment (at start-up, or at the first enable or draw after another
  // renderer took over); false without a renderer or when they cannot be
  // made. The noise bytes stay for the run and fill each new volume.
  bool MakeRendererParts();
  // Gives the material and volume back (those of a renderer that is gone are
  // only forgotten); the next enable or draw makes them again.
  void ReleaseRendererParts();
  // The state's teardown, before the engine heap is reset: parts made while
  // a level ran live in that heap and go now; those made at start-up stay.
  void ReleaseLevelParts();
  // A volume made for the current renderer exists.
  bool HasNoiseVolume() const;
  const CRenderSurface* NoiseVolume() const { return volume_; }

  // Fields, in the order of the settings table.
  float frame_time = 0.0f;
  uint8_t enabled = 0;
  uint8_t noise_ready = 0;
  float last_camera[3] = {0, 0, 0};
  float last_axis[3] = {0, 0, 0};
  float last_heading = 0.0f;
  int32_t heading_quadrant = 0;
  float travel[3] = {0, 0, 0};
  float wind_direction[3] = {0, 0, 0};
  float velocity[3] = {0.45f, -0.15f, 0.09f};
  float depth_scale[4] = {0.0f, 0.6f, 0.8f, 1.0f};
  float depth_bounds[2] = {0.1f, 0.65f};
  float depth_shift = 0.12f;
  float depth_anim_period = 20.0f;
  float current_depth_shift = 0.0f;
  float current_density = 0.0f;
  float density_bounds[2] = {0.2f, 0.4f};
  float density_scale = 0.25f;
  float density_anim_period = 16.0f;
  float color0[4] = {0.5382353f, 0.3235294f, 0.1117647f, 1.0f};
  float color1[4] = {0.0f, 0.0f, 0.1960784f, 1.0f};
  uint8_t vertical_shift = 48;
  uint8_t anim_depth = 0;
  uint8_t anim_density = 0;
  // The animation timers and the scroll values (heading, wind x, y, z):
  // kept from level to level.
  float density_timer = 0.0f;
  float depth_timer = 0.0f;
  float heading_scroll = 0.0f;
  float wind_scroll[3] = {0, 0, 0};
  // The noise volume's bytes as built (run-long, outside the engine heap).
  std::vector<uint8_t> noise;
  uint32_t noise_builds = 0;
  // Keys of "ParticleStormInfo" blocks read so far in the run.
  uint32_t keys_read = 0;
  uint32_t draws = 0;
  // What the last draw wrote: alphas and the noise coordinates of vertex 0.
  uint8_t last_alphas[2] = {0, 0};
  float last_noise_coordinates[3] = {0, 0, 0};

 private:
  CParticleStorm();
  bool BuildOrFindNoise();
  void FillVolume();
  void DrawQuad(const float axis[3]);

  CShader* shader_ = nullptr;
  CMaterial* material_ = nullptr;
  CRenderSurface* volume_ = nullptr;  // made at start-up, filled at the first enable
  std::vector<uint8_t> volume_memory_;
  // The renderer the material and volume were made against, its serial, and
  // whether they were made at start-up (outside the engine heap).
  const CRenderer* parts_renderer_ = nullptr;
  uint32_t parts_serial_ = 0;
  bool parts_resident_ = false;
  // The renderer's stored depth-write and cull values while the storm holds
  // them at 0.
  bool holds_defaults_ = false;
  uint32_t kept_depth_write_ = 0;
  uint32_t kept_cull_ = 0;
};
