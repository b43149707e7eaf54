#pragma once
// Soldiers leave a box-shaped area (where fire from an unseen shooter came
// in): the soldier action walks one soldier to a free point just outside one
// of the box's sides, the team action gives every member of a fire team one
// soldier action and announces it. Only the box's horizontal extents count.
//
// The box is a 4x4 matrix (rows: its x, y and z axes, then its centre) with
// half extents; the request's `point` holds the half extents, `second_point`
// the side to prefer leaving by (`second_given` when there is one).
#include <cstdint>

#include "ai/actions/ai_action_class.h"
#include "ai/actions/soldier_action_requests.h"
#include "ai/actions/team_action_requests.h"

class CAISoldier;

class CAITeamClearAreaAction final
    : public TAIAction<CAITeamClearAreaAction, CAITeamClearAreaActionRequest, 97> {
 public:
  static constexpr const char* kClassName = "CAITeamClearAreaAction";
  // The voice-over event of the team clearing the area.
  static constexpr uint32_t kVOClearArea = 0x011DFE68u;
  CAIAction* AsClearArea() override { return this; }

  // Announces the order and queues one soldier clear-area action for each
  // member; succeeds whatever the members' queues answer.
  bool Setup();
  bool Start() override { return CAIAction::Start(); }
  // Ends once no member's action is left.
  bool Update(float dt) override;
};

class CAISoldierClearAreaAction final
    : public TAIAction<CAISoldierClearAreaAction, CAISoldierClearAreaActionRequest, 96> {
 public:
  static constexpr const char* kClassName = "CAISoldierClearAreaAction";
  CAIAction* AsClearArea() override { return this; }
  // How much the soldier's look counts toward the side he leaves by.
  static constexpr float kLookWeight = 1.5f;
  // The step of the search along a side.
  static constexpr float kSearchStep = 0.1f;
  // The most steps one side's search takes each way (a bound for a huge
  // box read from a save).
  static constexpr int kMaxSideSteps = 4096;

  // The stagger delay; a soldier already outside ends at once; else the exit
  // search and the walk out (refused when no exit point is found).
  bool Setup();
  bool Start() override { return CAIAction::Start(); }
  // Ends when the walk has; without a walk, once the delay has run out.
  bool Update(float dt) override;
  // Passes 4 / 5: the delay and the exit point.
  bool SerializeOwn(CBitStream& stream, int pass);

  float delay = 0.0f;
  Vector3 exit_point{0.0f, 0.0f, 0.0f};
  // The side the exit point lies on (0 to 3), -1 before a search found one;
  // for the log and the tests, not saved.
  int exit_side = -1;
};

// The box of a clear-area request, in the horizontal plane.
struct AIClearAreaBox {
  Vector3 x_axis{1.0f, 0.0f, 0.0f};
  Vector3 y_axis{0.0f, 1.0f, 0.0f};
  Vector3 z_axis{0.0f, 0.0f, 1.0f};
  Vector3 centre{0.0f, 0.0f, 0.0f};
  float half_x = 0.0f;
  float half_z = 0.0f;

  explicit AIClearAreaBox(const CAITeamClearAreaActionRequest& request);
  // Whether the point lies beyond the x or the z half extent (heights play
  // no part).
  bool IsOutside(const Vector3& point) const;
  // The order in which the sides are searched: 0, 1, 2, 3; with a direction,
  // the side facing it most first, then the one opposite, then the other
  // two.
  void SideOrder(const Vector3* direction, int (&order)[4]) const;
  // The candidates of a side (none when the side is shorter than the
  // spacing), from the soldier's own position along it outward in steps of
  // 0.1 either way, each handed to `accept` until it answers true; false
  // when none was.
  template <class Accept>
  bool SearchSide(int side, const Vector3& from, float spacing, float snap, Accept accept) const;
  // The candidate at `t` along side `side`: its first corner, moved half the
  // spacing plus t along it and the snap distance out.
  Vector3 Candidate(int side, float t, float spacing, float snap) const;
  // A point of the box frame (x, z) in the world.
  Vector3 ToWorld(float x, float z) const;
};

