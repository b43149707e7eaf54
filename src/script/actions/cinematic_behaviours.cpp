/*
 * Plays one scripted cinematic as a chain of script callbacks, where a step either schedules its
 * successor on a trigger or, with nothing to wait for, calls it directly. Activate leads through
 * OnDelay and OnActivateBoxTrigger to OnPlay, which resolves the root unit, hands a request to the
 * cinematic manager and keeps the event id it gets back. The killed, ended and paused watches, the
 * kill and the save data work from that id. When a cursor box is used, its zone carries the
 * behaviour id, and a unit event with the same id starts the play. OnCinemaEnded clears the
 * remaining watches and, if asked to, arms the chain again.
 */
#include "script/actions/cinematic_behaviours.h"

#include <cstdio>

#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "cinematics/cinematic_manager.h"
#include "cinematics/cinematic_request.h"
#include "core/debug/log.h"
#include "core/messages/message_dispatcher.h"
#include "core/serial/bit_stream.h"
#include "rules/faction_manager.h"
#include "script/actions/behaviour_lookups.h"
#include "script/cinematic_triggers.h"
#include "script/combat_state_triggers.h"
#include "script/level_triggers.h"
#include "script/logical_expressions.h"
#include "script/manual_trigger.h"
#include "script/npc/entity_script.h"
#include "script/npc/group_manager.h"
#include "script/script_callback.h"
#include "script/script_manager.h"
#include "script/script_records.h"
#include "script/script_utilities.h"
#include "script/timer_trigger.h"
#include "world/core.h"
#include "world/world_services.h"

REGISTER_SCRIPT_DESCRIPTOR(CActivateCinematic, "[CActivateCinematicDescriptor]")
SCRIPT_MEMBER_CALLBACK(CActivateCinematic, OnDelay);
SCRIPT_MEMBER_CALLBACK(CActivateCinematic, OnActivateBoxTrigger);
SCRIPT_MEMBER_CALLBACK(CActivateCinematic, OnDeactivateBoxTrigger);
SCRIPT_MEMBER_CALLBACK(CActivateCinematic, OnPlay);
SCRIPT_MEMBER_CALLBACK(CActivateCinematic, OnCinemaEnded);
SCRIPT_MEMBER_CALLBACK(CActivateCinematic, OnCinemaKilled);
SCRIPT_MEMBER_CALLBACK(CActivateCinematic, OnPause);
SCRIPT_MEMBER_CALLBACK(CActivateCinematic, OnKill);
SCRIPT_MEMBER_CALLBACK(CActivateCinematic, OnWaitForReactivate);
SCRIPT_MEMBER_CALLBACK(CActivateCinematic, OnCache);
SCRIPT_MEMBER_CALLBACK(CActivateCinematic, OnExitTrigger);
SCRIPT_MEMBER_CALLBACK(CActivateCinematic, OnLoadSaveAfter);

namespace {

// Null for a null object and for one without an AI actor, so callers can pass a team's leader
// unchecked.
CCore* CoreOfObject(const CGameObject* object) {
  CAIActor* actor = object != nullptr ? object->GetAIActor() : nullptr;
  return actor != nullptr ? actor->core : nullptr;
}

// Id 0 stands for "no unit"; FindUnit turns it back into null, so a missing unit survives the
// round trip through a stored id.
uint32_t IdOf(const CCore* core) { return core != nullptr ? core->entity_id : 0u; }

CCore* FindUnit(uint32_t id) { return id != 0 ? CSpawnManager::Get().FindCore(id) : nullptr; }

// A name of 0 is a trigger parameter the script left unset, and is skipped.
void SetNamedTrigger(uint32_t name) {
  if (name != 0) CManualTrigger::SetByName(name, true, 0);
}

// The unit of the player's Alpha, Bravo or Charlie group: the soldier that
// leads its commanding team, else the group's first unit.
CCore* CallsignRoot(uint32_t name) {
  // Any name other than Alpha or Bravo falls to index 2, so the caller has to check for the three
  // callsigns first, as ResolveRoot does.
  const int index = name == CActivateCinematic::kAlpha ? 0 : name == CActivateCinematic::kBravo ? 1 : 2;
  CFaction* faction = CFactionManager::Get().GetDefaultFaction();
  if (faction == nullptr) return nullptr;
  const CGroupManager::Group* group = CGroupManager::Get().FindGroup(faction->fire_teams[index]);
  if (group == nullptr) return nullptr;
  CAIActor* team_actor = group->GetCommandingTeam();
  CAITeam* team = team_actor != nullptr ? team_actor->AsTeam() : nullptr;
  CAISoldier* leader = team != nullptr ? GetUnitAISoldier(team->leader) : nullptr;
  if (leader != nullptr && leader->core != nullptr) return leader->core;
  // Reached when the group has no commanding team, or when that team's leader is not an AI soldier
  // with a core.
  return group->units.empty() ? nullptr : const_cast<CCore*>(group->units.front());
}

}  // namespace

