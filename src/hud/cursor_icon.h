#pragma once
// Cursor icons: a HUD texture with the two materials that draw it as a flat,
// screen-facing sprite. Icons are shared through a cache keyed by the
// texture name's hash: one counted object per texture, which leaves the
// cache when its last user releases it. The cache's nodes live on the
// engine heap, so every icon is released before the heap is reset.
#include <cstdint>

#include "render/vorn_unknown.h"

class CMaterial;
class CTexture;
struct TextureSet;

inline constexpr uint32_t kTypeCursorIcon = CrcStringConst("CCursorIcon");

class CCursorIcon : public VornUnknown {
 public:
  // The cached icon of the texture with one more reference, or a new one
  // with a count of 1; null when no icon could be allocated (nothing enters
  // the cache then).
  static CCursorIcon* Get(uint32_t texture_hash);
  // Icons in the cache (the HUD's teardown expects none).
  static int32_t CacheCount();
  // Logs every cached icon with its reference count (the teardown's leak
  // report); answers the count.
  static int32_t LogCached(const char* when);

  bool IsType(uint32_t type_hash) const override {
    return type_hash == kTypeCursorIcon || VornUnknown::IsType(type_hash);
  }
  uint32_t GetType() const override { return kTypeCursorIcon; }

  uint32_t TextureHash() const { return texture_hash_; }
  // The material callers draw with, and the same texture under the second
  // shader pair (null when the texture was not found).
  CMaterial* Material() const { return material_; }
  CMaterial* SecondMaterial() const { return second_material_; }
  // The texture's size in texels; 0 x 0 when the renderer has no such
  // texture.
  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  // The texture's set both materials bind (null when it was not found).
  const TextureSet* Textures() const { return textures_; }
  // The hash the material is named by: the texture name's hash continued
  // with " cursor icon material".
  static uint32_t MaterialNameHash(uint32_t texture_hash);

 protected:
  ~CCursorIcon() override;

 private:
  explicit CCursorIcon(uint32_t texture_hash);
  uint32_t texture_hash_ = 0;
  CMaterial* material_ = nullptr;
  CMaterial* second_material_ = nullptr;
  int32_t width_ = 0;
  int32_t height_ = 0;
  const TextureSet* textures_ = nullptr;
};

// Drops the icon's reference and nulls the holder's pointer.
void ReleaseCursorIcon(CCursorIcon*& icon);

// The renderer's texture of exactly that name with one reference for the
// caller; null without a renderer or when the renderer only has its
// default texture for the name.
CTexture* FindExactHUDTexture(uint32_t texture_hash);
