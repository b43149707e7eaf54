#include "script/actions/save_behaviours.h"

#include "ai/ai_actor.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "app/game_setup.h"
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
SCRIPT_MEMBER_CALLBACK(CActivateSave, OnRegister);
SCRIPT_MEMBER_CALLBACK(CActivateSave, OnUnregister);
SCRIPT_MEMBER_CALLBACK(CActivateSave, OnSavePoint);
SCRIPT_MEMBER_CALLBACK(CActivateSave, OnExitSavePoint);
SCRIPT_MEMBER_CALLBACK(CActivateSave, OnRequestedSave);
SCRIPT_MEMBER_CALLBACK(CActivateSave, OnLoadedSavePoint);

namespace {

constexpr const char* kLog = "script";
constexpr int32_t kStateIdle = 0;
constexpr int32_t kStatePrompted = 1;
constexpr int32_t kStateRequested = 3;
constexpr int kCharlie = 2;

bool MissionOver() { return CScriptManager::Get().endedFlag != 0; }

// The name of the local player's Charlie fire team: of the player's
// faction, or of "FirstFaction" when that one does not exist.
uint32_t CharlieTeamName() {
  const CFactionManager& factions = CFactionManager::Get();
  const CFaction* faction = factions.FindFaction(CPlayerManager::Get().current_faction);
  if (faction == nullptr) faction = factions.FindFaction(CrcStringConst("FirstFaction"));
  return faction != nullptr ? faction->fire_teams[kCharlie] : 0;
}

// A soldier unit among those the condition reports whose fire team is not
// the Charlie team.
bool ReportsASoldierOutsideCharlie(const CTrigger& condition, uint32_t charlie) {
  CExpression* expression = condition.Get();
  CList<CCore*>* units = expression != nullptr ? expression->GetUnitList() : nullptr;
  if (units == nullptr) return false;
  for (CCore* core : *units) {
    CAIActor* actor = core != nullptr ? core->GetAIActor() : nullptr;
    auto* soldier = actor != nullptr ? static_cast<CAISoldier*>(actor->AsSoldier()) : nullptr;
    if (soldier == nullptr) continue;
    CAITeam* team = soldier->GetTeam();
    CAITeam* fire_team = team != nullptr ? team->GetFireTeam() : nullptr;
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
  unregister_ = CScriptManager::Get().GetTrigger(unregister_trigger_);
  OnRegister();
}

bool CActivateSave::OnRegister() {
  CSavePointManager& manager = CSavePointManager::Get();
  const CProfileManager* profiles = CProfileManager::Get();
  const bool named = profiles != nullptr && profiles->CurrentProfileName().Text()[0] != 0;
  if (CSideRelations::Get().difficulty != 2 && named) {
    const CTrigger condition = CScriptManager::Get().GetTrigger(save_trigger_);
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
  if (CSavePointManager::SavePoint* point = CSavePointManager::Get().FindSavePoint(save_trigger_))
    point->active = 0;
  return false;
}

bool CActivateSave::OnSavePoint() {
  if (MissionOver()) return false;
  const uint32_t charlie = CharlieTeamName();
  CSavePointManager& manager = CSavePointManager::Get();
  for (CSavePointManager::SavePoint& point : manager.SavePoints()) {
    if (point.active == 0) continue;
    const CTrigger condition = CScriptManager::Get().GetTrigger(point.key);
    if (!condition.IsTrue() || !ReportsASoldierOutsideCharlie(condition, charlie)) continue;
    point.active = 0;
    manager.current_save_point = point.key;
    LOG_INFO(kLog, "save point 0x%08X reached: the game is saved", point.key);
    if (CGameSetup* setup = CGameSetup::Get()) SaveIndicatorUpdate(false, false, *setup);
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
