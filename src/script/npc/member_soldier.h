#pragma once
// The script of an AI soldier of a group: a group member that decides what
// to do with a goal tree built from his group's order. Each decision
// ("CMemberSoldier::UpdateGoal") cancels his pending callbacks, evaluates
// the tree once and runs the chosen goal, which queues his AI actions and
// schedules the next decision on his own triggers (not busy, an enemy
// close, flanked, a threat, a grenade, a timer).
#include <cstdint>
#include <string>

#include "ai/actions/ai_action_handle.h"
#include "core/math/math_types.h"
#include "script/npc/group_member_script.h"
#include "script/npc/member_goal.h"
#include "script/trigger.h"

class CAmmoPool;
class CProjectile;
struct CWaypointPath;

// The search walk's stop over a path's points from the start: each point's
// wall class (-1: no wall there, the class before it stands) and the walked
// length decide. The index of the first point of class 1 past 5.0 of walk,
// or -1 when none comes before the walk exceeds 30.0 or the points end;
// `last` is the last point walked (the first past 30.0 included).
int32_t SearchWalkStop(const Vector3& start, const Vector3* points, const int32_t* classes, int32_t count,
                       int32_t* last);

class CMemberSoldier : public CGroupMemberScript {
 public:
  static const uint32_t kUpdateGoalCallback;
  static const uint32_t kOnIdleCallback;
  static const uint32_t kOnFlankedCallback;
  static const uint32_t kOnGrenadeDetectedCallback;
  static const uint32_t kOnEnemyCloseCallback;
  static const uint32_t kOnKeepMovingCallback;
  static const uint32_t kOnMoveToSearchAreaCallback;
  static const uint32_t kOnDownCallback;
  static const uint32_t kOnFallbackCallback;
  static const uint32_t kOnDeathImminentCallback;
  static const uint32_t kOnHACKCallback;
  // A grenade is thrown only at a target strictly between these distances.
  static constexpr float kGrenadeNearest = 10.0f;
  static constexpr float kGrenadeFarthest = 30.0f;
  // Condition bits the tree reads: inside the order's area (or the order
  // has none), and a grenade-evading goal was evaluated.
  static constexpr uint8_t kConditionInArea = 0x4;
  static constexpr uint8_t kConditionGrenade = 0x8;

  CMemberSoldier();
  ~CMemberSoldier() override;
  const char* GetClassName() const override { return "CMemberSoldier"; }
  int GetClassIndex() const override { return ClassIndex(); }
  // The class-table factory and the index its registration received.
  static CSerializable* Create();
  static int ClassIndex();
  // The group member's passes; pass 2/3 the six reaction triggers (by
  // reference to their expressions); pass 4/5 the reserved and move action
  // handles, whether the triggers are set up, the condition byte, the
  // target's unit and the actions the tree's goals keep across decisions (a
  // count, at most 4, then the handles in tree order). The tree itself is
  // not saved: a loaded member builds it again from his order at his next
  // decision, as it stood (no draw, nothing scheduled), its goals taking
  // their kept actions back, so a loaded run decides as the saved one.
  void Serialize(CBitStream& stream, int pass) override;

  // --- The decision loop ---
  // Deletes the tree and, when the order runs goals, builds a new one.
  void ResetGoals() override;
  // A new order reached the unit: while the script's own AI runs and the
  // soldier is up and not still walking to his placement, he decides at once.
  void OnNewOrder() override;
  // The member is in play: he decides once he is not busy.
  bool OnSpawn() override;
  // A behaviour takes the unit over (null: none does): the one that drove
  // it lets go, a new one drives it (control mode 2), and the soldier's
  // actions and pending decisions stop (his spawn and despawn cycles go on).
  void SetBehavior(CBehavior* behavior) override;
  // As SetBehavior, but the new behaviour is not kept as his: it is given
  // the unit and drives it (control mode 2).
  void AttachBehavior(CBehavior* behavior) override;
  // A behaviour or the spawn cycles took the unit: his actions and pending
  // decisions stop.
  void OnAISuspended() override;
  // The unit is his own again (unless it is leaving play or still walking
  // to its placement): he decides once he is not busy.
  void OnAIResumed() override;
  // A script's move: ignored while an earlier one still runs or the soldier
  // is out of action; otherwise his pending decisions stop, the actor
  // moves and he decides again a second after the move ends.
  void MoveTo(int32_t move_kind, const Vector3& point, int32_t word) override;
  // A threat he knows of (an entry of his threat list) while he is not sent
  // to cover: his pending callbacks and actions stop, and he decides again
  // 4.0 s later. Nothing for no actor, one he does not know, or while busy.
  void NoticeThreat(const CAIActor* actor) override;
  // One decision; false (the callback does not stay).
  virtual bool UpdateGoal();
  // The reaction callbacks: each does nothing (and is consumed) while the
  // soldier is dead, down or without an AI actor; "OnHACK" never does
  // anything.
  bool OnIdle();
  bool OnFlanked();
  bool OnGrenadeDetected();
  bool OnEnemyClose();
  bool OnKeepMoving();
  bool OnMoveToSearchArea();
  bool OnDown();
  bool OnFallback();
  bool OnDeathImminent();
  bool OnHACK() { return false; }
  // "When not busy" decides once the soldier and his team have nothing running.
  void ArmIdle(float delay);
  // The soldier goes down: "OnDown".
  void ArmDown();
  // An enemy comes close: "OnEnemyClose".
  void ArmEnemyClose();
  // An enemy flanks him: "OnFlanked" after the flanked delay.
  void ArmFlanked();

