#pragma once
// Small pieces other displays build on: the HUD option word, the screen
// sprite placed in screen fractions, the stick dead zone, the HUD's sound
// cues and the distance attenuation of positional sound.
#include <cstdint>

class CTexture;

// The HUD option word: 0x20A9 from program start, never changed.
inline constexpr uint32_t kHUDOptionFlagsDefault = 0x20A9;
extern uint32_t HUDOptionFlags;
namespace hud_option {
inline constexpr uint32_t kEdgeTurn = 0x8;
inline constexpr uint32_t kCommandCursorStep = 0x20;
inline constexpr uint32_t kHideHUD = 0x200;
inline constexpr uint32_t kHideStatusPanel = 0x4000;
}  // namespace hud_option

// Raised by the compass while it draws: sprites narrow to 0.75 of their width.
extern uint8_t HUDSpriteSqueeze;

class HUDSprite {
 public:
  static constexpr uint32_t kTextureSize = 0x1;
  static constexpr uint32_t kCentreX = 0x2;
  static constexpr uint32_t kCentreY = 0x4;
  static constexpr uint32_t kTransposed = 0x8;

  HUDSprite() = default;
  // Looks the texture up by name, unless the name is "none".
  explicit HUDSprite(uint32_t texture_hash);
  virtual ~HUDSprite();
  HUDSprite(const HUDSprite&) = delete;
  HUDSprite& operator=(const HUDSprite&) = delete;
  virtual void Assign(const HUDSprite& other);

  // The pixel rectangle the sprite draws (false when it draws nothing) and
  // its four corners' texture coordinates.
  bool Rectangle(float* left, float* top, float* right, float* bottom) const;
  void TexCoords(float s[4], float t[4]) const;
  // Draws the sprite with the HUD's icon material.
  bool Draw() const;

  float x = 0.0f, y = 0.0f;
  float width = 0.1f, height = 0.1f;
  uint32_t colour = 0xFFFFFFFFu;
  uint32_t flags = 0;
  float u_left = 0.0f, u_right = 1.0f, v_top = 0.0f, v_bottom = 1.0f;
  CTexture* texture = nullptr;
};

// |v| > 0.5: v rescaled from the dead zone's edge to 1 and true; otherwise
// v becomes 0 and false.
bool StickDeadZone(float* value);

// The HUD's cues, hashed once.
struct HUDSoundCues {
  uint32_t select, confirm, cancel, deny;
};
const HUDSoundCues& HUDCues();
// Plays a cue on the HUD's sound source; the sound's handle, 0 when none.
uint32_t PlayHUDSoundCue(uint32_t cue_hash);

struct AttenuationRange {
  float near_distance;
  float far_distance;
};
// 1 inside near, 0 beyond far, linear between; a far distance of 0 or less
// gives 0.
float DistanceAttenuation(const AttenuationRange& range, float distance);
