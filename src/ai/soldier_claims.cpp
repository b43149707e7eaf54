// The soldiers' claims on the characters they attend to.
#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "core/containers/list.h"
#include "core/debug/log.h"
#include "core/serial/serializable.h"
#include "world/game_object.h"

// Claims are compared by serial id, not by pointer. Returns how many soldiers were released.
int CAIManager::ClearSoldierClaim(const CGameObject* character) {
  if (character == nullptr) return 0;
  const uint32_t id = CSerializable::GetId(character);
  // A claim of 0 means none, so going on with id 0 would match each soldier that holds no claim.
  if (id == 0) return 0;
  CList<CGameObject*> units;
  CollectSoldierUnits(units);
  int cleared = 0;
  for (CGameObject* unit : units) {
    CAISoldier* soldier = GetUnitAISoldier(unit);
    // An incapacitated soldier is passed over and keeps his claim.
    if (soldier == nullptr || soldier->IsIncapacitated() || soldier->claim_id != id) continue;
    soldier->claim_id = 0;
    ++cleared;
  }
  units.Clear();
  if (cleared > 0) LOG_DEBUG("ai", "%d soldier(s) let go of character %u", cleared, id);
  return cleared;
}
