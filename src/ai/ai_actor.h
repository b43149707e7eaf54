#pragma once
// The base of every AI actor (soldiers, fire teams, buddy teams, squads,
// vehicles, props): its identity, the unit it drives, its stress, its threat
// list and command record, and the six action lists, in three channel pairs,
// through which it runs its AI actions. Only the head of each list runs; an
// action's holder count counts the lists that hold it.
#include <cstdint>

#include "ai/actions/ai_action_handle.h"
#include "ai/leader_record.h"
#include "ai/threat_list.h"
#include "core/containers/list.h"
#include "core/math/math_types.h"
#include "core/serial/serializable.h"

class CAIAction;
class CAISquad;
class CAITeam;
class CGameObject;
class CWeapon;
struct VornCamera;

// Channels of CAIActor::AddAction. Any other value 0..5 is a list index.
inline constexpr int kChannelAny = 95;       // lists 0 to 5
inline constexpr int kChannelSoldier = 96;   // lists 4 and 5
inline constexpr int kChannelTeam = 97;      // lists 0 and 1
inline constexpr int kChannelFire = 98;      // lists 2 and 3
inline constexpr int kChannelKindCode = 99;  // the action's own kind code
// The answer of AddAction and GetActionChannel when no list takes or holds it.
inline constexpr int kNoActionList = 99;

// Actor flags.
enum AIActorFlag : uint32_t {
  kActorFlag1 = 0x1,
  kActorActive = 0x2,          // actions wait while it is clear
  kActorFacingOverride = 0x4,  // a facing override is stored
  kActorFlag8 = 0x8,
  kActorOnFoot = 0x20,
};

// States of a list's head action.
enum AIListState : int32_t {
  kListStart = 0,
  kListRunning = 1,
  kListFinishing = 2,
  kListDone = 3,
};

class CAIActor : public CSerializable {
 public:
  static constexpr int kListCount = 6;
  // No list holds more handles than the table has slots.
  static constexpr uint32_t kMaxListHandles = 128;

  // Root part, six empty lists, empty threat list, stress 0, flags 0, no
  // unit, a new unique id; the actor enters the network id table.
  explicit CAIActor(uint32_t name_hash);
  // The same with the CrcString of the name (0 for null).
  explicit CAIActor(const char* name);
  // Leaves the network id table, empties the threat list, finishes its
  // unfinished actions (interrupted) and lets go of every list.
  ~CAIActor() override;

  // CSerializable: base fields by passes; the kinds call it first.
  void Serialize(CBitStream& stream, int pass) override;
  // The same, answering false when a read is refused.
  virtual bool SerializeActor(CBitStream& stream, int pass);
  const char* GetClassName() const override { return "CAIActor"; }
  int GetClassIndex() const override { return -1; }

