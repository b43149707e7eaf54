/*
 * Builds the items the HUD draws and keeps them in two circular lists for the draw code to walk;
 * nothing is drawn here. An element carries its own link, so joining a ring allocates nothing and
 * takes it out of the ring it was in before. Widgets and meters turn an anchor, text, fill or icon
 * into the fields of the elements they own. Icons are texture sets found by name hash, directly or
 * through the palette, whose entries are empty until it is loaded. Elements only borrow icon and
 * text pointers, so the owner must outlive their use.
 */
#include "hud/hud_elements.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/debug/log.h"
#include "core/memory/mem_alloc.h"
#include "core/text/crc_string.h"
#include "hud/hud_draw.h"
#include "render/font.h"
#include "render/renderer.h"

namespace {

// The negated test also sends NaN to 0, so it never reaches the integer cast. The product is
// truncated: 0.5 gives 127.5 and so 127.
uint8_t AlphaOf(float fraction) {
  if (!(fraction > 0.0f)) return 0;
  if (fraction > 1.0f) return 255;
  return static_cast<uint8_t>(fraction * 255.0f);
}

// The palette's names, by index ("" for an empty entry).
constexpr const char* kPaletteNames[CHUDPalette::kEntries] = {
    "HUD_ICON_ARROW", "HUD_ICON_ARROW_COVER", "", "", "HUD_ENEMYENGAGED", "HUD_ENEMYSUPPRESSED", "", "",
    "HUD_ICON_LAST_VISIBLE", "HUD_ICON_DEAD", "HUD_ICON_DEAD_SKULL", "1_HUD_DPADFRAME", "HUD_DPADBCKGRND",
    "HUD_LINK", "2_HUD_TL", "2_HUD_AR", "2_HUD_R", "2_HUD_G", "2_HUD_A", "2_HUD_B", "2_HUD_C", "2_HUD_D",
    "1_HUD_AMMOFRAME", "1_HUD_AMMOFRAMEBKGR", "", "2_HUD_RADIO", "2_HUD_AIRSTIKE", "2_HUD_C4", "HUD_AButton",
    "HUD_HOLDAButton", "SHL_LEGEND_B", "BUTTON_RADAR_TOGGLE_SPAWN", "SHL_LEGEND_Y", "RIGHTSTICK_LEFT",
    "RIGHTSTICK_RIGHT", "HUD_RADAR_SCREEN", "HUD_GPS_CUBBYHOLE", "HUD_RADAR_ARROW", "RADAR_INFO_BAR",
    "HUD_GPS_FIRETEAM", "HUD_GPS_BUDDYTEAM", "HUD_GPS_SINGLESOLDIER", "HUD_GPS_APC", "HUD_GPS_BMP",
    "HUD_GPS_PERSONNELCARRIER", "UI_SLOT_TANK", "HUD_GPS_BUDDYTEAM", "HUD_GPS_CASEVAC", "HUD_GPS_FIRETEAM",
    "HUD_GPS_OBJECTIVE", "HUD_GPS_PERSONNELCARRIER", "HUD_GPS_SINGLESOLDIER", "HUD_GPS_SMALLARMS", "HUD_GPS_BMP",
    "HUD_GPS_APC", "HUD_GPS_CUBBYHOLE", "HUD_GPS_LABELA", "HUD_GPS_LABELB", "HUD_GPS_LABELC", "HUD_GPS_LABELD",
    "", "HUD_GPS_LARGECIRCLE", "", "1_HUD_RADIALCENTER", "1_HUD_RADIALARROW", "1_HUD_RADIALARROW_ACTIVE",
    "HUD_DPADBCKGRND", "5_HUD_CEFILL", "5_HUD_CEFRAMELEFT", "5_HUD_CEFRAMERIGHT", "5_HUD_CEFRAMETICKS",
    "HUD_BUTTONWHITE", "HUD_BUTTONBLACK", "2_HUD_POSSY", "2_HUD_STAY", "2_HUD_FOLLOW", "2_HUD_MOVE", "HUD_CE_TL",
    "HUD_CE_PEON", "HUD_CE_CORNER", "HUD_CE_PROP", "HUD_CE_WINDOW", "HUD_CE_STAIRS", "HUD_CE_NOGO",
    "HUD_CE_NEVERGO", "HUD_CE_DESPAWN", "HUD_CE_PICKUPSLDR", "HUD_CE_GETC4", "HUD_CE_SETC4", "HUD_CE_HEAL",
    "HUD_CE_AMMO", "HUD_CE_HEALAMMO", "HUD_CE_EMPLWEAPON", "HUD_CE_CAPTURE", "HUD_CE_CAPTURESPAWN",
    "HUD_CE_ACTION"};

}  // namespace

