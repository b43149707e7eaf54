/*
 * Turns the threat lists of the local player's units into timed contact records for the HUD. In
 * each frame step the held flags are cleared, sightings set them again and zero their slot's
 * timer, and Update then ages the slots left unheld and drops the records that ran out.
 * GetObserverSlot picks the slot from the observing team, so one record can hold several teams'
 * sightings side by side. The records in use form a linked list threaded through a fixed pool.
 * Marks live in a separate dense table, and a new sighting of a unit takes its mark away.
 */
#include "hud/contact_tracker.h"

#include <cfloat>
#include <cstdint>

#include "ai/ai_actor.h"
#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "ai/threat_list.h"
#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "core/serial/bit_stream.h"
#include "core/serial/object_ref.h"
#include "core/serial/serializable.h"
#include "hud/hud_controller.h"
#include "net/net_session.h"
#include "rules/cover_evaluation.h"
#include "rules/faction_manager.h"
#include "rules/side_relations.h"
#include "shell/shell_services.h"
#include "world/core.h"
#include "world/world_services.h"

namespace {

// Units outside the id scheme cannot be held.
uint32_t ObjectIdOf(const CCore* unit) {
  // Zero stands for "no unit" in records and marks alike, so the finders return early on it
  // instead of matching an entry that holds nothing.
  if (unit == nullptr || CSerializable::GetIdWord(unit) == CSerializable::kNoIdWord) return 0;
  return CSerializable::GetId(unit);
}

// Null also comes back when the object with this id is not a CCore, because the dynamic_cast fails
// then.
CCore* CoreOfId(uint32_t id) { return id != 0 ? dynamic_cast<CCore*>(CSerializable::FindById(id)) : nullptr; }

// Control kinds 1 and 2 (units that carry a script) give 1, a vehicle 4.
uint32_t RecordKindOf(const CCore* unit) {
  if (unit->control_kind == kCoreControlCivilian || unit->control_kind == kCoreControlSoldier)
    return CContactRecord::kKindScripted;
  return unit->control_kind == kCoreControlVehicle ? CContactRecord::kKindVehicle : 0;
}

CAISoldier* SoldierOf(CAIActor* actor) {
  return actor != nullptr ? static_cast<CAISoldier*>(actor->AsSoldier()) : nullptr;
}

// The controlled unit's AI soldier, or null.
CAIActor* ControlledSoldier(const CCore** unit) {
  // The unit is handed out even when the function returns null, so callers test the returned
  // soldier before they use it.
  const CCore* controlled = CHUDController::Get().ControlledUnit();
  *unit = controlled;
  return controlled != nullptr ? SoldierOf(controlled->GetAIActor()) : nullptr;
}

// The question is put to the contact's actor, not to the controlled unit. A record whose unit or
// actor is gone counts as not hostile. The controlled unit must not be null, which callers ensure
// through ControlledSoldier.
bool IsHostileToControlled(const CContactRecord* record, const CCore* controlled) {
  const CCore* unit = record->Unit();
  const CAIActor* actor = unit != nullptr ? unit->GetAIActor() : nullptr;
  return actor != nullptr && actor->IsHostileToSide(controlled->GetSide());
}

}  // namespace

// Each of the faction's four fire teams owns three slots in a row: itself, then its buddy teams,
// whose offset is the leader's buddy index plus 1. A buddy team of index 0 in the third fire team
// gets 2 + 3 * 2 + 1 = 9. The highest slot, 2 + 3 * 3 + 2 = 13, is the last one a record has, so
// buddy indices must stay at 0 or 1.
int GetObserverSlot(uint32_t team_hash) {
  CAITeam* actor = CAIManager::Get().FindTeamByName(team_hash);
  int sub = 0;
  if (actor != nullptr && actor->GetFireTeam() != actor) {
    CAISoldier* leader = actor->GetLeaderSoldier();
    if (leader != nullptr) sub = leader->GetBuddyTeamIndex() + 1;
  }
  const CFaction* faction = GetLocalPlayerFaction();
  CAITeam* fire_team = actor != nullptr ? actor->GetFireTeam() : nullptr;
  // Without a fire team to ask, the hash passed in is compared as it is.
  const uint32_t team = fire_team != nullptr ? fire_team->GetNameHash() : team_hash;
  if (faction == nullptr) return 1;
  for (int i = 0; i < 4; ++i)
    if (faction->fire_teams[i] != 0 && faction->fire_teams[i] == team) return 2 + 3 * i + sub;
  return 1;
}

