// The AI-action commands of the human script: clips, grenades, cover, moves
// and fire, each a request queued through its action's table and handed to
// the unit's actor on the action's own channel, and their forms by script id.
#include <cmath>

#include "ai/actions/action_geometry.h"
#include "ai/actions/ray_probe.h"
#include "ai/actions/soldier_actions.h"
#include "ai/ai_actor.h"
#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "ai/nav/nav_region.h"
#include "ai/nav/nav_world.h"
#include "characters/soldier.h"
#include "core/debug/log.h"
#include "core/math/vector3_arith.h"
#include "core/serial/serializable.h"
#include "core/text/crc_string.h"
#include "script/npc/human_script.h"
#include "script/npc/script_fire_requests.h"
#include "script/script_manager.h"
#include "script/waypoint_path.h"
#include "world/mounted_weapon.h"
#include "world/prop.h"
#include "world/world_services.h"

namespace {

// The move kind that fires on the way.
constexpr int32_t kMoveKindFiring = 12;
// The off-navigation tolerance of a mounted fire and the range of the region
// search at a waypoint.
constexpr float kReachTolerance = 0.25f;
constexpr float kRegionRange = 2.0f;

// Widens explicitly to double, the type a printf-style %.2f reads from the log's arguments.
double D(float v) { return static_cast<double>(v); }

// Adds a queued action to the actor on its own channel; the empty handle is
// handed on as it is (the actor drops it).
bool AddToActor(CAIActor* actor, CAIActionHandle handle, const char* command, const char* what) {
  // A full table is only logged and the function still answers true. A command that returns this
  // result therefore says that it had an actor and got as far as queueing, not that the action was
  // accepted.
  if (handle.IsNone()) LOG_WARN(logcat::kScript, "%s: no room in the action table for the %s", command, what);
  actor->AddAction(handle, kChannelKindCode, nullptr, false);
  return true;
}

// The value -1 is compared exactly and selects the direction from the data, so a real angle of -1
// degree has to be given as 359. The factor is pi / 180. Angle 0 gives (1, 0, 0) and 90 gives
// about (0, 0, 1). That is not the convention of GetLookDirection, where a heading of 0 looks
// along +z.
Vector3 FacingOfAngle(float angle_degrees, const Vector3& from_data) {
  if (angle_degrees == -1.0f) return from_data;
  const float radians = angle_degrees * 0.017453292f;
  return Vector3{std::cos(radians), 0.0f, std::sin(radians)};
}

// The region flag of a walk to the point: the navigation region there
// answers its test; no region leaves it clear.
bool RegionFlagAt(const Vector3& point) {
  const Vector4 at = vec3::Point(point);
  const CNavRegion* region = CNavWorld::FindRegionAtPoint(CNavWorld::Get(), &at, nullptr, kRegionRange);
  return region != nullptr && region->IsEnabled();
}

// The height difference is dropped before the direction is made, so a target above or below does
// not tilt the facing: from (0, 5, 0) to (3, 9, 4) the vector handed on is (3, 0, 4).
Vector3 TowardHorizontally(const Vector3& from, const Vector3& to) {
  return AIHorizontalUnit(Vector3{to.x - from.x, 0.0f, to.z - from.z});
}

}  // namespace

