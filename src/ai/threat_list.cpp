/*
 * Keeps the list of units that an actor senses, sorted so that the most urgent threat is the head,
 * and passes finds on to its team. Update drives it: Scan adds new entries on the actor's turn,
 * each entry is refreshed or removed, and the list is sorted again if its head is beaten. Entries
 * hold core ids instead of pointers, so actors are looked up at each use and may be gone. The
 * team's shared list is kept in step through AddThreat, UpdateEntry and Release. Saving writes
 * references in pass 2 and values in pass 4; loading reads them back in passes 3 and 5.
 */
#include "ai/threat_list.h"

#include <cmath>

#include "ai/actions/ai_action_manager.h"
#include "ai/actor_handle.h"
#include "ai/ai_actor.h"
#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "ai/ai_stream.h"
#include "ai/ai_team.h"
#include "ai/core_registry.h"
#include "ai/nav/nav_cell.h"
#include "ai/threat_actor_queries.h"
#include "ai/threat_voice_events.h"
#include "audio/audio_services.h"
#include "audio/voice_over_events.h"
#include "core/debug/log.h"
#include "core/debug/stand_in.h"
#include "core/serial/bit_stream.h"
#include "core/serial/object_ref.h"
#include "rules/cover_evaluation.h"
#include "rules/line_of_sight.h"
#include "rules/side_relations.h"
#include "world/core.h"
#include "world/game_object.h"
#include "world/weapon.h"

namespace {

// No list holds more entries than the registry holds cores.
constexpr uint32_t kMaxEntries = CCoreRegistry::kCapacity;
// The sensing state in passes 4 / 5.
constexpr uint32_t kSensingBits = 4 * 32 + 4 * 3 * 32 + 2 * 32 + 32;

// Id 0 stands for no core. Callers must expect null for other ids too, when the core no longer
// exists.
CCore* CoreOf(uint32_t id) { return id != 0 ? CCoreRegistry::FindById(id) : nullptr; }

uint32_t IdOf(const CCore* core) { return core != nullptr ? core->entity_id : 0; }

// Floating-point addition depends on its order, so y and z are added first; another grouping could
// change the last bits and with them the checksum.
uint32_t ThreatVectorSumBits(const Vector3& v) { return FloatBits(v.x + (v.y + v.z)); }

// A core reference: false when the reference is present but names no live
// core (the record is refused).
bool ReadCoreRef(CBitStream& stream, uint32_t& id) {
  // The form is one presence bit, then an object id of IdWidth bits. The remaining length is
  // checked before each read, so a cut-off stream gives false.
  if (StreamBitsLeft(stream) < 1) return false;
  if (!stream.ReadBool()) {
    id = 0;
    return true;
  }
  const uint32_t width = CSerializable::IdWidth();
  if (StreamBitsLeft(stream) < width) return false;
  const uint32_t object_id = stream.ReadBits(width);
  if (object_id == 0) {
    // A core that had no object id when it was written (one made during
    // play before ids were handed out) is no reference.
    id = 0;
    return true;
  }
  CCore* core = dynamic_cast<CCore*>(CSerializable::FindById(object_id));
  if (core == nullptr) return false;
  // The stream holds the object id of the id table, the record the core's entity id; this is where
  // one is turned into the other.
  id = core->entity_id;
  return true;
}

}  // namespace

// --- records ---

void CAIThreatEntry::Init(const CCore* owner, const CCore* target, ThreatClearSight* clear) {
  // Reset before the actors are looked up, so that no old ray remains when one of them is missing.
  if (clear != nullptr) clear->known = false;
  flags = 0;
  owner_id = IdOf(owner);
  target_id = IdOf(target);
  const CAIActor* target_actor = target != nullptr ? target->GetAIActor() : nullptr;
  const CAIActor* owner_actor = owner != nullptr ? owner->GetAIActor() : nullptr;
  // With an actor missing the three positions stay as they are; the sharing methods set them
  // before calling Init, so their values then remain.
  if (target_actor != nullptr && owner_actor != nullptr) {
    position = ThreatShotOrigin(*target_actor, owner_actor->GetEyePosition(), clear);
    last_known = position;
    last_seen = position;
  }
  first_value = 0.0f;
  lost_timer = 0.0f;
  value = 0.0f;
  secondary_key = 0.0f;
  spare = 0.0f;
  // No real point lies here, so the first Evaluate finds the cache out of date although
  // `sight_time` is full.
  sight_eye = Vector3{kThreatLargestFloat, kThreatLargestFloat, kThreatLargestFloat};
  sight_target = sight_eye;
  sight_result = false;
  sight_time = kThreatSightCacheSeconds;
  ref_count = 0;
}