int CContactRecord::GetLatestObserver() const {
  // A fresh record, with all slots at kNeverSeen, also answers 1, so the result alone does not
  // prove a sighting.
  int best = 1;
  for (int slot = 2; slot < kSlots; ++slot) {
    const float best_time = observations[best].time_since_seen;
    if (best_time > observations[slot].time_since_seen || best_time < 0.0f) best = slot;
  }
  return best;
}

CCore* CContactRecord::Unit() const { return CoreOfId(unit_id); }

// The shift drops the low address bits, which vary little between aligned objects. The mask works
// as a modulo because the number of places is a power of two: address 0x1230 with observer 5 gives
// 0x123 ^ 5 = 0x126, and the low six bits make place 38.
uint32_t ContactPairSet::Start(const CAIActor* actor, uint32_t observer_hash) {
  const auto value = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(actor) >> 4);
  return (value ^ observer_hash) & (CContactTracker::kPairPlaces - 1);
}

bool ContactPairSet::Contains(const CAIActor* actor, uint32_t observer_hash) const {
  uint32_t place = Start(actor, observer_hash);
  for (int probe = 0; probe < CContactTracker::kPairPlaces; ++probe) {
    const Place& p = places_[place];
    // Pairs are not taken out again, so an empty place proves that the pair was not stored further
    // along.
    if (p.actor == nullptr) return false;
    if (p.actor == actor && p.observer == observer_hash) return true;
    place = (place + 1) & (CContactTracker::kPairPlaces - 1);
  }
  return false;
}

bool ContactPairSet::Insert(const CAIActor* actor, uint32_t observer_hash) {
  // A null actor marks an empty place, so it cannot be stored as a key.
  if (actor == nullptr) return false;
  uint32_t place = Start(actor, observer_hash);
  for (int probe = 0; probe < CContactTracker::kPairPlaces; ++probe) {
    Place& p = places_[place];
    if (p.actor == nullptr) {
      p.actor = actor;
      p.observer = observer_hash;
      ++count_;
      return true;
    }
    if (p.actor == actor && p.observer == observer_hash) return false;
    place = (place + 1) & (CContactTracker::kPairPlaces - 1);
  }
  // With the set full, the pair is not remembered. CollectThreatSightings then just records the
  // same sighting again if the pair turns up once more.
  return false;
}

CContactTracker& CContactTracker::Get() {
  static CContactTracker tracker;
  return tracker;
}

CContactTracker::CContactTracker() {
  // A default observation has a timer of 0, which would read as seen right now; the reset puts it
  // at kNeverSeen.
  for (CContactRecord& record : pool) ResetRecord(&record);
}

// The list links and the linked flag are left alone, so a listed record has to go through Unlink
// as well.
void CContactTracker::ResetRecord(CContactRecord* record) {
  ResetContactStatusLabel(record->label);
  record->labels_on = 0;
  record->going_down = 0;
  record->down_countdown = 0.0f;
  record->kind = 0;
  record->unit_id = 0;
  record->sighting_word = 0;
  for (ContactObservation& observation : record->observations) {
    observation = ContactObservation();
    observation.time_since_seen = CContactRecord::kNeverSeen;
  }
}

