/*
 * Keeps two layers of groups and moves orders between them. The level's records become script
 * groups, which list entity ids and, once resolved against existing cores, the units themselves;
 * an order then turns a script group, the surroundings of a unit or a unit's present group into
 * the live group that takes it. Live groups store ids and look their units up on demand, while
 * each unit points back through group_ai, so the two sides have to be changed together. Records
 * must be read before members are resolved, and members resolved before an order can gather them.
 * Saving runs in numbered passes, even ones writing and odd ones reading, with the live groups
 * recreated empty before their members are filled in.
 */
#include "script/npc/group_manager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "ai/ai_vehicle.h"
#include "ai/core_registry.h"
#include "characters/soldier.h"
#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "foundation/level/level_object_file.h"
#include "core/serial/bit_stream.h"
#include "core/serial/object_ref.h"
#include "core/time/clock.h"
#include "hud/hud_services.h"
#include "physics/vehicle.h"
#include "shell/shell_services.h"
#include "script/npc/group_member_script.h"
#include "script/npc/member_soldier.h"
#include "script/waypoint_path.h"
#include "world/spawn_node.h"
#include "world/world_services.h"
#include "world/core.h"

namespace {

// The AI team of an actor's soldier, or null.
CAITeam* TeamOfActor(const CAIActor* actor) {
  // Null and non-soldier actors both end as null here, so callers can pass on whatever GetAIActor
  // gave them.
  const CAIActor* soldier = actor != nullptr ? actor->AsSoldier() : nullptr;
  return soldier != nullptr ? static_cast<const CAISoldier*>(soldier)->GetTeam() : nullptr;
}

// A core can be found by id without being in the world, so code that needs a present body asks
// this as well as testing for null.
bool IsSpawned(const CCore* unit) { return unit != nullptr && unit->spawn_state == kCoreInWorld; }

// Height is left out: points 3 apart in x, 4 in z and 10 in y are 5 apart here.
float FlatDistance(const Vector3& a, const Vector3& b) {
  const float dx = a.x - b.x;
  const float dz = a.z - b.z;
  const float sum = dx * dx + dz * dz;
  return std::sqrt(sum);
}

// Height counts here, unlike in FlatDistance. Compare the result with another square, as
// CountMembersCloser does, or take the root before testing it against a plain distance.
float SquaredDistance(const Vector3& a, const Vector3& b) {
  const float dx = a.x - b.x;
  const float dy = a.y - b.y;
  const float dz = a.z - b.z;
  return dx * dx + dy * dy + dz * dz;
}

// The count goes first, in 32 bits, because ReadUnitRefs needs it to know how many references
// follow.
void WriteUnitRefs(CBitStream& stream, const std::vector<const CCore*>& units) {
  stream.WriteBits(static_cast<uint32_t>(units.size()), 32);
  for (const CCore* unit : units) WriteObjectRef(stream, unit);
}

bool ReadUnitRefs(CBitStream& stream, std::vector<const CCore*>& units) {
  const uint32_t count = stream.ReadBits(32);
  // The count comes from the stream, so it is held against the bits left, at least one for each
  // reference, before the loop trusts it. Units are appended to what the list already holds, and a
  // reference that reads as null is pushed too.
  if (!object_ref_detail::CountFits(stream, count, 1)) return false;
  for (uint32_t i = 0; i < count; ++i) units.push_back(ReadObjectRefAs<CCore>(stream));
  return true;
}

}  // namespace

// Ownership is decided by player id, not by comparing cores. Without a local player no unit is
// his.
bool IsLocalPlayersUnit(const CCore* unit) {
  const CPlayerRecord* local = CPlayerManager::Get().GetLocalPlayer();
  return unit != nullptr && local != nullptr && unit->player_id == local->player_id;
}

// --- Live groups ---

CGroupAI::CGroupAI(uint32_t group_key, bool fire_team) : key(group_key), fireTeam(fire_team ? 1 : 0) {}

