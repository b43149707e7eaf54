#pragma once
// The requests of the soldier, medic, civilian and vehicle action classes.
#include <cstdint>

#include "ai/actions/action_records.h"
#include "ai/actions/ai_action_request.h"
#include "ai/actions/soldier_motion_requests.h"
#include "ai/actions/take_cover_request.h"
#include "ai/actions/team_action_requests.h"

struct CAIThreatEntry;
class CNavCell;

// The request of a soldier's fire action. The team actions fill its first
// fields under their own names: `kind` is the fire mode (0 where the soldier
// stands, 1 round the end of the wall cell `corner_cell`, 2 over it),
// `aim_point` the point fired at, `stand_point` the position fired from,
// `corner_point` the cover point, `corner_side` which end of the cell the
// soldier leans out from, `option` the second-weapon choice, `fire_mode` the
// aim kind (2: a line-of-fire test decides even with a target),
// `parameter` a value carried and saved only, `formation_position`,
// `formation_facing` and `movement_state` the start state (option bit 27),
// `team_action` the linked action; `options` is the option word below.
class CAISoldierFireActionRequest : public CAIActionRequest {
 public:
  // Kinds: plain fire at a point, corner fire, fire from an exposed point.
  static constexpr int32_t kPlain = 0;
  static constexpr int32_t kCorner = 1;
  static constexpr int32_t kExposed = 2;
  // Option bits.
  static constexpr uint32_t kStanding = 1u << 0;
  static constexpr uint32_t kEdgeSide = 1u << 1;
  static constexpr uint32_t kEdgeSideGiven = 1u << 2;
  static constexpr uint32_t kHasCoverPoint = 1u << 3;
  static constexpr uint32_t kRequirePosition = 1u << 4;
  static constexpr uint32_t kAllowEdgeShift = 1u << 5;
  static constexpr uint32_t kFinishWhenEmpty = 1u << 7;
  static constexpr uint32_t kHasPeekPoint = 1u << 8;
  static constexpr uint32_t kTakeCoverFirst = 1u << 9;
  static constexpr uint32_t kGetLOSFirst = 1u << 10;
  static constexpr uint32_t kNoPositioning = 1u << 11;
  static constexpr uint32_t kQueueEndFire = 1u << 12;
  static constexpr uint32_t kFinishWhenNoTarget = 1u << 13;
  static constexpr uint32_t kAimAtPoint = 1u << 14;
  static constexpr uint32_t kKeepPose = 1u << 15;
  static constexpr uint32_t kUseSecondWeapon = 1u << 16;
  static constexpr uint32_t kHoldFire = 1u << 18;
  static constexpr uint32_t kMarkEngaged = 1u << 20;
  static constexpr uint32_t kFinishInPosition = 1u << 21;
  static constexpr uint32_t kAlerting = 1u << 22;
  static constexpr uint32_t kPlayerOrder = 1u << 23;
  static constexpr uint32_t kFinishAfterShot = 1u << 25;
  static constexpr uint32_t kHasStartState = 1u << 27;
  static constexpr uint32_t kFinishOnReload = 1u << 28;

  using CAIActionRequest::CAIActionRequest;
  CAISoldierFireActionRequest() = default;

  // The base; the target block; passes 4 / 5 the linked action; passes 2 /
  // 3 the target object; passes 4 / 5 the duration, the aim point, the stand
  // point, the wall cell's id (0 for none), the cover point, the sector
  // cosine, the aim kind, the peek point, the mode, the weapon choice, the
  // shots left, the single-shot value, the steadiness, the carried value,
  // the start state and the option word. A read is refused when it runs
  // short or a value is out of its range (a mode or flag beyond its bits, a
  // count below -1, a float that is not finite); the steadiness is held
  // within 0 and 1.
  bool Serialize(CBitStream& stream, int pass) override;

