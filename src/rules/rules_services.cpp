/*
 * Keeps a level's casualty-evacuation drops and points in two fixed arrays, plus a list of places
 * that can send a medic, and answers lookups by id, unit, faction and position. RegisterDrop and
 * AddPoint refuse entries until SetUpLevel has run. Both arrays stay packed from index 0, and
 * removing an entry shifts the later ones down, so a pointer into them may name a different record
 * after a removal. Drops are counted by use and leave when the last use ends; points are removed
 * by id. The manager saves the next drop id and the points, while a drop's record has its own
 * Serialize and comes back through RestoreDrop.
 */
#include "rules/rules_services.h"

#include <algorithm>
#include <cmath>

#include "ai/ai_soldier.h"
#include "ai/ai_stream.h"
#include "ai/ai_team.h"

#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "core/serial/serializable.h"
#include "rules/casevac_markers.h"
#include "script/manual_trigger.h"
#include "script/actions/casevac_behaviours.h"
#include "script/npc/medic_script.h"
#include "world/game_object.h"

namespace {

// The fire team's leader soldier and his faction, or false.
bool TeamLeaderFaction(const CAITeam* team, const CAISoldier** leader, uint32_t* faction) {
  // On false, *leader may already be set to a soldier whose faction was not found, so callers must
  // use neither output.
  if (team == nullptr) return false;
  *leader = team->GetLeaderSoldier();
  if (*leader == nullptr) return false;
  const CFaction* found = CFactionManager::Get().FindFactionOfCharacter((*leader)->GetUnit());
  if (found == nullptr) return false;
  *faction = found->name;
  return true;
}

}  // namespace

CCasevacManager& CCasevacManager::Get() {
  // Built on the first call with level_active 0, so entries are refused until SetUpLevel runs.
  static CCasevacManager manager;
  return manager;
}

void CCasevacManager::SetUpLevel() {
  level_active = 1;
  evacuating = 0;
  // Only the count is zeroed here. Lookups stop at the count, and RegisterDrop overwrites a slot
  // whole, so old contents do not show through.
  drop_count = 0;
  next_drop_id = 0;
  // The icons rise over the level's first second.
  marker_phase = 0.0f;
  marker_spin = 0.0f;
  LoadCasevacMarkerModels();
  ClearPoints();
}

void CCasevacManager::UpdateMarkers(float dt) {
  if (level_active == 0) return;
  // The phase gains dt and stops at 1: with frames of 0.25 s the markers are fully up after four.
  marker_phase = std::min(1.0f, marker_phase + dt);
  marker_spin += 2.0f * dt;
  AdvanceCasevacMarkers(dt);
}

void CCasevacManager::ResetLevel() {
  ReleaseCasevacMarkers();
  level_active = 0;
  evacuating = 0;
  level_point_present = 0;
  // The decals go with the level's decal rings.
  for (int i = 0; i < drop_count; ++i) drops[i] = CCasevacDrop{};
  // Zeroed only after the loop above, which needs the old count to know which slots to clear.
  drop_count = 0;
  next_drop_id = 0;
  // The list holds plain pointers, so clearing it forgets the places without destroying them.
  medic_points_.clear();
  ClearPoints();
}

void CCasevacDrop::AddUse() {
  ++uses;
  // RegisterDrop starts uses at 1, so the step from 1 to 2 is the first soldier arriving. A third
  // user does not set the trigger again, and ReleaseDrop clears it on the way back from 2 to 1.
  if (uses == 2 && in_use_trigger != 0) CManualTrigger::SetByName(in_use_trigger, true, 0);
}

// Goes through the manager by id, so the casualty lands on the listed record even when this object
// is only a copy of it.
bool CCasevacDrop::AcceptCasualty(const CGameObject* unit) { return CCasevacManager::Get().QueueForMedic(id, unit); }

