#include "hud/cursor_info.h"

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
#include "world/core.h"
#include "world/objectives.h"

namespace {
constexpr uint32_t kCursorInfoObjectiveIcon = CrcStringConst("HUD_GPS_OBJECTIVE");
constexpr uint32_t kCursorInfoFont = CrcStringConst("CONSOLE");
// The timer's lines, centred across the top of a 640 x 480 screen.
constexpr uint32_t kCursorInfoTimerX = 320, kCursorInfoTimerY = 24, kCursorInfoMessageY = 40;
constexpr uint32_t kCursorInfoTextColour = 0xFFFFFFFFu;
constexpr uint32_t kCursorInfoIconColour = 0xFFFFFFFFu;
// The icon's size on a 640 x 480 screen when its texture gives none.
constexpr float kCursorInfoIconSize = 16.0f;

const CGameObject* CursorInfoUnit() {
  const CCore* unit = CHUDController::Get().ControlledUnit();
  CAIActor* actor = unit != nullptr ? unit->GetAIActor() : nullptr;
  return actor != nullptr ? actor->GetUnit() : nullptr;
}

void PlaceCursorInfoLine(CHUDTextBox& box, uint32_t y) {
  float w = 0.0f, h = 0.0f;
  HUDScreenSize(&w, &h);
  box = CHUDTextBox();
  box.font = kCursorInfoFont;
  box.alignment = CHUDTextBox::kAlignCentreX;
  box.fade = 1.0f;
  HUDFrameAnchor(static_cast<uint32_t>(w), static_cast<uint32_t>(h), kCursorInfoTimerX, y, &box.anchor_x, &box.anchor_y);
}

// Draws the icon's material centred on the screen point, at its texture's
// size scaled to the screen.
bool DrawCursorInfoIcon(const CCursorIcon& icon, float x, float y) {
  float sx = 1.0f, sy = 1.0f;
  GetScreenScale(&sx, &sy);
  const float w = (icon.Width() > 0 ? static_cast<float>(icon.Width()) : kCursorInfoIconSize) * sx;
  const float h = (icon.Height() > 0 ? static_cast<float>(icon.Height()) : kCursorInfoIconSize) * sy;
  const float l = x - w * 0.5f, t = y - h * 0.5f, r = l + w, b = t + h;
  const HUDVertex v[4] = {{l, t, kCursorInfoIconColour, 0.0f, 0.0f},
                          {r, t, kCursorInfoIconColour, 1.0f, 0.0f},
                          {r, b, kCursorInfoIconColour, 1.0f, 1.0f},
                          {l, b, kCursorInfoIconColour, 0.0f, 1.0f}};
  return DrawHUDVertices(icon.Material(), 4, v);
}
}  // namespace

CCursorInfo& CCursorInfo::Get() {
  static CCursorInfo info;
  return info;
}

void CCursorInfo::Init() {
  TraceCall("CCursorInfo::Init");
  Release();
  objective_icon_ = CCursorIcon::Get(kCursorInfoObjectiveIcon);
  shown_objective_ = 0;
  timer_visible = 0;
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
  frame.SetInfoText(text != nullptr && text[0] != 0 ? text : u"?");
  LOG_DEBUG(logcat::kHUD, "cursor information: objective %08X shown", name);
}

void CCursorInfo::Draw(const VornCamera* camera) {
  TraceCall("CCursorInfo::Draw");
  icons_drawn = texts_drawn = 0;
  if (visible == 0) return;
  if (timer_visible != 0) {
    for (auto [box, line] : {std::pair{&timer_box_, timer_line}, std::pair{&message_box_, message_line}}) {
      if (line[0] == 0) continue;
      box->SetText(line);
      const uint32_t before = box->draws;
      box->Draw(kCursorInfoTextColour);
      texts_drawn += box->draws - before;
    }
  }
  const CObjective* objective = ShownObjective();
  if (camera != nullptr && objective != nullptr && objective_icon_ != nullptr) {
    const Vector3 point = objective->GetPosition();
    float screen[2] = {0.0f, 0.0f};
    if (ProjectToScreen(point, screen) && DrawCursorInfoIcon(*objective_icon_, screen[0], screen[1])) {
      ++icons_drawn;
      last_icon_point = point;
    }
  }
  icons_drawn_total += icons_drawn;
  texts_drawn_total += texts_drawn;
}

void CCursorInfo::LogState() const {
  char timer[16] = {};
  for (int i = 0; i < 15 && timer_line[i] != 0; ++i) timer[i] = static_cast<char>(timer_line[i] & 0x7F);
  LOG_INFO(logcat::kHUD,
           "cursor information: %s, objective icon %s (%dx%d), objective %08X, timer %s \"%s\", "
           "last draw %u icons %u texts, %u icons %u texts since the level start",
           visible != 0 ? "visible" : "hidden",
           objective_icon_ != nullptr ? "\"HUD_GPS_OBJECTIVE\"" : "none",
           objective_icon_ != nullptr ? objective_icon_->Width() : 0,
           objective_icon_ != nullptr ? objective_icon_->Height() : 0, shown_objective_,
           timer_visible != 0 ? "shown" : "off", timer, icons_drawn, texts_drawn, icons_drawn_total,
           texts_drawn_total);
}

const CObjective* FindObjectiveNearPoint(const Vector3& point, const CGameObject* unit, float reach) {
  const CObjectiveManager& objectives = CObjectiveManager::Get();
  const CObjective* best = nullptr;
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
  info.ShowObjective(near);
}
