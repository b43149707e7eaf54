/*
 * Changes what the player's HUD shows, through three script behaviours. The first follows a
 * condition built from its trigger list and switches a UI element off or on, using a pair of
 * callbacks that can hand over to each other for as long as the condition keeps changing. The
 * other two act once per activation: one writes new names into the fire team slots of a faction,
 * the other posts a localized text to the message ticker.
 */
#include "script/actions/hud_behaviours.h"

#include <cstdio>

#include "core/debug/log.h"
#include "core/locale/localized_text.h"
#include "hud/hud_message_list.h"
#include "rules/faction_manager.h"
#include "script/actions/disabled_ui_mask.h"
#include "script/behaviour_params.h"
#include "script/logical_expressions.h"
#include "script/script_callback.h"
#include "script/script_manager.h"
#include "script/script_records.h"

REGISTER_SCRIPT_DESCRIPTOR(CDisableUI, "[CDisableUIDescriptor]")
SCRIPT_MEMBER_CALLBACK(CDisableUI, OnDetectStateTrue);
SCRIPT_MEMBER_CALLBACK(CDisableUI, OnDetectStateFalse);
REGISTER_SCRIPT_DESCRIPTOR(CSetHUD, "[CSetHUDDescriptor]")
REGISTER_SCRIPT_DESCRIPTOR(CDisplayMPMessage, "[CDisplayMPMessageDescriptor]")

// --- CDisableUI ------------------------------------------------------------------------

CDisableUI::~CDisableUI() { condition_ = CTrigger(); }

void CDisableUI::ReadParam(const char* key, const char* value) {
  CBehavior::ReadParam(key, value);
  static const ParamKey<CDisableUI> kKeys[] = {
      {"UI", ParamKind::kHash, BEHAVIOUR_PARAM(CDisableUI, element_)},
      {"Update", ParamKind::kFlagOne, BEHAVIOUR_PARAM(CDisableUI, update_)},
      {"Disable", ParamKind::kFlagOne, BEHAVIOUR_PARAM(CDisableUI, disable_)},
      {"Tap", ParamKind::kFlagOne, BEHAVIOUR_PARAM(CDisableUI, tap_)},
      {"Hold", ParamKind::kFlagOne, BEHAVIOUR_PARAM(CDisableUI, hold_)},
  };
  ReadParamTable(*this, kKeys, key, value);
}

void CDisableUI::Activate(bool on) {
  // The condition is rebuilt from the trigger list on each call, on or off, and must be in place
  // before the watches below use it.
  ReplaceHeldTrigger(condition_, BuildListTrigger());
  SetActivated(on);
  if (!on) return;
  OnActivate();
  ScheduleCallback(kOnDetectStateTrueCallback, condition_, 0.0f);
  // With Update both states are watched from the start, so a condition that is false at activation
  // applies the opposite setting at once instead of waiting for its first change.
  if (update_ != 0) ScheduleCallback(kOnDetectStateFalseCallback, CTrigger(MakeNotExpression(condition_)), 0.0f);
}


// Tap and hold go along unchanged in both directions, so switching back addresses the same parts
// of the element as switching away.
void CDisableUI::Apply(bool disabled) {
  LOG_INFO(logcat::kScript, "disable-UI behaviour 0x%08X: element 0x%08X %s", NameHash(), element_,
           disabled ? "off" : "on");
  ApplyDisabledUIElement(element_, tap_ != 0, hold_ != 0, disabled);
}

// Applies the setting as given: with Disable set the element goes off here and comes back on in
// OnDetectStateFalse; with it clear the two are swapped.
bool CDisableUI::OnDetectStateTrue() {
  Apply(disable_ != 0);
  // Drops the opposite watch that may still be pending. It has to come before the new one is
  // scheduled, which would otherwise be cancelled too. Without Update nothing is scheduled again
  // and the first true state is final.
  CScriptManager::Get().CancelEntriesFor(this);
  if (update_ != 0) ScheduleCallback(kOnDetectStateFalseCallback, CTrigger(MakeNotExpression(condition_)), 0.0f);
  return false;
}

// Scheduled only with Update. It applies the reverse setting and arms the true watch again, so the
// two callbacks take turns and each fires on a change of the condition.
bool CDisableUI::OnDetectStateFalse() {
  Apply(disable_ == 0);
  CScriptManager::Get().CancelEntriesFor(this);
  ScheduleCallback(kOnDetectStateTrueCallback, condition_, 0.0f);
  return false;
}

std::string CDisableUI::DescribeState() const {
  char line[128];
  std::snprintf(line, sizeof line, "element 0x%08X %s%s%s%s", element_, disable_ ? "disable" : "enable",
                tap_ ? " tap" : "", hold_ ? " hold" : "", update_ ? ", updating" : "");
  return line;
}

// --- CSetHUD ---------------------------------------------------------------------------

void CSetHUD::ReadParam(const char* key, const char* value) {
  CBehavior::ReadParam(key, value);
  static const ParamKey<CSetHUD> kKeys[] = {
      {"Alpha", ParamKind::kHash, BEHAVIOUR_PARAM(CSetHUD, teams_[0])},
      {"Bravo", ParamKind::kHash, BEHAVIOUR_PARAM(CSetHUD, teams_[1])},
      {"Charlie", ParamKind::kHash, BEHAVIOUR_PARAM(CSetHUD, teams_[2])},
      {"Delta", ParamKind::kHash, BEHAVIOUR_PARAM(CSetHUD, teams_[3])},
      {"Faction", ParamKind::kHash, BEHAVIOUR_PARAM(CSetHUD, faction_)},
  };
  ReadParamTable(*this, kKeys, key, value);
}

bool CSetHUD::OnActivate() {
  CFaction* faction = CFactionManager::Get().FindFaction(faction_);
  if (faction == nullptr) {
    LOG_INFO(logcat::kScript, "set-HUD behaviour 0x%08X: no faction 0x%08X, nothing renamed", NameHash(), faction_);
    return false;
  }
  int renamed = 0;
  for (int i = 0; i < 4; ++i) {
    // A slot holding kNoChange keeps the faction's present name. If only Bravo has a new name and
    // the other three hold kNoChange, only fire_teams[1] is written and the log reports 1.
    if (teams_[i] == kNoChange) continue;
    faction->fire_teams[i] = teams_[i];
    ++renamed;
  }
  LOG_INFO(logcat::kScript, "set-HUD behaviour 0x%08X: %d fire team(s) of faction 0x%08X renamed", NameHash(), renamed,
           faction_);
  return false;
}

// --- CDisplayMPMessage -----------------------------------------------------------------

void CDisplayMPMessage::ReadParam(const char* key, const char* value) {
  CBehavior::ReadParam(key, value);
  static const ParamKey<CDisplayMPMessage> kKeys[] = {
      {"Key", ParamKind::kHash, BEHAVIOUR_PARAM(CDisplayMPMessage, key_)},
  };
  ReadParamTable(*this, kKeys, key, value);
}

bool CDisplayMPMessage::OnActivate() {
  // The parameter holds just the hash of the text, and the wording is looked up at activation.
  PostHUDTextMessage(MessageTicker(), GetLocalizedText(key_));
  LOG_INFO(logcat::kScript, "message behaviour 0x%08X: text 0x%08X posted", NameHash(), key_);
  return false;
}
