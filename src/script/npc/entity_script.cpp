#include "script/npc/entity_script.h"

#include "core/debug/log.h"
#include "core/debug/stand_in.h"

void CEntityScript::SetPlayerControl(uint32_t on) {
  // What a script does when the player takes or gives up control comes with
  // the entity scripts; the script keeps the state meanwhile.
  NoteStandIn("CEntityScript::SetPlayerControl");
  player_control = on;
  ++control_changes;
}

void RunGameCommand(uint32_t code) {
  // The game-mode objects come with the match rules.
  NoteStandIn("RunGameCommand");
  LOG_INFO("script", "game command %u", code);
}
