#include "script/npc/group_manager.h"

#include <algorithm>

#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "ai/core_registry.h"
#include "characters/soldier.h"
#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "core/debug/stand_in.h"
#include "script/npc/group_member_script.h"
#include "script/waypoint_path.h"
#include "world/spawn_node.h"
#include "world/world_services.h"
#include "world/core.h"

CGroupManager& CGroupManager::Get() {
  static CGroupManager manager;
  return manager;
}

void CGroupManager::Update(float) { TraceCall("CGroupManager::Update"); }

void CGroupManager::ClearLevel() {
  TraceCall("CGroupManager::ClearLevel");
  script_groups = 0;
  proximity_groups = 0;
  current_group = 0;
  flags[0] = flags[1] = 0;
  groups.clear();
  zones.clear();
  commanded_groups.clear();
  GetPlacedWeaponHolder().held.clear();
}

bool CGroupManager::AssignUnit(uint32_t group_name, const COrderParams& order) {
  NoteStandIn("CGroupManager::AssignUnit");
  Group* group = nullptr;
  for (Group& g : groups)
    if (g.name_hash == group_name) group = &g;
  if (group == nullptr) {
    LOG_WARN("script", "group order 0x%08X: no script group 0x%08X, the order reaches no unit", order.orderName,
             group_name);
    return false;
  }
  group->order = order;
  group->has_order = 1;
  LOG_INFO("script",
           "group 0x%08X takes order 0x%08X: kind %u, move %u, flee 0x%08X, idle 0x%08X, path 0x%08X, idle path "
           "0x%08X, area %u (%.1f, %.1f, %.1f), %zu units",
           group_name, order.orderName, order.orderKind, order.moveType, order.flee, order.idle, order.path,
           order.idlePath, order.hasArea, order.areaHalfExtents.x, order.areaHalfExtents.y, order.areaHalfExtents.z,
           group->units.size());
  return true;
}

CGroupManager::Group& CGroupManager::GetOrCreateGroup(uint32_t name_hash) {
  for (Group& group : groups)
    if (group.name_hash == name_hash) return group;
  Group group;
  group.name_hash = name_hash;
  groups.push_back(group);
  ++script_groups;
  return groups.back();
}

void CGroupManager::MarkChanged(Group& group, const CCore* unit) {
  group.changed = 1;
  group.units.push_back(unit);
}

void CGroupManager::AddUnitToGroup(uint32_t group_id) {
  TraceCall("CGroupManager::AddUnitToGroup");
  NoteStandIn("CGroupManager::AddUnitToGroup");
  const Group* group = FindGroup(group_id);
  if (group == nullptr) return;
  commanded_groups.push_back(group_id);
  // The members of a fire-team group, in the world or not, belong to its
  // follow group (the replacements and the carried roster look it up); the
  // spawned ones join the AI team of the group's name.
  if (group->byte == 0) return;
  for (uint32_t member : group->members) {
    for (int32_t i = 0; i < CCoreRegistry::Count(); ++i) {
      auto* core = dynamic_cast<CSoldierCore*>(CCoreRegistry::At(i));
      if (core == nullptr || core->entity_id != member) continue;
      if (core->team_record != group->name_hash) {
        core->LeaveTeamRecord();
        core->JoinTeamRecord(group->name_hash);
        LOG_DEBUG("script", "core %08X: follow group %08X", core->entity_id, group->name_hash);
      }
      JoinFireTeam(core);
    }
  }
}