// ---- Ring links ----------------------------------------------------------------------------------

void HUDRingLink::Unlink() {
  // On a link that points to itself these writes change nothing, so unlinking twice is harmless.
  previous->next = next;
  next->previous = previous;
  previous = next = this;
}

void HUDRingLink::AppendTo(HUDRingLink& head) {
  // Leaving first makes this a move: a link already in this ring goes to its end, one in the other
  // ring changes over. It must precede the read of head.previous, which could still be this link.
  Unlink();
  previous = head.previous;
  next = &head;
  // The old tail is reached through head.previous, so this comes before that pointer is
  // overwritten. In an empty ring the tail is the head itself, and head.next becomes this link.
  head.previous->next = this;
  head.previous = this;
}

HUDRingLink& HUDElementRing(int ring) {
  static HUDRingLink rings[2];
  // Every number other than 1 selects ring 0.
  return rings[ring == 1 ? 1 : 0];
}

// Walks the whole ring on each call; the head is not counted.
uint32_t HUDRingCount(int ring) {
  const HUDRingLink& head = HUDElementRing(ring);
  uint32_t n = 0;
  for (const HUDRingLink* l = head.next; l != &head; l = l->next) ++n;
  return n;
}

void ResetHUDRings() {
  for (int ring = 0; ring < 2; ++ring) {
    // Each Unlink moves head.next on to the following link, so the loop ends when the head points
    // to itself. The elements themselves stay alive with their other fields unchanged.
    HUDRingLink& head = HUDElementRing(ring);
    while (head.next != &head) head.next->Unlink();
  }
}

// ---- The element ---------------------------------------------------------------------------------

CHUDElement::CHUDElement() {
  // Lets a ring walk get from the link back to its element. Reset leaves it alone, so it is set
  // once.
  link.self = this;
  Reset();
}

// The link has to leave its ring here, or its neighbours would keep pointing into freed memory.
CHUDElement::~CHUDElement() { Reset(); }

void CHUDElement::Reset() {
  link.Unlink();
  x = y = 0.0f;
  width = height = 32.0f;
  s0 = t0 = 0.0f;
  s1 = t1 = 1.0f;
  s2 = t2 = 0.0f;
  s3 = t3 = 1.0f;
  rotation = 0.0f;
  alignment = hud_align::kCentred;
  colour = 0xFFFFFFFFu;
  // The defaults carry the persistent bit, layer 0 and a shadow offset of 2 (0x100 >> 7).
  flags = hud_element_flag::kDefault;
  // Only the pointer is dropped; freeing the characters is up to whoever owns them.
  text = nullptr;
  font = 0;
  icon = nullptr;
}

bool CHUDElement::LoadIcon(uint32_t texture_hash, bool reset_first) {
  // The reset runs before the lookup, so with reset_first a failed lookup leaves an element that
  // had an icon unlinked and at its defaults. Without it, a failure leaves the element as it was.
  if (icon != nullptr && reset_first) Reset();
  const TextureSet* set = GetTextureSetByName(texture_hash);
  if (set == nullptr) return false;
  icon = set;
  return true;
}

void CHUDElement::SetLayer(uint32_t layer) {
  // Clears bits 11 to 18, then inserts the low eight bits of the layer: 3 becomes 0x1800, and 256
  // wraps to 0.
  flags = (flags & ~(0xFFu << hud_element_flag::kLayerShift)) | (layer & 0xFFu) << hud_element_flag::kLayerShift;
}

void CHUDElement::SetShadowOffset(uint32_t pixels) {
  // Four bits are kept, so 2 is stored as 0x100 and 17 wraps to 1.
  flags = (flags & ~(0xFu << hud_element_flag::kShadowShift)) | (pixels & 0xFu) << hud_element_flag::kShadowShift;
}

// ---- The widget ----------------------------------------------------------------------------------