// The listener stays registered for the object's whole life, whether or not a zone is on the
// cursor; HandleUnitEvent sorts out foreign events by the behaviour id taken here.
CActivateCinematic::CActivateCinematic()
    : unit_listener_(this, UnitEventType(), &CActivateCinematic::OnUnitEvent),
      behaviour_id_(CScriptManager::Get().NextCinematicBehaviourId()) {
  CMessageDispatcher::Get().RegisterHandler(unit_listener_, UnitEventType().Id());
  listener_registered_ = true;
}

// The cursor holds an area tagged with this behaviour's id and the dispatcher refers to a member
// of this object, so both registrations have to end before the members go.
CActivateCinematic::~CActivateCinematic() {
  TakeZoneOffCursor();
  zone_ = CTrigger();
  triggers_.Clear();
  if (listener_registered_) CMessageDispatcher::Get().UnregisterHandler(unit_listener_, UnitEventType().Id());
}

// Takes one key and value at a time. Keys other than "IdleChoosing" go through the table, which
// ties a key to its kind and its field.
void CActivateCinematic::ReadParam(const char* key, const char* value) {
  static const ParamKey<CActivateCinematic> kKeys[] = {
      {"crcRootSoldier", ParamKind::kHash, BEHAVIOUR_PARAM(CActivateCinematic, root_soldier_)},
      {"cinematicCRC", ParamKind::kHash, BEHAVIOUR_PARAM(CActivateCinematic, cinematic_)},
      {"bBravoCinematic", ParamKind::kFlagOne, BEHAVIOUR_PARAM(CActivateCinematic, bravo_cinematic_)},
      {"crcBravoCinematic", ParamKind::kHash, BEHAVIOUR_PARAM(CActivateCinematic, bravo_cinematic_name_)},
      {"bCinematicMode", ParamKind::kFlagOne, BEHAVIOUR_PARAM(CActivateCinematic, cinematic_mode_)},
      {"bAllowBoredom", ParamKind::kFlagOne, BEHAVIOUR_PARAM(CActivateCinematic, allow_boredom_)},
      {"bUseTriggerGuy", ParamKind::kFlagOne, BEHAVIOUR_PARAM(CActivateCinematic, use_trigger_guy_)},
      {"bLoadSaveAfter", ParamKind::kFlagOne, BEHAVIOUR_PARAM(CActivateCinematic, load_save_after_)},
      {"TriggerGuy", ParamKind::kHash, BEHAVIOUR_PARAM(CActivateCinematic, trigger_guy_trigger_)},
      {"bEventCinematic", ParamKind::kFlagOne, BEHAVIOUR_PARAM(CActivateCinematic, event_cinematic_)},
      {"tEndTrigger", ParamKind::kHash, BEHAVIOUR_PARAM(CActivateCinematic, end_trigger_)},
      {"tInterruptTrigger", ParamKind::kHash, BEHAVIOUR_PARAM(CActivateCinematic, interrupt_trigger_)},
      {"UseTriggerList", ParamKind::kFlagOne, BEHAVIOUR_PARAM(CActivateCinematic, use_trigger_list_)},
      {"Trigger", ParamKind::kTriggerEntry, BEHAVIOUR_PARAM(CActivateCinematic, triggers_)},
      {"Reactivate", ParamKind::kFlagOne, BEHAVIOUR_PARAM(CActivateCinematic, reactivate_)},
      {"TimedReactivate", ParamKind::kFlagOne, BEHAVIOUR_PARAM(CActivateCinematic, timed_reactivate_)},
      {"ReactivateTime", ParamKind::kFloat, BEHAVIOUR_PARAM(CActivateCinematic, reactivate_time_)},
      {"KillTrigger", ParamKind::kHash, BEHAVIOUR_PARAM(CActivateCinematic, kill_trigger_)},
      {"PauseTrigger", ParamKind::kHash, BEHAVIOUR_PARAM(CActivateCinematic, pause_trigger_)},
      {"fTimeDelay", ParamKind::kFloat, BEHAVIOUR_PARAM(CActivateCinematic, time_delay_)},
      {"bCursorBox", ParamKind::kFlagOne, BEHAVIOUR_PARAM(CActivateCinematic, use_cursor_box_)},
      {"CursorBox", ParamKind::kHash, BEHAVIOUR_PARAM(CActivateCinematic, cursor_box_)},
      {"bWaitForIdle", ParamKind::kFlagOne, BEHAVIOUR_PARAM(CActivateCinematic, wait_for_idle_)},
      {"IdleWaitTimer", ParamKind::kFloat, BEHAVIOUR_PARAM(CActivateCinematic, idle_wait_timer_)},
      {"bWaitForPlayerOnTeam", ParamKind::kFlagOne, BEHAVIOUR_PARAM(CActivateCinematic, wait_for_player_on_team_)},
      {"bWaitForPlayerOnRoot", ParamKind::kFlagOne, BEHAVIOUR_PARAM(CActivateCinematic, wait_for_player_on_root_)},
      {"bForceCameraToRoot", ParamKind::kFlagOne, BEHAVIOUR_PARAM(CActivateCinematic, force_camera_to_root_)},
      {"bIdleCinematic", ParamKind::kFlagOne, BEHAVIOUR_PARAM(CActivateCinematic, idle_cinematic_)},
      {"IdleDelayMin", ParamKind::kFloat, BEHAVIOUR_PARAM(CActivateCinematic, idle_delay_min_)},
      {"IdleDelayMax", ParamKind::kFloat, BEHAVIOUR_PARAM(CActivateCinematic, idle_delay_max_)},
      {"bRestrictOrders", ParamKind::kFlagOne, BEHAVIOUR_PARAM(CActivateCinematic, restrict_orders_)},
      {"bInterruptOnOrder", ParamKind::kFlagOne, BEHAVIOUR_PARAM(CActivateCinematic, interrupt_on_order_)},
      {"bInterruptVO", ParamKind::kFlagOne, BEHAVIOUR_PARAM(CActivateCinematic, interrupt_vo_)},
      {"bPriority", ParamKind::kFlagOne, BEHAVIOUR_PARAM(CActivateCinematic, priority_)},
      {"bLowPriority", ParamKind::kFlagOne, BEHAVIOUR_PARAM(CActivateCinematic, low_priority_)},
      {"bNoThreatTrigger", ParamKind::kFlagOne, BEHAVIOUR_PARAM(CActivateCinematic, no_threat_trigger_)},
      {"bKillOnThreat", ParamKind::kFlagOne, BEHAVIOUR_PARAM(CActivateCinematic, kill_on_threat_)},
      {"bLateKill", ParamKind::kFlagOne, BEHAVIOUR_PARAM(CActivateCinematic, late_kill_)},
      {"bLoadInstant", ParamKind::kFlagOne, BEHAVIOUR_PARAM(CActivateCinematic, load_instant_)},
  };
  // Handled outside the table because the field keeps a position in kChoosingHashes, not the hash
  // itself: a value hashing to 0x7AC30587 gives 2. An unknown keyword leaves the earlier value in
  // place.
  if (ParamKeyIs(key, "IdleChoosing")) {
    uint32_t hash = 0;
    ReadParamValue(ParamKind::kHash, &hash, 0, value);
    for (int32_t mode = 0; mode < 6; ++mode)
      if (hash == kChoosingHashes[mode]) idle_choosing_ = mode;
  } else {
    ReadParamTable(*this, kKeys, key, value);
  }
  // "Reactivate" wins over "TimedReactivate", whatever their order.
  if (reactivate_ != 0) timed_reactivate_ = 0;
}

