/*
 * Applies one burst of fire in up to three stages: the listed targets inside the fire sector, then
 * the shooter's own squad mates, then the actor fired at directly. The damage factor is worked out
 * once from the shooter's weapon and the burst, and serves all three. Engagement notices go out in
 * the first stage alone, where a flag on the fire team limits the reaction to one per team.
 */
#include "rules/fire_reactions.h"

#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "ai/ai_squad.h"
#include "ai/ai_team.h"
#include "audio/audio_services.h"
#include "audio/voice_over_events.h"
#include "core/serial/serializable.h"
#include "net/net_session.h"
#include "rules/cover_evaluation.h"
#include "rules/rules_services.h"
#include "rules/side_relations.h"
#include "world/game_object.h"
#include "world/weapon.h"
#include "world/weapon_record.h"

namespace {

// Written afresh into the shooter's hold timer at each notice, so repeated notices do not add up.
constexpr float kNoticeSeconds = 0.5f;

// The cast relies on AsSoldier answering null for every actor that is not a CAISoldier.
CAISoldier* SoldierOf(CAIActor* actor) {
  return actor != nullptr ? static_cast<CAISoldier*>(actor->AsSoldier()) : nullptr;
}

// The fire team of a unit's actor: a buddy team answers its fire team.
CAITeam* FireTeamOf(const CAIActor* actor) {
  // A gap anywhere in the chain gives null, which the callers take as a unit without a fire team.
  CAIActor* team_actor = actor->GetTeamActor();
  CAITeam* team = team_actor != nullptr ? team_actor->AsTeam() : nullptr;
  return team != nullptr ? team->GetFireTeam() : nullptr;
}

// A vehicle's weapon runs while its burst timer is above 0.
bool VehicleWeaponRunning(const CAIActor* vehicle) {
  const CWeapon* weapon = vehicle != nullptr ? vehicle->GetCurrentWeapon() : nullptr;
  return weapon != nullptr && weapon->IsBurstRunning();
}

// Tests nothing itself: both callers have already checked the soldier's vulnerable flag, the
// running weapon timer and that the weapon may kill.
void Kill(CAISoldier* soldier, const CSideRelations& rules, CAIActor* shooter) {
  soldier->SetHealthState(rules.GetLethalWoundLevel(soldier), shooter->GetUnit(), 1, 0);
}

}  // namespace

void NotifyUnderFire(CAIActor* target, CAIActor* shooter, bool suppressive) {
  if (target == nullptr || shooter == nullptr) return;
  CAIActor* shooter_soldier = shooter->AsSoldier();
  if ((shooter_soldier == nullptr && shooter->AsVehicle() == nullptr) || target->AsSoldier() == nullptr)
    return;
  // True only for a soldier whose own record is not suppressed; a vehicle always passes false.
  const bool active = shooter_soldier != nullptr && shooter->GetLeaderRecord().state != kCommandSuppressed;
  target->GetLeaderRecord().RequestSuppression(active, suppressive);
  if (shooter_soldier != nullptr) {
    CAILeaderRecord& own = shooter->GetLeaderRecord();
    own.flags |= kRecordHeld;
    own.hold_timer = kNoticeSeconds;
  }
}

