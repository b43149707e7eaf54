/*
 * Handles the mission script's saves, both at save points and automatic ones. CActivateSave
 * registers a point with the shared CSavePointManager and schedules callbacks on its trigger; once
 * a fitting soldier is reported there, the point is switched off and RequestSave runs. CAutoSave
 * waits for its trigger and a quiet moment, then reaches RequestSave through Activate. RequestSave
 * takes the no-write decision from SaveNoWriteReason, records it in the manager and passes it on
 * with the game setup. A callback that returns true stays waiting; one that returns false is
 * finished.
 */
#include "script/actions/save_behaviours.h"

#include "ai/ai_actor.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "app/game_setup.h"
#include "app/game_status.h"
#include "cinematics/cinematic_manager.h"
#include "foundation/class_table.h"
#include "foundation/profile/save_storage.h"
#include "net/net_session.h"
#include "ai/ai_manager.h"
#include "script/manual_trigger.h"
#include "script/recent_explosions.h"
#include "world/projectile.h"
#include "world/world_services.h"
#include "world/game_object.h"
#include "core/containers/list.h"
#include <algorithm>
#include "core/debug/log.h"
#include "core/text/crc_string.h"
#include "foundation/profile/profile_manager.h"
#include "rules/faction_manager.h"
#include "rules/rules_services.h"
#include "script/expression.h"
#include "script/logical_expressions.h"
#include "script/npc/group_manager.h"
#include "script/script_callback.h"
#include "script/script_manager.h"
#include "script/script_records.h"
#include "shell/shell_services.h"
#include "world/core.h"

REGISTER_SCRIPT_DESCRIPTOR(CActivateSave, "[CActivateSaveDescriptor]")
REGISTER_SCRIPT_DESCRIPTOR(CAutoSave, "[CAutoSaveDescriptor]")
SCRIPT_MEMBER_CALLBACK(CAutoSave, OnActivateCallback);
SCRIPT_MEMBER_CALLBACK(CActivateSave, OnRegister);
SCRIPT_MEMBER_CALLBACK(CActivateSave, OnUnregister);
SCRIPT_MEMBER_CALLBACK(CActivateSave, OnSavePoint);
SCRIPT_MEMBER_CALLBACK(CActivateSave, OnExitSavePoint);
SCRIPT_MEMBER_CALLBACK(CActivateSave, OnRequestedSave);
SCRIPT_MEMBER_CALLBACK(CActivateSave, OnLoadedSavePoint);

namespace {

constexpr const char* kLog = "script";
// States of a save point: OnRequestedSave moves an active point from prompted to requested, and
// OnExitSavePoint puts it back to idle once its trigger no longer holds.
constexpr int32_t kStateIdle = 0;
constexpr int32_t kStatePrompted = 1;
constexpr int32_t kStateRequested = 3;
constexpr int kCharlie = 2;
// The free 16 KB blocks a saved game needs on the save device.
constexpr uint32_t kSaveBlocksNeeded = 20;

bool MissionOver() { return CScriptManager::Get().endedFlag != 0; }

// The name of the local player's Charlie fire team: of the player's
// faction, or of "FirstFaction" when that one does not exist.
uint32_t CharlieTeamName() {
  // The result is 0 when neither faction exists; the soldier test below then excludes only a fire
  // team whose name hash is 0.
  const CFactionManager& factions = CFactionManager::Get();
  const CFaction* faction = factions.FindFaction(CPlayerManager::Get().current_faction);
  if (faction == nullptr) faction = factions.FindFaction(CrcStringConst("FirstFaction"));
  return faction != nullptr ? faction->fire_teams[kCharlie] : 0;
}

// A soldier unit among those the condition reports whose fire team is not
// the Charlie team.
bool ReportsASoldierOutsideCharlie(const CTrigger& condition, uint32_t charlie) {
  // A condition without an expression or a unit list reports nobody, so it cannot spend a save
  // point even while it is true.
  CExpression* expression = condition.Get();
  CList<CCore*>* units = expression != nullptr ? expression->GetUnitList() : nullptr;
  if (units == nullptr) return false;
  for (CCore* core : *units) {
    CAIActor* actor = core != nullptr ? core->GetAIActor() : nullptr;
    auto* soldier = actor != nullptr ? static_cast<CAISoldier*>(actor->AsSoldier()) : nullptr;
    if (soldier == nullptr) continue;
    CAITeam* team = soldier->GetTeam();
    CAITeam* fire_team = team != nullptr ? team->GetFireTeam() : nullptr;
    // A soldier without a team or fire team also counts as outside Charlie. One match is enough:
    // two Charlie members and one soldier of another fire team give true.
    if (fire_team == nullptr || fire_team->GetNameHash() != charlie) return true;
  }
  return false;
}

}  // namespace

