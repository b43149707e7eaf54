#pragma once
// The player-interface triggers training levels follow: what this console's
// player has open. None keeps fields of its own; each answers false in a
// multiplayer game, where the consoles' interfaces differ and a trigger
// they drove would make their scripts part ways.
//   CFireSectorCursorTrigger      the fire-target cursor is open
//   CM203CursorTrigger            the fire-target cursor is open in the
//                                 grenade-launcher mode
//   CGrenadeCursorTrigger         the grenade-aiming cursor is open
//   CMovementCursorActiveTrigger  the command cursor is active
//   CGPSTrigger                   the HUD shows the GPS map (state group 4)
//   CSoldierModeTrigger           the HUD is in a state of group 2
// Two more of the family live in files of their own, as they read more:
// CUnsafeGrenadeTrigger (unsafe_grenade_trigger.h) and
// CTrainingExitTrigger (training_exit_trigger.h).
#include <cstdint>

#include "script/expression.h"
#include "script/trigger.h"
#include "script/unit_trigger_refs.h"

// The fire-target cursor's grenade-launcher mode.
inline constexpr uint32_t kTargetCursorGrenadeLauncherMode = 8;

// The shape every one of them shares: Create, the load factory, no fields.
#define PLAYER_INTERFACE_TRIGGER(Class)              \
  class Class final : public CExpression {           \
   public:                                           \
    TRIGGER_CLASS_IDENTITY(Class)                    \
    static CTrigger Create();                        \
    bool Evaluate(float step_seconds) override;      \
    void Reset() override {}                         \
                                                     \
   private:                                          \
    Class() : CExpression(true) {}                   \
  };

PLAYER_INTERFACE_TRIGGER(CFireSectorCursorTrigger)
PLAYER_INTERFACE_TRIGGER(CM203CursorTrigger)
PLAYER_INTERFACE_TRIGGER(CGrenadeCursorTrigger)
PLAYER_INTERFACE_TRIGGER(CMovementCursorActiveTrigger)
PLAYER_INTERFACE_TRIGGER(CGPSTrigger)
PLAYER_INTERFACE_TRIGGER(CSoldierModeTrigger)

// Their Create, load factory and test; `test` is the class's condition, read
// only outside a multiplayer game (IsMultiplayerGame, ui/ui_manager.h).
#define PLAYER_INTERFACE_TRIGGER_BODY(Class, test)                               \
  CTrigger Class::Create() { return CTrigger(new Class()); }                     \
  CExpression* Class::CreateForLoad(CBitStream&) { return new Class(); }         \
  bool Class::Evaluate(float) { return !IsMultiplayerGame() && (test); }
