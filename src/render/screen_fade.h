#pragma once
// The full-screen fade (a coloured overlay whose opacity moves to a target
// over time), the screen-effect parameter object and the cinematic blend
// level.
#include <cstdint>

#include "platform/graphics/graphics_device.h"

class CMaterial;
class CShader;

// One step of the timed opacity ramp of the fade and the depth fog: the
// elapsed time advances by dt and the alpha (0..255) goes from `from` at
// `start` to `to` at start + duration; at the end `active` stays set only
// for a visible target.
uint8_t StepOpacityRamp(float dt, float start, float duration, float from, float to, float* elapsed,
                        uint8_t* active);

class CScreenFade {
 public:
  // The fade, built on first use (its shader made then).
  static CScreenFade& Get();
  // The per-frame update and draw: the alpha moves from fromAlpha to toAlpha
  // over the duration; a fade toward a visible alpha keeps drawing at its
  // end; one toward 0 stops after the frame that reaches 0.
  void Draw(float frameSeconds);
  void Update(float frameSeconds) { Draw(frameSeconds); }
  void FadeTo(float toAlpha, float duration);
  // A duration of exactly 0 stops the fade; otherwise a running fade
  // restarts toward 0.
  void FadeOut(float duration);
  // Toward the colour's alpha in its red, green and blue (ARGB).
  void FadeToColour(float duration, uint32_t colour);
  // At each level start: the overlay's material "MovieMtl" over the blur
  // texture, and the fade reset (inactive, colour 0xB49650, alpha 0).
  void CreateMovieMaterial();
  // At the level teardown: the material goes.
  void ReleaseMaterial();

  CMaterial* material = nullptr;
  CShader* shader = nullptr;
  float elapsed = 0.0f;
  float start = 0.0f;
  float duration = 0.0f;
  float fromAlpha = 0.0f;
  float toAlpha = 0.0f;
  uint8_t active = 0;
  uint8_t blue = 0;
  uint8_t green = 0;
  uint8_t red = 0;
  uint8_t alpha = 0;

  uint32_t Colour() const {
    return uint32_t{alpha} << 24 | uint32_t{red} << 16 | uint32_t{green} << 8 | blue;
  }
  // Draws since the fade was built (what tests count).
  uint32_t DrawCount() const { return draws_; }

 private:
  CScreenFade();
  ~CScreenFade();
  uint32_t draws_ = 0;
};

// Parameters of the screen effects; nothing in the renderer reads them.
class CEffectParams {
 public:
  static CEffectParams& Get();
  // The level start's values.
  void ResetForLevel();
  // Clears the enable byte and stores f.
  void Disable(float value);
  // Stores f, sets the enable byte and the level to 1.0.
  void Enable(float value);

  uint32_t word = 0;
  uint8_t enable = 0;
  float level = 0.0f;
  float a = 0.0f;
  float b = 1.0f;
  float c = 0.0f;
  float d = 1.0f;
  float e = 2.0f;
  float f = 0.1f;

 private:
  CEffectParams() = default;
};

// The gamma effect's saved ramp: the display's ramp as it was when the level
// started (the effects' level start copies it), so an effect that changes
// the display's ramp has the level's own to go back to.
class CGammaEffect {
 public:
  static CGammaEffect& Get();
  // Copies the graphics device's current ramp into the saved one.
  void SaveDisplayRamp();

  platform::GammaRamp saved_ramp = platform::GammaRamp::Identity();
  uint32_t saves = 0;

 private:
  CGammaEffect() = default;
};

// The cinematics' blend level: a value moving to 1.0 or 0.5. Its draw step
// is not built: nothing assigns its material or its render target.
class CBlendLevel {
 public:
  static CBlendLevel& Get();
  void StartFull(float duration);
  void StartHalf(float duration);

  uint8_t mode = 0;
  float elapsed = 0.0f;
  float duration = 0.1f;
  float fromValue = 1.0f;
  float toValue = 1.0f;
  float value = 1.0f;

 private:
  CBlendLevel() = default;
};