CCore* CAIThreatEntry::OwnerCore() const { return CoreOf(owner_id); }
CCore* CAIThreatEntry::TargetCore() const { return CoreOf(target_id); }

CAIActor* CAIThreatEntry::OwnerActor() const {
  CCore* core = OwnerCore();
  return core != nullptr ? core->GetAIActor() : nullptr;
}

CAIActor* CAIThreatEntry::TargetActor() const {
  CCore* core = TargetCore();
  return core != nullptr ? core->GetAIActor() : nullptr;
}

bool CAIThreatEntry::IsSameThreat(const CAIThreatEntry& probe) const {
  // With targets on both sides the ids decide. A record without a target matches a probe with one
  // by position, within 0.001 per axis. A probe without a target matches nothing.
  if (target_id != 0 && probe.target_id != 0) return target_id == probe.target_id;
  if (target_id != 0 || probe.target_id == 0) return false;
  return std::fabs(position.x - probe.position.x) <= 0.001f && std::fabs(position.y - probe.position.y) <= 0.001f &&
         std::fabs(position.z - probe.position.z) <= 0.001f;
}

bool CAIThreatEntry::IsUsable() const {
  // A true result also means that TargetActor gave an actor that is not down; FindFirstHostile
  // relies on this and uses it without a null test.
  if ((flags & (kThreatCurious | kThreatHidden)) != 0) return false;
  const CAIActor* actor = TargetActor();
  return actor != nullptr && !actor->IsDown();
}

// Actors enter by their name hash, not by id. `value`, `secondary_key`, `spare`, `ref_count` and
// `sight_time` are left out, so a difference in those does not show.
uint32_t CAIThreatEntry::GetChecksum() const {
  const CAIActor* owner = OwnerActor();
  const CAIActor* target = TargetActor();
  return ThreatVectorSumBits(position) ^ ThreatVectorSumBits(last_known) ^ ThreatVectorSumBits(last_seen) ^ ThreatVectorSumBits(sight_eye) ^
         ThreatVectorSumBits(sight_target) ^ static_cast<uint32_t>(sight_result ? 1 : 0) ^ FloatBits(first_value) ^
         FloatBits(lost_timer) ^ (owner != nullptr ? owner->name_hash : 0) ^
         (target != nullptr ? target->name_hash : 0) ^ flags;
}

// Passes 2 and 4 write, 3 and 5 read the same fields back. The order in a write case and its read
// case must stay the same, and other passes do nothing.
bool CAIThreatEntry::Serialize(CBitStream& stream, int pass) {
  switch (pass) {
    case 2:
      WriteObjectRef(stream, OwnerCore());
      WriteObjectRef(stream, TargetCore());
      return true;
    case 3:
      return ReadCoreRef(stream, owner_id) && ReadCoreRef(stream, target_id);
    case 4:
      for (const Vector3* v : {&position, &last_known, &last_seen, &sight_eye, &sight_target}) stream.WriteVector3(&v->x);
      stream.WriteBool(sight_result);
      for (float f : {first_value, lost_timer, value, secondary_key, spare}) stream.WriteFloat(f);
      // Eight bits are kept, so a count must stay below 256 to come back unchanged.
      stream.WriteBits(static_cast<uint32_t>(ref_count) & 0xFF, 8);
      stream.WriteBits(flags, 32);
      stream.WriteFloat(sight_time);
      return true;
    case 5:
      // Checked for the whole record at once, so a short stream is refused before any field has
      // been changed.
      if (StreamBitsLeft(stream) < kThreatEntryValueBits) return false;
      for (Vector3* v : {&position, &last_known, &last_seen, &sight_eye, &sight_target}) stream.ReadVector3(&v->x);
      sight_result = stream.ReadBool();
      for (float* f : {&first_value, &lost_timer, &value, &secondary_key, &spare}) *f = stream.ReadFloat();
      ref_count = static_cast<int32_t>(stream.ReadBits(8));
      flags = stream.ReadBits(32);
      sight_time = stream.ReadFloat();
      // A damaged save holds no usable cache time: test the sight again.
      if (!std::isfinite(sight_time) || sight_time < 0.0f || sight_time > kThreatSightCacheSeconds) sight_time = 0.0f;
      return true;
    default:
      return true;
  }
}