  // Flags, side, view cone, threat list, command record and list states.
  virtual void Init(uint32_t side);
  // Stress, threat list and command record, then the six lists, then the
  // unit's timers.
  virtual void Update(float dt);
  virtual void ClearStrengthChange();
  virtual void ApplyStrengthChange();
  void ResetStrengthDelta() { ClearStrengthChange(); }
  void ApplyStrengthDelta() { ApplyStrengthChange(); }
  virtual bool IsHostileToSide(uint32_t side) const;
  virtual bool IsHostileTo(const CAIActor* other) const;
  virtual bool IsCuriousFor(const CAIActor* other) const;
  // The combat rules' names: this actor is an enemy of the other (the other's
  // hostile mask holds this actor's side), is noticed by it (its curious
  // mask does).
  bool IsEnemyOf(const CAIActor* other) const { return IsHostileTo(other); }
  bool IsNoticedBy(const CAIActor* other) const { return IsCuriousFor(other); }
  virtual Vector3 GetBodyPosition() const { return Vector3{0.0f, 0.0f, 0.0f}; }
  virtual Vector3 GetEyePosition() const { return Vector3{0.0f, 0.0f, 0.0f}; }
  // The danger of a move from where the actor stands to the point;
  // kMoveRiskWithoutTarget while the actor has no target.
  static constexpr float kMoveRiskWithoutTarget = 1000.0f;
  float GetMoveRisk(const Vector3& to) const;
  // The radius of a cover search for a soldier of that courage: the group
  // members' usual circle (kCoverSearchRadius) for the regular soldier's
  // guts (the tuning's GRP_REGULAR_GUTS), widening and narrowing in
  // proportion to the guts, and held between half and twice the usual
  // circle. The usual circle for guts that are not a number or while the
  // regular guts are not above 0.
  static constexpr float kCoverSearchRadius = 25.0f;
  static constexpr float kCoverSearchLeast = 0.5f * kCoverSearchRadius;
  static constexpr float kCoverSearchMost = 2.0f * kCoverSearchRadius;
  float CoverSearchRadius(float guts) const;
  virtual Vector3 GetPosition() const { return Vector3{0.0f, 0.0f, 0.0f}; }
  // How much the primary threat bears on a move from `from` to `to`
  // (actor_threat_measure.cpp): 1 over the nearest the move comes to the
  // threat's position (at least 1 m), so 0.1 means within 10 m; 0 without a
  // primary target.
  float MeasureThreatAlongMove(const Vector3& from, const Vector3& to);
  // The point distances between soldiers and the control zones' census use:
  // the body's position.
  Vector3 GetNavPosition() const { return GetBodyPosition(); }
  // The point the actor senses from, and the point it sees and is seen from
  // (with its eye offset when asked). The weapon's own point comes with the
  // weapons; until then both are the eye position.
  Vector3 GetSightOrigin() const { return GetEyePosition(); }
  virtual Vector3 GetEyePoint(bool with_offset) const {
    (void)with_offset;
    return GetEyePosition();
  }
  // Soldiers only: the soldier holds a cover posture.
  virtual bool IsInCoverPosture() const { return false; }
  // The unit direction from the eye point to the point has a dot product of
  // at least the cosine with the direction (a soldier's facing when none is
  // given).
  bool IsInFireSector(const Vector3& point, float cosine, const Vector3* direction) const;
  // The unit's weapon, or null.
  CWeapon* GetCurrentWeapon() const;
  // (respect no-cancel, action to keep, soft, ignored, interrupted): false
  // when refused, else every action but the kept one is finished (a soft
  // cancel turns background actions into yielding ones) and the
  // actions-cancelled message is posted.
  virtual bool CancelActions(bool respect_no_cancel, const CAIAction* keep, bool soft, int ignored,
                             int interrupted);
  bool FinishActions(bool respect_no_cancel, const CAIAction* keep, bool soft, int ignored, int interrupted) {
    return CancelActions(respect_no_cancel, keep, soft, ignored, interrupted);
  }
  bool ClearActions(bool respect_no_cancel, const CAIAction* keep, bool soft, int ignored, int interrupted) {
    return CancelActions(respect_no_cancel, keep, soft, ignored, interrupted);
  }
  // The characters' name for the same finish, used when a character is
  // switched off: (1, none, 1, 0, 1) empties the action lists.
  bool Stop(bool respect_no_cancel, const CAIAction* keep, bool soft, int ignored, int interrupted) {
    return CancelActions(respect_no_cancel, keep, soft, ignored, interrupted);
  }
  // Every unfinished yielding action of the six lists: Finish with 1.
  virtual void FinishYieldingActions();
  virtual void BroadcastActionEvent(uint32_t value);
  void BroadcastToActions(uint32_t value) { BroadcastActionEvent(value); }
  // Hands the frame's view to each running action; a squad also to its
  // teams, a team to its soldiers.
  virtual void BroadcastView(const VornCamera* view);
  // Actor flag 0x4 := the flag (the soldier also keeps the point and the
  // direction).
  virtual void SetFacingOverride(bool on, const Vector3* point, const Vector3* direction);
  virtual void NotifyFiredAt(const Vector3& aim_point, CAIActor* shooter) {
    (void)aim_point;
    (void)shooter;
  }
  // Being fired on from near the point by a shooter the actor does not see:
  // `area` is the target record handed on to the reaction. Nothing in the
  // base.
  virtual void ReactToFire(uint32_t word, const Vector3& point, const Matrix44& area) {
    (void)word;
    (void)point;
    (void)area;
  }
  // Some unfinished, not yielding action answers BlocksMoveOrder.
  virtual bool HasMoveBlockingAction() const;
  virtual float GetThreatDistanceCost(const Vector3& a, const Vector3& b);
  virtual float GetStressWeightedStrength(float x) const;
  // What the actor's fire adds to its side's strength: 0 here.
  virtual float GetFireBonus() const { return 0.0f; }
  virtual CAIActor* AsSoldier() { return nullptr; }
  virtual CAITeam* AsTeam() { return nullptr; }
  virtual CAIActor* AsVehicle() { return nullptr; }
  virtual CAIActor* AsProp() { return nullptr; }
  virtual CAISquad* AsSquad() { return nullptr; }
  const CAIActor* AsSoldier() const { return const_cast<CAIActor*>(this)->AsSoldier(); }
  const CAITeam* AsTeam() const { return const_cast<CAIActor*>(this)->AsTeam(); }
  const CAIActor* AsVehicle() const { return const_cast<CAIActor*>(this)->AsVehicle(); }
  const CAIActor* AsProp() const { return const_cast<CAIActor*>(this)->AsProp(); }
  const CAISquad* AsSquad() const { return const_cast<CAIActor*>(this)->AsSquad(); }
  // The first unfinished action of the lists (in list order) that answers
  // the cast, and its handle ({-1, 0} when none).
  virtual CAIActionHandle FindClearAreaHandle();
  virtual CAIAction* FindClearAreaAction();
  virtual CAIAction* FindBuddyTeamMoveAction();
  virtual CAIAction* FindGrenadeAction();
  // The first unfinished vehicle path action, and vehicle point-fire action,
  // of the lists, or null.
  CAIAction* FindVehiclePathAction() const;
  // The soldier's walk (a soldier-path action) that is not over yet.
  CAIAction* FindPathAction() const;
  CAIAction* FindVehicleFireAction() const;
  virtual CAIAction* FindBuddyTeamDragAction();
  // The first unfinished action of the kind, over the six lists in order.
  CAIAction* FindFireAction() const;
  CAIAction* FindTeamFireAction() const;
  CAIAction* FindTeamMoveFormationAction() const;
  CAIAction* FindTeamCoverPortalAction() const;
  CAIAction* FindTeamGetLOSAction() const;
  CAIAction* FindTeamPickupAction() const;
  CAIAction* FindSelfPreservationAction() const;
  // Whether the actor is ready for the query its kind answers: soldiers,
  // vehicles and props answer true, teams and squads false.
  virtual bool IsReady(uint32_t value) const = 0;
  virtual Vector3 GetAimPoint() const { return Vector3{0.0f, 0.0f, 0.0f}; }
  // Adds the handle to a list: the list index used, or 99 when the handle
  // does not resolve or the channel names no list.
  virtual int AddAction(CAIActionHandle handle, int channel, CAIAction* parent, bool in_front);
  // Queues a move of the actor to the point (ai_actor_move_to.cpp).
  void MoveTo(int32_t move_kind, const Vector3& point, int32_t word);
  // The handle of the actor's current move (a path action of his lists not
  // yet finished); none when he is not moving.
  CAIActionHandle GetCurrentActionHandle() const;
  // Some action that is not local lacks BACKGROUND or YIELDING.
  virtual bool HasForegroundAction() const;
  // Some unfinished action that is not local carries NO_CANCEL.
  virtual bool HasNoCancelAction(bool include_sub_teams) const;
  bool HasLockedAction(bool include_sub_teams) const { return HasNoCancelAction(include_sub_teams); }
  virtual bool IsDead() const { return false; }
  virtual bool IsDown() const { return false; }
  virtual bool IsOutOfAction() const { return IsDead() || IsDown(); }
  bool IsIncapacitated() const { return IsOutOfAction(); }
  bool IsDownOrDead() const { return IsOutOfAction(); }
  // One of the six lists holds a live action (its handle still names it)
  // that is not local and not both background and yielding; whether it has
  // finished is not asked.
  bool HasLiveAction() const;
  // No unfinished action that is not local, other than `except`, in the
  // lists of the channel (99: the kind code of `except`) (actor_idle.cpp).
  bool IsIdleExcept(const CAIAction* except, int channel) const;
  // The unit of the first actor of the threat list that is hostile, active
  // and not down and that holds this actor in its own threat list; null
  // when none.
  CGameObject* FindThreateningEnemy() const;
  // Whether the actor takes the other for a threat: the other must be
  // hostile to it; with `need_sight` a soldier also needs a physics line of
  // sight from its eye to the other's.
  bool TreatsAsThreat(const CAIActor* other, bool need_sight) const;
  // How far the actor sees: its sensing range.
  float GetSightRange() const;
  // The actor's view test of a point: a soldier needs the point inside its
  // field of view (SCANNING_FOVDOT); every other actor passes.
  bool TestView(const Vector3& point) const;
  // The point at which the actor is seen from the eye point.
  Vector3 GetSightedPoint(const Vector3& eye) const;
  virtual bool KeepsActionsWhenOut() const { return false; }
  // A soldier answers its fire team's actor.
  virtual CAIActor* GetTeamActor() const { return nullptr; }
  virtual uint32_t GetSyncChecksum() const;
  uint32_t GetChecksum() const { return GetSyncChecksum(); }

