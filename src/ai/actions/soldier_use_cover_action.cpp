/*
 * Keeps a soldier fighting from cover: it waits for a target, sends him into cover, waits for that
 * to end, then queues one fire action after another. Update picks a target and runs one state per
 * call. Fight measures the exposure to watch_point and shapes the fire order to match. cover_bits
 * carries the screening from call to call, and a change in it starts the cycle over unless the
 * request rules out taking cover. The two handles are looked up afresh on each use, because the
 * action behind them may be gone.
 */
#include "ai/actions/soldier_use_cover_action.h"

#include <cmath>

#include "ai/actions/segment_probe.h"
#include "ai/actions/soldier_fire_action.h"
#include "ai/actions/soldier_take_cover_action.h"
#include "ai/ai_soldier.h"
#include "ai/ai_stream.h"
#include "ai/nav/nav_cell.h"
#include "ai/threat_list.h"
#include "core/debug/log.h"
#include "core/math/vector3_arith.h"
#include "core/serial/bit_stream.h"
#include "rules/combat_tuning.h"
#include "rules/cover_evaluation.h"
#include "rules/cover_segment.h"
#include "rules/side_relations.h"
#include "world/game_object.h"
#include "world/weapon.h"

namespace {

// The fire options every use-cover fire carries besides the named ones:
// bits 19, 24 and 26.
constexpr uint32_t kUseCoverFireBits = (1u << 19) | (1u << 24) | (1u << 26);

}  // namespace

CAISoldier* CAISoldierUseCoverAction::Soldier() const {
  CAIActor* actor = GetOwnerSoldier();
  return actor != nullptr ? static_cast<CAISoldier*>(actor) : nullptr;
}

bool CAISoldierUseCoverAction::Setup() {
  state = kWaitForTarget;
  take_cover = fire = CAIActionHandle::None();
  watch_point = Vector3{0.0f, 0.0f, 0.0f};
  cover_bits = kNoFireYet;
  last_fire_mode = -1;
  return true;
}

bool CAISoldierUseCoverAction::Start() {
  CAIAction::Start();
  if (CAISoldier* soldier = Soldier()) soldier->state_word |= kWorksFromCover;
  return true;
}

void CAISoldierUseCoverAction::OnFinish(int) {
  if (CAISoldier* soldier = Soldier()) soldier->state_word &= ~kWorksFromCover;
}

// With a mounted weapon in hand that he is not manning as a mounted gun, the soldier takes the
// best target in a cone round his facing. Otherwise the primary target is used. Either may be
// null.
CAIThreatEntry* CAISoldierUseCoverAction::ChooseTarget(CAISoldier* soldier) const {
  const CWeapon* weapon = soldier->GetCurrentWeapon();
  if (weapon != nullptr && weapon->IsMounted() && !soldier->IsOnMountedWeapon()) {
    const Vector3 look = soldier->GetFacing();
    return soldier->threat_list.FindBestTarget(kGunTargetCosine, &look, nullptr, true, false);
  }
  return soldier->threat_list.GetPrimaryTarget();
}

// A change of state takes effect on the next call, so going from waiting to firing takes several
// updates even when nothing holds it up.
bool CAISoldierUseCoverAction::Update(float dt) {
  if (!CAIAction::Update(dt)) return false;
  CAISoldier* soldier = Soldier();
  if (soldier == nullptr) return true;
  CAIThreatEntry* target = ChooseTarget(soldier);
  switch (state) {
    case kWaitForTarget:
      if (!soldier->IsAnimationFrontIdle()) return true;
      // Without cover to take, the fight starts even with no target; Fight then looks for a point
      // to fire at or returns here.
      if (request_.Has(Request::kNoTakeCover)) {
        state = kFight;
        LOG_DEBUG("ai", "use cover: unit %u fights from where it stands", CSerializable::GetId(owner_unit));
      } else if (target != nullptr) {
        watch_point = target->position;
        state = kTakeCover;
      }
      break;
    case kTakeCover: {
      CAISoldierTakeCoverActionRequest cover(soldier, CAISearchRegion::Circle(kCoverRadius), 0, nullptr, nullptr,
                                             request_.cover_kind, 0, 1,
                                             request_.Has(Request::kAcceptFallback) ? 1u : 0u, nullptr, nullptr, 0,
                                             0, nullptr, 0, 0, 0.0f, 0);
      take_cover = CAISoldierTakeCoverAction::Queue(cover);
      // The take-cover is added with nullptr where the fire action gets this, so the stored handle
      // is what tells kWaitForCover that it has ended.
      soldier->AddAction(take_cover, kChannelKindCode, nullptr, false);
      state = kWaitForCover;
      break;
    }
    case kWaitForCover: {
      // A take-cover that could not be queued, or that is gone before an
      // update saw it end, counts as over: the soldier fights from where it
      // is.
      const CAIAction* cover = CAIActionManager::Get().Find(take_cover);
      // Only the end of the move is checked, not whether it reached cover; Fight measures the
      // exposure itself.
      if (cover == nullptr || cover->IsFinished()) {
        state = kFight;
        take_cover.id = 0;
      }
      break;
    }
    case kFight:
      Fight(soldier, target);
      break;
    default:
      state = kWaitForTarget;
      break;
  }
  return true;
}

