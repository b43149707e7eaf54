/*
 * Splits one line-of-sight order for a team into a soldier action per member. Setup must come
 * first, since it empties the report table that Start then fills by formation slot. Start also
 * sorts the members and queues their actions, each chained to the one before. Those actions share
 * their results through SetReport and the report getters, while Update polls them and, when a plan
 * is wanted, builds the lane plan and the move sequencer. AcceptsMember answers from those two,
 * and SerializeOwn carries the table, both helpers and the member handles through numbered passes.
 */
#include "ai/actions/team_get_los_action.h"

#include <cmath>

#include "ai/actions/action_geometry.h"
#include "ai/actions/soldier_get_los_action.h"
#include "ai/actor_handle.h"
#include "ai/ai_soldier.h"
#include "ai/ai_stream.h"
#include "ai/ai_team.h"
#include "ai/nav/nav_cell.h"
#include "core/debug/log.h"
#include "core/math/segment_tests.h"
#include "core/math/vector3_arith.h"
#include "core/serial/bit_stream.h"
#include "core/serial/object_ref.h"
#include "core/serial/serializable.h"
#include "world/game_object.h"

namespace {

using LOSRequest = CAITeamGetLOSActionRequest;

// The far point of the member ordering lies this far across the facing.
constexpr float kFarPoint = 100.0f;
// A fixed member whose walk passes this near another goes behind it.
constexpr float kWalkClearance = 1.0f;
// The mean facing of the fixed slots counts above this length.
constexpr float kMinMeanFacing = 0.01f;
// The team stands across the wall when |F . u| is above this.
constexpr float kAcrossWall = 0.8f;
// The member request's path value.
constexpr uint32_t kMemberPathValue = 0xFFFFFFFFu;
// Member request option bits.
constexpr uint32_t kMemberAlways = 0x40;       // bit 6, always set
constexpr uint32_t kMemberUnderFire = 0x4000;  // the target is under fire
constexpr uint32_t kMemberOfTeam = 0x8000;


// The point of segment a-b nearest p.
Vector3 NearestOnSegment(const Vector3& a, const Vector3& b, const Vector3& p) {
  const Vector4 a4{a.x, a.y, a.z, 1.0f};
  const Vector4 b4{b.x, b.y, b.z, 1.0f};
  const Vector4 p4{p.x, p.y, p.z, 1.0f};
  Vector4 out{0.0f, 0.0f, 0.0f, 1.0f};
  // The helper takes p between the two segment ends, unlike this function's own order. A p beyond
  // an end yields that end, which the member ordering relies on.
  ClosestPointOnSegment(&out, &a4, &p4, &b4);
  return Vector3{out.x, out.y, out.z};
}

// The stance value a member's search gets: the soldier's own when it carries
// one, else the search's default.
float MemberStanceValue(const CAISoldier& soldier) {
  return soldier.has_stance_value ? soldier.stance_value : CAITeamGetLOSAction::kDefaultStanceValue;
}

// A member in the start's ordering.
struct Member {
  CAISoldier* soldier = nullptr;
  int slot = 0;
  bool fixed = false;
  // Distance from the far point, set for free members only; fixed ones keep 0 because their walks
  // decide their order.
  float key = 0.0f;
};

}  // namespace

CAIActor* CAITeamGetLOSReport::Resolve() const {
  if (soldier == nullptr || soldier_id == 0) return nullptr;
  // Only the addresses are compared, so a dead soldier is not dereferenced. If the id is gone or
  // names another object, the two differ and the result is null.
  return CSerializable::FindById(soldier_id) == soldier ? soldier : nullptr;
}

