// The player manager's roster as the game messages reach it: players that
// leave a network game, and which teams and units a player commands.
#include "core/debug/log.h"
#include "core/debug/stand_in.h"
#include "shell/shell_services.h"

void CPlayerManager::RemovePlayer(uint32_t player_id) {
  // Handing a player's units over and the left-game text come with the
  // roster's player records.
  NoteStandIn("CPlayerManager::RemovePlayer");
  removed_players.push_back(player_id);
  LOG_INFO("shell", "player %u left the game", player_id);
}

// The roster does not yet hold which slots and teams each player commands
// (that comes with the factions' player slots and the lobby); until then
// every player commands every team and unit.
bool CPlayerManager::PlayerCommandsTeam(uint32_t, uint32_t) const {
  NoteStandIn("CPlayerManager::PlayerCommandsTeam");
  return true;
}

bool CPlayerManager::PlayerCommandsUnit(uint32_t, const CGameObject*) const {
  NoteStandIn("CPlayerManager::PlayerCommandsUnit");
  return true;
}