// Ids are resolved anew on each call and those without a core are skipped, so the result can be
// shorter than members. It is a separate list, so a caller's loop is not disturbed when a unit
// leaves the group on the way.
std::vector<CCore*> CGroupAI::MemberUnits() const {
  std::vector<CCore*> units;
  const CSpawnManager& spawns = CSpawnManager::Get();
  for (const uint32_t id : members)
    if (CCore* unit = spawns.FindCore(id)) units.push_back(unit);
  return units;
}

void CGroupAI::ApplyOrder(const COrderParams& new_order) {
  // The group's own order and zone are set before any member takes the order, so a member that
  // looks at its group from TakeOrder finds the new state. The zone is looked up by the order's
  // reserved4, and a failed lookup replaces the former zone as well.
  order = new_order;
  zone = CGroupManager::Get().zones.FindZone(order.reserved4);
  for (CCore* unit : MemberUnits()) unit->TakeOrder(order);
}

// Compares ids, so the unit need not be in the world to count.
bool CGroupAI::HasMember(const CCore* unit) const {
  return unit != nullptr && std::find(members.begin(), members.end(), unit->entity_id) != members.end();
}

// Drops the first matching id and ignores an unknown one. The unit's group_ai is not touched;
// whoever calls this has to see to that link.
void CGroupAI::RemoveMemberById(uint32_t entity_id) {
  auto it = std::find(members.begin(), members.end(), entity_id);
  if (it != members.end()) members.erase(it);
}

// The first member in list order with a team decides. This is the soldier's own team; GetGroupTeam
// goes on from it to the fire team.
CAIActor* CGroupAI::GetCommandingTeam() const {
  for (const CCore* unit : MemberUnits())
    if (CAITeam* team = TeamOfActor(unit->GetAIActor())) return team;
  return nullptr;
}

// One member has to meet all the conditions at once: in the world, with a soldier who is not
// incapacitated, and a script that says officer.
bool CGroupAI::HasLivingOfficer() const {
  for (const CCore* unit : MemberUnits()) {
    if (!IsSpawned(unit)) continue;
    const CAIActor* soldier = unit->GetAISoldier();
    if (soldier == nullptr || soldier->IsIncapacitated()) continue;
    const CGroupMemberScript* script = unit->GetGroupMemberScript();
    if (script != nullptr && script->IsOfficer()) return true;
  }
  return false;
}

// Measured flat, so a member on another floor counts by his ground distance. The test is strict:
// at radius 5 a member exactly 5 away is not within. A null except_unit leaves nobody out.
bool CGroupAI::AnyMemberWithin(const Vector3& point, const CCore* except_unit, float radius) const {
  for (const CCore* unit : MemberUnits()) {
    if (unit == except_unit) continue;
    const CAIActor* actor = unit->GetAIActor();
    if (actor == nullptr || actor->IsIncapacitated()) continue;
    if (FlatDistance(actor->GetPosition(), point) < radius) return true;
  }
  return false;
}

// Gives the asker's rank by distance to the point, 0 being the nearest. With the asker 5 away and
// others at 3, 5 and 8, the squares 9, 25 and 64 are held against 25 and the answer is 1. Ties do
// not count, so two equally distant members get the same rank. An asker without an actor also gets
// 0.
int32_t CGroupAI::CountMembersCloser(const CCore* asking_unit, const Vector3& point) const {
  const CAIActor* asker = asking_unit != nullptr ? asking_unit->GetAIActor() : nullptr;
  if (asker == nullptr) return 0;
  const float d = SquaredDistance(asker->GetPosition(), point);
  int32_t count = 0;
  for (const CCore* unit : MemberUnits()) {
    if (unit == asking_unit || !IsSpawned(unit)) continue;
    const CAIActor* actor = unit->GetAIActor();
    if (actor != nullptr && SquaredDistance(actor->GetPosition(), point) < d) ++count;
  }
  return count;
}

