#pragma once
// The panel renderer: HUD panels drawn as textured quads under their own
// transforms, in three rings, before the element pass (the icons and texts
// of the drawn-element rings then show over them).
#include <cstdint>
#include <vector>

#include "core/math/math_types.h"
#include "hud/hud_primitive_slot.h"

class CTexture;

// A panel the HUD panel code hands to the renderer: its transform, its
// panel value (the material's colour while it draws) and two draw passes,
// each a draw flag and the colour of all four corners.
struct CHUDPanel {
  Matrix44 transform{};
  uint32_t value = 0xFFFFFFFFu;
  struct Pass {
    uint8_t draw = 0;
    uint32_t vertex_value = 0xFFFFFFFFu;
  };
  Pass passes[2];
};

class CHUDPanelRenderer {
 public:
  static constexpr int kRings = 3;
  static constexpr int kTextures = 3;  // A, B and C

  static CHUDPanelRenderer& Get();

  // The shared quad (HUD initialisation; the material is the HUD's panel
  // material) and its release (HUD teardown: the quad, the panels, the
  // textures' references).
  void Create();
  void Release();
  // The three textures the pass binds (each holds a reference; null clears).
  void SetTexture(int which, CTexture* texture);
  CTexture* Texture(int which) const { return which >= 0 && which < kTextures ? textures_[which] : nullptr; }

  // Panels join a ring (0 to 2) and leave it; the caller keeps the panel
  // alive while it is in a ring. A panel is in a ring at most once.
  bool Add(int ring, const CHUDPanel* panel);
  bool Remove(int ring, const CHUDPanel* panel);
  const std::vector<const CHUDPanel*>& Ring(int ring) const { return rings_[ring]; }

  // Nothing draws without the material, the quad and all three textures.
  bool Ready() const;
  // The pass: texture A for rings 1 and 2 with their first pass, texture C
  // for ring 2 with its second pass, texture B for ring 3 with its first.
  void Draw();

  // What the last Draw did (tests and the log).
  uint32_t panels_drawn = 0;
  uint32_t draws = 0;
  // The panel and pass of each quad the last Draw drew, and its texture.
  struct DrawnQuad {
    const CHUDPanel* panel;
    int pass;
    int texture;
  };
  std::vector<DrawnQuad> last_drawn;

 private:
  CHUDPanelRenderer() = default;
  void DrawRing(int ring, int pass, int texture);
  void DrawPanel(const CHUDPanel& panel, int pass, int texture);

  CTexture* textures_[kTextures] = {nullptr, nullptr, nullptr};
  std::vector<const CHUDPanel*> rings_[kRings];
  HUDPrimitiveSlot quad_;
};
