/*
 * Builds the exit trigger's condition from two singletons, the command cursor and the script
 * manager, and hands it to the shared player-interface macro as one expression.
 */
#include "script/training_exit_trigger.h"

#include "input/order_cursors.h"
#include "script/script_manager.h"
#include "script/script_registries.h"
#include "ui/ui_manager.h"

REGISTER_EXPRESSION_FACTORY(CTrainingExitTrigger)

namespace {

bool ConfirmedOverAnExit() {
  const CCommandCursor& cursor = CCommandCursor::Get();
  return cursor.IsInAnyZone(cursor.position) && cursor.HasExitAreas() &&
         CScriptManager::Get().LastLockIndex() == kTrainingExitLockIndex;
}

}  // namespace

PLAYER_INTERFACE_TRIGGER_BODY(CTrainingExitTrigger, ConfirmedOverAnExit())
