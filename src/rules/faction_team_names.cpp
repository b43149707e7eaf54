#include "rules/faction_team_names.h"

#include "core/text/crc_string.h"
#include "rules/rules_services.h"

namespace {

const FactionDefinition* CurrentFaction() {
  const CFactionManager& factions = CFactionManager::Get();
  if (const FactionDefinition* faction = factions.FindFaction(factions.first_word)) return faction;
  return factions.FindFaction(CrcStringConst("FirstFaction"));
}

uint32_t TeamWord(int word) {
  const FactionDefinition* faction = CurrentFaction();
  return faction != nullptr ? faction->words[word] : 0;
}

}  // namespace

uint32_t FactionGetTeamName1() { return TeamWord(kFactionTeamNameWord1); }
uint32_t FactionGetTeamName2() { return TeamWord(kFactionTeamNameWord2); }
