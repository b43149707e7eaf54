#pragma once
// The AI soldier's ground query that the character's locomotion asks: is
// the ground under the soldier a staircase?
class CAISoldier;

// True when the ground under the soldier is a staircase; false for a null
// soldier. The navigation data marks no staircases yet, so it answers false
// (said once in the verbose log).
bool AIGroundIsStairs(const CAISoldier* soldier);
