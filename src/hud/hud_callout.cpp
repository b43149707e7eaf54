/*
 * Animates a callout and draws it as an icon, a triangle and a label. Update turns the fade level
 * into the alpha byte of name_colour, and DrawLines and DrawLabel draw nothing while that byte is
 * 0, so it has to run before them. The tip at (x, y) is the fixed point: the other parts are
 * measured back from it, against the direction, with the triangle height and the separation from
 * the HUD settings.
 */
#include "hud/hud_callout.h"

#include <algorithm>
#include <cmath>

#include "core/locale/localized_text.h"
#include "core/text/crc_string.h"
#include "hud/hud_draw.h"
#include "hud/hud_settings.h"
#include "render/font.h"

namespace {

constexpr uint32_t kCalloutFont = CrcStringConst("CONSOLE");
constexpr uint32_t kBlack = 0xFF000000u;
constexpr int32_t kShadowOffset = 2;
// The label's text style.
constexpr uint32_t kLabelStyle = 2;

uint32_t WithAlpha(uint32_t colour, uint8_t alpha) { return (colour & 0x00FFFFFFu) | uint32_t{alpha} << 24; }

// The tip's unit direction in screen axes.
void DirectionOf(int32_t direction, float* dx, float* dy) {
  switch (direction) {
    case CHUDCallout::kRight:
      *dx = 1.0f, *dy = 0.0f;
      break;
    case CHUDCallout::kDown:
      *dx = 0.0f, *dy = 1.0f;
      break;
    case CHUDCallout::kLeft:
      *dx = -1.0f, *dy = 0.0f;
      break;
    default:
      *dx = 0.0f, *dy = -1.0f;
      break;
  }
}

}  // namespace

void CHUDCallout::Update(float seconds) {
  // 1. Flashing.
  flash_time -= seconds;
  // At rest flash_time is 0, so each call takes it below 0 and puts it back, which holds the phase
  // at 0 and the label in its plain colour.
  if (flash_time < 0.0f) {
    blink_phase = 0;
    flash_time = 0.0f;
  } else {
    blink_timer -= seconds;
    if (blink_timer < 0.0f) {
      blink_phase = blink_phase != 0 ? 0 : 1;
      blink_timer = kBlinkSeconds;
    }
  }
  // 2. Fade-in.
  const bool pinned = (flags & kPinned) != 0;
  if (fade_in_time > 0.0f && (flags & kHidden) == 0) {
    if (pinned) {
      // A pinned callout does not use up fade_in_time.
      fade_in_level = 1.0f;
    } else {
      fade_in_time -= seconds;
      fade_in_level = std::clamp(fade_in_level - kFadeStep, 0.0f, 1.0f);
    }
  } else {
    fade_in_level = pinned ? 1.0f : 0.0f;
  }
  // 3.
  name_colour = WithAlpha(name_colour, static_cast<uint8_t>(fade_in_level * 255.5f));
}

// The base centre (bx, by) lies one height behind the tip, and the base corners are spread from it
// along (-dy, dx), the direction turned a quarter. Pointing right with the tip at (100, 50), a
// height of 10 and a half width of 4, the corners are (100, 50), (90, 54) and (90, 46).
void CHUDCallout::TriangleCorners(float out[3][2]) const {
  const HUDSettingsRecord& s = HUDSettings;
  float dx = 0.0f, dy = 0.0f;
  DirectionOf(direction, &dx, &dy);
  const float h = static_cast<float>(s.RITriHeight);
  const float w = static_cast<float>(s.RITriHalfWidth);
  const float bx = static_cast<float>(x) - h * dx;
  const float by = static_cast<float>(y) - h * dy;
  out[0][0] = static_cast<float>(x);
  out[0][1] = static_cast<float>(y);
  out[1][0] = bx + w * -dy;
  out[1][1] = by + w * dx;
  out[2][0] = bx - w * -dy;
  out[2][1] = by - w * dx;
}