bool CActivateCinematic::PrepareTriggers() {
  CScriptManager& scripts = CScriptManager::Get();
  for (uint32_t name : {end_trigger_, interrupt_trigger_, kill_trigger_, pause_trigger_}) scripts.GetTrigger(name);
  // Serialize applies the same rule after a load, so the timer does not depend on Activate having
  // run.
  if (wait_for_idle_ == 0) idle_wait_timer_ = -1.0f;
  return true;
}

// Drops a single kind of callback of this behaviour and leaves its other watches alone, unlike
// CancelEntriesFor, which OnCinemaEnded and OnKill use to clear the lot.
void CActivateCinematic::CancelCallbackOf(uint32_t callback) {
  CScriptManager::Get().CancelCallback(this, callback, true);
}

void CActivateCinematic::Activate(bool) {
  PrepareTriggers();
  CScriptManager& scripts = CScriptManager::Get();
  const CTrigger kill = scripts.GetTrigger(kill_trigger_);
  // Armed before the trigger list is waited for, so a kill can also arrive while the behaviour is
  // still waiting; OnKill then cancels the pending steps and the scene does not start.
  if (!kill.IsEmpty()) ScheduleCallback(kOnKillCallback, kill, 0.0f);
  const CTrigger guy = scripts.GetTrigger(trigger_guy_trigger_);
  // Watching from the start lets OnCache remember the unit that set the trigger off, even if the
  // trigger is false again by the time the scene plays.
  if (!guy.IsEmpty()) ScheduleCallback(kOnCacheCallback, guy, 0.0f);
  LOG_INFO(logcat::kScript, "cinematic behaviour 0x%X (0x%08X) enabled: cinematic 0x%08X%s", behaviour_id_,
           NameHash(), cinematic_, use_trigger_list_ != 0 ? ", waits for its trigger list" : "");
  if (use_trigger_list_ != 0) {
    ScheduleCallback(kOnDelayCallback, TriggerList(), 0.0f);
  } else {
    OnDelay();
  }
}

