#pragma once
// Which side of the soldier the precision view looks past. A soldier of a
// fire team's middle places (order word 2 or 3) at the end of a wall, looking
// out past it, aims round the wall's end: the view mirrors its sideways
// offset when that end is the wall's start, so that it does not look into
// the wall.
#include "core/math/math_types.h"

class CAISoldier;

// True when the precision view of `soldier`, looking along `forward`,
// mirrors its sideways offset.
bool PrecisionViewMirrorsSide(const CAISoldier& soldier, const Vector3& forward);
