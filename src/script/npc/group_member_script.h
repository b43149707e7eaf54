#pragma once
// The script of a member of a script group, least until the groups are
// built: an NPC script whose own AI runs from the start (control mode 1),
// with what the spawn manager asks of it: the spawn hand-over, being sent
// away to a spawn node, and the despawned and leaving flags.
#include "core/math/math_types.h"
#include "script/npc/npc_script.h"
#include "script/npc/order_params.h"

class CCore;
class CGroupAI;
struct CWaypoint;

class CGroupMemberScript : public CNPCScript {
 public:
  CGroupMemberScript() { SetInitialControlMode(kControlOwnAI); }
  const char* GetClassName() const override { return "CGroupMemberScript"; }
  int GetClassIndex() const override;

  // The unit entered the world at `start` heading for `destination`; the
  // flags start clear again and the player flag is kept.
  void OnSpawned(const CWaypoint* start, const CWaypoint* destination, bool player, bool extra);
  // The member leaves: it goes to the nearest spawn node of its faction and
  // leaves the map there.
  void SendToDespawn(CCore* core);
  // The spawn manager queued the unit's despawn.
  void MarkDespawned() { despawned_ = true; }
  bool IsDespawned() const override { return despawned_; }
  CGroupMemberScript* AsGroupMemberScript() override { return this; }
  bool IsLeaving() const { return leaving_; }
  bool IsPlayerSpawn() const { return player_spawn_; }
  // Whether the member may head for the point: no other soldier of his
  // team reserved or occupies it, no other member of his live group stands
  // or is heading within 0.9 of it (a claim stays for a second, or while
  // its soldier still walks), and no enemy sees it.
  bool IsDestinationFree(const Vector3& point) const;
  // Whether a hostile actor that is up has a line of sight to the point.
  bool IsPointVisibleToEnemy(const Vector3& point) const;
  // The point the member was sent to on its spawn.
  const Vector3& SpawnDestination() const { return destination_; }
  // A move order (to a team of this one soldier) or a single soldier's
  // take-cover reached the member. The plain member script only notes it;
  // the member kinds act on it.
  virtual void NotifyOrder();
  // The member's two state questions: a despawn at a spawn node has begun
  // (the member leaves), and the member follows a leader as a posse member
  // (the member kinds answer that; the plain member script never does).
  virtual bool IsBound() const { return leaving_; }
  virtual bool IsPosse() const { return false; }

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
  // Moves the member's soldier into the AI team of that name (nothing for a
  // civilian or a soldier out of action).
  void JoinTeam(uint32_t key);
  // The unit's current order (the defaults without a unit).
  COrderParams& GetOrder(COrderParams& out) const;
  // Whether the order has an area and the member stands in it.
  bool IsInOrderArea() const;
  bool IsOfficer() const { return officer_; }
  void SetOfficer(bool officer) { officer_ = officer; }

 private:
  int32_t ai_state_ = kAIStateNormal;
  bool despawned_ = false;
  bool leaving_ = false;
  bool player_spawn_ = false;
  bool officer_ = false;
  Vector3 destination_{0.0f, 0.0f, 0.0f};
};

class CAISoldier;
// Moves the unit's soldier out of his AI team into the team of that name: a
// fire team's (slots shifted, with its buddy teams) or one of his own; his
// carried rounds go with him.
void MoveSoldierToTeam(CCore* unit, CAISoldier* soldier, uint32_t key, bool fire_team);
