/*
 * Draws the heading strip, the markers for objectives and evacuation, and the text below. Draw
 * runs the whole frame: it sets strip_width and heading first, because the placing methods read
 * them, and empties the edge lists. A marker within the visible arc is drawn on the strip at once;
 * one outside it goes into a left or right list, which DrawEdgeLists draws when all markers have
 * been handled. Init has to load the icons beforehand, and Teardown releases their textures.
 */
#include "hud/hud_compass.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "cinematics/camera_geometry.h"
#include "core/debug/call_trace.h"
#include "core/locale/localized_text.h"
#include "core/text/crc_string.h"
#include "core/time/clock.h"
#include "hud/hud_controller.h"
#include "hud/hud_draw.h"
#include "hud/hud_services.h"
#include "hud/hud_settings.h"
#include "render/font.h"
#include "render/renderer.h"
#include "render/render_surface.h"
#include "render/vorn_camera.h"
#include "ai/ai_soldier.h"
#include "ai/core_registry.h"
#include "rules/faction_manager.h"
#include "rules/rules_services.h"
#include "rules/side_relations.h"
#include "world/core.h"
#include "world/objectives.h"

namespace {

// A cosine: an objective counts as ahead within about 11.5 degrees of the view direction.
constexpr float kAheadThreshold = 0.98f;
constexpr float kSideMargin = 64.0f;
constexpr float kVerticalMargin = 40.0f;
// A fraction of the screen, not pixels: 0.035 of a width of 1280 is 44.8 pixels.
constexpr float kIconSize = 0.035f;
// The texts' effect colour (the font needs one; plain texts do not show it).
constexpr uint32_t kTextEffect = 0xFF000000u;
constexpr const char* kIconNames[4] = {"Compass_Objective", "Compass_ObjectiveSecondary",
                                       "Compass_ObjectiveSecondary", "Compass_Casevac"};
constexpr const char16_t* kLabels[8] = {u"S", u"SE", u"E", u"NE", u"N", u"NW", u"W", u"SW"};

float Wrap180(float degrees) {
  while (degrees > 180.0f) degrees -= 360.0f;
  while (degrees < -180.0f) degrees += 360.0f;
  return degrees;
}

// Scales the alpha the colour already has; the clamp takes a negative factor to 0 and holds 200 x
// 1.5 at 255.
uint32_t WithAlpha(uint32_t colour, float factor) {
  const auto a = static_cast<uint32_t>(std::clamp(static_cast<float>(colour >> 24) * factor, 0.0f, 255.0f));
  return (colour & 0x00FFFFFFu) | a << 24;
}

void CopyBounded(char16_t* out, const char16_t* text) {
  size_t n = 0;
  if (text != nullptr)
    for (; n + 1 < CHUDCompass::kCustomTextCapacity && text[n] != u'\0'; ++n) out[n] = text[n];
  out[n] = u'\0';
}

void ScreenSize(float* w, float* h) { HUDScreenSize(w, h); }

}  // namespace

CHUDCompass& CHUDCompass::Get() {
  static CHUDCompass compass;
  return compass;
}

void CHUDCompass::Init() {
  TraceCall("CHUDCompass::Init");
  // Kind 0 has no sprite, so the names are read at kind - 1, and a new kind needs its own entry in
  // kIconNames.
  for (int kind = 1; kind < kIcons; ++kind) {
    const HUDSprite loaded(CrcString(0, kIconNames[kind - 1]));
    icons[kind].Assign(loaded);
  }
  SetCustomText(nullptr, nullptr);
  custom_message = 0;
}

void CHUDCompass::Teardown() {
  TraceCall("CHUDCompass::Teardown");
  for (HUDSprite& icon : icons) {
    if (icon.texture != nullptr) icon.texture->Release();
    // Clearing the pointer keeps a second Teardown from releasing the texture twice.
    icon.texture = nullptr;
  }
  SetCustomText(nullptr, nullptr);
  custom_message = 0;
  frame = TextFrame{};
  last_text_key = 0;
}

