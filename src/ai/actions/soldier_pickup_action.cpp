// The least form of the soldier's pickup action: the carrier links the
// carried soldier's unit to itself and the carried soldier is marked
// carried, or the link is undone and the soldier put down, all in one step.
#include "ai/actions/soldier_actions.h"
#include "ai/ai_soldier.h"
#include "core/debug/log.h"
#include "core/debug/stand_in.h"
#include "world/game_object.h"

namespace {

CAISoldier* SoldierOfUnit(CGameObject* unit) {
  CAIActor* actor = unit != nullptr ? unit->GetAIActor() : nullptr;
  return actor != nullptr ? dynamic_cast<CAISoldier*>(actor->AsSoldier()) : nullptr;
}

}  // namespace

bool CAISoldierPickupAction::Update(float dt) {
  (void)dt;
  if (!HasFlag(kActionActive) || HasFlag(kActionFinished)) return false;
  NoteStandIn("CAISoldierPickupAction::Update");
  auto* carrier = dynamic_cast<CAISoldier*>(GetOwnerActor());
  if (carrier != nullptr) {
    if (request_.mode == 0) {
      CAISoldier* carried = SoldierOfUnit(request_.object);
      if (carried != nullptr && carried != carrier && !carrier->IsCarrying()) {
        carrier->linked_object = request_.object;
        carried->BeginCarried();
        LOG_INFO("ai", "soldier picks up a comrade");
      }
    } else if (carrier->IsCarrying()) {
      carrier->ReleaseCarried();
      LOG_INFO("ai", "soldier puts a comrade down");
    }
  }
  Finish(kFinishNormal);
  return false;
}