// Running actions are finished before the pose is read, so the request starts from the pose the
// character has after that. With finish_first set, a false answer because of a full table comes
// after the finish, when the earlier actions have already been told to end.
bool CHumanScript::PlayAnimation(const char* name, const Vector3* target, int32_t move_state, bool finish_first) {
  CAIActor* actor = GetActor();
  if (actor == nullptr) return false;
  if (finish_first) FinishActions();
  CAISoldierAnimActionRequest request(actor);
  // The clip is named by its hash in action_clip here, so the index field holds -1.
  // PlayAnimationIndex does the reverse and fills only weapon_clip.
  request.weapon_clip = -1;
  request.time_scale = 1.0f;
  const CHuman* character = Character();
  const int32_t current = character != nullptr ? character->Pose() : 0;
  request.start_pose = current;
  // With a current pose of 2, a move_state of -1 gives start 2 and end 2, while a move_state of 0
  // gives start 2 and end 0. A unit without a human character counts as pose 0.
  request.end_pose = move_state == -1 ? current : move_state;
  request.action_clip = CrcString(0, name);
  if (target != nullptr) {
    request.facing = TowardHorizontally(actor->GetPosition(), *target);
  } else {
    // Without a target the facing is left as the request's constructor set it, and this option
    // keeps the action from turning the unit to it.
    request.options |= CAISoldierAnimActionRequest::kNoTurn;
  }
  const CAIActionHandle handle = CAISoldierAnimAction::Queue(request);
  // The empty handle is caught here instead of going through AddToActor, because this command
  // reports a full table to its caller as false.
  if (handle.IsNone()) return false;
  LOG_DEBUG(logcat::kScript, "PlayAnimation queues clip %08X for unit script %d", request.action_clip, ScriptId());
  actor->AddAction(handle, kChannelKindCode, nullptr, false);
  return true;
}

bool CHumanScript::PlayAnimationIndex(int32_t index, const Vector3* target, bool finish_first) {
  CAIActor* actor = GetActor();
  if (actor == nullptr) return false;
  if (finish_first) FinishActions();
  CAISoldierAnimActionRequest request(actor);
  request.weapon_clip = index;
  request.time_scale = 1.0f;
  // Both poses are fixed at 0 here; unlike PlayAnimation, the character's current pose is not
  // consulted.
  request.start_pose = 0;
  request.end_pose = 0;
  if (target != nullptr) request.facing = TowardHorizontally(actor->GetPosition(), *target);
  const CAIActionHandle handle = CAISoldierAnimAction::Queue(request);
  if (handle.IsNone()) return false;
  LOG_DEBUG(logcat::kScript, "PlayAnimationIndex queues clip %d for unit script %d", index, ScriptId());
  actor->AddAction(handle, kChannelKindCode, nullptr, false);
  return true;
}

bool CHumanScript::ThrowGrenade(const Vector3& throw_vector, int32_t word_a, int32_t grenade_kind) {
  CAIActor* actor = GetActor();
  if (actor == nullptr) return false;
  // There is no finish_first choice for a throw: whatever the unit was doing is finished once an
  // actor is known to exist.
  FinishActions();
  CAISoldierGrenadeActionRequest request(actor, 1u, throw_vector, nullptr, nullptr, word_a, grenade_kind);
  LOG_DEBUG(logcat::kScript, "ThrowGrenade queues a throw (%.2f, %.2f, %.2f) of kind %d for unit script %d",
            D(throw_vector.x), D(throw_vector.y), D(throw_vector.z), grenade_kind, ScriptId());
  return AddToActor(actor, CAISoldierGrenadeAction::Queue(request), "ThrowGrenade", "throw");
}

// The vertical part equals the length of the horizontal part, which makes the angle 45 degrees.
// For a target 6 away along +x, s = sqrt(1.5 * 6) = 3 and the vector is (3, 3, 0). Only x and z of
// the target count, so a height difference does not change the throw.
Vector3 CHumanScript::GetGrenadeThrowVector(const Vector3& target) const {
  const Vector3 p = GetPosition();
  const float dx = target.x - p.x;
  const float dz = target.z - p.z;
  const float d = std::sqrt(dx * dx + dz * dz);
  // A target straight above, below or at the thrower has d = 0. The zero direction avoids dividing
  // by it, and since s is then 0 too, the whole throw vector is zero.
  const Vector3 n = d > 0.0f ? Vector3{dx / d, 0.0f, dz / d} : Vector3{0.0f, 0.0f, 0.0f};
  const float s = std::sqrt(1.5f * d);
  return Vector3{s * n.x, s, s * n.z};
}

bool CHumanScript::ThrowGrenadeAt(const Vector3& target, int32_t grenade_kind) {
  // The vector is worked out from the position before ThrowGrenade finishes the running actions.
  // Without an actor it is computed from the far point of GetPosition, but ThrowGrenade then
  // returns false before using it.
  return ThrowGrenade(GetGrenadeThrowVector(target), 0, grenade_kind);
}