// The neighbours and the head are repaired while the record's own links are still intact. Clearing
// linked offers the entry to AddRecord again; the contacts count is left to the caller.
void CContactTracker::Unlink(CContactRecord* record) {
  if (record->previous != nullptr) record->previous->next = record->next;
  if (record->next != nullptr) record->next->previous = record->previous;
  if (head == record) head = record->next;
  record->next = record->previous = nullptr;
  record->linked = 0;
}

void CContactTracker::Clear() {
  while (head != nullptr) {
    CContactRecord* record = head;
    Unlink(record);
    ResetRecord(record);
    if (contacts > 0) --contacts;
  }
  contacts = 0;
  mark_count = 0;
}

CContactRecord* CContactTracker::FindRecord(const CCore* unit) {
  const uint32_t id = ObjectIdOf(unit);
  if (id == 0) return nullptr;
  for (CContactRecord* record = head; record != nullptr; record = record->next)
    if (record->unit_id == id) return record;
  return nullptr;
}

CContactRecord* CContactTracker::AddRecord(CCore* unit) {
  if (unit == nullptr || unit->GetSpawnState() != CCore::kSpawned || contacts >= kPoolSize) return nullptr;
  // Only an entry out of the list is free: a listed record whose unit lost
  // its actor stays until its timers run out or its unit goes.
  CContactRecord* record = nullptr;
  for (CContactRecord& entry : pool)
    if (entry.linked == 0) {
      record = &entry;
      break;
    }
  if (record == nullptr) return nullptr;
  // The reset comes before the fields are filled, as it would wipe the id, the kind and the label.
  ResetRecord(record);
  record->unit_id = ObjectIdOf(unit);
  record->kind = RecordKindOf(unit);
  ++contacts;
  record->previous = nullptr;
  // New records go in front, so the list runs from newest to oldest and the other records'
  // positions shift by one.
  record->next = head;
  if (head != nullptr) head->previous = record;
  head = record;
  record->linked = 1;
  InitContactStatusLabel(record->label, record);
  return record;
}

void CContactTracker::RemoveRecord(CContactRecord* record) {
  if (record == nullptr) return;
  // The mark goes first because finding it needs the unit id, which the reset below clears.
  if (ContactMark* mark = FindMark(record->Unit())) RemoveMark(mark);
  if (record->linked != 0) {
    Unlink(record);
    if (contacts > 0) --contacts;
  }
  ResetRecord(record);
}

void CContactTracker::RemoveUnit(const CCore* unit) {
  if (unit == nullptr) return;
  // A unit can have a mark without a record, so the mark is looked up by the unit itself.
  if (ContactMark* mark = FindMark(unit)) RemoveMark(mark);
  RemoveRecord(FindRecord(unit));
}

// Stamps the observer's slot with the actor's present position and a timer of 0; held keeps Update
// from ageing the slot in this frame. Nothing changes when the unit or its actor is gone.
void CContactTracker::RecordSighting(CContactRecord* record, uint32_t observer_hash) {
  CCore* unit = record != nullptr ? record->Unit() : nullptr;
  CAIActor* actor = unit != nullptr ? unit->GetAIActor() : nullptr;
  if (actor == nullptr) return;
  const int slot = GetObserverSlot(observer_hash);
  record->sighting_word = 0;
  ContactObservation& observation = record->observations[slot];
  observation.held = 1;
  observation.last_seen = actor->GetPosition();
  observation.time_since_seen = 0.0f;
  // Where the actor is no soldier or the observer names no team, the slot keeps its previous cover
  // level.
  if (CAIActor* soldier = actor->AsSoldier()) {
    if (CAITeam* team = CAIManager::Get().FindTeamByName(observer_hash))
      observation.cover_level = GetSoldierCoverLevel(CSideRelations::Get(), soldier, team, nullptr, true);
  }
  if (ContactMark* mark = FindMark(unit)) RemoveMark(mark);
}

