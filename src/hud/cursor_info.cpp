/*
 * Works out which objective lies near the command cursor and shows it, together with a match
 * timer, on the HUD. The display step picks an objective and hands it to one shared state object,
 * which opens or closes the info frame when the pick changes. A separate draw pass reads that
 * state, draws the timer's lines and sets the icon beside the frame, following the frame's
 * rectangle and fade. The objective is kept as a name hash and looked up again on use, so no
 * pointer to it is held between frames. Init has to run before drawing, since it takes the icon
 * and places the text boxes.
 */
#include "hud/cursor_info.h"

#include <algorithm>

#include "ai/ai_actor.h"
#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "core/locale/localized_text.h"
#include "core/text/crc_string.h"
#include "hud/cursor_icon.h"
#include "hud/hud_controller.h"
#include "hud/hud_draw.h"
#include "hud/hud_text_frame.h"
#include "input/order_cursors.h"
#include "render/material.h"
#include "world/core.h"
#include "world/objectives.h"

namespace {
constexpr uint32_t kCursorInfoObjectiveIcon = CrcStringConst("HUD_GPS_OBJECTIVE");
constexpr uint32_t kCursorInfoFont = CrcStringConst("CONSOLE");
// The timer's lines, centred across the top of a 640 x 480 screen.
constexpr uint32_t kCursorInfoTimerX = 320, kCursorInfoTimerY = 24, kCursorInfoMessageY = 40;
constexpr uint32_t kCursorInfoTextColour = 0xFFFFFFFFu;
// Drawing keeps the low 24 bits of this; the alpha byte is replaced by the info frame's fade.
constexpr uint32_t kCursorInfoIconColour = 0xFFFFFFFFu;
// The icon's size and its gap to the info frame on a 640 x 480 screen.
constexpr float kCursorInfoIconSize = 20.0f;
constexpr float kCursorInfoIconGap = 4.0f;

// Goes from the controlled unit to its AI actor and back to a game object, so a unit without an AI
// actor counts as no unit and gets no objective.
const CGameObject* CursorInfoUnit() {
  const CCore* unit = CHUDController::Get().ControlledUnit();
  CAIActor* actor = unit != nullptr ? unit->GetAIActor() : nullptr;
  return actor != nullptr ? actor->GetUnit() : nullptr;
}

void PlaceCursorInfoLine(CHUDTextBox& box, uint32_t y) {
  float w = 0.0f, h = 0.0f;
  HUDScreenSize(&w, &h);
  // The whole box is reset first, so this must stay ahead of the fields set below. The anchor is
  // worked out from the screen size at the time of the call.
  box = CHUDTextBox();
  box.font = kCursorInfoFont;
  box.alignment = CHUDTextBox::kAlignCentreX;
  box.fade = 1.0f;
  HUDFrameAnchor(static_cast<uint32_t>(w), static_cast<uint32_t>(h), kCursorInfoTimerX, y, &box.anchor_x, &box.anchor_y);
}

// Draws the icon's texture centred on the screen point, scaled to the
// screen, with the HUD's icon material: the icon's own materials keep the
// scene's depth test, which a screen-space quad at the far plane fails.
bool DrawCursorInfoIcon(const CCursorIcon& icon, float x, float y, uint32_t colour) {
  CMaterial* material = HUDElementRenderer().icon_materials[0];
  if (material == nullptr || icon.Textures() == nullptr) return false;
  // The material is shared by the HUD, so each of its texture slots is pointed at this icon before
  // the draw; they are not put back here afterwards.
  for (const TextureSet*& slot : material->textureSets) slot = icon.Textures();
  float sx = 1.0f, sy = 1.0f;
  GetScreenScale(&sx, &sy);
  const float w = kCursorInfoIconSize * sx, h = kCursorInfoIconSize * sy;
  // With a screen scale of 2 both ways, the quad is 40 by 40 and reaches 20 to each side of the
  // point.
  const float l = x - w * 0.5f, t = y - h * 0.5f, r = l + w, b = t + h;
  const HUDVertex v[4] = {{l, t, colour, 0.0f, 0.0f},
                          {r, t, colour, 1.0f, 0.0f},
                          {r, b, colour, 1.0f, 1.0f},
                          {l, b, colour, 0.0f, 1.0f}};
  return DrawHUDVertices(material, 4, v);
}
}  // namespace

