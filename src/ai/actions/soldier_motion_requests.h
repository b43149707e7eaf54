#pragma once
// The requests of a soldier's clip, path and peek actions.
#include <cstdint>

#include "ai/actions/action_records.h"
#include "ai/actions/ai_action_request.h"

// One clip played by a soldier after it turned to a facing.
class CAISoldierAnimActionRequest : public CAIActionRequest {
 public:
  // Options: play at once without turning; blend the clip in; blend it out.
  static constexpr uint32_t kNoTurn = 0x1;
  static constexpr uint32_t kBlendIn = 0x2;
  static constexpr uint32_t kBlendOut = 0x4;
  using CAIActionRequest::CAIActionRequest;
  CAISoldierAnimActionRequest() = default;
  // The base request, then (passes 4 / 5) the weapon clip, the time scale,
  // the facing, the start and end poses, the action clip, the animation set
  // as its cinematic library entry id (0 none) and the options.
  bool Serialize(CBitStream& stream, int pass) override;

  uint32_t reserved = 0;
  int32_t weapon_clip = 0;
  float time_scale = 1.0f;
  Vector3 facing{0.0f, 0.0f, 0.0f};
  int32_t start_pose = -1;
  int32_t end_pose = -1;
  uint32_t action_clip = 0;
  // The second animation set (its name hash, 0 none) and the cinematic
  // library entry it came from (0 none).
  uint32_t anim_set = 0;
  uint32_t anim_set_entry = 0;
  uint32_t options = 0;
};

// A soldier's walk to a destination over the navigation world.
class CAISoldierPathActionRequest : public CAIActionRequest {
 public:
  static constexpr uint32_t kWaypoints = 0x1;
  static constexpr uint32_t kNoDirect = 0x2;
  static constexpr uint32_t kTeamObstacles = 0x4;
  static constexpr uint32_t kCrossRegionKinds = 0x8;
  static constexpr uint32_t kPreferFlagged = 0x10;
  static constexpr uint32_t kWaypointLegs = 0x20;
  static constexpr uint32_t kNoWayAhead = 0x40;
  static constexpr uint32_t kStraighten = 0x80;
  static constexpr uint32_t kHasParameter = 0x100;
  // Set by a team move in formation on each member's walk.
  static constexpr uint32_t kFormationMember = 0x200;
  static constexpr uint32_t kAllOptions = 0x3FF;
  // The most waypoints a saved request may hold.
  static constexpr uint32_t kMaxWaypoints = 1024;

  CAISoldierPathActionRequest() = default;
  // The flag arguments count by their lowest bit only.
  CAISoldierPathActionRequest(const CAIActor* owner, const Vector3& destination, const Vector3& facing,
                              int32_t locomotion, int32_t arrival_pose, uint32_t no_direct,
                              const CAIActionHandle* wait_for, const CList<Vector3>* waypoints,
                              uint32_t team_obstacles, uint32_t cross_kinds, uint32_t prefer_flagged,
                              uint32_t waypoint_legs, uint32_t no_way_ahead, uint32_t straighten,
                              const float* parameter, float start_delay);
  CAISoldierPathActionRequest(const CAISoldierPathActionRequest& other) : CAIActionRequest(other) {
    *this = other;
  }
  CAISoldierPathActionRequest& operator=(const CAISoldierPathActionRequest& other);
  // The base request; the waypoints (passes 4 / 5: a 16-bit count and three
  // words a point); then the wait-for handle, destination, facing,
  // locomotion mode, arrival pose, parameter, start delay and options; then
  // the target (its objects in passes 2 / 3, its values in passes 4 / 5),
  // which the walk reads after a load.
  bool Serialize(CBitStream& stream, int pass) override;

  Vector3 destination{0.0f, 0.0f, 0.0f};
  CList<Vector3> waypoints;
  Vector3 facing{0.0f, 0.0f, 0.0f};
  int32_t locomotion = 0;
  int32_t arrival_pose = 0;
  CAIActionHandle wait_for;
  float parameter = 0.0f;
  float start_delay = 0.0f;
  CAITarget target;
  uint32_t options = 0;
};

// A soldier's lean out past the end of the wall next to a point.
class CAISoldierPeekActionRequest : public CAIActionRequest {
 public:
  using CAIActionRequest::CAIActionRequest;
  CAISoldierPeekActionRequest() = default;
  CAISoldierPeekActionRequest(const CAIActor* owner, const Vector3& point) : CAIActionRequest(owner), point(point) {}
  // The base request, then (passes 4 / 5) the point.
  bool Serialize(CBitStream& stream, int pass) override;

  uint32_t reserved = 0;
  Vector3 point{0.0f, 0.0f, 0.0f};
};
