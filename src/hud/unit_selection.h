#pragma once
// Which unit the player controls: selecting a fire team, a buddy team, a
// soldier of the fire team by D-pad direction or a fire team by its group,
// entering the player's new units, and handing control on when the
// controlled unit is lost. Every change goes through
// CHUDController::SetControlledUnit.
#include <cstdint>

#include "hud/selected_team.h"

class CAIActor;
class CAITeam;
class CCore;

// The soldier exists, is not out of action, has a team led by a soldier.
bool IsSoldierSelectable(const CAIActor* soldier);
// The team of the controlled unit's AI actor (a buddy team when the soldier
// is in one), or null.
CAITeam* GetControlledUnitTeam();
inline CAITeam* GetSelectedUnitTeam() { return GetSelectedTeam(); }
// Gives the player the team's leader; the already selected team without
// `force` changes nothing. Always true.
bool SelectTeam(CAITeam* team, bool force, bool controller_force);
// The other buddy team of the selected, split fire team.
bool SelectBuddyTeam();
// The member of the controlled fire team in that fire-team slot (4 up,
// 3 right, 1 down, 2 left) takes control with the select cue; none makes
// the team speak its refusal.
void SelectSoldierByDirection(int32_t role);
// The fire team commanding the group (Alpha to Delta of the local faction).
bool SelectFireTeamByGroup(uint32_t group_id);
void ActivateFireTeam(CAITeam* team);
// A unit of the player was lost: out of the roster and, when it was
// controlled, control passes to the best successor in its team (the
// highest selectable slot; on equal slots the later in the list), else to
// another of the player's units when asked, else to nobody.
void HandlePlayerUnitLost(CCore* unit, bool search_other_units);
// The player's fire team of the D-pad arm (0 up Alpha ... 3 left Delta) in
// the fire-team selection: played with the select or deny cue.
bool SelectFireTeamByArm(int32_t arm);