// True when `node` belongs behind `record`. The flag of the node, not of the record, decides which
// key is compared.
bool CompareThreatValue(const CAIThreatEntry& node, const CAIThreatEntry& record) {
  const bool secondary = (node.flags & kThreatSecondaryKey) != 0;
  return secondary ? node.secondary_key > record.secondary_key : node.value > record.value;
}

// --- the entry list ---

CThreatEntryList::Node* CThreatEntryList::InsertSorted(const CAIThreatEntry& record) {
  // Stops at the first entry that is greater, so the order ascends and equals keep their order of
  // arrival: a 5 put into 2, 5, 9 lands between 5 and 9.
  Node* node = Head();
  while (node != nullptr && !CompareThreatValue(node->value, record)) node = node->next;
  Node* inserted = node == nullptr ? PushBack(record) : InsertAfter(node->prev);
  // InsertAfter is given no record, so the new node is filled here; PushBack has already stored
  // it.
  if (node != nullptr) inserted->value = record;
  return inserted;
}

CThreatEntryList::Node* CThreatEntryList::FindSame(const CAIThreatEntry& probe) const {
  for (Node* node = Head(); node != nullptr; node = node->next)
    if (node->value.IsSameThreat(probe)) return node;
  return nullptr;
}

// Looks at the head alone: 4, 9, 7 stays as it is, while 4, 9, 3 is rebuilt as 3, 4, 9. A rebuild
// replaces all nodes, so entry pointers taken before it must not be used afterwards.
bool CThreatEntryList::ResortIfHeadBeaten() {
  if (Count() < 2) return false;
  const float head = Head()->value.value;
  bool beaten = false;
  for (Node* node = Head()->next; node != nullptr && !beaten; node = node->next) beaten = node->value.value < head;
  if (!beaten) return false;
  CThreatEntryList reversed;
  // Copied back to front, so entries with equal values come out of the rebuild in reverse order.
  for (const CAIThreatEntry& entry : *this) reversed.PushFront(entry);
  Clear();
  for (const CAIThreatEntry& entry : reversed) InsertSorted(entry);
  reversed.Clear();
  return true;
}

bool CThreatEntryList::Serialize(CBitStream& stream, int pass, bool records_only) {
  if (pass == 2 || pass == 4) {
    // The count is written when `records_only` is false, as in the reference pass. The value pass
    // leaves it out, since the list has its length by then.
    if (!records_only) stream.WriteBits(static_cast<uint32_t>(Count()) & 0xFFFF, 16);
    uint32_t written = 0;
    for (Node* node = Head(); node != nullptr && written < 0xFFFF; node = node->next, ++written)
      node->value.Serialize(stream, pass);
    return true;
  }
  if (pass != 3 && pass != 5) return true;
  if (records_only) {
    // Fills the entries that the reference pass made, in the same order. Without that pass the
    // list would not have the nodes that the stream describes.
    for (Node* node = Head(); node != nullptr; node = node->next)
      if (!node->value.Serialize(stream, pass)) return false;
    return true;
  }
  Clear();
  if (StreamBitsLeft(stream) < 16) return false;
  const uint32_t count = stream.ReadBits(16);
  // Every record takes at least two bits (two absent references).
  if (count > kMaxEntries || uint64_t{count} * 2 > StreamBitsLeft(stream)) return false;
  for (uint32_t i = 0; i < count; ++i) {
    CAIThreatEntry record;
    record.Init(nullptr, nullptr);
    if (!record.Serialize(stream, pass)) {
      // A half-read list is thrown away, so after a refused record the caller finds it empty.
      Clear();
      return false;
    }
    PushBack(record);
  }
  return true;
}

// --- the actor's list ---

void CAIThreatList::Init(uint32_t side, bool takes_scan_ticket) {
  scan_ticket = 0;
  current_target_id = 0;
  current_target_time = 0.0f;
  assigned_target_id = 0;
  guard_direction = Vector3{0.0f, 0.0f, 0.0f};
  front_direction = Vector3{0.0f, 0.0f, 0.0f};
  attention_point = Vector3{0.0f, 0.0f, 0.0f};
  attention_direction = Vector3{0.0f, 0.0f, 0.0f};
  attention_cosine = 0.0f;
  sensing_flags = kSensePeople | kSenseVehicles;
  if (takes_scan_ticket) scan_ticket = CAIActionManager::Get().TakeTicket(0);
  SetSide(side);
}

void CAIThreatList::SetSide(uint32_t side) {
  hostile_mask = CSideRelations::Get().GetHostileMask(side);
  curious_mask = CSideRelations::Get().GetCuriousMask(side);
}

