#pragma once
// The wall element of the navigation nearest a point, as the wall-following
// actions pick it: over the cells of the region at the point (tolerance 2.0)
// in list order, the one whose segment comes horizontally nearest (the first
// of equal distances).
#include "core/math/math_types.h"

class CNavCell;

// Which cells count. kAnyWall: every cell without a neighbour; a cell with
// a neighbour only when its flag word is not 0 and has none of the bits
// 0x01, 0x04 and 0x10, and, when it is a passage, only while the region
// beyond is enabled. kFlaggedWalls: only cells whose flag word is not 0 and
// has none of those bits.
enum class AIWallElementKind { kAnyWall, kFlaggedWalls };

// Null when there is no navigation, no region or no such cell.
CNavCell* AINearestWallElement(const Vector3& at, AIWallElementKind kind);

class CAIActor;
class CAIAction;
struct CAIActionHandle;

// Adds `child` to the soldier in front of `parent` in the parent's own list
// (suspending the parent until it is over), as the parent's child; a parent
// in none of the soldier's lists adds it by the child's kind code. The
// wall-following actions nest three deep on one soldier (shuffle, wall hug,
// walk, and the walk's steps), more than the two lists of their kind hold
// side by side. The list taken.
int AIAddChildInFront(CAIActor* soldier, CAIAction* parent, CAIActionHandle child);