bool CCasevacManager::ReleaseDrop(uint32_t id) {
  for (int i = 0; i < drop_count; ++i) {
    if (drops[i].id != id) continue;
    // A release with no use to end does nothing.
    if (drops[i].uses <= 0) return false;
    // From 3 uses the count falls to 2 and nothing else happens; from 2 to 1 the in-use trigger is
    // cleared; from 1 to 0 this test fails and the drop is unlisted below.
    if (--drops[i].uses > 0) {
      // Back to its registration alone: no longer in use.
      if (drops[i].uses == 1 && drops[i].in_use_trigger != 0)
        CManualTrigger::SetByName(drops[i].in_use_trigger, false, 0);
      return true;
    }
    LOG_INFO(logcat::kApp, "casualty-evacuation drop %u released", id);
    // The decal goes first, while the record still holds its decal id; the lines below overwrite
    // that record.
    RemoveCasevacDropDecal(drops[i]);
    // Shifting keeps the listing order, which matters because FindDropNear and FindDropPoint
    // answer the first match. With four drops and i = 1, slots 2 and 3 move to 1 and 2, and slot 3
    // is cleared.
    for (int j = i; j + 1 < drop_count; ++j) drops[j] = drops[j + 1];
    drops[--drop_count] = CCasevacDrop{};
    return true;
  }
  return false;
}

bool CCasevacManager::RestoreDrop(const CCasevacDrop& drop) {
  // A listed drop is in use (its registration at least): a saved one that
  // is not is refused, not listed.
  if (drop.uses < 1) {
    LOG_ERROR(logcat::kApp, "casualty-evacuation drop %u: saved as listed with %d uses", drop.id, drop.uses);
    return false;
  }
  CCasevacDrop* entry = FindDrop(drop.id);
  if (entry != nullptr) {
    // Listed already (under that id): its decal is kept.
    const int32_t decal = entry->decal_id;
    *entry = drop;
    entry->decal_id = decal;
  } else {
    // The drop keeps its saved id, and next_drop_id is not advanced here; that counter comes back
    // through the manager's own Serialize.
    if (drop_count >= kMaxDrops) return false;
    entry = &drops[drop_count++];
    *entry = drop;
    entry->decal_id = -1;
  }
  // An entry that kept its decal has an id of 0 or more and gets no second one. Inactive drops and
  // those standing by a unit get none.
  if (entry->decal_id < 0 && entry->location_unit == 0 && entry->active != 0)
    entry->decal_id = PutCasevacDropDecal(*entry);
  return true;
}