bool CAIThreatList::HasTurn() const { return scan_ticket != 0 && CAIActionManager::Get().IsCurrent(0, scan_ticket); }

// The team is held by handle and resolved on each call, so a team that is gone gives null and the
// caller goes on without a shared list.
CAITeamThreatList* CAIThreatList::SharedList() const {
  CAITeam* team = shared_team_ != 0 ? CActorHandle::Resolve(shared_team_) : nullptr;
  return team != nullptr ? &team->shared_threats : nullptr;
}

void CAIThreatList::Clear() {
  // The shared references are given back first: this needs both the entries and `shared_team_`,
  // which are cleared below.
  if (CAITeamThreatList* shared = SharedList()) {
    for (const CAIThreatEntry& entry : entries_) shared->Release(entry);
  }
  entries_.Clear();
  shared_team_ = 0;
}

// Puts the copy in the member's own list and adds it to the list of the member's team, so that the
// two agree.
void CAIThreatList::InsertFor(CAIActor* member, const CAIThreatEntry& copy) {
  member->threat_list.entries_.InsertSorted(copy);
  if (CAITeam* team = ThreatTeamOf(*member)) team->AddThreat(copy);
}

// Tries every soldier and vehicle unit as a candidate and adds those that Evaluate values. Units
// already listed keep their entry, which Update refreshes instead.
void CAIThreatList::Scan(bool mark_forced) {
  CAIManager& manager = CAIManager::Get();
  CList<CGameObject*> units;
  manager.CollectSoldierUnits(units);
  CList<CGameObject*> vehicles;
  manager.CollectVehicleUnits(vehicles);
  for (CGameObject* unit : vehicles) units.PushBack(unit);
  vehicles.Clear();
  CCore* own = CCoreRegistry::FindByActor(owner_);
  for (CGameObject* unit : units) {
    CAIActor* actor = unit != nullptr ? unit->GetAIActor() : nullptr;
    if (actor == nullptr || actor == owner_) continue;
    CCore* core = CCoreRegistry::FindByActor(actor);
    if (core == nullptr) continue;
    CAIThreatEntry candidate;
    ThreatClearSight clear;
    candidate.Init(own, core, &clear);
    // Set before Evaluate, which treats forced entries differently when they are out of sight.
    if (mark_forced) candidate.flags |= kThreatForced;
    const uint32_t kind = core->control_kind;
    if (kind == kCoreControlVehicle && (sensing_flags & kSenseVehicles) == 0) continue;
    if ((kind == kCoreControlCivilian || kind == kCoreControlSoldier) && (sensing_flags & kSensePeople) == 0) continue;
    candidate.Evaluate(true, (sensing_flags & kSenseNoSightPenalty) != 0, &clear);
    if (candidate.value == 0.0f || Contains(candidate)) continue;
    entries_.InsertSorted(candidate);
    // Being an object of curiosity does not count as being detected.
    if ((candidate.flags & kThreatCurious) == 0) MarkUnitDetected(*core);
    CAITeam* team = ThreatTeamOf(*owner_);
    if (team != nullptr) team->AddThreat(candidate);
    LOG_DEBUG("ai", "%08X senses %08X, value %g", owner_->name_hash, actor->name_hash, candidate.value);
    // With a team, the find is handed round first and called out when no team mate had it already.
    // A forced scan, or an actor without a team, reports at once and does not copy to the others.
    if (mark_forced || team == nullptr) {
      candidate.ReportNew();
    } else if (ShareWithTeam(candidate)) {
      candidate.ReportNew();
    }
  }
  units.Clear();
}

