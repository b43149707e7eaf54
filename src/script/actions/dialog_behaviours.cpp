/*
 * Lets a level script offer a "talk" action on a unit and run a spoken dialogue round a fire
 * team's leader. The talk bubble waits on a condition, puts the action on the command cursor, and
 * sets a manual trigger when OnUnitAction reports that it was used. The dialogue behaviour takes a
 * number from the cinematic manager, hands over its clips, then schedules callbacks for the kill
 * and the end. The offered actor and the dialogue number are the state that ties these steps
 * together, and both classes write theirs in pass 4 and read it in pass 5.
 */
#include "script/actions/dialog_behaviours.h"

#include <cstdio>

#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "cinematics/cinematic_manager.h"
#include "cinematics/dialogue_groups.h"
#include "core/debug/log.h"
#include "core/serial/bit_stream.h"
#include "input/order_cursors.h"
#include "input/talk_targets.h"
#include "script/actions/behaviour_lookups.h"
#include "script/cinematic_triggers.h"
#include "script/logical_expressions.h"
#include "script/manual_trigger.h"
#include "script/npc/entity_script.h"
#include "script/script_callback.h"
#include "script/script_manager.h"
#include "script/script_records.h"
#include "world/core.h"
#include "world/world_services.h"

REGISTER_SCRIPT_DESCRIPTOR(CActivateTalkBubble, "[CActivateTalkBubbleDescriptor]")
SCRIPT_MEMBER_CALLBACK(CActivateTalkBubble, OnActivate);
REGISTER_SCRIPT_DESCRIPTOR(COngoingDialogBehavior, "[COngoingDialogBehaviorDescriptor]")
SCRIPT_MEMBER_CALLBACK(COngoingDialogBehavior, OnKill);
SCRIPT_MEMBER_CALLBACK(COngoingDialogBehavior, OnEnd);

// --- CActivateTalkBubble --------------------------------------------------------------

CActivateTalkBubble::~CActivateTalkBubble() {
  // The offer goes first, while offered_unit_ still says which cursor entry belongs to this
  // script.
  Withdraw();
  condition_ = CTrigger();
  triggers_.Clear();
}

void CActivateTalkBubble::ReadParam(const char* key, const char* value) {
  static const ParamKey<CActivateTalkBubble> kKeys[] = {
      {"UseTriggerList", ParamKind::kFlagOne, BEHAVIOUR_PARAM(CActivateTalkBubble, use_trigger_list_)},
      {"Trigger", ParamKind::kTriggerEntry, BEHAVIOUR_PARAM(CActivateTalkBubble, triggers_)},
      {"UnitName", ParamKind::kHash, BEHAVIOUR_PARAM(CActivateTalkBubble, unit_name_)},
      {"TriggerToSet", ParamKind::kHash, BEHAVIOUR_PARAM(CActivateTalkBubble, trigger_to_set_)},
      {"bCinematic", ParamKind::kFlagOne, BEHAVIOUR_PARAM(CActivateTalkBubble, cinematic_flag_)},
      {"crcCinematic", ParamKind::kHash, BEHAVIOUR_PARAM(CActivateTalkBubble, cinematic_)},
      {"bBravoCinematic", ParamKind::kFlagOne, BEHAVIOUR_PARAM(CActivateTalkBubble, bravo_cinematic_)},
      {"crcBravoCinematic", ParamKind::kHash, BEHAVIOUR_PARAM(CActivateTalkBubble, bravo_cinematic_name_)},
      {"bCinematicMode", ParamKind::kFlagOne, BEHAVIOUR_PARAM(CActivateTalkBubble, cinematic_mode_)},
  };
  ReadParamTable(*this, kKeys, key, value);
}

void CActivateTalkBubble::Activate(bool) {
  // The flag passed in is not looked at. Without a trigger list a manual trigger that is already
  // true stands in, so both cases reach OnActivate through the same scheduled callback.
  const CTrigger condition =
      use_trigger_list_ != 0 ? triggers_.Build(NameHash()) : CManualTrigger::Create(true, true, 0);
  ReplaceHeldTrigger(condition_, condition);
  // An empty condition schedules nothing, so the action is not offered.
  if (!condition_.IsEmpty()) ScheduleCallback(kOnActivateCallback, condition_, 0.0f);
}