// One list of fields serves both directions, so the order of the calls below is the stream's
// layout. Moving or adding a field changes how existing saves are read.
bool CCasevacDrop::Serialize(CBitStream& stream, bool write) {
  CCasevacDrop read;
  // A read fills a local record, which replaces this one only at the end, so a read that fails
  // halfway leaves the drop unchanged. A write works on this record directly.
  CCasevacDrop& d = write ? *this : read;
  auto u32 = [&](uint32_t& v) {
    if (write) {
      stream.WriteBits(v, 32);
    } else {
      v = stream.ReadBits(32);
    }
  };
  // Signed values travel as their 32 bits: -1 is written as 0xFFFFFFFF and comes back as -1.
  auto i32 = [&](int32_t& v) {
    uint32_t bits = static_cast<uint32_t>(v);
    u32(bits);
    v = static_cast<int32_t>(bits);
  };
  auto f32 = [&](float& v) {
    if (write) {
      stream.WriteFloat(v);
    } else {
      v = stream.ReadFloat();
    }
  };
  auto u8 = [&](uint8_t& v) {
    if (write) {
      stream.WriteBits(v, 8);
    } else {
      v = static_cast<uint8_t>(stream.ReadBits(8));
    }
  };
  auto vec = [&](Vector3& v) {
    f32(v.x);
    f32(v.y);
    f32(v.z);
  };
  // The fixed part: 17 words, 17 floats, 36 counts and 10 bytes.
  constexpr uint32_t kFixedBits = 32 * (17 + 17 + 2 * kAmmoKinds) + 8 * 10;
  // The fixed part is 32 * 70 + 80 = 2320 bits. The casualty count is the last of its 17 words, so
  // this one test covers the reads down to that count. A field added below must be added to the
  // constant too.
  if (!write && StreamBitsLeft(stream) < kFixedBits) return false;
  u32(d.id);
  u32(d.faction);
  vec(d.position);
  f32(d.radius);
  u8(d.active);
  u8(d.resupplies);
  u8(d.evacuates);
  f32(d.size_factor);
  vec(d.carry_point);
  vec(d.replacement_spawn);
  vec(d.replacement_point);
  u8(d.medic_assigned);
  u8(d.replaces);
  u32(d.replacement_cinematic);
  u32(d.medic_unit);
  u32(d.location_unit);
  u32(d.casualty_object);
  u32(d.spawn_object);
  u32(d.second_cinematic);
  u32(d.supply_prop);
  u32(d.ammo_carrier);
  for (int32_t& count : d.ammo_counts) i32(count);
  for (int32_t& count : d.ammo_configured) i32(count);
  u8(d.auto_refill);
  u32(d.in_use_trigger);
  i32(d.uses);
  u8(d.busy);
  u32(d.vehicle);
  u32(d.vehicle_set);
  u8(d.loading);
  u8(d.heals);
  u8(d.unlimited);
  vec(d.spawn_facing);
  u32(d.reinforcement_vehicle);
  u32(d.reinforcement_set);
  uint32_t casualty_count = static_cast<uint32_t>(casualties.size());
  u32(casualty_count);
  if (!write) {
    // The limit is tested first, which also keeps the product from wrapping in 32 bits: past it,
    // at most 64 * 32 = 2048 bits are asked for.
    if (casualty_count > kMaxSavedCasualties || StreamBitsLeft(stream) < casualty_count * 32) return false;
    d.casualties.resize(casualty_count);
  }
  for (uint32_t& id : d.casualties) u32(id);
  // The decal id is not in the stream, so it becomes -1 here, and RestoreDrop decides whether a
  // decal is put down.
  if (!write) *this = read;
  return true;
}

void CCasevacManager::AddMedicRequestPoint(CCASEVACHere* point) {
  // The manager keeps the bare pointer, so a place must be removed with RemoveMedicRequestPoint
  // before it is destroyed. A null or repeated place is ignored.
  if (point == nullptr || std::find(medic_points_.begin(), medic_points_.end(), point) != medic_points_.end()) return;
  medic_points_.push_back(point);
}

void CCasevacManager::RemoveMedicRequestPoint(const CCASEVACHere* point) { std::erase(medic_points_, point); }

bool CCasevacManager::RequestMedicForCasualty(CCore* casualty) {
  for (CCASEVACHere* point : medic_points_)
    if (point->RequestMedic(casualty)) return true;
  return false;
}

void CCasevacManager::ClearPoints() {
  for (int i = 0; i < point_count; ++i) points[i] = CCasevacPoint{};
  point_count = 0;
}

// The id is not compared with those already listed; with two equal ids, FindPoint and RemovePoint
// act on the first. The returned pointer names a slot, so it may show another point once
// RemovePoint has shifted the array.
CCasevacPoint* CCasevacManager::AddPoint(const CCasevacPoint& point) {
  if (level_active == 0) return nullptr;
  if (point_count >= kMaxPoints) {
    LOG_WARN(logcat::kApp, "casualty-evacuation point %d of faction %08X not listed: all %d entries are taken",
             point.id, point.faction, kMaxPoints);
    return nullptr;
  }
  CCasevacPoint& entry = points[point_count++];
  entry = point;
  LOG_INFO(logcat::kApp, "casualty-evacuation point %d of faction %08X listed at (%g, %g, %g), radius %g", entry.id,
           entry.faction, static_cast<double>(entry.position.x), static_cast<double>(entry.position.y),
           static_cast<double>(entry.position.z), static_cast<double>(entry.radius));
  return &entry;
}

