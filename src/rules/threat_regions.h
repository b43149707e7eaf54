#pragma once
// A cover segment seen as a threat to a line of fire: its wall cells (each an
// edge with a 16-bit flag word and a height value) are the places where a
// shot may have to pass, and a low wall cell in front of a soldier is the
// sill of an opening he can fire through.
#include "core/math/math_types.h"

class CCoverSegment;
class CNavCell;

// The threat's cell whose edge lies horizontally nearest to the point (the
// earlier cell on a tie); null for no threat or a threat without cells.
CNavCell* FindNearestThreatRegion(const CCoverSegment* threat, const Vector4* point);
// The line through the opening: the line from `from` to `to`, taken in the
// ground plane, crosses the edge of the threat's cell nearest to `from`.
// False for no threat, a threat without cells or a line along the edge.
bool TestThreatWindowLine(const CCoverSegment* threat, const Vector4* from, const Vector4* to);