  int32_t kind = kPlain;
  Vector3 aim_point{0.0f, 0.0f, 0.0f};
  Vector3 stand_point{0.0f, 0.0f, 0.0f};
  // The corner: the wall cell, the corner point and the end of the cell
  // meant (given only for corner fire).
  CNavCell* corner_cell = nullptr;
  Vector3 corner_point{0.0f, 0.0f, 0.0f};
  bool corner_side_given = false;
  bool corner_side = false;
  bool slot2 = false;
  bool explicit_point = false;
  bool option = false;
  float parameter = 0.0f;
  uint32_t fire_mode = 0;
  uint32_t options = 0;
  bool HasOption(uint32_t option) const { return (options & option) != 0; }
  CGameObject* target_object = nullptr;
  bool formation_given = false;
  Vector3 formation_position{0.0f, 0.0f, 0.0f};
  Vector3 formation_facing{0.0f, 0.0f, 0.0f};
  int32_t movement_state = 0;
  CAIActionHandle team_action;
  CAITarget target;
  // What a buddy-team move hands on: the region of the goal, the goal's
  // second point and the member's view cone.
  class CNavRegion* region = nullptr;
  Vector3 second_point{0.0f, 0.0f, 0.0f};
  float fov_dot = 0.0f;
  int32_t stance = 0;
  // Seconds of fire after which the action ends (0 or less: no limit).
  float fire_duration = 0.0f;
  // The cosine of the fire sector round the aim; -1 every direction, -1.5
  // the rules' FIRING_SECTORDOT.
  float sector_dot = -1.5f;
  Vector3 peek_point{0.0f, 0.0f, 0.0f};
  // Shots still to fire (-1 no limit); 1 in `single_shot` fires single
  // shots (an AI request ends after the first).
  int32_t shots_left = -1;
  uint32_t single_shot = 0;
  // A player's shot: 0 to 1.
  float steadiness = 1.0f;
};

// The request of a soldier's self-preservation action: how it chooses its
// threat and when it ends, and where the soldier is expected to be.
class CAISoldierSelfPreservationActionRequest : public CAIActionRequest {
 public:
  // The threat is the one that exposes the soldier (not the primary target);
  // with kVoiceWhenFiring the firing call and the end when out of ammunition.
  static constexpr uint32_t kExposingThreat = 0x1;
  // Ends when there is no threat and at the end of a cover cycle.
  static constexpr uint32_t kFinishWhenClear = 0x2;
  // Looks for a line of sight and waits for a line of fire first.
  static constexpr uint32_t kLookFirst = 0x4;
  // A team fire's member keeps its place.
  static constexpr uint32_t kKeepPlace = 0x8;
  static constexpr uint32_t kPositionGiven = 0x10;
  static constexpr uint32_t kVoiceWhenFiring = 0x20;
  static constexpr uint32_t kAllFlags = 0x3F;

  using CAIActionRequest::CAIActionRequest;
  CAISoldierSelfPreservationActionRequest() = default;
  // Each flag argument counts by its lowest bit; a position sets
  // kPositionGiven, none leaves (0, 0, 0).
  CAISoldierSelfPreservationActionRequest(const CAIActor* owner, uint32_t exposing, uint32_t finish_when_clear,
                                          uint32_t look_first, uint32_t voice_when_firing,
                                          const Vector3* position);
  // The base, then (passes 4 / 5) the flags and the position, 32 bits each.
  // A read with flags beyond kAllFlags or a position that is not finite is
  // refused.
  bool Serialize(CBitStream& stream, int pass) override;
  bool Has(uint32_t flag) const { return (flags & flag) != 0; }

  uint32_t flags = 0;
  Vector3 position{0.0f, 0.0f, 0.0f};
};

// The request of the soldier's step back out of a firing stance: two
// reserved words (the second is saved).
class CAISoldierEndFireActionRequest : public CAIActionRequest {
 public:
  using CAIActionRequest::CAIActionRequest;
  CAISoldierEndFireActionRequest() = default;
  bool Serialize(CBitStream& stream, int pass) override;
  uint32_t reserved[2] = {};
};

// The request of a soldier kneeling over the map: two reserved words (the
// second is saved).
class CAISoldierMapActionRequest : public CAIActionRequest {
 public:
  using CAIActionRequest::CAIActionRequest;
  CAISoldierMapActionRequest() = default;
  bool Serialize(CBitStream& stream, int pass) override;
  uint32_t reserved[2] = {};
};