// The timer is created here and not in Activate, so the delay counts from the moment the trigger
// list came true. A delay of exactly 0 goes on to the cursor box within the same call.
bool CActivateCinematic::OnDelay() {
  if (time_delay_ == 0.0f) return OnActivateBoxTrigger();
  ScheduleCallback(kOnActivateBoxTriggerCallback, CTimerTrigger::Create(time_delay_, false, true, false), 0.0f);
  return false;
}

void CActivateCinematic::PutZoneOnCursor() {
  // The cursor needs the box's geometry, which is taken from the level record and not from the
  // trigger. The cast gives null both for an unknown name and for a record of another shape.
  const auto* box =
      dynamic_cast<const CLevelBoxRecord*>(CScriptManager::Get().FindLevelTriggerRecord(cursor_box_));
  if (box == nullptr) {
    LogUnresolvedName(*this, "CursorBox", cursor_box_, "box trigger");
    zone_registered_ = false;
    return;
  }
  // zone_area_ has room for one area. Overwriting it while the old zone is still listed would lose
  // the copy RemoveZone needs.
  TakeZoneOffCursor();
  CursorArea area = CursorArea::OfBox(*box);
  // The id travels with the zone and is what HandleUnitEvent compares with word5 of the event.
  area.value = behaviour_id_;
  // The cursor can refuse the zone when it is full. The flag then stays false and zone_area_ stays
  // blank, so a later TakeZoneOffCursor does nothing.
  zone_registered_ = CCommandCursor::Get().AddZone(area);
  if (zone_registered_) zone_area_ = area;
  LOG_INFO(logcat::kScript, "cinematic behaviour 0x%X: cursor box 0x%08X %s", behaviour_id_, cursor_box_,
           zone_registered_ ? "on the command cursor" : "refused (the cursor's zones are full)");
}

// Does nothing unless the zone is listed, so callers need not check. RemoveZone gets the area
// exactly as it was added, which means zone_area_ must not change while zone_registered_ is true.
void CActivateCinematic::TakeZoneOffCursor() {
  if (!zone_registered_) return;
  CCommandCursor::Get().RemoveZone(zone_area_);
  zone_area_ = CursorArea{};
  zone_registered_ = false;
}

