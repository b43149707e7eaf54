#include "script/npc/group_member_script.h"

#include "core/debug/log.h"
#include "script/npc/unit_script_classes.h"
#include "script/script_records.h"

REGISTER_SCRIPT_TYPE(CGroupMemberScript, "CGroupMemberScript")

int CGroupMemberScript::GetClassIndex() const { return UnitScriptClassIndex(kGroupMemberScriptClass); }

bool CGroupMemberScript::SetState(int32_t state) {
  if (state == ai_state_) return true;
  if (ai_state_ == kAIStateHeld && state == kAIStateNormal) return false;
  if (GetActor() == nullptr || GetControlMode() != kControlDriven) return false;
  ai_state_ = state;
  return true;
}

void CGroupMemberScript::NotifyOrder() {
  LOG_DEBUG("script", "group member script %08X: an order reached its soldier", NameHash());
}