// Runs on each update of the fight state, but queues a new order only when the last one is over.
// The order of the steps matters: the screening change is tested against the old cover_bits before
// they are updated.
void CAISoldierUseCoverAction::Fight(CAISoldier* soldier, CAIThreatEntry* target) {
  // 1.
  const Vector3 p = soldier->GetPosition();
  AICornerEdge nearest;
  int code = 0;
  const CNavCell* cell = AINearestWallAt(p, nearest, code) ? nearest.cell : nullptr;
  CAIActionManager& table = CAIActionManager::Get();
  // 2.
  if (target == nullptr) {
    // With nobody to shoot at, a soldier at a full wall watches a point probed from the wall's
    // end. The point is stored in the request, so later calls without a target use it again.
    if (!request_.Has(Request::kPointValid) && cell != nullptr && cell->IsFullWall() && table.Find(fire) == nullptr) {
      Vector3 probe;
      if (AIProbeSegmentEndPoint(nearest.at_end, cell, probe, kProbeLength)) {
        request_.options |= Request::kPointValid;
        request_.point = probe;
      }
    }
    if (!request_.Has(Request::kPointValid)) {
      state = kWaitForTarget;
      return;
    }
  }
  // 3.
  CAIAction* running = table.Find(fire);
  // A soldier who takes no cover follows the target's position on each call. One who does keeps
  // the point noted when he left the waiting state, the one his cover is judged against.
  if (request_.Has(Request::kNoTakeCover)) watch_point = target != nullptr ? target->position : request_.point;
  // 4.
  const Vector4 at{p.x, p.y, p.z, 1.0f};
  const Vector4 watched{watch_point.x, watch_point.y, watch_point.z, 1.0f};
  CCoverSegment* segment = nullptr;
  const int32_t level =
      EvaluatePointExposure(&at, CSideRelations::Get(), &watched, soldier, &segment, false, false);
  const bool screened = level > kCoverExposed;
  bool low = false;
  if (segment != nullptr) low = AIIsUsableCover(segment->FindNearestEdge(&at));
  // 5.
  if (screened != ((cover_bits & kScreened) != 0) && (cover_bits & kWasScreened) != 0) {
    if (running != nullptr) running->Finish(kFinishInterrupted);
    if (!request_.Has(Request::kNoTakeCover)) {
      // Returning before cover_bits is updated keeps kScreened set. If the next cover leaves him
      // unscreened too, the mismatch shows again and he goes back for cover rather than firing
      // from the open.
      state = kWaitForTarget;
      return;
    }
  }
  // 6.
  cover_bits = screened ? (cover_bits | kScreened | kWasScreened) : (cover_bits & ~kScreened);
  // 7.
  if (running != nullptr && !running->IsFinished()) return;
  // 8.
  using Fire = CAISoldierFireActionRequest;
  CAISoldierFireActionRequest order(soldier);
  order.aim_point = watch_point;
  order.stand_point = p;
  order.sector_dot = CSideRelations::Get().rules.firing_sectordot;
  order.shots_left = request_.shots;
  order.steadiness = 1.0f;
  uint32_t options = Fire::kRequirePosition | Fire::kAllowEdgeShift | kUseCoverFireBits;
  if (request_.Has(Request::kAimAtPoint)) options |= Fire::kAimAtPoint;
  if (request_.Has(Request::kFinishWhenEmpty)) options |= Fire::kFinishWhenEmpty;
  if (request_.Has(Request::kHoldFire)) options |= Fire::kHoldFire;
  // Plain fire is for an unscreened soldier on his first order, or one who has been screened
  // before. A screened one fires over low cover as kExposed and round anything else as kCorner,
  // where alone the standing option applies.
  if (!screened && (cover_bits & (kWasScreened | kNoFireYet)) != 0) {
    order.kind = Fire::kPlain;
  } else if (low) {
    order.kind = Fire::kExposed;
  } else {
    order.kind = Fire::kCorner;
    if (request_.Has(Request::kStanding)) options |= Fire::kStanding;
  }
  order.options = options;
  // 9.
  fire = CAISoldierFireAction::Queue(order);
  soldier->AddAction(fire, kChannelKindCode, this, false);
  soldier->state_word |= kWorksFromCover;
  // Cleared only after the kind was chosen above, since that choice reads the bit.
  cover_bits &= ~kNoFireYet;
  last_fire_mode = order.kind;
  LOG_DEBUG("ai", "use cover: unit %u fires in mode %d (%s)", CSerializable::GetId(owner_unit), order.kind,
            screened ? "screened" : "clear");
}

bool CAISoldierUseCoverAction::SerializeOwn(CBitStream& stream, int pass) {
  if (pass == 4) {
    for (CAIActionHandle* handle : {&take_cover, &fire}) handle->Serialize(stream, 4);
    stream.WriteBits(state, 32);
    WritePoint(stream, watch_point);
    stream.WriteBits(cover_bits, 32);
  } else if (pass == 5) {
    if (StreamBitsLeft(stream) < 9 * 32) return false;
    CAIActionHandle handles[2];
    for (CAIActionHandle& handle : handles)
      if (!CAIActionHandle::ReadChecked(stream, handle)) return false;
    const uint32_t read_state = stream.ReadBits(32);
    const Vector3 point = ReadPoint(stream);
    const uint32_t bits = stream.ReadBits(32);
    // Everything is read into locals and checked first, so a state past kFight, a point that is
    // not finite or an unknown cover bit leaves the members unchanged.
    if (read_state > kFight || !vec3::IsFinite(point) || (bits & ~kCoverBits) != 0) return false;
    take_cover = handles[0];
    fire = handles[1];
    state = read_state;
    watch_point = point;
    cover_bits = bits;
  }
  return true;
}
