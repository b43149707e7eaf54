#pragma once
// The AI actors of fire teams and their buddy teams. A fire team holds its
// member soldiers (by unit), its leader, its squad and its two buddy teams;
// the AI manager's team table owns every team. A buddy team is one half of a
// fire team and answers its parent for the fire-team queries.
#include <cstdint>

#include "ai/ai_actor.h"
#include "ai/ai_soldier.h"
#include "core/containers/list.h"

class CAIBuddyTeam;
struct CAIFormation;
class CAISoldier;
class CAmmoPool;
class CWeapon;
class CAISquad;
class CCore;
class CAIMoveSequencer;
class CNavCell;

// Team flags.
enum AITeamFlag : uint32_t {
  kTeamPoseChangesDone = 0x1,
  kTeamSplit = 0x4,
  // The team's buddy teams were set by hand.
  kTeamBuddiesByHand = 0x4,
  // The team has reacted to the current burst of fire.
  kTeamFireReacted = 0x10,
  // Its soldiers start without the stagger of their slots.
  kTeamNoStagger = 0x80,
  // A team take-cover has run on the team.
  kTeamTookCover = 0x40,
  kTeamFlag8 = 0x100,
  kTeamFlag9 = 0x200,
  kTeamHold = 0x400,
  // The team does not react to being fired on.
  kTeamNoFireReaction = 0x800,
  kTeamBuddyAmmo = 0x1000,
  kTeamOwnsAmmo = 0x2000,
};

// The order a fire team carries out now, for the HUD's order marker: its
// kind (0 none, 1 a move, 2 a fire order), the point it was given for and
// the game time (seconds) it was given at.
struct AITeamOrder {
  static constexpr int32_t kNone = 0;
  static constexpr int32_t kMove = 1;
  static constexpr int32_t kFire = 2;
  int32_t kind = kNone;
  Vector3 point{0.0f, 0.0f, 0.0f};
  float time = 0.0f;
};

class CAITeam : public CAIActor {
 public:
  explicit CAITeam(uint32_t name_hash);
  // Lets go of its members (their soldiers lose their team handle).
  ~CAITeam() override;

  const char* GetClassName() const override { return "CAITeam"; }
  // Base fields, then by pass: the leader, the members (a 16-bit count),
  // the buddy teams, the squad and the met teams (2 / 3); the team's values
  // and, for a fire team, its ammunition pool (4 / 5). False when a read is
  // refused.
  bool SerializeActor(CBitStream& stream, int pass) override;
  // The base initialisation, then the flags (clears 2 to 6, 10 and 12; sets
  // 0, 7, 8 and 9), the stored point, direction (1, 0, 0) and mode, the
  // casualty timer (-1), the apart times and the contact timer (2).
  void Init(uint32_t side) override;
  // The per-frame update (team_update.cpp): the base update, every member
  // soldier's update, the view records, the shared threats, contacts,
  // casualty reactions and the ammunition sharing.
  void Update(float dt) override;
  void RefreshMemberRecords();
  void UpdateContacts(float dt);
  void UpdateCasualtyReactions(float dt);
  // Arms the casualty reaction (2 s) and queues the positions in order.
  static void QueueCasualtyPosition(CAITeam* team, const CList<Vector3>& positions);
  bool ArePoseChangesDone() const { return (team_flags & kTeamPoseChangesDone) != 0; }
  void ClearStrengthChange() override;
  void ApplyStrengthChange() override;
  void BroadcastView(const VornCamera* view) override;
  bool IsHostileTo(const CAIActor*) const override { return false; }
  CAITeam* AsTeam() override { return this; }
  bool IsReady(uint32_t) const override { return false; }
  // The base test; asked for sub-teams, also the buddy teams, and always the
  // member soldiers.
  bool HasNoCancelAction(bool include_sub_teams) const override;
  // A team finishes its actions with its buddy teams' and members': the
  // voice-over report player's pending line and the HUD's report lamps are
  // cleared, the team's own lists are finished (refused while locked; a
  // buddy team also while its fire team is), then each buddy team's and
  // each member's (a member with a script hears of it; a member's
  // self-preservation flag takes `allow_self_preservation`); false at the
  // first refusal. The members stop firing on the move.
  bool CancelActions(bool respect_no_cancel, const CAIAction* keep, bool soft, int allow_self_preservation,
                     int interrupted) override;
  // The team's HUD entry in its saved form: the six slot marks, then the
  // fall-back point behind a presence bit. A read refuses a cut stream or a
  // point that is not finite.
  void WriteHUDEntry(CBitStream& stream) const;
  bool ReadHUDEntry(CBitStream& stream);
  // Every buddy team and every member soldier is out of action (true for a
  // team without either).
  bool IsOutOfAction() const override;
  // The team's own checksum and its member soldiers'.
  uint32_t GetSyncChecksum() const override;
  // The sum of the member soldiers' fire bonuses (0 without a soldier).
  float GetFireBonus() const override;

