// The one operation that changes a soldier's health state, and what it tells
// the rest of the game, in a fixed order: the AI manager, the HUD, the kill
// cam, the score keeper, the kill feed, the factions' tickets, the team, the
// voice-over manager and the mission scripts. A delayed change to down or
// dead waits for the soldier's next update.
#include <cmath>

#include "ai/actions/team_casevac_action.h"
#include "ai/actor_handle.h"
#include "ai/ai_manager.h"
#include "ai/ai_messages.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "ai/ai_tuning.h"
#include "ai/soldier_voice_events.h"
#include "app/profile/campaign_list.h"
#include "audio/audio_services.h"
#include "audio/voice_over_events.h"
#include "characters/human.h"
#include "cinematics/cinematic_manager.h"
#include "core/debug/log.h"
#include "core/messages/message_dispatcher.h"
#include "hud/hud_controller.h"
#include "hud/unit_selection.h"
#include "rules/faction_manager.h"
#include "rules/rules_services.h"
#include "rules/side_relations.h"
#include "script/npc/default_script.h"
#include "script/npc/entity_script.h"
#include "script/npc/kill_feed.h"
#include "script/script_manager.h"
#include "script/script_messages.h"
#include "world/core.h"
#include "world/game_object.h"
#include "world/weapon.h"

namespace {

// A cause that leaves the stored cause as it is.
constexpr uint32_t kNoCause = 7;
constexpr float kPendingDelay = 0.00001f;
constexpr float kShieldOnLoss = 100.0f;

uint32_t IdOf(const CSerializable* object) { return object != nullptr ? CSerializable::GetId(object) : 0; }

uint32_t FactionOf(const CCore* core) { return core != nullptr ? core->GetFaction() : 0; }

void PostHealthVO(const CAISoldier& soldier, uint32_t event, uint32_t sender, uint32_t team_handle,
                  const CGameObject* attacker) {
  soldier.PostVOEvent(event, sender, team_handle, IdOf(CoreOfUnit(attacker)));
}

}  // namespace

int CAISoldier::OnHealthChangeMessage(CMessage& message) {
  const auto& change = static_cast<const AIHealthChangeMessage&>(message);
  auto* attacker =
      change.attacker != 0 ? dynamic_cast<CGameObject*>(CSerializable::FindById(change.attacker)) : nullptr;
  SetHealthState(change.state, attacker, true, change.cause);
  return 4;
}

void CAISoldier::StopHealthListener() {
  CMessageDispatcher::Get().UnregisterHandler(health_listener_, AIHealthChangeType().Id());
}

int32_t CAISoldier::CharacterHealthState() const {
  const auto* human = Character();
  return human != nullptr ? human->HealthState() : health_state;
}

void CAISoldier::ApplyCharacterHealthState(int32_t state) {
  health_state = state;
  dead = state == 4;
  down = state == 2 || state == 3;
  if (auto* human = Character()) human->SetHealthState(state);
}

bool CAISoldier::UsesWeaponThroughAttachedMount() const {
  if (linked_object == nullptr || linked_object->attachment == 0) return false;
  const CWeapon* weapon = GetCurrentWeapon();
  return weapon != nullptr && weapon->IsUsable();
}

