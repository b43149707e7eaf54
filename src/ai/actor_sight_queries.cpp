// The actor queries the mission triggers ask: live actions, the enemy that
// threatens the actor, and what the actor sees.
#include "ai/actions/ai_action.h"
#include "ai/actions/ai_action_manager.h"
#include "ai/ai_actor.h"
#include "ai/ai_soldier.h"
#include "ai/ai_tuning.h"
#include "ai/ai_vehicle.h"
#include "characters/soldier.h"
#include "physics/vehicle.h"
#include "ai/threat_actor_queries.h"
#include "world/core.h"

bool CAIActor::HasLiveAction() const {
  const CAIActionManager& table = CAIActionManager::Get();
  for (int list = 0; list < kListCount; ++list) {
    for (const auto* node = List(list).Head(); node != nullptr; node = node->next) {
      const CAIAction* action = table.Find(node->value);
      if (action == nullptr || action->IsLocal()) continue;
      if (!action->HasFlag(kActionBackground) || !action->HasFlag(kActionYielding)) return true;
    }
  }
  return false;
}

CGameObject* CAIActor::FindThreateningEnemy() const {
  for (const CAIThreatEntry& entry : threat_list.Entries()) {
    CAIActor* enemy = entry.TargetActor();
    if (enemy == nullptr || !enemy->IsActive() || enemy->IsOutOfAction()) continue;
    if (!IsHostileTo(enemy)) continue;
    if (enemy->threat_list.FindEntryForActor(this) == nullptr) continue;
    return enemy->GetUnit();
  }
  return nullptr;
}

bool CAIActor::TreatsAsThreat(const CAIActor* other, bool need_sight) const {
  if (other == nullptr || !IsHostileTo(other)) return false;
  if (!need_sight || AsSoldier() == nullptr) return true;
  return ThreatPhysicsSight(GetEyePoint(false), other->GetEyePoint(false));
}

float CAIActor::GetSightRange() const { return ThreatScannerValue(*this); }

bool CAIActor::TestView(const Vector3& point) const {
  if (AsSoldier() == nullptr) return true;
  return ThreatInFieldOfView(*this, point, CAITuning::Get().Float(kAITuningScanningFovDot));
}

Vector3 CAIActor::GetSightedPoint(const Vector3& eye) const { return ThreatShotOrigin(*this, eye); }

void MarkUnitDetected(const CCore& unit) {
  CAIActor* actor = unit.GetAIActor();
  if (actor == nullptr) return;
  if (CAIActor* soldier = actor->AsSoldier()) {
    if (CSoldier* character = static_cast<CAISoldier*>(soldier)->SoldierCharacter()) character->SetDetected(true);
  } else if (CAIActor* vehicle_actor = actor->AsVehicle()) {
    if (CVehicle* vehicle = static_cast<CAIVehicle*>(vehicle_actor)->GetVehicle())
      vehicle->vehicle_flags |= CVehicle::kFlagDetected;
  }
}

bool CAISoldier::GetCharacterFlag() const {
  // The flag byte the mission scripts keep on the character: a soldier whose
  // script set it is left out of what counts soldiers (casualties, the unit
  // panel, the grenade entries); a character that is no soldier has none.
  const CSoldier* character = SoldierCharacter();
  return character != nullptr && character->GetScriptFlag();
}
