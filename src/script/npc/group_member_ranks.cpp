/*
 * Supplies the member soldiers that differ by rank in courage, in the parts of an order they heed
 * and in how they react. Each class is registered with its Create function and an index variable,
 * and its constructor sets the rank's starting values. Later calls go through the overrides:
 * GetGuts reads the tuning at every call, and GetOrder edits a copy of the order the base has
 * filled. The player's member stays in suspended control and re-arms its close-enemy callback
 * whenever it is reset.
 */
#include "script/npc/group_member_ranks.h"

#include "ai/ai_actor.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "ai/ai_tuning.h"
#include "core/debug/log.h"
#include "foundation/class_table.h"
#include "script/npc/entity_script.h"
#include "script/expression.h"
#include "script/npc/group_manager.h"
#include "script/script_manager.h"
#include "script/script_records.h"
#include "world/core.h"

// The registrations keep the class table's order (its indices are fixed).
REGISTER_SCRIPT_TYPE(CMemberElite, "Elite")
REGISTER_SCRIPT_TYPE(CMemberRegular, "Regular")
REGISTER_SCRIPT_TYPE(CMemberRookie, "Rookie")
REGISTER_SCRIPT_TYPE(CMemberFodder, "Fodder")
REGISTER_SCRIPT_TYPE(CMemberMP, "MP")
REGISTER_SCRIPT_TYPE(CMemberOfficer, "Officer")
REGISTER_SCRIPT_TYPE(CMemberPlayer, "Player")

namespace {

// The -1 is a constant initialiser, so it is in place before the registrar constructors run, which
// they do in the order written here. ClassIndex() reads the variable at each call.
int g_member_elite_index = -1;
const CClassRegistrar g_member_elite_registrar("CMemberElite", &CMemberElite::Create, g_member_elite_index);
int g_member_fodder_index = -1;
const CClassRegistrar g_member_fodder_registrar("CMemberFodder", &CMemberFodder::Create, g_member_fodder_index);
int g_member_mp_index = -1;
const CClassRegistrar g_member_mp_registrar("CMemberMP", &CMemberMP::Create, g_member_mp_index);
int g_member_officer_index = -1;
const CClassRegistrar g_member_officer_registrar("CMemberOfficer", &CMemberOfficer::Create, g_member_officer_index);
int g_member_player_index = -1;
const CClassRegistrar g_member_player_registrar("CMemberPlayer", &CMemberPlayer::Create, g_member_player_index);
int g_member_regular_index = -1;
const CClassRegistrar g_member_regular_registrar("CMemberRegular", &CMemberRegular::Create, g_member_regular_index);
int g_member_rookie_index = -1;
const CClassRegistrar g_member_rookie_registrar("CMemberRookie", &CMemberRookie::Create, g_member_rookie_index);

float Tuned(AITuningKey key) { return CAITuning::Get().Float(key); }

// The rank's courage, with the officer's bonus while a living officer leads
// the member's live group.
float GutsUnderOfficer(const CGroupMemberScript& member, AITuningKey guts, AITuningKey bonus) {
  // GetGroupAI() is null for a unit that is not in the world, so such a member gets the plain
  // value. With guts 0.5 and a bonus of 0.2 the answer is 0.7 under a living officer and 0.5
  // otherwise.
  const CGroupAI* group = member.GetGroupAI();
  const bool led = group != nullptr && group->HasLivingOfficer();
  return led ? Tuned(guts) + Tuned(bonus) : Tuned(guts);
}

}  // namespace

CSerializable* CMemberElite::Create() { return CreateLoadedUnitScript<CMemberElite>(); }
int CMemberElite::ClassIndex() { return g_member_elite_index; }
CMemberElite::CMemberElite() {
  SetKindValues(Tuned(kAITuningGrpEliteDeathDetect), Tuned(kAITuningGrpEliteGrenThrowRange),
                Tuned(kAITuningGrpEliteFlankedDelay), true, true);
}
float CMemberElite::GetGuts() const {
  return GutsUnderOfficer(*this, kAITuningGrpEliteGuts, kAITuningGrpEliteOffGutsMod);
}

CSerializable* CMemberRegular::Create() { return CreateLoadedUnitScript<CMemberRegular>(); }
int CMemberRegular::ClassIndex() { return g_member_regular_index; }
CMemberRegular::CMemberRegular() {
  SetKindValues(Tuned(kAITuningGrpRegularDeathDetect), Tuned(kAITuningGrpRegularGrenThrowRange),
                Tuned(kAITuningGrpRegularFlankedDelay), false, true);
}
float CMemberRegular::GetGuts() const {
  return GutsUnderOfficer(*this, kAITuningGrpRegularGuts, kAITuningGrpRegularOffGutsMod);
}

CSerializable* CMemberRookie::Create() { return CreateLoadedUnitScript<CMemberRookie>(); }
int CMemberRookie::ClassIndex() { return g_member_rookie_index; }
CMemberRookie::CMemberRookie() {
  SetKindValues(Tuned(kAITuningGrpRookieDeathDetect), Tuned(kAITuningGrpRookieGrenThrowRange),
                Tuned(kAITuningGrpRookieFlankedDelay), false, true);
}
float CMemberRookie::GetGuts() const {
  return GutsUnderOfficer(*this, kAITuningGrpRookieGuts, kAITuningGrpRookieOffGutsMod);
}