// The actor's sensing step: scan when it is its turn, refresh each entry, drop those that fail,
// sort again, then alert nearby teams if there is a primary target.
void CAIThreatList::Update(float dt, bool force_scan, bool mark_forced) {
  // Teams and squads do not sense for themselves, and a vehicle without a weapon keeps no threats
  // up to date.
  if (owner_ == nullptr || owner_->AsTeam() != nullptr || owner_->AsSquad() != nullptr) return;
  if (owner_->AsVehicle() != nullptr && owner_->GetCurrentWeapon() == nullptr) return;
  current_target_time -= dt;
  if (force_scan || HasTurn()) Scan(mark_forced);
  // Cleared on each update and set again below as long as some entry's target is busy.
  sensing_flags &= ~kSenseUnderAttack;

  CAITeamThreatList* shared = SharedList();
  for (CThreatEntryList::Node* node = entries_.Head(); node != nullptr;) {
    CAIThreatEntry& entry = node->value;
    const float old_value = entry.value;
    const uint32_t old_flags = entry.flags;
    if (entry.Refresh(dt)) {
      if ((entry.flags & kThreatTargetBusy) != 0) sensing_flags |= kSenseUnderAttack;
      // The old value and flags were kept for this: the shared list is told when something
      // changed, not on every frame.
      if (shared != nullptr && (entry.value != old_value || entry.flags != old_flags)) shared->UpdateEntry(entry);
      node = node->next;
      continue;
    }
    // The current target must not outlive its entry; otherwise Evaluate would still treat that
    // unit as in view.
    if (entry.target_id != 0 && entry.target_id == current_target_id) current_target_id = 0;
    // All that is needed from the entry is read before RemoveNode, which ends the life of both the
    // node and the `entry` reference.
    const CAIActor* target = entry.TargetActor();
    const bool out_of_action = target == nullptr || target->IsIncapacitated();
    const bool curious = (entry.flags & kThreatCurious) != 0;
    LOG_DEBUG("ai", "%08X loses target %08X", owner_->name_hash, entry.target_id);
    if (shared != nullptr) shared->Release(entry);
    CThreatEntryList::Node* next = node->next;
    entries_.RemoveNode(node);
    node = next;
    // The loss is called out when the last entry goes while its target is still in action. A
    // target that is gone or incapacitated, or one of mere curiosity, makes no report.
    if (!out_of_action && !curious && entries_.Count() == 0) {
      VOEventPayload payload;
      payload.event = kVOContactLost;
      payload.actor = ThreatTeamHandle(*owner_);
      const CCore* own = CCoreRegistry::FindByActor(owner_);
      payload.subject = own != nullptr ? CSerializable::GetId(own) : 0;
      PostVOMessage(CVOManager::Get().GetListenerId(), CAIManager::Get().GetListenerId(), payload);
      LOG_DEBUG("ai", "%08X lost its last target: report %08X", owner_->name_hash, kVOContactLost);
    }
  }

  // Re-sort only when an entry behind the head beats it.
  entries_.ResortIfHeadBeaten();

  // Comes after the sort, so that the head asked for is the most urgent threat of this frame.
  if (GetPrimaryTarget() != nullptr && owner_->AsSoldier() != nullptr)
    static_cast<CAISoldier*>(owner_->AsSoldier())->voice.AlertNearbyTeams();
}

// Scans at once as if the owner stood at `point` facing `direction`, and marks what it finds as
// forced. The time step of 0 keeps all timers still. The override must be taken back, or later
// view tests would still use it.
void CAIThreatList::ForceUpdate(const Vector3& point, const Vector3& direction) {
  if (owner_ == nullptr) return;
  owner_->SetFacingOverride(true, &point, &direction);
  Update(0.0f, true, true);
  owner_->SetFacingOverride(false, nullptr, nullptr);
}

// Looks at the head alone: if it is hidden the answer is null, even when a visible threat follows.
CAIThreatEntry* CAIThreatList::GetPrimaryTarget() {
  CAIThreatEntry* head = GetPrimaryTargetAny();
  return head != nullptr && (head->flags & kThreatHidden) == 0 ? head : nullptr;
}

CAIThreatEntry* CAIThreatList::GetPrimaryTargetAny() {
  // Clears targets that are down from the front of the list, so a call can change the list and
  // free entries. It stops at the first head that is not down or has no actor.
  for (CThreatEntryList::Node* node = entries_.Head(); node != nullptr; node = entries_.Head()) {
    const CAIActor* actor = node->value.TargetActor();
    if (actor == nullptr || !actor->IsDown()) break;
    ReleaseShared(node->value);
    entries_.RemoveNode(node);
  }
  CThreatEntryList::Node* head = entries_.Head();
  if (head == nullptr || (head->value.flags & kThreatCurious) != 0) return nullptr;
  const CAIActor* actor = head->value.TargetActor();
  return actor != nullptr && !actor->IsDown() ? &head->value : nullptr;
}

// Gives way to a primary target. Asking for that first also removes heads that are down, so the
// head read next is up to date.
CAIThreatEntry* CAIThreatList::GetCuriousTarget() {
  if (GetPrimaryTarget() != nullptr) return nullptr;
  CThreatEntryList::Node* head = entries_.Head();
  return head != nullptr && (head->value.flags & kThreatCurious) != 0 ? &head->value : nullptr;
}

CAIThreatEntry* CAIThreatList::FindEntryForActor(const CAIActor* actor) {
  if (actor == nullptr) return nullptr;
  for (CAIThreatEntry& entry : entries_)
    if (entry.TargetActor() == actor) return &entry;
  return nullptr;
}