bool CCasevacManager::RemovePoint(int32_t id) {
  for (int i = 0; i < point_count; ++i) {
    if (points[i].id != id) continue;
    for (int j = i + 1; j < point_count; ++j) points[j - 1] = points[j];
    points[--point_count] = CCasevacPoint{};
    return true;
  }
  return false;
}

CCasevacPoint* CCasevacManager::FindPoint(int32_t id) {
  for (int i = 0; i < point_count; ++i)
    if (points[i].id == id) return &points[i];
  return nullptr;
}

CCasevacPoint* CCasevacManager::FindPointByObject(uint32_t object_id) {
  // Refused before the search, so a point whose supply object is 0 is not taken for a match.
  if (object_id == 0) return nullptr;
  for (int i = 0; i < point_count; ++i)
    if (points[i].supply_object == object_id) return &points[i];
  return nullptr;
}

CCasevacPoint* CCasevacManager::FindPointByUnit(uint32_t unit_id) {
  if (unit_id == 0) return nullptr;
  // Unlike FindPointByObject, this passes over points that are out of service.
  for (int i = 0; i < point_count; ++i)
    if (points[i].active != 0 && (points[i].medic == unit_id || points[i].attendant == unit_id)) return &points[i];
  return nullptr;
}

CCasevacPoint* CCasevacManager::FindNearestHealPoint(uint32_t faction, const Vector3& position) {
  CCasevacPoint* nearest = nullptr;
  // Distances are compared squared, which avoids a root, so the reach is squared too. Height is
  // left out: offsets of 3 and 4 give 25 however far above or below the point lies.
  float best = kHealPointReach * kHealPointReach;
  for (int i = 0; i < point_count; ++i) {
    CCasevacPoint& point = points[i];
    if (point.active == 0 || point.faction != faction || !point.CanHeal()) continue;
    const float dx = point.position.x - position.x;
    const float dz = point.position.z - position.z;
    const float flat = dx * dx + dz * dz;
    if (flat < best) {
      best = flat;
      nearest = &point;
    }
  }
  return nearest;
}

CCasevacPoint* CCasevacManager::FindPointAt(uint32_t faction, const Vector3& position) {
  for (int i = 0; i < point_count; ++i) {
    CCasevacPoint& point = points[i];
    if (point.active == 0 || point.faction != faction) continue;
    const float dx = point.position.x - position.x;
    const float dz = point.position.z - position.z;
    // The rim is outside: with radius 5, offsets of 3 and 4 give 25, which is not less than 25. In
    // this negated form a coordinate that is not a number also fails, and the point is passed
    // over.
    if (!(dx * dx + dz * dz < point.radius * point.radius)) continue;
    if (!(std::fabs(point.position.y - position.y) < kDropHeight)) continue;
    return &point;
  }
  return nullptr;
}

CCasevacPoint* CCasevacManager::FindNearestHealPointForTeam(const CAITeam* team) {
  const CAISoldier* leader = nullptr;
  uint32_t faction = 0;
  // The helper does not check the leader's unit, so it is tested here before its position is read.
  if (!TeamLeaderFaction(team, &leader, &faction) || leader->GetUnit() == nullptr) return nullptr;
  return FindNearestHealPoint(faction, leader->GetUnit()->WorldPosition());
}

CCasevacPoint* CCasevacManager::FindPointAtForTeam(const CAITeam* team, const Vector3& position) {
  const CAISoldier* leader = nullptr;
  uint32_t faction = 0;
  if (!TeamLeaderFaction(team, &leader, &faction)) return nullptr;
  return FindPointAt(faction, position);
}