void CHUDCompass::SetCustomText(const char16_t* line, const char16_t* title) {
  CopyBounded(custom_line, line);
  CopyBounded(custom_title, title);
}

// Measures the view against the map's first two axes: looking against the first gives 0, which is
// S in the label table, along the second 90 and along the first 180 degrees.
float CHUDCompass::Heading(const Vector3& forward) {
  const Vector3& a1 = CGPSMap::Get().axes[0];
  const Vector3& a2 = CGPSMap::Get().axes[1];
  const float d1 = forward.x * a1.x + forward.y * a1.y + forward.z * a1.z;
  const float d2 = forward.x * a2.x + forward.y * a2.y + forward.z * a2.z;
  return std::atan2(d2, -d1) * 57.2958f;
}

// Looking along (0, 0, -1) at something along (1, 0, 0), the two angles are 180 and 90 and the
// bearing is 90; callers send positive bearings to the right-hand list. False, with degrees
// untouched, is returned only when both vectors have next to no x and z.
bool CHUDCompass::RelativeBearing(const Vector3& forward, const Vector3& direction, float* degrees) {
  const bool flat = std::fabs(forward.x) < 0.0001f && std::fabs(forward.z) < 0.0001f &&
                    std::fabs(direction.x) < 0.0001f && std::fabs(direction.z) < 0.0001f;
  if (flat) return false;
  *degrees = Wrap180((std::atan2(forward.x, forward.z) - std::atan2(direction.x, direction.z)) * 57.2958f);
  return true;
}

bool CHUDCompass::PlaceOnStrip(const Vector3& forward, const Vector3& direction, float* x, float* y) const {
  float a = 0.0f;
  if (!RelativeBearing(forward, direction, &a) || std::fabs(a) > visible_arc * 0.5f) return false;
  float w = 0.0f, h = 0.0f;
  ScreenSize(&w, &h);
  *x = std::clamp(w * 0.5f + spread * strip_width * a, kSideMargin, w - kSideMargin);
  *y = std::clamp(bow_height * std::cos(a * spread * kPi) + base_height, kVerticalMargin, h - kVerticalMargin);
  return true;
}

// Keeps a side's list sorted by kind and free of duplicates. Because of the order, an equal kind
// is met before a greater one or a free place, so one pass is enough. Adding 3 to {1, 4} shifts
// the 4 and gives {1, 3, 4}; in a full list the last entry falls off.
void CHUDCompass::AddToEdge(int side, int32_t kind) {
  EdgeEntry* list = edges[side != 0 ? 1 : 0];
  for (int i = 0; i < kEdgeEntries; ++i) {
    if (list[i].used != 0 && list[i].kind == kind) return;
    if (list[i].used == 0 || list[i].kind > kind) {
      for (int j = kEdgeEntries - 1; j > i; --j) list[j] = list[j - 1];
      list[i] = EdgeEntry{1, kind};
      return;
    }
  }
}

void CHUDCompass::ShowIcon(int32_t kind, float x, float y, float alpha, int orientation, const uint32_t* colour) {
  if (kind <= 0 || kind >= kIcons) return;
  float w = 0.0f, h = 0.0f;
  ScreenSize(&w, &h);
  HUDSprite& icon = icons[kind];
  icon.x = x / w;
  icon.y = y / h;
  icon.width = kIconSize;
  icon.height = kIconSize;
  // The alpha byte of the caller's colour is dropped; the alpha argument alone sets the opacity.
  const uint32_t rgb = colour != nullptr ? (*colour & 0x00FFFFFFu) : 0x00FFFFFFu;
  icon.colour = rgb | static_cast<uint32_t>(std::clamp(alpha * 255.0f, 0.0f, 255.0f)) << 24;
  // The sprites are kept between calls, so flags and texture edges are set afresh; otherwise a
  // swap below would be undone by the next call.
  icon.flags = HUDSprite::kCentreX | HUDSprite::kCentreY;
  icon.u_left = 0.0f, icon.u_right = 1.0f, icon.v_top = 0.0f, icon.v_bottom = 1.0f;
  // Orientations 0 and 1 are the side numbers passed by DrawEdgeLists; markers on the strip pass 2
  // and skip this.
  if (orientation == 0 || orientation == 1) {
    icon.flags |= HUDSprite::kTransposed;
    if (orientation == 0) std::swap(icon.u_left, icon.u_right);
    else std::swap(icon.v_top, icon.v_bottom);
  }
  if (icon.Draw()) ++icons_drawn;
}