bool CGroupAI::AllMembersInOrderArea() const {
  // Stays false until a member with a script is seen, so an empty group is not reported as
  // arrived. A script that is no group member script has no area to miss and counts as inside.
  bool answer = false;
  for (const CCore* unit : MemberUnits()) {
    CEntityScript* script = unit->GetScript();
    if (script == nullptr) continue;
    const CGroupMemberScript* member = script->AsGroupMemberScript();
    if (member != nullptr && !member->IsInOrderArea()) return false;
    answer = true;
  }
  return answer;
}

// Members whose script is not a CMemberSoldier are passed over. The method is const for the group
// only; the members it visits may change.
void CGroupAI::VisitMemberThreats() const {
  for (CCore* unit : MemberUnits()) {
    if (auto* member = dynamic_cast<CMemberSoldier*>(unit->GetGroupMemberScript())) member->ShareGroupThreats();
  }
}

// Picks one member's primary target for the whole group. With an asker, each near member's target
// replaces the one before, so the last near member in list order wins; without one nobody is near
// and the first target found stays. If two near members aim at X and then Y, an asker gets Y and a
// null asker gets X. The asker is not left out of the search.
CAIActor* CGroupAI::FindGroupTarget(const CCore* asking_unit) const {
  const CAIActor* asker = asking_unit != nullptr ? asking_unit->GetAIActor() : nullptr;
  CAIActor* result = nullptr;
  for (const CCore* unit : MemberUnits()) {
    if (!IsSpawned(unit)) continue;
    CAIActor* actor = unit->GetAIActor();
    if (actor == nullptr) continue;
    const bool near = asker != nullptr && std::sqrt(SquaredDistance(asker->GetPosition(), actor->GetPosition())) <
                                              99999.0f;
    // A member who is not near may only supply a target while there is none yet.
    if (!near && result != nullptr) continue;
    const CAIThreatEntry* entry = actor->threat_list.GetPrimaryTarget();
    // An entry with a running lost timer or with the lowest flag bit set is passed over, leaving
    // any earlier result as it is.
    if (entry == nullptr || entry->lost_timer != 0.0f || (entry->flags & 1u) != 0) continue;
    if (CAIActor* target = entry->TargetActor()) result = target;
  }
  return result;
}

void CGroupAI::RecordGoalDestination(const CCore* unit, const Vector3& point) {
  if (unit == nullptr) return;
  const uint32_t id = unit->entity_id;
  // A unit holds one destination claim at a time, so his old one goes before the new one is added.
  // Records of other kinds stay. New records go to the back, which keeps the oldest in front,
  // where the capacity limit removes them.
  std::erase_if(history, [id](const HistoryRecord& r) { return r.unit == id && r.kind == kClaimedDestination; });
  HistoryRecord record;
  record.point = point;
  record.kind = kClaimedDestination;
  record.time = CClock::GetGameClock().GetTotalSeconds();
  record.unit = id;
  history.push_back(record);
  while (history.size() > kHistoryCapacity) history.pop_back();
}

// Pass 3 reads what pass 2 wrote and pass 5 what pass 4 wrote, field by field. A change to one of
// a pair needs the same change in the other, or everything after it in the stream is misread.
bool CGroupAI::Serialize(CBitStream& stream, int pass) {
  switch (pass) {
    case 2: {
      const std::vector<CCore*> units = MemberUnits();
      WriteUnitRefs(stream, std::vector<const CCore*>(units.begin(), units.end()));
      stream.WriteBits(static_cast<uint32_t>(members.size()), 32);
      for (const uint32_t id : members) stream.WriteBits(id, 32);
      return true;
    }
    case 3: {
      std::vector<const CCore*> by_reference;
      // These references are read to carry the stream past what pass 2 wrote; the member list
      // itself is rebuilt from the ids that follow.
      if (!ReadUnitRefs(stream, by_reference)) return false;
      // The old links have to go before members is cleared, because MemberUnits works from that
      // list. A unit that already points to another group keeps its link.
      for (CCore* unit : MemberUnits())
        if (unit->group_ai == this) unit->group_ai = nullptr;
      members.clear();
      const uint32_t count = stream.ReadBits(32);
      if (!object_ref_detail::CountFits(stream, count, 32)) return false;
      for (uint32_t i = 0; i < count; ++i) {
        const uint32_t id = stream.ReadBits(32);
        CCore* unit = CSpawnManager::Get().FindCore(id);
        // An id without a core is dropped, so the restored group can be smaller than the saved
        // one. The others get their link set directly, without going through JoinGroup.
        if (unit == nullptr) continue;
        members.push_back(id);
        unit->group_ai = this;
      }
      return true;
    }
    case 4: stream.WriteFloat(reserved); return true;
    case 5: reserved = stream.ReadFloat(); return true;
    default: return true;
  }
}