  // The list (0..5) whose handle resolves to the action, or 99.
  int GetActionChannel(const CAIAction* action) const;
  // Empty, or every handle stale or local, yielding or finished.
  bool IsListAvailable(int list) const;
  // The first available list of the channel's range, else its last list.
  int PickListForChannel(int channel) const;
  // Unlinks the head and lowers its action's holder count.
  void PopAction(int list);
  CAIActionHandle GetListHead(int list) const;
  // No list of the range (96, 97, 99 or a list index) holds an unfinished
  // action other than `ignore`.
  bool IsChannelFree(const CAIAction* ignore, int code) const;
  // The record of the actor's team when it has one, else its own.
  CAILeaderRecord& GetLeaderRecord();
  const CAILeaderRecord& GetLeaderRecord() const;
  void UpdateStress(float dt);
  void AccumulateUnitTimers(float dt);
  bool GetFactionFlag() const;

  CGameObject* GetUnit() const { return unit_; }
  // Links the actor and its unit both ways (null unlinks).
  void SetUnit(CGameObject* unit);
  // Called by a unit that goes: the actor keeps no pointer to it.
  virtual void ForgetUnit(const CGameObject* unit);
  bool IsActive() const { return (actor_flags & kActorActive) != 0; }
  uint32_t GetNameHash() const { return name_hash; }