void ApplyFireReactions(const CList<CGameObject*>& targets, CAIActor* shooter, const CSideRelations& rules,
                        CAIActor* direct, float k, bool suppressive, const Vector3& sector_direction,
                        float sector_cosine) {
  if (shooter == nullptr) return;
  // A shooter without a weapon fires with the factor 1 and never kills
  // outright (its weapon timer never runs).
  const CWeapon* weapon = shooter->GetCurrentWeapon();
  const CWeaponRecord* record = weapon != nullptr ? weapon->record : nullptr;
  // Multiplied by the burst's k for the damage: a factor of 0.5 with k at 0.2 gives 0.1.
  const float w = record != nullptr ? record->shield_damage_factor : 1.0f;
  const bool no_lethal = record != nullptr && record->no_lethal != 0;
  CAISoldier* shooter_soldier = SoldierOf(shooter);
  CAIActor* shooter_vehicle = shooter->AsVehicle();
  // A shooter that is neither soldier nor vehicle ends up with false here, since the vehicle test
  // accepts null.
  const bool timer_runs = shooter_soldier != nullptr ? shooter_soldier->IsWeaponTimerRunning()
                                                     : VehicleWeaponRunning(shooter_vehicle);

  // The flags left by the previous burst go first, in a loop of their own. Clearing them in the
  // loop below would wipe the mark just set by a team mate earlier in the list, and the team would
  // react again.
  for (CGameObject* unit : targets) {
    CAIActor* actor = unit != nullptr ? unit->GetAIActor() : nullptr;
    if (actor == nullptr) continue;
    if (CAITeam* team = FireTeamOf(actor)) team->team_flags &= ~kTeamFireReacted;
  }
  for (CGameObject* unit : targets) {
    CAIActor* actor = unit != nullptr ? unit->GetAIActor() : nullptr;
    if (actor == nullptr) continue;
    CAITeam* team = FireTeamOf(actor);
    // One reaction per fire team and burst.
    if (team != nullptr && (team->team_flags & kTeamFireReacted) != 0) continue;
    // Tested before the team is marked, so a member outside the sector does not use up the
    // reaction of one inside it.
    if (!shooter->IsInFireSector(actor->GetSightOrigin(), sector_cosine, &sector_direction)) continue;
    NotifyUnderFire(actor, shooter, suppressive);
    // Marked before the soldier and notice tests: the first member in the sector spends the team's
    // reaction even when it goes no further itself. Units without a fire team are each handled.
    if (team != nullptr) team->team_flags |= kTeamFireReacted;
    CAISoldier* soldier = SoldierOf(actor);
    if (soldier == nullptr || !soldier->IsNoticedBy(shooter)) continue;
    VOEventPayload payload;
    payload.event = kVOUnderFire;
    payload.subject = shooter->GetUnit() != nullptr ? CSerializable::GetId(shooter->GetUnit()) : 0;
    PostVOMessage(CVOManager::Get().GetListenerId(), CAIManager::Get().GetListenerId(), payload);
    soldier->record.OnShotAt(w * k, shooter, true);
    if (!no_lethal && (soldier->soldier_flags & CAISoldier::kFlagLethalVulnerable) != 0 && timer_runs)
      Kill(soldier, rules, shooter);
  }

  // In the single-player game the shooter's squad mates in its line of fire
  // suffer the burst too.
  const CGameObject* shooter_unit = shooter->GetUnit();
  // A weapon that may not kill skips this stage whole, so the mates take no damage from it either,
  // whereas the targets above are only spared the outright kill.
  if (!CNetSession::IsNetworkedType(CNetSession::Get().GameType()) && shooter_soldier != nullptr &&
      shooter_unit != nullptr && shooter_unit->faction_hash == CFactionManager::Get().default_name &&
      suppressive && !no_lethal) {
    CAITeam* team = FireTeamOf(shooter_soldier);
    // A shooter without a fire team or squad has no squad mates.
    CAISquad* squad = team != nullptr ? team->GetSquad() : nullptr;
    if (squad != nullptr) {
      CList<CGameObject*> mates;
      squad->CollectSoldierUnits(mates);
      const AIFireSector& sector = shooter_soldier->fire_sector;
      for (CGameObject* unit : mates) {
        CAISoldier* mate = SoldierOf(unit != nullptr ? unit->GetAIActor() : nullptr);
        if (mate == nullptr || mate->IsDown() || mate == shooter_soldier) continue;
        const Vector3 sight = mate->GetSightOrigin();
        // Uses the sector stored on the soldier, not the one passed in, and also asks for a clear
        // line of fire, which the first stage does not.
        if (!shooter->IsInFireSector(sight, sector.cosine, &sector.direction) ||
            !shooter_soldier->HasLineOfFire(sight))
          continue;
        mate->record.OnShotAt(w * k, shooter, true);
        if ((mate->soldier_flags & CAISoldier::kFlagLethalVulnerable) != 0 &&
            shooter_soldier->IsWeaponTimerRunning())
          Kill(mate, rules, shooter);
      }
    }
  }

  // No sector test applies here. Full cover cuts the damage to 0, but the shot is still reported
  // to the record; only soldiers can be covered.
  if (direct != nullptr) {
    const bool covered = direct->AsSoldier() != nullptr &&
                         EvaluateUnitCover(rules, direct, shooter, nullptr, false, false) == kCoverFull;
    direct->record.OnShotAt(covered ? 0.0f : w * k, shooter, false);
  }
}
