/*
 * Maps soldiers to roles and fire teams and builds the hashed text keys that name them. A role is
 * the soldier's team slot, used as an index into the name table; keys are formatted into a buffer
 * and hashed, with 0 where no name applies. The team keys take either a soldier or, when that is
 * null, a plain index.
 */
#include "hud/unit_roles.h"

#include <cstdio>

#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "core/containers/list.h"
#include "core/text/crc_string.h"
#include "world/game_object.h"

namespace {
// The order must follow the team slots, and the words are part of the text keys.
constexpr const char* kRoleNames[kUnitRoles] = {"None",         "rifleman",    "grenadier",
                                                "autorifleman", "team_leader", "squad_leader"};

uint32_t FormattedKey(const char* format, const char* word) {
  char key[96];
  std::snprintf(key, sizeof key, format, word);
  return CrcString(0, key);
}
uint32_t TeamKey(const char* format, int32_t number) {
  char key[96];
  std::snprintf(key, sizeof key, format, number);
  return CrcString(0, key);
}
// `index` counts only without a soldier; an actor that is no soldier or has no team gives 4.
int32_t FireTeamIndexOf(const CAIActor* soldier, int32_t index) {
  if (soldier == nullptr) return index;
  const CAISoldier* as_soldier = static_cast<const CAISoldier*>(soldier->AsSoldier());
  CAITeam* team = as_soldier != nullptr ? as_soldier->GetTeam() : nullptr;
  return team != nullptr ? team->GetFireTeamIndex() : 4;
}
}  // namespace

const char* UnitRoleName(int32_t role) { return role >= 0 && role < kUnitRoles ? kRoleNames[role] : nullptr; }

// Null or a non-soldier gives 0, which is the valid role "None" and still yields a key.
int32_t GetRoleIndex(const CAIActor* soldier) {
  const CAISoldier* as_soldier = soldier != nullptr ? static_cast<const CAISoldier*>(soldier->AsSoldier()) : nullptr;
  return as_soldier != nullptr ? as_soldier->GetTeamSlot() : 0;
}

uint32_t RoleShortTextKey(int32_t role) {
  const char* name = UnitRoleName(role);
  return name != nullptr ? FormattedKey("code.role.%s.short", name) : 0;
}
uint32_t RoleLongTextKey(int32_t role) {
  const char* name = UnitRoleName(role);
  return name != nullptr ? FormattedKey("code.role.%s.long", name) : 0;
}
uint32_t GetRoleShortTextKey(const CAIActor* soldier) { return RoleShortTextKey(GetRoleIndex(soldier)); }
uint32_t GetRoleLongTextKey(const CAIActor* soldier) { return RoleLongTextKey(GetRoleIndex(soldier)); }

uint32_t GetFireTeamLongTextKey(const CAIActor* soldier, int32_t index) {
  const int32_t team = FireTeamIndexOf(soldier, index);
  // The long form exists here only for indices 0 to 3: index 2 gives "Team_3", while 4 gives no
  // key.
  if (team < 0 || team >= 4) return 0;
  return TeamKey("faction.default.Team_%d.long", team + 1);
}
uint32_t GetFireTeamShortTextKey(const CAIActor* soldier, int32_t index) {
  int32_t team = FireTeamIndexOf(soldier, index);
  // Unlike the long form, anything out of range falls back to 4, so "Team_5" is used and a key
  // always results.
  if (team < 0 || team > 4) team = 4;
  return TeamKey("faction.default.Team_%d.short", team + 1);
}

// Answers the first match in collection order, or null if no soldier holds the role.
CCore* FindTeamMemberByRole(CAITeam* team, int32_t role) {
  if (team == nullptr) return nullptr;
  CList<CGameObject*> units;
  team->CollectSoldierUnits(units, false);
  CCore* found = nullptr;
  for (CGameObject* unit : units) {
    CAIActor* actor = unit != nullptr ? unit->GetAIActor() : nullptr;
    CAIActor* soldier = actor != nullptr ? actor->AsSoldier() : nullptr;
    if (soldier != nullptr && GetRoleIndex(soldier) == role) {
      found = soldier->core;
      break;
    }
  }
  units.Clear();
  return found;
}

uint32_t GetBuddyTeamShortTextKey(const CAIActor* soldier, int32_t index, int32_t buddy) {
  int32_t team = FireTeamIndexOf(soldier, index);
  if (team < 0 || team > 4) team = 4;
  char key[96];
  std::snprintf(key, sizeof key, "faction.default.Team_%d.short.BuddyTeam%d", team + 1, buddy);
  return CrcString(0, key);
}
