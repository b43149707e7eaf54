#pragma once
// The script of a unit of the group AI: an NPC script whose own AI runs
// from the start (control mode 1). It binds the unit to its live group and
// AI fire team, runs the cycles that take the unit out of play and back in
// through the level's spawn nodes (spawning at a placement, despawning at a
// node, capturing a node), and answers the point tests the member goals
// choose their destinations with.
#include "core/math/math_types.h"
#include "script/npc/npc_script.h"
#include "script/npc/order_params.h"

class CCore;
class CAITeam;
class CGroupAI;
struct CSpawnNode;
struct CWaypoint;
struct CWaypointPath;

class CGroupMemberScript : public CNPCScript {
 public:
  CGroupMemberScript() { SetInitialControlMode(kControlOwnAI); }
  const char* GetClassName() const override { return "CGroupMemberScript"; }
  int GetClassIndex() const override;

  static const uint32_t kOnSpawnCallback;
  static const uint32_t kOnPreDespawnCallback;
  static const uint32_t kOnDespawnCallback;
  static const uint32_t kOnCaptureNodeCallback;
  static const uint32_t kOnDoneScoringCallback;
  static const uint32_t kOnDoneCapturingCallback;
  // The voice-over cues of a member that reaches its spawn placement with
  // its announce flag, and of a captured node.
  static constexpr uint32_t kSpawnAnnounceCue = 0x1985E009u;
  static constexpr uint32_t kNodeCapturedCue = 0xD7A7F064u;

  // Enabled, with an AI actor that is not dead: the cycles go on only
  // while this holds.
  bool IsMemberEnabled() const;
  // The class's own values (pass 4/5) and its spawn node (pass 2/3, by the
  // name of the node's path); a read with `spawning` clear enters the unit
  // in the player's roster again.
  void Serialize(CBitStream& stream, int pass) override;

  // --- The spawn and despawn cycles ---
  // The member walks to the placement (or only turns to its direction when
  // he stands within 0.1 of it) and, once his own actions are done, OnSpawn
  // runs. The spawn counts for his faction.
  void SpawnAt(const Vector3& position, const Vector3& direction, bool announce);
  // The spawn manager's hand-over of a new unit at its start waypoint; the
  // player flag is kept.
  void OnSpawned(const CWaypoint* start, const CWaypoint* destination, bool player, bool announce);
  // The member joins his team, leaves his spawning state, enters the
  // roster and announces himself when asked to.
  virtual bool OnSpawn();
  // Sends the member to the node's stand point, then into the node, where
  // he leaves play (nothing for a member without an actor, disabled, dead
  // or already despawned; nothing for a null node).
  void DespawnAtNode(CSpawnNode* node);
  // The same at the nearest free node of his faction.
  void DespawnAtNearestNode();
  void SendToDespawn(CCore*) { DespawnAtNearestNode(); }
  virtual bool OnPreDespawn();
  virtual bool OnDespawn();
  bool OnDoneScoring();
  // The member walks into the node and, 5 seconds after he stands there,
  // the node changes hands and he walks back out.
  void StartCapture(CSpawnNode* node);
  bool OnCaptureNode();
  bool OnDoneCapturing();
  // Takes the member out of the fight: callbacks and actions cancelled, the
  // soldier dead and inactive, the script disabled.
  virtual void Kill();
  // The spawn manager took the unit back.
  void MarkDespawned();
  bool IsDespawned() const override { return despawned_; }
  bool IsSpawning() const override { return spawning_; }
  void ResetSpawnFlags() override;
  CGroupMemberScript* AsGroupMemberScript() override { return this; }
  // A despawn or capture at a node has begun.
  bool IsLeaving() const { return bound_; }
  bool IsPlayerSpawn() const { return player_spawn_; }
  CSpawnNode* SpawnNode() const { return spawn_node_; }
  bool WillAnnounceSpawn() const { return announce_spawn_; }
  // Whether the member may head for the point: no other soldier of his
  // team reserved or occupies it, no other member of his live group stands
  // or is heading within 0.9 of it (a claim stays for a second, or while
  // its soldier still walks), and no enemy sees it.
  bool IsDestinationFree(const Vector3& point) const;
  // Whether a hostile actor that is up has a line of sight to the point.
  bool IsPointVisibleToEnemy(const Vector3& point) const;
  // The destination the member's moves chose last.
  const Vector3& Destination() const { return destination_; }
  // A move order (to a team of this one soldier) or a single soldier's
  // take-cover reached the member. The plain member script only notes it;
  // the member kinds act on it.
  virtual void NotifyOrder();
  // The unit took a new order: a member with a goal tree builds it again
  // from the order (ResetGoals) and, while his own AI runs, decides at once
  // (OnNewOrder). The plain member script has no tree.
  virtual void ResetGoals() {}
  virtual void OnNewOrder() {}
  // The member is told that the actor threatens him. The plain member
  // script takes no notice; the member kinds break off what they do.
  virtual void NoticeThreat(const CAIActor* /*actor*/) {}
  // The member's two state questions: a despawn at a spawn node has begun
  // (the member leaves), and the member follows a leader as a posse member
  // (the member kinds answer that; the plain member script never does).
  virtual bool IsBound() const { return bound_; }
  virtual bool IsPosse() const { return false; }
  bool IsInPosse() const { return IsPosse(); }
  // A recruitment behaviour takes the member into a leader's posse (null:
  // the member leaves it), and sends the posse to a point (null: none).
  // Members that cannot follow ignore both.
  virtual void SetPosseLeader(CCore* /*leader*/, bool /*human_shield*/, uint32_t /*shield_cinematic*/) {}
  virtual void SetPosseDestination(const Vector3* /*destination*/, CCore* /*leader*/) {}

