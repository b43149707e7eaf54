#pragma once
// The corner test of one soldier's fire orders: whether the soldier must
// lean round a wall corner to hit what it aims at.
#include "core/math/math_types.h"

class CAISoldier;
class CNavCell;
struct CWeaponRecord;

struct AISoldierCorner {
  bool holds = false;
  // The corner wall found near the soldier and its end meant (kept even
  // when the test then answers no).
  CNavCell* cell = nullptr;
  bool at_end = false;
};

// Only a soldier of order word 3: from where it stands (a slot-3 soldier
// from its team's leader) the wall end of class 1 near it, within 5.0 of
// the first 10.0 of the aim line, facing against the aim
// (CORNERFIRE_THRESHDOT), with an open peek of 100.0 past the end.
bool AICornerFireTest(CAISoldier& soldier, const Vector3& start, const Vector3& direction, const Vector3& point,
                      AISoldierCorner& out);
// The record's weapon fires precision shots (its scoped class).
bool AIIsPrecisionWeapon(const CWeaponRecord& record);