CHUDWidget::CHUDWidget() {
  element.colour = 0xFFFFFFFFu;
  element.flags = (element.flags | hud_element_flag::kShown) & ~hud_element_flag::kCulled;
  element.rotation = 0.0f;
  element.alignment = hud_align::kCentred;
}

CHUDWidget::~CHUDWidget() {
  MemFree(buffer);
  buffer = nullptr;
  // Clears the text pointer that still refers to the freed buffer and takes the element out of its
  // ring.
  element.Reset();
}

void CHUDWidget::SetVisible(bool visible) {
  if (visible) element.flags |= hud_element_flag::kPersistent;
  else element.flags &= ~hud_element_flag::kPersistent;
  // Unlinks in both cases. Showing a widget that is already shown therefore moves it to the end of
  // ring 0, and one linked into ring 1 leaves that ring.
  element.link.Unlink();
  if (visible) element.link.AppendTo(HUDElementRing(0));
}

// Leaves the persistent bit as it is, and that bit decides whether the element outlasts the next
// walk. After SetVisible(false) it is clear; a new or reset element has it set.
void CHUDWidget::AddToDrawList(int ring) { element.link.AppendTo(HUDElementRing(ring)); }

void CHUDWidget::SetText(const char16_t* text, uint32_t font_hash) {
  if (text == nullptr) return;
  uint32_t length = 0;
  while (text[length] != 0) ++length;
  // The capacity counts characters without the terminator, hence the extra one in the allocation.
  // After a text of 5, one of 3 reuses the buffer and one of 8 replaces it.
  if (buffer == nullptr || capacity < length) {
    MemFree(buffer);
    buffer = static_cast<char16_t*>(MemAlloc((length + 1) * sizeof(char16_t)));
    capacity = buffer != nullptr ? length : 0;
    if (buffer == nullptr) {
      // The old buffer is already freed, so the element must not keep pointing at it.
      element.text = nullptr;
      return;
    }
  }
  // The source must not overlap the widget's own buffer, as memcpy requires. The terminator is
  // written separately.
  std::memcpy(buffer, text, length * sizeof(char16_t));
  buffer[length] = 0;
  element.text = buffer;
  element.font = font_hash;
  element.flags |= hud_element_flag::kHasText;
}

void CHUDWidget::SetTextNarrow(const char* text, uint32_t font_hash) {
  if (text == nullptr) return;
  char16_t wide[kNarrowTextLimit + 1];
  int n = 0;
  // The cast keeps bytes above 127 from being sign-extended where char is signed: 0xE9 becomes
  // 0x00E9, not 0xFFE9. Each byte becomes one character, with no multi-byte decoding.
  for (; n < kNarrowTextLimit && text[n] != 0; ++n) wide[n] = static_cast<unsigned char>(text[n]);
  wide[n] = 0;
  SetText(wide, font_hash);
}

void CHUDWidget::SetIcon(int32_t index) { element.icon = CHUDPalette::Get().Entry(index); }

bool CHUDWidget::SetIconByName(uint32_t texture_hash, bool visible) {
  // On failure the previous icon and the visibility both stay.
  if (!element.LoadIcon(texture_hash, false)) return false;
  SetVisible(visible);
  return true;
}

void CHUDWidget::SetAlpha(float fraction) { element.SetAlphaByte(AlphaOf(fraction)); }

int32_t CHUDWidget::GetTextWidth() const {
  if (element.font == 0 || element.text == nullptr) return 0;
  const CFont* font = CFontManager::Find(element.font);
  if (font == nullptr) return 0;
  int32_t width = 1000, height = 0;
  CFont::MeasureText(font, element.text, &width, &height, text_flag::kSingleLine, -1);
  return width;
}

void CHUDWidget::SetTextureCoordinates(bool rectangle, const float c[8]) {
  element.s0 = c[0];
  element.t0 = c[1];
  element.s1 = c[2];
  element.t1 = c[3];
  element.s2 = c[4];
  element.t2 = c[5];
  element.s3 = c[6];
  element.t3 = c[7];
  if (rectangle) element.flags |= hud_element_flag::kRectangle;
  else element.flags &= ~hud_element_flag::kRectangle;
}

namespace {
// Writes the anchor point's screen position; false when culled.
bool PlaceAnchor(uint8_t mode, const Vector3& point, float out[2]) {
  // Only mode 0 can cull. The other modes ignore the edge code and accept the clamped point.
  if (mode == 0) return ProjectToScreen(point, out);
  ProjectClampedToScreen(point, out);
  return true;
}
}  // namespace

