/*
 * Builds a group order from the record's keys and, on activation, gives it to the group through
 * the group manager under this script's name.
 */
#include "script/npc/behaviour/custom_order.h"

#include "script/actions/behaviour_lookups.h"
#include "script/behaviour_params.h"
#include "script/npc/group_manager.h"
#include "script/script_records.h"

REGISTER_SCRIPT_DESCRIPTOR(CCustomOrder, "[CCustomOrderDescriptor]")

void CCustomOrder::ReadParam(const char* key, const char* value) {
  CBehavior::ReadParam(key, value);
  static const ParamKey<CCustomOrder> kKeys[] = {
      {"Group", ParamKind::kHash, BEHAVIOUR_PARAM(CCustomOrder, group_)},
      {"AreaOfControl", ParamKind::kHash, BEHAVIOUR_PARAM(CCustomOrder, area_)},
  };
  // A key matched in the table never reaches the order reader.
  if (ReadParamTable(*this, kKeys, key, value)) return;
  ReadOrderParam(order_, key, value);
}

// The area goes into order_ first, because the base's activation runs OnActivate, which hands
// order_ over. An unresolved area is only logged; activation continues.
void CCustomOrder::Activate(bool on) {
  if (!ResolveOrderArea(order_, area_)) LogUnresolvedName(*this, "AreaOfControl", area_, "box trigger");
  CBehavior::Activate(on);
}

bool CCustomOrder::OnActivate() {
  if (!PassesDifficultyGates(*this)) return false;
  order_.orderName = NameHash();
  CGroupManager::Get().GiveOrder(group_, order_);
  return false;
}

std::string CCustomOrder::DescribeState() const { return DescribeOrder(group_, order_); }
