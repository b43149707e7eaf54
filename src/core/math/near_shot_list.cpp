/*
 * Keeps the soldier ids to be checked when a shot is fired and passes news of a near shot to the
 * AI and the HUD. Each entry is resolved to its actor through the listener, filtered, tested
 * against the shot's path, then reported. Without a listener nothing is told.
 */
#include "core/math/near_shot_list.h"

#include "ai/near_shot_listener.h"
#include "core/math/shot_geometry.h"
#include "core/messages/message_dispatcher.h"

CNearShotList& CNearShotList::Get() {
  static CNearShotList list;
  return list;
}

void CNearShotList::Add(uint32_t soldierId) { entries_.PushBack(NearShotEntry{soldierId, 0.0f}); }

void CNearShotList::Clear() { entries_.Clear(); }

void CNearShotList::Empty() { entries_.Clear(); }

bool NotifyNearShot(CNearShotList& list, uint32_t shooter, uint32_t target, const Vector3* muzzle,
                    const Vector3* impact, float value1, float value2) {
  CNearShotListener* ai = NearShotListener();
  if (!ai) return false;
  bool told = false;
  for (const NearShotEntry& entry : list.Entries()) {
    const uint32_t actor = ai->ActorOfSoldier(entry.soldierId);
    if (actor == 0 || ai->IsOutOfAction(actor)) continue;
    if (target == 0 || ai->IsOutOfAction(target)) continue;
    // 16 is the square of 4 units. The target itself skips the distance check, and the negated
    // form also rejects a distance that is not a number.
    if (actor != target && !(ai->UnitsDistanceSquared(target, actor) < 16.0f)) continue;
    if (actor == shooter) continue;

    const Vector3 centre = ai->ActorPosition(actor);
    Vector3 nearest;
    if (!SegmentSphereTest(muzzle, impact, ai->NearShotRadius(), &centre, &nearest)) continue;
    ai->OnNearShot(entry.soldierId, NearShotNotice{nearest, shooter, actor, value1, value2});
    NearShotHudMessage message;
    message.typeId = kNearShotHudMessageType;
    message.receiver = ai->HudReceiverId();
    message.soldierId = entry.soldierId;
    // Without a HUD receiver the message is dropped, yet the soldier still counts as told.
    if (message.receiver != 0) CMessageDispatcher::Get().Dispatch(message);
    told = true;
  }
  return told;
}