void CContactTracker::Observe(CAIActor* actor, uint32_t observer_hash) {
  CCore* unit = actor != nullptr ? actor->core : nullptr;
  if (unit == nullptr) return;
  CContactRecord* record = FindRecord(unit);
  // A full pool or an unspawned unit gives no record, and the sighting is dropped.
  if (record == nullptr) record = AddRecord(unit);
  if (record != nullptr) RecordSighting(record, observer_hash);
}

void CContactTracker::ClearSightings() {
  for (CContactRecord* record = head; record != nullptr; record = record->next) {
    // A record going down keeps its held flags, so those slots stop ageing and the memory limit
    // does not cut the countdown short.
    if (record->going_down != 0) continue;
    for (int slot = 1; slot < CContactRecord::kSlots; ++slot) record->observations[slot].held = 0;
  }
}

void CContactTracker::TrackUnitOf(uint32_t entity_id) {
  CCore* unit = CSpawnManager::Get().FindCore(entity_id);
  if (unit == nullptr) return;
  CAIActor* actor = unit->GetAIActor();
  CContactRecord* record = FindRecord(unit);
  // Units tracked here lose their record at once when down, without the countdown that Update
  // gives to others.
  if (actor == nullptr || actor->IsDown()) {
    RemoveRecord(record);
    return;
  }
  if (record != nullptr) record->observations[1].held = 1;
  Observe(actor, 0);
}

void CContactTracker::TrackOwnUnits() {
  const CPlayerRecord* local = CPlayerManager::Get().GetLocalPlayer();
  if (local == nullptr) return;
  for (uint32_t id : local->unit_ids) TrackUnitOf(id);
}

void CContactTracker::TrackTeamMateUnits() {
  const CPlayerManager& players = CPlayerManager::Get();
  const CPlayerRecord* local = players.GetLocalPlayer();
  if (local == nullptr) return;
  for (const CPlayerRecord* record : players.records) {
    if (record == nullptr || record == local || record->faction != local->faction) continue;
    for (uint32_t id : record->unit_ids) TrackUnitOf(id);
  }
}

void CContactTracker::CollectThreatSightings() {
  // The set lasts for one call. Two soldiers of the same team who see one target record it once,
  // while different teams each fill their own slot.
  ContactPairSet seen;
  const CPlayerRecord* local = CPlayerManager::Get().GetLocalPlayer();
  if (local == nullptr) return;
  for (uint32_t id : local->unit_ids) {
    const CCore* unit = CSpawnManager::Get().FindCore(id);
    CAIActor* actor = unit != nullptr ? unit->GetAIActor() : nullptr;
    if (actor == nullptr) continue;
    uint32_t observer = 0;
    if (unit->control_kind == kCoreControlVehicle) {
      // A vehicle observes for the fire team that commands it.
      const CAIActor* team = actor->GetTeamActor();
      observer = team != nullptr ? team->GetNameHash() : 0;
    } else {
      CAISoldier* soldier = SoldierOf(actor);
      const CAITeam* team = soldier != nullptr ? soldier->GetTeam() : nullptr;
      if (team == nullptr) continue;
      observer = team->GetNameHash();
    }
    const int slot = GetObserverSlot(observer);
    for (const CAIThreatEntry& entry : actor->threat_list.Entries()) {
      CAIActor* target = entry.TargetActor();
      if (target == nullptr) continue;
      // A down target gets no new sighting or record, but an existing record is held. This runs
      // before Update sets going_down, after which ClearSightings leaves the flag set.
      if (target->IsDown()) {
        if (CContactRecord* record = FindRecord(target->core)) record->observations[slot].held = 1;
        continue;
      }
      if (entry.lost_timer != 0.0f || (entry.flags & kThreatLost) != 0) continue;
      if (seen.Contains(target, observer)) continue;
      Observe(target, observer);
      seen.Insert(target, observer);
    }
  }
}