// The request of a soldier working from cover.
class CAISoldierUseCoverActionRequest : public CAIActionRequest {
 public:
  static constexpr uint32_t kKept = 0x1;
  // The take-cover search accepts its fallback place.
  static constexpr uint32_t kAcceptFallback = 0x2;
  // No take-cover step; the watch point follows the target.
  static constexpr uint32_t kNoTakeCover = 0x4;
  static constexpr uint32_t kPointValid = 0x8;
  static constexpr uint32_t kAimAtPoint = 0x10;
  static constexpr uint32_t kStanding = 0x20;
  static constexpr uint32_t kFinishWhenEmpty = 0x40;
  static constexpr uint32_t kHoldFire = 0x80;
  static constexpr uint32_t kAllOptions = 0xFF;

  using CAIActionRequest::CAIActionRequest;
  CAISoldierUseCoverActionRequest() = default;
  // A point sets kPointValid; each flag argument counts by its lowest bit.
  CAISoldierUseCoverActionRequest(const CAIActor* owner, const Vector3* point, uint32_t cover_kind, uint32_t kept,
                                  uint32_t accept_fallback, uint32_t no_take_cover, uint32_t aim_at_point,
                                  uint32_t standing, uint32_t finish_when_empty, int32_t shots);
  // The base, then (passes 4 / 5) the cover kind, the point, the options and
  // the shot count, 32 bits each. Refused: a cover kind above 2, options
  // beyond kAllOptions, a point that is not finite, a shot count below -1.
  bool Serialize(CBitStream& stream, int pass) override;
  bool Has(uint32_t option) const { return (options & option) != 0; }

  uint32_t cover_kind = 0;
  Vector3 point{0.0f, 0.0f, 0.0f};
  int32_t shots = -1;
  uint32_t options = 0;
};

// The request of a soldier covering a window from its fire team's
// formation: a reserved word (not saved) and the order's target.
class CAISoldierCoverWindowActionRequest : public CAIActionRequest {
 public:
  using CAIActionRequest::CAIActionRequest;
  CAISoldierCoverWindowActionRequest() = default;
  // The base, then the target.
  bool Serialize(CBitStream& stream, int pass) override;
  uint32_t reserved = 0;
  CAITarget target;
};

// The request of a soldier (or civilian) getting into a vehicle seat or out
// of it: the vehicle's and the seat locator's name hashes, the locomotion of
// the walk to the vehicle, the cinematic definition that queued it (its name
// hash, 0 none: the action waits until it has loaded and plays its sets),
// get in or out, the manual trigger set when the group is done, the group
// ("FIRETEAM" the soldier's fire team, else a script group, 0 none) and
// whether the get-in happens at once.
class CAISoldierEnterExitVehicleActionRequest : public CAIActionRequest {
 public:
  using CAIActionRequest::CAIActionRequest;
  CAISoldierEnterExitVehicleActionRequest() = default;
  CAISoldierEnterExitVehicleActionRequest(const CAIActor* owner, uint32_t vehicle, uint32_t seat,
                                          uint32_t cinematic, int32_t locomotion, bool enter, uint32_t trigger,
                                          uint32_t group, bool immediate);
  // Passes 4 / 5: vehicle, seat, locomotion, the cinematic (32 bits each),
  // enter (1 bit), trigger, group (32 bits each), immediate (1 bit). A
  // cinematic the library no longer holds reads back as none.
  bool Serialize(CBitStream& stream, int pass) override;

  uint32_t vehicle = 0;
  uint32_t seat = 0;
  int32_t locomotion = 0;
  uint32_t cinematic = 0;
  bool enter = false;
  uint32_t trigger = 0;
  uint32_t group = 0;
  bool immediate = false;
};
// The request of a soldier's grenade throw. `target` is the throw vector,
// from the thrower towards where the grenade is to land (height kept); the
// two optional points go to the character's throw (the player's cursor
// passes its release point and velocity).
class CAISoldierGrenadeActionRequest : public CAIActionRequest {
 public:
  static constexpr uint32_t kFirstPointGiven = 0x1;
  static constexpr uint32_t kSecondPointGiven = 0x2;
  static constexpr uint32_t kThrowFlag = 0x4;
  static constexpr uint32_t kAllOptions = 0x7;
  // Grenade kinds.
  static constexpr int32_t kSmoke = 1;
  static constexpr int32_t kFrag = 2;