bool CAITeamGetLOSAction::Setup() {
  state = 0;
  first_member_id = 0;
  // The plan is computed for request_.point, which counts only with kLookPoint. With kRunPlan
  // cleared, Update skips the plan and AcceptsMember lets every unit through.
  if (!request_.HasOption(LOSRequest::kLookPoint)) request_.options &= ~LOSRequest::kRunPlan;
  for (CAITeamGetLOSReport& report : reports) {
    report.soldier = nullptr;
    report.soldier_id = 0;
    report.position = Vector3{0.0f, 0.0f, 0.0f};
    report.stance = 0;
    report.reported = 0;
  }
  if (request_.HasOption(LOSRequest::kMarkTeamBusy)) {
    if (CAITeam* team = GetOwnerAITeam()) team->actor_flags |= kTeamBusy;
  }
  return true;
}

bool CAITeamGetLOSAction::Start() {
  // Read before the base Start so that call cannot change the answer.
  const bool first = IsFirstStart();
  CAIAction::Start();
  if (!first) return true;
  CAITeam* team = GetOwnerAITeam();
  if (team != nullptr) QueueMembers(team);
  // A missing team ends here too: nothing was queued, so there is no child to wait for.
  if (children.IsEmpty()) Finish(kFinishNormal);
  return true;
}