// Without a cursor box the scene plays at once. With one, the method only puts the box up, and the
// play waits for a unit event.
bool CActivateCinematic::OnActivateBoxTrigger() {
  if (use_cursor_box_ == 0) return OnPlay();
  const CTrigger box = CScriptManager::Get().GetTrigger(cursor_box_);
  // Without its box the behaviour waits for ever.
  if (box.IsEmpty()) {
    LogUnresolvedName(*this, "CursorBox", cursor_box_, "box trigger");
    return false;
  }
  ReplaceHeldTrigger(zone_, box);
  PutZoneOnCursor();
  // The box is offered while the trigger list holds. When the list turns false,
  // OnDeactivateBoxTrigger withdraws the box and waits for the list again, so the two callbacks
  // alternate until a team is ordered in.
  if (use_trigger_list_ != 0)
    ScheduleCallback(kOnDeactivateBoxTriggerCallback, CTrigger(MakeNotExpression(TriggerList())), 0.0f);
  return false;
}

bool CActivateCinematic::OnDeactivateBoxTrigger() {
  // An empty zone_ means the play has already let the box go, so there is nothing to withdraw.
  if (zone_.IsEmpty()) return false;
  CancelCallbackOf(kOnPlayCallback);
  TakeZoneOffCursor();
  // Returns to the box step and not to OnDelay, so the start delay is not served a second time.
  ScheduleCallback(kOnActivateBoxTriggerCallback, TriggerList(), 0.0f);
  zone_ = CTrigger();
  LOG_INFO(logcat::kScript, "cinematic behaviour 0x%X: cursor box withdrawn", behaviour_id_);
  return false;
}

// The message is passed on even when it was meant for this behaviour, because other cinematic
// behaviours listen to the same event type and filter by their own id.
int CActivateCinematic::OnUnitEvent(CMessage& message) {
  HandleUnitEvent(static_cast<UnitEventMessage&>(message).payload);
  return kMessagePassedOn;
}

// Starts the scene for the ordered team. Here word0 is the team's name, word1 selects the part of
// the team and word5 is the id of the zone's behaviour.
void CActivateCinematic::HandleUnitEvent(const UnitEventPayload& payload) {
  if (payload.word5 != behaviour_id_) return;
  // A re-armed behaviour may still have a play pending on its trigger list; without the cancel the
  // scene could start a second time.
  CancelCallbackOf(kOnPlayCallback);
  CAITeam* team = CAIManager::Get().FindTeamByName(payload.word0);
  const int32_t index = static_cast<int32_t>(payload.word1);
  CCore* guy = nullptr;
  if (team != nullptr) {
    // An index of -1 means the whole team, represented by its leader; 0 and 1 pick a buddy team.
    if (index == -1) {
      guy = CoreOfObject(team->leader);
    } else {
      // Any other index yields no buddy team and ends at the team leader below.
      CAIBuddyTeam* buddy = index >= 0 && index < 2 ? team->buddy_teams[index] : nullptr;
      CAISoldier* buddy_leader = buddy != nullptr ? GetUnitAISoldier(buddy->leader) : nullptr;
      if (buddy_leader != nullptr) {
        guy = buddy_leader->core;
      } else if (index == 1) {
        // The second buddy team has no leader to offer, so a member stands in: slot 2 first, then
        // slot 1. For index 0 the team leader is taken instead.
        CAISoldier* member = team->FindMemberBySlot(2, false);
        if (member == nullptr) member = team->FindMemberBySlot(1, false);
        guy = member != nullptr ? member->core : nullptr;
      } else {
        CAISoldier* leader = GetUnitAISoldier(team->leader);
        guy = leader != nullptr ? leader->core : nullptr;
      }
    }
  }
  // If no unit was found, the one remembered earlier stays. The scene is played either way, since
  // the root need not be the trigger guy.
  if (guy != nullptr) trigger_guy_ = IdOf(guy);
  LOG_INFO(logcat::kScript, "cinematic behaviour 0x%X: team 0x%08X ordered into its cursor box (trigger guy 0x%08X)",
           behaviour_id_, payload.word0, trigger_guy_);
  OnPlay();
}