void CActivateSave::ReadParam(const char* key, const char* value) {
  CBehavior::ReadParam(key, value);
  static const ParamKey<CActivateSave> kKeys[] = {
      {"UnregisterTrigger", ParamKind::kHash, BEHAVIOUR_PARAM(CActivateSave, unregister_trigger_)},
      {"SaveTrigger", ParamKind::kHash, BEHAVIOUR_PARAM(CActivateSave, save_trigger_)},
      {"Name", ParamKind::kHash, BEHAVIOUR_PARAM(CActivateSave, name_)},
  };
  ReadParamTable(*this, kKeys, key, value);
}

void CActivateSave::Activate(bool on) {
  SetActivated(on);
  if (on) OnActivate();
  // Must be fetched before OnRegister, which tests unregister_ to decide whether to schedule the
  // withdrawal.
  unregister_ = CScriptManager::Get().GetTrigger(unregister_trigger_);
  OnRegister();
}

bool CActivateSave::OnRegister() {
  CSavePointManager& manager = CSavePointManager::Get();
  const CProfileManager* profiles = CProfileManager::Get();
  // Only a non-empty name counts here; a profile manager that writes without a name, which
  // satisfies ProfileMaySave, does not make up for an empty one.
  const bool named = profiles != nullptr && profiles->CurrentProfileName().Text()[0] != 0;
  if (CSideRelations::Get().difficulty == 2 || !named) {
    LOG_INFO(kLog, "save point 0x%08X: none at difficulty 2 or without a profile name", save_trigger_);
  } else {
    const CTrigger condition = CScriptManager::Get().GetTrigger(save_trigger_);
    // The callbacks are scheduled only if the manager accepts the point. Both use the same
    // trigger, negated for the exit, so one waits for it to hold and the other for it to lapse.
    if (manager.RegisterSavePoint(save_trigger_, true, name_)) {
      ScheduleCallback(kOnSavePointCallback, condition, 0.0f);
      ScheduleCallback(kOnExitSavePointCallback, CTrigger(MakeNotExpression(condition)), 0.0f);
      LOG_DEBUG(kLog, "save point 0x%08X registered", save_trigger_);
    }
  }
  if (!unregister_.IsEmpty()) ScheduleCallback(kOnUnregisterCallback, unregister_, 0.0f);
  return false;
}

bool CActivateSave::OnUnregister() {
  // The point is switched off but stays in the manager's list, so loops over SavePoints have to
  // test `active`.
  if (CSavePointManager::SavePoint* point = CSavePointManager::Get().FindSavePoint(save_trigger_))
    point->active = 0;
  return false;
}

bool CActivateSave::OnSavePoint() {
  if (MissionOver()) return false;
  const uint32_t charlie = CharlieTeamName();
  CSavePointManager& manager = CSavePointManager::Get();
  // Walks all points of the manager, not just this behaviour's own, so it can spend a point that
  // another CActivateSave registered. Clearing `active` keeps a later pass or another callback
  // from requesting the same save again. If two points are reached in one pass, RequestSave runs
  // twice and current_save_point ends as the later one.
  for (CSavePointManager::SavePoint& point : manager.SavePoints()) {
    if (point.active == 0) continue;
    const CTrigger condition = CScriptManager::Get().GetTrigger(point.key);
    if (!condition.IsTrue() || !ReportsASoldierOutsideCharlie(condition, charlie)) continue;
    point.active = 0;
    manager.current_save_point = point.key;
    LOG_INFO(kLog, "save point 0x%08X reached", point.key);
    RequestSave("save point");
  }
  return true;
}

bool CActivateSave::OnExitSavePoint() {
  for (CSavePointManager::SavePoint& point : CSavePointManager::Get().SavePoints()) {
    if (point.active == 0 || point.state == kStateIdle) continue;
    if (!CScriptManager::Get().GetTrigger(point.key).IsTrue()) point.state = kStateIdle;
  }
  return true;
}

bool CActivateSave::OnRequestedSave() {
  if (MissionOver()) return false;
  for (CSavePointManager::SavePoint& point : CSavePointManager::Get().SavePoints())
    if (point.active != 0 && point.state == kStatePrompted) point.state = kStateRequested;
  return false;
}

bool CActivateSave::OnLoadedSavePoint() { return false; }

// --- the save request ----------------------------------------------------------------

