// The command cursor's script areas and the queries the orders and game
// messages make of them (exit, temporary and permanent no-go, zone, strike
// and area-chain lists), its talk targets and
// its waypoint paths (the pending path and the four path slots).
#include <algorithm>

#include "ai/ai_actor.h"
#include "ai/ai_team.h"
#include "ai/core_registry.h"
#include "core/debug/log.h"
#include "core/text/crc_string.h"
#include "hud/hud_hint.h"
#include "hud/selected_team.h"
#include "input/order_cursors.h"
#include "input/talk_targets.h"
#include "physics/physics_manager.h"
#include "script/manual_trigger.h"
#include "script/npc/team_talk.h"
#include "world/core.h"

namespace {

// Holds areas, talk targets and paths in bounded lists and slots, and answers point queries on
// them. A query walks the core registry to turn the unit into its core, then takes the first area
// in list order that contains the point; a null or unregistered unit is tested as a null core.
// Removal moves the last entry into the gap, so list order is not stable and, where areas overlap,
// a removal can change which one answers. Paths are grounded into pending_path first and copied
// from there into a slot, where a count of 0 means free.
const CCore* CoreOf(const CGameObject* unit) {
  if (unit == nullptr) return nullptr;
  for (int32_t i = 0; i < CCoreRegistry::Count(); ++i) {
    const CCore* core = CCoreRegistry::At(i);
    if (core != nullptr && core->GetAIActor() != nullptr && core->GetAIActor()->GetUnit() == unit)
      return core;
  }
  return nullptr;
}

// The core is looked up once for the whole list. The result points into the vector, so it holds
// only until that list is next changed.
const CursorArea* FindIn(const std::vector<CursorArea>& list, const Vector3& point, const CGameObject* unit) {
  const CCore* core = CoreOf(unit);
  for (const CursorArea& area : list)
    if (area.ContainsUnit(point, core)) return &area;
  return nullptr;
}
}  // namespace

// An area made from a box record leaves the test to that record, here with no unit. A plain area
// compares against min and max with both ends included, so min must not exceed max on an axis or
// nothing is inside.
bool CursorArea::Contains(const Vector3& point) const {
  if (holder.record != nullptr) return BoxRecordContainsUnit(holder, nullptr, point);
  return point.x >= min.x && point.x <= max.x && point.y >= min.y && point.y <= max.y && point.z >= min.z &&
         point.z <= max.z;
}

bool CursorArea::ContainsUnit(const Vector3& point, const CCore* unit) const {
  if (holder.record != nullptr) return BoxRecordContainsUnit(holder, unit, point);
  return Contains(point);
}

// Keeps the address of the box, not a copy, so the record must outlive the area and each copy of
// it in a list.
CursorArea CursorArea::OfBox(const CLevelBoxRecord& box) {
  CursorArea area;
  area.holder.record = &box;
  area.holder.kind = box.BoxKind();
  area.holder.target = box.Target();
  return area;
}

// Record areas are equal only when they share the same record, and never equal a plain box of the
// same extents. Plain boxes need exactly equal floats, so a removal must pass the same numbers as
// the addition.
bool CursorArea::SameArea(const CursorArea& other) const {
  if (holder.record != nullptr || other.holder.record != nullptr) return holder.record == other.holder.record;
  return min.x == other.min.x && min.y == other.min.y && min.z == other.min.z && max.x == other.max.x &&
         max.y == other.max.y && max.z == other.max.z;
}

// A full list refuses the addition and says so once per list a level.
bool CCommandCursor::AddArea(std::vector<CursorArea>& list, const CursorArea& area, const char* name) {
  if (list.size() >= kMaxAreas) {
    // The bit comes from the list's address, so the caller must pass the member itself, not a
    // copy. For strike_areas it is 1 << 4 = 16; a list not named here falls to bit 5.
    const uint32_t bit = 1u << static_cast<uint32_t>(&list == &exit_areas        ? 0
                                                     : &list == &temporary_no_go ? 1
                                                     : &list == &permanent_no_go ? 2
                                                     : &list == &zones           ? 3
                                                     : &list == &strike_areas    ? 4
                                                                                 : 5);
    if ((full_lists_logged & bit) == 0) {
      full_lists_logged |= bit;
      LOG_WARN(logcat::kInput, "command cursor: the %s list is full (%zu areas); the area is not added", name,
               kMaxAreas);
    }
    return false;
  }
  // Duplicates are not looked for: an area added twice takes two places and needs two removals.
  list.push_back(area);
  return true;
}

