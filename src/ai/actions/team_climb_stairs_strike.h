#pragma once
// The strike of a soldier breaching a stairwell, run on his breach clips'
// strike events: the soldiers in the cone of his weapon in the same room
// fall at once, and his weapon fires one shot at the last of them.
class CGameObject;

// The unit's AI soldier strikes; false when nobody was hit (or the unit has
// no AI soldier).
bool AIStrikeFromAnimationEvent(CGameObject* unit);
