// The command cursor's script areas and the queries the game messages make
// of them (temporary and permanent no-go areas, cursor zones, the area
// chain), its special-action targets and its talk targets.
#include "ai/ai_actor.h"
#include "core/debug/log.h"
#include "core/debug/stand_in.h"
#include "input/order_cursors.h"

namespace {
bool FindIn(const std::vector<CursorArea>& list, const Vector3& point, CursorAreaHit* hit) {
  for (const CursorArea& area : list) {
    if (!area.Contains(point)) continue;
    if (hit != nullptr) *hit = CursorAreaHit{area.cinematic_hash, area.event_flag, area.value};
    return true;
  }
  return false;
}
}  // namespace

bool CursorArea::Contains(const Vector3& point) const {
  return point.x >= min.x && point.x <= max.x && point.y >= min.y && point.y <= max.y && point.z >= min.z &&
         point.z <= max.z;
}

bool CCommandCursor::AddArea(std::vector<CursorArea>& list, const CursorArea& area) {
  if (list.size() >= kMaxAreas) return false;
  list.push_back(area);
  return true;
}

// The unit filter of the script's box records comes with the mission
// scripts' areas; the boxes test the point alone meanwhile.
bool CCommandCursor::FindTemporaryNoGo(const Vector3& point, CursorAreaHit* hit, const CGameObject*) const {
  return FindIn(temporary_no_go, point, hit);
}

bool CCommandCursor::FindPermanentNoGo(const Vector3& point, CursorAreaHit* hit, const CGameObject*) const {
  return FindIn(permanent_no_go, point, hit);
}

bool CCommandCursor::FindZoneAt(const Vector3& point, uint32_t* value, const CGameObject*) const {
  CursorAreaHit hit;
  if (!FindIn(zones, point, &hit)) return false;
  if (value != nullptr) *value = hit.value;
  return true;
}

bool CCommandCursor::FireAreaChainEvents(const Vector3& point, const CGameObject*) {
  bool fired = false;
  for (size_t i = 0; i < area_chain.size();) {
    if (!area_chain[i].Contains(point)) {
      ++i;
      continue;
    }
    // Setting the manual trigger the area names comes with the mission
    // scripts' manual triggers.
    NoteStandIn("CCommandCursor::FireAreaChainEvents");
    LOG_INFO("input", "area chain event %08X", area_chain[i].value);
    ++chain_events_fired;
    fired = true;
    area_chain[i] = area_chain.back();
    area_chain.pop_back();
  }
  return fired;
}

bool CCommandCursor::TriggerTarget(CAIActor*, uint32_t id, const Vector3&) {
  // Special-action targets are registered by the game-mode and map objects,
  // which come later; no target is listed until then.
  NoteStandIn("CCommandCursor::TriggerTarget");
  ++target_triggers;
  LOG_INFO("input", "special-action target %u: none listed", id);
  return false;
}

void CCommandCursor::TalkToTarget(CAIActor* soldier) {
  // Talk targets are registered by the talk-bubble behaviours, which come
  // later; no soldier is listed until then.
  NoteStandIn("CCommandCursor::TalkToTarget");
  ++talk_requests;
  LOG_INFO("input", "talk to actor %u: not a listed talk target",
           soldier != nullptr ? soldier->unique_id : 0);
}
