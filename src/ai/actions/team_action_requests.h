#pragma once
// The requests of the fire-team and buddy-team action classes. Options that
// say yes or no are packed one bit each into an option word; a bit that says
// an optional value was given is set only when the caller gave it.
#include <cstdint>

#include "ai/actions/action_records.h"
#include "ai/actions/ai_action_request.h"
#include "ai/formation.h"

// The requests whose fields come with their classes' behaviour carry the
// base fields until then.
#define AI_BASE_REQUEST(Name)                 \
  class Name : public CAIActionRequest {      \
   public:                                    \
    using CAIActionRequest::CAIActionRequest; \
    Name() = default;                         \
  }

AI_BASE_REQUEST(CAITeamReloadActionRequest);

// The request of one soldier's move to a new place A beside a wall, facing
// B at the end, after a partner's action has gone first.
class CAITeamShuffleActionRequest : public CAIActionRequest {
 public:
  // No first leg beside the soldier when he follows the wall.
  static constexpr uint32_t kSkipLeg = 0x1;
  // Handed to the wall hug: take its movement kind from the wall.
  static constexpr uint32_t kWallKind = 0x2;

  using CAIActionRequest::CAIActionRequest;
  CAITeamShuffleActionRequest() = default;
  CAITeamShuffleActionRequest(const CAIActor* owner, const Vector3& point_a, const Vector3& facing_b,
                              int32_t final_pose, bool skip_leg, int32_t partner_slot, uint32_t partner_id,
                              CNavCell* wall_a, CNavCell* wall_b, bool wall_kind, const Vector3& direction_d);
  // The base request; passes 4 / 5 the partner handle, then A, B, the spare
  // point, D, the final pose, the two walls by id and the option word. An
  // unknown wall is refused.
  bool Serialize(CBitStream& stream, int pass) override;

  CAIActionHandle partner;
  Vector3 point_a{0.0f, 0.0f, 0.0f};
  Vector3 facing_b{0.0f, 0.0f, 0.0f};
  Vector3 spare_point{0.0f, 0.0f, 0.0f};
  Vector3 direction_d{0.0f, 0.0f, 0.0f};
  int32_t final_pose = 0;
  CNavCell* wall_a = nullptr;
  CNavCell* wall_b = nullptr;
  uint32_t options = 0;
};

// The request of a team stacked at a point beside an opening: the stack
// point, the facing and the cell given with it, and the option word.
class CAITeamStackActionRequest : public CAIActionRequest {
 public:
  // The end records and announces nothing.
  static constexpr uint32_t kQuiet = 0x2;
  static constexpr uint32_t kFacingGiven = 0x4;
  static constexpr uint32_t kCellGiven = 0x8;
  static constexpr uint32_t kSideGiven = 0x10;
  static constexpr uint32_t kKnownOptions = kQuiet | kFacingGiven | kCellGiven | kSideGiven;

  using CAIActionRequest::CAIActionRequest;
  CAITeamStackActionRequest() = default;
  // The base request, then in passes 4 / 5 the stack point, the facing, the
  // cell by id and the option word (an unknown cell or option is refused).
  bool Serialize(CBitStream& stream, int pass) override;

  Vector3 stack_point{0.0f, 0.0f, 0.0f};
  Vector3 facing{0.0f, 0.0f, 0.0f};
  CNavCell* cell = nullptr;
  uint32_t options = 0;
};

// The request of a team's cover of a doorway or stair opening: the order's
// goal (its point at the portal, its cell the portal, its side byte the side
// the team steps to, its index the buddy team that goes) and the option
// word (bit 0x1: gather at the stack point first).
class CAITeamCoverPortalActionRequest : public CAIActionRequest {
 public:
  static constexpr uint32_t kGather = 0x1;
  static constexpr uint32_t kKnownOptions = kGather;

  CAITeamCoverPortalActionRequest() = default;
  // Local when the goal is.
  CAITeamCoverPortalActionRequest(const CAIActor* owner, const CAITarget& goal, bool gather);
  // The base request, the goal, then in passes 4 / 5 the option word (a read
  // that runs short or carries unknown bits is refused).
  bool Serialize(CBitStream& stream, int pass) override;

  CAITarget goal;
  uint32_t options = 0;
};