CCursorInfo& CCursorInfo::Get() {
  static CCursorInfo info;
  return info;
}

void CCursorInfo::Init() {
  TraceCall("CCursorInfo::Init");
  // Gives back the icon of an earlier level before the pointer is overwritten, as this is where
  // the handle to it is kept.
  Release();
  objective_icon_ = CCursorIcon::Get(kCursorInfoObjectiveIcon);
  shown_objective_ = 0;
  timer_visible = 0;
  // Zeroing the first character is enough: Draw skips a line that starts with 0.
  timer_line[0] = message_line[0] = 0;
  PlaceCursorInfoLine(timer_box_, kCursorInfoTimerY);
  PlaceCursorInfoLine(message_box_, kCursorInfoMessageY);
  icons_drawn = texts_drawn = icons_drawn_total = texts_drawn_total = 0;
}

void CCursorInfo::Release() { ReleaseCursorIcon(objective_icon_); }

void ReleaseCursorInfo() {
  TraceCall("ReleaseCursorInfo");
  CCursorInfo::Get().Release();
}

const CObjective* CCursorInfo::ShownObjective() const {
  return shown_objective_ != 0 ? CObjectiveManager::Get().FindByName(shown_objective_) : nullptr;
}

void CCursorInfo::ShowObjective(const CObjective* objective) {
  const uint32_t name = objective != nullptr ? objective->GetName() : 0;
  // Compares names, so a call with the same objective on every frame leaves the frame alone. Null
  // gives 0, which equals the stored value when nothing is shown, so the frame is closed once and
  // not again.
  if (name == shown_objective_) return;
  shown_objective_ = name;
  CHUDTextFrame& frame = CHUDTextFrame::Get();
  if (objective == nullptr) {
    frame.CloseInfo();
    return;
  }
  const uint32_t key = objective->GetShortDescription();
  const char16_t* text = key != 0 ? GetLocalizedText(key) : nullptr;
  frame.second_line_empty = 1;
  // A missing key, a missing text and an empty text all end as "?", so the frame is not opened on
  // an empty string.
  frame.SetInfoText(text != nullptr && text[0] != 0 ? text : u"?");
  LOG_DEBUG(logcat::kHUD, "cursor information: objective %08X shown", name);
}

void CCursorInfo::Draw(const VornCamera* camera) {
  TraceCall("CCursorInfo::Draw");
  // Cleared before the visibility test, so a hidden draw reports 0 while the totals keep their
  // values.
  icons_drawn = texts_drawn = 0;
  if (visible == 0) return;
  if (timer_visible != 0) {
    for (auto [box, line] : {std::pair{&timer_box_, timer_line}, std::pair{&message_box_, message_line}}) {
      if (line[0] == 0) continue;
      box->SetText(line);
      // The count grows by as much as the box's own counter moves during the call, not by a fixed
      // 1 for each line.
      const uint32_t before = box->draws;
      box->Draw(kCursorInfoTextColour);
      texts_drawn += box->draws - before;
    }
  }
  // The objective's icon stands at the left of the info frame that shows
  // its description, fading with the frame.
  const CObjective* objective = ShownObjective();
  const HUDFramedBox& frame = CHUDTextFrame::Get().boxes[CHUDTextFrame::kInfo];
  // Held to 0..1 so that the alpha byte below stays within 0 to 255. A NaN gets through the clamp,
  // and the negated comparison further down then treats it as a closed frame.
  const float alpha = std::clamp(frame.frame_alpha[0], 0.0f, 1.0f);
  if (objective == nullptr || objective_icon_ == nullptr) {
    icon_status_ = "none";
  } else if (camera == nullptr) {
    // The camera is tested for presence alone; the icon's place comes from the frame's rectangle,
    // not from a projection.
    icon_status_ = "no view";
  } else if (!(alpha > 0.0f) || !(frame.rect[2] - frame.rect[0] >= 1.0f)) {
    icon_status_ = "frame closed";
  } else {
    float sx = 1.0f, sy = 1.0f;
    GetScreenScale(&sx, &sy);
    const float half = kCursorInfoIconSize * 0.5f * sx;
    // At scale 1 with the frame's left edge at 100, x is 100 - 4 - 10 = 86: the icon spans 76 to
    // 96 and leaves the gap of 4.
    const float x = frame.rect[0] - kCursorInfoIconGap * sx - half;
    const float y = (frame.rect[1] + frame.rect[3]) * 0.5f;
    // The fade goes into the top byte: an alpha of 0.5 gives 127, so the colour becomes
    // 0x7FFFFFFF.
    const uint32_t colour = (kCursorInfoIconColour & 0x00FFFFFFu) | (static_cast<uint32_t>(alpha * 255.0f) << 24);
    if (DrawCursorInfoIcon(*objective_icon_, x, y, colour)) {
      icon_status_ = "drawn";
      ++icons_drawn;
      // Updated after a successful draw and kept otherwise, so the log can give an old place
      // beside a status such as "frame closed".
      last_icon_point = objective->GetPosition();
      last_icon_screen[0] = x;
      last_icon_screen[1] = y;
    } else {
      icon_status_ = "not drawn";
    }
  }
  icons_drawn_total += icons_drawn;
  texts_drawn_total += texts_drawn;
}