  using CAIActionRequest::CAIActionRequest;
  CAISoldierGrenadeActionRequest() = default;
  // The throw flag counts by its lowest bit; each point given sets its
  // option, a missing one leaves (0, 0, 0).
  CAISoldierGrenadeActionRequest(const CAIActor* owner, uint32_t throw_flag, const Vector3& target,
                                 const Vector3* first_point, const Vector3* second_point, int32_t throw_mode,
                                 int32_t grenade_kind);
  // The base, then (passes 4 / 5) the first point, the target, the second
  // point, the throw mode, the grenade kind and the options, 32 bits each.
  // Refused: a point that is not finite, options beyond kAllOptions.
  bool Serialize(CBitStream& stream, int pass) override;

  Vector3 first_point{0.0f, 0.0f, 0.0f};
  Vector3 target{0.0f, 0.0f, 0.0f};
  Vector3 second_point{0.0f, 0.0f, 0.0f};
  int32_t throw_mode = 0;
  int32_t grenade_kind = 0;
  uint32_t options = 0;
};
// The request of a civilian following a soldier: the followed unit (kept
// as its object id and looked up on use), the follow distance (the radius
// of the spot search and the drift allowance), the open-ground flag and a
// value the civilian script passes through.
class CAICivilianFollowActionRequest : public CAIActionRequest {
 public:
  using CAIActionRequest::CAIActionRequest;
  CAICivilianFollowActionRequest() = default;
  CAICivilianFollowActionRequest(const CAIActor* owner, const CGameObject* followed, float distance,
                                 bool open_ground, uint32_t value);
  // Passes 2 / 3 the followed unit (an object reference), passes 4 / 5 the
  // distance (32 bits), open ground (1 bit) and the value (32 bits). The
  // reserved word is not saved. Refused: a distance that is not finite.
  bool Serialize(CBitStream& stream, int pass) override;
  // The followed unit, or null when its id names no live object.
  CGameObject* FollowedUnit() const;

  uint32_t reserved = 0;
  uint32_t followed_unit = 0;  // object id, 0 for none
  float follow_distance = 0.0f;
  bool open_ground = false;
  uint32_t script_value = 0;
};

class CAISoldierSmartFireActionRequest : public CAIActionRequest {
 public:
  static constexpr uint32_t kFloatGiven = 0x4;
  static constexpr uint32_t kValueDSet = 0x80;
  // The option bits that the eight flag arguments fill (0, 1, 3, 4, 5, 6, 8, 9).
  static constexpr uint32_t kFlagBits = 0x37B;
  CAISoldierSmartFireActionRequest() = default;
  // The threat is kept as its target actor's network id, never as a pointer
  // into the threat list, whose entries come and go.
  CAISoldierSmartFireActionRequest(const CAIActor* owner, const Vector3& aim_point, uint32_t value_a,
                                   const float* optional_float, float float_b, uint32_t value_c,
                                   uint32_t value_d, const CAIThreatEntry* threat, uint32_t flag_bits);
  // The threat's target actor (passes 2 / 3, an object reference), then the
  // aim point, value A, the optional float, float B, values C and D and the
  // option word.
  bool Serialize(CBitStream& stream, int pass) override;
  // The owner's threat-list entry of the kept target, or null.
  CAIThreatEntry* FindThreat() const;
  // The target actor, or null when it is gone.
  CAIActor* ThreatActor() const;

  Vector3 aim_point{0.0f, 0.0f, 0.0f};
  uint32_t value_a = 0;
  float optional_float = 0.0f;
  float float_b = 0.0f;
  uint32_t value_c = 0;
  uint32_t value_d = 0;
  uint32_t threat_actor = 0xFFFFFFFFu;  // network id, 0xFFFFFFFF for none
  uint32_t options = 0;
};