void CAITeamGetLOSAction::QueueMembers(CAITeam* team) {
  const LOSRequest& request = request_;
  // F: the negated mean facing of the fixed slots, else the leader's look.
  Vector3 mean{0.0f, 0.0f, 0.0f};
  int fixed_count = 0;
  for (const CAIPositionRecord& record : request.slots) {
    // Bit 0 marks a fixed slot; the same bit sets Member::fixed below.
    if ((record.flags & 1u) == 0) continue;
    mean = vec3::Add(mean, record.facing);
    ++fixed_count;
  }
  Vector3 facing{0.0f, 0.0f, 1.0f};
  if (fixed_count > 0) {
    const float inverse = 1.0f / static_cast<float>(fixed_count);
    mean = Vector3{mean.x * inverse, mean.y * inverse, mean.z * inverse};
  }
  // Facings can cancel: (1,0,0) and (-1,0,0) average to zero, which has no direction to normalise,
  // so the leader's facing is used, or +Z without a leader. Otherwise the mean is flattened and
  // turned round: a mean of (0,0,-1) gives F = (0,0,1).
  if (fixed_count > 0 && Vec3Length(&mean) > kMinMeanFacing) {
    const Vector3 flat = AIHorizontalUnit(mean);
    facing = Vector3{-flat.x, -flat.y, -flat.z};
  } else if (CAISoldier* leader = team->GetLeaderSoldier()) {
    facing = leader->GetFacing();
  }
  const bool formation_given = request.HasOption(LOSRequest::kFormationGiven);
  const Vector3 anchor = formation_given ? request.formation.GetCentroid() : team->GetCentroid();
  // The offset is F turned a quarter in the horizontal plane: F = (0,0,1) puts the far point at
  // anchor + (-100,0,0).
  const Vector3 far_point = vec3::Add(anchor, Vector3{-facing.z * kFarPoint, 0.0f, facing.x * kFarPoint});

  // The members in their order: the free ones by descending distance of
  // their projection from the far point, then the fixed ones, each behind
  // the last fixed member its walk would pass.
  Member free_members[kSlots];
  int free_count = 0;
  Member fixed_members[kSlots];
  int fixed_members_count = 0;
  bool taken[kSlots] = {};
  team->ForEachMemberSoldier([&](CAIActor* actor) {
    auto* soldier = static_cast<CAISoldier*>(actor);
    const int slot = soldier->order_word;
    // A slot outside the five, or one another member already holds, gets
    // no entry and no action.
    if (slot < 0 || slot >= kSlots || taken[slot]) {
      LOG_DEBUG("ai", "team get-LOS: unit %u skipped (formation slot %d)",
                CSerializable::GetId(soldier->GetUnit()), slot);
      return;
    }
    taken[slot] = true;
    // The table is filled for every member that holds a slot, excluded ones too, before any action
    // is queued, so an action can look up its team mates from the outset.
    reports[slot].soldier = soldier;
    reports[slot].soldier_id = CSerializable::GetId(soldier);
    soldier->flag_b |= kMemberMark;
    Member member{soldier, slot, (request.slots[slot].flags & 1u) != 0, 0.0f};
    if (!member.fixed) {
      // The projection is clamped to the segment. With F = (0,0,1), a member 5 to the -X side of
      // the anchor gets key 95, while one on the +X side projects onto the anchor itself and gets
      // 100.
      const Vector3 on_line = NearestOnSegment(anchor, far_point, soldier->GetPosition());
      member.key = AIDistance(far_point, on_line);
      int at = free_count;
      // Insertion sort with the smallest key first; the merge below reads the array backwards to
      // get descending order. Equal keys are not shifted, so of two tied members the one visited
      // later goes first.
      while (at > 0 && free_members[at - 1].key > member.key) {
        free_members[at] = free_members[at - 1];
        --at;
      }
      free_members[at] = member;
      ++free_count;
      return;
    }
    const Vector3 body = soldier->GetBodyPosition();
    const Vector3 goal = request.points[slot];
    const Vector3 walk = AIHorizontalUnit(vec3::Sub(goal, body));
    int behind = -1;
    for (int k = 0; k < fixed_members_count; ++k) {
      const Vector3 other = fixed_members[k].soldier->GetBodyPosition();
      // Members that stand behind the start of the walk cannot be passed and are ignored.
      if (vec3::Dot(AIHorizontalUnit(vec3::Sub(other, body)), walk) < 0.0f) continue;
      // The loop does not stop at a match, so the highest index wins and the member goes behind
      // everyone its walk would pass.
      if (AIHorizontalDistance(other, NearestOnSegment(body, goal, other)) <= kWalkClearance) behind = k;
    }
    // With no match behind is -1 and the member is appended. With A, B, C in the list and only A
    // in the way, behind is 0, at is 1, and the order becomes A, new, B, C.
    const int at = behind + 1 > 0 ? behind + 1 : fixed_members_count;
    for (int k = fixed_members_count; k > at; --k) fixed_members[k] = fixed_members[k - 1];
    fixed_members[at] = member;
    ++fixed_members_count;
  });
  Member order[kSlots];
  int count = 0;
  for (int i = free_count - 1; i >= 0; --i) order[count++] = free_members[i];
  for (int i = 0; i < fixed_members_count; ++i) order[count++] = fixed_members[i];

  const CAIActionHandle self = GetHandle();
  CAIActionHandle previous = CAIActionHandle::None();
  CGameObject* first_unit = nullptr;
  int queued = 0;
  for (int i = 0; i < count; ++i) {
    const Member& member = order[i];
    CAISoldier* soldier = member.soldier;
    // An excluded member keeps its report entry but gets no action, so Update does not wait for
    // it.
    if (request.IsExcluded(soldier->GetUnit())) continue;
    Vector3 target = soldier->GetPosition();
    Vector3 direction{0.0f, 0.0f, 0.0f};
    if (formation_given) {
      target = vec3::Add(anchor, request.formation.offsets[member.slot]);
      direction = request.formation.facings[member.slot];
    }
    const bool oriented = !member.fixed && request.HasOption(LOSRequest::kOrientMembers);
    if (oriented) {
      const CNavCell* cell = soldier->nav_cell;
      bool along_wall = false;
      if (cell != nullptr) {
        const Vector3 u = AIUnit(vec3::Sub(cell->B(), cell->A()));
        // The wall case needs both tests: the team lined up along the cell's A-B edge, and F
        // running nearly parallel to that edge, in either sense.
        if (team->IsLinedUpAlong(u, formation_given ? &request.formation : nullptr) &&
            std::fabs(vec3::Dot(facing, u)) > kAcrossWall) {
          along_wall = true;
          const Vector3 normal{-u.z, 0.0f, u.x};
          const bool side_slot = member.slot == 1 || member.slot == 3;
          // Slots 1 and 3 cover the flank. With F = u = (0,0,1) the normal is (-1,0,0): with two
          // free members a side slot looks diagonally, about (-0.71,0,0.71); with three it looks
          // straight along the normal.
          if (free_count == 2 && side_slot) {
            direction = AIUnit(vec3::Add(facing, normal));
          } else if (free_count == 3 && side_slot) {
            direction = AIUnit(normal);
          } else {
            direction = facing;
          }
        }
      }
      // Away from a wall the members look outwards from the anchor.
      if (!along_wall) direction = AIHorizontalUnit(vec3::Sub(target, anchor));
    }
    const bool facing_given = formation_given || !member.fixed;
    uint32_t flags = kMemberAlways;
    if (request.HasOption(LOSRequest::kMemberOptionA)) flags |= 0x1;
    if (request.HasOption(LOSRequest::kMemberOptionB)) flags |= 0x2;
    if (request.HasOption(LOSRequest::kMemberOptionC)) flags |= 0x8;
    if (request.HasOption(LOSRequest::kMemberOptionD)) flags |= 0x80 | 0x100;
    if (request.HasOption(LOSRequest::kMemberOptionE)) flags |= 0x200;
    if (request.HasOption(LOSRequest::kKeepFacing) || oriented) flags |= CAISoldierGetLOSAction::kKeepGivenFacing;
    if (!member.fixed) flags |= CAISoldierGetLOSAction::kNoLineTests;
    const bool look = request.HasOption(LOSRequest::kLookPoint);
    // previous links each action to the last one queued, first_unit is null for the first member,
    // and queued gives the rank in the order. A fixed member without a formation gets neither
    // target nor direction.
    CAISoldierGetLOSActionRequest sight(soldier, request.points[member.slot], look ? &request.point : nullptr,
                                        request.point, self, first_unit, static_cast<float>(queued),
                                        formation_given ? &target : nullptr, facing_given ? &direction : nullptr,
                                        kMemberPathValue, MemberStanceValue(*soldier), &previous, flags);
    sight.options |= kMemberOfTeam;
    sight.goal = request.goal;
    // Clears the pointer in this member's copy only; the team's own goal keeps it.
    sight.goal.handle_slot = nullptr;
    if ((sight.goal.flags & kTargetUnderFire) != 0) sight.options |= kMemberUnderFire;
    const CAIActionHandle handle = CAISoldierGetLOSAction::Queue(sight);
    // Skipping here leaves previous, first_unit and queued untouched, so the chain continues from
    // the last member that did get an action.
    if (handle.IsNone()) continue;
    soldier->AddAction(handle, kChannelKindCode, this, false);
    member_actions.PushBack(handle);
    previous = handle;
    if (!member.fixed) {
      soldier->flag_b |= kMemberFree;
      soldier->flag_b &= ~kMemberTeamFire;
    }
    if (first_unit == nullptr) {
      first_unit = soldier->GetUnit();
      first_member_id = CSerializable::GetId(soldier);
    }
    ++queued;
  }
  LOG_DEBUG("ai", "team get-LOS: team %08X queued %d of %d members", team->name_hash, queued, count);
}