float CHUDCompass::TickBearing(float heading_degrees, int32_t k) const {
  return Wrap180(heading_degrees - tick_spacing * static_cast<float>(k));
}

// The same curve as in PlaceOnStrip but without its clamp, which keeps ticks and markers on one
// bow.
float CHUDCompass::StripY(float bearing) const { return base_height + bow_height * std::cos(bearing * spread * kPi); }

const char16_t* CHUDCompass::TickLabel(int32_t k) { return k >= 0 && k < 32 && k % 4 == 0 ? kLabels[k / 4] : nullptr; }

std::u16string CHUDCompass::DistanceText(float metres) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1fm", static_cast<double>(metres));
  return std::u16string(text, text + std::char_traits<char>::length(text));
}

void CHUDCompass::DrawStrip(float screen_width) {
  const CFont* font = CFontManager::Find("console");
  // Two vertices per tick, so tick_count must not exceed 32.
  HUDVertex lines[2 * 32];
  uint32_t count = 0;
  const uint32_t top_colour = HUDSettings.RINameColor;
  const uint32_t end_colour = 0xFF000000u;
  for (int32_t k = 0; k < tick_count; ++k) {
    const float b = TickBearing(heading, k);
    if (!OnStrip(b)) continue;
    const float x = screen_width * 0.5f + spread * strip_width * b;
    const float fade = std::cos(b * spread * kPi);
    const float y = StripY(b);
    // Tick 4 is 11 pixels long and has a label, tick 6 is 8 long and tick 7 is 5.
    const float length = k % 4 == 0 ? 11.0f : (k % 2 == 0 ? 8.0f : 5.0f);
    lines[count++] = HUDVertex{x, y, WithAlpha(top_colour, fade), 0.0f, 0.0f};
    lines[count++] = HUDVertex{x, y + length, WithAlpha(end_colour, fade), 0.0f, 0.0f};
    ++ticks_drawn;
    if (const char16_t* label = TickLabel(k); label != nullptr && font != nullptr) {
      const int32_t width = CFont::GetTextWidth(label, font, true, -1);
      const uint32_t colour = WithAlpha(top_colour, fade);
      CFont::DrawText(font, label, x - static_cast<float>(width) * 0.5f, y + length, &colour, 0, &kTextEffect, -1);
      ++labels_drawn;
    }
  }
  if (count > 0) DrawHUDLines(CFontManager::LineMaterial(), count, lines);
}

void CHUDCompass::DrawEdgeLists(float screen_width, float screen_height) {
  float sx = 1.0f, sy = 1.0f;
  GetScreenScale(&sx, &sy);
  (void)screen_height;
  const float blink = BlinkAlpha();
  for (int side = 0; side < 2; ++side) {
    const float ax = side == 0 ? 60.0f * sx : screen_width - 60.0f * sx - kIconSize * screen_width;
    const float ay = 84.0f * sy;
    for (int i = 0; i < kEdgeEntries; ++i) {
      const EdgeEntry& entry = edges[side][i];
      if (entry.used == 0) continue;
      float alpha = 1.0f;
      uint32_t colour = 0xFFFFFFFFu;
      switch (entry.kind) {
        case kObjective: colour = kObjectiveColour; break;
        case kSecondary: colour = kObjectiveColour, alpha = 0.5f; break;
        case kWounded: colour = HUDSettings.RINameColor, alpha = blink; break;
        case kCasevac: colour = HUDSettings.RINameColor; break;
        default: break;
      }
      // The lowest kind stands on top, since AddToEdge keeps the lists sorted.
      ShowIcon(entry.kind, ax, ay + 20.0f * static_cast<float>(i), alpha, side, &colour);
    }
  }
}

