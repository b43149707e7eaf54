/*
 * Defines the triggers that tell scripts which cursor or HUD mode the player has open. Each one
 * reads the live interface state when evaluated, so nothing has to be notified or saved.
 */
#include "script/player_interface_triggers.h"

#include "hud/hud_state_machine.h"
#include "input/order_cursors.h"
#include "script/script_registries.h"
#include "ui/ui_manager.h"

REGISTER_EXPRESSION_FACTORY(CFireSectorCursorTrigger)
REGISTER_EXPRESSION_FACTORY(CM203CursorTrigger)
REGISTER_EXPRESSION_FACTORY(CGrenadeCursorTrigger)
REGISTER_EXPRESSION_FACTORY(CMovementCursorActiveTrigger)
REGISTER_EXPRESSION_FACTORY(CGPSTrigger)
REGISTER_EXPRESSION_FACTORY(CSoldierModeTrigger)

namespace {

constexpr int32_t kGPSGroup = 4;
constexpr int32_t kSoldierModeGroup = 2;

// Without a current HUD state the answer is false for every group.
bool InHUDGroup(int32_t group) {
  const CHUDState* state = CHUDStateMachine::Get().Current();
  return state != nullptr && state->GetGroup() == group;
}

}  // namespace

// The macro puts the multiplayer check before the condition, so the cursors and the HUD are not
// read at all in a multiplayer game.
PLAYER_INTERFACE_TRIGGER_BODY(CFireSectorCursorTrigger, CTargetCursor::Get().active != 0)
PLAYER_INTERFACE_TRIGGER_BODY(CM203CursorTrigger,
                              CTargetCursor::Get().active != 0 && CTargetCursor::Get().mode == kTargetCursorGrenadeLauncherMode)
PLAYER_INTERFACE_TRIGGER_BODY(CGrenadeCursorTrigger, CGrenadeCursor::Get().active != 0)
PLAYER_INTERFACE_TRIGGER_BODY(CMovementCursorActiveTrigger, CCommandCursor::Get().mode == kCursorActive)
PLAYER_INTERFACE_TRIGGER_BODY(CGPSTrigger, InHUDGroup(kGPSGroup))
PLAYER_INTERFACE_TRIGGER_BODY(CSoldierModeTrigger, InHUDGroup(kSoldierModeGroup))
