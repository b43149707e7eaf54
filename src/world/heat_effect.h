#pragma once
// The heat shimmer: the distant scene just above the ground wobbles as air
// does over hot ground. Each drawn frame a scrolling pattern ("heatpattern2")
// is drawn into a 256 x 64 target, and a band of the screen between the
// projections of four heights at a distance in front of the camera is drawn
// again from the frame's blur copy, its reads moved by that pattern (most on
// the inner rows, none on the band's edges). The level's sky file switches
// it on and sets it ("HeatShimmer", "HeatDistort", "HeatSpeed",
// "HeatUVScale", "HeatDist", "HeatHeights").
//
// One instance for the run; its two shaders are made with it. Its
// materials and target are made at the first draw of a level with the
// shimmer on and go at the level teardown. Presentation only.
#include <cstdint>

#include "core/math/math_types.h"

class CMaterial;
class CRenderSurface;
class CRenderer;
class CShader;
class CTexture;
struct SkySettings;

// The band's four rows as fractions of the screen height, top to bottom
// r3, r2, r1, r0 (the projections of heights h3 to h0 at the point `HeatDist`
// in front of the camera, flat), clamped to [0, 1]. `drawable` is false when
// a height lies behind the camera or the band has no height (r0 = r3 within
// an epsilon): the screen pass is skipped then.
struct HeatBand {
  float r0 = 0.0f, r1 = 0.0f, r2 = 0.0f, r3 = 0.0f;
  bool drawable = false;
};
HeatBand ComputeHeatBand(const CRenderer& renderer, const Matrix44& camera_world, const SkySettings& settings);

class DeviceHeatEffect {
 public:
  static constexpr int32_t kTargetWidth = 256;
  static constexpr int32_t kTargetHeight = 64;
  // The band's depth: just in front of the far end of the 24-bit range.
  static constexpr float kBandDepth = 16711680.0f;
  // How far the pattern slides per turn of the camera, in pattern widths
  // per screen width.
  static constexpr float kTurnSlide = 14.137167f;

  static DeviceHeatEffect& Get();
  // The materials and the target (the first draw of a level).
  void Init();
  // The frame's shimmer, after the particles; nothing unless the level's sky
  // has "HeatShimmer" set.
  void Draw(float step_seconds);
  void Update(float step_seconds) { Draw(step_seconds); }
  // The level teardown: materials and target go; the next draw remakes them.
  void Release();

  HeatBand band;
  float distortion = 0.0f;
  float phase = 0.0f;
  uint8_t initialised = 0;

  // What the draws did (the console and tests): pattern and screen passes
  // since the program started, and the last pattern pass's v coordinates at
  // the band's top and bottom.
  uint32_t pattern_passes = 0;
  uint32_t screen_passes = 0;
  float last_pattern_v[2] = {0.0f, 0.0f};
  CMaterial* PatternMaterial() const { return materials_[0]; }
  CMaterial* ScreenMaterial() const { return materials_[1]; }
  CRenderSurface* Target() const { return target_; }

 private:
  DeviceHeatEffect();
  void DrawPattern(CRenderer& renderer, const Matrix44& camera, const SkySettings& settings);
  void DrawBand(CRenderer& renderer);

  CShader* shaders_[2] = {};
  CMaterial* materials_[2] = {};
  CRenderSurface* target_ = nullptr;
  CTexture* pattern_ = nullptr;
};