bool CActivateTalkBubble::OnActivate() {
  // An earlier offer is dropped before the unit is looked up, so a second run cannot leave two
  // entries, and a failed lookup leaves none.
  Withdraw();
  CCore* unit = unit_name_ != 0 ? CSpawnManager::Get().FindCore(unit_name_) : nullptr;
  CAISoldier* soldier = AISoldierOfCore(unit);
  // The script id is part of the cursor entry's key and is passed as unsigned, so zero or a
  // negative id cannot be used.
  if (soldier == nullptr || ScriptId() <= 0) {
    LogUnresolvedName(*this, "UnitName", unit_name_, "unit");
    return false;
  }
  if (!CCommandCursor::Get().AddTalkTarget(kTalkText, soldier, static_cast<uint32_t>(ScriptId()))) {
    LOG_INFO(logcat::kScript, "talk bubble 0x%08X: the cursor refused the talk action on unit 0x%08X", NameHash(),
             unit_name_);
    return false;
  }
  // Recorded after the cursor has accepted the action; on a refusal it stays 0 and Withdraw has
  // nothing to remove.
  offered_unit_ = soldier->unique_id;
  offered_.emplace_back(kTalkText, unit_name_);
  LOG_INFO(logcat::kScript, "talk bubble 0x%08X: \"talk\" offered on unit 0x%08X (actor %u)", NameHash(), unit_name_,
           offered_unit_);
  return false;
}

void CActivateTalkBubble::Withdraw() {
  // The text, actor id and script id must match those given to AddTalkTarget. Once offered_unit_
  // is 0, further calls leave the cursor alone.
  if (offered_unit_ != 0)
    RemoveTalkTargetOf(CCommandCursor::Get(), kTalkText, offered_unit_, static_cast<uint32_t>(ScriptId()));
  offered_unit_ = 0;
  offered_.clear();
}

void CActivateTalkBubble::OnUnitAction(uint32_t text_hash, uint32_t team_name, uint32_t unit_id) {
  // Reports about other units or other actions are ignored, as is a report that comes after the
  // offer was withdrawn.
  if (offered_unit_ == 0 || unit_id != offered_unit_ || text_hash != CrcString(0, kTalkText)) return;
  // Withdrawn before the trigger is set, so the offer is already gone when the trigger changes,
  // and a repeated report stops at the test above.
  Withdraw();
  const bool set = trigger_to_set_ != 0 && CManualTrigger::SetByName(trigger_to_set_, true, 0);
  LOG_INFO(logcat::kScript, "talk bubble 0x%08X: team %08X talked to unit 0x%08X; sets 0x%08X%s", NameHash(),
           team_name, unit_name_, trigger_to_set_, set || trigger_to_set_ == 0 ? "" : " (no manual trigger of that name)");
}

void CActivateTalkBubble::Serialize(CBitStream& stream, int pass) {
  CScript::Serialize(stream, pass);
  if (pass == 4) {
    stream.WriteBits(offered_unit_ != 0 ? 1u : 0u, 1);
  } else if (pass == 5) {
    // The sum is made in 64 bits so that it cannot wrap. With no bit left the fault is noted and
    // nothing is read.
    if (uint64_t{stream.GetPosition()} + 1 > stream.GetSize()) return NoteScriptLoadFault("a talk bubble");
    // Any value stands for "offered": the after-load hook finds the unit again.
    offered_unit_ = stream.ReadBits(1);
  }
}

void CActivateTalkBubble::OnAfterLoad() {
  // The loaded value is a mere 0 or 1, not an actor id. It is cleared before OnActivate, whose
  // Withdraw would otherwise ask the cursor to remove actor 1.
  const bool offered = offered_unit_ != 0;
  offered_unit_ = 0;
  offered_.clear();
  if (offered) OnActivate();
}

std::string CActivateTalkBubble::DescribeState() const {
  char line[120];
  std::snprintf(line, sizeof line, "talk bubble on unit 0x%08X %s, sets 0x%08X", unit_name_,
                offered_unit_ != 0 ? "offered" : "not offered", trigger_to_set_);
  return line;
}

// --- COngoingDialogBehavior -----------------------------------------------------------

COngoingDialogBehavior::~COngoingDialogBehavior() { clips_.Clear(); }

void COngoingDialogBehavior::ReadParam(const char* key, const char* value) {
  CBehavior::ReadParam(key, value);
  static const ParamKey<COngoingDialogBehavior> kKeys[] = {
      {"GenericString", ParamKind::kHashList, BEHAVIOUR_PARAM(COngoingDialogBehavior, clips_)},
      {"Fireteam", ParamKind::kHash, BEHAVIOUR_PARAM(COngoingDialogBehavior, fire_team_)},
      {"KillTrigger", ParamKind::kHash, BEHAVIOUR_PARAM(COngoingDialogBehavior, kill_trigger_)},
      {"EndTrigger", ParamKind::kHash, BEHAVIOUR_PARAM(COngoingDialogBehavior, end_trigger_)},
      {"MinStateTime", ParamKind::kFloat, BEHAVIOUR_PARAM(COngoingDialogBehavior, min_state_time_)},
      {"MinDelay", ParamKind::kFloat, BEHAVIOUR_PARAM(COngoingDialogBehavior, min_delay_)},
  };
  ReadParamTable(*this, kKeys, key, value);
}

