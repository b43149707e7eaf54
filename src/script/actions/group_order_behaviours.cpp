/*
 * Hands units and groups to the group AI in two ways. The first takes one unit's script, makes the
 * behaviour holding it let go, empties the behaviour slot and switches the control mode. The
 * second gathers an order record from its parameters, completes it when the order is given and
 * passes it to the group manager for a named group. Parameter reading and order giving share that
 * record, so the parameters must be in before the order goes out.
 */
#include "script/actions/group_order_behaviours.h"

#include <cstdio>

#include "ai/ai_actor.h"
#include "core/debug/log.h"
#include "script/actions/behaviour_lookups.h"
#include "script/behaviour_params.h"
#include "script/level_state_triggers.h"
#include "script/level_triggers.h"
#include "script/manual_trigger.h"
#include "script/npc/entity_script.h"
#include "script/npc/group_manager.h"
#include "script/script_callback.h"
#include "script/script_manager.h"
#include "script/script_records.h"
#include "world/core.h"

REGISTER_SCRIPT_DESCRIPTOR(CActivateGroupAI, "[CActivateGroupAIDescriptor]")
REGISTER_SCRIPT_DESCRIPTOR(CGroupOrderScript, "[CGroupOrderScriptDescriptor]")
SCRIPT_MEMBER_CALLBACK(CActivateGroupAI, OnStart);
SCRIPT_MEMBER_CALLBACK(CGroupOrderScript, OnGiveOrder);
SCRIPT_MEMBER_CALLBACK(CGroupOrderScript, OnAtArea);

namespace {
constexpr uint32_t kNone = CrcStringConst("<None>");
}  // namespace

std::string CActivateGroupAI::DescribeState() const {
  char line[96];
  std::snprintf(line, sizeof line, "unit 0x%08X%s", Unit(), UnitCore() != nullptr ? "" : " (not found)");
  return line;
}

// --- CActivateGroupAI -------------------------------------------------------------

void CActivateGroupAI::Activate(bool on) {
  CNPCCombatBehavior::Activate(on);
  // OnStart looks the unit up again and tests the gates itself, since it is also registered as a
  // callback and need not come through here.
  if (UnitCore() != nullptr) OnStart();
}

bool CActivateGroupAI::OnStart() {
  if (!PassesDifficultyGates(*this)) return false;
  CCore* core = UnitCore();
  if (core == nullptr) {
    LogUnresolvedName(*this, "Unit", Unit(), "unit");
    return false;
  }
  CEntityScript* script = core->GetScript();
  if (script == nullptr) return false;
  CBehavior* previous = script->GetBehavior();
  // The old behaviour is told before the slot is cleared, as the slot no longer leads to it
  // afterwards. If this behaviour sits in the slot itself it is skipped, so it does not release
  // its own unit.
  if (previous != nullptr && previous != this) previous->ReleaseUnit();
  script->SetBehavior(nullptr);
  // When this is refused, the behaviour slot is already empty.
  const bool accepted = script->SetControlMode(1);
  LOG_INFO(logcat::kScript, "behaviour 0x%08X: unit 0x%08X %s", NameHash(), core->entity_id,
           accepted ? "goes to its group AI" : "is not in the world, its control stays");
  return false;
}

// --- CGroupOrderScript ------------------------------------------------------------

void CGroupOrderScript::ReadParam(const char* key, const char* value) {
  CBehavior::ReadParam(key, value);
  static const ParamKey<CGroupOrderScript> kKeys[] = {
      {"AreaOfControl", ParamKind::kHash, BEHAVIOUR_PARAM(CGroupOrderScript, area_)},
      {"Group", ParamKind::kHash, BEHAVIOUR_PARAM(CGroupOrderScript, group_)},
      {"ManualTrigger", ParamKind::kHash, BEHAVIOUR_PARAM(CGroupOrderScript, manual_trigger_)},
      {"HostileLocator", ParamKind::kHash, BEHAVIOUR_PARAM(CGroupOrderScript, order_.hostileLocator)},
      {"Path", ParamKind::kHash, BEHAVIOUR_PARAM(CGroupOrderScript, order_.path)},
      // The record keeps no emplaced weapon of its own.
      {"EmplacedWeapon", ParamKind::kAccepted, nullptr},
      {"EW_Trigger", ParamKind::kAccepted, nullptr},
      {"UseEmplacedWeapon", ParamKind::kFlagOne, BEHAVIOUR_PARAM(CGroupOrderScript, order_.useEmplacedWeapon)},
  };
  if (ReadParamTable(*this, kKeys, key, value) || key == nullptr || value == nullptr) return;
  if (ParamKeyIs(key, "Order")) {
    const uint32_t word = ReadNameValue(value);
    // HOLD sets a whole group of modes and switches the goals on, which OnGiveOrder requires
    // before it turns a path into an idle walk. FOLLOW and HOLD_STEAL set only the order kind and
    // leave the modes as they were; another word changes nothing.
    if (word == kHold) {
      order_.selfPreservation = kOrderModeNormal;
      order_.flee = kNone;
      order_.advance = kOrderModeNormal;
      order_.engage = kOrderModeNormal;
      order_.search = kOrderModeAimAtLast;
      order_.goalsEnabled = 1;
    } else if (word == kFollow) {
      order_.orderKind = order_kind::kFollow;
    } else if (word == kHoldSteal) {
      order_.orderKind = order_kind::kHoldSteal;
    }
  } else if (ParamKeyIs(key, "MoveType")) {
    ReadOrderMoveType(value, order_.moveType);
  }
}

void CGroupOrderScript::Activate(bool on) {
  if (!on || !PassesDifficultyGates(*this)) return;
  GiveNowOrOnTrigger(*this, &CGroupOrderScript::OnGiveOrder, kOnGiveOrderCallback);
}

bool CGroupOrderScript::OnGiveOrder() {
  CScriptManager& scripts = CScriptManager::Get();
  if (order_.hostileLocator != 0) {
    if (scripts.FindNamedRecord(order_.hostileLocator) != nullptr)
      order_.idle = kIdleHostileLocRand;
    else
      LogUnresolvedName(*this, "HostileLocator", order_.hostileLocator, "named point");
  }
  // The wander flag is the goal-tree flag of the record.
  if (order_.goalsEnabled != 0 && order_.path != 0 && scripts.FindPath(order_.path) != nullptr) {
    // The path moves rather than being copied, so the order names it once, as the idle path.
    // Coming after the hostile locator, this idle mode wins when both apply. A path that is not
    // found stays in order_.path.
    order_.idlePath = order_.path;
    order_.path = 0;
    order_.idle = kIdleWanderRun;
  }
  order_.orderName = NameHash();
  // An area that does not resolve is only logged; the order still goes to the group, without the
  // arrival watch if hasArea is 0.
  if (!ResolveOrderArea(order_, area_)) LogUnresolvedName(*this, "AreaOfControl", area_, "box trigger");
  if (order_.hasArea != 0) ScheduleCallback(kOnAtAreaCallback, CGroupAtMissionAreaTrigger::Create(group_), 0.0f);
  CGroupManager::Get().AssignUnit(group_, order_);
  SetEnabled(false);
  return false;
}

bool CGroupOrderScript::OnAtArea() {
  if (manual_trigger_ != 0) CManualTrigger::SetByName(manual_trigger_, true, 0);
  return false;
}