// Stores the root's entity id in root_ and leaves the old id there on failure. A scene rooted at
// the trigger guy ignores root_soldier_.
bool CActivateCinematic::ResolveRoot() {
  // The play is under way, so the list turning false must no longer send the behaviour back to
  // waiting with its box.
  if (use_cursor_box_ != 0) CancelCallbackOf(kOnDeactivateBoxTriggerCallback);
  CCore* root = nullptr;
  if (use_trigger_guy_ == 0) {
    root = FindUnit(root_soldier_);
    // A unit that really bears the name wins over the callsign. A callsign whose group gives no
    // unit ends in failure and is not tried as a special unit name.
    if (root == nullptr && (root_soldier_ == kAlpha || root_soldier_ == kBravo || root_soldier_ == kCharlie)) {
      root = CallsignRoot(root_soldier_);
    } else if (root == nullptr) {
      root = ScriptCollectSpecialUnits(root_soldier_);
    }
  } else {
    const CTrigger guy = CScriptManager::Get().GetTrigger(trigger_guy_trigger_);
    CExpression* expression = guy.Get();
    // The unit behind the trigger is preferred while the trigger is true. Otherwise the id kept by
    // OnCache or HandleUnitEvent is used.
    if (expression != nullptr && guy.IsTrue() && expression->GetUnit() != nullptr)
      trigger_guy_ = IdOf(expression->GetUnit());
    root = FindUnit(trigger_guy_);
  }
  if (root == nullptr) return false;
  root_ = IdOf(root);
  return true;
}

CCinematicRequest* CActivateCinematic::BuildRequest(const CCore* root, uint32_t cinematic) const {
  // The arguments are matched by position and most are plain flags, so two swapped ones would
  // still compile. event_cinematic_ goes in negated, and late_kill_ becomes the number 5, or 0
  // when unset.
  auto* request = new CCinematicRequest(
      root, cinematic, cinematic_mode_ != 0, event_cinematic_ == 0, wait_for_player_on_team_ != 0,
      wait_for_player_on_root_ != 0, force_camera_to_root_ != 0, restrict_orders_ != 0, priority_ != 0,
      low_priority_ != 0, interrupt_vo_ != 0, no_threat_trigger_ != 0, idle_wait_timer_, allow_boredom_ != 0,
      static_cast<int8_t>(late_kill_ != 0 ? 5 : 0), load_instant_ != 0, interrupt_on_order_ != 0);
  return request;
}

// Starts the scene and sets up the watches on it. It is reached from the box step, from a unit
// event or from a re-arm, so it first clears what those paths may have left behind.
bool CActivateCinematic::OnPlay() {
  // The box is let go with its zone: a load takes it again only for a zone
  // still on the cursor.
  if (use_cursor_box_ != 0) {
    TakeZoneOffCursor();
    zone_ = CTrigger();
  }
  // With no root nothing is scheduled, so the behaviour does not try again by itself.
  if (!ResolveRoot()) {
    LOG_INFO(logcat::kScript, "cinematic behaviour 0x%X: no root unit (0x%08X); nothing plays", behaviour_id_,
             root_soldier_);
    return false;
  }
  CScriptManager& scripts = CScriptManager::Get();
  // On the first play this replaces the watch set by Activate; on a replay it restores the one
  // OnCinemaEnded cancelled. Cancelling first avoids a second watch for the same trigger.
  CancelCallbackOf(kOnKillCallback);
  const CTrigger kill = scripts.GetTrigger(kill_trigger_);
  if (!kill.IsEmpty()) ScheduleCallback(kOnKillCallback, kill, 0.0f);
  CCore* root = FindUnit(root_);
  uint32_t cinematic = cinematic_;
  // The alternative scene is chosen when the root's team bears the name the faction gives as
  // Alpha(). A root without an AI soldier, team or faction keeps the ordinary cinematic_.
  if (bravo_cinematic_ != 0) {
    CAISoldier* soldier = root != nullptr ? AISoldierOfCore(root) : nullptr;
    CAITeam* team = soldier != nullptr ? soldier->GetTeam() : nullptr;
    CFaction* faction = team != nullptr ? CFactionManager::Get().FindFactionOfCharacter(team->leader) : nullptr;
    if (faction != nullptr && team->name_hash == faction->Alpha()) cinematic = bravo_cinematic_name_;
  }
  CancelCallbackOf(kOnPlayCallback);
  CCinematicRequest* request = BuildRequest(root, cinematic);
  // Copied for the log before the request is handed over, so it is not read once the manager has
  // it.
  const uint8_t first = request->first_flags;
  const uint8_t second = request->second_flags;
  CCinematicManager& manager = CCinematicManager::Get();
  // An idle cinematic is started with its delay range and choosing mode, an ordinary one without
  // them. Both give the event id that the watches below need.
  event_id_ = idle_cinematic_ != 0
                  ? manager.StartTimedCinematic(request, idle_delay_min_, idle_delay_max_, -1, idle_choosing_)
                  : manager.StartCinematic(request);
  LOG_INFO(logcat::kScript,
           "cinematic behaviour 0x%X: starts cinematic 0x%08X at unit 0x%08X, request flags 0x%02X 0x%02X, event %d",
           behaviour_id_, cinematic, root_, first, second, event_id_);
  // The killed watch goes first, so a scene killed while it runs sets the
  // interrupt trigger before the end cancels the rest.
  ScheduleCallback(kOnCinemaKilledCallback, CCinematicKilledTrigger::Create(event_id_), 0.0f);
  ScheduleCallback(kOnCinemaEndedCallback, CCinematicTrigger::Create(event_id_), 0.0f);
  ScheduleCallback(kOnPauseCallback, CCinematicPausedTrigger::Create(event_id_), 0.0f);
  // A threat to the root ends in the same OnKill as the kill trigger, so both leave the scene by
  // the same route.
  if (kill_on_threat_ != 0) ScheduleCallback(kOnKillCallback, CThreatTrigger::Create(root), 0.0f);
  return false;
}

