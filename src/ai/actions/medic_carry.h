#pragma once
// A medic's carry of a downed soldier, shared by the treat and the
// evacuation actions: the approach point behind the casualty, the lift (the
// pickup clips, a turn when the way out lies behind, the walk cycles that
// cover the route), and the carry itself, in which the medic walks
// backwards along the route dragging the casualty.
#include <cstdint>

#include "cinematics/shared_event.h"
#include "core/containers/list.h"
#include "core/math/math_types.h"
#include "core/text/crc_string.h"

class CAISoldier;
class CBitStream;

// The shared event whose animation sets hold the carry clips.
inline constexpr uint32_t kMedicCarryEvent = CrcStringConst("EVENT_MedicCarryAway");
// Distances and rates of the carry.
inline constexpr float kMedicApproachDistance = 1.1f;
inline constexpr float kMedicPlacementClearance = 0.8f;
inline constexpr float kMedicSettleTime = 0.5f;
inline constexpr float kMedicArrivalReach = 0.2f;
inline constexpr float kMedicTurnDot = 0.2f;
inline constexpr float kMedicWalkCycle = 0.7903474f;
inline constexpr float kMedicCarrySpacing = 0.25f;
inline constexpr float kMedicHeadingBlendRate = 0.25f;
inline constexpr float kMedicRepathDelay = 0.5f;
// The medic's voice events: lifting, lifted, carrying (every carry frame),
// home again.
inline constexpr uint32_t kVOMedicLift = 0x8CFE71A4u;
inline constexpr uint32_t kVOMedicLifted = 0xFD8D6A92u;
inline constexpr uint32_t kVOMedicCarrying = 0x34713123u;
inline constexpr uint32_t kVOMedicHome = 0x728B60AEu;
// The names of those events' rows in the voice-over table ("VOAI.csv"):
// ours, each ending in letters that make its hash the event's.
inline constexpr const char* kVOMedicEventNames[4] = {"medic_lift_aqlek78", "medic_lifted_dppnmrm",
                                                      "medic_carrying_aq8vye0", "medic_home_fig4pmv"};
static_assert(CrcStringConst("medic_lift_aqlek78") == kVOMedicLift);
static_assert(CrcStringConst("medic_lifted_dppnmrm") == kVOMedicLifted);
static_assert(CrcStringConst("medic_carrying_aq8vye0") == kVOMedicCarrying);
static_assert(CrcStringConst("medic_home_fig4pmv") == kVOMedicHome);

// How many walk cycles a carry of horizontal length `length` plays: one
// cycle a kMedicWalkCycle of it, counted by adding cycle lengths while the
// length is longer, and always at least one.
int32_t AIMedicCarryCycles(float length);

// The fire team the casualty belongs to, or belonged to when he went down;
// null when neither is left.
class CAITeam* AIMedicCasualtyFireTeam(const CAISoldier* casualty);
// A replacement for the casualty spawned at `spawn` and sent to a free spot
// near `point`, with the fire team's buddy teams merged meanwhile when they
// were split; the replacement's core, or null.
class CCore* AIMedicSpawnReplacement(CAISoldier* casualty, class CAITeam* fire_team, const Vector3& spawn,
                                     const Vector3& point);

// The medic posts one of its voice events (speaker: the medic's unit).
void AIMedicVoice(const CAISoldier* medic, uint32_t event);

// The carry's running state.
struct AIMedicCarry {
  Vector3 waypoint{0.0f, 0.0f, 0.0f};
  Vector3 direction{0.0f, 0.0f, 0.0f};
  CCinematicHandle carry_event;
  CList<Vector3> route;
  float timer = 0.0f;
  float lift_duration = 0.0f;

  AIMedicCarry() = default;
  AIMedicCarry(const AIMedicCarry&) = delete;
  AIMedicCarry& operator=(const AIMedicCarry&) = delete;
  // Empties the route and lets go of the event.
  ~AIMedicCarry();
  void Release();

  // The point behind the casualty's body (its translation less 1.1 times
  // its third axis) and the facing there; with `search`, a point the
  // casualty's soldier could not stand on is replaced by a free spot 1.1
  // from the casualty, facing him.
  void ComputeApproachPoint(CAISoldier* medic, CAISoldier* casualty, bool search);
  // Queues the medic's walk to the waypoint, facing the direction (a run
  // beyond 2.5), and takes the carry event when it is not held yet.
  void QueueApproach(CAISoldier* medic);
  // The carry event's clips are loaded.
  bool IsEventLoaded() const;
  // The route from the medic's position to the destination (its first point
  // left out); false when there is none (the route is left alone).
  static bool PlanRoute(CAISoldier* medic, const Vector3& destination, CList<Vector3>& route);
  // The lift: with `place_casualty` the casualty is first put in front of
  // the medic; then the pickup clips on both, a turn when the route starts
  // behind the medic, and the walk cycles for the route (the stairs pair on
  // the casualty for all but the last). Posts kVOMedicLift.
  void BeginLift(CAISoldier* medic, CAISoldier* casualty, CList<Vector3>& new_route, bool place_casualty);
  // After a new plan during the carry: both keep only their current clip and
  // the walk cycles are queued again for the new route.
  void Replan(CAISoldier* medic, CAISoldier* casualty, CList<Vector3>& new_route);
  // A carry frame before the route check: the voice event, the heading
  // blend and the switch to the next route point.
  void StepHeading(CAISoldier* medic, float dt);
  // The medic faces back along the blended heading and the casualty lies
  // kMedicCarrySpacing behind him.
  void PlaceBodies(CAISoldier* medic, CAISoldier* casualty) const;
  // The straight way from the medic to the waypoint is open.
  bool IsWaypointClear(CAISoldier* medic, CAISoldier* casualty) const;
  // Every carry clip has played: the medic's character is idle.
  static bool HasArrived(const CAISoldier* medic);

 private:
  // Takes the route (its first point becomes the waypoint); answers its
  // horizontal length from the medic's position.
  float TakeRoute(CAISoldier* medic, CList<Vector3>& new_route);
  void QueueWalkCycles(CAISoldier* medic, CAISoldier* casualty, float length, bool stairs_pair);
  uint32_t SetFor(const CAISoldier* soldier) const;
};