void CGroupManager::JoinFireTeam(CCore* unit) {
  auto* core = dynamic_cast<CSoldierCore*>(unit);
  const Group* group = core != nullptr ? FindGroup(core->team_record) : nullptr;
  if (group == nullptr || group->byte == 0) return;
  // As the member script's JoinTeam does: out of the present team, the
  // unit's team slot as the soldier's slot, into the team with its buddy
  // teams and the slots renumbered.
  CAIActor* actor = core->GetAISoldier();
  auto* soldier = actor != nullptr ? static_cast<CAISoldier*>(actor->AsSoldier()) : nullptr;
  if (soldier == nullptr || soldier->IsIncapacitated()) return;
  // The soldier's record rounds leave its present team's pool with it and
  // arrive in the new team's.
  CHuman* human = core->GetHuman();
  CSoldier* body = human != nullptr && human->IsType(kTypeCSoldier) ? static_cast<CSoldier*>(human) : nullptr;
  if (body != nullptr) body->TakeAmmunition(core->GetLoadout());
  if (CAITeam* team = soldier->GetTeam()) team->RemoveMember(soldier, true, false);
  soldier->fire_team_slot = static_cast<int32_t>(core->team_slot);
  CAIManager::Get().AddSoldierToTeam(soldier, group->name_hash, true, true, true);
  core->SetTeamHandle(soldier->team_handle);
  if (body != nullptr) body->GiveAmmunition(core->GetLoadout());
}