// --- Script groups ---

// The HUD's and the radial menus' question: the commanding fire team of the
// group's live group, else the fire team of the first member unit that has
// one, else the AI team of the group's name.
CAIActor* CGroupManager::Group::GetCommandingTeam() const {
  // GetGroupTeam and the loop below both answer with a fire team, while the last resort returns
  // the team found under the name as it is.
  if (CAIActor* team = CGroupManager::Get().GetGroupTeam(name_hash)) return team;
  for (const CCore* unit : units)
    if (CAITeam* team = TeamOfActor(unit != nullptr ? unit->GetAIActor() : nullptr)) return team->GetFireTeam();
  return CAIManager::Get().FindTeamByName(name_hash);
}

// Id 0 stands for no unit and never matches, even if the list holds a 0.
bool CGroupManager::Group::HasMember(uint32_t entity_id) const {
  return entity_id != 0 && std::find(members.begin(), members.end(), entity_id) != members.end();
}

bool CGroupManager::Group::ContainsUnit(const CCore* unit) const {
  return unit != nullptr && std::find(units.begin(), units.end(), unit) != units.end();
}

// Sets changed so that the save carries the unit list. Only units grows: the id list is left
// alone, and a unit already present would be listed again.
void CGroupManager::Group::AddUnit(const CCore* unit) {
  if (unit == nullptr) return;
  changed = 1;
  units.push_back(unit);
}

// The group counts as changed even when the unit was not in it; the save then merely writes the
// list out.
void CGroupManager::Group::RemoveUnit(const CCore* unit) {
  if (unit == nullptr) return;
  changed = 1;
  auto it = std::find(units.begin(), units.end(), unit);
  if (it != units.end()) units.erase(it);
}

bool CGroupManager::Group::Serialize(CBitStream& stream, int pass) {
  if (pass == 2) {
    stream.WriteBool(changed != 0);
    // The unit list is written only when it differs from what the level set up; otherwise the flag
    // alone is saved and loading keeps the list already there.
    if (changed != 0) WriteUnitRefs(stream, units);
    stream.WriteBool(byte != 0);
    return true;
  }
  if (pass == 3) {
    changed = stream.ReadBool() ? 1 : 0;
    if (changed != 0) {
      units.clear();
      if (!ReadUnitRefs(stream, units)) return false;
      // References that came back null are removed because other code, BuildGroupAI among it, uses
      // the entries without a null test.
      std::erase(units, nullptr);
    }
    byte = stream.ReadBool() ? 1 : 0;
  }
  return true;
}

// --- The manager ---

CGroupManager& CGroupManager::Get() {
  static CGroupManager manager;
  return manager;
}

void CGroupManager::Update(float step_seconds) {
  TraceCall("CGroupManager::Update");
  zones.Census(step_seconds);
}

// Units are reached through MemberUnits, so this has to run while the spawn manager can still find
// them. The comparison with the group spares a unit that has since joined another one.
void CGroupManager::DropGroupAIs() {
  // The units' links to live groups go with the groups.
  for (const std::unique_ptr<CGroupAI>& group : groupAIs)
    for (CCore* unit : group->MemberUnits())
      if (unit->group_ai == group.get()) unit->group_ai = nullptr;
  groupAIs.clear();
}

