/*
 * Decides which unit the player controls: each path picks a unit, hands it to the HUD controller
 * and, where needed, moves the HUD state machine to the matching inactive state. A team is taken
 * through its leader, so selecting it means controlling its leading soldier. A lost unit starts a
 * search that goes from its own team to the faction's other units and may end with nobody in
 * control and the team death panel raised. No selection is stored here; it is read back from the
 * controlled unit each time.
 */
#include "hud/unit_selection.h"

#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "ai/core_registry.h"
#include "core/containers/list.h"
#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "hud/fire_team_services.h"
#include "hud/gameplay_input_context.h"
#include "hud/hud_controller.h"
#include "hud/hud_sprite.h"
#include "hud/hud_state_machine.h"
#include "hud/hud_tint.h"
#include "hud/team_death_panel.h"
#include "hud/unit_roles.h"
#include "hud/unit_roster.h"
#include "rules/faction_manager.h"
#include "script/npc/group_manager.h"
#include "world/core.h"
#include "world/game_object.h"

namespace {
CAISoldier* SoldierOfActor(CAIActor* actor) {
  return actor != nullptr ? static_cast<CAISoldier*>(actor->AsSoldier()) : nullptr;
}

bool SelectionSquadInterface() {
  const CFaction* faction = GetLocalPlayerFaction();
  return faction != nullptr && faction->squad_interface != 0;
}
}  // namespace

bool IsSoldierSelectable(const CAIActor* soldier) {
  const CAISoldier* as_soldier = soldier != nullptr ? static_cast<const CAISoldier*>(soldier->AsSoldier()) : nullptr;
  if (as_soldier == nullptr || as_soldier->IsOutOfAction()) return false;
  CAITeam* team = as_soldier->GetTeam();
  return team != nullptr && team->GetLeaderSoldier() != nullptr;
}

CAITeam* GetControlledUnitTeam() {
  CCore* unit = CHUDController::Get().ControlledUnit();
  CAISoldier* soldier = AISoldierOf(unit);
  return soldier != nullptr ? soldier->GetTeam() : nullptr;
}

// The soldier's own team may be one half of a split fire team; the step up to the fire team makes
// either half count as the whole.
CAITeam* GetSelectedTeam() {
  CAITeam* team = GetControlledUnitTeam();
  return team != nullptr ? team->GetFireTeam() : nullptr;
}

bool SelectTeam(CAITeam* team, bool force, bool controller_force) {
  TraceCall("SelectTeam");
  if (team != nullptr && team == GetSelectedTeam() && !force) return true;
  CAISoldier* leader = team != nullptr ? team->GetLeaderSoldier() : nullptr;
  // A null team, or one without a leading soldier, leaves the player with no controlled unit.
  CHUDController::Get().SetControlledUnit(leader != nullptr ? leader->core : nullptr, 0, true, true, controller_force);
  const CHUDState* state = CHUDStateMachine::Get().Current();
  // The state machine is left alone only when the leader can act and the current state is already
  // in group 1; otherwise it goes to the team's inactive state.
  if (!(leader != nullptr && !leader->IsOutOfAction() && state != nullptr && state->GetGroup() == 1))
    CHUDStateMachine::Get().SetTeamInactive();
  if (CAITeam* selected = GetSelectedTeam()) LOG_INFO("hud", "selected team %08X", selected->GetNameHash());
  return true;
}

bool SelectBuddyTeam() {
  CAITeam* team = GetControlledUnitTeam();
  CAITeam* fire_team = team != nullptr ? team->GetFireTeam() : nullptr;
  // The cast below is valid only for a buddy team, so IsBuddyTeam has to be asked first. It also
  // turns away a soldier who stands directly in the fire team.
  if (fire_team == nullptr || (fire_team->team_flags & kTeamSplit) == 0 || !team->IsBuddyTeam()) return false;
  CAITeam* sibling = static_cast<CAIBuddyTeam*>(team)->second;
  CAISoldier* leader = sibling != nullptr ? sibling->GetLeaderSoldier() : nullptr;
  if (leader == nullptr || leader->core == nullptr) return false;
  CHUDController::Get().SetControlledUnit(leader->core, 0, true, true, false);
  return true;
}

void SelectSoldierByDirection(int32_t role) {
  TraceCall("SelectSoldierByDirection");
  CCore* member = GetControlledTeamMemberByRole(role);
  if (AISoldierOf(member) != nullptr) {
    CHUDController::Get().SetControlledUnit(member, 0, true, true, false);
    PlayHUDSoundCue(HUDCues().select);
    return;
  }
  SendTeamOrderMessage(kTeamRefusalEvent);
}

void ActivateFireTeam(CAITeam* team) {
  CUnitRoster::Get().mode = SelectionSquadInterface() ? 0 : 1;
  // Forced, so control is set again even if this team is already selected. The controlled unit is
  // read only afterwards, because the state to enter depends on the new unit's control kind and
  // replaces whatever SelectTeam chose.
  SelectTeam(team, true, false);
  CCore* unit = CHUDController::Get().ControlledUnit();
  if (unit != nullptr && unit->control_kind == kCoreControlVehicle) CHUDStateMachine::Get().SetVehicleInactive();
  else CHUDStateMachine::Get().SetTeamInactive();
  if (HUDElementsHidden()) SetHUDElementsHidden(false, false);
}