bool CAITeamGetLOSAction::Update(float dt) {
  if (!CAIAction::Update(dt)) return false;
  CAIActionManager& table = CAIActionManager::Get();
  for (const CAIActionHandle& handle : member_actions) {
    CAIAction* child = table.Find(handle);
    // An action that no longer exists counts as done; otherwise one lost member would hold up the
    // plan for good.
    if (child == nullptr) continue;
    const auto* sight = dynamic_cast<const CAISoldierGetLOSAction*>(child);
    if (sight != nullptr && !sight->IsReported()) {
      // Both clocks also run while members are still searching.
      plan.elapsed += dt;
      sequencer.AdvanceTime(dt);
      return true;
    }
  }
  if ((state & kPlanRun) == 0) {
    if (request_.HasOption(LOSRequest::kRunPlan) && plan.ready == 0) {
      CAITeam* team = GetOwnerAITeam();
      plan.Recompute(team, request_.point, request_.formation);
      // Drops the time spent waiting; the addition below then starts the plan's clock with this
      // frame's dt.
      plan.elapsed = 0.0f;
      sequencer.Build(CActorHandle::FromActor(team), request_.point, request_.formation, this, true, false);
      LOG_DEBUG("ai", "team get-LOS: team %08X has its line-of-sight plan",
                team != nullptr ? team->name_hash : 0u);
    }
    // Set even when no plan was asked for, so this decision is taken once.
    state |= kPlanRun;
  }
  plan.elapsed += dt;
  sequencer.AdvanceTime(dt);
  return true;
}