class CAISoldierGetLOSActionRequest : public CAIActionRequest {
 public:
  static constexpr uint32_t kPointAGiven = 0x4;
  static constexpr uint32_t kPointCGiven = 0x10;
  static constexpr uint32_t kPointDGiven = 0x20;
  // The option bits that the eleven flag arguments fill (0, 1, 3, 6 to 13).
  static constexpr uint32_t kFlagBits = 0x3FCB;
  CAISoldierGetLOSActionRequest() = default;
  CAISoldierGetLOSActionRequest(const CAIActor* owner, const Vector3& position, const Vector3* point_a,
                                const Vector3& point_b, CAIActionHandle handle1, CGameObject* object,
                                float object_float, const Vector3* point_c, const Vector3* point_d,
                                uint32_t value, float parameter, const CAIActionHandle* handle2,
                                uint32_t flag_bits);
  // Handles 1 and 2 (slot and id), the object (passes 2 / 3), then the
  // position, point A, the object's float, points B, C and D, the value, the
  // float and the option word.
  bool Serialize(CBitStream& stream, int pass) override;

  Vector3 position{0.0f, 0.0f, 0.0f};
  Vector3 point_a{0.0f, 0.0f, 0.0f};
  Vector3 point_b{0.0f, 0.0f, 0.0f};
  CAIActionHandle handle1;
  CGameObject* object = nullptr;
  float object_float = 0.0f;
  Vector3 point_c{0.0f, 0.0f, 0.0f};
  Vector3 point_d{0.0f, 0.0f, 0.0f};
  uint32_t value = 0;
  float parameter = 0.0f;
  CAIActionHandle handle2;
  uint32_t options = 0;
  // The order's target, copied by the caller after construction (not saved).
  CAITarget goal;
};

class CAISoldierMoveActionRequest : public CAIActionRequest {
 public:
  CAISoldierMoveActionRequest() = default;
  // The points are copied: later changes to the caller's list do not reach
  // the request.
  CAISoldierMoveActionRequest(const CAIActor* owner, const Vector3& facing, const AIPointList& points,
                              int32_t locomotion, int32_t arrival_pose, const CAIActionHandle* wait_for,
                              uint8_t flag);
  CAISoldierMoveActionRequest(const CAISoldierMoveActionRequest& other) : CAIActionRequest(other) {
    *this = other;
  }
  CAISoldierMoveActionRequest& operator=(const CAISoldierMoveActionRequest& other);
  // The points, the handle, the id and local flag once more, then the
  // facing, the locomotion mode, the arrival pose and the flag.
  bool Serialize(CBitStream& stream, int pass) override;

  AIPointList points;
  Vector3 facing{0.0f, 0.0f, 0.0f};
  int32_t locomotion = 0;
  int32_t arrival_pose = 0;
  CAIActionHandle wait_for;
  uint8_t flag = 0;
};

class CAISoldierClearAreaActionRequest : public CAITeamClearAreaActionRequest {
 public:
  CAISoldierClearAreaActionRequest() = default;
  CAISoldierClearAreaActionRequest(const CAIActor* owner, const Vector3& point, const Matrix44& area,
                                   const Vector3* second);
};

class CAISoldierWallHugActionRequest : public CAIActionRequest {
 public:
  static constexpr uint32_t kOption0 = 0x1;
  static constexpr uint32_t kOption1 = 0x2;
  static constexpr uint32_t kRouteGiven = 0x4;
  static constexpr uint32_t kByteGiven = 0x8;
  static constexpr uint32_t kOption4 = 0x10;
  CAISoldierWallHugActionRequest() = default;
  CAISoldierWallHugActionRequest(const CAIActor* owner, const Vector3& destination, const Vector3& facing,
                                 CNavCell* element_b, float parameter, int32_t locomotion,
                                 int32_t arrival_pose, const AIPointList* route,
                                 const CAIActionHandle* wait_for, CNavCell* element_a, bool option0,
                                 bool option1, const uint8_t* byte, bool option4);
  CAISoldierWallHugActionRequest(const CAISoldierWallHugActionRequest& other) : CAIActionRequest(other) {
    *this = other;
  }
  CAISoldierWallHugActionRequest& operator=(const CAISoldierWallHugActionRequest& other);
  // The route, the handle, the destination, the facing, the two elements
  // (as ids), the float, the mode, the pose, the byte and the option word.
  bool Serialize(CBitStream& stream, int pass) override;

