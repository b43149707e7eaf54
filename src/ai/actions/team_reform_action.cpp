/*
 * Turns a wall, a facing point and two team shapes into a chain of shuffles along that wall. Setup
 * fixes the direction first, because SortMembers ranks the slots by it, and then queues the
 * shuffles in that order, each given the handle of the one before. Only when all are queued does
 * it walk the children to fill the two lists and mark the clear ways. Members are kept as object
 * ids and looked up through Member at each use, also when saving.
 */
#include "ai/actions/team_reform_action.h"

#include "ai/actions/segment_probe.h"
#include "ai/actions/team_shuffle_action.h"
#include "ai/ai_soldier.h"
#include "ai/ai_stream.h"
#include "ai/ai_team.h"
#include "ai/ai_tuning.h"
#include "ai/nav/nav_cell.h"
#include "core/debug/log.h"
#include "core/math/vector3_arith.h"
#include "core/serial/bit_stream.h"
#include "core/serial/object_ref.h"
#include "world/game_object.h"

namespace {
// Serves as the starting ceiling and, negated, as the starting floor of the slot search, so it
// must exceed any offset along the direction.
constexpr float kReformNoBound = 1.0e36f;
// The most handles a saved list may hold: one a member.
constexpr uint32_t kReformMaxListed = 128;

uint32_t ReformTeamName(const CAITeam* team) { return team != nullptr ? team->name_hash : 0u; }
}  // namespace

CAITeamReformAction::~CAITeamReformAction() {
  clear_list.Clear();
  flagged_list.Clear();
}

// Gives null for an index out of range, an empty place, an object that is gone and an actor that
// is no soldier, so Setup can ask for the place after the current one.
CAISoldier* CAITeamReformAction::Member(int k) const {
  if (k < 0 || k >= kMembers || member_ids[k] == 0) return nullptr;
  auto* actor = dynamic_cast<CAIActor*>(CSerializable::FindById(member_ids[k]));
  return actor != nullptr ? static_cast<CAISoldier*>(actor->AsSoldier()) : nullptr;
}

// If five slots lie at 2, 0, -1, 0 and 1 along the direction, the passes take slots 0, 4, 1 and 2.
// Slot 3 equals a value already used, so the fifth pass finds nothing and the last id stays 0.
void CAITeamReformAction::SortMembers(CAITeam* team) {
  const CAIFormation& shape = GetRequest().current_shape;
  // Cleared first, because the loop can stop early and must not leave ids of an earlier order
  // behind.
  for (uint32_t& id : member_ids) id = 0;
  float bound = kReformNoBound;
  for (int pass = 0; pass < kMembers; ++pass) {
    float best = -kReformNoBound;
    int best_slot = -1;
    for (int slot = 0; slot < CAIFormation::kSlots; ++slot) {
      const float value = vec3::Dot(shape.offsets[slot], direction);
      if (value < bound && value > best) {
        best = value;
        best_slot = slot;
      }
    }
    if (best_slot < 0) break;
    const CAISoldier* member =
        team != nullptr ? team->FindMemberByOrderWord(static_cast<uint16_t>(best_slot)) : nullptr;
    // The bound falls even when the slot has no member, so an empty place can stand before filled
    // ones; Setup therefore skips null members instead of stopping.
    member_ids[pass] = member != nullptr ? CSerializable::GetId(member) : 0u;
    bound = best;
  }
}

// With a spacing of 1.5 the limit is 1.4: a place 1.45 from the segment leaves the way clear, one
// 1.3 away does not.
bool CAITeamReformAction::IsWayClear(const Vector3& from, const Vector3& to, const Vector3& place) {
  const float spacing = CAITuning::Get().Float(kAITuningFormationLineFormationSpacing);
  return AIDistanceToSegment(place, from, to) >= spacing - kClearWayMargin;
}

