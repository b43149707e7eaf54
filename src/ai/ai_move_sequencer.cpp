/*
 * Works out the order in which a team's soldiers set off, then answers for each soldier whether
 * the way ahead of him has cleared. Build scores the able members, keeps their records in falling
 * score and links each record to all those before it; MayProceed walks these links against where
 * the soldiers are now. Soldiers are held by core id and looked up again at each use, while links
 * also hold a place in the record list, so that list must keep its order once linked. Serialize
 * runs once per pass, 2 and 4 writing, 3 and 5 reading, and the places are worked out afresh in
 * pass 5.
 */
#include "ai/ai_move_sequencer.h"

#include <cmath>
#include <utility>

#include "ai/actions/action_geometry.h"
#include "ai/actions/ai_action.h"
#include "ai/actions/ai_action_request.h"
#include "ai/actor_handle.h"
#include "ai/ai_soldier.h"
#include "ai/ai_stream.h"
#include "ai/ai_team.h"
#include "ai/nav/nav_cell.h"
#include "ai/nav/nav_world.h"
#include "characters/animation/anim_command.h"
#include "characters/soldier.h"
#include "core/debug/log.h"
#include "core/math/segment_tests.h"
#include "core/math/vector3_arith.h"
#include "core/serial/bit_stream.h"
#include "core/serial/object_ref.h"
#include "core/serial/serializable.h"
#include "rules/cover_segment.h"
#include "world/core.h"