  Vector3 destination{0.0f, 0.0f, 0.0f};
  Vector3 facing{0.0f, 0.0f, 0.0f};
  CNavCell* element_a = nullptr;
  CNavCell* element_b = nullptr;
  float parameter = 0.0f;
  int32_t locomotion = 0;
  int32_t arrival_pose = 0;
  AIPointList route;
  CAIActionHandle wait_for;
  uint8_t byte = 0;
  uint32_t options = 0;
};

class CAISoldierDropActionRequest : public CAIActionRequest {
 public:
  using CAIActionRequest::CAIActionRequest;
  CAISoldierDropActionRequest() = default;
  // One value of the drop, not saved.
  uint32_t value = 0;
};

class CAISoldierLDMActionRequest : public CAIActionRequest {
 public:
  using CAIActionRequest::CAIActionRequest;
  CAISoldierLDMActionRequest() = default;
  CAISoldierLDMActionRequest(const CAISoldierLDMActionRequest& other) : CAIActionRequest(other) {
    *this = other;
  }
  CAISoldierLDMActionRequest& operator=(const CAISoldierLDMActionRequest& other);
  // The points, then in passes 4 / 5 the destination, the range and the
  // two flags.
  bool Serialize(CBitStream& stream, int pass) override;

  Vector3 destination{0.0f, 0.0f, 0.0f};
  // Below 0: the threat is never measured.
  float range = -1.0f;
  // Take cover and fight, rather than give up, when the threat passes the
  // range.
  bool engage = false;
  // Plan the route through the points.
  bool through_points = false;
  AIPointList points;
};

class CAISoldierCASEVACActionRequest : public CAIActionRequest {
 public:
  using CAIActionRequest::CAIActionRequest;
  CAISoldierCASEVACActionRequest() = default;
  CAISoldierCASEVACActionRequest(const CAIActor* owner, uint32_t drop_id, const Vector3* destination, uint32_t run)
      : CAIActionRequest(owner),
        keep_point(destination != nullptr),
        destination(destination != nullptr ? *destination : Vector3{0.0f, 0.0f, 0.0f}),
        run(run),
        drop_id(drop_id) {}
  // Passes 4 / 5: inert and keep point (1 bit each), the destination, the
  // run word and the drop id.
  bool Serialize(CBitStream& stream, int pass) override;

  // The action ends at once and touches no drop.
  bool inert = false;
  // The destination as given; otherwise the drop's position.
  bool keep_point = false;
  Vector3 destination{0.0f, 0.0f, 0.0f};
  uint32_t run = 0;
  uint32_t drop_id = 0;
};

class CAISoldierActivateObjectRequest : public CAIActionRequest {
 public:
  CAISoldierActivateObjectRequest() = default;
  // The script object is kept by its script id (-1 for none) and found by
  // the script manager on use.
  CAISoldierActivateObjectRequest(const CAIActor* owner, float x, float y, float z, int32_t script_id)
      : CAIActionRequest(owner), point{x, y, z}, script_id(script_id) {}
  // The point, then the script id.
  bool Serialize(CBitStream& stream, int pass) override;

  Vector3 point{0.0f, 0.0f, 0.0f};
  int32_t script_id = -1;
};

class CAISoldierEquipStationaryActionRequest : public CAIActionRequest {
 public:
  CAISoldierEquipStationaryActionRequest() = default;
  CAISoldierEquipStationaryActionRequest(const CAIActor* owner, uint32_t weapon, bool flag)
      : CAIActionRequest(owner), weapon(weapon), flag(flag) {}
  bool Serialize(CBitStream& stream, int pass) override;

  uint32_t weapon = 0;
  bool flag = false;
};

class CAISoldierPickupActionRequest : public CAIActionRequest {
 public:
  using CAIActionRequest::CAIActionRequest;
  CAISoldierPickupActionRequest() = default;
  // The object (passes 2 / 3), then the mode.
  bool Serialize(CBitStream& stream, int pass) override;

