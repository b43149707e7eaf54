#pragma once
// A soldier goes to a destination in bounds from wall to wall: at its start
// it plans the route and picks along it the points where he can stand
// against a wall; then, bound after bound, he runs to the next point and
// peeks there (not at the destination). When the threat measured over the
// next bound passes the range he gives up, or with `engage` takes cover and
// fights until it has dropped, then bounds on from the same point.
#include <cstdint>

#include "ai/actions/ai_action_class.h"
#include "ai/actions/soldier_action_requests.h"

class CAISoldier;

class CAISoldierLDMAction final : public TAIAction<CAISoldierLDMAction, CAISoldierLDMActionRequest, 96> {
 public:
  static constexpr const char* kClassName = "CAISoldierLDMAction";
  // Phases.
  static constexpr uint32_t kNextBound = 0;
  static constexpr uint32_t kEngaging = 1;
  static constexpr uint32_t kBounding = 2;
  // Within this of a bound point the soldier is there.
  static constexpr float kBoundReach = 6.0f;
  // The walk of a bound: run, path value 2.
  static constexpr int32_t kBoundLocomotion = 1;
  static constexpr int32_t kBoundPathValue = 2;

  ~CAISoldierLDMAction() override;
  // Plans the route and the bound points; none finishes with 1.
  bool Start() override;
  bool Update(float dt) override;
  // Passes 2-5 the bound points and facings (as point lists), then in
  // passes 4 / 5 the child handle, the phase and the index (an unknown
  // phase is refused).
  bool SerializeOwn(CBitStream& stream, int pass);

  // The route's points where a soldier stands against a wall, with the
  // wall's direction at each, the destination last facing (1, 0, 0).
  void PickBoundPoints(const CList<Vector3>& route);

  uint32_t phase = kNextBound;
  AIPointList bound_points;
  AIPointList bound_facings;
  int32_t index = 0;
  CAIActionHandle child;

 protected:
  // Finishes the running child.
  void OnFinish(int interrupted) override;

 private:
  CAISoldier* Soldier() const;
  bool PlanRoute(CAISoldier* soldier, CList<Vector3>& route) const;
  bool ThreatPasses(CAISoldier* soldier, const Vector3& to);
  void QueueBound(CAISoldier* soldier);
  // The threat has passed the range before or on the current bound: give
  // up, or turn to engage it.
  void MeetThreat(uint32_t unit, const char* where);
};