  // A buddy team answers its parent fire team.
  virtual CAITeam* GetFireTeam() { return this; }
  bool IsBuddyTeam() { return GetFireTeam() != this; }
  CAISquad* GetSquad() { return GetFireTeam()->squad; }
  // The value the player's fire order compares between the team that fires
  // and the controlled soldier's own: the squad the team takes its orders
  // from.
  CAISquad* GetOrderValue() { return GetSquad(); }
  CAISquad* SetSquad(CAISquad* new_squad);
  // Unless flag 0x20 is set, clears flag 0x10.
  void ClearFlag10() {
    if ((team_flags & 0x20) == 0) team_flags &= ~0x10u;
  }

  // Puts the soldier's unit at the head of the member list (as the leader
  // when asked, with flag A bit 0), gives the soldier the team's handle,
  // renumbers the order words and takes the soldier's side. A soldier
  // without a unit cannot join.
  bool AddMember(CAISoldier* soldier, bool as_leader);
  // Takes the unit out of the member list (and out of the leader place).
  void RemoveMember(const CGameObject* unit);
  // A soldier leaves: out of the list (back to the unassigned units unless
  // kept out); with `renumber` the members below its slot move up one each
  // (a downed one keeps its slot), one reaching slot 5 becoming its squad's
  // leader; a new leader when the old one went; the order words again; an
  // emptied team finishes its actions.
  void RemoveMember(CAISoldier* soldier, bool renumber, bool keep_out);
  // The member with the highest slot above 0 other than 5 leads.
  void ChooseLeader();
  // Order words by slot 4, 3, 2, 1, 5: the next of 3, 2, 1, 0, 4 each.
  void RenumberOrder();
  // The first member soldier in the slot; with buddy teams also theirs (a
  // fire team with both).
  CAISoldier* FindMemberBySlot(int32_t slot, bool include_buddy_teams);
  // The carrier for a pickup or a drop (carry_planning.cpp): over fire-team
  // slots 1 to 4, the first member (of the buddy team of that index when it
  // is 0 or more) whose soldier character carries a soldier (`wants_carrying`)
  // or does not; the leader's slot 0 is never chosen. Its unit, or null.
  CGameObject* FindCarrier(int32_t buddy_index, bool wants_carrying);
  // The member who fetches supplies at an evacuation drop: the first in
  // slots 1, 2, 3, 4 (4 to 1 `from_top`) that carries nobody (a member whose
  // character is no soldier carries nobody). Its unit, or null.
  CGameObject* FindRestockWorker(bool from_top);
  // A member's soldier character carries a soldier.
  bool HasCarrier() const;
  // The same by each member's effective slot (CAISoldier::GetTeamSlot).
  CAISoldier* FindMemberByEffectiveSlot(int32_t slot, bool include_buddy_teams);
  CAISoldier* FindMemberByOrderWord(uint16_t order) const;
  CAISoldier* GetLeaderSoldier() const;
  // The highest slot from `slot` down to 1 that a member holds; 0 for none.
  int32_t FindOccupiedSlotAtOrBelow(int32_t slot);
  // The units of the members, then of the first and second buddy teams, each
  // put at the head of the list (emptied first unless appending).
  void CollectSoldierUnits(CList<CGameObject*>& out, bool append);
  // The members' count, plus the buddy teams' when asked.
  int CountMembers(bool include_buddy_teams);
  // Every member soldier without a self-preservation action has no
  // foreground action: the team may be ordered to fire for one of them.
  bool IsIdleForSelfPreservation();
  // Some member soldier has no unfinished soldier fire action, or holds its
  // fire (the fire request's HoldFire).
  bool HasMemberWithoutFireAction();
  // Writes the cores of the member soldiers, then of the first and second
  // buddy teams, into the array from `first` on, up to the capacity; answers
  // how many it wrote.
  int CollectMemberCores(CCore** out, int capacity, int first);
  // Calls `visit(soldier)` for the AI soldier of each member, in list order.
  template <class Visit>
  void ForEachMemberSoldier(Visit visit) {
    for (CListNode<CGameObject*>* node = members.Head(); node != nullptr;) {
      CListNode<CGameObject*>* next = node->next;
      if (CAIActor* soldier = MemberSoldier(node->value)) visit(soldier);
      node = next;
    }
  }
  template <class Visit>
  void ForEachMemberSoldier(Visit visit) const {
    const_cast<CAITeam*>(this)->ForEachMemberSoldier(visit);
  }

