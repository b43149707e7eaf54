#include "ai/ai_soldier.h"

#include "app/class_table.h"
#include "core/debug/stand_in.h"

namespace {
int g_ai_soldier_index = -1;
const CClassRegistrar g_ai_soldier_registrar("CAISoldier", &CAISoldier::Create, g_ai_soldier_index);
}  // namespace

CSerializable* CAISoldier::Create() { return CreateClassTableObject<CAISoldier>(); }
int CAISoldier::ClassIndex() { return g_ai_soldier_index; }

CAISoldier* GetUnitAISoldier(const CSerializable* unit) {
  NoteStandIn("GetUnitAISoldier");
  if (unit == nullptr) return nullptr;
  for (CSerializable* object = CSerializable::FirstObject(); object != nullptr;
       object = CSerializable::NextObject(object)) {
    auto* soldier = dynamic_cast<CAISoldier*>(object);
    if (soldier != nullptr && soldier->link == unit) return soldier;
  }
  return nullptr;
}

CSerializable* GetAISoldierUnit(const CAISoldier* soldier) { return soldier != nullptr ? soldier->link : nullptr; }