CAIThreatEntry* CAIThreatList::FindFirstHostile() {
  for (CAIThreatEntry& entry : entries_) {
    if (!entry.IsUsable() || (entry.flags & kThreatForced) != 0) continue;
    if (owner_ != nullptr && owner_->IsHostileToSide(entry.TargetActor()->side)) return &entry;
  }
  return nullptr;
}

CAIThreatEntry* CAIThreatList::FindExposingThreat() {
  for (CAIThreatEntry& entry : entries_) {
    if ((entry.flags & (kThreatHidden | kThreatCurious)) != 0) continue;
    const CAIActor* target = entry.TargetActor();
    if (target == nullptr || target->IsDown()) continue;
    // The owner's cover against this target. Full cover, or no cover result at all, does not count
    // as exposing.
    const int32_t cover = EvaluateUnitCover(CSideRelations::Get(), owner_, target, nullptr, false, false);
    if (cover != kCoverFull && cover != kCoverNone) return &entry;
  }
  return nullptr;
}

// Returns the primary target if the short-range sighting test of the combat rules passes between
// the two eye positions; the sight cached in the entry plays no part.
CAIThreatEntry* CAIThreatList::GetPrimaryTargetInRange() {
  CAIThreatEntry* entry = GetPrimaryTarget();
  if (entry == nullptr || owner_ == nullptr) return nullptr;
  const CAIActor* target = entry->TargetActor();
  if (target == nullptr) return nullptr;
  const Vector3 eye = owner_->GetEyePosition();
  const Vector3 other = target->GetEyePosition();
  const Vector4 from{eye.x, eye.y, eye.z, 1.0f};
  const Vector4 to{other.x, other.y, other.z, 1.0f};
  return CheckLineOfSight(&from, CSideRelations::Get(), &to) ? entry : nullptr;
}

CAIThreatEntry* CAIThreatList::FindFirstUsable() {
  for (CAIThreatEntry& entry : entries_)
    if (entry.IsUsable() && (entry.flags & kThreatForced) == 0) return &entry;
  return nullptr;
}

CAIActor* CAIThreatList::GetCurrentTargetActor() const {
  // The time is counted down in Update; once it is used up the target no longer counts, though its
  // id stays stored.
  if (!(current_target_time > 0.0f)) return nullptr;
  const CCore* core = CoreOf(current_target_id);
  return core != nullptr ? core->GetAIActor() : nullptr;
}

void CAIThreatList::SetCurrentTarget(const CCore* core, float seconds) {
  current_target_id = IdOf(core);
  current_target_time = seconds;
}

void CAIThreatList::SetAssignedTarget(bool exclusive, const CCore* core) {
  assigned_target_id = IdOf(core);
  if (exclusive) {
    sensing_flags |= kSenseExclusive;
  } else {
    sensing_flags &= ~kSenseExclusive;
  }
}

void CAIThreatList::SetAttentionPoint(const Vector3& point, float cosine) {
  attention_point = point;
  attention_cosine = cosine;
  // Worked out once, from where the owner stands now. It does not follow the owner, so the point
  // must be set again after a move.
  if (owner_ != nullptr) attention_direction = ThreatUnitDirection(ThreatFirePoint(*owner_), point);
}

void CAIThreatList::SetFrontCone(const Vector3& direction, float cosine) {
  const CAISoldier* soldier = owner_ != nullptr ? static_cast<const CAISoldier*>(owner_->AsSoldier()) : nullptr;
  const CWeapon* weapon = soldier != nullptr ? soldier->GetCurrentWeapon() : nullptr;
  // A soldier with a usable weapon ignores both arguments: its cone is its own facing with a
  // cosine of 0.96, about 16 degrees to each side.
  if (weapon != nullptr && weapon->IsUsable()) {
    front_direction = soldier->GetFacing();
    front_cosine = 0.96f;
  } else {
    front_direction = direction;
    front_cosine = cosine;
  }
  sensing_flags |= kSenseFrontCone;
}

void CAIThreatList::ClearForcedMarks() {
  for (CAIThreatEntry& entry : entries_) entry.flags &= ~kThreatForced;
}

void CAIThreatList::RemoveForced() {
  for (CThreatEntryList::Node* node = entries_.Head(); node != nullptr;) {
    CThreatEntryList::Node* next = node->next;
    if ((node->value.flags & kThreatForced) != 0) entries_.RemoveNode(node);
    node = next;
  }
}

