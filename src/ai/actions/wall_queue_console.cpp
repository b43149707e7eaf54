// AI.Queue for the wall-following classes: a soldier's wall hug, a
// soldier's shuffle to a place along a wall, and a team's reform along the
// wall nearest its leader. The wall in each case is the one nearest the
// soldier (or the leader) on the navigation.
#include <string>

#include "ai/actions/queue_console.h"
#include "ai/actions/segment_probe.h"
#include "ai/actions/soldier_ldm_action.h"
#include "ai/actions/soldier_wall_hug_action.h"
#include "ai/actions/team_reform_action.h"
#include "ai/actions/team_shuffle_action.h"
#include "ai/actions/wall_element_search.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "ai/formation.h"
#include "core/debug/console.h"
#include "core/math/vector3_arith.h"

namespace {

// The argument count includes the words before `first`: three floats from index 3 need a count of
// at least 6. On failure the values read so far stay in `out`, so callers must drop them.
bool WallConsoleFloats(CConsole& console, int first, int count, float* out) {
  if (console.GetArgCount() < first + count) return false;
  for (int i = 0; i < count; ++i)
    if (!console.GetArgFloat(first + i, out[i])) return false;
  return true;
}

// The wall's direction turned toward the point from `from`.
Vector3 AlongWallToward(const CNavCell* wall, const Vector3& from, const Vector3& to) {
  // A wall's direction may run either way. With direction (1, 0, 0) and a target 3 units back
  // along x, the dot product is -3 and the result is (-1, 0, 0); a target square to the wall keeps
  // the direction as it is.
  Vector3 direction = SegmentDirection(wall);
  if (vec3::Dot(direction, vec3::Sub(to, from)) < 0.0f) direction = vec3::Scale(direction, -1.0f);
  return direction;
}

}  // namespace

// True means that the class was recognised, not that an action was queued: bad arguments or a
// missing wall return true with `out` still none and `usage` filled in for the caller to print.
bool QueueWallActionNamed(CConsole& console, CAISoldier* soldier, uint32_t class_hash, std::string& usage,
                          CAIActor*& holder, CAIActionHandle& out) {
  out = CAIActionHandle::None();
  if (class_hash == CAISoldierWallHugAction::ClassHash()) {
    usage = "AI.Queue UNIT CAISoldierWallHugAction X Y Z [SIDE] (a unit beside a wall)";
    float v[4] = {};
    CNavCell* wall = AINearestWallElement(soldier->GetBodyPosition(), AIWallElementKind::kAnyWall);
    if (wall == nullptr || !WallConsoleFloats(console, 3, 3, v)) return true;
    const bool side_given = console.GetArgCount() > 6 && console.GetArgFloat(6, v[3]);
    const Vector3 destination{v[0], v[1], v[2]};
    // The side goes by address because 0 is itself a side; a null pointer says that none was
    // given.
    const uint8_t side = v[3] != 0.0f ? 1 : 0;
    const Vector3 facing = AlongWallToward(wall, soldier->GetBodyPosition(), destination);
    CAISoldierWallHugActionRequest request(soldier, destination, facing, nullptr, 0.0f, 1, 2, nullptr, nullptr, wall,
                                           false, true, side_given ? &side : nullptr, true);
    out = CAISoldierWallHugAction::Queue(request);
    return true;
  }
  if (class_hash == CAITeamShuffleAction::ClassHash()) {
    usage = "AI.Queue UNIT CAITeamShuffleAction X Y Z [DX DZ] (a place beside a wall)";
    float v[5] = {};
    if (!WallConsoleFloats(console, 3, 3, v)) return true;
    const Vector3 place{v[0], v[1], v[2]};
    CNavCell* wall = AINearestWallElement(soldier->GetBodyPosition(), AIWallElementKind::kAnyWall);
    // A soldier standing where no wall is found can still be sent to one, so the place itself is
    // tried next.
    if (wall == nullptr) wall = AINearestWallElement(place, AIWallElementKind::kAnyWall);
    if (wall == nullptr) return true;
    Vector3 direction = AlongWallToward(wall, soldier->GetBodyPosition(), place);
    // DX and DZ count only as a pair. With DX alone the count is 7 and the direction along the
    // wall is kept.
    if (console.GetArgCount() > 7) {
      if (!WallConsoleFloats(console, 6, 2, v + 3)) return true;
      // Flattened to the ground plane and brought to unit length, so only the ratio of DX to DZ
      // matters.
      direction = vec3::Unit(Vector3{v[3], 0.0f, v[4]});
    }
    const int32_t pose = soldier->ChooseArrivalPose(kFormationWallFile, wall, place);
    CAITeamShuffleActionRequest request(soldier, place, direction, pose, false, -1, 0, wall, wall, false, direction);
    out = CAITeamShuffleAction::Queue(request);
    return true;
  }
  if (class_hash == CAITeamReformAction::ClassHash()) {
    usage = "AI.Queue UNIT CAITeamReformAction X Y Z [KIND] (a unit of a team whose leader stands by a wall)";
    // KIND starts as the wall file formation and stays so when the argument is left out.
    float v[4] = {0.0f, 0.0f, 0.0f, static_cast<float>(kFormationWallFile)};
    CAITeam* team = soldier->GetTeam();
    CAISoldier* leader = team != nullptr ? team->GetLeaderSoldier() : nullptr;
    if (leader == nullptr || !WallConsoleFloats(console, 3, 3, v)) return true;
    if (console.GetArgCount() > 6 && !console.GetArgFloat(6, v[3])) return true;
    CNavCell* wall = AINearestWallElement(leader->GetBodyPosition(), AIWallElementKind::kAnyWall);
    if (wall == nullptr) return true;
    // The action belongs to the team and not to the named soldier, so the caller is told of the
    // other holder. This is the only class here that changes `holder`.
    holder = team;
    const Vector3 point{v[0], v[1], v[2]};
    CAITeamReformActionRequest request(team);
    // The request carries both shapes: where the members stand now, and where the formation laid
    // at the point along the wall puts them.
    AICaptureTeamShape(team, request.current_shape);
    AILayFormation(team, point, AlongWallToward(wall, leader->GetBodyPosition(), point), static_cast<int32_t>(v[3]),
                   request.target_shape);
    request.facing_point = point;
    request.wall = wall;
    out = CAITeamReformAction::Queue(request);
    return true;
  }
  if (class_hash == CAISoldierLDMAction::ClassHash()) {
    usage = "AI.Queue UNIT CAISoldierLDMAction X Y Z [RANGE [ENGAGE]]";
    // Without RANGE the request carries -1, and without ENGAGE it does not engage. This class
    // needs no wall.
    float v[5] = {0.0f, 0.0f, 0.0f, -1.0f, 0.0f};
    if (!WallConsoleFloats(console, 3, 3, v)) return true;
    if (console.GetArgCount() > 6 && !console.GetArgFloat(6, v[3])) return true;
    if (console.GetArgCount() > 7 && !console.GetArgFloat(7, v[4])) return true;
    CAISoldierLDMActionRequest request(soldier);
    request.destination = Vector3{v[0], v[1], v[2]};
    request.range = v[3];
    request.engage = v[4] != 0.0f;
    out = CAISoldierLDMAction::Queue(request);
    return true;
  }
  // Only an unrecognised class gets here, with `usage` and `holder` untouched.
  return false;
}
