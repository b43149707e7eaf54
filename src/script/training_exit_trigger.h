#pragma once
// CTrainingExitTrigger: true when the player confirms the command cursor
// over a level exit: the cursor's point lies in one of its exit areas, the
// areas are active (the cursor shows its allowed exit marker), and the last
// interface-lock index the script manager was asked for is the confirm of
// the command cursor in the first input context (kTrainingExitLockIndex).
// The locks are only asked once a script has turned them on.
#include "script/player_interface_triggers.h"

inline constexpr uint32_t kTrainingExitLockIndex = 6;

PLAYER_INTERFACE_TRIGGER(CTrainingExitTrigger)