  // --- Reactions (each returns false: its callback does not stay) ---
  virtual bool HandleIdle();
  // Cover from the flanker (from his nav position at eye height, then from
  // it), else a grenade at him when he stands 10 to 30 away; then re-armed.
  virtual bool HandleFlanked();
  // Cover from the grenade, then a pause of 1.0 + 4.0 u before deciding.
  virtual bool HandleGrenadeDetected();
  // Fire at the close enemy, or cover from him while sent to cover and
  // fully covered; cover from nowhere in particular when no enemy is named.
  virtual bool HandleEnemyClose();
  // Cover from his target (a grenade when none is found), or a search for a
  // lost one along the order's path.
  virtual bool HandleKeepMoving(bool check_area);
  virtual bool HandleMoveToSearchArea();
  virtual bool HandleDown();
  virtual bool HandleFallback();
  // Takes one frag grenade from his squad's pool (true when one was taken)
  // and, when his kind may throw, throws it at the point.
  bool ThrowGrenadeAt(const Vector3& target);
  // One frag grenade out of the pool: nothing is taken under the unlimited
  // rule; false for no pool or an empty one.
  static bool TakeGrenade(CAmmoPool* pool);
  // Whether a target at that distance is in grenade reach (both ends out).
  static bool InGrenadeWindow(float distance) { return distance > kGrenadeNearest && distance < kGrenadeFarthest; }
  // The delay "OnIdle" waits after a grenade was detected: 1.0 + 4.0 u, u
  // drawn from the scripts' generator.
  static float DrawGrenadeRearmDelay();

  // --- Cover and search moves ---
  // Takes cover from the threat point round the anchor (the order's area
  // when `use_area` allows it): distance 6.0 for direction mode 2, 8.0 for
  // 1, else 0.0. False when no action was created or the place is beyond
  // the soldier's guts (`check_guts`); else whether the action chose a place.
  virtual bool TakeCover(const Vector3& threat, int32_t count, bool arrive_standing, bool use_area, bool check_guts);
  // The request TakeCover queues: hidden from all, able to fire, round the
  // anchor, direction mode `count`, no constraint mask.
  MemberCoverRequest TakeCoverRequest(const Vector3& threat, int32_t count, bool arrive_standing, bool use_area) const;
  // Cover in the slab toward the heading point, away from the threat.
  virtual bool TakeCoverAlong(const Vector3& heading, const Vector3& threat);
  // Cover within the radius of the near point, refused when an enemy sees it.
  virtual bool TakeCoverAround(const Vector3& near, const Vector3& threat, float radius);
  // Walks toward the point along the navigation path and stops at the first
  // path point past 5.0 of walk that stands at the end of a wall (its class
  // 1), to look round from there (a path on channel 99, then a peek). No
  // such point within 30.0: false for a straight path or a walk that ended
  // within 10.0 of the point, else cover round the last point walked (15.0)
  // from the look point. True once the walk was given to the soldier.
  bool SearchToward(const Vector3& point);
  // The order's area centre when it may be used, else the soldier's position.
  Vector3 GetAnchorPosition(bool use_area) const;
  // The order's box when it may be used, else a circle round the soldier:
  // 25.0, or the radius his guts give.
  CCoverSearchArea GetCoverSearchArea(bool use_area, bool scale_by_guts) const;
  // No threat of the soldier sees the point.
  bool IsPointSafe(const Vector3& point) const;
  // The soldier's target from his threat list (a soldier), kept while that
  // soldier is up.
  void UpdateTarget();
  CCore* TargetCore() const;
  // The index of the path point nearest the soldier across, within the
  // radius (bounds included); -1 for none or no path.
  int32_t FindNearestPathPoint(const CWaypointPath* path, float radius) const;
  // Of the points covered, free and able to fire at the target, the nearest
  // (the first on ties); null for none.
  const Vector3* FindNearestFreePoint(const CList<Vector3>* points, const Vector3& target) const;
  // One of those points drawn from the scripts' generator (the fire test
  // made from 0.5 above each); null for none.
  const Vector3* PickRandomFreePoint(const CList<Vector3>* points, const Vector3& target) const;
  // The nearest falling enemy grenade or shell within 20.0 (strictly).
  const CProjectile* FindIncomingProjectile() const;
  // The targets the members of the live group have, that the soldier is
  // hostile to and does not know, enter his threat list and his team's.
  void ShareGroupThreats();