void CAISoldier::SetHealthState(int32_t state, CGameObject* attacker, bool delayed, uint32_t cause) {
  if (state < 0 || state > 4) return;
  // 1. A pending change holds off every other delayed one.
  if (delayed && pending_health_timer > 0.0f) return;
  // 2.
  const int32_t old_state = CharacterHealthState();
  if (state == old_state) return;
  // 3. A character made invincible keeps its state.
  if (const auto* human = Character(); human != nullptr && human->IsInvincible()) {
    LOG_DEBUG("ai", "soldier %08X health %d refused: invincible", name_hash, state);
    return;
  }
  // 4. A gunner on a mount that is itself attached to another object keeps
  // its state unless the campaign is flagged.
  if (!CCampaignList::Get().IsCurrentCampaignFlagged() && UsesWeaponThroughAttachedMount()) return;
  // 5. A soldier of the player's faction, ready and in a team.
  const CFaction* player_faction = CFactionManager::Get().GetDefaultFaction();
  const bool player_team = player_faction != nullptr && core != nullptr &&
                           core->GetFaction() == player_faction->name && IsUnitReady() && GetTeam() != nullptr;
  // 6.
  if (cause != kNoCause && cause <= 15) health_cause = cause;
  // 7. Delayed falls wait for the next update.
  if (delayed && state >= 2) {
    pending_health_timer = kPendingDelay;
    pending_health_state = state;
    pending_attacker_id = IdOf(attacker);
    LOG_DEBUG("ai", "soldier %08X health %d pending", name_hash, state);
    return;
  }
  if (!delayed) pending_health_timer = 0.0f;
  // 8.
  if (state == 0) pending_attacker_id = 0;
  // 9.
  CAITeam* team = GetTeam();
  ApplyCharacterHealthState(state);
  LOG_DEBUG("ai", "soldier %08X health %d -> %d (cause %u)", name_hash, old_state, state, health_cause);
  const uint32_t side_index = side;
  // Every change goes to the mission's triggers (the AI unit event).
  {
    CAIUnitEventMessage changed;
    changed.unit = GetUnit();
    changed.side = side_index;
    CScriptManager::Get().BroadcastAIUnitEvent(changed);
  }
  // A worker, supplier or carrier of a running evacuation leaves his step.
  CAITeamCASEVACAction::NotifyHealthStateChanged(GetUnit());
  const uint32_t core_id = IdOf(core);
  // 10.
  if (state == 0) {
    if (old_state >= 2) {
      PostUnitStateMessage(unique_id, kUnitRecovered, core_id, side_index);
      LOG_DEBUG("ai", "soldier %08X health: unit recovered", name_hash);
    }
    flag_a &= ~kSoldierCarried;
    return;
  }
  if (state == 1) {
    if (IsIncapacitated()) HandlePlayerUnitLost(core, false);
    PostUnitStateMessage(unique_id, kUnitWounded, core_id, side_index);
    LOG_DEBUG("ai", "soldier %08X health: unit wounded", name_hash);
    return;
  }
  const CCore* attacker_core = CoreOfUnit(attacker);
  const CAIActor* attacker_actor = attacker != nullptr ? attacker->GetAIActor() : nullptr;
  const uint32_t victim_faction = FactionOf(core);
  const uint32_t attacker_faction = FactionOf(attacker_core);
  CScoreKeeper& score = CScoreKeeper::Get();
  CCinematicManager& cinematics = CCinematicManager::Get();
  const uint32_t sender = CAIManager::Get().GetListenerId();
  auto cancel_script = [&]() {
    // D1 / K1.
    if (core != nullptr && core->GetScript() != nullptr && core->control_kind != 1) {
      CScriptManager::Get().CancelEntriesFor(core->GetScript());
      LOG_DEBUG("ai", "soldier %08X health: script entries cancelled", name_hash);
    }
  };
  auto kill_feed = [&]() {
    // D7 / K7.
    if (attacker == nullptr || core == nullptr) return;
    const int32_t kind = KillKindOf(attacker_core, core, health_cause == 2);
    if (kind == kKillTankDestroyed) {
      MPKillFeedReportTankDestroyed(attacker_core, core);
    } else {
      MPKillFeedReport(attacker_core, core, kind);
    }
    if (attacker_core != nullptr && attacker_faction != victim_faction) {
      if (CFactionSlot* slot = CFactionManager::Get().FindSlotOfUnit(attacker_core)) slot->AddTickets(1);
    }
    LOG_DEBUG("ai", "soldier %08X health: kill feed", name_hash);
  };
  auto attacker_stat = [&](ScoreStat same, ScoreStat hostile, ScoreStat other) {
    if (attacker_actor == nullptr) return;
    const ScoreStat stat =
        attacker_faction == victim_faction ? same : attacker_actor->IsHostileTo(this) ? hostile : other;
    score.AddStat(stat, 1, attacker_faction);
    LOG_DEBUG("ai", "soldier %08X health: attacker statistic %d", name_hash, stat);
  };
  // A soldier of the player's faction down or dead counts against the
  // mission's casualty limits (after his own script's entries went, so the
  // aid countdown it starts stays).
  auto count_casualty = [&]() {
    const CEntityScript* script = core != nullptr ? core->GetScript() : nullptr;
    if (script == nullptr || player_faction == nullptr || core->GetFaction() != player_faction->name) return;
    CDefaultScript::Get()->NeedAid(script->ScriptId());
  };
  if (state == 2) {
    cancel_script();
    count_casualty();
    CHUDController::Get().HandleUnitDown(this);
    LOG_DEBUG("ai", "soldier %08X health: hud", name_hash);
    if (player_team && cinematics.KillCamAcceptsKills()) {
      cinematics.kill_cam.AddKill(core, attacker_core);
      LOG_DEBUG("ai", "soldier %08X health: kill cam", name_hash);
    }
    attacker_stat(kStatIncapacitatedFriendly, kStatIncapacitatedEnemy, kStatIncapacitatedCivilian);
    score.RecordIncapacitation(attacker_core, core, static_cast<int32_t>(health_cause));
    score.AddStat(kStatReceivedIncapacitation, 1, victim_faction);
    LOG_DEBUG("ai", "soldier %08X health: score", name_hash);
    kill_feed();
    PostHealthVO(*this, kVODown.hash, sender, team_handle, attacker);
    LOG_DEBUG("ai", "soldier %08X health: voice %08X", name_hash, kVODown.hash);
  } else if (state == 4) {
    cancel_script();
    count_casualty();
    if (cinematics.kill_cam.opfor != 0 && cinematics.KillCamAcceptsKills()) {
      cinematics.kill_cam.AddKill(core, attacker_core);
      LOG_DEBUG("ai", "soldier %08X health: kill cam", name_hash);
    }
    attacker_stat(kStatKilledFriendly, kStatKilledEnemy, kStatKilledCivilian);
    PostHealthVO(*this, kVODead.hash, sender, team_handle, attacker);
    LOG_DEBUG("ai", "soldier %08X health: voice %08X", name_hash, kVODead.hash);
    score.RecordKill(attacker_core, core, static_cast<int32_t>(health_cause));
    score.AddStat(kStatReceivedCasualty, 1, victim_faction);
    LOG_DEBUG("ai", "soldier %08X health: score", name_hash);
    kill_feed();
    ApplyCharacterHealthState(state);
  }
  // The common tail of states 2, 3 and 4.
  FinishActions(false, nullptr, false, 0, 1);
  // A fall hands control on only inside the soldier's own team: with none of
  // it left, the player picks another team himself on the team-death panel.
  HandlePlayerUnitLost(core, false);
  LOG_DEBUG("ai", "soldier %08X health: actions finished, player unit lost", name_hash);
  const uint32_t old_team_handle = team_handle;
  if (team != nullptr) {
    team->AddMembersStress(CAITuning::Get().Float(kAITuningVoStressTeamDeath));
    const Vector3 fallen = GetPosition();
    team->RemoveMember(this, true, false);
    team_handle = 0;
    former_team_handle = old_team_handle;
    threat_list.SetSharedTeam(0);
    CList<Vector3> positions;
    positions.PushBack(fallen);
    CAITeam::QueueCasualtyPosition(team, positions);
    positions.Clear();
    team->ForEachMemberSoldier([&](CAIActor* member) {
      if (member != this && !member->IsIncapacitated()) member->record.AddStrengthDelta(kShieldOnLoss, true);
    });
    LOG_DEBUG("ai", "soldier %08X health: team %08X told", name_hash, team->name_hash);
  }
  StopVoiceLine();
  PostUnitStateMessage(unique_id, kUnitLost, core_id, side_index);
  LOG_DEBUG("ai", "soldier %08X health: unit lost", name_hash);
  // The casualty report.
  if (attacker_core != core && health_cause != 1) {
    uint32_t event = 0;
    const auto* attacker_soldier =
        attacker_actor != nullptr ? static_cast<const CAISoldier*>(attacker_actor->AsSoldier()) : nullptr;
    if (attacker_core != nullptr && attacker_faction == victim_faction) {
      event = kVOFriendlyFire.hash;
    } else if (attacker_soldier != nullptr && !IsHostileTo(attacker_soldier)) {
      event = kVOFriendDown.hash;
    } else {
      event = CSideRelations::Get().GetRulesSet(side) == 0 ? kVOCasualtyRules0.hash : kVOCasualtyOther.hash;
    }
    PostHealthVO(*this, event, unique_id, old_team_handle, attacker);
    LOG_DEBUG("ai", "soldier %08X health: casualty report %08X", name_hash, event);
  }
  incapacitated_time = 0.0f;
}

void CAISoldier::BeginCarried() {
  flag_a |= kSoldierCarried;
  saved_health_state = CharacterHealthState();
  ApplyCharacterHealthState(3);
  CScoreKeeper::Get().AddStat(kStatSoldiersAided, 1, FactionOf(core));
}

void CAISoldier::ReleaseCarried() {
  if (!IsCarrying()) return;
  CAIActor* carried = linked_object->GetAIActor();
  linked_object = nullptr;
  static_cast<CAISoldier*>(carried->AsSoldier())->EndCarried();
}

void CAISoldier::EndCarried() {
  flag_a &= ~kSoldierCarried;
  ApplyCharacterHealthState(saved_health_state >= 0 && saved_health_state <= 4 ? saved_health_state : 2);
  CScoreKeeper::Get().AddStat(kStatSoldiersAided, -1, FactionOf(core));
}