// Off the strip, alpha and colour are not stored: the list holds only the kind, from which
// DrawEdgeLists picks both again. Several markers of one kind on the same side therefore share a
// single edge icon.
void CHUDCompass::PlaceOrEdge(int32_t kind, const Vector3& forward, const Vector3& to, float alpha, uint32_t colour) {
  float x = 0.0f, y = 0.0f;
  if (PlaceOnStrip(forward, to, &x, &y)) {
    ShowIcon(kind, x, y, alpha, 2, &colour);
    return;
  }
  float a = 0.0f;
  if (RelativeBearing(forward, to, &a)) AddToEdge(a > 0.0f ? 1 : 0, kind);
}

// Swings between about 1.5 and -0.5 once per 1000 clock units and relies on the clamp in ShowIcon,
// which holds the icon fully visible at one end and hidden at the other: a count of 0 gives 1.5,
// shown as 1, and 500 gives -0.5, shown as 0.
float CHUDCompass::BlinkAlpha() {
  return std::cos(6.28f * static_cast<float>(CClock::GetGameClock().GetTotal() % 1000) * 0.001f) + 0.5f;
}

void CHUDCompass::DrawEvacuationMarkers(const Vector3& forward, const Vector3& eye) {
  // The soldiers marked are those of the local player's faction.
  const uint32_t faction = GetLocalPlayerFactionHash();
  bool carried = false;
  for (int32_t i = 0; i < CCoreRegistry::Count(); ++i) {
    const CCore* core = CCoreRegistry::At(i);
    if (core == nullptr || core->GetFaction() != faction) continue;
    const CAIActor* actor = core->GetAISoldier();
    const auto* soldier = actor != nullptr ? static_cast<const CAISoldier*>(actor) : nullptr;
    if (soldier == nullptr) continue;
    const int32_t health = soldier->CharacterHealthState();
    if (health == kHealthCarried) carried = true;
    // Wounded or down, and not yet carried away: waiting for evacuation.
    if (health != kHealthWounded && health != kHealthDown) continue;
    const Vector3 at = core->GetPosition();
    // Height is left out because bearings are taken on the ground; a soldier right at the eye has
    // none and is skipped.
    const Vector3 to{at.x - eye.x, 0.0f, at.z - eye.z};
    if (std::fabs(to.x) < 0.0001f && std::fabs(to.z) < 0.0001f) continue;
    PlaceOrEdge(kWounded, forward, to, BlinkAlpha(), HUDSettings.RINameColor);
    ++wounded_marked;
  }
  Vector3 drop{0.0f, 0.0f, 0.0f};
  // The drop point is looked up only while a soldier of the faction is being carried.
  if (!carried || !CCasevacManager::Get().FindDropPoint(faction, &drop)) return;
  const Vector3 to{drop.x - eye.x, 0.0f, drop.z - eye.z};
  if (std::fabs(to.x) < 0.0001f && std::fabs(to.z) < 0.0001f) return;
  PlaceOrEdge(kCasevac, forward, to, 1.0f, HUDSettings.RINameColor);
}