// The request of a team's climb up (or down) a staircase: the order's goal
// (its cell is the stair portal on the team's side, its kind the facing code
// of the team's move, its index the buddy team that goes), the formation the
// team climbs in and the option word below.
class CAITeamClimbStairsActionRequest : public CAIActionRequest {
 public:
  // Work out the stair point and start the team's move at initialisation.
  static constexpr uint32_t kPrepare = 0x1;
  // A local goal finishes the action at initialisation.
  static constexpr uint32_t kLocalFinishes = 0x2;
  static constexpr uint32_t kFormationGiven = 0x4;
  // Climb in the given formation as it stands.
  static constexpr uint32_t kKeepFormation = 0x8;
  static constexpr uint32_t kKnownOptions = 0xF;

  CAITeamClimbStairsActionRequest() = default;
  // Local when the goal is; the formation is copied when given.
  CAITeamClimbStairsActionRequest(const CAIActor* owner, const CAITarget& goal, bool prepare, bool local_finishes,
                                  const CAIFormation* formation, bool keep_formation);
  // The base request, the goal, the formation, then in passes 4 / 5 the
  // option word (a read that runs short or carries unknown bits is refused).
  bool Serialize(CBitStream& stream, int pass) override;

  CAITarget goal;
  CAIFormation formation;
  uint32_t options = 0;
};

// The request of a team's pickup order: the order's target (its object is
// the wounded soldier's unit, its point the place the team gathers round,
// its buddy-team index the group that goes) and the mode word (bit 0: put a
// carried soldier down instead).
class CAITeamPickupActionRequest : public CAIActionRequest {
 public:
  static constexpr uint32_t kDropMode = 0x1;
  CAITeamPickupActionRequest() = default;
  // Local when the target is; only bit 0 of the mode is kept.
  CAITeamPickupActionRequest(const CAIActor* owner, const CAITarget& target, uint32_t mode);
  // The base request, the target, then in passes 4 / 5 the mode word (32
  // bits; a read that runs short or carries other bits is refused).
  bool Serialize(CBitStream& stream, int pass) override;
  bool IsDrop() const { return (mode & kDropMode) != 0; }

  CAITarget target;
  uint32_t mode = 0;
};

// The request of a team's casualty-evacuation order: the order's target
// (its point is where the team gathers) and the id of the drop it goes to.
class CAITeamCASEVACActionRequest : public CAIActionRequest {
 public:
  CAITeamCASEVACActionRequest() = default;
  // Local when the target is.
  CAITeamCASEVACActionRequest(const CAIActor* owner, const CAITarget& target, uint32_t drop_id);
  // The base request, the target, then in passes 4 / 5 the drop id (32 bits;
  // a read that runs short is refused).
  bool Serialize(CBitStream& stream, int pass) override;

  CAITarget target;
  uint32_t drop_id = 0;
};

// The request of a team's move in formation: the target, the formation
// kind, the option row (entry k is the constructor's argument k + 4: wait
// for the leader, mirror, -, bit 0x1, no direct path, quiet interrupt, plan
// only, -, leader peek, -, setup facing, team obstacles, cross regions, -,
// keep clear, keep slots, member order code, plan flag B, no team mark; only
// the lowest bit of a flag counts) and the formation to keep (when given).
class CAITeamMoveFormationActionRequest : public CAIActionRequest {
 public:
  static constexpr int kOptions = 19;
  // The row's entries that are not flags.
  static constexpr int kPlanOnlyOption = 6;
  static constexpr int kFormationOption = 7;
  static constexpr int kOrderCodeOption = 16;
  // Option bits.
  static constexpr uint32_t kWaitForLeader = 0x2;
  static constexpr uint32_t kQuietInterrupt = 0x4;
  static constexpr uint32_t kPlanOnly = 0x8;
  static constexpr uint32_t kLeaderPeek = 0x10;
  static constexpr uint32_t kHasFacingCode = 0x20;
  static constexpr uint32_t kNoDirectPath = 0x40;
  static constexpr uint32_t kHasFacingPoint = 0x80;
  static constexpr uint32_t kSetupFacing = 0x100;
  static constexpr uint32_t kHasFormation = 0x200;
  static constexpr uint32_t kMirror = 0x400;
  static constexpr uint32_t kTeamObstacles = 0x800;
  static constexpr uint32_t kCrossRegions = 0x1000;
  static constexpr uint32_t kKeepClear = 0x2000;
  static constexpr uint32_t kKeepSlots = 0x4000;
  static constexpr uint32_t kPlanFlagB = 0x8000;
  static constexpr uint32_t kNoTeamMark = 0x10000;