void CContactTracker::Update(float dt) {
  CContactRecord* record = head;
  while (record != nullptr) {
    // The next record is fetched first because RemoveRecord nulls the links of the one it removes.
    CContactRecord* next = record->next;
    const CCore* unit = record->Unit();
    const CAIActor* actor = unit != nullptr ? unit->GetAIActor() : nullptr;
    if (record->going_down == 0 && actor != nullptr && actor->IsDown()) {
      record->down_countdown = HUDDisplayConstants::ContactDownDelaySeconds;
      record->going_down = 1;
    }
    if (record->going_down != 0) {
      // The countdown starts in the same call that sets it: with steps of 0.5 it stands at 4.5
      // after the first call and the record goes in the tenth.
      record->down_countdown = record->down_countdown - dt;
      if (record->down_countdown < 0.0001f) {
        RemoveRecord(record);
        record = next;
        continue;
      }
    }
    float smallest = FLT_MAX;
    for (int slot = 1; slot < CContactRecord::kSlots; ++slot) {
      ContactObservation& observation = record->observations[slot];
      // The smallest time is taken before this step's ageing. With steps of 1 second, the first
      // update without a sighting still sees 0, and the record goes in the 17th, when it sees 16.
      // A record with no sighting at all goes at its first update.
      if (observation.time_since_seen < smallest) smallest = observation.time_since_seen;
      if (observation.held == 0) observation.time_since_seen = observation.time_since_seen + dt;
    }
    if (smallest > HUDDisplayConstants::ContactMemorySeconds) RemoveRecord(record);
    record = next;
  }
}

void CContactTracker::FrameUpdate(float dt) {
  // Clearing has to come before the tracking steps and ageing after them; otherwise units in plain
  // view would age or lost ones would stay held.
  ClearSightings();
  TrackOwnUnits();
  if (CNetSession::IsNetworkedType(CNetSession::Get().mode)) TrackTeamMateUnits();
  CollectThreatSightings();
  Update(dt);
}

CContactRecord* CContactTracker::FirstHostileContact() {
  const CCore* controlled = nullptr;
  if (ControlledSoldier(&controlled) == nullptr || head == nullptr) return nullptr;
  // NextHostileContact starts behind the record it is given, so the head is tested here.
  if (IsHostileToControlled(head, controlled)) return head;
  return NextHostileContact(head);
}

CContactRecord* CContactTracker::NextHostileContact(CContactRecord* record) {
  if (record == nullptr) return nullptr;
  const CCore* controlled = nullptr;
  if (ControlledSoldier(&controlled) == nullptr) return nullptr;
  // The search follows the record's own link, so a caller that removes records must fetch the next
  // one first.
  for (CContactRecord* next = record->next; next != nullptr; next = next->next)
    if (IsHostileToControlled(next, controlled)) return next;
  return nullptr;
}

ContactMark* CContactTracker::FindMark(const CCore* unit) {
  const uint32_t id = ObjectIdOf(unit);
  if (id == 0) return nullptr;
  for (uint32_t i = 0; i < mark_count; ++i)
    if (marks[i].unit_id == id) return &marks[i];
  return nullptr;
}

void CContactTracker::AddMark(const CCore* unit) {
  const CAIActor* actor = unit != nullptr ? unit->GetAIActor() : nullptr;
  if (actor == nullptr || mark_count >= kMaxMarks) return;
  // No check for an existing mark is made here; UpdateMark looks for one before it calls.
  marks[mark_count++] = ContactMark{actor->GetPosition(), ObjectIdOf(unit)};
}

void CContactTracker::RemoveMark(ContactMark* mark) {
  if (mark == nullptr || mark_count == 0 || mark < marks || mark >= marks + mark_count) return;
  // The last mark fills the gap, which keeps the table dense but changes its order. Removing index
  // 1 of 5 moves index 4 there and leaves 4 marks, so pointers into the table do not survive a
  // removal.
  --mark_count;
  *mark = marks[mark_count];
  marks[mark_count] = ContactMark();
}