namespace {
uint32_t ReadWord(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
int32_t ReadCount(const uint8_t* p) {
  const int32_t n = static_cast<int8_t>(p[0]);
  return n > 0 ? n : 0;
}
}  // namespace

void CGroupManager::AddControlZones(const uint8_t* payload, uint32_t length) {
  TraceCall("CGroupManager::AddControlZones");
  // Every read below is bounded by the length as well, so a payload that was
  // not checked stops short instead of reading past its end.
  uint32_t at = 0;
  if (length < 4) return;
  const int32_t entries = ReadCount(payload);
  at = 4;
  for (int32_t e = 0; e < entries && at + 8 <= length; ++e) {
    ControlZone zone;
    zone.path_hash = ReadWord(payload + at);
    const int32_t points = ReadCount(payload + at + 4);
    at += 8;
    for (int32_t p = 0; p < points && at + 4 <= length; ++p) {
      const int32_t words = ReadCount(payload + at);
      at += 4;
      std::vector<uint32_t> regions;
      for (int32_t w = 0; w < words && at + 4 <= length; ++w, at += 4)
        regions.push_back(ReadWord(payload + at));
      zone.points.push_back(std::move(regions));
    }
    zones.push_back(std::move(zone));
  }
}

void CGroupManager::ResolveGroupMembers() {
  TraceCall("CGroupManager::ResolveGroupMembers");
  // The level lists members by entity id; the ones whose core exists join the
  // group's units, in list order and without marking the group changed. The
  // id list stays: the spawn encounters, replacements and box triggers read
  // it. A unit already listed (one that joined before) is not listed twice.
  const CSpawnManager& spawns = CSpawnManager::Get();
  size_t joined = 0;
  for (Group& group : groups) {
    for (const uint32_t member : group.members) {
      const CCore* core = spawns.FindCore(member);
      if (core == nullptr) {
        LOG_WARN("script", "group 0x%08X: member 0x%08X names no unit", group.name_hash, member);
        continue;
      }
      if (std::find(group.units.begin(), group.units.end(), core) != group.units.end()) continue;
      group.units.push_back(core);
      ++joined;
    }
  }
  LOG_INFO("script", "group members: %zu units joined %zu groups", joined, groups.size());
}
void CGroupManager::InitZones() { TraceCall("CGroupManager::InitZones"); }

bool CGroupManager::IsUnitInGroup(uint32_t group_id, const CCore* unit) const {
  if (unit == nullptr || group_id == 0) return false;
  for (const Group& group : groups) {
    if (group.name_hash != group_id) continue;
    for (const CCore* member : group.units)
      if (member == unit) return true;
    return false;
  }
  return false;
}

CPlacedWeaponHolder& GetPlacedWeaponHolder() {
  static CPlacedWeaponHolder holder;
  return holder;
}

CSavePointManager& CSavePointManager::Get() {
  static CSavePointManager manager;
  return manager;
}

// The NPC-script states come with the save points' saved state; until
// then no state is current.
const CSavePointManager::State* CSavePointManager::CurrentState() const {
  NoteStandIn("CNPCStateManager::CurrentState");
  return nullptr;
}

void CSavePointManager::Activate() {
  if (active != 0) return;
  active = 1;
  words[0] = words[1] = 0;
  timer = 0.0f;
  flag = 0;
  save_points_.clear();
  current_save_point = 0;
}

void CSavePointManager::Deactivate() {
  active = 0;
  save_points_.clear();
  current_save_point = 0;
}

bool CSavePointManager::RegisterSavePoint(uint32_t key, bool is_active, uint32_t name) {
  if (FindSavePoint(key) != nullptr) return false;
  if (is_active)
    for (SavePoint& point : save_points_) point.active = 0;
  SavePoint point;
  point.name = name;
  point.key = key;
  point.active = is_active ? 1 : 0;
  save_points_.push_back(point);
  return true;
}

CSavePointManager::SavePoint* CSavePointManager::FindSavePoint(uint32_t key) {
  for (SavePoint& point : save_points_)
    if (point.key == key) return &point;
  return nullptr;
}

void CSavePointManager::Draw() {
  TraceCall("CSavePointManager::Draw");
  ++draws;
}

void CGroupManager::Serialize(CBitStream&, int) { TraceCall("CGroupManager::Serialize"); }

void CSavePointManager::Serialize(CBitStream&, int) { TraceCall("CSavePointManager::Serialize"); }

// --- What the spawn manager asks of a group member. ---

void CGroupMemberScript::OnSpawned(const CWaypoint* start, const CWaypoint* destination, bool player, bool) {
  TraceCall("CGroupMemberScript::OnSpawned");
  NoteStandIn("CGroupMemberScript::OnSpawned");
  despawned_ = false;
  leaving_ = false;
  player_spawn_ = player;
  const CWaypoint* target = destination != nullptr ? destination : start;
  if (target != nullptr) destination_ = target->position;
}

void CGroupMemberScript::SendToDespawn(CCore* core) {
  TraceCall("CGroupMemberScript::SendToDespawn");
  NoteStandIn("CGroupMemberScript::SendToDespawn");
  if (leaving_ || core == nullptr) return;
  leaving_ = true;
  // Until members walk, the member leaves at once at the nearest node of
  // its faction; without one it leaves where it stands.
  CSpawnManager& spawns = CSpawnManager::Get();
  const CAIActor* actor = core->GetAIActor();
  const Vector3 at = actor != nullptr ? actor->GetPosition() : core->GetPosition();
  if (const CSpawnNode* node = spawns.FindNearestSpawnNode(at, core->GetFaction())) destination_ = node->Position();
  spawns.DespawnCore(core);
}

bool CGroupMemberScript::IsDestinationFree(const Vector3&) const {
  NoteStandIn("CGroupMemberScript::IsDestinationFree");
  return true;
}

bool CGroupManager::AddUnitToGroup(uint32_t group_id, const CCore* unit) {
  TraceCall("CGroupManager::AddUnitToGroup");
  if (unit == nullptr) return false;
  for (Group& group : groups) {
    if (group.name_hash != group_id) continue;
    for (const CCore* member : group.units)
      if (member == unit) return true;
    if (!group.HasMember(unit->entity_id)) group.members.push_back(unit->entity_id);
    MarkChanged(group, unit);
    return true;
  }
  return false;
}

bool CGroupManager::RemoveUnitFromGroup(uint32_t group_id, const CCore* unit) {
  TraceCall("CGroupManager::RemoveUnitFromGroup");
  for (Group& group : groups) {
    if (group.name_hash != group_id) continue;
    bool removed = false;
    for (auto it = group.units.begin(); it != group.units.end();) {
      if (*it == unit) {
        it = group.units.erase(it);
        removed = true;
      } else {
        ++it;
      }
    }
    for (auto it = group.members.begin(); unit != nullptr && it != group.members.end();) {
      if (*it == unit->entity_id) it = group.members.erase(it); else ++it;
    }
    if (removed) group.changed = 1;
    return removed;
  }
  return false;
}
