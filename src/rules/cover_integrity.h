#pragma once
// How whole a structure still is, for the cover it gives: a hundredth of
// (hit points x 100 - maximum + 1) / maximum in whole numbers, hit points
// below 0 (a structure that cannot be damaged) counting as the maximum; 0.0
// once destroyed.
class CGameObject;
class CNavRegion;

float CoverIntegrityFraction(const CGameObject& structure);
// The structure a navigation region belongs to, or null: for an obstacle,
// the placed object whose obstacle it is; for a region of the level's
// ground plan, the damageable prop placed under the region's own name.
CGameObject* RegionStructure(const CNavRegion* region);