// The first match leaves; the last entry moves into its place.
bool CCommandCursor::RemoveArea(std::vector<CursorArea>& list, const CursorArea& area, bool by_value) {
  for (size_t i = 0; i < list.size(); ++i) {
    // With by_value the stored value must match too, which tells apart entries that share one box.
    if (!list[i].SameArea(area) || (by_value && list[i].value != area.value)) continue;
    list[i] = list.back();
    list.pop_back();
    return true;
  }
  return false;
}

// The list searched is exit_areas, not zones, and record areas are asked without a unit.
bool CCommandCursor::IsInAnyZone(const Vector3& point) const {
  return FindIn(exit_areas, point, nullptr) != nullptr;
}

// The hit is written only on a match, so after a miss the caller's struct keeps its old contents.
// A null hit asks just for yes or no.
bool CCommandCursor::FindTemporaryNoGo(const Vector3& point, CursorAreaHit* hit,
                                       const CGameObject* unit) const {
  const CursorArea* area = FindIn(temporary_no_go, point, unit);
  if (area != nullptr && hit != nullptr)
    *hit = CursorAreaHit{area->cinematic_hash, area->event_flag, area->value};
  return area != nullptr;
}

bool CCommandCursor::FindPermanentNoGo(const Vector3& point, CursorAreaHit* hit,
                                       const CGameObject* unit) const {
  const CursorArea* area = FindIn(permanent_no_go, point, unit);
  if (area != nullptr && hit != nullptr)
    *hit = CursorAreaHit{area->cinematic_hash, area->event_flag, area->value};
  return area != nullptr;
}

bool CCommandCursor::FindZoneAt(const Vector3& point, uint32_t* value, const CGameObject* unit) const {
  const CursorArea* area = FindIn(zones, point, unit);
  if (area != nullptr && value != nullptr) *value = area->value;
  return area != nullptr;
}

bool CCommandCursor::IsInAreaChain(const Vector3& point, const CGameObject* unit) const {
  return FindIn(area_chain, point, unit) != nullptr;
}

// Fires every chain area that holds the point, not just the first, and removes each one, so an
// entry fires once.
bool CCommandCursor::FireAreaChainEvents(const Vector3& point, const CGameObject* unit) {
  bool fired = false;
  const CCore* core = CoreOf(unit);
  for (size_t i = 0; i < area_chain.size();) {
    if (!area_chain[i].ContainsUnit(point, core)) {
      ++i;
      continue;
    }
    // The manual trigger the area names is set, carrying the unit's faction.
    const uint32_t faction = core != nullptr ? core->GetFaction() : 0u;
    // A failed set changes only the log line: the area still counts as fired and leaves the list.
    const bool set = CManualTrigger::SetByName(area_chain[i].value, true, faction);
    LOG_INFO(logcat::kInput, "area chain event %08X (faction %08X)%s", area_chain[i].value, faction,
             set ? "" : ": no manual trigger of that name");
    ++chain_events_fired;
    fired = true;
    // The index stays put because the last entry now sits here untested. With A, B, C and a hit on
    // A, C moves to index 0 and is tested next.
    area_chain[i] = area_chain.back();
    area_chain.pop_back();
  }
  return fired;
}

// Stores the soldier's id rather than the pointer. A value of 0 is refused, and a null label is
// kept as hash 0, which the removals below match the same way.
bool CCommandCursor::AddTalkTarget(const char* label, const CAIActor* soldier, uint32_t value) {
  if (soldier == nullptr || value == 0) return false;
  if (talk_targets.size() >= kMaxAreas) {
    LOG_WARN(logcat::kInput, "command cursor: the talk-target list is full (%zu); the target is not added", kMaxAreas);
    return false;
  }
  talk_targets.push_back(
      CursorTalkTarget{label != nullptr ? CrcString(0, label) : 0u, soldier->unique_id, value});
  return true;
}

void CCommandCursor::RemoveTalkTarget(const char* label) {
  const uint32_t key = label != nullptr ? CrcString(0, label) : 0u;
  for (size_t i = 0; i < talk_targets.size(); ++i) {
    if (talk_targets[i].label_hash != key) continue;
    talk_targets[i] = talk_targets.back();
    talk_targets.pop_back();
    return;
  }
}