bool CHumanScript::TakeCover(bool flag) {
  CAIActor* actor = GetActor();
  if (actor == nullptr) return false;
  FinishActions();
  // No point is given, and the argument after it is 1, where UseCover passes its point and 0. The
  // flag also travels in a different place: fourth argument here, seventh in UseCover. The two
  // calls cannot be merged by swapping the point alone.
  CAISoldierUseCoverActionRequest request(actor, nullptr, 1, flag ? 1u : 0u, 0, 1, 0, 0, 0, -1);
  LOG_DEBUG(logcat::kScript, "TakeCover queues a use of cover for unit script %d", ScriptId());
  return AddToActor(actor, CAISoldierUseCoverAction::Queue(request), "TakeCover", "use of cover");
}

bool CHumanScript::UseCover(const Vector3* point, bool flag) {
  CAIActor* actor = GetActor();
  // A missing point is refused before FinishActions, so a failed call leaves the unit's running
  // actions alone.
  if (actor == nullptr || point == nullptr) return false;
  FinishActions();
  CAISoldierUseCoverActionRequest request(actor, point, 0, 0, 0, 1, flag ? 1u : 0u, 0, 0, -1);
  LOG_DEBUG(logcat::kScript, "UseCover queues a use of cover at (%.2f, %.2f, %.2f) for unit script %d", D(point->x),
            D(point->y), D(point->z), ScriptId());
  return AddToActor(actor, CAISoldierUseCoverAction::Queue(request), "UseCover", "use of cover");
}

bool CHumanScript::MoveToFacing(const Vector3& point, const Vector3& facing, int32_t word_a, int32_t word_b) {
  CAIActor* actor = GetActor();
  if (actor == nullptr) return false;
  FinishActions();
  // The move action takes a list of points; this command gives it a list holding just the
  // destination.
  AIPointList points;
  points.PushBack(AIPoint{point.x, point.y, point.z});
  CAISoldierMoveActionRequest request(actor, facing, points, word_a, word_b, nullptr, 0);
  LOG_DEBUG(logcat::kScript, "MoveToFacing queues a move to (%.2f, %.2f, %.2f) for unit script %d", D(point.x),
            D(point.y), D(point.z), ScriptId());
  return AddToActor(actor, CAISoldierMoveAction::Queue(request), "MoveToFacing", "move");
}

// Uses the angle convention of FacingOfAngle, 0 along +x and 90 along +z, but without its special
// value: -1 here is an ordinary angle of minus one degree.
bool CHumanScript::MoveToFacingAngle(const Vector3& point, float angle_degrees, int32_t word_a, int32_t word_b) {
  const float radians = angle_degrees * 0.017453292f;
  return MoveToFacing(point, Vector3{std::cos(radians), 0.0f, std::sin(radians)}, word_a, word_b);
}

bool CHumanScript::MoveToFacingTravel(const Vector3& point, int32_t word_a, int32_t word_b) {
  // The facing is the direction from the present position to the destination, taken before the
  // running actions are finished. Without an actor it comes from the far point and goes unused, as
  // MoveToFacing then answers false.
  return MoveToFacing(point, TowardHorizontally(GetPosition(), point), word_a, word_b);
}

// Called after the walk has been added. It must not call FinishActions as the other fire commands
// do, since that would end the walk it is meant to accompany.
void CHumanScript::QueueMoveFire(const Vector3& facing, const char* command) {
  CAIActor* actor = GetActor();
  if (actor == nullptr) return;
  CAISoldierFireActionRequest request =
      MakeScriptFireRequest(actor, kScriptFireAtPoint, actor->GetPosition(), facing);
  // The last argument above is a direction, where FireAtPoint passes a world point; this option
  // goes with it. It is added with |= so that the options set by MakeScriptFireRequest stay.
  request.options |= kScriptFireAlongFacing;
  request.fire_mode = 1;
  QueueScriptFireRequest(actor, request, command);
}

