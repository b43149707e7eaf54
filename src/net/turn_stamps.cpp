/*
 * Feeds the game clock's total milliseconds into the header's turn arithmetic.
 */
#include "net/turn_stamps.h"

#include "core/time/clock.h"

uint32_t GetCurrentTurn() { return TurnOfTime(CClock::GetGameClock().GetTotal()); }

uint16_t TurnsSince(uint32_t stamp) { return TurnDistance(GetCurrentTurn(), stamp); }