void CHUDCompass::Draw(const VornCamera* camera) {
  TraceCall("CHUDCompass::Draw");
  ticks_drawn = labels_drawn = icons_drawn = wounded_marked = 0;
  CCore* unit = CHUDController::Get().ControlledUnit();
  if (visible == 0 || unit == nullptr || camera == nullptr) {
    frame.shown = false;
    last_text_key = 0;
    return;
  }
  const CFont* font = CFontManager::Find("console");
  if (font == nullptr) return;
  float w = 0.0f, h = 0.0f;
  ScreenSize(&w, &h);
  strip_width = w - 80.0f;
  const Vector3 forward = MatrixRow(camera->world, 0);
  if (std::fabs(forward.x) < 0.0001f && std::fabs(forward.z) < 0.0001f) return;
  heading = Heading(forward);
  for (auto& side : edges)
    for (EdgeEntry& entry : side) entry = EdgeEntry{};
  // Stays set for the sprites of this call and is cleared after the edge lists; a return added in
  // between would leave it on.
  HUDSpriteSqueeze = 1;
  DrawStrip(w);

  // Objectives: the one straight ahead names itself in the text frame.
  const Vector3 eye{camera->eye.x, camera->eye.y, camera->eye.z};
  const float flat = std::sqrt(forward.x * forward.x + forward.z * forward.z);
  const CObjective* ahead = nullptr;
  // Starting at the threshold makes an objective both lie ahead and beat the others, so the one
  // closest to the view direction wins.
  float best = kAheadThreshold;
  const Vector3 unit_position = unit->GetPosition();
  CObjectiveManager& objectives = CObjectiveManager::Get();
  for (int32_t i = 0; i < objectives.Count(); ++i) {
    const CObjective* objective = objectives.At(i);
    if (objective == nullptr || !objective->IsActive() || objective->IsSecondary() || !objective->IsForUnit(CObjectiveManager::PlayerUnit()))
      continue;
    const Vector3 at = objective->GetPosition();
    const Vector3 to{at.x - eye.x, 0.0f, at.z - eye.z};
    if (std::fabs(to.x) < 0.0001f && std::fabs(to.z) < 0.0001f) continue;
    const float length = std::sqrt(to.x * to.x + to.z * to.z);
    const float product = (to.x * forward.x + to.z * forward.z) / (length * flat);
    if (product > best) {
      best = product;
      ahead = objective;
    }
    float x = 0.0f, y = 0.0f;
    const uint32_t colour = kObjectiveColour;
    if (PlaceOnStrip(forward, to, &x, &y)) {
      ShowIcon(kObjective, x, y, 1.0f, 2, &colour);
    } else {
      float a = 0.0f;
      // The result can be ignored: forward was checked above to have a ground direction, so there
      // is a bearing.
      RelativeBearing(forward, to, &a);
      AddToEdge(a > 0.0f ? 1 : 0, kObjective);
    }
  }
  if (CSideRelations::Get().difficulty != CSideRelations::kHard) {
    if (ahead != nullptr) {
      const uint32_t key = ahead->GetShortDescription() != 0 ? ahead->GetShortDescription() : ahead->GetDescription();
      // The title is looked up only when the key changes, while the distance below is worked out
      // on each call.
      if (key != last_text_key) {
        const char16_t* title = GetLocalizedText(key);
        frame.title = title != nullptr ? title : u"";
        last_text_key = key;
      }
      const Vector3 at = ahead->GetPosition();
      // The distance runs from the controlled unit and includes height, unlike the bearing, which
      // is flat and taken from the camera's eye. Offsets of 3, 4 and 0 give 5.0m.
      const float dx = at.x - unit_position.x, dy = at.y - unit_position.y, dz = at.z - unit_position.z;
      frame.line = DistanceText(std::sqrt(dx * dx + dy * dy + dz * dz));
      frame.shown = true;
    } else {
      if (custom_message != 0) {
        frame.line = custom_line;
        frame.title = custom_title;
        frame.shown = !frame.line.empty();
      } else {
        frame.shown = false;
      }
      // Custom text may have replaced the title, so the key is cleared; otherwise facing the same
      // objective again would keep the custom title.
      last_text_key = 0;
    }
  }
  if (CSideRelations::Get().difficulty != CSideRelations::kHard) DrawEvacuationMarkers(forward, eye);
  // Has to follow the objectives and the evacuation markers, since both fill the lists.
  DrawEdgeLists(w, h);
  HUDSpriteSqueeze = 0;
  if (frame.shown) {
    const uint32_t colour = HUDSettings.RINameColor;
    // The text starts 16 pixels below the top of a tick at the strip's middle, and the longest
    // tick takes 11 of them.
    const float y = base_height + bow_height + 16.0f;
    for (const std::u16string* text : {&frame.title, &frame.line}) {
      const float row = text == &frame.title ? y : y + static_cast<float>(font->GetLineHeight(true));
      const int32_t width = CFont::GetTextWidth(text->c_str(), font, true, -1);
      CFont::DrawText(font, text->c_str(), w * 0.5f - static_cast<float>(width) * 0.5f, row, &colour, 0, &kTextEffect,
                      -1);
    }
  }
}