  // Splits the fire team into its two buddy teams: slots 4 and 3 into the
  // first, 2, 1 and 5 (then any other member) into the second, the first of
  // each leading it. False, nothing changed, for fewer than 3 members,
  // missing buddy teams or a team already split.
  bool SplitIntoBuddyTeams(bool by_raw_slot);
  bool SplitBuddyTeams() { return SplitIntoBuddyTeams(true); }
  // Brings the able members of both buddy teams back into the fire team (a
  // buddy team asks its fire team); a downed one leaves for the unassigned
  // units. Nothing for a team that is not split.
  void MergeBuddyTeams();
  // The planned size of a buddy team (index 0 or 1) of a whole team, or its
  // member count while split.
  int GetBuddyTeamSize(int index);
  bool AreBuddiesTogether() const {
    return (team_flags & kTeamSplit) != 0 && (team_flags & kTeamHold) == 0;
  }
  bool GetFlag10() const { return (team_flags & kTeamSplit) != 0 && (team_flags & kTeamHold) != 0; }
  // Splits the ammunition pool between separated halves, or merges it back
  // once the team is together again and its members stand within 10 units of
  // the leader.
  void UpdateAmmoSharing();

  // Reserved positions of a squad, keyed by the soldier's unique id (0:
  // nobody); reserved_positions.cpp.
  static void ReservePosition(CAISquad* squad, uint32_t key, const Vector3& position);
  static bool GetReservedPosition(const CAISquad* squad, uint32_t key, Vector3& out);
  static void ReleasePosition(CAISquad* squad, uint32_t key);
  static void CollectReservedPositions(const CAISquad* squad, CList<Vector3>& out);
  // Whether another soldier's reservation lies within 1.5 in height and the
  // radius across (-1: the formation line spacing) of the point.
  static bool IsPositionReserved(const CAISquad* squad, uint32_t key, const Vector3& point, float radius);