void CCasevacManager::UpdatePoints(float dt) {
  for (int i = 0; i < point_count; ++i) {
    CCasevacPoint& point = points[i];
    // Done before the fade step below reads the active flag, so a change made here counts in the
    // same frame.
    if (point.active != 0 && !point.CanRestock() && !point.CanHeal()) {
      point.SetActive(false);
      LOG_INFO(logcat::kApp, "casualty-evacuation point %d leaves service: it can neither restock nor heal",
               point.id);
    }
    // The unit takes precedence over the object when both are set. An id that finds nothing, or
    // something that is not a game object, gives null, and the point stays where it last was.
    const CGameObject* follow = dynamic_cast<const CGameObject*>(
        CSerializable::FindById(point.follow_unit != 0 ? point.follow_unit : point.follow_object));
    // With both ids 0 the lookup above ran on 0, and whatever it answered must not be followed.
    if ((point.follow_unit != 0 || point.follow_object != 0) && follow != nullptr)
      point.position = follow->WorldPosition();
    // A full fade takes one second in either direction; at 0.9 with dt 0.25 the sum of 1.15 is
    // held to 1.
    point.fade = std::clamp(point.fade + (point.active != 0 ? dt : -dt), 0.0f, 1.0f);
  }
}

int32_t CCasevacManager::RegisterDrop(const CCasevacDrop& drop) {
  if (level_active == 0) return -1;
  if (drop_count >= kMaxDrops) {
    LOG_WARN(logcat::kApp, "casualty-evacuation drop of faction %08X not listed: all %d entries are taken",
             drop.faction, kMaxDrops);
    return -1;
  }
  CCasevacDrop& entry = drops[drop_count++];
  entry = drop;
  // The caller's id and use count are replaced. Registering only raises the counter, so a released
  // drop's id does not pass to the next drop, although its slot may.
  entry.id = next_drop_id++;
  entry.uses = 1;
  // A drop that stands by no unit marks its ground.
  entry.decal_id = entry.location_unit == 0 ? PutCasevacDropDecal(entry) : -1;
  return static_cast<int32_t>(entry.id);
}

const CCasevacDrop* CCasevacManager::FindDrop(uint32_t id) const {
  for (int i = 0; i < drop_count; ++i)
    if (drops[i].id == id) return &drops[i];
  return nullptr;
}

CCasevacDrop* CCasevacManager::FindDrop(uint32_t id) {
  for (int i = 0; i < drop_count; ++i)
    if (drops[i].id == id) return &drops[i];
  return nullptr;
}

uint32_t CCasevacDrop::NearestCasualty(const Vector3& point) const {
  uint32_t nearest = 0;
  float best = 0.0f;
  for (uint32_t id : casualties) {
    const CGameObject* unit = dynamic_cast<const CGameObject*>(CSerializable::FindById(id));
    // A unit that can no longer be found is skipped here but stays on the list.
    if (unit == nullptr) continue;
    const Vector3 at = unit->WorldPosition();
    const float dx = at.x - point.x, dy = at.y - point.y, dz = at.z - point.z;
    const float distance = dx * dx + dy * dy + dz * dz;
    // While nearest is 0, best holds no distance yet, so the first unit found is taken however far
    // off. Height counts here, unlike in the searches for points.
    if (nearest == 0 || distance < best) {
      nearest = id;
      best = distance;
    }
  }
  return nearest;
}

void CCasevacDrop::RemoveCasualty(uint32_t unit_id) {
  for (size_t i = 0; i < casualties.size(); ++i) {
    if (casualties[i] != unit_id) continue;
    // Erasing shifts the rest of the vector, so the loop must end here. One removal is enough
    // because QueueForMedic does not list a unit twice.
    casualties.erase(casualties.begin() + static_cast<std::ptrdiff_t>(i));
    return;
  }
}

bool CCasevacManager::QueueForMedic(uint32_t drop_id, const CGameObject* unit) {
  CCasevacDrop* drop = FindDrop(drop_id);
  const uint32_t id = unit != nullptr ? CSerializable::GetId(unit) : 0;
  if (drop == nullptr || id == 0) return false;
  bool listed = false;
  for (uint32_t held : drop->casualties) listed = listed || held == id;
  if (!listed) drop->casualties.push_back(id);
  LOG_INFO(logcat::kApp, "casualty-evacuation drop %u: unit %u handed to its medic (%zu waiting)", drop->id, id,
           drop->casualties.size());
  CAISoldier* medic = GetUnitAISoldier(CSerializable::FindById(drop->medic_unit));
  // A unit already listed still gets this far, so handing it over again can send the medic. With
  // no medic, or one already assigned, the unit just waits on the list and the answer is still
  // true.
  if (medic != nullptr && drop->medic_assigned == 0) CMedicScript::QueueEvacuation(medic, drop->id);
  return true;
}