void CHUDWidget::Place(const Vector3& point) {
  element.flags &= ~hud_element_flag::kCulled;
  float screen[2] = {0.0f, 0.0f};
  if (!PlaceAnchor(anchor_mode, point, screen)) {
    // A culled element keeps its last position; the next successful Place clears the bit.
    element.flags |= hud_element_flag::kCulled;
    return;
  }
  element.x = anchor_x + screen[0];
  element.y = anchor_y + screen[1];
}

// Also drops the icon, flags and ring membership, but keeps the anchor offset and mode.
void CHUDWidget::Clear() {
  MemFree(buffer);
  buffer = nullptr;
  capacity = 0;
  element.Reset();
}

// ---- The meter -----------------------------------------------------------------------------------

CHUDMeter::CHUDMeter() {
  for (CHUDElement& e : layers) {
    e.colour = 0xFFFFFFFFu;
    e.flags |= hud_element_flag::kShown;
  }
}

CHUDMeter::~CHUDMeter() { Reset(); }

void CHUDMeter::Reset() {
  // The meter's own rectangle, alignment, direction and fill survive; the elements stay at their
  // default 32 x 32 until Layout runs again.
  for (CHUDElement& e : layers) e.Reset();
}

// Derives the elements' rectangles from the meter's fields, so call it after changing any of these
// directly. SetFill and Place do so themselves.
void CHUDMeter::Layout() {
  const float w = width, h = height, f = fill;
  const uint32_t a = alignment;
  float left = x;
  if (a & hud_align::kRight) left -= w;
  // Truncation keeps the shift in whole pixels: a width of 41 at x 100 starts at 80.
  if (a & hud_align::kCentreX) left -= std::trunc(w * 0.5f);
  float top = y;
  if (a & hud_align::kBottom) top -= h;
  if (a & hud_align::kCentreY) top -= std::trunc(h * 0.5f);
  for (CHUDElement& e : layers) {
    e.x = left;
    e.y = top;
  }
  for (int i = 1; i < 3; ++i) {
    layers[i].width = w;
    layers[i].height = h;
  }
  CHUDElement& fill_element = layers[0];
  switch (direction) {
    case 0:
      // The fill uses the lower part of its texture. With h 40, f 0.25 and y 100 aligned to the
      // bottom, top is 60, the fill moves 30 down to 90 and is 10 high, so its lower edge stays at
      // 100.
      fill_element.width = w;
      fill_element.height = h * f;
      fill_element.s0 = 0.0f, fill_element.t0 = 1.0f - f, fill_element.s1 = 1.0f, fill_element.t1 = 1.0f;
      if (a & hud_align::kBottom) fill_element.y += (1.0f - f) * h;
      if (a & hud_align::kCentreY) fill_element.y += (1.0f - f) * h * 0.5f;
      break;
    case 1:
      fill_element.width = w;
      fill_element.height = h * f;
      fill_element.s0 = 0.0f, fill_element.t0 = 0.0f, fill_element.s1 = 1.0f, fill_element.t1 = f;
      break;
    case 2:
      // Shrinks towards the right edge: w 50 and f 0.25 give a width of 12.5, s from 0.75 to 1 and
      // a shift of 37 pixels.
      fill_element.width = w * f;
      fill_element.height = h;
      fill_element.s0 = 1.0f - f, fill_element.t0 = 0.0f, fill_element.s1 = 1.0f, fill_element.t1 = 1.0f;
      fill_element.x += std::trunc(w * (1.0f - f));
      break;
    case 3:
      fill_element.width = w * f;
      fill_element.height = h;
      fill_element.s0 = 0.0f, fill_element.t0 = 0.0f, fill_element.s1 = f, fill_element.t1 = 1.0f;
      if (a & hud_align::kRight) fill_element.x -= (1.0f - f) * w * 0.5f;
      if (a & hud_align::kCentreX) fill_element.x -= (1.0f - f) * w * 0.5f;
      break;
    default:
      break;
  }
}

void CHUDMeter::SetFill(float fraction) {
  CHUDElement& f = layers[0];
  if (fraction > 1.0f) {
    fill = 1.0f;
    f.flags |= hud_element_flag::kShown;
  } else if (fraction > 0.0f) {
    fill = fraction;
    // NaN fails both comparisons and ends in the last branch, as an empty bar.
    f.flags |= hud_element_flag::kShown;
  } else {
    fill = 0.0f;
    f.flags &= ~hud_element_flag::kShown;
  }
  Layout();
}

