/*
 * Keeps a program-wide list of soldier pointers and walks it for each shot to find whom to warn.
 * NotifyNearShot filters the entries by state and distance, tests the shot's segment against a
 * sphere around each soldier left, then runs his reaction and posts a HUD message. The entries are
 * plain pointers, so a soldier has to be removed before he is destroyed.
 */
#include "ai/near_shot_list.h"

#include "ai/ai_actor.h"
#include "ai/ai_soldier.h"
#include "ai/near_shot_notice.h"
#include "core/messages/message_dispatcher.h"
#include "effects/shot_geometry.h"
#include "hud/hud_services.h"
#include "rules/rules_services.h"
#include "world/game_object.h"

CNearShotList& CNearShotList::Get() {
  static CNearShotList list;
  return list;
}

void CNearShotList::Add(CAISoldier* soldier) { entries_.PushBack(NearShotEntry{soldier, 0.0f}); }

void CNearShotList::Remove(const CAISoldier* soldier) {
  for (CListNode<NearShotEntry>* node = entries_.Head(); node != nullptr; node = node->next) {
    if (node->value.soldier == soldier) {
      entries_.RemoveNode(node);
      // Leaving at once avoids reading the removed node's next link; a soldier added twice keeps
      // his second entry.
      return;
    }
  }
}

void CNearShotList::Clear() { entries_.Clear(); }

void CNearShotList::Empty() { entries_.Clear(); }

bool NotifyNearShot(CNearShotList& list, const CAIActor* shooter, const CGameObject* target,
                    const Vector3* muzzle, const Vector3* impact, float value1, float value2) {
  const CAIActor* target_actor = target != nullptr ? target->GetAIActor() : nullptr;
  bool told = false;
  // The walk takes the next entry first: a soldier's reaction may change the list.
  for (CListNode<NearShotEntry>* node = list.Entries().Head(); node != nullptr;) {
    CAISoldier* soldier = node->value.soldier;
    node = node->next;
    // An entry stands for a soldier in the world: an AI soldier on its unit.
    if (soldier == nullptr || soldier->GetUnit() == nullptr || soldier->IsOutOfAction()) continue;
    // Asked again for each entry, because an earlier soldier's reaction may have changed the
    // target's state.
    if (target_actor == nullptr || target_actor->IsOutOfAction()) continue;
    // Squared units: 3 apart gives 9 and passes, 4 apart gives 16 and does not.
    if (soldier != target_actor && !(AIUnitsDistanceSquared(target, soldier->GetUnit()) < 16.0f)) continue;
    if (soldier == shooter) continue;

    const Vector3 centre = soldier->GetPosition();
    Vector3 nearest;
    if (!SegmentSphereTest(muzzle, impact, CSideRelations::Get().near_shot_radius, &centre, &nearest))
      continue;
    soldier->OnBulletNear(NearShotNotice{nearest, shooter, soldier, value1, value2});
    NearShotHudMessage message;
    message.typeId = kNearShotHudMessageType;
    message.receiver = CHUDController::Get().GetListenerId();
    message.soldierId = soldier->unique_id;
    // Without a HUD receiver the message is dropped, but the soldier still counts as told.
    if (message.receiver != 0) CMessageDispatcher::Get().Dispatch(message);
    told = true;
  }
  return told;
}
