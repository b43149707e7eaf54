/*
 * Carries out an order to fire at a point by handing the work to child actions. Setup settles
 * whether the soldier takes the order and voices the answer; the first Start then queues a cover
 * search, a line-of-sight action and the fire, in that order. Each step shapes the next: found
 * cover drops the line-of-sight option from the request, and cover state plus fire mode pick the
 * variant that fills in the fire request. SerializeOwn carries the cover handle and cover state.
 */
#include "ai/actions/soldier_smart_fire_action.h"

#include "ai/actions/search_region.h"
#include "ai/actions/soldier_fire_action.h"
#include "ai/actions/soldier_get_los_action.h"
#include "ai/actions/soldier_take_cover_action.h"
#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "ai/ai_stream.h"
#include "audio/audio_services.h"
#include "audio/voice_over_events.h"
#include "core/debug/log.h"
#include "core/serial/bit_stream.h"
#include "world/game_object.h"

namespace {

// The line-of-sight child's path value and its option bits: assess cover
// (1) and the two stored bits 0 and 6 / 7 (7: the soldier may move).
constexpr uint32_t kSmartSightPathValue = 12;
constexpr uint32_t kSmartSightStored0 = 0x1;
constexpr uint32_t kSmartSightAssessCover = 0x2;
constexpr uint32_t kSmartSightStored6 = 0x40;
constexpr uint32_t kSmartSightMayMove = 0x80;
// The take-cover child's cover kind value in fire mode 1.
constexpr uint32_t kSmartCoverKindModeOne = 2;

const char* SmartFireVariantName(CAISoldierSmartFireAction::Variant variant) {
  switch (variant) {
    case CAISoldierSmartFireAction::kVariantA: return "A";
    case CAISoldierSmartFireAction::kVariantB: return "B";
    case CAISoldierSmartFireAction::kVariantC: return "C";
    default: return "none";
  }
}

}  // namespace

// Null when there is no owning actor, which Setup and Start both test. The cast is unchecked, so
// the actor must really be a CAISoldier.
CAISoldier* CAISoldierSmartFireAction::Soldier() const {
  CAIActor* actor = GetOwnerSoldier();
  return actor != nullptr ? static_cast<CAISoldier*>(actor) : nullptr;
}

void CAISoldierSmartFireAction::PostVoice(uint32_t event) const {
  VOEventPayload payload;
  payload.event = event;
  payload.subject = owner_unit != nullptr ? CSerializable::GetId(owner_unit) : 0;
  PostVOMessage(CVOManager::Get().GetListenerId(), CAIManager::Get().GetListenerId(), payload);
}

// Any fire mode but 0 gives C, even with cover found. In mode 0, kCoverOrdinary (a tall cell)
// gives A and kCoverClose gives B, while state 0, no cover, falls through to C. So A and B imply
// that Start has a cover point.
CAISoldierSmartFireAction::Variant CAISoldierSmartFireAction::ChooseVariant(uint32_t cover_state,
                                                                           uint32_t fire_mode) {
  if (fire_mode == 0 && cover_state == kCoverOrdinary) return kVariantA;
  if (fire_mode == 0 && cover_state == kCoverClose) return kVariantB;
  return kVariantC;
}

bool CAISoldierSmartFireAction::Setup() {
  cover_action = CAIActionHandle::None();
  // Start writes this only when cover is found, yet ChooseVariant reads it either way, so it must
  // begin at 0.
  cover_state = 0;
  CAISoldier* soldier = Soldier();
  // Without an AI soldier nobody answers the order.
  if (soldier == nullptr) {
    LOG_DEBUG("ai", "smart fire: the owner has no AI soldier; no answer");
    return false;
  }
  if (!soldier->CanTakeOrder()) {
    PostVoice(kVORefused);
    LOG_DEBUG("ai", "smart fire: unit %u refuses the order", owner_unit != nullptr ? CSerializable::GetId(owner_unit) : 0u);
    return false;
  }
  PostVoice(kVOAccepted);
  return true;
}