void CHUDMeter::SetShown(bool shown) {
  for (CHUDElement& e : layers) {
    if (shown) e.flags |= hud_element_flag::kShown;
    else e.flags &= ~hud_element_flag::kShown;
  }
}

void CHUDMeter::SetAlpha(float fraction) {
  for (CHUDElement& e : layers) e.SetAlphaByte(AlphaOf(fraction));
}

bool CHUDMeter::SetIconsByName(uint32_t first, uint32_t second, uint32_t third) {
  // Layers load in the order 1, 2, 0, so the fill is appended last. A failure stops the loop with
  // the earlier layers already changed and linked.
  const uint32_t names[3] = {second, third, first};
  const int order[3] = {1, 2, 0};
  for (int i = 0; i < 3; ++i) {
    if (names[i] == 0 && order[i] != 0) continue;
    CHUDElement& e = layers[order[i]];
    if (!e.LoadIcon(names[i], false)) return false;
    e.link.AppendTo(HUDElementRing(0));
  }
  return true;
}

void CHUDMeter::Place(const Vector3& point) {
  for (CHUDElement& e : layers) e.flags &= ~hud_element_flag::kCulled;
  float screen[2] = {0.0f, 0.0f};
  if (!PlaceAnchor(anchor_mode, point, screen)) {
    for (CHUDElement& e : layers) e.flags |= hud_element_flag::kCulled;
    return;
  }
  x = anchor_x + screen[0];
  y = anchor_y + screen[1];
  // The rectangle has moved, and the elements hold positions of their own.
  Layout();
}

void CHUDMeter::AddToRing(int ring) {
  for (CHUDElement& e : layers) {
    e.flags |= hud_element_flag::kPersistent;
    e.link.AppendTo(HUDElementRing(ring));
  }
}

// ---- The palette ---------------------------------------------------------------------------------

CHUDPalette& CHUDPalette::Get() {
  static CHUDPalette palette;
  return palette;
}

const char* CHUDPalette::EntryName(int32_t index) {
  return index >= 0 && index < kEntries ? kPaletteNames[index] : nullptr;
}

const TextureSet* CHUDPalette::Entry(int32_t index) const {
  return index >= 0 && index < kEntries ? textureSets[index] : nullptr;
}

int CHUDPalette::Filled() const {
  return static_cast<int>(std::count_if(std::begin(textureSets), std::end(textureSets),
                                        [](const TextureSet* s) { return s != nullptr; }));
}

int CHUDPalette::Load() {
  // No entry keeps an earlier level's set.
  Release();
  int filled = 0;
  for (int i = 0; i < kEntries; ++i) {
    const char* name = kPaletteNames[i];
    if (name[0] == 0) continue;
    textureSets[i] = GetTextureSetByName(CrcStringConst(name));
    if (textureSets[i] != nullptr) ++filled;
    else LOG_WARN(logcat::kHUD, "HUD palette: entry %d has no texture \"%s\"", i, name);
  }
  LOG_INFO(logcat::kHUD, "HUD palette: %d of %d entries loaded", filled, kEntries);
  return filled;
}

void CHUDPalette::Release() {
  CRenderer* renderer = GetRenderer();
  for (const TextureSet*& set : textureSets) {
    // Entries of one texture share one interned set: each is released once.
    if (set != nullptr && renderer != nullptr) {
      // A copy is needed because the inner loop also nulls the entry that set refers to. Names
      // such as HUD_GPS_FIRETEAM occur twice in the table.
      const TextureSet* shared = set;
      for (const TextureSet*& other : textureSets)
        if (other == shared) other = nullptr;
      renderer->ReleaseTextureSet(shared);
    }
    set = nullptr;
  }
}

const TextureSet* GetTextureSetByName(uint32_t texture_hash) {
  CRenderer* renderer = GetRenderer();
  if (renderer == nullptr) return nullptr;
  CTexture* texture = renderer->LookupTexture(texture_hash);
  if (texture == nullptr) return nullptr;
  // The lookup takes an array of textures; an icon is a set of just one.
  const void* textures[1] = {texture};
  return renderer->FindTextureSet(textures, 1);
}