  using CAIActionRequest::CAIActionRequest;
  CAITeamMoveFormationActionRequest() = default;
  CAITeamMoveFormationActionRequest(const CAIActor* owner, const CAITarget& goal, uint32_t mode,
                                    const int32_t (&row)[kOptions], const CAIFormation* formation,
                                    const Vector3* facing = nullptr, const uint32_t* code = nullptr);
  // The base request, the formation, the target; pass 4 the facing point,
  // the facing code, the kind, the standoff, the member order code and the
  // options (pass 5 reads them; a kind outside 0..9 is refused).
  bool Serialize(CBitStream& stream, int pass) override;
  bool PlanOnly() const { return (flags & kPlanOnly) != 0; }

  CAITarget goal;
  uint32_t mode = 0;  // the formation kind
  int32_t row[kOptions] = {};
  bool formation_given = false;
  CAIFormation formation;
  uint32_t flags = 0;       // the option bits
  float parameter = 0.0f;   // the standoff added to the wall snap distance
  Vector3 facing_point{0.0f, 0.0f, 0.0f};
  uint32_t facing_code = 2;
  int32_t order_code = 0;
};

// The request of a team's line-of-sight action (the team fire action queues
// it): the target, one destination point and one position record per
// formation slot (bit 0 of a record's flags: the slot is fixed), the units
// that get no member action, a look point and a formation when given, and
// the option bits below.
class CAITeamGetLOSActionRequest : public CAIActionRequest {
 public:
  static constexpr int kSlots = 5;
  static constexpr int kMaxUnits = 8;
  // Options handed on to every member's request.
  static constexpr uint32_t kMemberOptionA = 0x1;
  static constexpr uint32_t kMemberOptionB = 0x4;
  static constexpr uint32_t kMemberOptionC = 0x10;
  static constexpr uint32_t kMemberOptionD = 0x40;
  static constexpr uint32_t kMemberOptionE = 0x80;
  // A look point is given.
  static constexpr uint32_t kLookPoint = 0x2;
  // A formation is given: members aim for its slots.
  static constexpr uint32_t kFormationGiven = 0x8;
  // The team's line-of-sight plan runs once every member has reported.
  static constexpr uint32_t kRunPlan = 0x20;
  // The team is marked busy while the action runs.
  static constexpr uint32_t kMarkTeamBusy = 0x100;
  // Members keep the facing they are given.
  static constexpr uint32_t kKeepFacing = 0x200;
  // Members without a fixed record take a facing from their wall cell.
  static constexpr uint32_t kOrientMembers = 0x400;
  static constexpr uint32_t kKnownOptions = 0x7FF;

  using CAIActionRequest::CAIActionRequest;
  CAITeamGetLOSActionRequest() = default;
  // Everything cleared, then what is given copied; kLookPoint and
  // kFormationGiven set exactly when a look point and a formation are given.
  // The look point takes the height of the owner team leader's position.
  // At most kMaxUnits excluded units are kept.
  CAITeamGetLOSActionRequest(const CAIActor* owner, const CAITarget& goal, const Vector3 (&points)[kSlots],
                             const CAIPositionRecord (&records)[kSlots], CGameObject* const* excluded,
                             int excluded_count, bool option_a, const Vector3* look_point, bool option_b,
                             const CAIFormation* formation, bool option_c, bool run_plan, bool option_d,
                             bool option_e, bool mark_busy, bool keep_facing, bool orient);
  // The base request, the five slot records, the formation, the excluded
  // units (passes 2 / 3: a 16-bit count and references), the target; passes
  // 4 / 5 the slot points, the look point and the option word. A read is
  // refused when a count exceeds kMaxUnits, an option bit is unknown or a
  // read runs short.
  bool Serialize(CBitStream& stream, int pass) override;
  bool IsExcluded(const CGameObject* unit) const;
  bool HasOption(uint32_t option) const { return (options & option) != 0; }

  uint32_t reserved = 0;
  CAITarget goal;
  Vector3 points[kSlots] = {};
  CAIPositionRecord slots[kSlots];
  Vector3 point{0.0f, 0.0f, 0.0f};  // the look point
  CAIFormation formation;
  CGameObject* units[kMaxUnits] = {};  // the excluded units
  int unit_count = 0;
  uint32_t options = 0;
};

// No fields of its own: the halt order builds the base request.
AI_BASE_REQUEST(CAITeamHaltActionRequest);

