#pragma once
// The actor queries the threat lists ask of owners and targets, by kind:
// soldiers answer from their own state, vehicles from theirs, other actors
// with the base answers.
#include "core/math/math_types.h"

class CAIActor;

// The point the actor senses and fires from (a soldier's fire point without
// its offset; the eye position of others).
Vector3 ThreatFirePoint(const CAIActor& actor);
// A physics sight ray known to be clear, from `from` to `to`: what working
// out a soldier's shot origin found, kept for the sighting of the same
// threat evaluation (nothing moves the physics world in between) so that the
// same ray is not cast twice.
struct ThreatClearSight {
  Vector3 from{0.0f, 0.0f, 0.0f};
  Vector3 to{0.0f, 0.0f, 0.0f};
  bool known = false;
};

// The point on the actor that a viewer at `eye` aims at; `clear`, when
// given, keeps the ray from that point to the eye when it was found clear.
Vector3 ThreatShotOrigin(const CAIActor& actor, const Vector3& eye, ThreatClearSight* clear = nullptr);
// The actor's sensing range: a soldier's scanner range, 10000 for a vehicle,
// 0 for others.
float ThreatScannerValue(const CAIActor& actor);
// Whether the unit direction from the actor's sight origin to the point has
// a dot product of at least the cosine with its facing; a vehicle's view
// test (its turret's axis with `use_scan_direction`); other actors answer
// false.
bool ThreatInFieldOfView(const CAIActor& actor, const Vector3& point, float cosine,
                         bool use_scan_direction = false);
// The combat rules' short-range sighting test between two points.
bool ThreatCheckSight(const Vector3& a, const Vector3& b);
// The physics line of sight between two points (nothing blocks); true
// without a ray when it is the very ray `clear` holds (same bits).
bool ThreatPhysicsSight(const Vector3& a, const Vector3& b, const ThreatClearSight* clear = nullptr);
// The unit vector from a to b; (0, 0, 0) for coincident points.
Vector3 ThreatUnitDirection(const Vector3& a, const Vector3& b);
float ThreatDistance(const Vector3& a, const Vector3& b);
// The actor's fire team (a buddy team answers its own), or null.
class CAITeam* ThreatTeamOf(const CAIActor& actor);
// The handle of the actor's team for voice events (0 for none).
uint32_t ThreatTeamHandle(const CAIActor& actor);
// The actor is a soldier whose character is busy with an animation command
// of kind 4 to 7.
bool ThreatCharacterBusy(const CAIActor& actor);
// An enemy sensed the unit: its soldier character's detected flag, or its
// vehicle's, is set.
void MarkUnitDetected(const class CCore& unit);
