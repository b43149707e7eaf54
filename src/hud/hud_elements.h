#pragma once
// What the HUD draws: the element (a textured, coloured, optionally rotated
// rectangle that may carry a text), the widget (an element with an anchor
// and its own text buffer), the three-layer meter, the 96-entry icon
// palette and the two drawn-element rings. The HUD draw walks a ring layer
// by layer and unlinks every element that is not persistent, so owners
// either keep an element on screen or add it for one frame.
#include <cstdint>

#include "core/math/math_types.h"

struct TextureSet;
class CHUDElement;

// A ring link: the element it belongs to (null for a ring head), previous
// and next. An unlinked link points to itself.
struct HUDRingLink {
  CHUDElement* self = nullptr;
  HUDRingLink* previous = this;
  HUDRingLink* next = this;
  HUDRingLink() = default;
  HUDRingLink(const HUDRingLink&) = delete;
  HUDRingLink& operator=(const HUDRingLink&) = delete;
  bool IsLinked() const { return next != this; }
  void Unlink();
  // Appends this link before `head` (at the ring's end).
  void AppendTo(HUDRingLink& head);
};

namespace hud_element_flag {
inline constexpr uint32_t kRectangle = 0x1;
inline constexpr uint32_t kShown = 0x2;
inline constexpr uint32_t kCulled = 0x4;
inline constexpr uint32_t kHasText = 0x8;
inline constexpr uint32_t kPersistent = 0x10;
inline constexpr uint32_t kSecondMaterial = 0x20;
inline constexpr uint32_t kShadow = 0x40;
inline constexpr uint32_t kShadowShift = 7;   // bits 7-10: the shadow offset
inline constexpr uint32_t kLayerShift = 11;   // bits 11-18: the layer
inline constexpr uint32_t kDefault = kRectangle | kShown | kPersistent | 0x100;
}  // namespace hud_element_flag

namespace hud_align {
inline constexpr uint32_t kCentreX = 0x2;
inline constexpr uint32_t kRight = 0x4;
inline constexpr uint32_t kCentreY = 0x20;
inline constexpr uint32_t kBottom = 0x40;
inline constexpr uint32_t kCentred = 34;
inline constexpr uint32_t kWrapped = 0x1000;
}  // namespace hud_align

class CHUDElement {
 public:
  CHUDElement();
  ~CHUDElement();
  CHUDElement(const CHUDElement&) = delete;
  CHUDElement& operator=(const CHUDElement&) = delete;

  // Unlinks the element and puts every field to its default.
  void Reset();
  // Looks the texture up by name and makes it the icon (resetting first when
  // asked and an icon is already set). False when no texture has that name.
  bool LoadIcon(uint32_t texture_hash, bool reset_first);

  uint32_t Layer() const { return (flags >> hud_element_flag::kLayerShift) & 0xFFu; }
  void SetLayer(uint32_t layer);
  uint32_t ShadowOffset() const { return (flags >> hud_element_flag::kShadowShift) & 0xFu; }
  void SetShadowOffset(uint32_t pixels);
  uint8_t Alpha() const { return static_cast<uint8_t>(colour >> 24); }
  void SetAlphaByte(uint8_t alpha) { colour = (colour & 0x00FFFFFFu) | uint32_t{alpha} << 24; }
  bool InRing() const { return link.IsLinked(); }

  HUDRingLink link;
  float x = 0.0f, y = 0.0f;
  float width = 32.0f, height = 32.0f;
  float s0 = 0.0f, t0 = 0.0f, s1 = 1.0f, t1 = 1.0f;
  float s2 = 0.0f, t2 = 0.0f, s3 = 1.0f, t3 = 1.0f;
  float rotation = 0.0f;
  uint32_t alignment = hud_align::kCentred;
  uint32_t colour = 0xFFFFFFFFu;
  uint32_t flags = hud_element_flag::kDefault;
  const char16_t* text = nullptr;
  uint32_t font = 0;
  // Shared with the renderer's texture-set table; not owned.
  const TextureSet* icon = nullptr;
};