class CAITeamPreBoundActionRequest : public CAIActionRequest {
 public:
  CAITeamPreBoundActionRequest() = default;
  // The local flag is left to the caller.
  CAITeamPreBoundActionRequest(const CAIActor* owner, int32_t buddy_index, const CAITarget& goal)
      : CAIActionRequest(owner), goal(goal), index(buddy_index) {}
  // The goal, then (pass 4 / 5) the index.
  bool Serialize(CBitStream& stream, int pass) override;

  CAITarget goal;
  int32_t index = 0;  // a buddy team of the fire team, or negative for all of it
};

class CAITeamTakeCoverActionRequest : public CAIActionRequest {
 public:
  static constexpr uint32_t kOptionB = 0x1;
  static constexpr uint32_t kOptionA = 0x2;
  static constexpr uint32_t kPointGiven = 0x4;
  CAITeamTakeCoverActionRequest() = default;
  CAITeamTakeCoverActionRequest(const CAIActor* owner, const Vector3* cover_point, bool option_a,
                                bool option_b);
  // The point, then the option word.
  bool Serialize(CBitStream& stream, int pass) override;

  Vector3 point{0.0f, 0.0f, 0.0f};
  uint32_t options = 0;
};

class CAITeamTurnActionRequest : public CAIActionRequest {
 public:
  CAITeamTurnActionRequest() = default;
  CAITeamTurnActionRequest(const CAIActor* owner, const Vector3& point)
      : CAIActionRequest(owner), point(point) {}
  bool Serialize(CBitStream& stream, int pass) override;

  Vector3 point{0.0f, 0.0f, 0.0f};
};

class CAITeamCoverWindowActionRequest : public CAIActionRequest {
 public:
  static constexpr uint32_t kOptionB = 0x1;
  static constexpr uint32_t kOptionA = 0x2;
  CAITeamCoverWindowActionRequest() = default;
  // Local when the goal is.
  CAITeamCoverWindowActionRequest(const CAIActor* owner, const CAITarget& goal,
                                  const CAIPositionRecord& record, bool option_a, bool option_b);
  // The goal and the position record, then (passes 4 / 5) the option word
  // (unknown bits are refused): the fire after a load aims and shoots as
  // the order asked.
  bool Serialize(CBitStream& stream, int pass) override;

  CAITarget goal;
  CAIPositionRecord record;
  uint32_t options = 0;
};

class CAITeamAutoFireActionRequest : public CAIActionRequest {
 public:
  static constexpr int kMembers = 5;
  static constexpr uint32_t kOption0 = 0x1;
  static constexpr uint32_t kPointGiven = 0x2;
  static constexpr uint32_t kOption2 = 0x4;
  static constexpr uint32_t kOption3 = 0x8;
  struct Member {
    CGameObject* unit = nullptr;
    float values[7] = {};
  };
  CAITeamAutoFireActionRequest() = default;
  CAITeamAutoFireActionRequest(const CAIActor* owner, const CAITarget& goal, uint32_t value1, uint32_t value2,
                               uint32_t value3, const Member* members, bool option0, const Vector3* point,
                               bool option2, bool option3);
  // The goal; the five units (passes 2 / 3); values 1 and 2, the seven floats
  // of each member, the point and the option word. Value 3 is not saved
  // and reads back as 0.
  bool Serialize(CBitStream& stream, int pass) override;

  CAITarget goal;
  uint32_t value1 = 0;
  uint32_t value2 = 0;
  uint32_t value3 = 0;
  Member members[kMembers];
  Vector3 point{0.0f, 0.0f, 0.0f};
  uint32_t options = 0;
  // What the team fire's machine gunners fire at (not saved), or null.
  CGameObject* target_object = nullptr;
};

class CAITeamFireActionRequest : public CAIActionRequest {
 public:
  static constexpr int kRecords = 5;
  static constexpr uint32_t kFirstPointGiven = 0x8;
  static constexpr uint32_t kValueGiven = 0x10;
  static constexpr uint32_t kFormationGiven = 0x20;
  static constexpr uint32_t kLastPointGiven = 0x800;
  // The option bits that the flag arguments fill.
  static constexpr uint32_t kFlagBits = 0x1FF7C5;
  CAITeamFireActionRequest() = default;
  CAITeamFireActionRequest(const CAIActor* owner, const CAITarget& goal, const Vector3* first_point,
                           const uint32_t* value, const CAIFormation* formation, const Vector3* last_point,
                           uint32_t value_e, const CAIPositionRecord* records, uint32_t flag_bits);
  // The formation and the five records (their own forms), then the first
  // point, the value, the last point, value E and the option word; then the
  // goal and (passes 2 / 3) the target object. Value F is not saved and
  // reads back as 0.
  bool Serialize(CBitStream& stream, int pass) override;