bool CHumanScript::MoveToWaypoint(const CWaypoint* waypoint, float angle_degrees, int32_t move_kind,
                                  int32_t word_b) {
  CAIActor* actor = GetActor();
  // Both checks come before FinishActions, so a null waypoint does not interrupt the unit.
  if (actor == nullptr || waypoint == nullptr) return false;
  FinishActions();
  Vector3 facing = FacingOfAngle(angle_degrees, waypoint->direction);
  // A waypoint's own direction may have a height part, which is removed here. A facing made from
  // an angle already has y = 0.
  if (angle_degrees == -1.0f) facing.y = 0.0f;
  // The region flag is looked up at the destination, not at the unit. MoveToPoint and
  // MoveAlongWaypoints pass 0 in that place.
  CAISoldierPathActionRequest request(actor, waypoint->position, facing, move_kind, word_b, 0, nullptr, nullptr, 0,
                                      0, RegionFlagAt(waypoint->position) ? 1u : 0u, 0, 0, 0, nullptr, 0.0f);
  LOG_DEBUG(logcat::kScript, "MoveToWaypoint queues a walk to (%.2f, %.2f, %.2f), move kind %d, for unit script %d",
            D(waypoint->position.x), D(waypoint->position.y), D(waypoint->position.z), move_kind, ScriptId());
  AddToActor(actor, CAISoldierPathAction::Queue(request), "MoveToWaypoint", "walk");
  // The fire is added after the walk and does not depend on whether the walk found room in its
  // table.
  if (move_kind == kMoveKindFiring) QueueMoveFire(facing, "MoveToWaypoint");
  // False whether it queued or not: the walk's end tells the caller more.
  return false;
}

bool CHumanScript::MoveToNamedWaypoint(const char* name, float angle_degrees, int32_t move_kind, int32_t word_b) {
  // The name is looked up by its hash, so it must be spelled as it was when the record's hash was
  // made.
  const CNamedPoint* point = CScriptManager::Get().FindNamedRecord(CrcString(0, name));
  if (point == nullptr) return false;
  // The record's values are put into a local waypoint, which lives until MoveToWaypoint returns.
  // As that call answers false even after queueing, the result does not tell an unknown name from
  // a started walk.
  const CWaypoint waypoint{point->position, point->direction, point->name_hash};
  return MoveToWaypoint(&waypoint, angle_degrees, move_kind, word_b);
}

bool CHumanScript::MoveAlongWaypoints(const CWaypointPath* path, int32_t start, float angle_degrees,
                                      int32_t move_kind, int32_t word_b) {
  CAIActor* actor = GetActor();
  // For a path of 5 waypoints, start may be 0 to 4. An empty path fails for every start, which
  // also keeps back() below from being called on an empty list. A refused call leaves the running
  // actions as they are.
  if (actor == nullptr || path == nullptr || start < 0 || start >= path->WaypointCount()) return false;
  CList<Vector3> points;
  // Start 2 in a path of 5 collects waypoints 2, 3 and 4. The last one is both the end of this
  // list and the destination given to the request.
  for (int32_t i = start; i < path->WaypointCount(); ++i)
    points.PushBack(path->waypoints[static_cast<size_t>(i)].position);
  const CWaypoint& last = path->waypoints.back();
  Vector3 facing = FacingOfAngle(angle_degrees, last.direction);
  if (angle_degrees == -1.0f) facing.y = 0.0f;
  FinishActions();
  // The request receives the address of the local list, so it has to be queued while that list
  // still exists, before this function returns.
  CAISoldierPathActionRequest request(actor, last.position, facing, move_kind, word_b, 0, nullptr, &points, 0, 0, 0,
                                      1, 0, 0, nullptr, 0.0f);
  LOG_DEBUG(logcat::kScript,
            "MoveAlongWaypoints queues a walk along %d waypoints to (%.2f, %.2f, %.2f), move kind %d, for unit "
            "script %d",
            path->WaypointCount() - start, D(last.position.x), D(last.position.y), D(last.position.z), move_kind,
            ScriptId());
  AddToActor(actor, CAISoldierPathAction::Queue(request), "MoveAlongWaypoints", "walk");
  if (move_kind == kMoveKindFiring) QueueMoveFire(facing, "MoveAlongWaypoints");
  return true;
}

