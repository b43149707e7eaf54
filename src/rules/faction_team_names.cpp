/*
 * Looks up the default faction afresh on each call and returns one of its fire-team hashes, or 0
 * when there is no faction.
 */
#include "rules/faction_team_names.h"

#include "rules/faction_manager.h"

namespace {

uint32_t TeamWord(int team) {
  const CFaction* faction = CFactionManager::Get().GetDefaultFaction();
  return faction != nullptr && team < kFireTeams ? faction->fire_teams[team] : 0;
}

}  // namespace

uint32_t FactionGetTeamName1() { return TeamWord(0); }
uint32_t FactionGetTeamName2() { return TeamWord(1); }
uint32_t FactionGetTeamName3() { return TeamWord(2); }
uint32_t FactionGetTeamName4() { return TeamWord(3); }