void CContactTracker::UpdateMark(const CCore* unit) {
  if (unit == nullptr || unit->GetSpawnState() != CCore::kSpawned) return;
  ContactMark* mark = FindMark(unit);
  if (mark == nullptr) {
    AddMark(unit);
    // AddMark may have refused for want of an actor or a free place, so the second search can
    // still give null.
    mark = FindMark(unit);
  }
  const CAIActor* actor = unit->GetAIActor();
  if (mark != nullptr && actor != nullptr) mark->position = actor->GetPosition();
}

bool CContactTracker::Serialize(CBitStream& stream, int pass) {
  TraceCall("CContactTracker::Serialize");
  if (pass == 2) {
    stream.WriteBits(mark_count, kMarkCountBits);
    for (uint32_t i = 0; i < mark_count; ++i) {
      stream.WriteFloat(marks[i].position.x);
      stream.WriteFloat(marks[i].position.y);
      stream.WriteFloat(marks[i].position.z);
      WriteObjectRef(stream, CoreOfId(marks[i].unit_id));
    }
    return true;
  }
  if (pass != 3) return true;
  // The comparison keeps the unsigned subtraction from wrapping once the position reaches or
  // passes the end.
  auto left = [&stream] {
    return stream.GetPosition() < stream.GetSize() ? stream.GetSize() - stream.GetPosition() : 0u;
  };
  if (left() < kMarkCountBits) {
    LOG_ERROR(logcat::kHUD, "contact marks refused: the share is too short");
    return false;
  }
  const uint32_t count = stream.ReadBits(kMarkCountBits);
  // Seven bits can carry up to 127, so the count is checked before it indexes the 64 entries.
  if (count > kMaxMarks) {
    LOG_ERROR(logcat::kHUD, "contact marks refused: %u marks, more than the table's %u", count, kMaxMarks);
    return false;
  }
  // Marks are read into a local array and copied over at the end, so a refusal halfway leaves the
  // live table untouched.
  ContactMark read[kMaxMarks];
  for (uint32_t i = 0; i < count; ++i) {
    // Three 32-bit floats and the bit that says whether a unit follows, 97 bits in all.
    if (left() < 3 * 32 + 1) {
      LOG_ERROR(logcat::kHUD, "contact marks refused: the share ends in mark %u of %u", i, count);
      return false;
    }
    read[i].position.x = stream.ReadFloat();
    read[i].position.y = stream.ReadFloat();
    read[i].position.z = stream.ReadFloat();
    if (stream.ReadBits(1) != 0) {
      if (left() < CSerializable::IdWidth()) {
        LOG_ERROR(logcat::kHUD, "contact marks refused: the share ends in mark %u of %u", i, count);
        return false;
      }
      const uint32_t id = stream.ReadBits(CSerializable::IdWidth());
      // The unit has to be findable by now; if it is not, the mark keeps its position with a unit
      // id of 0.
      read[i].unit_id = ObjectIdOf(dynamic_cast<const CCore*>(CSerializable::FindById(id)));
    }
  }
  // Entries past the count are blanked too, so no old mark stays behind.
  for (uint32_t i = 0; i < kMaxMarks; ++i) marks[i] = i < count ? read[i] : ContactMark();
  mark_count = count;
  return true;
}

void CContactTracker::UpdateContactStatusLabel(uint32_t contact, float step_seconds) {
  TraceCall("CContactTracker::UpdateContactStatusLabel");
  CContactRecord* record = head;
  // Position 0 is the head. Positions shift as records come and go, so an index holds only until
  // the list next changes.
  for (uint32_t i = 0; record != nullptr && i < contact; ++i) record = record->next;
  if (record == nullptr) return;
  ::UpdateContactStatusLabel(record->label, step_seconds);
  ++label_updates;
}