void CAITeamGetLOSAction::OnFinish(int) {
  // The interrupted argument is ignored, so the mark goes however the action ended.
  if (CAITeam* team = GetOwnerAITeam()) team->actor_flags &= ~kTeamBusy;
}

bool CAITeamGetLOSAction::AcceptsMember(CGameObject* unit) {
  if (!request_.HasOption(LOSRequest::kRunPlan)) return true;
  // Both helpers must be built before either is asked, so units are held back until every live
  // member action has reported.
  if (plan.ready == 0 || sequencer.built == 0) return false;
  // The move order first; then no member fires through a friend.
  return sequencer.MayProceed(GetUnitAISoldier(unit)) && plan.IsLaneClear(unit);
}

CAIAction* CAITeamGetLOSAction::GetMemberAction(CAIActor* actor) {
  CAIActionManager& table = CAIActionManager::Get();
  for (const CAIActionHandle& handle : children) {
    CAIAction* child = table.Find(handle);
    if (child == nullptr || child->GetOwnerActor() != actor) continue;
    const auto* sight = dynamic_cast<const CAISoldierGetLOSAction*>(child);
    // The first child owned by the actor settles the answer: if it is another kind of action, the
    // result is null and later children are not tried.
    return sight != nullptr ? table.Find(sight->move_action) : nullptr;
  }
  return nullptr;
}

const CAITeamGetLOSReport* CAITeamGetLOSAction::FindReport(const CAIActor* soldier) const {
  if (soldier == nullptr) return nullptr;
  for (const CAITeamGetLOSReport& report : reports) {
    if (report.soldier == soldier) return &report;
  }
  return nullptr;
}

void CAITeamGetLOSAction::SetReport(const CAIActor* soldier, const Vector3& position, const Vector3& second_point,
                                    uint32_t stance, bool fixed) {
  // The cast is sound because this method is not const and the entry belongs to this object;
  // FindReport is const only to serve the getters as well.
  auto* report = const_cast<CAITeamGetLOSReport*>(FindReport(soldier));
  if (report == nullptr) return;
  report->position = position;
  report->second_point = second_point;
  report->stance = stance;
  report->fixed = fixed ? 1 : 0;
  report->reported = 1;
}

Vector3 CAITeamGetLOSAction::GetReportPosition(const CAIActor* soldier) const {
  const CAITeamGetLOSReport* report = FindReport(soldier);
  // A member that has an entry but has not reported yet also reads as zero after Setup; IsReported
  // tells the cases apart.
  return report != nullptr ? report->position : Vector3{0.0f, 0.0f, 0.0f};
}

Vector3 CAITeamGetLOSAction::GetReportSecondPoint(const CAIActor* soldier) const {
  const CAITeamGetLOSReport* report = FindReport(soldier);
  return report != nullptr ? report->second_point : Vector3{0.0f, 0.0f, 0.0f};
}

uint32_t CAITeamGetLOSAction::GetReportStance(const CAIActor* soldier) const {
  const CAITeamGetLOSReport* report = FindReport(soldier);
  return report != nullptr ? report->stance : 0u;
}

