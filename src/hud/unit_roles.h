#pragma once
// Soldiers named by their role in the fire team and fire teams by their
// letter: role indices, the text keys of roles and teams (as CrcString
// hashes, 0 for none) and the member of a team that holds a role.
#include <cstdint>

class CAIActor;
class CAITeam;
class CCore;

inline constexpr int32_t kUnitRoles = 6;
// "None", "rifleman", "grenadier", "autorifleman", "team_leader",
// "squad_leader"; null outside 0 to 5.
const char* UnitRoleName(int32_t role);
// The soldier's role index: its fire-team slot (0 to 5); 0 for no soldier.
int32_t GetRoleIndex(const CAIActor* soldier);
// The hash of "code.role.<name>.short" / ".long" of a role index; 0 for an
// index outside 0 to 5.
uint32_t RoleShortTextKey(int32_t role);
uint32_t RoleLongTextKey(int32_t role);
uint32_t GetRoleShortTextKey(const CAIActor* soldier);
uint32_t GetRoleLongTextKey(const CAIActor* soldier);
// The soldier's fire-team index (0 Alpha to 3 Delta, 4 none); without a
// soldier, `index` is used.
uint32_t GetFireTeamLongTextKey(const CAIActor* soldier, int32_t index);
uint32_t GetFireTeamShortTextKey(const CAIActor* soldier, int32_t index);
// The short team name continued with ".BuddyTeam<buddy>" (the key of one
// half of a split fire team).
uint32_t GetBuddyTeamShortTextKey(const CAIActor* soldier, int32_t index, int32_t buddy);
// The first unit of the team (members, then its buddy teams') whose soldier
// holds the role; null when none or without a team.
CCore* FindTeamMemberByRole(CAITeam* team, int32_t role);