// Label, unit and value must all match, so one of several targets under the same label can be
// taken out.
bool RemoveTalkTargetOf(CCommandCursor& cursor, const char* label, uint32_t unit_id, uint32_t value) {
  const uint32_t key = label != nullptr ? CrcString(0, label) : 0u;
  std::vector<CursorTalkTarget>& targets = cursor.talk_targets;
  for (size_t i = 0; i < targets.size(); ++i) {
    const CursorTalkTarget& target = targets[i];
    if (target.label_hash != key || target.unit_id != unit_id || target.value != value) continue;
    targets[i] = targets.back();
    targets.pop_back();
    return true;
  }
  return false;
}

void CCommandCursor::TalkToTarget(CAIActor* soldier) {
  ++talk_requests;
  const uint32_t id = soldier != nullptr ? soldier->unique_id : 0;
  const auto listed = std::find_if(talk_targets.begin(), talk_targets.end(),
                                   [id](const CursorTalkTarget& t) { return t.unit_id == id; });
  // The null check is needed besides the search, since a null soldier searches as id 0. If a
  // soldier is listed twice, the earlier entry supplies label and value.
  if (soldier == nullptr || listed == talk_targets.end()) {
    LOG_INFO(logcat::kInput, "talk to actor %u: not a listed talk target", id);
    return;
  }
  CAITeam* team = GetSelectedTeam();
  LOG_INFO(logcat::kInput, "talk to actor %u: value %u, team %08X", id, listed->value,
           team != nullptr ? team->name_hash : 0u);
  SendTeamToTalk(team, soldier, listed->label_hash, listed->value);
}

// Leaves points and count to the caller; until count is set, a slot that was free still counts as
// free.
CursorPath* CCommandCursor::AllocPathRecord(uint32_t owner, int32_t key) {
  CursorPath* slot = nullptr;
  for (CursorPath& candidate : path_slots)
    if (candidate.count == 0) {
      slot = &candidate;
      break;
    }
  if (slot == nullptr) {
    slot = &path_slots[0];
    // With no free slot the lowest stamp loses its path: stamps 5, 3, 8, 4 give the second slot.
    for (CursorPath& candidate : path_slots)
      if (candidate.stamp <= slot->stamp) slot = &candidate;
  }
  slot->owner = owner;
  slot->key = key;
  // Stamps are given on allocation only, so rewriting a path found by owner and key does not make
  // it newer.
  slot->stamp = ++path_stamp;
  return slot;
}

CursorPath* CCommandCursor::FindPathRecord(uint32_t owner, int32_t key) {
  for (CursorPath& slot : path_slots)
    if (slot.owner == owner && slot.key == key) return &slot;
  return nullptr;
}

void CCommandCursor::SetPendingPath(const Vector3* points, int count) {
  if (points == nullptr || count <= 0) return;
  // Clamped before the HUD is told and before the loop, so both use the stored count and the
  // arrays are not overrun. Extra points at the end are dropped.
  count = std::min(count, CursorPath::kPoints);
  NotifyHUDPendingPath(static_cast<uint32_t>(count));
  for (int i = 0; i < count; ++i) {
    Vector3 point = points[i];
    // The ray spans 1.5 above to 2.5 below: for y = 10 it runs from 11.5 to 7.5. On a miss the
    // point stays as given.
    const Vector4 from{point.x, point.y + 1.5f, point.z, 1.0f};
    const Vector4 to{point.x, point.y - 2.5f, point.z, 1.0f};
    RayHit hit;
    hit.request = 0x1;
    if (CPhysicsManager::Get().CastRay(&from, &to, &hit, 12, 0)) point = hit.point;
    pending_path.points[i] = point;
    pending_path.flags[i] = i == count - 1 ? CursorPath::kLastPoint : 0u;
  }
  pending_path.count = static_cast<uint8_t>(count);
}

void CCommandCursor::CopyPendingPath(uint32_t owner, int32_t key) {
  CursorPath* slot = FindPathRecord(owner, key);
  if (slot == nullptr) slot = AllocPathRecord(owner, key);
  const int count = pending_path.count;
  // A key other than -1 keeps just the last two points of a longer path. With count 5, first is 3,
  // so points 3 and 4 land at 0 and 1 and the slot's count becomes 2.
  const int first = key != -1 && count >= 3 ? count - 2 : 0;
  for (int i = first; i < count; ++i) {
    slot->points[i - first] = pending_path.points[i];
    slot->flags[i - first] = pending_path.flags[i];
  }
  // Copying an empty pending path stores 0 here, which frees the slot.
  slot->count = static_cast<uint8_t>(count - first);
}