bool CAITeamReformAction::Setup() {
  const CAITeamReformActionRequest& request = GetRequest();
  CAITeam* team = GetOwnerAITeam();
  CAISoldier* leader = team != nullptr ? team->GetLeaderSoldier() : nullptr;
  if (leader == nullptr || request.wall == nullptr) {
    LOG_DEBUG("ai", "reform: team %08X refused (%s)", ReformTeamName(team), leader == nullptr ? "no leader" : "no wall");
    return false;
  }
  direction = SegmentDirection(request.wall);
  const Vector3 toward = vec3::Unit(vec3::Sub(request.facing_point, leader->GetBodyPosition()));
  // Only the sign matters: a wall direction of (1, 0, 0) with the facing point toward negative x
  // becomes (-1, 0, 0). At exactly 0 the wall's own direction stays.
  if (vec3::Dot(toward, direction) < 0.0f) direction = vec3::Scale(direction, -1.0f);
  SortMembers(team);
  const CAIFormation& target = request.target_shape;
  // The first shuffle gets the empty handle, as it has none to wait for.
  CAIActionHandle previous = CAIActionHandle::None();
  for (int k = 0; k < kMembers; ++k) {
    CAISoldier* member = Member(k);
    if (member == nullptr) continue;
    const int slot = member->order_word;
    // The range test must come first, since the slot indexes the shape's arrays here and below.
    if (slot >= CAIFormation::kSlots || target.active[slot] == 0) continue;
    const bool last = k == kMembers - 1 || Member(k + 1) == nullptr;
    const Vector3 place = target.SlotPoint(slot);
    const int32_t stance = member->ChooseArrivalPose(target.kind, request.wall, place);
    CAITeamShuffleActionRequest shuffle(member, place, target.facings[slot], stance, last, previous.slot, previous.id,
                                        leader->nav_cell, request.wall,
                                        (request.options & CAITeamReformActionRequest::kShuffleWallKind) != 0,
                                        direction);
    const CAIActionHandle handle = CAITeamShuffleAction::Queue(shuffle);
    // A shuffle that was not queued leaves `previous` alone, so the chain closes over the gap: if
    // the second fails, the third waits for the first.
    if (CAIActionManager::Get().Find(handle) == nullptr) {
      LOG_DEBUG("ai", "reform: team %08X could not queue a shuffle for unit %u", ReformTeamName(team),
                CSerializable::GetId(member->GetUnit()));
      continue;
    }
    // Each shuffle runs on its soldier with this action as its parent.
    member->AddAction(handle, kChannelKindCode, this, false);
    ++shuffles_queued;
    LOG_DEBUG("ai", "reform: team %08X member %d (unit %u, slot %d) shuffles to (%.2f, %.2f, %.2f) after {%d, %u}",
              ReformTeamName(team), k, CSerializable::GetId(member->GetUnit()), slot, place.x, place.y, place.z,
              previous.slot, previous.id);
    previous = handle;
  }
  if (shuffles_queued == 0) {
    LOG_DEBUG("ai", "reform: team %08X has no member to shuffle, refused", ReformTeamName(team));
    return false;
  }
  CAIActionManager& table = CAIActionManager::Get();
  for (const CAIActionHandle& handle : children) {
    const auto* child = dynamic_cast<const CAITeamShuffleAction*>(table.Find(handle));
    if (child == nullptr) continue;
    ((child->shuffle_flags & CAITeamShuffleAction::kWallHugMode) != 0 ? flagged_list : clear_list).PushBack(handle);
  }
  // A shuffle whose place no earlier shuffle's way passes near has a clear
  // way.
  for (const CAIActionHandle& handle : children) {
    // Compares each child only with those ahead of it in the list, so the first is always marked
    // clear. A way runs from where the earlier walker stands now to his goal; the result is fixed
    // here, before the team moves.
    auto* child = dynamic_cast<CAITeamShuffleAction*>(table.Find(handle));
    if (child == nullptr) continue;
    bool clear = true;
    for (const CAIActionHandle& before : children) {
      if (before == handle) break;
      const auto* other = dynamic_cast<const CAITeamShuffleAction*>(table.Find(before));
      const CAIActor* walker = other != nullptr ? other->GetOwnerSoldier() : nullptr;
      if (walker == nullptr) continue;
      if (!IsWayClear(walker->GetBodyPosition(), other->GetRequest().point_a, child->GetRequest().point_a)) {
        clear = false;
        break;
      }
    }
    if (clear) child->shuffle_flags |= CAITeamShuffleAction::kWayClear;
  }
  LOG_DEBUG("ai", "reform: team %08X re-forms along wall %u with %d shuffles (%d clear, %d flagged)", ReformTeamName(team),
            request.wall->Id(), shuffles_queued, clear_list.Count(), flagged_list.Count());
  return true;
}

void CAITeamReformAction::OnFinish(int interrupted) {
  const CAITeam* team = GetOwnerAITeam();
  LOG_DEBUG("ai", "reform: team %08X is over (result %d)", ReformTeamName(team), interrupted);
}

// The two lists go through the stream on every pass, ahead of the pass's own data, so reading must
// keep the same order as writing.
bool CAITeamReformAction::SerializeOwn(CBitStream& stream, int pass) {
  if (!SerializeActionHandles(clear_list, stream, pass, kReformMaxListed)) return false;
  if (!SerializeActionHandles(flagged_list, stream, pass, kReformMaxListed)) return false;
  if (pass == 2) {
    // Empty places are written too, so that the reader always finds five references.
    for (int k = 0; k < kMembers; ++k) WriteObjectRef(stream, Member(k));
  } else if (pass == 3) {
    for (uint32_t& id : member_ids) {
      auto* actor = dynamic_cast<CAIActor*>(ReadObjectRef(stream));
      // A reference that does not lead to a soldier becomes 0, which Member treats as an empty
      // place.
      id = actor != nullptr && actor->AsSoldier() != nullptr ? CSerializable::GetId(actor) : 0u;
    }
  } else if (pass == 4) {
    WritePoint(stream, direction);
  } else if (pass == 5) {
    // Three 32-bit floats need 96 bits; a shorter stream is refused before `direction` is touched.
    if (StreamBitsLeft(stream) < 3 * 32) return false;
    direction = ReadPoint(stream);
  }
  return true;
}
