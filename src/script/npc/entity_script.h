#pragma once
// The script of a world entity (a scripted character or a vehicle): whether
// the player controls it, and the word of its scripted order.
#include <cstdint>

#include "script/script.h"

class CVehicleScript;

class CEntityScript : public CScript {
 public:
  ~CEntityScript() override = default;
  // Turns the player's control of the entity's script off (0) or on (1).
  virtual void SetPlayerControl(uint32_t on);
  virtual CVehicleScript* AsVehicleScript() { return nullptr; }

  uint32_t scripted_order = 0;
  uint32_t player_control = 0;
  uint32_t control_changes = 0;
};

// The game command of the script manager's game-mode object (code 6 ends the
// match).
void RunGameCommand(uint32_t code);
