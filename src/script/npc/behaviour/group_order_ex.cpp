/*
 * Gives a group one order and then disables itself. Activate only chooses between running
 * OnGiveOrder at once and scheduling it on the trigger list; OnGiveOrder completes the order and
 * passes it to the group manager. An order with an area also gets a callback that waits for the
 * group's arrival.
 */
#include "script/npc/behaviour/group_order_ex.h"

#include "script/actions/behaviour_lookups.h"
#include "script/behaviour_params.h"
#include "script/level_state_triggers.h"
#include "script/manual_trigger.h"
#include "script/npc/group_manager.h"
#include "script/script_callback.h"
#include "script/script_records.h"

REGISTER_SCRIPT_DESCRIPTOR(CGroupOrderScriptEx, "[CGroupOrderScriptExDescriptor]")
SCRIPT_MEMBER_CALLBACK(CGroupOrderScriptEx, OnGiveOrder);
SCRIPT_MEMBER_CALLBACK(CGroupOrderScriptEx, OnAtArea);

// ReadParam takes no order keys, so the order keeps these defaults apart from its name and area.
CGroupOrderScriptEx::CGroupOrderScriptEx() { InitOrderParams(order_); }

void CGroupOrderScriptEx::ReadParam(const char* key, const char* value) {
  CBehavior::ReadParam(key, value);
  static const ParamKey<CGroupOrderScriptEx> kKeys[] = {
      {"AreaOfControl", ParamKind::kHash, BEHAVIOUR_PARAM(CGroupOrderScriptEx, area_)},
      {"Group", ParamKind::kHash, BEHAVIOUR_PARAM(CGroupOrderScriptEx, group_)},
  };
  ReadParamTable(*this, kKeys, key, value);
}

void CGroupOrderScriptEx::Activate(bool on) {
  (void)on;
  GiveNowOrOnTrigger(*this, &CGroupOrderScriptEx::OnGiveOrder, kOnGiveOrderCallback);
}

bool CGroupOrderScriptEx::OnGiveOrder() {
  order_.orderName = NameHash();
  // Resolved before hasArea is tested and the order is given; a failed lookup is logged and the
  // order still goes out.
  if (!ResolveOrderArea(order_, area_)) LogUnresolvedName(*this, "AreaOfControl", area_, "box trigger");
  if (order_.hasArea != 0) ScheduleCallback(kOnAtAreaCallback, CGroupAtMissionAreaTrigger::Create(group_), 0.0f);
  CGroupManager::Get().GiveOrder(group_, order_);
  SetEnabled(false);
  return false;
}

bool CGroupOrderScriptEx::OnAtArea() {
  CManualTrigger::SetByName(at_area_trigger_, true, 0);
  return false;
}