// The flag decides whether OnActivate runs; the dialogue is started for either value.
void COngoingDialogBehavior::Activate(bool on) {
  SetActivated(on);
  if (on) OnActivate();
  CCinematicManager& manager = CCinematicManager::Get();
  // The number is taken before the team is looked up, so a failed start uses one up too: with
  // next_group_id at 7 this dialogue is 7 and the next one 8.
  dialogue_id_ = static_cast<int32_t>(manager.next_group_id++);
  CAITeam* team = CAIManager::Get().FindTeamByName(fire_team_);
  CAISoldier* leader = team != nullptr ? GetUnitAISoldier(team->leader) : nullptr;
  const CCore* root = leader != nullptr ? leader->core : nullptr;
  if (root == nullptr) {
    LOG_INFO(logcat::kScript, "dialogue behaviour 0x%08X: fire team 0x%08X %s; no dialogue %d", NameHash(),
             fire_team_, team == nullptr ? "not found" : "has no soldier leader", dialogue_id_);
    // Neither callback is scheduled on this path, so this activation does not lead to the end
    // trigger being set.
    return;
  }
  std::vector<uint32_t> clips;
  for (uint32_t clip : clips_) clips.push_back(clip);
  const int32_t members = AddDialogueGroup(manager, static_cast<uint32_t>(dialogue_id_), fire_team_, min_state_time_,
                                             min_delay_, clips, root);
  LOG_INFO(logcat::kScript, "dialogue behaviour 0x%08X: dialogue %d of fire team 0x%08X at unit 0x%08X, %d clips",
           NameHash(), dialogue_id_, fire_team_, root->entity_id, members);
  // An empty kill trigger means that no kill callback is scheduled.
  const CTrigger kill = CScriptManager::Get().GetTrigger(kill_trigger_);
  if (!kill.IsEmpty()) ScheduleCallback(kOnKillCallback, kill, 0.0f);
  // The end is the negation of "dialogue is ongoing". It is scheduled after AddDialogueGroup
  // because before that the manager does not hold the number, and the negation could hold at once.
  ScheduleCallback(kOnEndCallback, CTrigger(MakeNotExpression(COngoingDialogTrigger::Create(dialogue_id_))), 0.0f);
}

bool COngoingDialogBehavior::OnKill() {
  LOG_INFO(logcat::kScript, "dialogue behaviour 0x%08X: dialogue %d stopped", NameHash(), dialogue_id_);
  // The number is -1 until the first activation; cast to unsigned that would be 0xFFFFFFFF, so it
  // is kept from the manager.
  if (dialogue_id_ >= 0) CCinematicManager::Get().StopDialogue(static_cast<uint32_t>(dialogue_id_));
  return false;
}

bool COngoingDialogBehavior::OnEnd() {
  // A zero name means that no end trigger was given.
  if (end_trigger_ != 0) CManualTrigger::SetByName(end_trigger_, true, 0);
  LOG_INFO(logcat::kScript, "dialogue behaviour 0x%08X: dialogue %d over; sets 0x%08X", NameHash(), dialogue_id_,
           end_trigger_);
  return false;
}

void COngoingDialogBehavior::Serialize(CBitStream& stream, int pass) {
  CBehavior::Serialize(stream, pass);
  if (pass == 4) {
    // The cast keeps the bit pattern: -1 is written as 0xFFFFFFFF and read back as -1.
    stream.WriteBits(static_cast<uint32_t>(dialogue_id_), 32);
  } else if (pass == 5) {
    // A stream with fewer than 32 bits left notes a fault and keeps the present number.
    if (uint64_t{stream.GetPosition()} + 32 > stream.GetSize()) return NoteScriptLoadFault("a dialogue behaviour");
    dialogue_id_ = static_cast<int32_t>(stream.ReadBits(32));
  }
}

std::string COngoingDialogBehavior::DescribeState() const {
  char line[120];
  std::snprintf(line, sizeof line, "dialogue %d of fire team 0x%08X, %d clips%s", dialogue_id_, fire_team_,
                clips_.Count(),
                dialogue_id_ >= 0 && CCinematicManager::Get().IsDialogOngoing(static_cast<uint32_t>(dialogue_id_))
                    ? ", ongoing"
                    : "");
  return line;
}