// Lost with no time left is what Evaluate rejects before it tests any sight, so the entry goes at
// the next refresh even if the target is in plain view.
void CAIThreatList::MarkTargetLost(const CAIActor* actor) {
  CAIThreatEntry* entry = FindEntryForActor(actor);
  if (entry == nullptr) return;
  entry->flags |= kThreatLost | kThreatHidden;
  entry->lost_timer = 0.0f;
}

void CAIThreatList::ReleaseShared(const CAIThreatEntry& entry) {
  if (CAITeamThreatList* shared = SharedList()) shared->Release(entry);
}

// Gives each team mate a copy valued from its own position. The result is true when no mate had
// the target yet, or when there is no team, and Scan then calls the threat out.
bool CAIThreatList::ShareWithTeam(const CAIThreatEntry& entry) {
  bool unknown = true;
  CAITeam* team = owner_ != nullptr ? ThreatTeamOf(*owner_) : nullptr;
  if (team == nullptr) return true;
  const CCore* target = entry.TargetCore();
  const bool no_penalty = (sensing_flags & kSenseNoSightPenalty) != 0;
  team->ForEachMemberSoldier([&](CAIActor* member) {
    if (member == owner_) return;
    CAIThreatEntry copy;
    copy.position = entry.position;
    copy.last_known = entry.last_known;
    copy.last_seen = entry.last_seen;
    // Init replaces the three copied positions when both actors are found, so they count for a
    // target without one.
    copy.Init(CCoreRegistry::FindByActor(member), target);
    if (member->threat_list.Contains(copy)) {
      unknown = false;
      return;
    }
    // Evaluated as not new: a mate that cannot see the target keeps it as a lost threat instead of
    // rejecting it outright.
    copy.Evaluate(false, no_penalty);
    copy.flags |= kThreatShared;
    InsertFor(member, copy);
  });
  return unknown;
}

// Like ShareWithTeam for one recipient, but without the shared mark. False means no recipient or a
// target it already lists; the owner itself counts as served.
bool CAIThreatList::ShareWith(CAIActor* recipient, const CAIThreatEntry& entry) {
  if (recipient == nullptr) return false;
  if (recipient == owner_) return true;
  CAIThreatEntry copy;
  copy.position = entry.position;
  copy.last_known = entry.last_known;
  copy.last_seen = entry.last_seen;
  copy.Init(CCoreRegistry::FindByActor(recipient), entry.TargetCore());
  if (recipient->threat_list.Contains(copy)) return false;
  copy.Evaluate(false, (sensing_flags & kSenseNoSightPenalty) != 0);
  InsertFor(recipient, copy);
  return true;
}

void CAIThreatList::InsertAndShare(const CAIThreatEntry& entry) {
  entries_.InsertSorted(entry);
  if (CAITeam* team = owner_ != nullptr ? ThreatTeamOf(*owner_) : nullptr) team->AddThreat(entry);
}

CAIThreatEntry* CAIThreatList::FindLeastAlignedTarget(const Vector3& direction, CAIActor* other) {
  CAIThreatEntry* best = nullptr;
  if (owner_ != nullptr) {
    // Greater than any dot product, so the first usable entry is taken and then beaten by lower
    // ones.
    float lowest = 1e36f;
    const Vector3 fire = ThreatFirePoint(*owner_);
    for (CAIThreatEntry& entry : entries_) {
      if (!entry.IsUsable()) continue;
      // Heights are set to 0, so the comparison is by compass direction. For the direction (0, 0,
      // 1) a threat straight behind gives -1 and wins over one at the side, which gives 0.
      const Vector3 flat = ThreatUnitDirection(Vector3{fire.x, 0.0f, fire.z}, Vector3{entry.position.x, 0.0f, entry.position.z});
      const float dot = flat.x * direction.x + flat.y * direction.y + flat.z * direction.z;
      if (dot < lowest) {
        lowest = dot;
        best = &entry;
      }
    }
  }
  // Tries the other actor's list when this one has nothing usable. Null is passed on, so the
  // search ends there and cannot come back.
  if (best == nullptr && other != nullptr && other != owner_)
    return other->threat_list.FindLeastAlignedTarget(direction, nullptr);
  return best;
}

// Hidden and curious entries are passed over, so an empty list, or one with nothing else in it,
// answers true. A target without an actor answers false.
bool CAIThreatList::AreAllTargetsSuppressed() const {
  for (const CAIThreatEntry& entry : entries_) {
    if ((entry.flags & (kThreatHidden | kThreatCurious)) != 0) continue;
    const CAIActor* target = entry.TargetActor();
    if (target == nullptr || target->GetLeaderRecord().state != kCommandSuppressed) return false;
  }
  return true;
}