// The live groups go first, while their units can be unlinked. The proximity counter starts again
// at 0, so its group names repeat from one level to the next, and the placed weapon holder, which
// lives outside the manager, is emptied here too.
void CGroupManager::Reset() {
  TraceCall("CGroupManager::ClearLevel");
  DropGroupAIs();
  groups.clear();
  proxGroupCounter = 0;
  zones.Clear();
  commanded_groups.clear();
  GetPlacedWeaponHolder().held.clear();
}

// A record holds the name hash at byte 0, the fire-team flag at 4, a signed count at 8 and 4-byte
// ids from 12. A 20-byte record has room for (20 - 12) / 4 = 2 ids; if it lists 3, the first two
// are kept and the result is false with the reason in why.
bool CGroupManager::ReadGroupChunk(const uint8_t* payload, uint32_t length, std::string* why) {
  if (payload == nullptr || length < 12) {
    if (why != nullptr) *why = "\"GRPD\": " + std::to_string(length) + " bytes, a group record needs 12";
    return false;
  }
  // A second record with the same name adds its ids to the existing group, and its flag replaces
  // the earlier one.
  Group& group = GetOrCreateGroup(PayloadU32(payload, 0));
  group.byte = payload[4] != 0 ? 1 : 0;
  const auto listed = static_cast<int32_t>(PayloadU32(payload + 8, 0));
  const uint32_t fits = (length - 12) / 4;
  // A negative count is taken as an empty list; cast straight to unsigned it would become a huge
  // one.
  uint32_t count = listed > 0 ? static_cast<uint32_t>(listed) : 0;
  bool whole = true;
  if (count > fits) {
    if (why != nullptr) {
      char line[128];
      std::snprintf(line, sizeof line, "\"GRPD\" 0x%08X: %u members listed, %u fit the record", group.name_hash, count,
                    fits);
      *why = line;
    }
    count = fits;
    whole = false;
  }
  for (uint32_t i = 0; i < count; ++i) group.members.push_back(PayloadU32(payload + 12 + 4 * i, 0));
  return whole;
}

bool CGroupManager::GiveOrder(uint32_t id, const COrderParams& order) {
  TraceCall("CGroupManager::GiveOrder");
  // Serves the log line at the end, which tells a newly made live group from one that was there
  // before.
  const size_t made_before = groupAIs.size();
  CGroupAI* group = nullptr;
  CSpawnManager& spawns = CSpawnManager::Get();
  // The kind decides who takes the order: 6 the group the followed unit is in, 5 a new group of
  // those around him, 7 that unit alone, and the rest the script group named by id. A case that
  // finds nobody leaves group null, which ends in the warning and false.
  switch (order.orderKind) {
    case 6: {
      CCore* target = spawns.FindCore(order.followedEntity);
      group = target != nullptr ? target->group_ai : nullptr;
      break;
    }
    case 5: {
      CCore* target = spawns.FindCore(order.followedEntity);
      // A unit that is not in the world has no soldier to gather around.
      const CAIActor* soldier = IsSpawned(target) ? target->GetAISoldier() : nullptr;
      if (soldier != nullptr) group = CreateProximityGroup(soldier->GetPosition(), target->faction);
      break;
    }
    case 7: {
      CCore* target = spawns.FindCore(order.followedEntity);
      if (target == nullptr) break;
      // The unit is taken out of its live group before it takes the order, since this order is for
      // him and not for the group.
      target->LeaveGroup();
      target->TakeOrder(order);
      LOG_INFO("script", "order 0x%08X: unit 0x%08X takes it alone", order.orderName, target->entity_id);
      return true;
    }
    default: group = BuildGroupAI(id); break;
  }
  if (group == nullptr) {
    LOG_WARN("script", "order 0x%08X (kind %u) for 0x%08X reaches no group", order.orderName, order.orderKind, id);
    return false;
  }
  group->ApplyOrder(order);
  const CAIActor* team = GetGroupTeam(group->key);
  LOG_INFO("script",
           "group 0x%08X takes order 0x%08X: kind %u, move %u, flee 0x%08X, idle 0x%08X, path 0x%08X, idle path "
           "0x%08X, area %u (%.1f, %.1f, %.1f); %s live group 0x%08X, %zu members, team %s, area %s, zone %s",
           order.orderKind == 5 || order.orderKind == 6 ? group->key : id, order.orderName, order.orderKind,
           order.moveType, order.flee, order.idle, order.path, order.idlePath, order.hasArea,
           static_cast<double>(order.areaHalfExtents.x), static_cast<double>(order.areaHalfExtents.y),
           static_cast<double>(order.areaHalfExtents.z), groupAIs.size() > made_before ? "new" : "existing", group->key,
           group->members.size(), team != nullptr ? "found" : "none", order.hasArea != 0 ? "yes" : "no",
           group->zone != nullptr ? "found" : "none");
  return true;
}