  // --- What the goals read ---
  CTrigger& BusyTrigger() { return busy_trigger_; }
  CTrigger& ThreatTrigger() { return threat_trigger_; }
  CTrigger& EnemyCloseTrigger() { return enemy_close_trigger_; }
  CTrigger& FlankedTrigger() { return flanked_trigger_; }
  CTrigger& GrenadeDetectTrigger() { return grenade_detect_trigger_; }
  CTrigger& DownTrigger() { return down_trigger_; }
  CTrigger& DeathImminentTrigger() { return death_imminent_trigger_; }
  bool CanThrowGrenades() const { return can_throw_grenades_ != 0; }
  bool IsElite() const { return is_elite_ != 0; }
  float DeathDetect() const { return death_detect_; }
  float GrenadeThrowRange() const { return gren_throw_range_; }
  // The point of the order's path a search for a lost target heads for; -1
  // for none.
  int32_t PathPointIndex() const { return path_point_index_; }
  // A line: kind, guts, the six triggers set up or not, pending callbacks.
  std::string DescribeMember() const;
  float FlankedDelay() const { return flanked_delay_; }
  float GrenadeDetectDelay() const { return grenade_detect_delay_; }
  uint8_t Conditions() const { return conditions_; }
  void SetConditions(uint8_t conditions) { conditions_ = conditions; }
  CMemberGoal* GoalRoot() const { return goal_root_; }
  // The kept actions of the tree's goals in tree order (at most `capacity`);
  // the count.
  int CollectKeptActions(CAIActionHandle* out, int capacity) const;
  bool TriggersReady() const { return triggers_ready_ != 0; }
  // The tree, one goal a line, the selected branch marked.
  std::string DescribeGoals() const;
  float GetGuts() const override;
  // --- Posse and follow orders ---
  // A posse order's name and its group key's text (hashed on from the
  // leader's entity id).
  static constexpr uint32_t kPosseOrderName = CrcStringConst("Posse");
  static constexpr uint32_t kIdleFollowMode = CrcStringConst("Follow");
  static constexpr uint32_t kIdleNoneMode = CrcStringConst("<None>");
  // The order a posse member takes: every default, no area, the goals on,
  // "Normal" self-preservation, advance and engage, search "AimAtLast", the
  // idle mode given, named "Posse", following the entity (0: nobody).
  static COrderParams MakePosseOrder(uint32_t idle, uint32_t followed_entity);
  // The point a posse sent to `point` takes cover from: 5.0 beyond it on the
  // level line from the soldier at `from` through it, 1.0 higher (straight
  // above or below him: the point itself, 1.0 higher).
  static Vector3 PosseCoverThreat(const Vector3& from, const Vector3& point);
  // The key of the live group a leader without one would lead.
  static uint32_t PosseGroupKey(uint32_t leader_entity_id);
  // With a leader: the soldier puts his order and his live group's key
  // aside (unless he already follows as a posse: the first order kept is
  // his own), leaves his group, joins the leader's and follows him. With
  // null: he takes the order put aside back, inside the group he left when
  // it still exists; nothing when nothing was put aside. The two further
  // words are not read.
  virtual void FollowUnit(CCore* leader, uint32_t unused_a, uint32_t unused_b);
  // A posse order to the point (it wins over the leader): his pending
  // decisions and actions stop, he takes cover within 13.0 of the point
  // facing away from his approach, and decides again once not busy (0.5).
  // Only a leader: the order to follow him, nothing else. Neither: nothing.
  // The order in force is replaced, not put aside.
  virtual void SetPosseOrder(const Vector3* point, CCore* leader);
  // Whether the unit's current order is a posse order.
  bool IsPosse() const override;
  // Whether an order waits to be taken back by FollowUnit (null).
  bool HasSavedOrder() const { return has_saved_order_ != 0; }
  const COrderParams& SavedOrder() const { return saved_order_; }
  uint32_t SavedGroupKey() const { return saved_group_key_; }
  // What recruitment and the posse commands ask of a group member.
  void SetPosseLeader(CCore* leader, bool, uint32_t) override { FollowUnit(leader, 0, 0); }
  void SetPosseDestination(const Vector3* destination, CCore* leader) override {
    SetPosseOrder(destination, leader);
  }
  // The soldier's AI actor as an AI soldier, or null.
  CAIActor* Soldier() const;
  // Sets the destination the moves chose last.
  void SetDestination(const Vector3& point) { SetMemberDestination(point); }