CSerializable* CMemberFodder::Create() { return CreateLoadedUnitScript<CMemberFodder>(); }
int CMemberFodder::ClassIndex() { return g_member_fodder_index; }
// The flanked delay comes from the rookie's key, so tuning the rookie changes fodder as well.
CMemberFodder::CMemberFodder() { SetKindValues(1.0f, 30.0f, Tuned(kAITuningGrpRookieFlankedDelay), false, false); }
// Takes the rookie's courage times 1.5 and asks no group, so an officer makes no difference: a
// rookie value of 0.4 gives 0.6.
float CMemberFodder::GetGuts() const { return Tuned(kAITuningGrpRookieGuts) * 1.5f; }
COrderParams& CMemberFodder::GetOrder(COrderParams& out) const {
  // The base call has to come first: it fills the caller's struct, and zeros written before it
  // would be lost.
  CMemberSoldier::GetOrder(out);
  out.selfPreservation = 0;
  out.flee = 0;
  out.advance = 0;
  out.idle = 0;
  return out;
}

CSerializable* CMemberMP::Create() { return CreateLoadedUnitScript<CMemberMP>(); }
int CMemberMP::ClassIndex() { return g_member_mp_index; }
CMemberMP::CMemberMP() { SetKindValues(1.0f, 30.0f, Tuned(kAITuningGrpMpFlankedDelay), false, false); }
float CMemberMP::GetGuts() const { return GutsUnderOfficer(*this, kAITuningGrpMpGuts, kAITuningGrpMpOffGutsMod); }
COrderParams& CMemberMP::GetOrder(COrderParams& out) const {
  CMemberSoldier::GetOrder(out);
  // Unlike fodder, this kind keeps selfPreservation and flee as the order gives them.
  out.advance = 0;
  out.idle = 0;
  return out;
}

CSerializable* CMemberOfficer::Create() { return CreateLoadedUnitScript<CMemberOfficer>(); }
int CMemberOfficer::ClassIndex() { return g_member_officer_index; }
// Sets no kind values here, so those left by the base constructor stand.
CMemberOfficer::CMemberOfficer() { SetOfficer(true); }
float CMemberOfficer::GetGuts() const { return Tuned(kAITuningGrpOfficerGuts); }

CSerializable* CMemberPlayer::Create() { return CreateLoadedUnitScript<CMemberPlayer>(); }
int CMemberPlayer::ClassIndex() { return g_member_player_index; }

bool CMemberPlayer::SetControlMode(int32_t mode) {
  (void)mode;
  // The qualified name matters: a plain SetControlMode call would come back into this override and
  // recurse without end.
  CMemberSoldier::SetControlMode(kControlSuspended);
  ResetSpawnFlags();
  return true;
}

bool CMemberPlayer::Reset() {
  ResetSpawnFlags();
  CMemberSoldier::SetControlMode(kControlSuspended);
  // Cancelling comes before arming; the other way round the fresh OnEnemyClose entry would be
  // cancelled with the rest.
  CScriptManager::Get().CancelEntriesFor(this);
  ArmEnemyClose();
  return false;
}

bool CMemberPlayer::OnSpawn() {
  // Calls the group member's version directly, past CMemberSoldier, and drops its result. The
  // control mode is set afterwards, so it overrides whatever that step left.
  CGroupMemberScript::OnSpawn();
  CMemberSoldier::SetControlMode(kControlSuspended);
  CScriptManager::Get().CancelEntriesFor(this);
  ArmEnemyClose();
  return false;
}

bool CMemberPlayer::HandleEnemyClose() {
  const CCore* enemy = EnemyCloseTrigger().Get() != nullptr ? EnemyCloseTrigger().Get()->GetUnit() : nullptr;
  const CAIActor* enemy_actor = enemy != nullptr ? enemy->GetAIActor() : nullptr;
  ResetSpawnFlags();
  auto* soldier = static_cast<CAISoldier*>(Soldier());
  const bool sent_to_cover = soldier != nullptr && (soldier->flag_b & 0x100u) != 0;
  // He keeps to what he or his team is doing: the player's orders.
  const CAITeam* team = soldier != nullptr ? soldier->GetTeam() : nullptr;
  // With the 0x100 bit set he may fire only if neither he nor his team has an action running. With
  // the bit clear he waits even when idle.
  const bool busy = soldier != nullptr && (soldier->HasActiveAction() || (team != nullptr && team->RunsTeamAction()));
  if (soldier != nullptr && (!sent_to_cover || busy)) {
    LOG_DEBUG(logcat::kScript, "member soldier %08X (player) reacts: enemy %08X close, keeps to his orders",
              NameHash(), enemy != nullptr ? enemy->entity_id : 0u);
    ArmIdle(0.5f);
    return false;
  }
  // With nobody named there is nothing to fire at: look again shortly.
  if (enemy_actor == nullptr) {
    ArmIdle(0.5f);
    return false;
  }
  // enemy cannot be null from here on, because enemy_actor was obtained through it.
  LOG_DEBUG(logcat::kScript, "member soldier %08X (player) reacts: enemy %08X close, fires", NameHash(),
            enemy->entity_id);
  // Pending entries and running actions are cleared first, so that neither step can undo the
  // FireAt or the idle timer that follow.
  CScriptManager::Get().CancelEntriesFor(this);
  StopActions();
  FireAt(enemy_actor->GetNavPosition());
  ArmIdleTimer(4.0f);
  return false;
}