bool CHumanScript::MoveToPoint(const Vector3& point, const Vector3& facing_given, float angle_degrees,
                               int32_t move_kind, int32_t word_b) {
  CAIActor* actor = GetActor();
  if (actor == nullptr) return false;
  FinishActions();
  // An angle other than -1 replaces facing_given entirely. With -1 the caller's vector is used as
  // it stands, height part included, unlike the waypoint walks, which flatten theirs.
  const Vector3 facing = FacingOfAngle(angle_degrees, facing_given);
  CAISoldierPathActionRequest request(actor, point, facing, move_kind, word_b, 0, nullptr, nullptr, 0, 0, 0, 0, 0, 0,
                                      nullptr, 0.0f);
  LOG_DEBUG(logcat::kScript, "MoveToPoint queues a walk to (%.2f, %.2f, %.2f), move kind %d, for unit script %d",
            D(point.x), D(point.y), D(point.z), move_kind, ScriptId());
  // The answer is not used: true from this command means that there was an actor, even when the
  // walk found no room.
  AddToActor(actor, CAISoldierPathAction::Queue(request), "MoveToPoint", "walk");
  if (move_kind == kMoveKindFiring) QueueMoveFire(facing, "MoveToPoint");
  return true;
}

Vector3 CHumanScript::AimRayEnd(const Vector3& from, const Vector3& point) {
  Vector3 direction{point.x - from.x, point.y - from.y, point.z - from.z};
  const float length = std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
  // Normalising makes the ray depend only on the direction: points 5 and 50 away on the same line
  // give the same ray. When both points coincide the length is 0, the division is skipped and the
  // direction stays zero.
  if (length > 0.0f) direction = Vector3{direction.x / length, direction.y / length, direction.z / length};
  Vector3 end;
  CastRayAlongDirection(from, direction, kAimRayLength, end, nullptr, true, false);
  return end;
}

bool CHumanScript::FireAtPoint(const Vector3& point) {
  CAIActor* actor = GetActor();
  if (actor == nullptr) return false;
  FinishActions();
  CAISoldierFireActionRequest request = MakeScriptFireRequest(actor, kScriptFireAtPoint, actor->GetPosition(), point);
  // This assignment replaces the options MakeScriptFireRequest set, while the ray commands add to
  // them with |=. Anything to be kept has to be added after it.
  request.options = kScriptFireAtPointOptions;
  QueueScriptFireRequest(actor, request, "FireAtPoint");
  return true;
}

// Despite the name it takes a point, not a unit: the caller supplies the target's position at the
// time of the call.
bool CHumanScript::FireAtUnit(const Vector3* target, float value, bool flag, int32_t further, bool second_flag) {
  CAIActor* actor = GetActor();
  if (actor == nullptr || target == nullptr) return false;
  FinishActions();
  CAISoldierFireActionRequest request = MakeScriptFireRequest(actor, kScriptFireAtUnit, actor->GetPosition(), *target);
  request.options = kScriptFireAtPointOptions;
  const auto* soldier = static_cast<const CAISoldier*>(actor->AsSoldier());
  // Has to follow the assignment of the options above, which would wipe it out. An actor that is
  // not a soldier simply goes without the standing option.
  if (soldier != nullptr && soldier->IsCharacterInStateSetA()) request.options |= kScriptFireStanding;
  if (flag) request.options |= kScriptFireUnitFlag;
  request.parameter = value;
  // Written after the request is made: the word's marker bit stays clear.
  request.stance = second_flag ? 19 : 0;
  // The parameter named further is the number of shots, stored in the same field as the shots of
  // the ray commands.
  request.shots_left = further;
  request.single_shot = second_flag ? 1u : 0u;
  QueueScriptFireRequest(actor, request, "FireAtUnit");
  return true;
}