  // Team queries (team_queries.cpp). Setters and tests walk the first and
  // second buddy team, then the team's own members. An all-test of a team
  // without member soldiers answers true, an any-test false.
  void SetMembersFireOnMove(bool value);
  // Flag word B bit 8; flag word A bits 15 (self-preservation allowed), 16
  // (no self-preservation) and 27 (targets need a line of sight).
  void SetMembersFlagB8(bool value);
  void SetMembersSelfPreservation(bool value);
  void SetMembersNoSelfPreservation(bool value);
  void SetMembersNeedLineOfSight(bool value);
  // Flag word A bit 10 cleared on the team's own members only.
  void ClearMembersFlagA10();
  void SetMembersFovCosine(float cosine);
  // Every member aims along the direction.
  void FaceMembers(const Vector3& direction);
  bool AllMembersFlagA26();
  bool AreAllMembersInPose(int32_t pose);
  // A member with an empty animation queue counts as idle.
  bool AreAllMembersIdle();
  // Every member runs a self-preservation action or has no active action.
  bool AreMembersSelfPreserving();
  // No member's cover level is 1 or 2 (nor 3 unless lenient).
  bool AreAllMembersCovered(bool lenient);
  // A member's front clip is a starting, stopping, walking or stepping one.
  bool IsAnyMemberPlayingAction();
  bool IsAnyMemberFiring();
  // A member runs no soldier fire, or one that carries flag bit 18.
  bool IsAnyMemberNotFiring();
  // Buddy teams only when asked.
  bool IsAnyMemberUsingFrontCone(bool include_buddy_teams);
  // A member's view cone is valid (its flags bit 0).
  bool HasMemberViewCone();
  // The team, then its buddy teams, then each member has an active action.
  bool HasActiveActionAnywhere();
  // The team or one of its buddy teams runs an action of its own.
  bool RunsTeamAction() const;
  // A member of the team or of its buddy teams walks (its character's front
  // animation command is of kind 4 to 7).
  bool AnyMemberActionKind4to7() const;
  // The squad leader or a soldier of the team or its buddy teams speaks at
  // the priority.
  bool IsAnyMemberSpeaking(float priority);
  // The first member other than the excluded one that is not busy (flag A
  // bit 8) and stands near and in front of the point; null for none.
  CAISoldier* FindFreeMemberNearAndInFront(const CAISoldier* excluded, const Vector3& point,
                                           const Vector3* direction, float radius);
  // Appends the handles of the team's unfinished cover-window (cover-portal)
  // actions, in list order.
  void CollectCoverWindowActions(CList<CAIActionHandle>& out) const;
  void CollectCoverPortalActions(CList<CAIActionHandle>& out) const;
  bool IsAnyMemberBusy();
  bool IsAnyMemberInVehicle();
  bool AreAllMembersInVehicles();
  // The mean of the member soldiers' positions; the leader's position (or
  // the origin) for a team without members.
  Vector3 GetCentroid();
  // Whether every member soldier stands within 0.5 of the line along the
  // direction through the leader (with a formation: the points are the
  // formation's anchor plus each member's slot offset).
  bool IsLinedUpAlong(const Vector3& direction, const struct CAIFormation* formation);
  // False while the team runs an unfinished line-of-sight action (or, when
  // it runs none, an unfinished move in formation) whose line-of-sight plan
  // is not ready; soldiers hold their fire actions back until then.
  bool IsLOSPlanReady() const;
  // The move sequencer of the running team line-of-sight action, else of
  // the running move in formation; null for none. `built` (when given) is
  // set to 1 first, then to the sequencer's built byte when there is one.
  CAIMoveSequencer* GetActionMoveSequencer(uint8_t* built) const;
  // The fire team's halt counter (a buddy team sets its fire team's).
  void SetHaltCounter(int32_t value);
  // A member whose core is a civilian or soldier unit (control kind 1 or 2)
  // has a group-member script that is bound to a spawn node or follows a
  // leader as a posse member.
  bool IsAnyMemberScripted();
  // While the AI's stress switch is on: every member's stress rises by the
  // amount, kept within 0 and 100.
  void AddMembersStress(float amount);
  // Every member soldier's character has rounds for its weapon.
  bool DoAllMembersHaveAmmo();
  // A member's current weapon record has its third flag byte set (the light
  // machine guns); buddy teams only when asked and the team is split, the
  // first then the second (a missing second ends the walk with false).
  bool AnyMemberWeaponFlag(bool include_buddy_teams);
  // Whether the team is its leader's faction's fire team of that index (0 to
  // 3); GetFireTeamIndex answers 4 for none.
  bool IsFactionTeam(int index);
  int GetFireTeamIndex();
  // The other fire team named beside this one in its leader's faction
  // record (fire teams 0 and 1, 2 and 3 go in pairs); null for none.
  CAITeam* GetPartnerTeam();
  // The facing the team takes for a point: from its leader towards it (the
  // leader's facing when it stands there).
  Vector3 GetFacingTowards(const Vector3& point);
  // The facing of a move in formation: the heading (in and out; from the
  // leader towards the target when null) and the point the formation faces;
  // the result code (1 lets the leader peek).
  int32_t ComputeFormationFacing(const uint32_t* facing_code, const CNavCell* cell, Vector3& heading,
                                 Vector3& facing_point, const Vector3& target);
  // After a move in formation (mode 0).
  void AfterMoveUpdate(int32_t mode);
  // The team's last move: where it ended, the way it faced there and the
  // formation kind it ended in.
  void NoteLastMove(uint32_t kind, const Vector3& point, const Vector3& direction);
  CAISoldier* FindMemberByOrderIndex(uint16_t order) const { return FindMemberByOrderWord(order); }
  // The team-fire mark (bit 16 of flag word B) of every soldier of the team
  // and of its buddy teams.
  void SetBuddyFlag16(bool on);
  // The portal mark (bit 27 of flag word B) of every soldier of the team and
  // of its buddy teams.
  void SetBuddyFlag27(bool on);

  // Facing, line and fire geometry (team_facing.cpp, team_fire_geometry.cpp).
  // The facing of the mode (0 to 7) for a point at the wall cell, written to
  // `facing` and to `copy` when given; mode 6 (and a mode outside 0..7)
  // leaves `facing` as it is.
  static void GetCellFacing(int32_t mode, const CNavCell* cell, CAITeam* team, const Vector3& point,
                            Vector3& facing, Vector3* copy);
  // The facing at a point of the navigation: the nearest wall's mode and cell
  // (each replaced by the caller's when given), then GetCellFacing. False,
  // nothing written, when the query finds no wall.
  bool GetFacingAtPoint(const Vector3& point, const int32_t* mode, const CNavCell* cell, Vector3& facing,
                        int32_t* out_mode);
  // After a move in formation: members without an active action that look
  // into a nearby wall turn along it.
  void TurnMembersFromWalls(int32_t mode);
  // Every member soldier (or its formation point) lies within 0.5 of the
  // line through the leader along the direction.
  bool AreMembersInLine(const Vector3& direction, const CAIFormation* formation);
  // Whether a fire order at the point in the direction is possible.
  bool CanFireAt(const Vector3& point, const Vector3& direction);
  // The members that fire first (appended to `shooters`) and the others of
  // the team's own list (appended to `rest`); every output may be null.
  // False when no group could be chosen.
  bool ChooseFireGroup(const Vector3& direction, const Vector3& point, const CAIFormation* formation, int wanted,
                       CList<CAISoldier*>* shooters, CList<CAISoldier*>* rest, bool* corner, Vector3* aim_point,
                       Vector3* corner_position);
  // A member stands near the goal of the running team move (within reach
  // 2.0), or, without one, plays an action clip under a team fire that has
  // its goal.
  bool IsAnyMemberNearMoveGoal();