bool CAITeamGetLOSAction::GetReportFixed(const CAIActor* soldier) const {
  const CAITeamGetLOSReport* report = FindReport(soldier);
  return report != nullptr && report->fixed != 0;
}

bool CAITeamGetLOSAction::IsReported(const CAIActor* soldier) const {
  const CAITeamGetLOSReport* report = FindReport(soldier);
  return report != nullptr && report->reported != 0;
}

void CAITeamGetLOSAction::CollectReportedPositions(CList<Vector3>& list) const {
  for (const CAITeamGetLOSReport& report : reports) {
    if (report.reported != 0) list.PushFront(report.position);
  }
}

bool CAITeamGetLOSAction::SerializeOwn(CBitStream& stream, int pass) {
  for (CAITeamGetLOSReport& report : reports) {
    switch (pass) {
      case 2:
        // Goes through Resolve so that a member that is gone is written as a null reference.
        WriteObjectRef(stream, report.Resolve());
        break;
      case 3: {
        CAIActor* soldier = ReadObjectRefAs<CAIActor>(stream);
        // A reference to an actor that is not a soldier is dropped, leaving the entry empty with
        // id 0.
        if (soldier != nullptr && soldier->AsSoldier() == nullptr) soldier = nullptr;
        report.soldier = soldier;
        report.soldier_id = soldier != nullptr ? CSerializable::GetId(soldier) : 0;
        break;
      }
      case 4:
        WritePoint(stream, report.position);
        WritePoint(stream, report.second_point);
        stream.WriteBits(report.stance, 32);
        stream.WriteBits(report.fixed, 1);
        stream.WriteBits(report.reported, 1);
        break;
      case 5:
        // 226 bits per entry: two points of three 32-bit floats, the 32-bit stance and two
        // single-bit flags. Any change to pass 4 must be matched in this sum and in the read
        // order.
        if (StreamBitsLeft(stream) < 6 * 32 + 32 + 2) return false;
        report.position = ReadPoint(stream);
        report.second_point = ReadPoint(stream);
        report.stance = stream.ReadBits(32);
        report.fixed = static_cast<uint8_t>(stream.ReadBits(1));
        report.reported = static_cast<uint8_t>(stream.ReadBits(1));
        // Stance classes are 0, 1 and 2.
        if (report.stance > 2) return false;
        break;
      default:
        break;
    }
  }
  if (!plan.Serialize(stream, pass)) return false;
  if (!sequencer.Serialize(stream, pass)) return false;
  // Each slot yields at most one queued action, so kSlots bounds the list.
  if (!SerializeActionHandles(member_actions, stream, pass, kSlots)) return false;
  switch (pass) {
    case 2: {
      // The stream names the member by the id it has there.
      const uint32_t written_id = IdToWrite(first_member_id);
      stream.WriteBits(written_id != 0 ? 1u : 0u, 1);
      if (written_id != 0) stream.WriteBits(written_id, 32);
      break;
    }
    case 3:
      if (StreamBitsLeft(stream) < 1) return false;
      first_member_id = 0;
      if (stream.ReadBits(1) != 0) {
        if (StreamBitsLeft(stream) < 32) return false;
        const uint32_t id = stream.ReadBits(32);
        CSerializable* object = CSerializable::FindById(id);
        auto* actor = dynamic_cast<CAIActor*>(object);
        // The id is kept only if it names a living soldier; otherwise the field stays 0, meaning
        // none.
        if (actor != nullptr && actor->AsSoldier() != nullptr) first_member_id = id;
      }
      break;
    case 4:
      stream.WriteFloat(reserved_value);
      stream.WriteBits(state, 32);
      break;
    case 5:
      if (StreamBitsLeft(stream) < 64) return false;
      reserved_value = stream.ReadFloat();
      state = stream.ReadBits(32);
      // kPlanRun is the only state bit defined, so other bits reject the stream. A new state bit
      // must be added to this mask.
      if ((state & ~kPlanRun) != 0) return false;
      break;
    default:
      break;
  }
  return true;
}