void CHUDCallout::PlaceWidget() {
  if (icon == 0) return;
  const HUDSettingsRecord& s = HUDSettings;
  const int32_t h = s.RITriHeight;
  const int32_t gap = s.RISeparation;
  int32_t cx = x, cy = y;
  // The centre goes back two heights and the gap: one height for the triangle, one for half of the
  // square. Pointing right from x = 100 with a height of 10 and a gap of 4, the centre is 76, the
  // square spans 66 to 86 and the triangle's base is at 90.
  switch (direction) {
    case kRight:
      cx = x - 2 * h - gap;
      break;
    case kDown:
      cy = y - 2 * h - gap;
      break;
    case kLeft:
      cx = x + 2 * h + gap;
      break;
    default:
      cy = y + 2 * h + gap;
      break;
  }
  CHUDElement& e = widget.element;
  e.x = static_cast<float>(cx);
  e.y = static_cast<float>(cy);
  e.width = e.height = static_cast<float>(2 * h);
  e.alignment = hud_align::kCentred;
  e.flags |= hud_element_flag::kShown | hud_element_flag::kShadow;
  e.colour = line_colour;
  // Drawn this frame only.
  widget.SetVisible(false);
  widget.AddToDrawList(0);
}

bool CHUDCallout::DrawLines() const {
  if ((label_key == 0 && icon == 0) || Alpha() == 0) return false;
  float corners[3][2];
  TriangleCorners(corners);
  float screen_w = 0.0f, screen_h = 0.0f;
  HUDScreenSize(&screen_w, &screen_h);
  const float texture[3][2] = {{0.5f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}};
  auto draw = [&](float offset, uint32_t colour) {
    float points[3][2];
    for (int i = 0; i < 3; ++i) {
      points[i][0] = (corners[i][0] + offset) / screen_w;
      points[i][1] = (corners[i][1] + offset) / screen_h;
    }
    const uint32_t colours[3] = {colour, colour, colour};
    return DrawHUDTriangle(kCalloutTriangleSlot, points, colours, texture);
  };
  const uint8_t line_alpha = static_cast<uint8_t>(line_colour >> 24);
  // Both draws run before their results are combined, so a failed shadow does not suppress the
  // triangle.
  const bool shadow = draw(static_cast<float>(kShadowOffset), WithAlpha(kBlack, line_alpha));
  const bool line = draw(0.0f, line_colour);
  return shadow && line;
}

bool CHUDCallout::DrawLabel() const {
  if (label_key == 0 || Alpha() == 0) return false;
  const CFont* font = CFontManager::Find(kCalloutFont);
  const char16_t* label = GetLocalizedText(label_key);
  if (font == nullptr || label == nullptr || label[0] == u'\0') return false;
  const HUDSettingsRecord& s = HUDSettings;
  const int32_t h = s.RITriHeight;
  const int32_t gap = s.RISeparation;
  const int32_t width = CFont::GetTextWidth(label, font, true, -1);
  const int32_t height = font->GetLineHeight(true);
  int32_t left = 0, top = 0;
  // The label's near edge stays one height and the gap from the tip, so text lying left of or
  // above it also has its own width or height taken off.
  switch (direction) {
    case kRight:
      left = x - h - gap - width;
      top = y - height / 2;
      break;
    case kDown:
      left = x - width / 2;
      top = y - h - gap - height;
      break;
    case kLeft:
      left = x + h + gap;
      top = y - height / 2;
      break;
    default:
      left = x - width / 2;
      top = y + h + gap;
      break;
  }
  // The alpha of flash_colour is ignored: both colours take that of the fade.
  const uint32_t colour = WithAlpha(blink_phase == 1 ? flash_colour : name_colour, Alpha());
  const uint32_t shadow = WithAlpha(kBlack, Alpha());
  CFont::DrawText(font, label, static_cast<float>(left), static_cast<float>(top), &colour, kLabelStyle, &shadow, -1);
  return true;
}