  CList<CAIActionHandle>& List(int list) { return lists_[list]; }
  const CList<CAIActionHandle>& List(int list) const { return lists_[list]; }
  int32_t ListState(int list) const { return list_states_[list]; }

  uint32_t unique_id = 0;
  uint32_t name_hash = 0;
  // The unit core of a soldier or vehicle actor (not owned), or null.
  class CCore* core = nullptr;
  float spare = 0.0f;
  uint16_t side = 0;
  float view_cone = 0.0f;
  float stress = 0.0f;
  CAIThreatList threat_list{this};
  CAILeaderRecord record{this};
  uint32_t actor_flags = 0;

 protected:
  // Calls `visit(action)` for every action of the six lists that resolves,
  // list by list from the head.
  template <class Visit>
  void ForEachAction(Visit visit) const;
  CAIAction* FindFirst(CAIAction* (CAIAction::*cast)()) const;

 private:
  CGameObject* unit_ = nullptr;
  CList<CAIActionHandle> lists_[kListCount];
  int32_t list_states_[kListCount] = {};
};

// The squared distance between the body positions of two units' AI actors
// when both exist and are active; 0 otherwise.
float AIUnitsDistanceSquared(const CGameObject* a, const CGameObject* b);

// |b.x - a.x| <= r and |b.z - a.z| <= r.
bool AIWithinSquare(const Vector3& a, const Vector3& b, float r);
// |a.y - b.y| <= 1.5 and the horizontal distance of a and b is at most r.
bool AIIsWithinReach(const Vector3& a, const Vector3& b, float r);