  CGameObject* object = nullptr;
  uint32_t mode = 0;  // 0 pick up, 1 put down
};

class CAIMedicCASEVACActionRequest : public CAIActionRequest {
 public:
  using CAIActionRequest::CAIActionRequest;
  CAIMedicCASEVACActionRequest() = default;
  bool Serialize(CBitStream& stream, int pass) override;

  uint32_t value = 0;
};

class CAIMedicTreatActionRequest : public CAIActionRequest {
 public:
  CAIMedicTreatActionRequest() = default;
  CAIMedicTreatActionRequest(const CAIActor* owner, CGameObject* patient, const Vector3& point_a,
                             const Vector3& point_b)
      : CAIActionRequest(owner), patient(patient), point_a(point_a), point_b(point_b) {}
  // The patient (passes 2 / 3), then point A; point B is not saved.
  bool Serialize(CBitStream& stream, int pass) override;

  CGameObject* patient = nullptr;
  Vector3 point_a{0.0f, 0.0f, 0.0f};
  Vector3 point_b{0.0f, 0.0f, 0.0f};
};

class CAICivilianSelfPreservationActionRequest : public CAIActionRequest {
 public:
  CAICivilianSelfPreservationActionRequest() = default;
  CAICivilianSelfPreservationActionRequest(const CAIActor* owner, const Vector3* threat_point,
                                           const Vector3* point_b);
  // The flag and the six floats.
  bool Serialize(CBitStream& stream, int pass) override;

  bool points_given = false;
  Vector3 threat_point{0.0f, 0.0f, 0.0f};
  Vector3 point_b{0.0f, 0.0f, 0.0f};
};

class CAICivilianSorrowActionRequest : public CAIActionRequest {
 public:
  using CAIActionRequest::CAIActionRequest;
  CAICivilianSorrowActionRequest() = default;
  // Mourning near the point for the duration in seconds (negative: until
  // told to stop).
  CAICivilianSorrowActionRequest(const CAIActor* owner, const Vector3& point, float duration)
      : CAIActionRequest(owner), point(point), duration(duration) {}
  // Passes 4 / 5: the point (three floats), then the duration.
  bool Serialize(CBitStream& stream, int pass) override;

  Vector3 point{0.0f, 0.0f, 0.0f};
  float duration = -1.0f;
};

class CAICivilianThrowActionRequest : public CAIActionRequest {
 public:
  using CAIActionRequest::CAIActionRequest;
  CAICivilianThrowActionRequest() = default;
  CAICivilianThrowActionRequest(const CAIActor* owner, CGameObject* target)
      : CAIActionRequest(owner), target(target) {}
  // Passes 2 / 3: the target unit.
  bool Serialize(CBitStream& stream, int pass) override;

  CGameObject* target = nullptr;
};

class CAIVehiclePathActionRequest : public CAIActionRequest {
 public:
  CAIVehiclePathActionRequest() = default;
  CAIVehiclePathActionRequest(const CAIActor* owner, const Vector3& destination)
      : CAIActionRequest(owner), destination(destination) {}
  bool Serialize(CBitStream& stream, int pass) override;

  Vector3 destination{0.0f, 0.0f, 0.0f};
};

class CAIVehiclePointFireActionRequest : public CAIActionRequest {
 public:
  CAIVehiclePointFireActionRequest() = default;
  CAIVehiclePointFireActionRequest(const CAIActor* owner, const Vector3& aim_point, uint32_t value1,
                                   uint32_t value2, const float* floats4, const float* float5, bool flag1,
                                   bool flag2);
  // The aim point, value 1 in 8 bits (its low byte), value 2, the four
  // floats and float 5, then the three flags.
  bool Serialize(CBitStream& stream, int pass) override;

  Vector3 aim_point{0.0f, 0.0f, 0.0f};
  uint32_t value1 = 0;
  uint32_t value2 = 0;
  float floats[4] = {};
  float float5 = 0.0f;
  bool float5_given = false;
  bool flag1 = false;
  bool flag2 = false;
};
