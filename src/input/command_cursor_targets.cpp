// The command cursor's special-action targets: the places that mission
// scripts and map objects offer the fire team (a manual trigger to set, a
// flag to take), how a unit and a reference point match them, the best of
// them under the cursor, their activation by an applied order, and the text
// the move menu shows for what lies under the cursor.
#include <algorithm>
#include <cmath>

#include "ai/ai_actor.h"
#include "ai/actions/cursor_target_action_request.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "ai/core_registry.h"
#include "core/debug/log.h"
#include "core/math/vector3_arith.h"
#include "core/text/crc_string.h"
#include "hud/hud_controller.h"
#include "hud/selected_team.h"
#include "input/order_cursors.h"
#include "rules/rules_services.h"
#include "world/core.h"

namespace {
// An area target's floor and the reference point differ by at most this.
constexpr float kTargetFloorReach = 2.0f;

float Distance(const Vector3& a, const Vector3& b) {
  const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The floor height of an area: its box record's centre, else its box's
// bottom.
float AreaFloor(const CursorArea& area) {
  return area.holder.record != nullptr ? area.holder.record->Centre().y : area.min.y;
}
}  // namespace

bool CCommandCursor::AddTarget(CCursorTargetOwner* object, const CursorArea* target_area,
                               const CursorArea* unit_area, bool queue) {
  if (object == nullptr || target_area == nullptr) return false;
  CursorTargetEntry entry;
  entry.object = object;
  entry.has_target_area = true;
  entry.target_area = *target_area;
  entry.has_unit_area = unit_area != nullptr;
  if (unit_area != nullptr) entry.unit_area = *unit_area;
  entry.queue = queue ? 1 : 0;
  targets.push_back(entry);
  LOG_INFO(logcat::kInput, "special-action target %d added (area%s%s)", object->TargetId(),
           unit_area != nullptr ? ", unit area" : "", queue ? ", queued" : "");
  return true;
}

bool CCommandCursor::AddTargetAt(CCursorTargetOwner* object, const Vector3& point, float reach, float unit_reach,
                                 bool queue) {
  if (object == nullptr || !vec3::IsFinite(point) || !std::isfinite(reach) || !std::isfinite(unit_reach)) return false;
  CursorTargetEntry entry;
  entry.object = object;
  entry.point = point;
  entry.reach = reach;
  entry.unit_reach = unit_reach;
  entry.queue = queue ? 1 : 0;
  targets.push_back(entry);
  LOG_INFO(logcat::kInput, "special-action target %d added at (%.2f, %.2f, %.2f)", object->TargetId(),
           static_cast<double>(point.x), static_cast<double>(point.y), static_cast<double>(point.z));
  return true;
}

void CCommandCursor::RemoveTargetsWithKey(const CCursorTargetOwner* object) {
  std::erase_if(targets, [object](const CursorTargetEntry& entry) { return entry.object == object; });
}

bool CCommandCursor::TargetMatches(const CursorTargetEntry& entry, const Vector3& point,
                                   const CAIActor* unit) const {
  if (unit == nullptr || entry.object == nullptr || !vec3::IsFinite(point)) return false;
  if (!entry.object->TargetAppliesTo(unit->core)) return false;
  const Vector3 at = unit->GetPosition();
  if (!entry.has_target_area)
    return Distance(at, entry.point) <= entry.unit_reach && Distance(point, entry.point) <= entry.reach;
  if (!entry.target_area.Contains(point)) return false;
  if (std::fabs(AreaFloor(entry.target_area) - point.y) > kTargetFloorReach) return false;
  return !entry.has_unit_area || entry.unit_area.ContainsUnit(at, unit->core);
}

void CCommandCursor::CollectTargets(const Vector3& point, const CAIActor* unit,
                                    std::vector<const CursorTargetEntry*>* out) const {
  if (out == nullptr) return;
  for (const CursorTargetEntry& entry : targets)
    if (TargetMatches(entry, point, unit)) out->push_back(&entry);
}

int32_t CCommandCursor::FindBestTarget(const Vector3& point, const CAIActor* unit) const {
  const CCursorTargetOwner* best = nullptr;
  for (const CursorTargetEntry& entry : targets) {
    if (!TargetMatches(entry, point, unit)) continue;
    if (best == nullptr || entry.object->TargetPriority() > best->TargetPriority()) best = entry.object;
  }
  return best != nullptr ? best->TargetId() : -1;
}

bool CCommandCursor::IsUnitAtAnyTarget(const CAIActor* unit, const Vector3& point) const {
  return std::any_of(targets.begin(), targets.end(),
                     [&](const CursorTargetEntry& entry) { return TargetMatches(entry, point, unit); });
}

CCursorTargetOwner* CCommandCursor::FindTargetObject(int32_t id) const {
  if (id < 0) return nullptr;
  for (const CursorTargetEntry& entry : targets)
    if (entry.object->TargetId() == id) return entry.object;
  return nullptr;
}

bool CCommandCursor::TriggerTarget(CAIActor* unit_actor, uint32_t id, const Vector3& point) {
  ++target_triggers;
  bool activated = false;
  // Activation may change the list (a target that switches itself off), so
  // the matching objects are gathered first.
  std::vector<CursorTargetEntry> matching;
  for (const CursorTargetEntry& entry : targets)
    if (static_cast<uint32_t>(entry.object->TargetId()) == id && TargetMatches(entry, point, unit_actor))
      matching.push_back(entry);
  for (const CursorTargetEntry& entry : matching) {
    CCore* owner = unit_actor->core;
    if (entry.queue == 0) {
      entry.object->ActivateTarget(owner);
    } else {
      // The unit stops what it does and goes to the target first.
      unit_actor->CancelActions(true, nullptr, true, 0, 1);
      QueueSpecialActionRequest(unit_actor, point, entry.object);
    }
    if (entry.object->TargetKind() == 11 && unit_actor->AsSoldier() != nullptr)
      PostSpecialActionVoiceEvent(unit_actor);
    activated = true;
  }
  LOG_INFO(logcat::kInput, "special-action target %u for actor %u: %s", id, unit_actor != nullptr ? unit_actor->unique_id : 0u,
           activated ? "activated" : "none matches");
  return activated;
}

uint32_t CCommandCursor::GetMoveMenuText(CCursorTargetOwner** entry) const {
  if (entry != nullptr) *entry = nullptr;
  CAITeam* team = GetSelectedTeam();
  if (team == nullptr) return 0;
  // The unit for the target test: the controlled soldier, or the selected
  // team's leader when the controlled soldier is not of that team.
  const CCore* controlled = CHUDController::Get().ControlledUnit();
  const CAIActor* unit = controlled != nullptr ? controlled->GetAIActor() : nullptr;
  const CAISoldier* soldier = unit != nullptr ? static_cast<const CAISoldier*>(unit->AsSoldier()) : nullptr;
  CAITeam* own_team = soldier != nullptr ? soldier->GetTeam() : nullptr;
  if (own_team == nullptr || own_team->GetFireTeam() != team->GetFireTeam()) unit = team->GetLeaderSoldier();
  if (unit == nullptr) return 0;
  const int32_t best = FindBestTarget(committed_position, unit);
  CCursorTargetOwner* object = FindTargetObject(best);
  if (object != nullptr && object->TargetKind() >= 14) {
    if (entry != nullptr) *entry = object;
    return object->TargetText(unit->core);
  }
  // A casualty the team can go and carry (the team's carrying state is not
  // kept yet: a team that is not busy is taken to have a free carrier).
  if (casualty_id != 0 && !team->IsAnyMemberBusy()) {
    Vector3 drop;
    const uint32_t faction = controlled != nullptr ? controlled->GetFaction() : 0u;
    if (CCasevacManager::Get().FindDropPoint(faction, &drop)) return CrcStringConst("code.radial.move.casevachere");
    const CCore* casualty = nullptr;
    for (int32_t i = 0; i < CCoreRegistry::Count() && casualty == nullptr; ++i) {
      const CCore* core = CCoreRegistry::At(i);
      if (core != nullptr && core->GetAIActor() != nullptr && core->GetAIActor()->unique_id == casualty_id)
        casualty = core;
    }
    return casualty != nullptr && casualty->GetFaction() != faction ? CrcStringConst("code.radial.move.pickupother")
                                                                     : CrcStringConst("code.radial.move.pickup");
  }
  if (hover_kind == kHoverSupplyDrop) return CrcStringConst("code.radial.move.resupply");
  if (hover_kind == kHoverEvacuationDrop || hover_kind == kHoverDropBoth) return CrcStringConst("code.radial.move.casevac");
  if (object != nullptr) {
    if (entry != nullptr) *entry = object;
    return object->TargetText(unit->core);
  }
  return 0;
}