// Brings the units of the named script group together in one live group, taking them out of
// whatever groups they were in. An existing live group under the same id is used again; an unknown
// id gives null.
CGroupAI* CGroupManager::BuildGroupAI(uint32_t id) {
  CGroupAI* result = nullptr;
  for (Group& group : groups) {
    if (group.name_hash != id) continue;
    for (const CCore* member : group.units) {
      auto* unit = const_cast<CCore*>(member);
      const CAIActor* actor = unit->GetAIActor();
      // A vehicle gets no live group: it is given the group id and shown on the HUD, and the null
      // result makes GiveOrder report that the order reached no group.
      if (actor != nullptr && actor->AsVehicle() != nullptr) {
        if (CVehicle* vehicle = static_cast<const CAIVehicle*>(actor->AsVehicle())->GetVehicle())
          vehicle->group_id = id;
        AddPlayerUnitToHUD(unit, IsLocalPlayersUnit(unit), 0);
        return nullptr;
      }
      unit->LeaveGroup();
    }
    // Looked up only after the units have left, so no pointer to a live group is held across the
    // LeaveGroup calls.
    result = FindGroupAI(id);
    if (result == nullptr) {
      groupAIs.push_back(std::make_unique<CGroupAI>(id, group.byte != 0));
      result = groupAIs.back().get();
    }
    for (const CCore* member : group.units) const_cast<CCore*>(member)->JoinGroup(result);
  }
  return result;
}

// Makes a new group without looking for one with the same key, so the caller has to supply a fresh
// key. Such a group never counts as a fire team.
CGroupAI* CGroupManager::CreateGroupAI(uint32_t key, const std::vector<CCore*>& units) {
  for (CCore* unit : units) unit->LeaveGroup();
  groupAIs.push_back(std::make_unique<CGroupAI>(key, false));
  // The plain pointer stays good when groupAIs grows, because the list owns the groups through
  // unique_ptr and only the owners move.
  CGroupAI* group = groupAIs.back().get();
  for (CCore* unit : units) unit->JoinGroup(group);
  return group;
}

CGroupAI* CGroupManager::CreateProximityGroup(const Vector3& point, uint32_t faction) {
  std::vector<CCore*> near;
  for (CAIActor* actor : CSpawnManager::Get().live_actors) {
    CCore* unit = actor != nullptr ? actor->core : nullptr;
    if (unit == nullptr || unit->faction != faction || !IsSpawned(unit)) continue;
    // The distance includes height and the limit is strict, so a unit exactly 20 away is left out.
    if (std::sqrt(SquaredDistance(actor->GetPosition(), point)) < 20.0f) near.push_back(unit);
  }
  char name[32];
  std::snprintf(name, sizeof name, "_ProxGroup_%u", proxGroupCounter);
  // Counts up before the empty test, so a failed attempt uses up its name too: if number 4 finds
  // nobody, the next group is _ProxGroup_5.
  ++proxGroupCounter;
  if (near.empty()) return nullptr;
  return CreateGroupAI(CrcString(0, name), near);
}

