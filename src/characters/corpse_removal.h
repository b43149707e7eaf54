#pragma once
// The retiring of a dead soldier: once his limp body has settled (half a
// second still, three seconds dead) or at the latest ten seconds after his
// death, a static copy of his body stays as a corpse and his core goes back
// to its spawn group with its respawn delay.
class CSoldier;

// Called by the soldier's frame step; does nothing for a soldier who is not
// dead, not yet due, or already retired.
void CheckCorpseRemoval(CSoldier& soldier);