  // The team's ammunition pool (null: none). With `owned` the team takes the
  // pool (kTeamOwnsAmmo) and frees it when it lets go of it; a pool it owned
  // before is freed.
  void SetAmmoPool(CAmmoPool* pool, bool owned);
  CAmmoPool* GetAmmoPool() const { return ammo_pool; }
  // The pool a member's weapon draws from: the weapon's own when it has one,
  // else this team's (null: none).
  CAmmoPool* GetWeaponAmmoPool(const CWeapon* weapon) const;
  // A member's threat: a reference in the shared list of the fire team and
  // of each of its two buddy teams.
  void AddThreat(const CAIThreatEntry& entry);

  CList<CGameObject*> members;
  CGameObject* leader = nullptr;
  CAmmoPool* ammo_pool = nullptr;
  CAISquad* squad = nullptr;
  CAIBuddyTeam* buddy_teams[2] = {nullptr, nullptr};
  // Raised and lowered by the team actions that run on the team.
  int32_t running_count = 0;
  uint32_t team_flags = 0;
  float countdown = 0.0f;
  float casualty_timer = -1.0f;
  Vector3 stored_point{0.0f, 0.0f, 0.0f};
  Vector3 stored_direction{1.0f, 0.0f, 0.0f};
  uint32_t stored_mode = 0;
  // The handles of the teams already met, one time per fire team of the
  // faction and the contact check's period.
  CList<uint32_t> met_teams;
  float apart_time[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  float contact_timer = 2.0f;
  // The fallen members' positions the casualty reaction still handles.
  CList<Vector3> casualty_positions;
  // Five copies of member view cones (the first is the last member's).
  AIViewCone member_records[5];
  // The team's boredom period: while above 0 no member fidgets.
  float shared_idle_timer = 0.0f;
  // Counts of what the update did, for the log and the tests.
  uint32_t contacts_posted = 0;
  uint32_t last_voice_event = 0;
  uint32_t step_backs = 0;
  static constexpr uint32_t kMaxCasualtyPositions = 64;
  // Buddy-team moves of this team in their corner-fire phase.
  int32_t corner_fire_count = 0;
  // Doorway and stair covers under way on the team: raised once by each
  // cover-portal action as it starts, lowered once as it ends.
  int32_t portal_count = 0;
  // What the team's machine gunners fire at under a team fire order.
  CGameObject* gunner_target = nullptr;
  // What the members know, shared (threat_list.h).
  CAITeamThreatList shared_threats;
  // The order under way (kept on the fire team).
  AITeamOrder current_order;
  // The fire team takes an order of the kind at the point, now.
  void SetCurrentOrder(int32_t kind, const Vector3& point);
  void ClearCurrentOrder();
  // The fire team carries out an order: it was given and the team (or a
  // buddy team) still runs an action of its own.
  bool HasCurrentOrder() const;
  static constexpr uint32_t kMaxMetTeams = 256;

 protected:
  static CAIActor* MemberSoldier(CGameObject* unit);
};

class CAIBuddyTeam : public CAITeam {
 public:
  explicit CAIBuddyTeam(uint32_t name_hash) : CAITeam(name_hash) {}

  const char* GetClassName() const override { return "CAIBuddyTeam"; }
  // The team's own fields, then (passes 2 / 3) the parent fire team and the
  // second link, each as a presence bit and the object id in 32 bits.
  bool SerializeActor(CBitStream& stream, int pass) override;
  CAITeam* GetFireTeam() override { return parent != nullptr ? parent : this; }
  // Makes the fire team its parent and the other buddy team its sibling; a
  // buddy team without a pool uses the fire team's, without owning it.
  void LinkToFireTeam(CAITeam* fire_team, CAITeam* sibling = nullptr);

  CAITeam* parent = nullptr;
  CAITeam* second = nullptr;
};