void CCursorInfo::LogState() const {
  char timer[16] = {};
  // Stops at 15 characters so the last byte of the zeroed buffer still ends the string; the mask
  // narrows each character to 7 bits for the log.
  for (int i = 0; i < 15 && timer_line[i] != 0; ++i) timer[i] = static_cast<char>(timer_line[i] & 0x7F);
  LOG_INFO(logcat::kHUD,
           "cursor information: %s, objective icon %s (%dx%d), objective %08X (icon %s at %.0f, %.0f), "
           "timer %s \"%s\", last draw %u icons %u texts, %u icons %u texts since the level start",
           visible != 0 ? "visible" : "hidden",
           objective_icon_ != nullptr ? "\"HUD_GPS_OBJECTIVE\"" : "none",
           objective_icon_ != nullptr ? objective_icon_->Width() : 0,
           objective_icon_ != nullptr ? objective_icon_->Height() : 0, shown_objective_, icon_status_,
           static_cast<double>(last_icon_screen[0]), static_cast<double>(last_icon_screen[1]),
           timer_visible != 0 ? "shown" : "off", timer, icons_drawn, texts_drawn, icons_drawn_total,
           texts_drawn_total);
}

const CObjective* FindObjectiveNearPoint(const Vector3& point, const CGameObject* unit, float reach) {
  const CObjectiveManager& objectives = CObjectiveManager::Get();
  const CObjective* best = nullptr;
  // Squared to compare without a root, and narrowed with each find. A reach of 4 starts at 16; an
  // objective 3 and 2 away gives 13 and becomes the new limit. The test is strict, so one exactly
  // at the reach is not picked, and of two equally near the earlier stays. Height is ignored.
  float best_distance = reach * reach;
  for (int32_t i = 0; i < objectives.Count(); ++i) {
    const CObjective* objective = objectives.At(i);
    if (objective == nullptr || !objective->IsActive() || objective->IsSecondary() || !objective->IsForUnit(unit))
      continue;
    const Vector3 at = objective->GetPosition();
    const float dx = at.x - point.x, dz = at.z - point.z;
    const float d = dx * dx + dz * dz;
    if (d < best_distance) {
      best_distance = d;
      best = objective;
    }
  }
  return best;
}

void CCursorDisplay::Update(float) {
  TraceCall("CCursorDisplay::Update");
  CCursorInfo& info = CCursorInfo::Get();
  const CCommandCursor& cursor = CCommandCursor::Get();
  const CGameObject* unit = CursorInfoUnit();
  const CObjective* near = nullptr;
  if (info.visible != 0 && unit != nullptr && cursor.mode != kCursorOff)
    near = FindObjectiveNearPoint(cursor.position, unit, CCursorInfo::kObjectiveNearDistance);
  // Called with null as well, which is what closes the frame once the cursor moves off, is
  // switched off, or the unit is gone.
  info.ShowObjective(near);
}