Vector3 CAIThreatList::GetMeanThreatDirection() const {
  Vector3 sum{0.0f, 0.0f, 0.0f};
  for (const CAIThreatEntry& entry : entries_) {
    const CAIActor* owner = entry.OwnerActor();
    // Each threat adds a unit vector, so near and far ones weigh the same. Without an owner the
    // bare position is added instead.
    const Vector3 d = owner != nullptr ? ThreatUnitDirection(ThreatFirePoint(*owner), entry.position) : entry.position;
    sum.x += d.x;
    sum.y += d.y;
    sum.z += d.z;
  }
  // The sum is scaled to length 1. An empty list, or two threats in opposite directions that
  // cancel out, gives (0, 0, 0).
  return ThreatUnitDirection(Vector3{0.0f, 0.0f, 0.0f}, sum);
}

CAIThreatEntry* CAIThreatList::FindAheadOfCell(const CNavCell* cell, bool expected) {
  if (cell == nullptr) return nullptr;
  for (CAIThreatEntry& entry : entries_) {
    if (!entry.IsUsable()) continue;
    const Vector4 at{entry.position.x, entry.position.y, entry.position.z, 1.0f};
    // `expected` chooses the side: true finds the first usable threat ahead of the cell, false the
    // first that is not.
    if (cell->IsAheadOf(&at) == expected) return &entry;
  }
  return nullptr;
}

uint32_t CAIThreatList::Checksum() const {
  uint32_t sum = 0;
  // Joined by exclusive or, so the order of the entries makes no difference, and two equal
  // checksums cancel each other.
  for (const CAIThreatEntry& entry : entries_) sum ^= entry.GetChecksum();
  const CCore* current = CoreOf(current_target_id);
  const CCore* assigned = CoreOf(assigned_target_id);
  // The target ids are looked up first, so a core that no longer exists counts as 0, the same as
  // no target.
  sum ^= (owner_ != nullptr ? owner_->name_hash : 0) ^ scan_ticket ^ (current != nullptr ? current->entity_id : 0) ^
         FloatBits(current_target_time) ^ hostile_mask ^ curious_mask ^ (assigned != nullptr ? assigned->entity_id : 0) ^
         sensing_flags ^ FloatBits(guard_direction.x + guard_direction.y + guard_direction.z);
  return sum;
}

bool CAIThreatList::Serialize(CBitStream& stream, int pass) {
  // The entries come first in every pass; reading must keep to this. In the value passes their
  // number is not in the stream, as the reference pass has settled it.
  if (!entries_.Serialize(stream, pass, pass == 4 || pass == 5)) return false;
  switch (pass) {
    case 2:
      WriteObjectRef(stream, owner_);
      WriteObjectRef(stream, CoreOf(current_target_id));
      WriteObjectRef(stream, CoreOf(assigned_target_id));
      return true;
    case 3:
      // The list belongs to the actor that embeds it, whatever was saved.
      ReadObjectRef(stream);
      return ReadCoreRef(stream, current_target_id) && ReadCoreRef(stream, assigned_target_id);
    case 4:
      stream.WriteBits(scan_ticket, 32);
      stream.WriteFloat(current_target_time);
      stream.WriteBits(hostile_mask, 32);
      stream.WriteBits(curious_mask, 32);
      stream.WriteVector3(&guard_direction.x);
      stream.WriteVector3(&front_direction.x);
      stream.WriteFloat(front_cosine);
      stream.WriteVector3(&attention_point.x);
      stream.WriteVector3(&attention_direction.x);
      stream.WriteFloat(attention_cosine);
      stream.WriteBits(sensing_flags, 32);
      return true;
    case 5:
      // 608 bits: four vectors of 96, three floats and four words of 32 each. It must change
      // together with the fields below and those written in pass 4.
      if (StreamBitsLeft(stream) < kSensingBits) return false;
      scan_ticket = stream.ReadBits(32);
      current_target_time = stream.ReadFloat();
      hostile_mask = stream.ReadBits(32);
      curious_mask = stream.ReadBits(32);
      stream.ReadVector3(&guard_direction.x);
      stream.ReadVector3(&front_direction.x);
      front_cosine = stream.ReadFloat();
      stream.ReadVector3(&attention_point.x);
      stream.ReadVector3(&attention_direction.x);
      attention_cosine = stream.ReadFloat();
      sensing_flags = stream.ReadBits(32);
      return true;
    default:
      return true;
  }
}
