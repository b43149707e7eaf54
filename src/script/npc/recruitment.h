#pragma once
// The posse of a player without the squad interface: the units that a
// recruitment behaviour of the mission script has taken into it.

class CGameObject;

class CRecruitment {
 public:
  // Whether a recruitment behaviour holds the unit in the player's posse.
  static bool IsUnitRecruited(const CGameObject* unit);
};