bool CHumanScript::FireAlongRay(const Vector3& point, float sector, int32_t shots, int32_t move_state,
                                float seconds, bool flag) {
  CAIActor* actor = GetActor();
  if (actor == nullptr) return false;
  FinishActions();
  // The request aims at the end of the ray, not at the given point, which sets only the direction.
  // The eye position is read after FinishActions.
  const Vector3 end = AimRayEnd(actor->GetEyePosition(), point);
  CAISoldierFireActionRequest request = MakeScriptFireRequest(actor, kScriptFireAtPoint, actor->GetPosition(), end);
  request.options |= kScriptFireStanding;
  // The flag drives three fields that belong together: this option, the stance word 19 and
  // single_shot. Without it the option is not added and the other two are 0.
  if (flag) request.options |= kScriptFireWordGiven;
  request.stance = flag ? 19 : 0;
  request.fire_mode = 2;
  request.sector_dot = sector;
  request.shots_left = shots;
  request.movement_state = move_state;
  request.fire_duration = seconds;
  request.single_shot = flag ? 1u : 0u;
  QueueScriptFireRequest(actor, request, "FireAlongRay");
  return true;
}

bool CHumanScript::FireAlongRayLow(const Vector3& point, bool standing, int32_t shots, const float* sector,
                                   bool flag) {
  CAIActor* actor = GetActor();
  if (actor == nullptr) return false;
  FinishActions();
  const Vector3 end = AimRayEnd(actor->GetEyePosition(), point);
  CAISoldierFireActionRequest request = MakeScriptFireRequest(actor, kScriptFireAtPoint, actor->GetPosition(), end);
  if (standing) request.options |= kScriptFireStanding;
  request.fire_mode = 0;
  // A cosine lies between -1 and 1, so -1.5 cannot be confused with a sector given by a caller.
  // The pointer is read only during this call.
  request.sector_dot = sector != nullptr ? *sector : -1.5f;
  // Move state and duration are not set here, unlike in FireAlongRay; they keep what
  // MakeScriptFireRequest gave them.
  request.shots_left = shots;
  request.single_shot = flag ? 1u : 0u;
  QueueScriptFireRequest(actor, request, "FireAlongRayLow");
  return true;
}

// A gun the soldier mans himself wins over the one of his vehicle or post. An actor that is no
// soldier, or a soldier without a body, ends in null, which FireAtPointMounted answers by aiming
// from the eye.
CMountedWeapon* CHumanScript::UsedMountedWeapon() const {
  CAIActor* actor = GetActor();
  auto* soldier = actor != nullptr ? static_cast<CAISoldier*>(actor->AsSoldier()) : nullptr;
  CSoldier* body = soldier != nullptr ? soldier->SoldierCharacter() : nullptr;
  if (body == nullptr) return nullptr;
  if (CMountedWeapon* gun = body->MannedGun()) return gun;
  const uint32_t post_name = body->VehicleNameHash();
  // A name hash of 0 means no vehicle or post, so the registry is not searched for it.
  const CProp* post = post_name != 0 ? CWorldRegistry::Get().FindObject(post_name) : nullptr;
  return post != nullptr ? post->GetMountedWeapon() : nullptr;
}

bool CHumanScript::FireAtPointMounted(const Vector3* target, bool mounted, float value, bool aim_at_point,
                                      int32_t word, int32_t shots, bool last_option) {
  CAIActor* actor = GetActor();
  if (actor == nullptr || target == nullptr) return false;
  FinishActions();
  // A unit off the navigation walks onto it first.
  const Vector3 position = actor->GetPosition();
  // The adjustment works on a copy, so that the original position remains for the comparison and
  // for the fire request below.
  Vector3 adjusted = position;
  AIAdjustPositionToRegion(adjusted, nullptr);
  if (!AIIsWithinReach(position, adjusted, kReachTolerance)) {
    const CHuman* character = Character();
    // The walk keeps the character's current pose and look direction. It is added before the fire,
    // but the fire's position and ray start are those from before the walk.
    CAISoldierPathActionRequest walk(actor, adjusted, GetLookDirection(), 1,
                                     character != nullptr ? character->Pose() : 0, 0, nullptr, nullptr, 0, 0, 0, 0,
                                     0, 0, nullptr, 0.0f);
    AddToActor(actor, CAISoldierPathAction::Queue(walk), "FireAtPointMounted", "walk onto the navigation");
  }
  // The muzzle of the gun in use; without one the eye, as for any fire.
  const CMountedWeapon* gun = mounted ? UsedMountedWeapon() : nullptr;
  const Vector3 from = gun != nullptr ? gun->GetMuzzlePosition() : actor->GetEyePosition();
  const Vector3 end = AimRayEnd(from, *target);
  CAISoldierFireActionRequest request = MakeScriptFireRequest(actor, kScriptFireMounted, position, end);
  request.options |= kScriptFireStanding;
  if (aim_at_point) request.options |= kScriptFireAimOption;
  // A word of 0 counts as not given: it is still stored in stance below, but without this option.
  if (word != 0) request.options |= kScriptFireWordGiven;
  if (last_option) request.options |= kScriptFireLastOption;
  request.parameter = value;
  request.stance = word;
  request.shots_left = shots;
  LOG_DEBUG(logcat::kScript, "FireAtPointMounted aims from (%.2f, %.2f, %.2f), %s", D(from.x), D(from.y), D(from.z),
            gun != nullptr ? "the mounted weapon's muzzle" : "the eye");
  QueueScriptFireRequest(actor, request, "FireAtPointMounted");
  return true;
}