CGroupAI* CGroupManager::FindGroupAI(uint32_t key) const {
  for (const std::unique_ptr<CGroupAI>& group : groupAIs)
    if (group->key == key) return group.get();
  return nullptr;
}

// Asks the live group first. Failing that, the first unit of the script group alone decides, and a
// vehicle or a unit of another control kind in that place gives null even if later units have a
// team.
CAIActor* CGroupManager::GetGroupTeam(uint32_t key) const {
  if (const CGroupAI* live = FindGroupAI(key)) {
    if (CAIActor* team = live->GetCommandingTeam()) return team->AsTeam()->GetFireTeam();
  }
  const Group* group = FindGroup(key);
  if (group == nullptr || group->units.empty()) return nullptr;
  const CCore* first = group->units.front();
  const CAIActor* actor = first->GetAIActor();
  if (actor != nullptr && actor->AsVehicle() != nullptr) return nullptr;
  if (first->control_kind != kCoreControlCivilian && first->control_kind != kCoreControlSoldier) return nullptr;
  const CEntityScript* script = first->GetScript();
  CAITeam* team = script != nullptr ? TeamOfActor(script->GetActor()) : nullptr;
  return team != nullptr ? team->GetFireTeam() : nullptr;
}

CGroupManager::Group& CGroupManager::GetOrCreateGroup(uint32_t name_hash) {
  if (Group* group = FindGroup(name_hash)) return *group;
  Group group;
  group.name_hash = name_hash;
  // The list takes a copy, so the reference returned is to the listed group and not to the local
  // one.
  groups.push_back(group);
  return groups.back();
}

// Enters a known group among the commanded ones and, if it is a fire-team group, brings its listed
// soldiers in. An unknown id changes nothing.
void CGroupManager::AddUnitToGroup(uint32_t group_id) {
  TraceCall("CGroupManager::AddUnitToGroup");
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
      // A core already on this group's record is left there instead of leaving and joining again.
      if (core->team_record != group->name_hash) {
        core->LeaveTeamRecord();
        core->JoinTeamRecord(group->name_hash);
        LOG_DEBUG("script", "core %08X: follow group %08X", core->entity_id, group->name_hash);
      }
      // Has to follow the record change, because JoinFireTeam finds the group through the core's
      // team_record.
      JoinFireTeam(core);
    }
  }
}

// Does nothing for a unit that is no soldier core, whose record names no fire-team group, or whose
// soldier is absent or incapacitated.
void CGroupManager::JoinFireTeam(CCore* unit) {
  auto* core = dynamic_cast<CSoldierCore*>(unit);
  const Group* group = core != nullptr ? FindGroup(core->team_record) : nullptr;
  if (group == nullptr || group->byte == 0) return;
  CAIActor* actor = core->GetAISoldier();
  auto* soldier = actor != nullptr ? static_cast<CAISoldier*>(actor->AsSoldier()) : nullptr;
  if (soldier == nullptr || soldier->IsIncapacitated()) return;
  MoveSoldierToTeam(core, soldier, group->name_hash, true);
}

void CGroupManager::AddControlZones(const uint8_t* payload, uint32_t length) {
  TraceCall("CGroupManager::AddControlZones");
  std::string why;
  if (!zones.ReadChunk(payload, length, &why)) LOG_WARN("script", "control zones: %s; the rest is left out", why.c_str());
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
      // Pushed directly because AddUnit would set changed, and every group would then write its
      // unit list into the save.
      group.units.push_back(core);
      ++joined;
    }
  }
  LOG_INFO("script", "group members: %zu units joined %zu groups", joined, groups.size());
}

void CGroupManager::InitZones() {
  TraceCall("CGroupManager::InitZones");
  zones.InitZones();
}

// Goes by the resolved units, not the id list, so a listed member whose core has not joined yet is
// not in the group.
bool CGroupManager::IsUnitInGroup(uint32_t group_id, const CCore* unit) const {
  if (unit == nullptr || group_id == 0) return false;
  const Group* group = FindGroup(group_id);
  return group != nullptr && group->ContainsUnit(unit);
}