bool SelectFireTeamByGroup(uint32_t group_id) {
  TraceCall("SelectFireTeamByGroup");
  if (GetLocalPlayerFaction() == nullptr || group_id == 0) return false;
  const CGroupManager::Group* group = CGroupManager::Get().FindGroup(group_id);
  if (group == nullptr) return false;
  CAIActor* commanding = group->GetCommandingTeam();
  CAITeam* team = commanding != nullptr ? commanding->AsTeam() : nullptr;
  if (team != nullptr) {
    ActivateFireTeam(team);
    return true;
  }
  // Without a commanding team the first unit of the group decides: a vehicle still in action takes
  // control, while anything else ends the search and the call fails.
  for (const CCore* unit : group->units) {
    CAIActor* actor = unit != nullptr ? unit->GetAIActor() : nullptr;
    if (actor == nullptr || actor->AsVehicle() == nullptr || actor->IsOutOfAction()) break;
    CHUDController::Get().SetControlledUnit(const_cast<CCore*>(unit), 0, true, true, false);
    CHUDStateMachine::Get().SetVehicleInactive();
    return true;
  }
  return false;
}

bool SelectFireTeamByArm(int32_t arm) {
  const CFaction* faction = GetLocalPlayerFaction();
  // The range test stands before the lookup, so an arm outside 0 to 3 never indexes the team
  // array. It ends in the deny cue, as does an arm whose team is unnamed.
  const bool selected =
      faction != nullptr && arm >= 0 && arm < 4 && SelectFireTeamByGroup(faction->fire_teams[arm]);
  PlayHUDSoundCue(selected ? HUDCues().select : HUDCues().deny);
  return selected;
}

void HandlePlayerUnitLost(CCore* unit, bool search_other_units) {
  TraceCall("HandlePlayerUnitLost");
  if (unit == nullptr) return;
  CUnitRoster::Get().RemoveUnit(unit);
  CHUDController& hud = CHUDController::Get();
  if (unit != hud.ControlledUnit()) return;
  CAISoldier* lost = AISoldierOf(unit);
  CAITeam* team = lost != nullptr ? lost->GetTeam() : nullptr;
  if (team != nullptr) {
    CAITeam* fire_team = team->GetFireTeam();
    // The search widens from a buddy team to its whole fire team, except while the fire team's
    // flag 10 is set; then it stays in the soldier's own team.
    if (fire_team != nullptr && !fire_team->GetFlag10()) team = fire_team;
    CList<CGameObject*> units;
    team->CollectSoldierUnits(units, false);
    CCore* best = nullptr;
    int32_t best_slot = -1;
    for (CGameObject* object : units) {
      CAISoldier* soldier = AISoldierOfObject(object);
      if (soldier == nullptr || soldier->core == unit || soldier->GetTeamSlot() < 0 || !IsSoldierSelectable(soldier))
        continue;
      // Slots 1, 4, 2 leave 4 as the best. best_slot starts at -1, below every slot let through
      // above, so the first candidate is taken whatever its slot.
      if (soldier->GetTeamSlot() >= best_slot) {
        best_slot = soldier->GetTeamSlot();
        best = soldier->core;
      }
    }
    units.Clear();
    if (best != nullptr) {
      hud.SetControlledUnit(best, 0, true, true, false);
      CHUDStateMachine::Get().SetTeamInactive();
      return;
    }
  }
  if (search_other_units) {
    const uint32_t faction = GetLocalPlayerFactionHash();
    // Registry order decides here: the first able unit of the faction wins, vehicle or soldier. A
    // soldier is passed on through his team, so control goes to its leader, who may be someone
    // else.
    for (int32_t i = 0; i < CCoreRegistry::Count(); ++i) {
      CCore* other = CCoreRegistry::At(i);
      if (other == nullptr || other == unit || other->GetFaction() != faction) continue;
      CAIActor* actor = other->GetAIActor();
      if (actor == nullptr || actor->IsOutOfAction()) continue;
      if (other->control_kind == kCoreControlVehicle) {
        hud.SetControlledUnit(other, 0, true, true, false);
        CHUDStateMachine::Get().SetVehicleInactive();
        return;
      }
      CAISoldier* soldier = SoldierOfActor(actor);
      if (IsSoldierSelectable(soldier)) {
        SelectTeam(soldier->GetTeam(), true, false);
        CHUDStateMachine::Get().SetTeamInactive();
        return;
      }
    }
  }
  hud.SetControlledUnit(nullptr, 0, false, false, true);
  CHUDStateMachine::Get().SetTeamInactive();
  if (!search_other_units) GameplayPanel().flags |= GameplayContextPanel::kWaiting;
  CTeamDeathPanel::Get().SetState(CTeamDeathPanel::kSelect);
  LOG_INFO("hud", "no unit left to control");
}