bool CAISoldierSmartFireAction::Start() {
  // Read before the base Start runs, so it reflects the moment of entry. A repeated start returns
  // below without queueing a second set of children.
  const bool first = IsFirstStart();
  CAIAction::Start();
  if (!first || IsFinished()) return true;
  CAISoldier* soldier = Soldier();
  if (soldier == nullptr) {
    Finish(kFinishInterrupted);
    return true;
  }
  CAISoldierSmartFireActionRequest& request = GetRequest();
  const float height = (request.options & kOptHeightGiven) != 0 ? request.optional_float : kDefaultHeight;
  const uint32_t fire_mode = request.value_c;
  Vector3 cover_position{0.0f, 0.0f, 0.0f};
  CAIActionManager& table = CAIActionManager::Get();

  if ((request.options & kOptTakeCover) != 0) {
    CAISoldierTakeCoverActionRequest cover(soldier, CAISearchRegion::Circle(kCoverSearch), 0, nullptr, nullptr,
                                           CAISoldierTakeCoverActionRequest::kAnyCover,
                                           fire_mode == 1 ? kSmartCoverKindModeOne : 0, 0, 0, nullptr, nullptr, 0, 1,
                                           &request.aim_point, CAISoldierTakeCoverActionRequest::kModeNone, 0, 0.0f,
                                           0);
    const CAIActionHandle handle = CAISoldierTakeCoverAction::Queue(cover);
    // The search result is read straight after queueing because cover_state steers the rest of
    // this start. The child joins the soldier only if it found cover; otherwise it is finished at
    // once and the line-of-sight option stays as it was.
    auto* child = static_cast<CAISoldierTakeCoverAction*>(table.Find(handle));
    if (child != nullptr && (child->state & CAISoldierTakeCoverAction::kCoverFound) != 0) {
      soldier->AddAction(handle, kChannelFire, this, false);
      cover_action = handle;
      // The request is held by reference, so both later tests of kOptGetLOS fail: no line-of-sight
      // child is queued and kGetLOSFirst stays unset.
      request.options &= ~kOptGetLOS;
      cover_state = (child->state & CAISoldierTakeCoverAction::kTallCell) != 0 ? kCoverOrdinary : kCoverClose;
      cover_position = child->cover_point;
    } else if (child != nullptr) {
      child->Finish(kFinishNormal);
    }
  }

  if ((request.options & kOptGetLOS) != 0 && (request.options & kOptNoLOSChild) == 0) {
    // Mode 0 ends with 0x1 | 0x2 | 0x40 = 0x43, mode 1 with 0x83, and other modes keep 0x03.
    uint32_t bits = kSmartSightStored0 | kSmartSightAssessCover;
    if (fire_mode == 0) bits |= kSmartSightStored6;
    if (fire_mode == 1) bits |= kSmartSightMayMove;
    CAISoldierGetLOSActionRequest sight(soldier, request.aim_point, nullptr, request.aim_point,
                                        CAIActionHandle::None(), nullptr, 0.0f, nullptr, nullptr, kSmartSightPathValue,
                                        height, nullptr, bits);
    sight_action = CAISoldierGetLOSAction::Queue(sight);
    soldier->AddAction(sight_action, kChannelFire, this, false);
  }

  variant = ChooseVariant(cover_state, fire_mode);
  using FireRequest = CAISoldierFireActionRequest;
  FireRequest fire(soldier);
  fire.aim_point = request.aim_point;
  fire.sector_dot = height;
  fire.shots_left = -1;
  fire.steadiness = 1.0f;
  const uint32_t opts = request.options;
  if (variant == kVariantC) {
    // Without cover, cover_position is still the zero vector, so C fires from where the soldier
    // stands now. It does so in mode 1 even when cover was found.
    fire.stand_point = soldier->GetPosition();
    fire.kind = FireRequest::kPlain;
    if (fire_mode == 1 || (opts & kOptStanding) != 0) fire.options |= FireRequest::kStanding;
    fire.parameter = static_cast<float>(request.value_a);
    // With kOptNoLOSChild no separate child was queued above, so the wish for a line of sight
    // passes to the fire action itself.
    if ((opts & kOptGetLOS) != 0 && (opts & kOptNoLOSChild) != 0) fire.options |= FireRequest::kGetLOSFirst;
    if ((opts & kOptNoLOSChild) != 0) fire.options |= FireRequest::kPlayerOrder;
    if ((opts & kOptAimAtPoint) != 0) fire.options |= FireRequest::kAimAtPoint;
    fire.fire_mode = fire_mode;
  } else {
    fire.stand_point = cover_position;
    fire.kind = variant == kVariantA ? FireRequest::kCorner : FireRequest::kExposed;
    fire.options |= FireRequest::kRequirePosition;
    if (variant == kVariantA) {
      fire.options |= FireRequest::kAllowEdgeShift;
      if ((opts & kOptStanding) != 0) fire.options |= FireRequest::kStanding;
    }
  }
  // A ignores the extra value; B and C take it only when flagged, else the fire request's default
  // stands.
  if (variant != kVariantA && (opts & kOptExtraGiven) != 0) fire.option = request.value_d != 0;
  fire_action = CAISoldierFireAction::Queue(fire);
  if (table.Find(fire_action) == nullptr) {
    // Without its fire the order would wait for ever on its other children.
    LOG_DEBUG("ai", "smart fire: soldier %u gets no fire action", soldier->unique_id);
    Finish(kFinishInterrupted);
    return true;
  }
  soldier->AddAction(fire_action, kChannelKindCode, this, false);
  LOG_DEBUG("ai",
            "smart fire: soldier %u fires at (%.2f, %.2f, %.2f), cover %s, line of sight %s, variant %s from (%.2f, "
            "%.2f, %.2f)",
            soldier->unique_id, request.aim_point.x, request.aim_point.y, request.aim_point.z,
            cover_state == 0 ? "none" : (cover_state == kCoverClose ? "close" : "ordinary"),
            sight_action.IsNone() ? "no" : "yes", SmartFireVariantName(variant), fire.stand_point.x, fire.stand_point.y,
            fire.stand_point.z);
  return true;
}

// Pass 4 writes and pass 5 reads the handle, then the 32-bit state, so both orders must stay
// alike. Other passes do nothing and succeed.
bool CAISoldierSmartFireAction::SerializeOwn(CBitStream& stream, int pass) {
  if (pass == 4) {
    cover_action.Serialize(stream, 4);
    stream.WriteBits(cover_state, 32);
  } else if (pass == 5) {
    if (!CAIActionHandle::ReadChecked(stream, cover_action) || StreamBitsLeft(stream) < 32) return false;
    const uint32_t read = stream.ReadBits(32);
    // The bound admits 0, either cover constant and both combined; a larger value fails the load
    // before cover_state is touched.
    if (read > (kCoverOrdinary | kCoverClose)) return false;
    cover_state = read;
  }
  return true;
}
