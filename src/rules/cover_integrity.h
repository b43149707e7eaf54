#pragma once
// How whole a structure still is, for the cover it gives: its hit points
// over the hit points it was placed with (1.0 for a structure that cannot
// be damaged, 0.0 once destroyed).
class CGameObject;
class CNavRegion;

float CoverIntegrityFraction(const CGameObject& structure);
// The structure a navigation region belongs to (the placed object whose
// obstacle it is), or null.
CGameObject* RegionStructure(const CNavRegion* region);