namespace {

// A soldier this near its current cell may be standing in its doorway.
constexpr float kDoorwayReach = 1.5f;
// The opening line reaches this far beyond both ends.
constexpr float kOpeningExtension = 100.0f;
// The soldier's way to the target crosses the opening line when the two
// come this close.
constexpr float kCrossing = 0.1f;
// Applied to x and z separately: a soldier this close to the target in both has no way to test
// against the opening.
constexpr float kSamePoint = 0.01f;
// Compared with a cosine, so 0.001 allows the target to lie about 2.5 degrees off straight out.
constexpr float kStraightOut = 0.001f;
// Region search height for the doorway probe.
constexpr float kProbeTolerance = 2.0f;

// The saved sizes: a record's values and a predecessor's, in bits.
constexpr uint32_t kRecordValueBits = 4 * 96 + 3 * 32;
// 129 bits: position, key and the started bit. This sum must follow the reads in pass 5, or the
// check there lets a short stream through or refuses a good one.
constexpr uint32_t kPredecessorValueBits = 96 + 32 + 1;
constexpr uint32_t kSequencerValueBits = 96 + 1 + 1 + 32;

// An id of 0 stands for no soldier or no core, and AIMoveSequenceSoldier turns it back into null.
uint32_t CoreIdOf(const CAISoldier* soldier) {
  return soldier != nullptr && soldier->core != nullptr ? CSerializable::GetId(soldier->core) : 0;
}

float Horizontal(const Vector3& a, const Vector3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

bool Within(const Vector3& a, const Vector3& b, float horizontal, float vertical) {
  return Horizontal(a, b) <= horizontal && std::fabs(a.y - b.y) <= vertical;
}

// A soldier with no character or an empty command queue counts as idle.
int32_t FrontCommandKind(const CAISoldier* soldier) {
  const CSoldier* character = soldier->SoldierCharacter();
  const CAnimCommand* head = character != nullptr ? character->QueueHead() : nullptr;
  return head != nullptr ? head->kind : anim_kind::kIdle;
}

// Writes a reference to the object a stored id names (null when gone);
// reads one back as the id the object holds now.
void WriteCoreRef(CBitStream& stream, uint32_t id) { WriteObjectRef(stream, CSerializable::FindById(id)); }
uint32_t ReadCoreRef(CBitStream& stream) {
  // A reference that comes back as null or as something other than a core becomes 0, so the entry
  // later resolves to no soldier.
  auto* core = dynamic_cast<CCore*>(ReadObjectRef(stream));
  return core != nullptr ? CSerializable::GetId(core) : 0;
}

bool FiniteAll(const Vector3& v) { return vec3::IsFinite(v); }

// Pass 3: the list's count, checked against what the stream still holds
// (every element takes at least `bits_each` bits) and the largest count.
bool ReadCount(CBitStream& stream, uint32_t limit, uint32_t bits_each, uint32_t& count, const char* what) {
  // The count itself takes 16 bits, so these must be there before it is read.
  if (StreamBitsLeft(stream) < 16) {
    LOG_ERROR("ai", "saved move sequence refused: the %s count is cut short", what);
    return false;
  }
  count = stream.ReadBits(16);
  // Checked before the caller sizes its list, so a damaged count cannot ask for a huge one. Five
  // records at 17 bits each, for example, need at least 85 bits left. The product is taken in 64
  // bits so that it cannot wrap.
  if (count > limit || uint64_t{count} * bits_each > StreamBitsLeft(stream)) {
    LOG_ERROR("ai", "saved move sequence refused: %u entries in the %s (at most %u, and the stream holds fewer)",
              count, what, limit);
    return false;
  }
  return true;
}

}  // namespace

CAISoldier* AIMoveSequenceSoldier(uint32_t core_id) {
  if (core_id == 0) return nullptr;
  auto* core = dynamic_cast<CCore*>(CSerializable::FindById(core_id));
  CAIActor* actor = core != nullptr ? core->GetAIActor() : nullptr;
  // The cast is made only after AsSoldier has confirmed the kind of actor; any gap in the chain
  // from id to core to actor gives null.
  return actor != nullptr && actor->AsSoldier() != nullptr ? static_cast<CAISoldier*>(actor) : nullptr;
}

// --- predecessor -------------------------------------------------------------

bool CAIMovePredecessor::Serialize(CBitStream& stream, int pass) {
  switch (pass) {
    case 2:
      WriteCoreRef(stream, core_id);
      WriteCoreRef(stream, record_core_id);
      break;
    case 3:
      // Two references follow, each taking at least one bit.
      if (StreamBitsLeft(stream) < 2) return false;
      core_id = ReadCoreRef(stream);
      record_core_id = ReadCoreRef(stream);
      // The place in the list is not saved. It stays -1 until the sequencer's pass 5 finds the
      // record again.
      record = -1;
      break;
    case 4:
      WritePoint(stream, position);
      stream.WriteFloat(key);
      stream.WriteBits(started, 1);
      break;
    case 5:
      if (StreamBitsLeft(stream) < kPredecessorValueBits) return false;
      position = ReadPoint(stream);
      key = stream.ReadFloat();
      started = static_cast<uint8_t>(stream.ReadBits(1));
      break;
    default:
      break;
  }
  return true;
}

// --- record ------------------------------------------------------------------

void CAIMoveRecord::ComputeScore() {
  const CAISoldier* soldier = AIMoveSequenceSoldier(core_id);
  if (soldier == nullptr) {
    score = 0.0f;
    return;
  }
  const Vector3 s = soldier->GetPosition();
  const Vector3& t = target;
  const Vector4 s4 = vec3::Point(s);
  CNavCell* cell = soldier->nav_cell;
  const CCoverSegment* group = cell != nullptr ? cell->CoverSegment() : nullptr;
  // Only a soldier whose cell has a cover segment and lies within reach is tried as a doorway
  // case; the others fall through to the open-ground score below.
  if (group != nullptr && CNavCell::DistanceToPoint(&s4, cell, nullptr) < kDoorwayReach) {
    const Vector3 p0 = group->start;
    const Vector3 p1 = group->end;
    const float dx = p1.x - p0.x;
    const float dz = p1.z - p0.z;
    const float opening = std::sqrt(dx * dx + dz * dz);
    Vector4 dir4{0.0f, 0.0f, 0.0f, 0.0f};
    cell->Direction(&dir4);
    const Vector3 u{dir4.x, dir4.y, dir4.z};
    // An opening of no length has no sides: no doorway.
    bool doorway = opening > 0.0f && !(std::fabs(s.x - t.x) < kSamePoint && std::fabs(s.z - t.z) < kSamePoint);
    // Stretching the line makes a way that passes beside the opening count as crossing it too. The
    // score below is measured to these far ends, not to the opening's real corners.
    Vector3 e0 = vec3::Sub(p0, vec3::Scale(u, kOpeningExtension));
    Vector3 e1 = vec3::Add(p1, vec3::Scale(u, kOpeningExtension));
    if (doorway) {
      const Vector4 t4 = vec3::Point(t);
      const Vector4 e04 = vec3::Point(e0);
      const Vector4 e14 = vec3::Point(e1);
      Vector4 on_opening{};
      Vector4 on_way{};
      SegmentClosestPoints(&s4, &t4, &e04, &e14, &on_opening, &on_way);
      // Only the gap in x and z counts here; a difference in height between the two closest points
      // is ignored.
      doorway = std::hypot(on_opening.x - on_way.x, on_opening.z - on_way.z) < kCrossing;
    }
    if (doorway) {
      const Vector3 w = vec3::Unit(vec3::Sub(t, s));
      Vector3 end = e0;
      Vector3 other = e1;
      Vector3 base = p0;
      Vector3 step = vec3::Scale(u, -1.0f);
      bool at_p1 = false;
      // Picks the end on the target's side. With the opening from x 0 to x 2, u along +x, the
      // soldier at x 1 and the target at x 5, the product is positive and he leaves by the p1 end,
      // at x 102.
      if (vec3::Dot(w, u) > 0.0f) {
        end = e1;
        other = e0;
        base = p1;
        step = u;
        at_p1 = true;
      }
      // The target straight out from the opening on its right-hand side:
      // leave by the nearer end.
      const Vector4 a4 = vec3::Point(p0);
      const Vector4 b4 = vec3::Point(p1);
      const Vector4 t4 = vec3::Point(t);
      Vector4 nearest{};
      ClosestPointOnSegment(&nearest, &a4, &t4, &b4);
      const Vector3 out = AIHorizontalUnit(Vector3{t.x - nearest.x, 0.0f, t.z - nearest.z});
      // Cosine between the way out to the target and the opening's right-hand normal. For an
      // opening from (0, 0) to (2, 0) in x and z and a target at (1, -4), out is (0, -1) and right
      // is 1, so the target is straight out.
      const float right = (out.x * dz - out.z * dx) / opening;
      if (right >= 0.0f && std::fabs(right - 1.0f) <= kStraightOut &&
          vec3::Length(vec3::Sub(end, s)) > vec3::Length(vec3::Sub(other, s))) {
        std::swap(end, other);
        base = at_p1 ? p0 : p1;
      }
      // A wall between the soldier and the place just past the opening's
      // end sends him the other way.
      const Vector3 probe{base.x + step.x - dz / opening, base.y + step.y, base.z + step.z + dx / opening};
      const Vector4 y4 = vec3::Point(probe);
      CNavWorld* world = CNavWorld::Get();
      CNavRegion* region =
          world != nullptr ? CNavWorld::FindRegionAtPoint(world, &y4, nullptr, kProbeTolerance) : nullptr;
      // With no nav world or no region at the probe there is nothing to test, and the end chosen
      // above stands.
      if (region != nullptr &&
          world->TestSegment(&y4, &s4, nullptr, false, nullptr, nullptr, nullptr, false, nullptr, nullptr, region))
        end = other;
      // The far ends lie about 100 away, so doorway scores come out near 9900, well above the 1000
      // that open ground can reach at most.
      score = kDoorwayBase - vec3::Length(vec3::Sub(s, end));
      return;
    }
  }
  // Tested after the doorway case, so a soldier at a doorway keeps his doorway score even with
  // this bit set.
  if ((soldier->flag_a & (1u << 12)) != 0) {
    score = 0.0f;
    return;
  }
  // A soldier 12 from the target scores 988 and one 30 away scores 970, so the nearer goes first.
  // Beyond 1000 the score turns negative and falls behind the 0 given above.
  score = kOpenBase - vec3::Length(vec3::Sub(s, t));
}

bool CAIMoveRecord::Serialize(CBitStream& stream, int pass) {
  // Each pass handles the predecessors before the record's own values, which is why there are two
  // switches: the first writes or reads the count that the loop between them depends on.
  switch (pass) {
    case 2:
      stream.WriteBits(static_cast<uint32_t>(predecessors.size()), 16);
      break;
    case 3: {
      predecessors.clear();
      uint32_t count = 0;
      // A record waits only for those before it, so its list is at least one shorter than the
      // longest record list. The 2 is the least number of bits an entry's two references take.
      if (!ReadCount(stream, CAIMoveSequencer::kMaxRecords - 1, 2, count, "record's predecessor list")) return false;
      predecessors.resize(count);
      break;
    }
    default:
      break;
  }
  for (CAIMovePredecessor& predecessor : predecessors) {
    if (!predecessor.Serialize(stream, pass)) {
      LOG_ERROR("ai", "saved move sequence refused: a predecessor entry is cut short");
      predecessors.clear();
      return false;
    }
  }
  switch (pass) {
    case 2:
      WriteCoreRef(stream, core_id);
      break;
    case 3:
      if (StreamBitsLeft(stream) < 1) return false;
      core_id = ReadCoreRef(stream);
      break;
    case 4:
      WritePoint(stream, destination);
      WritePoint(stream, slot_facing);
      WritePoint(stream, target);
      WritePoint(stream, start_position);
      stream.WriteFloat(score);
      stream.WriteFloat(start_time);
      stream.WriteBits(flags, 32);
      break;
    case 5:
      // One check covers the whole block of 480 bits, four vectors and three 32-bit values, so the
      // reads below need none of their own.
      if (StreamBitsLeft(stream) < kRecordValueBits) {
        LOG_ERROR("ai", "saved move sequence refused: a record's values are cut short");
        return false;
      }
      destination = ReadPoint(stream);
      slot_facing = ReadPoint(stream);
      target = ReadPoint(stream);
      start_position = ReadPoint(stream);
      score = stream.ReadFloat();
      start_time = stream.ReadFloat();
      flags = stream.ReadBits(32);
      break;
    default:
      break;
  }
  return true;
}

// --- sequencer ---------------------------------------------------------------

void CAIMoveSequencer::Clear() {
  // Target, placement, clock and near_only keep their old values; Build sets them all again.
  records.clear();
  built = 0;
}

void CAIMoveSequencer::Build(uint32_t team_handle, const Vector3& target_point, const CAIFormation& formation,
                             CAIAction* owner, bool hand_over, bool near_only_flag) {
  team = team_handle;
  target = target_point;
  placement = formation;
  elapsed = 0.0f;
  near_only = near_only_flag ? 1 : 0;
  // Emptied before the team is looked up, so a handle that no longer resolves leaves no records,
  // and MayProceed then holds nobody back.
  records.clear();
  CAITeam* fire_team = CActorHandle::Resolve(team_handle);
  if (fire_team != nullptr) {
    fire_team->ForEachMemberSoldier([&](CAIActor* member) {
      const auto* soldier = static_cast<const CAISoldier*>(member);
      if (soldier->IsIncapacitated()) return;
      const uint32_t core_id = CoreIdOf(soldier);
      // The placement holds five slots: a slot index past them has no
      // offset to read.
      const int slot = soldier->order_word;
      // Members skipped here get no record, so they neither wait for the others nor are waited
      // for.
      if (core_id == 0 || slot >= CAIFormation::kSlots || placement.active[slot] == 0) return;
      CAIMoveRecord record;
      record.core_id = core_id;
      record.destination = placement.SlotPoint(slot);
      record.slot_facing = placement.facings[slot];
      record.target = target;
      record.start_position = soldier->GetPosition();
      record.flags = CAIMoveRecord::kMade;
      // ComputeScore looks the soldier up through core_id and measures to target, so both must be
      // set before this call.
      record.ComputeScore();
      // Walks past every score that is not lower, which keeps the list falling and puts equals
      // after those already there. Scores 988, 970 and 9899 arriving in that order end up as 9899,
      // 988, 970.
      auto at = records.begin();
      while (at != records.end() && !(at->score < record.score)) ++at;
      records.insert(at, std::move(record));
    });
  }
  // Every soldier waits for every soldier before him.
  for (size_t a = 0; a < records.size(); ++a) {
    // Links are made only now that the sorting is done, since b is stored as a lasting place in
    // the list. The first record gets no entries and the fifth gets four.
    for (size_t b = 0; b < a; ++b) {
      CAIMovePredecessor entry;
      entry.core_id = records[b].core_id;
      entry.position = records[a].start_position;
      entry.record_core_id = records[b].core_id;
      entry.record = static_cast<int32_t>(b);
      records[a].predecessors.push_back(entry);
    }
  }
  for (CAIMoveRecord& record : records) record.start_time = 0.0f;
  // The hand-over: each soldier's own action watches where the team-mates
  // before him are going, facing away from where they will face.
  if (owner != nullptr && hand_over && fire_team != nullptr) {
    fire_team->ForEachMemberSoldier([&](CAIActor* member) {
      const auto* soldier = static_cast<const CAISoldier*>(member);
      if (soldier->IsIncapacitated()) return;
      const CAIMoveRecord* record = FindRecord(CoreIdOf(soldier));
      // No record means no predecessors, so the member's action gets no watch points.
      if (record == nullptr) return;
      CAIAction* own = owner->GetMemberAction(member);
      if (own == nullptr) return;
      for (const CAIMovePredecessor& before : record->predecessors) {
        if (before.record < 0 || static_cast<size_t>(before.record) >= records.size()) continue;
        const CAIMoveRecord& ahead = records[static_cast<size_t>(before.record)];
        CAIAction::WatchEntry entry;
        entry.position = ahead.destination;
        entry.direction = vec3::Scale(ahead.slot_facing, -1.0f);
        entry.weight = 0.7f;
        own->watch_list.PushBack(entry);
      }
    });
  }
  // Set even when no record was made: it says that the order was worked out, not that anyone has
  // to wait.
  built = 1;
  for (size_t i = 0; i < records.size(); ++i) {
    const CAISoldier* soldier = AIMoveSequenceSoldier(records[i].core_id);
    LOG_DEBUG("ai", "move sequence: team %08X record %zu soldier %08X score %.2f, waits for %zu",
              fire_team != nullptr ? fire_team->name_hash : 0u, i, soldier != nullptr ? soldier->name_hash : 0u,
              static_cast<double>(records[i].score), records[i].predecessors.size());
  }
}

// Searches from the front and returns the first match. The pointer goes into the vector, so it
// holds only until records is changed. On a miss out_index is left untouched, so callers must set
// it first or test the result.
CAIMoveRecord* CAIMoveSequencer::FindRecord(uint32_t core_id, int* out_index) {
  for (size_t i = 0; i < records.size(); ++i) {
    if (records[i].core_id != core_id) continue;
    if (out_index != nullptr) *out_index = static_cast<int>(i);
    return &records[i];
  }
  return nullptr;
}

bool CAIMoveSequencer::MayProceed(const CAISoldier* soldier, int* blocking) {
  if (blocking != nullptr) *blocking = -1;
  if (soldier == nullptr) return true;
  CAIMoveRecord* record = FindRecord(CoreIdOf(soldier));
  // A soldier the sequence does not know is free to go.
  if (record == nullptr) return true;
  // Build sets start times to 0, so after it the clock holds nobody back; only a later or loaded
  // value can.
  if (record->start_time > elapsed) return false;
  const Vector3 u = soldier->GetPosition();
  // Measured in three dimensions and tested before any predecessor, so inside this zone nobody in
  // the way matters.
  if (vec3::Length(vec3::Sub(u, target)) < kFreeZone) return true;
  const Vector3 dir = AIHorizontalUnit(Vector3{target.x - u.x, 0.0f, target.z - u.z});
  const Vector4 u4 = vec3::Point(u);
  const Vector4 t4 = vec3::Point(target);
  for (CAIMovePredecessor& predecessor : record->predecessors) {
    const CAISoldier* ahead = AIMoveSequenceSoldier(predecessor.core_id);
    // A predecessor who is gone or can no longer move is passed over, or the soldiers behind him
    // would wait for ever.
    if (ahead == nullptr || ahead->IsIncapacitated()) continue;
    // Latched, because a predecessor who moved and then stopped has still started. The loop ends
    // at the first one who blocks, so those after him are not looked at until a later call gets
    // that far.
    if (IsLocomotionKind(FrontCommandKind(ahead))) predecessor.started = 1;
    const Vector3 s = ahead->GetPosition();
    const CAIMoveRecord* own = predecessor.record >= 0 && predecessor.record < static_cast<int32_t>(records.size())
                                   ? &records[static_cast<size_t>(predecessor.record)]
                                   : nullptr;
    // Comes before the started test, so a predecessor who already stood at his place and never had
    // to move does not block.
    if (own != nullptr && Within(s, own->destination, kArrived, kArrivedHeight)) continue;
    if (near_only != 0 && vec3::Length(vec3::Sub(s, u)) > kNearOnly) continue;
    // A predecessor without a record still blocks but is reported as -1, the same value as for a
    // wait on the clock.
    const int index = own != nullptr ? predecessor.record : -1;
    if (predecessor.started == 0) {
      if (blocking != nullptr) *blocking = index;
      return false;
    }
    const Vector3 to_ahead = AIHorizontalUnit(Vector3{s.x - u.x, 0.0f, s.z - u.z});
    // A predecessor level with the soldier or behind him, as seen towards the target, still holds
    // him back. One standing exactly to his side gives 0 and blocks.
    if (vec3::Dot(to_ahead, dir) <= 0.0f) {
      if (blocking != nullptr) *blocking = index;
      return false;
    }
    const Vector4 s4 = vec3::Point(s);
    Vector4 c{};
    ClosestPointOnSegment(&c, &u4, &s4, &t4);
    // c is the predecessor's place along the way to the target, so his distance to the side does
    // not count. With the soldier at the origin and the target at z 20, a predecessor at x 3, z
    // 0.4 gives c at z 0.4 and blocks; at z 1 he has cleared the corridor.
    if (Within(Vector3{c.x, c.y, c.z}, u, kCorridor, kArrivedHeight)) {
      if (blocking != nullptr) *blocking = index;
      return false;
    }
  }
  return true;
}

bool CAIMoveSequencer::Serialize(CBitStream& stream, int pass) {
  // The placement goes first in every pass, so reading has to follow the same order to stay in
  // step with the stream.
  if (!placement.Serialize(stream, pass)) {
    Clear();
    return false;
  }
  if (pass == 2) {
    stream.WriteBits(static_cast<uint32_t>(records.size()), 16);
  } else if (pass == 3) {
    records.clear();
    uint32_t count = 0;
    // The least a record can take is 17 bits: its 16-bit predecessor count and one bit for its
    // core reference.
    if (!ReadCount(stream, kMaxRecords, 17, count, "sequence's record list")) {
      Clear();
      return false;
    }
    records.resize(count);
  }
  // Pass 5 fills the records that pass 3 sized, so the passes must run in order on the same
  // object.
  for (CAIMoveRecord& record : records) {
    if (!record.Serialize(stream, pass)) {
      LOG_ERROR("ai", "saved move sequence refused at the record list (%zu records)", records.size());
      Clear();
      return false;
    }
  }
  switch (pass) {
    case 2:
      CActorHandle::Write(stream, team);
      break;
    case 3:
      if (StreamBitsLeft(stream) < 1) {
        Clear();
        return false;
      }
      team = 0;
      CActorHandle::Read(stream, team);
      break;
    case 4:
      WritePoint(stream, target);
      stream.WriteBits(built, 1);
      stream.WriteBits(near_only, 1);
      stream.WriteFloat(elapsed);
      break;
    case 5: {
      if (StreamBitsLeft(stream) < kSequencerValueBits) {
        LOG_ERROR("ai", "saved move sequence refused: its target and clock are cut short");
        Clear();
        return false;
      }
      // Read into locals first, so a value that is not finite never reaches the sequencer's own
      // target or clock.
      const Vector3 read_target = ReadPoint(stream);
      const uint8_t read_built = static_cast<uint8_t>(stream.ReadBits(1));
      const uint8_t read_near = static_cast<uint8_t>(stream.ReadBits(1));
      const float read_elapsed = stream.ReadFloat();
      if (!FiniteAll(read_target) || !std::isfinite(read_elapsed)) {
        LOG_ERROR("ai", "saved move sequence refused: a target or clock that is not finite");
        Clear();
        return false;
      }
      target = read_target;
      built = read_built;
      near_only = read_near;
      elapsed = read_elapsed;
      // Each predecessor finds its record again by the record's core.
      for (CAIMoveRecord& record : records) {
        for (CAIMovePredecessor& predecessor : record.predecessors) {
          int index = -1;
          // Both sides of this match hold ids as pass 3 resolved them, so it works even when the
          // cores have other ids than when saved. One with no match gets -1, and MayProceed then
          // skips the arrival test for it.
          predecessor.record = FindRecord(predecessor.record_core_id, &index) != nullptr ? index : -1;
        }
      }
      break;
    }
    default:
      break;
  }
  return true;
}
