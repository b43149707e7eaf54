/*
 * Shows one spinning icon at several points in a frame by moving, recolouring and drawing the same
 * marker for each point in turn. Init fetches the icon for the level and must run before Draw can
 * show anything; Release gives it back.
 */
#include "hud/objective_markers.h"

#include "app/level/package_contents.h"
#include "core/debug/log.h"
#include "core/text/crc_string.h"
#include "ai/ai_actor.h"
#include "ai/ai_team.h"
#include "hud/hud_controller.h"
#include "hud/hud_team_records.h"
#include "render/scene_node.h"
#include "world/core.h"
#include "world/objectives.h"

namespace {
constexpr float kSpinRate = 0.7f;
constexpr float kRaise = 1.6f;
// Fixed step handed to the marker for both its update and its draw, in place of the frame's time.
constexpr float kStep = 0.01f;
}  // namespace

CObjectiveMarkers& CObjectiveMarkers::Get() {
  static CObjectiveMarkers markers;
  return markers;
}

void CObjectiveMarkers::Init() {
  // Lets go of an earlier icon first, since overwriting icon_ would lose the reference to it.
  Release();
  ++inits;
  drawn = drawn_total = 0;
  icon_ = AttachNamedTemplate(nullptr, CrcStringConst("UI_objective_icon"), false);
  if (icon_ == nullptr) LOG_INFO("hud", "objective marker: the level has no \"UI_objective_icon\" mesh");
  marker_.Reset();
  marker_.SetSpin(0.0f, 1.0f, 0.0f, kSpinRate);
}

void CObjectiveMarkers::Release() {
  // DrawAt gave the marker this icon, so the marker is reset before the reference is dropped.
  marker_.Reset();
  if (icon_ != nullptr) icon_->Release();
  icon_ = nullptr;
}

// A point at height 2.0 gets its marker at 3.6. When the marker's draw reports false, last_placed
// and drawn_total keep their values.
bool CObjectiveMarkers::DrawAt(const Vector3& point, float r, float g, float b) {
  marker_.SetModel(icon_);
  marker_.SetPosition(point.x, point.y + kRaise, point.z);
  marker_.colour[0] = r;
  marker_.colour[1] = g;
  marker_.colour[2] = b;
  marker_.colour[3] = 1.0f;
  marker_.Update(kStep);
  if (!marker_.Draw(kStep)) return false;
  last_placed = Vector3{point.x, point.y + kRaise, point.z};
  ++drawn_total;
  return true;
}

void CObjectiveMarkers::Draw(const VornCamera* camera) {
  // Cleared before the early return, so a frame without camera, unit or icon reports 0.
  drawn = 0;
  const CCore* unit = CHUDController::Get().ControlledUnit();
  if (camera == nullptr || unit == nullptr || icon_ == nullptr) return;
  CAIActor* actor = unit->GetAIActor();
  // Any missing link in this chain costs just the fall-back marker; the objectives below are still
  // tried.
  CAIActor* soldier = actor != nullptr ? actor->AsSoldier() : nullptr;
  CAIActor* team_actor = soldier != nullptr ? soldier->GetTeamActor() : nullptr;
  const CHUDTeamRecord* record = team_actor != nullptr ? FindHUDTeamRecord(team_actor->AsTeam()) : nullptr;
  if (record != nullptr && record->fall_back_set != 0 &&
      DrawAt(record->fall_back, 226.0f / 255.0f, 138.0f / 255.0f, 12.0f / 255.0f))
    ++drawn;
  const CObjectiveManager& objectives = CObjectiveManager::Get();
  const CGameObject* object = actor != nullptr ? actor->GetUnit() : nullptr;
  for (int32_t i = 0; i < objectives.Count(); ++i) {
    const CObjective* objective = objectives.At(i);
    // IsForUnit is given a null object when the unit has no AI actor.
    if (objective == nullptr || !objective->IsActive() || objective->IsSecondary() || !objective->IsForUnit(object))
      continue;
    if (DrawAt(objective->GetPosition(), 0.0f, 0.0f, 1.0f)) ++drawn;
  }
}

void CObjectiveMarkers::LogState() const {
  LOG_INFO("hud",
           "objective markers: icon %s, spin %.2f rad/s, %u drawn last frame, %u since the level start, "
           "last at (%.2f, %.2f, %.2f)",
           icon_ != nullptr ? "\"UI_objective_icon\"" : "none", static_cast<double>(kSpinRate), drawn, drawn_total,
           static_cast<double>(last_placed.x), static_cast<double>(last_placed.y), static_cast<double>(last_placed.z));
}
