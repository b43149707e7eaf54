#pragma once
// The AI soldier's ground query that the character's locomotion asks: is
// the ground under the soldier a staircase?
class CAISoldier;
class CNavRegion;

// True when the region is a staircase: one of its portals leads back to a
// floor through a cell marked as a stair portal.
bool AIRegionIsStairs(const CNavRegion* region);
// True when the soldier's current region is a staircase; false for a null
// soldier or one outside the navigation.
bool AIGroundIsStairs(const CAISoldier* soldier);