  // The member's AI state: normal, or held by an action (a vehicle's
  // get-in or get-out keeps the member's own AI out meanwhile).
  static constexpr int32_t kAIStateNormal = 0;
  static constexpr int32_t kAIStateHeld = 2;
  int32_t GetAIState() const { return ai_state_; }
  // Asking for the current state answers true. A held member is not set
  // back to normal this way, and nothing changes while the script has no
  // unit or is not driven (control mode 2): false.
  bool SetState(int32_t state);

  // Whether the member may take the point: each test whose bit is in the
  // mask must hold, in this order: 0x01 covered from every threat it knows,
  // 0x02 the destination free, 0x04 the move within its guts, 0x10 hidden
  // from its target, 0x20 able to fire at its target from there, 0x40 out
  // of a hostile turret's aim, 0x80 inside its order's area (0x08 has no
  // test; the target tests pass without a target).
  bool CheckPoint(const Vector3& point, uint32_t mask) const;
  // The actions' name for the same test.
  bool IsPositionAllowed(const Vector3& point, uint32_t mask) const { return CheckPoint(point, mask); }
  bool IsPointCovered(const Vector3& point) const;
  bool IsPointHiddenFromTarget(const CAIActor* target, const Vector3& point) const;
  bool IsMoveWithinGuts(const Vector3& point) const;
  bool CanFireFrom(const Vector3& from, const Vector3& target) const;
  bool IsSafeFromVehicleAim(const Vector3& point) const;
  bool IsPointInOrderArea(const Vector3& point) const;
  // Of the path's points passing CheckPoint's mask, the nearest to `at` in
  // three dimensions (the first of equally near ones); -1 for none.
  int32_t FindNearestUsablePathPoint(const CWaypointPath& path, const Vector3& at, uint32_t mask) const;
  // The first of the path's points, in path order, passing the mask; -1 for
  // none.
  int32_t FindFirstUsablePathPoint(const CWaypointPath& path, uint32_t mask) const;
  // The target the member's live group shares (null without a live group).
  CAIActor* GetGroupTarget() const;
  // The member's courage; the member kinds answer their own.
  virtual float GetGuts() const { return 0.0f; }

  // --- The unit's group and team ---
  // The unit (null without an AI actor or a unit) and its live group (null
  // unless the unit is in the world and has one).
  CCore* GetUnit() const;
  CGroupAI* GetGroupAI() const;
  // The AI team the member fights in: its live group's key when that group
  // is a fire team, else the hash of the script's name followed by "_FT".
  uint32_t GetFireTeamKey() const;
  // The hash of the script's name followed by "_FT".
  uint32_t OwnTeamKey() const;
  // The fire team (a team with buddy teams) the soldier is in now, or null.
  CAITeam* CurrentFireTeam() const;
  // Moves the member's soldier into the AI team of that name (nothing for a
  // civilian or a soldier out of action).
  void JoinTeam(uint32_t key);
  // The unit's current order (the defaults without a unit).
  // The unit's current order (the defaults without a unit); a member kind
  // may obey only part of it.
  virtual COrderParams& GetOrder(COrderParams& out) const;
  // Whether the order has an area and the member stands in it.
  bool IsInOrderArea() const;
  bool IsOfficer() const override { return officer_; }
  void SetOfficer(bool officer) { officer_ = officer; }

 private:
  // SpawnAt's body; the spawn manager's hand-over leaves the team's actions
  // alone.
  void WalkToPlacement(const Vector3& position, const Vector3& direction, bool announce, bool finish_team_actions);
  // Walks the member to the point, facing the direction on arrival.
  void MoveMember(const Vector3& point, const Vector3& facing);
  // Schedules the callback once the unit (with its team, when asked) has
  // no action running.
  void ScheduleWhenNotBusy(uint32_t callback, bool include_team, float delay);
  // The actor's and the team's actions and the pending callbacks.
  void CancelEverything();

  int32_t ai_state_ = kAIStateNormal;

 protected:
  void SetMemberDestination(const Vector3& point) { destination_ = point; }

 private:
  Vector3 destination_{0.0f, 0.0f, -1000.0f};
  uint32_t word_a_ = 0;
  CSpawnNode* spawn_node_ = nullptr;
  uint32_t word_b_ = 0;
  bool bound_ = false;
  bool despawned_ = false;
  bool spawning_ = false;
  bool officer_ = false;
  bool announce_spawn_ = false;
  bool player_spawn_ = false;
};

class CAISoldier;
// Moves the unit's soldier out of his AI team into the team of that name: a
// fire team's (slots shifted, with its buddy teams) or one of his own; his
// carried rounds go with him.
void MoveSoldierToTeam(CCore* unit, CAISoldier* soldier, uint32_t key, bool fire_team);
