#pragma once
// The depth fog: a fade-style overlay that turns the depth buffer into fog
// opacity. Its pixel program reads the depth surface as colour and takes
// two bytes of each depth word as the coordinates of a 256 x 256 density
// table; the overlay's colour carries the fog colour and the fade's alpha.
//
// One instance for the run. The density table's memory is the instance's
// own (outside the engine heap), filled at the first draw and kept; the
// material "FogMtl" belongs to the level that first drew the fog: the level
// teardown releases it and the next draw makes it again.
// Presentation only: nothing of the game reads the fog.
#include <cstdint>
#include <vector>

class CMaterial;
class CRenderSurface;
class CShader;

// The density table's texel at (x, y): d = 256 x + y; 0 below 512, else
// 255 x ((d - 512) / 65023)^2.5 + 0.5 with the fraction dropped.
uint8_t FogDensityTexel(uint32_t x, uint32_t y);

class DeviceFogEffect {
 public:
  static constexpr int32_t kTableEdge = 256;
  // The overlay's square at the screen's top-left corner, in pixels.
  static constexpr float kSquare = 300.0f;

  static DeviceFogEffect& Get();

  // The frame's fog while active: the table filled on the first draw, the
  // fade's timed ramp on the alpha, then the overlay.
  void Draw(float frame_seconds);
  // The alpha moves from where it stands to `to_alpha` (0..255) over
  // `duration` seconds.
  void FadeTo(float to_alpha, float duration);
  void FadeOut(float duration) { FadeTo(0.0f, duration); }
  void FadeIn(float duration) { FadeTo(255.0f, duration); }
  // The level's material and the surface over the table go (made again by
  // the next draw); the table itself is kept for the run.
  void Release();

  // The table as it stands (kTableEdge rows of kTableEdge bytes, row-major
  // by y), for tests; empty until the first draw.
  const std::vector<uint8_t>& Table() const { return table_; }
  CMaterial* Material() const { return material_; }
  uint32_t Colour() const {
    return uint32_t{alpha} << 24 | uint32_t{red} << 16 | uint32_t{green} << 8 | blue;
  }

  float elapsed = 0.0f;
  float start = 0.0f;
  float duration = 0.0f;
  float from = 0.0f;
  float to = 0.0f;
  uint8_t active = 0;
  uint8_t table_dirty = 1;
  uint8_t blue = 0x80;
  uint8_t green = 0x80;
  uint8_t red = 0x80;
  uint8_t alpha = 0xFF;

  // Overlays drawn since the program started (the console and tests).
  uint32_t draws = 0;

 private:
  DeviceFogEffect();
  void FillTable();
  bool MakeMaterial();

  CShader* shader_ = nullptr;
  CMaterial* material_ = nullptr;
  CRenderSurface* table_surface_ = nullptr;
  std::vector<uint8_t> table_;
  std::vector<uint8_t> surface_memory_;
};