const CCasevacDrop* CCasevacManager::FindDropNear(uint32_t faction, const Vector3& point) const {
  for (int i = 0; i < drop_count; ++i) {
    const CCasevacDrop& drop = drops[i];
    if (drop.active == 0 || drop.faction != faction) continue;
    const float dx = point.x - drop.position.x;
    const float dz = point.z - drop.position.z;
    const float flat = dx * dx + dz * dz;
    // The rim counts as inside here, unlike in FindPointAt: radius 5 with offsets of 3 and 4 gives
    // 25 against 25 and passes.
    if (!(flat <= drop.radius * drop.radius)) continue;
    if (!(std::fabs(point.y - drop.position.y) < kDropHeight)) continue;
    return &drop;
  }
  return nullptr;
}

const CCasevacDrop* CCasevacManager::FindDropAt(const CAITeam* team, const Vector3& point) const {
  const CAISoldier* leader = nullptr;
  uint32_t faction = 0;
  if (!TeamLeaderFaction(team, &leader, &faction)) return nullptr;
  return FindDropNear(faction, point);
}

bool CCasevacManager::FindDropPoint(uint32_t faction, Vector3* point) const {
  for (int i = 0; i < drop_count; ++i) {
    if (drops[i].active == 0 || drops[i].faction != faction) continue;
    // A null pointer asks only whether the faction has an active drop. On false the caller's
    // vector is left untouched.
    if (point != nullptr) *point = drops[i].position;
    return true;
  }
  return false;
}

bool CCasevacManager::Serialize(CBitStream& stream, int pass) {
  TraceCall("CCasevacManager::Serialize");
  // The manager alone saves the next drop id (the drops themselves are
  // saved by their behaviours), then the evacuation points: their count in
  // 8 bits and each point's share.
  if (pass == 4) {
    stream.WriteBits(next_drop_id, 32);
    stream.WriteByte(static_cast<uint8_t>(point_count));
    for (int i = 0; i < point_count; ++i) points[i].Serialize(stream, true);
    return true;
  }
  // Other passes have no work here and must answer true, since false refuses the snapshot.
  if (pass != 5) return true;
  if (StreamBitsLeft(stream) < 32 + 8) {
    LOG_ERROR(logcat::kApp, "casualty-evacuation snapshot: no next drop id or point count; %u kept", next_drop_id);
    return false;
  }
  const uint32_t drop_id = stream.ReadBits(32);
  const int count = stream.ReadByte();
  // A byte can count to 255 but the array has 16 slots; without this test the final copy would
  // write past its end.
  if (count > kMaxPoints) {
    LOG_ERROR(logcat::kApp, "casualty-evacuation snapshot: %d points, more than the %d it holds", count, kMaxPoints);
    return false;
  }
  // Points are read into a temporary list, and the manager changes only after the last one
  // succeeds. A failure at the third of five leaves both the listed points and the next drop id as
  // they were.
  std::vector<CCasevacPoint> read(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    if (!read[i].Serialize(stream, false)) {
      LOG_ERROR(logcat::kApp,
                "casualty-evacuation snapshot: point %d of %d runs short, queues too many wounded or is placed "
                "where no number is",
                i, count);
      return false;
    }
  }
  next_drop_id = drop_id;
  // Clears the old slots before the copy, so going from five points to two leaves no old data in
  // slots 2 to 4.
  ClearPoints();
  for (int i = 0; i < count; ++i) points[i] = read[static_cast<size_t>(i)];
  point_count = count;
  return true;
}
