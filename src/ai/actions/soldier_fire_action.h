#pragma once
// A soldier's fire action: it waits for (or checks) its firing position,
// picks a target from the soldier's threats or fires at the given point,
// chooses the pose to fire from, pops up and ducks back in timed phases
// staggered by fire-team slot, fires through the character, reloads, calls
// out friends in its line of fire and, for a player's order, resolves the
// player's shots. The positioning, lean and call-out routines live in
// soldier_fire_positioning.cpp.
#include <cstdint>

#include "ai/actions/ai_action_class.h"
#include "ai/actions/soldier_action_requests.h"
#include "core/containers/list.h"

class CAIActor;
class CAISoldier;
class CAITeam;
class CNavCell;
struct CAIThreatEntry;

class CAISoldierFireAction final : public TAIAction<CAISoldierFireAction, CAISoldierFireActionRequest, 98> {
 public:
  static constexpr const char* kClassName = "CAISoldierFireAction";
  using Request = CAISoldierFireActionRequest;

  // States (1, 2 and 8 are not used).
  enum State : int32_t {
    kWaitPosition = 0,
    kUp = 3,
    kBeginUp = 4,
    kRaisePose = 5,
    kBeginRecover = 6,
    kRecover = 7,
    kBeginDuck = 9,
    kDuck = 10,
    kBeginFire = 11,
    kFire = 12,
    kWaitAirstrike = 13,
    kReposition = 14,
    kWaitReposition = 15,
    kBeginCallout = 16,
    kCallout = 17,
  };
  // State flags.
  static constexpr uint32_t kInPosition = 1u << 0;
  static constexpr uint32_t kInitialised = 1u << 1;
  static constexpr uint32_t kBurstSeen = 1u << 2;
  static constexpr uint32_t kWasHeld = 1u << 3;
  static constexpr uint32_t kLeanActive = 1u << 4;
  static constexpr uint32_t kTargetInRange = 1u << 5;
  static constexpr uint32_t kSectorLimited = 1u << 6;
  static constexpr uint32_t kClipAim = 1u << 7;
  static constexpr uint32_t kReloadAtRecover = 1u << 8;
  static constexpr uint32_t kSavedFireOrder = 1u << 9;
  static constexpr uint32_t kRetargetPending = 1u << 10;
  static constexpr uint32_t kNoPositioningCopy = 1u << 11;
  static constexpr uint32_t kSavedFlag3 = 1u << 12;
  static constexpr uint32_t kStateFlagBits = 0x1FFF;

  // Voice-over events.
  static constexpr uint32_t kVODuckTeam = 0xFAA68E30u;
  static constexpr uint32_t kVOCallout = 0xF4CC1755u;
  static constexpr uint32_t kVOFriendInLine = 0x7047CEDBu;
  static constexpr uint32_t kVOTargetInCover = 0x2AA27D3Bu;
  static constexpr uint32_t kVOCannotLook = 0x42941681u;
  static constexpr uint32_t kVOHoldFire = 0xA79A12ADu;
  static constexpr uint32_t kVOHoldFireStrong = 0xB56D80A6u;
  static constexpr uint32_t kVOTakedown = 0xFCF7F069u;
  static constexpr uint32_t kVOTakedownMissed = 0x8D4505A6u;

  // Capture radii of the firing position by mode.
  static constexpr float kCornerReach = 2.0f;
  static constexpr float kOverCoverReach = 0.9f;
  // The least cosine between the look and the weapon's aim for a shot.
  static constexpr float kAimDot = 0.97f;

  // The class initialisation: every own field to its start, the stagger,
  // the sector; mode 1 without a given side finds the side from the wall
  // cell nearest the stand point (refused when the query finds no cell).
  bool Setup();
  bool Start() override;
  bool Update(float dt) override;
  bool Finish(int result) override;
  void Resume() override;
  bool BlocksMoveOrder() const override { return (request_.options & Request::kNoPositioning) != 0; }
  CAIAction* AsSoldierFire() override { return this; }
  // Re-aims a running player's order at the point with the sector cosine
  // (refused when either is not finite); the set-up runs again.
  bool Retarget(const Vector3& point, float sector_dot);
  // Points (passes 4 / 5), call-outs (2 / 3), then the handles and the own
  // values (4 / 5).
  bool SerializeOwn(CBitStream& stream, int pass);

  // --- Timing. ---
  // The soldier's fire-team stagger delay (0 with the record's flag 0x80).
  float StaggerDelay() const;
  // The up and duck times of the next phase, from the rules (draws of the
  // game's generator 2 unless level 0 or, for the up time, flag 0x80).
  float UpTime() const;
  float DuckTime() const;

  // --- Positioning, lean, poses, call-outs (soldier_fire_positioning.cpp). ---
  bool CheckInPosition();
  CAISoldier* GetPartner() const;
  void ResetLean();
  void UpdateLean();
  bool StartInPlace();
  bool StartOverCover();
  bool StartAtCorner();
  int32_t ChooseFirePose(const Vector3& aim_point) const;
  int32_t ChooseCoverPose(bool force_recover, bool flag) const;
  void DuckAtCorner();
  // The corner the soldier fires round (the request's cover point).
  const Vector3& GetCornerPoint() const { return request_.corner_point; }
  bool FindCornerSpot(Vector3& out) const;
  void Reposition();
  bool FindEdgeFirePoint(Vector3& out_point, Vector3& out_direction);
  void UpdateCallouts();

