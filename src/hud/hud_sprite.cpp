/*
 * Turns sprites placed in screen fractions into textured quads, and holds small input and sound
 * helpers. A sprite owns one reference to its texture, from construction or Assign until
 * destruction. Draw takes its pixels from Rectangle and its corners' coordinates from TexCoords,
 * then submits four vertices with the shared icon material.
 */
#include "hud/hud_sprite.h"

#include <cmath>

#include "audio/sound_system.h"
#include "core/text/crc_string.h"
#include "hud/hud_draw.h"
#include "render/render_surface.h"
#include "render/renderer.h"

uint32_t HUDOptionFlags = kHUDOptionFlagsDefault;
uint8_t HUDSpriteSqueeze = 0;

HUDSprite::HUDSprite(uint32_t texture_hash) {
  // The texture stays null here, and Rectangle then reports nothing to draw.
  if (texture_hash == CrcStringConst("none")) return;
  if (CRenderer* renderer = GetRenderer()) {
    texture = renderer->LookupTexture(texture_hash);
    if (texture != nullptr) texture->AddRef();
  }
}

HUDSprite::~HUDSprite() {
  if (texture != nullptr) texture->Release();
}

void HUDSprite::Assign(const HUDSprite& other) {
  if (&other == this) return;
  // The new reference is taken before the old one goes, so two sprites sharing a texture cannot
  // drop its last reference in between.
  if (other.texture != nullptr) other.texture->AddRef();
  if (texture != nullptr) texture->Release();
  x = other.x, y = other.y, width = other.width, height = other.height;
  colour = other.colour;
  flags = other.flags;
  u_left = other.u_left, u_right = other.u_right, v_top = other.v_top, v_bottom = other.v_bottom;
  texture = other.texture;
}

bool HUDSprite::Rectangle(float* left, float* top, float* right, float* bottom) const {
  if (texture == nullptr || width < 0.0f || height < 0.0f || x > 1.0f || y > 1.0f) return false;
  float sw = 0.0f, sh = 0.0f;
  HUDScreenSize(&sw, &sh);
  float l = std::floor(sw * x), t = std::floor(sh * y);
  float w = sw * width, h = sh * height;
  // The texture's own size in pixels replaces the fractions, and must do so before centring uses w
  // and h.
  if (flags & kTextureSize) {
    w = static_cast<float>(texture->width);
    h = static_cast<float>(texture->height);
  }
  if (flags & kCentreX) l -= w / 2.0f;
  if (flags & kCentreY) t -= h / 2.0f;
  float r = l + w;
  const float b = t + h;
  // Narrows about the centre, height unchanged: left 100 and width 80 give centre 140, so the
  // edges become 110 and 170.
  if (HUDSpriteSqueeze) {
    const float c = (l + r) / 2.0f;
    l = c - 0.375f * w;
    r = c + 0.375f * w;
  }
  *left = l, *top = t, *right = r, *bottom = b;
  return true;
}

void HUDSprite::TexCoords(float s[4], float t[4]) const {
  const float ss[4] = {u_left, u_right, u_right, u_left};
  const float ts[4] = {v_top, v_top, v_bottom, v_bottom};
  for (int i = 0; i < 4; ++i) s[i] = ss[i], t[i] = ts[i];
  // Corners run clockwise from the top left. Swapping the second and fourth makes u run down the
  // screen and v across it.
  if (flags & kTransposed) {
    s[1] = u_left, t[1] = v_bottom;
    s[3] = u_right, t[3] = v_top;
  }
}

bool HUDSprite::Draw() const {
  float l = 0, t = 0, r = 0, b = 0;
  if (!Rectangle(&l, &t, &r, &b)) return false;
  CRenderer* renderer = GetRenderer();
  CMaterial* material = HUDElementRenderer().icon_materials[0];
  if (renderer == nullptr || material == nullptr) return false;
  const void* textures[1] = {texture};
  const TextureSet* set = renderer->FindTextureSet(textures, 1);
  // The material is shared, so each draw puts its own texture set in every slot.
  for (const TextureSet*& s : material->textureSets) s = set;
  float s[4], tc[4];
  TexCoords(s, tc);
  const float xs[4] = {l, r, r, l}, ys[4] = {t, t, b, b};
  HUDVertex v[4];
  for (int i = 0; i < 4; ++i) v[i] = HUDVertex{xs[i], ys[i], colour, s[i], tc[i]};
  return DrawHUDVertices(material, 4, v);
}

bool StickDeadZone(float* value) {
  // Subtracting the edge first avoids a jump: 0.75 becomes 0.5, -1 stays -1, and exactly 0.5
  // counts as rest.
  if (std::fabs(*value) > 0.5f) {
    *value = (*value - 0.5f * (*value < 0.0f ? -1.0f : 1.0f)) * 2.0f;
    return true;
  }
  *value = 0.0f;
  return false;
}

const HUDSoundCues& HUDCues() {
  static const HUDSoundCues cues{CrcStringConst("Menu::hud_select"), CrcStringConst("Menu::hud_confirm"),
                                 CrcStringConst("Menu::hud_cancel"), CrcStringConst("Menu::hud_deny")};
  return cues;
}

uint32_t PlayHUDSoundCue(uint32_t cue_hash) { return PlaySoundCue(CSoundSystem::Get(), cue_hash); }

float DistanceAttenuation(const AttenuationRange& range, float d) {
  // A range with no far distance attenuates to silence, not to NaN.
  if (!(range.far_distance > 0.0f)) return 0.0f;
  if (d > range.far_distance) return 0.0f;
  if (d < range.near_distance) return 1.0f;
  // Ordinary distances get here only when d, near and far are equal; the result is 0 where the
  // line below would divide by zero.
  if (range.near_distance >= range.far_distance) return 1.0f - d / range.far_distance;
  // With near 10 and far 50, a distance of 20 gives 1 - 10/40 = 0.75.
  return 1.0f - (d - range.near_distance) / (range.far_distance - range.near_distance);
}