// Reports the end and decides whether the behaviour arms itself again, which takes a trigger list
// as well as one of the two reactivate flags.
bool CActivateCinematic::OnCinemaEnded() {
  CScriptManager& scripts = CScriptManager::Get();
  // Removes the killed, pause, kill and threat watches of the finished event. It has to come
  // before the scheduling below, which it would otherwise wipe out.
  scripts.CancelEntriesFor(this);
  SetNamedTrigger(end_trigger_);
  LOG_INFO(logcat::kScript, "cinematic behaviour 0x%X: event %d ended; sets 0x%08X", behaviour_id_, event_id_,
           end_trigger_);
  const CTrigger list = TriggerList();
  if (list.IsEmpty() || (reactivate_ == 0 && timed_reactivate_ == 0)) return false;
  const CTrigger guy = scripts.GetTrigger(trigger_guy_trigger_);
  // The cancel above also removed the trigger-guy watch, so a replay needs it back to learn of a
  // new unit.
  if (!guy.IsEmpty()) ScheduleCallback(kOnCacheCallback, guy, 0.0f);
  if (reactivate_ != 0) {
    // Waits for the list to turn false first, and OnWaitForReactivate then waits for it to turn
    // true. A list that simply stays true therefore does not replay the scene.
    ScheduleCallback(kOnWaitForReactivateCallback, CTrigger(MakeNotExpression(list)), 0.0f);
  } else {
    // Here the list may stay true throughout: with a reactivate time of 30.0 the scene plays again
    // once that time has run out from its end and the list holds. The play is scheduled directly,
    // so neither the start delay nor the cursor box comes into it.
    ScheduleCallback(kOnPlayCallback,
                     CTrigger(MakeAndExpression(list, CTimerTrigger::Create(reactivate_time_, false, true, false))),
                     0.0f);
  }
  return false;
}

// Sets the interrupt trigger and cancels nothing, so the ended watch is still there to do the
// clearing up and any re-arming.
bool CActivateCinematic::OnCinemaKilled() {
  SetNamedTrigger(interrupt_trigger_);
  LOG_INFO(logcat::kScript, "cinematic behaviour 0x%X: event %d killed; sets 0x%08X", behaviour_id_, event_id_,
           interrupt_trigger_);
  return false;
}

bool CActivateCinematic::OnPause() {
  SetNamedTrigger(pause_trigger_);
  return false;
}