// The two drawn-element rings: ring 0 is drawn by the overlay pass (the
// widgets' ring), ring 1 by the world pass.
HUDRingLink& HUDElementRing(int ring);
// Elements linked into the ring.
uint32_t HUDRingCount(int ring);
// Unlinks every element of both rings.
void ResetHUDRings();

// The widget: an element with an anchor and its own text buffer.
class CHUDWidget {
 public:
  static constexpr int kNarrowTextLimit = 127;
  CHUDWidget();
  ~CHUDWidget();
  CHUDWidget(const CHUDWidget&) = delete;
  CHUDWidget& operator=(const CHUDWidget&) = delete;

  // Writes the persistent bit and links the element at the end of ring 0
  // (true) or leaves it self-linked (false).
  void SetVisible(bool visible);
  // Links the element at the end of the ring for the next draw only.
  void AddToDrawList(int ring = 0);
  // Copies the text into the widget's buffer (which only grows) and sets
  // the font; a null text changes nothing.
  void SetText(const char16_t* text, uint32_t font_hash);
  // Widens at most 127 characters of an 8-bit text.
  void SetTextNarrow(const char* text, uint32_t font_hash);
  // Palette entry `index`; no icon outside 0 to 95.
  void SetIcon(int32_t index);
  bool SetIconByName(uint32_t texture_hash, bool visible);
  // Alpha byte = fraction x 255, clamped.
  void SetAlpha(float fraction);
  int32_t GetTextWidth() const;
  void SetTextureCoordinates(bool rectangle, const float coordinates[8]);
  // The anchor point projected (mode 0) or clamped to the screen (other
  // modes) plus the anchor offset; a point behind the camera culls.
  void Place(const Vector3& point);
  // Frees the text buffer and resets the element.
  void Clear();

  float anchor_x = 0.0f;
  float anchor_y = 0.0f;
  uint8_t anchor_mode = 0;
  char16_t* buffer = nullptr;
  uint32_t capacity = 0;
  CHUDElement element;
};

// A three-layer bar: the first element is the fill, the other two are
// drawn whole.
class CHUDMeter {
 public:
  CHUDMeter();
  ~CHUDMeter();
  CHUDMeter(const CHUDMeter&) = delete;
  CHUDMeter& operator=(const CHUDMeter&) = delete;

  void Reset();
  void Layout();
  void SetFill(float fraction);
  void SetShown(bool shown);
  void SetAlpha(float fraction);
  // Loads the second, third and first layers' textures (0 skips the second
  // or third) and links them into ring 0. False at the first load that fails.
  bool SetIconsByName(uint32_t first, uint32_t second, uint32_t third);
  void Place(const Vector3& point);
  // Links the three elements at the end of the ring (persistent).
  void AddToRing(int ring = 0);

  float anchor_x = 0.0f;
  float anchor_y = 0.0f;
  uint8_t anchor_mode = 0;
  float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
  CHUDElement layers[3];
  uint32_t alignment = hud_align::kCentred;
  uint32_t direction = 3;
  float fill = 1.0f;
};

// The 96 icon textures the HUD refers to by index.
class CHUDPalette {
 public:
  static constexpr int kEntries = 96;
  static CHUDPalette& Get();
  // The texture name of an entry ("" for an empty one, null out of range).
  static const char* EntryName(int32_t index);
  // Clears every entry, then fills each named one whose texture exists; a
  // missing texture is logged by name and its entry stays empty. Returns the
  // entries filled.
  int Load();
  // Releases every entry's texture set and empties the table.
  void Release();
  // Entry `index`; null outside 0 to 95.
  const TextureSet* Entry(int32_t index) const;
  int Filled() const;

  const TextureSet* textureSets[kEntries] = {};

 private:
  CHUDPalette() = default;
};

// The texture set of a texture name (null when no texture has it).
const TextureSet* GetTextureSetByName(uint32_t texture_hash);