 protected:
  // The values a member kind copies from the tuning at construction.
  void SetKindValues(float death_detect, float throw_range, float flanked_delay, bool elite, bool can_throw) {
    death_detect_ = death_detect;
    gren_throw_range_ = throw_range;
    flanked_delay_ = flanked_delay;
    is_elite_ = elite ? 1 : 0;
    can_throw_grenades_ = can_throw ? 1 : 0;
  }
  // The soldier's actions cancelled (asking first, nothing spared).
  void StopActions();
  // Pending callbacks cancelled, then OnIdle (0.5), OnDown, OnEnemyClose.
  void Rearm();
  // Fire at the point from his eye (the low fire of the scripts).
  void FireAt(const Vector3& point);
  // "OnIdle" on a timer of that many seconds.
  void ArmIdleTimer(float seconds);
  // A walk to the point of the path at the index, facing its direction.
  void WalkToWaypoint(const CWaypointPath& path, int32_t index);

 private:
  // Cancels the pending decisions ("UpdateGoal" and "OnIdle").
  void CancelDecisions();
  // The six reaction triggers of the unit, made afresh; then the tree.
  void SetupReactionTriggers();
  void ShowDecision() const;
  // Whether the order's area may be used for cover (see the .cpp).
  bool MayUseArea(const COrderParams& order) const;

  CTrigger death_imminent_trigger_;
  CTrigger threat_trigger_;
  CTrigger enemy_close_trigger_;
  CTrigger grenade_detect_trigger_;
  CTrigger flanked_trigger_;
  CTrigger busy_trigger_;
  CTrigger down_trigger_;
  CMemberGoal* goal_root_ = nullptr;
  uint8_t can_throw_grenades_ = 1;
  float grenade_detect_radius_ = 20.0f;
  float grenade_detect_delay_ = 0.0f;
  float flanked_delay_ = 0.0f;
  uint8_t triggers_ready_ = 0;
  CAIActionHandle reserved_action_ = CAIActionHandle::None();
  CAIActionHandle move_action_ = CAIActionHandle::None();
  uint8_t conditions_ = 0;
  // The target's unit, by entity id (0: none).
  uint32_t target_core_ = 0;
  float death_detect_ = 1.0f;
  float gren_throw_range_ = 30.0f;
  int32_t path_point_index_ = -1;
  uint8_t is_elite_ = 0;
  // Set by a load: the next decision first builds the tree from the order.
  uint8_t rebuild_goals_ = 0;
  // The actions the tree's goals keep across decisions, in tree order, as a
  // load read them; handed to the rebuilt tree's goals.
  static constexpr int kMaxKeptActions = 4;
  CAIActionHandle loaded_kept_[kMaxKeptActions];
  uint8_t loaded_kept_count_ = 0;
  // The way back from a posse: the order and the live group's key (0: none)
  // put aside by FollowUnit, and whether anything is put aside. Saved with
  // the member (pass 4/5), so that a loaded posse member can go back.
  COrderParams saved_order_;
  uint32_t saved_group_key_ = 0;
  uint8_t has_saved_order_ = 0;
  // Pass 5's read of the order put aside: a flag, then the group key and the
  // order; a record cut short puts nothing aside (logged as a load fault).
  void ReadPutAsideOrder(CBitStream& stream);
};