// Serves both the kill trigger and the threat watch, before the scene starts as well as while it
// runs.
bool CActivateCinematic::OnKill() {
  // Takes away a pending start along with the watches, so the behaviour cannot play after it was
  // killed.
  CScriptManager::Get().CancelEntriesFor(this);
  CCinematicManager& manager = CCinematicManager::Get();
  CCinematicEvent* event = manager.FindEvent(event_id_);
  LOG_INFO(logcat::kScript, "cinematic behaviour 0x%X: kill (event %d %s)", behaviour_id_, event_id_,
           event != nullptr ? "running" : "not running");
  // The event may be over already or not yet started, in which case there is nothing to stop.
  if (event != nullptr) event->Kill();
  // The cancel above removed these two watches as well. They are set again, the killed one first
  // as in OnPlay, so that the interrupt and end triggers can still be reported.
  ScheduleCallback(kOnCinemaKilledCallback, CCinematicKilledTrigger::Create(event_id_), 0.0f);
  ScheduleCallback(kOnCinemaEndedCallback, CCinematicTrigger::Create(event_id_), 0.0f);
  return false;
}

bool CActivateCinematic::OnWaitForReactivate() {
  const CTrigger list = TriggerList();
  // The list has been false and now has to come true again. With a delay the chain restarts at
  // OnDelay and passes the cursor box step; without one it goes straight to OnPlay.
  ScheduleCallback(time_delay_ == 0.0f ? kOnPlayCallback : kOnDelayCallback, list, 0.0f);
  return false;
}

// Remembers who set the trigger off, then waits for that same condition to turn false.
// OnExitTrigger watches for the next time it holds, so the two alternate and the latest unit is
// kept.
bool CActivateCinematic::OnCache() {
  CScriptManager& scripts = CScriptManager::Get();
  CExpression* condition = scripts.CurrentCallbackExpression();
  if (condition != nullptr && condition->GetUnit() != nullptr) trigger_guy_ = IdOf(condition->GetUnit());
  if (condition != nullptr) ScheduleCallback(kOnExitTriggerCallback, CTrigger(MakeNotExpression(CTrigger(condition))), 0.0f);
  return false;
}

bool CActivateCinematic::OnExitTrigger() {
  const CTrigger guy = CScriptManager::Get().GetTrigger(trigger_guy_trigger_);
  if (!guy.IsEmpty()) ScheduleCallback(kOnCacheCallback, guy, 0.0f);
  return false;
}

// Pass 4 writes and pass 5 reads; the order and widths of the fields must match in both. The
// zone's area is not stored, as OnAfterLoad builds it again from the box name.
void CActivateCinematic::Serialize(CBitStream& stream, int pass) {
  CScript::Serialize(stream, pass);
  if (pass == 4) {
    stream.WriteBits(zone_registered_ ? 1u : 0u, 1);
    stream.WriteBits(static_cast<uint32_t>(event_id_), 32);
  } else if (pass == 5) {
    // The two fields take 1 + 32 = 33 bits. At position 100 in a stream of 132 bits the sum is
    // 133, so the fault is noted and both fields keep their values. The sum is made in 64 bits so
    // that it cannot wrap.
    if (uint64_t{stream.GetPosition()} + 33 > stream.GetSize()) return NoteScriptLoadFault("a cinematic behaviour");
    zone_registered_ = stream.ReadBits(1) != 0;
    event_id_ = static_cast<int32_t>(stream.ReadBits(32));
    if (wait_for_idle_ == 0) idle_wait_timer_ = -1.0f;
  }
}

// Runs after Serialize, whose loaded flag says that a zone was listed at the save, not that one is
// listed now.
void CActivateCinematic::OnAfterLoad() {
  const bool registered = zone_registered_;
  // Cleared before PutZoneOnCursor is called, which would otherwise ask the cursor to remove a
  // zone that was not added since the load.
  zone_registered_ = false;
  zone_area_ = CursorArea{};
  zone_ = CTrigger();
  if (!registered) return;
  zone_ = CScriptManager::Get().GetTrigger(cursor_box_);
  PutZoneOnCursor();
}

std::string CActivateCinematic::DescribeState() const {
  char line[200];
  std::snprintf(line, sizeof line, "cinematic 0x%X: %s, zone 0x%08X %s, event %d, root 0x%08X", behaviour_id_,
                IsEnabled() ? "enabled" : "disabled", cursor_box_, zone_registered_ ? "on the cursor" : "off",
                event_id_, root_);
  return line;
}