const CGroupManager::Group* CGroupManager::FindGroup(uint32_t group_id) const {
  for (const Group& group : groups)
    if (group.name_hash == group_id) return &group;
  return nullptr;
}

CGroupManager::Group* CGroupManager::FindGroup(uint32_t group_id) {
  for (Group& group : groups)
    if (group.name_hash == group_id) return &group;
  return nullptr;
}

// Passes 0 and 1 carry the number and keys of the live groups; later passes carry contents without
// any key. Contents are therefore matched by position: script groups first, then live groups, each
// in list order, so loading needs the same script groups in the same order as saving.
bool CGroupManager::Serialize(CBitStream& stream, int pass) {
  TraceCall("CGroupManager::Serialize");
  if (pass == 0) {
    stream.WriteBits(static_cast<uint32_t>(groupAIs.size()), 32);
    for (const std::unique_ptr<CGroupAI>& group : groupAIs) stream.WriteBits(group->key, 32);
    return true;
  }
  if (pass == 1) {
    // The live groups the level's start made give way to the saved ones.
    DropGroupAIs();
    const uint32_t count = stream.ReadBits(32);
    // Each key takes 32 bits, so a count of 3 needs 96 bits left in the stream.
    if (!object_ref_detail::CountFits(stream, count, 32)) {
      LOG_ERROR("script", "group snapshot: %u live groups do not fit the bits left", count);
      return false;
    }
    for (uint32_t i = 0; i < count; ++i) {
      const uint32_t key = stream.ReadBits(32);
      // The fire-team flag is not in the stream but comes from the script group of the same name.
      // A proximity group has none and comes back without the flag, as it was made.
      const Group* group = FindGroup(key);
      groupAIs.push_back(std::make_unique<CGroupAI>(key, group != nullptr && group->byte != 0));
    }
    return true;
  }
  for (Group& group : groups)
    if (!group.Serialize(stream, pass)) {
      LOG_ERROR("script", "group snapshot: script group 0x%08X does not fit the bits left", group.name_hash);
      return false;
    }
  for (const std::unique_ptr<CGroupAI>& group : groupAIs)
    if (!group->Serialize(stream, pass)) {
      LOG_ERROR("script", "group snapshot: live group 0x%08X does not fit the bits left", group->key);
      return false;
    }
  return true;
}

// One holder shared by all callers, made on first use; CGroupManager::Reset empties its held list.
CPlacedWeaponHolder& GetPlacedWeaponHolder() {
  static CPlacedWeaponHolder holder;
  return holder;
}

// Returns true whenever the group exists, whether the unit was new or already there, and false for
// a null unit or an unknown group. A unit already listed does not mark the group changed.
bool CGroupManager::AddUnitToGroup(uint32_t group_id, const CCore* unit) {
  TraceCall("CGroupManager::AddUnitToGroup");
  if (unit == nullptr) return false;
  for (Group& group : groups) {
    if (group.name_hash != group_id) continue;
    for (const CCore* member : group.units)
      if (member == unit) return true;
    // The level may have listed the id before the unit itself joined, so it is added only if
    // absent. Both lists are kept in step because some readers use the ids.
    if (!group.HasMember(unit->entity_id)) group.members.push_back(unit->entity_id);
    MarkChanged(group, unit);
    return true;
  }
  return false;
}

// Takes every entry of the unit out of both lists. The result and the changed mark depend on the
// unit list alone, which is the one the save writes. Live groups are not touched.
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
    // The null test in the loop condition protects the read of entity_id; a null unit skips the id
    // list altogether.
    for (auto it = group.members.begin(); unit != nullptr && it != group.members.end();) {
      if (*it == unit->entity_id) it = group.members.erase(it); else ++it;
    }
    if (removed) group.changed = 1;
    return removed;
  }
  return false;
}