// --- By script id. ---

bool CHumanScript::ThrowGrenadeAtById(int32_t id, const Vector3& target, int32_t grenade_kind) {
  CHumanScript* script = HumanOf(id);
  // The null test comes first, so an id without a human script gives false and the member call is
  // skipped. The other forms by id below work the same way.
  return script != nullptr && script->ThrowGrenadeAt(target, grenade_kind);
}

bool CHumanScript::PlayAnimationById(int32_t id, const char* name, const Vector3* target, int32_t move_state,
                                     bool finish_first) {
  CHumanScript* script = HumanOf(id);
  // False can mean no script for the id, no actor, or a full action table; the caller cannot tell
  // which.
  return script != nullptr && script->PlayAnimation(name, target, move_state, finish_first);
}

bool CHumanScript::PlayAnimationIndexById(int32_t id, int32_t index, const Vector3* target, bool finish_first) {
  CHumanScript* script = HumanOf(id);
  return script != nullptr && script->PlayAnimationIndex(index, target, finish_first);
}

bool CHumanScript::FireAlongRayById(int32_t id, const Vector3& point, float sector, int32_t shots,
                                    int32_t move_state, float seconds, bool flag) {
  CHumanScript* script = HumanOf(id);
  return script != nullptr && script->FireAlongRay(point, sector, shots, move_state, seconds, flag);
}

bool CHumanScript::FireAlongRayLowById(int32_t id, const Vector3& point, bool standing, int32_t shots,
                                       const float* sector, bool flag) {
  CHumanScript* script = HumanOf(id);
  // A null sector is passed through unchanged, and FireAlongRayLow puts its default in place.
  return script != nullptr && script->FireAlongRayLow(point, standing, shots, sector, flag);
}

bool CHumanScript::MoveAlongWaypointsById(int32_t id, const CWaypointPath* path, int32_t start,
                                          float angle_degrees, int32_t move_kind, int32_t word_b) {
  CHumanScript* script = HumanOf(id);
  return script != nullptr && script->MoveAlongWaypoints(path, start, angle_degrees, move_kind, word_b);
}

bool CHumanScript::MoveToWaypointById(int32_t id, const CWaypoint* waypoint, float angle_degrees,
                                      int32_t move_kind, int32_t word_b) {
  CHumanScript* script = HumanOf(id);
  // False in every case, since MoveToWaypoint itself answers false even after queueing the walk.
  // MoveAlongWaypointsById, by contrast, does answer true for an accepted path.
  return script != nullptr && script->MoveToWaypoint(waypoint, angle_degrees, move_kind, word_b);
}

bool CHumanScript::MoveToNamedWaypointById(int32_t id, const char* name, float angle_degrees, int32_t move_kind,
                                           int32_t word_b) {
  CHumanScript* script = HumanOf(id);
  return script != nullptr && script->MoveToNamedWaypoint(name, angle_degrees, move_kind, word_b);
}
