// The link between a carrier and the soldier he carries: the AI's linked
// object and the characters' carry, which joins the wounded body to the
// carrier's in the physics world.
#include "ai/ai_soldier.h"
#include "characters/soldier.h"
#include "world/core.h"
#include "world/game_object.h"

void CAISoldier::SetCarriedUnit(CGameObject* unit) {
  CAISoldier* carried = GetUnitAISoldier(unit);
  if (carried == nullptr || carried == this) {
    if (IsCarrying()) linked_object = nullptr;
    if (CSoldier* body = SoldierCharacter()) body->StopCarrying(nullptr);
    return;
  }
  linked_object = unit;
  CSoldier* wounded = carried->SoldierCharacter();
  if (wounded != nullptr && core != nullptr) wounded->StartBeingCarried(core);
}