std::string SaveNoWriteReason() {
  if (CNetSession::IsNetworkedType(CNetSession::Get().GameType())) return "a network game";
  // Every level records its replay as it plays, so the record buffer says
  // nothing; a replay being played back is the run that must not save.
  if (CGameStatus::Get().HasPlayback()) return "a replay is played";
  uint32_t missing = 0;
  const CGameSetup* setup = CGameSetup::Get();
  CProfileManager* profiles = CProfileManager::Get();
  bool from_network = false;
  // An earlier save of this campaign lets the request through even with fewer than 20 blocks free.
  // Without a setup or profile manager none can be found, and free space alone decides.
  const bool earlier_save = setup != nullptr && profiles != nullptr &&
                            profiles->FindCampaignSave(setup->CampaignId(), &from_network);
  if (!CheckFreeBlocks(kSaveBlocksNeeded, &missing) && !earlier_save) return "no room on the save device";
  return {};
}

bool ProfileMaySave() {
  const CProfileManager* profiles = CProfileManager::Get();
  if (profiles == nullptr) return false;
  return profiles->CurrentProfileName().Text()[0] != 0 || profiles->WritesWithoutName();
}

// The checks stop at the first that fails, so the soldiers are collected and searched for grenade
// throws only when the others found nothing. `why` may be null; otherwise it receives the reason,
// or null when the moment is quiet.
bool IsSafeSaveMoment(const char** why) {
  const char* reason = nullptr;
  if (MissionOver()) {
    reason = "the mission is over";
  } else if (CCinematicManager::Get().kill_cam.IsBusy()) {
    reason = "the kill cam is busy";
  } else if (std::any_of(CProjectileManager::Get().live.begin(), CProjectileManager::Get().live.end(),
                         [](const CProjectile* projectile) { return projectile != nullptr && projectile->IsDangerous(); })) {
    reason = "a dangerous projectile flies";
  } else if (RecentExplosionCount() != 0) {
    reason = "an explosion went off";
  } else {
    CList<CGameObject*> soldiers;
    CAIManager::Get().CollectSoldierUnits(soldiers);
    for (CGameObject* unit : soldiers) {
      CAIActor* actor = unit != nullptr ? unit->GetAIActor() : nullptr;
      if (actor != nullptr && actor->FindGrenadeAction() != nullptr) {
        reason = "a grenade is being thrown";
        break;
      }
    }
  }
  if (why != nullptr) *why = reason;
  return reason == nullptr;
}

void RequestSave(const char* who) {
  CSavePointManager& manager = CSavePointManager::Get();
  const std::string reason = SaveNoWriteReason();
  // Recorded before the setup is tested, so the request and its reason are kept even when there is
  // no game setup and nothing further happens.
  manager.last_request = who;
  manager.last_no_write = reason;
  CGameSetup* setup = CGameSetup::Get();
  if (setup == nullptr) return;
  if (reason.empty())
    LOG_INFO(kLog, "save requested by the %s: the saved game is written (\"code.saving\" shown)", who);
  else
    LOG_INFO(kLog, "save requested by the %s: no-write (%s)", who, reason.c_str());
  SaveIndicatorUpdate(false, !reason.empty(), *setup);
}

// --- CAutoSave -----------------------------------------------------------------------

void CAutoSave::OnEnabledChanged(bool enabled) {
  const int32_t difficulty = CSideRelations::Get().difficulty;
  // Easy is needed at difficulty 0 and Hard at 1, while other difficulties pass. With only Easy
  // set, for example, difficulty 1 returns here and no callback is scheduled.
  if ((!Easy() && difficulty == 0) || (!Hard() && difficulty == 1)) return;
  if (Cheat() && CScriptManager::Get().cheatFlag == 0) return;
  if (!enabled) return;
  const CTrigger trigger = UsesTrigger() ? BuildListTrigger() : CManualTrigger::GetAlwaysTrue();
  ScheduleCallback(kOnActivateCallbackCallback, trigger, ActivateDelay());
}

bool CAutoSave::OnActivateCallback() {
  if (CSideRelations::Get().difficulty == 2 && CClassTable::Get().SnapshotUsed()) {
    LOG_INFO(kLog, "autosave 0x%08X: a saved game of this level exists at difficulty 2; no autosave", NameHash());
    return false;
  }
  // The callback may have been waiting for a quiet moment, so the list is built and tested anew;
  // if it no longer holds, the autosave goes on waiting instead of saving.
  if (UsesTrigger() && !BuildListTrigger().IsTrue()) return true;
  const char* why = nullptr;
  if (!IsSafeSaveMoment(&why)) {
    LOG_DEBUG(kLog, "autosave 0x%08X waits: %s", NameHash(), why);
    return true;
  }
  Activate(true);
  return false;
}

void CAutoSave::Activate(bool on) {
  SetActivated(on);
  if (on) OnActivate();
  // Tested after the state is stored, so the behaviour counts as activated even when nothing is
  // saved.
  if (!ProfileMaySave()) {
    LOG_INFO(kLog, "autosave 0x%08X: no profile name; nothing is saved", NameHash());
    return;
  }
  RequestSave("autosave");
}