  CAITarget goal;
  Vector3 first_point{0.0f, 0.0f, 0.0f};
  uint32_t value = 0;
  CAIFormation formation;
  Vector3 last_point{0.0f, 0.0f, 0.0f};
  uint32_t value_e = 0;
  CAIPositionRecord records[kRecords];
  uint32_t value_f = 0;
  uint32_t options = 0;
  // What machine-gun members fire at, or null.
  CGameObject* target_object = nullptr;

  // The corner distance: the value as a float when given, else 10.
  float CornerDistance() const;
  // The fire mode handed to the soldiers: value E, or when it is 0, 2 with
  // option 0x1 and 1 without.
  uint32_t FireMode() const;
};

class CAITeamClearAreaActionRequest : public CAIActionRequest {
 public:
  // No constructor of its own: the soldier actor fills it.
  using CAIActionRequest::CAIActionRequest;
  CAITeamClearAreaActionRequest() = default;
  // The matrix, both points and the flag.
  bool Serialize(CBitStream& stream, int pass) override;

  Matrix44 area{};
  Vector3 point{0.0f, 0.0f, 0.0f};
  Vector3 second_point{0.0f, 0.0f, 0.0f};
  bool second_given = false;
};

// The request of a team that re-forms along a wall: its present shape
// (whose slot offsets order the members), the new shape, the point it
// faces, the wall and the option word (bit 0x1 handed to every shuffle).
class CAITeamReformActionRequest : public CAIActionRequest {
 public:
  static constexpr uint32_t kShuffleWallKind = 0x1;

  using CAIActionRequest::CAIActionRequest;
  CAITeamReformActionRequest() = default;
  // The two formations, then in passes 4 / 5 the first and facing points,
  // the wall's id, the second point, the value and the options. False when
  // a read is refused.
  bool Serialize(CBitStream& stream, int pass) override;

  CAIFormation current_shape;
  CAIFormation target_shape;
  // The first and second points and the value are kept and saved only.
  Vector3 first_point{0.0f, 0.0f, 0.0f};
  Vector3 facing_point{0.0f, 0.0f, 0.0f};
  CNavCell* wall = nullptr;
  Vector3 second_point{0.0f, 0.0f, 0.0f};
  uint32_t value = 0;
  uint32_t options = 0;
};

class CAITeamAnimActionRequest : public CAIActionRequest {
 public:
  using CAIActionRequest::CAIActionRequest;
  CAITeamAnimActionRequest() = default;
  // The team's request for the clip of that name hash.
  CAITeamAnimActionRequest(const CAIActor* team, uint32_t animation) : CAIActionRequest(team), animation(animation) {}
  // Passes 4 / 5 the clip's name hash. False when a read is refused.
  bool Serialize(CBitStream& stream, int pass) override;

  uint32_t animation = 0;  // the name hash of the animation every member plays
};

class CAIBuddyTeamMoveActionRequest : public CAIActionRequest {
 public:
  static constexpr uint32_t kOption0 = 0x1;
  static constexpr uint32_t kOption1 = 0x2;
  static constexpr uint32_t kOption2 = 0x4;
  CAIBuddyTeamMoveActionRequest() = default;
  // Local when the goal is.
  CAIBuddyTeamMoveActionRequest(const CAIActor* owner, const CAITarget& goal, uint32_t value, bool option0,
                                bool option1, float parameter, bool option2);
  // The goal, the value, the float and the option word.
  bool Serialize(CBitStream& stream, int pass) override;

  CAITarget goal;
  uint32_t value = 0;
  float parameter = 0.0f;
  uint32_t options = 0;
};

class CAIBuddyTeamSwapActionRequest : public CAIActionRequest {
 public:
  CAIBuddyTeamSwapActionRequest() = default;
  // Local when the goal is.
  CAIBuddyTeamSwapActionRequest(const CAIActor* owner, uint32_t other, uint32_t value, const CAITarget& goal);
  // The goal; passes 4 / 5 the other actor's handle (a presence bit and
  // its 8-bit slot) and the value.
  bool Serialize(CBitStream& stream, int pass) override;

  uint32_t other = 0;  // the other buddy team's actor handle
  uint32_t value = 0;
  CAITarget goal;
};