  // A player's shot at a seen enemy soldier: the rules decide whether it
  // takes the target down (its lethal wound level, the takedown event) or
  // not (the missed event).
  void ResolvePlayerShot(CAIThreatEntry* entry);
  // The frame's fire contacts: the soldier's seen threats inside its gaze
  // go to the rules (CSideRelations::UpdateFireContacts) with the entry's
  // actor when it is seen. Answers the number of soldiers that reacted.
  int ReactToThreats(float dt, const Vector3& aim, float sector_dot, CAIThreatEntry* entry);
  // The corner shift: a standing soldier at a wall end follows its target
  // along the wall (a move to the new fire point). True when it moves.
  bool ShiftAlongEdge(CAIThreatEntry* entry);

  // The pieces of state the tests and the console read.
  CAISoldier* Soldier() const;
  bool IsHoldCondition() const;
  bool IsLeaderException() const;

  int32_t skip_frames = 0;
  float stagger_timer = 0.0f;
  float pause_timer = 0.0f;
  float fire_time_left = 0.0f;
  float shift_cooldown = 0.0f;
  int32_t setup_pose = 2;
  Vector3 setup_look{0.0f, 0.0f, 0.0f};
  Vector3 edge_direction{0.0f, 0.0f, 0.0f};
  Vector3 initial_target_point{0.0f, 0.0f, 0.0f};
  Vector3 probe[4] = {};
  int32_t state = kWaitPosition;
  float phase_timer = 0.0f;
  AIPointList points;
  // [0] saved only; [1] the path of a reposition; [2] the take-cover of the
  // set-up; [3] its line-of-sight action.
  CAIActionHandle handles[4];
  float burst_pause = 0.0f;
  Vector3 start_position{0.0f, 0.0f, 0.0f};
  Vector3 start_direction{0.0f, 0.0f, 0.0f};
  int32_t start_pose = 0;
  int32_t desired_pose = 3;
  int32_t shots_fired = 0;
  float reserved = 0.0f;
  CList<CGameObject*> callouts;
  float callout_timer = 0.0f;
  uint32_t state_flags = 0;
  // The result the action ended with (-1 while it runs); for the log and
  // the console, not saved.
  int32_t finish_result = -1;

 private:
  // The set-up run by Start and Retarget; false when the positioning routine
  // of the mode ended it.
  bool RunSetup();
  // One frame of the fire state.
  void UpdateFire(float dt, CAIThreatEntry* entry, const Vector3& aim_point, bool hold, bool leader_exception,
                  bool target_exposed, bool fire_allowed);
  // The state machine's other states.
  void UpdateStates(float dt, CAIThreatEntry* entry, const Vector3& aim_point, bool hold, bool leader_exception,
                    bool target_exposed, bool fire_allowed);
  // A player's shot at a seen enemy soldier decided by the rules.
  void PostVO(uint32_t event, uint32_t subject) const;
  // The laser of the weapon in hand as an air-strike designator: on (only
  // while the soldier's side has strikes to call in) or off (only when it
  // was on); true when it was switched.
  bool SwitchDesignator(class CAISoldier* soldier, bool on);
  // The owner's fire action finish steps that run once (the finish may be
  // refused and asked again).
  bool finish_reset_done_ = false;
};

// Soldier flags the action keeps: firing (bit 14) and holding the aim (bit
// 26) of the soldier's second flag word, the fire-order mark (bit 7 of its
// third word, kept in the soldier's action word 2).
inline constexpr uint32_t kSoldierFireOrderBit = 1u << 7;
bool AIFireOrderFlag(const CAISoldier* soldier);
void SetAIFireOrderFlag(CAISoldier* soldier, bool on);

// The actor's first live soldier fire action when it fires round a wall's
// end (mode 1), or null.
const CAISoldierFireAction* AIFindCornerFireAction(const CAIActor* actor);

// The soldier's first unfinished path action, or null.
CAIAction* FindSoldierPathAction(const CAIActor* actor);
// The horizontal look and the weapon's aim agree within the shot's cosine.
bool AIFireAimAllows(const Vector3& look, const Vector3& aim);
// The spread of a player's single shot: (1 - steadiness) x 10, the
// steadiness held within 0 and 1 (1 when not finite).
float AIPlayerShotSpread(float steadiness);
// No weapon, or an empty magazine and no rounds of its kind in the team's
// pool (a kind outside 0..17 counts as none).
bool AIFireOutOfAmmunition(const CAISoldier* soldier);

// The point beside the end of the wall cell at the corner point, out from
// the wall face by the snap distance and past the corner by half the line
// spacing, along the line of the wall.
void GetCoverCornerPosition(const CNavCell* cell, const Vector3& corner_point, Vector3& out);
