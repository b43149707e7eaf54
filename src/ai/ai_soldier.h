#pragma once
// The AI actor of a soldier: a class of the class table, so that a loaded
// snapshot can create it again. It drives its unit (the soldier game object),
// belongs to a fire team by handle, and hears of shots passing near it.
#include <cstdint>

#include "ai/ai_actor.h"
#include "ai/ai_scanner.h"
#include "ai/ai_voice.h"
#include "ai/hand_signals.h"
#include "core/containers/list.h"
#include "core/math/math_types.h"
#include "core/messages/message_handler.h"

class CBitStream;
class CHuman;
class CNavCell;
class CNavRegion;
class CSoldier;
struct NearShotNotice;

// The soldier's fire sector: the direction U it fires along, a second
// direction F of the same record and the cosine of its half angle; bit 4 of
// the flags is set while a sector is set.
struct AIFireSector {
  static constexpr uint32_t kSet = 0x10;
  uint32_t flags = 0;
  Vector3 direction{0.0f, 0.0f, 0.0f};
  Vector3 second{0.0f, 0.0f, 0.0f};
  float cosine = 0.0f;
};

// What a viewer states it looks at: its eye, the point or scan direction
// looked at, the unit direction of view and the cosines that bound it. Bit
// 0 of the flags is set while the cone is valid.
struct AIViewCone {
  Vector3 eye{0.0f, 0.0f, 0.0f};
  Vector3 target{0.0f, 0.0f, 0.0f};
  Vector3 direction{0.0f, 0.0f, 0.0f};
  float fov_cosine = 0.0f;
  CGameObject* viewer = nullptr;
  uint32_t flags = 8;
  float cone_cosine = 0.0f;

  // Pass 2 / 3 the viewer as an object reference; pass 4 / 5 the values.
  // False when a read runs short.
  bool Serialize(CBitStream& stream, int pass);
  uint32_t Checksum() const;
};

// The zone a soldier covers with point fire: made at its initialisation,
// owned by it.
struct AIFireZone {
  uint32_t word = 1;
  Vector3 position{0.0f, 0.0f, 0.0f};
  Vector3 reach{0.0f, 0.0f, 0.0f};  // the look direction times the zone's length
  float spread = 0.7f;
  uint32_t words[5] = {};
};

// The soldier's first flag word.
enum AISoldierFlagA : uint32_t {
  kSoldierLeadsTeam = 1u << 0,
  kSoldierBulletNear = 1u << 4,
  kSoldierCarried = 1u << 6,
  // Busy: sent to cover or on its way (no pickup, no idle behaviour, no
  // self-preservation); the take-cover orders and a walk set it, the end of
  // the walk clears it.
  kSoldierBusy = 1u << 8,
  kSoldierTargetsAnyone = 1u << 9,
  // The scanner keeps looking round while the soldier runs actions.
  kSoldierScansWhileActing = 1u << 10,
  // The same mark as kSoldierScansWhileActing, read by the formation
  // placement: the soldier in the anchor's slot keeps no clearance from the
  // squad.
  kSoldierSkipsAnchorClearance = kSoldierScansWhileActing,
  // The soldier is muted: its lines carry only their gestures.
  kSoldierMuted = 1u << 11,
  // Firing: no obstacle test in front of the weapon.
  kSoldierFiring = 1u << 14,
  // Set again when an order or a walk ends, or a take-cover keeps the soldier
  // in place.
  kSoldierSelfPreservationAllowed = 1u << 15,
  kSoldierNoSelfPreservation = 1u << 16,
  kSoldierSettleAllowed = 1u << 17,
  // Its fire pins the enemy down, and a team it leads is pinned down when
  // alerted.
  kSoldierPinsEnemy = 1u << 21,
  // The aim is held (a fire zone's direction): the fire action does not
  // turn the soldier.
  kSoldierHoldsAim = 1u << 26,
  kSoldierTargetNeedsSight = 1u << 27,
  kSoldierFidgetReady = 1u << 28,
  kSoldierRejoin = 1u << 30,
  kSoldierIdleAllowed = 1u << 31,
};

// The soldier's second flag word.
enum AISoldierFlagB : uint32_t {
  kSoldierAimedAt = 1u << 2,
  kSoldierSeen = 1u << 3,
  kSoldierPinned = 1u << 5,
  kSoldierStandsWhenIdle = 1u << 7,
  // The soldier tracks its targets itself: its fire aims at the target's aim
  // point (set by its scanner, cleared when a fire action ends badly).
  kSoldierTracksTargets = 1u << 12,
  // The soldier keeps attending to its claim when a line ends.
  kSoldierKeepsClaim = 1u << 11,
};

// The alert level a firing soldier keeps (its voice record's alert state).
inline constexpr int32_t kAlertFiring = 3;

// Movement-state sets of the soldier's character.
enum AIMovementSet : uint32_t {
  kMovementSetA = 0x1,  // standing
  kMovementSetB = 0x2,
  kMovementSetC = 0x4,  // sighting from cover
};

class CAISoldier : public CAIActor {
 public:
  // A soldier without a name; it joins the near-shot list and turns the AI
  // manager's scanning on.
  CAISoldier();
  // It leaves the near-shot list and its team and frees its fire zone.
  ~CAISoldier() override;

  // The soldier's own initialisation when it joins the game: the base
  // initialisation for the side, the slot, the flag words (A keeps bits 10
  // and 23 to 26 and takes 15, 17 and 31; B keeps 6 and 11 to 31, clears 2,
  // 3, 5, 7, 9 and 10 and takes 0, 1, 4 and 8), the timers from the tuning,
  // the fire zone and four turn tickets (turn lists 1 to 4).
  void InitSoldier(uint32_t side, int32_t slot);
  // The navigation step: looks the region and its nearest wall up again
  // when the eye moved more than 0.0001 on an axis (or when forced), then
  // reacts to grenades and rebuilds the list of hostile soldiers that aim at
  // it.
  void UpdateNavRegion(bool force = false);
  static constexpr int kVersion = 5;

  // The class-table factory.
  static CSerializable* Create();
  // The index the class-table registration stored; -1 before it ran.
  static int ClassIndex();
  const char* GetClassName() const override { return "CAISoldier"; }
  int GetClassIndex() const override { return ClassIndex(); }

  // Base fields and the view cone, then by pass: the team handle and the
  // unit, linked object and pending attacker (2 / 3); the soldier's values,
  // its fire zone and its action words (4 / 5). False when a read is
  // refused.
  bool SerializeActor(CBitStream& stream, int pass) override;
  // The base checksum and every saved value of the soldier.
  uint32_t GetSyncChecksum() const override;
  // 0.01 while the soldier holds a weapon and has an unfinished soldier-fire
  // action; else 0.
  float GetFireBonus() const override;
  // The per-frame update (soldier_update.cpp): view cone, threats and
  // actions, navigation, timers, a pending health change, stress, idle
  // fidgets, rejoining the fire team, cover and ammunition reports, weapon
  // settling, reloading and self-preservation, in that order.
  void Update(float dt) override;
  CAIActor* AsSoldier() override { return this; }
  bool IsReady(uint32_t) const override { return true; }
  // Its unit's position (the character's ground position).
  Vector3 GetPosition() const override;
  Vector3 GetBodyPosition() const override { return GetPosition(); }
  // 1.9 above its ground position.
  Vector3 GetEyePosition() const override;
  bool IsDead() const override { return dead; }
  bool IsDown() const override { return down; }
  // The fire team's actor: its team handle resolved (null when stale).
  CAIActor* GetTeamActor() const override;
  // Keeps the point and direction of a facing override when the flag changes.
  void SetFacingOverride(bool on, const Vector3* point, const Vector3* direction) override;

  // A unit that goes also leaves the team.
  void ForgetUnit(const CGameObject* unit) override;

  // A shot passed near (the near-shot notices): with a shooter it can
  // target, stress rises by VO_STRESS_BULLETDETECTED times the notice's
  // intensity (held within 0 and 100); a hostile shooter sets flag A bit 4.
  void OnBulletNear(const NearShotNotice& notice);
  // Being fired on: nothing while the reaction timer is below 0.2 or a
  // buddy-team move runs. Without a team the soldier finishes its actions
  // and clears the area around (point x + 5, y, z + 0.25) itself; a team
  // without kTeamNoFireReaction resets every member's reaction timer,
  // finishes its actions and clears the area as a team (channel 99).
  void ReactToFire(uint32_t word, const Vector3& point, const Matrix44& area) override;
  // Flag A bit 27 asks for a line of sight between the eyes first; then
  // hostile actors, or any actor while bit 9 is set.
  bool CanTarget(const CAIActor* actor) const;
  // The fire point (the override point while the override is set; else the
  // unit's position 1.9 up), plus the fire-point offset when asked.
  Vector3 GetFirePoint(bool add_offset) const;
  // Rays (layer 11) from `from` (or the fire point) to the target; with
  // three rays also from 0.3 to either side. True when none hits.
  bool IsShotClear(const Vector3& target, const Vector3* from, bool three_rays) const;
  // The point a viewer aims at: the eye when the viewer's point (given) is in
  // sight of it and a ray from the eye is clear, else the fire point with
  // its offset. `eye_clear`, when given, tells whether the eye was taken on
  // that clear ray.
  Vector3 GetShotOrigin(const Vector3* viewer, bool* eye_clear = nullptr) const;
  // The sensing range the scanner keeps (SCANNING_FOVDISTANCE at start).
  float GetScannerValue() const { return scanner.GetFovDistance(); }

  // Queries and small operations.
  // The team actor of the handle when the handle still resolves.
  CAITeam* GetTeam() const;
  // Whether the soldier's navigation step has found the region it stands in,
  // and that region's id (0 while it has none).
  bool HasNavTracker() const { return nav_region != nullptr; }
  uint32_t GetCurrentRegion() const;
  // Stores the handle and restarts the team-distance timer.
  void SetTeamHandle(uint32_t handle);
  void ClearTeamHandle() { team_handle = 0; }
  // The core's slot override under control kind 2, else the fire-team slot.
  int32_t GetTeamSlot() const { return fire_team_slot; }
  // The delay by fire-team slot 0 to 5 (0, 0.75, 0.5, 0.25, 0, 0 seconds);
  // 0 when bit 7 of the team's (or, without a team, the soldier's) flag word
  // is set.
  float GetStaggerDelay() const;
  // The buddy team the soldier belongs to: 0 the first, 1 the second, -1
  // none (no team, incapacitated, slot 0).
  int GetBuddyTeamIndex() const;
  CAITeam* GetBuddyTeam() const;
  // A slot-5 soldier while its team counts fewer than 3; any other while its
  // health state is below 2.
  bool CanTakeOrder() const;
  bool IsTeamLeader() const;
  // The unit's group-member script holds its AI state 0 (not held by an
  // action); false when the unit has no such script.
  bool IsUnitReady() const;
  bool IsPanicking() const { return stress >= panic_threshold; }
  // An able soldier's alert level can be raised.
  bool IsAlertable() const { return !IsIncapacitated(); }
  void ResetLazinessTimer();
  // Adds 1 or -1, never below 0.
  void AdjustReactionCounter(bool up);
  // POINTFIRE_SHOTDECAYTIME times (0.5 + u), u drawn from generator 2.
  float RandomShotDecayTime() const;
  // The buddy-team order index of a fire-team slot: -1, 3, 2, 1, 0, 4.
  static int SlotOrderIndex(int32_t slot);

  // The eye position, plus the eye offset when asked.
  Vector3 GetEyePoint(bool with_offset) const override;
  // Bit 18 of the state word.
  bool IsInCoverPosture() const override { return (state_word & kStateCoverPosture) != 0; }
  // The direction override while the facing override is set, else (sin, 0,
  // cos) of the body's yaw.
  Vector3 GetFacing() const;
  // Where the soldier's scanner looks. Until the scanner turns the head on
  // its own, it looks along the body's facing.
  Vector3 GetLookDirection() const { return GetFacing(); }
  bool IsCharacterInStateSetA() const { return (movement_sets & kMovementSetA) != 0; }
  bool IsCharacterInStateSetB() const { return (movement_sets & kMovementSetB) != 0; }
  bool IsCharacterInStateSetC() const { return (movement_sets & kMovementSetC) != 0; }
  // The character carries an attachment of kind 2 with sub-kind 10.
  bool HasAttachmentKind10() const { return attachment_kind10; }
  // The soldier's faction exists and has the squad interface.
  bool IsInSquadFaction() const { return GetFactionFlag(); }
  // The held weapon's first timer is above its second.
  bool IsWeaponTimerRunning() const;
  // A flag byte of the character that keeps a downed soldier out of the
  // near-downed count; false when the character is no soldier.
  bool GetCharacterFlag() const;
  // A ray (collision layer 11) from the eye point to the point hits nothing.
  bool HasLineOfFire(const Vector3& point) const;
  // The soldier's walk: stores the facing as its facing target and its
  // movement state as the previous one, then hands the points to its
  // character. False when the character refuses (the points lie less than
  // 0.05 in all from where it stands): it only takes the movement state and
  // turns to the facing.
  bool StartMove(const CList<struct AIPoint>& points, int32_t locomotion, int32_t new_movement_state,
                 const Vector3& facing, uint8_t flag);
  // The locomotion for a walk towards the target's point: 1 (run) farther
  // than 2.5 from it, else 0 (walk).
  int32_t ChooseLocomotionMode(const struct CAITarget& target) const;
  // The squad whose reserved positions hold the soldier's place: its team's
  // squad, or null.
  class CAISquad* GetReservingSquad() const;
  // The character walks a path that it has not finished.
  bool IsWalkingPath() const;
  // Brings the character's movement to rest with the move kind.
  void RefreshMoveState(int32_t kind);
  // Turns the body to face the direction.
  void TurnToDirection(const Vector3& direction);
  // The soldier is aboard a vehicle (its linked object is a vehicle's unit).
  bool IsAboardVehicle() const;
  // The soldier carries a comrade (its linked object is a soldier's unit).
  bool IsCarrying() const;
  // Aboard a vehicle with a mounted weapon in hand.
  bool IsOnMountedWeapon() const;
  // The held weapon's record marks it as a machine gun.
  bool HasMachineGun() const;


  // --- Per-frame steps (soldier_update.cpp). ---
  // The view cone: `cosine` below -1 stands for the soldier's field-of-view
  // cosine (at least 0.001); 0.96 while the weapon aims.
  void SetViewCone(float cosine, const Vector3& target, bool caller_flag);
  // Live grenades near the soldier: stress, warnings, the most urgent one.
  void ReactToProjectiles();
  // Rebuilds (with `recompute`) the hostile soldiers aiming at the soldier
  // (or, with `sight`, seeing it); answers whether there are any.
  bool RefreshWatchers(bool recompute, bool sight);
  // The two draws of a panicking soldier (their values are not used).
  void CheckPanic();
  void UpdateSelfPreservation();
  // Some list holds an action that runs.
  bool HasActiveAction() const;
  // The held weapon has a launcher's magazine.
  bool HasUsableWeapon() const;
  // Every condition of the update's weapon-settle step holds.
  bool ShouldSettleWeapon() const;
  void StepScanner(float dt) { scanner.Update(dt); }
  // Points the scanner at the point: head and gun look at it and the body
  // turns to it.
  void ScanTowards(const Vector3& point) { scanner.ScanTowards(point); }
  // The soldier's target scanner: its sweeps and pauses, and every look
  // asked of the soldier.
  CAIScanner scanner{this};
  // The ammunition percentage of the last report (integer).
  int32_t ammo_percent = 100;
  uint32_t last_ammo_event = 0;
  // The cores of the hostile soldiers aiming at this one, by object id.
  const CList<uint32_t>& Aimers() const { return aimers_; }
  const CList<uint32_t>& Watchers() const { return watchers_; }

  // --- Health states (soldier_health_state.cpp). ---
  // The one change of health state (0 healthy, 1 wounded, 2 down, 3
  // carried, 4 dead) by the attacker unit (may be null); delayed changes to
  // 2 and above wait for the next update; cause 7 keeps the stored cause.
  void SetHealthState(int32_t state, CGameObject* attacker, bool delayed, uint32_t cause);
  bool HasPendingHealthChange() const { return pending_health_timer > 0.0f; }
  // The health-change listener: a health-change message addressed to this
  // soldier's unique id becomes a delayed SetHealthState with the message's
  // state, attacker and cause (answers 4); any other type answers -1.
  int OnHealthChangeMessage(CMessage& message);
  // The id the health-change listener binds to.
  uint32_t MessageReceiverId() const { return unique_id; }
  // Takes the health-change listener out of the dispatcher (the level's
  // teardown: the soldier's memory may go with the engine heap).
  void StopHealthListener();
  // The soldier fires a usable weapon through its linked object, and that
  // object is attached to another one (a gunner on a mount).
  bool UsesWeaponThroughAttachedMount() const;
  void BeginCarried();
  void EndCarried();
  // A carrier lets go of the soldier he carries (who is then no longer
  // carried); nothing when he carries no one.
  void ReleaseCarried();
  // The carried-unit link (soldier_carry_link.cpp): the soldier carries the
  // unit's soldier, whose body is joined to his; with null he carries
  // nobody any more and the soldier he carried is let go (its carried mark
  // stays for its owner to clear).
  void SetCarriedUnit(CGameObject* unit);
  // The character's health state (the AI's copy without a character).
  int32_t CharacterHealthState() const;
  // The AI's copy and the character's state (its fall or recovery).
  void ApplyCharacterHealthState(int32_t state);
  // Posts a voice event from where the soldier stands, for the given team
  // handle, with the soldier's core as subject and `object_id` as object.
  void PostVOEvent(uint32_t event, uint32_t sender, uint32_t team_handle, uint32_t object_id) const;

  // --- Poses, fidgets and sight clips (soldier_poses.cpp). ---
  // The unit as a character (a human body, or a soldier body), else null:
  // asked of the unit's own kind, without a run-time cast.
  CHuman* Character() const;
  CSoldier* SoldierCharacter() const;
  // The character's pose, or the recorded pose without a soldier character.
  int32_t CharacterPose() const;
  bool IsCharacterStanding() const;
  bool IsCharacterKneeling() const;
  bool IsCharacterInCoverSight() const;
  bool IsCharacterInPinPose() const;
  bool IsCharacterInPassPose() const;
  bool IsCharacterInActivityPose() const;
  // The character plays a run-to-drag clip, or idles in the drag pose.
  bool IsInDragPose() const;
  bool IsInShiftPose(bool check_recorded) const;
  bool IsInBasicPose() const;
  // 1 kneeling or in an unshifted cover sight while standing, else 2.
  int GetStanceClass() const;
  // The posture class the cover clips are chosen by: 1 kneeling, 2 standing.
  int GetPostureClass() const { return GetStanceClass(); }
  // The character's animation queue is empty or its front is an idle loop.
  bool IsAnimationFrontIdle() const;
  // The character has no queued animation command, or its front command is
  // an idle (kind 0) bound to `id`.
  bool IsFreeOrBoundTo(int32_t id) const;
  // The character reports a linked object: it rides a vehicle or carries a
  // comrade.
  bool IsCharacterLinked() const;
  bool IsPlayingActionKind4to7() const;
  // Asks the character for the pose (IDLE_KNL_CARRY while it carries when
  // asked) and records it.
  void RefreshMoveState(int32_t pose, bool substitute_carry);
  void SettleWeapon(bool settle);
  void SetPinned(bool pinned);
  void AimAt(const Vector3& direction);
  // The pose and clip hash of the line-of-fire sight for the current pose
  // (-1 and 0 when none).
  void GetLineOfFireClip(int32_t& pose, uint32_t& clip) const;
  void UpdateIdleBehaviour(float dt);

  // --- Free positions and the friendly line of fire (free_positions.cpp). ---
  static bool FindFreePositionOnRings(Vector3& position, float largest_radius, float step,
                                      const CList<Vector3>* reserved, CAISoldier* soldier);
  static bool FindFreeOffsetForGroup(CList<Vector3>& points, float largest_radius, float step,
                                     const CList<Vector3>* reserved, CAISoldier* soldier);
  static void FindStandPosition(CAISoldier* soldier, Vector3& out, const Vector3& target, float distance,
                                const CList<Vector3>* reserved);
  // Tells the soldier where he is about to walk (a kind and a word with the
  // point); what he makes of it is not settled, so it only notes the call
  // (soldier_destination_notice.cpp).
  void NoticeDestination(const Vector3& point, int32_t kind, int32_t word);
  bool IsFireLineClearOfFriends(const Vector3& target, const Vector3* from, const int32_t* posture,
                                bool skip_ray) const;
  // The soldier's own test whether he can fire at the target point from the
  // origin: the shot clear from there and no friend in its line (the word
  // is not read).
  bool CanFireAt(const Vector3& target, const Vector3& origin, int32_t word) const;

  // --- Weapon, facing and cover decisions (soldier_decisions.cpp). ---
  bool ShouldLowerWeapon(bool check_posture) const;
  bool IsWeaponObstructed() const;
  int32_t ChooseSightPose(bool force_standing, bool force_kneeling, bool use_held_object, bool keep_special,
                          bool keep_shifted) const;
  int32_t GetFireMode(bool alternate) const;
  void SetFireZoneDirection(const Vector3& direction);
  int32_t ChooseArrivalTurn(const struct CAITarget& target) const;
  void GetWallFacing(Vector3& out, const struct CAITarget& target) const;
  void GetStackFacing(Vector3& out, const struct CAITarget& target, const Vector3& fallback) const;
  int32_t GetStackIndex() const;
  bool IsNearAndInFront(const Vector3& point, const Vector3* direction, float radius) const;
  int32_t ChooseCoverPosture(int32_t kind, const CNavCell* wall_cell, const Vector3& point);
  int32_t ChooseArrivalPose(int32_t kind, const CNavCell* wall_cell, const Vector3& point) {
    return ChooseCoverPosture(kind, wall_cell, point);
  }
  // The movement kind for going along `travel` while facing `facing`
  // (soldier_move_kind.cpp), by the horizontal angle between them: 0 below
  // 0.52, 1 or 2 below 0.79 (travel to the facing's right or left), 3 below
  // 1.31, 4 below 1.83, 5 below 2.35, 6 or 7 below 2.61 (right or left), 8
  // beyond; 0 when either has no horizontal length. `flag` is the callers'
  // option and changes nothing.
  static int32_t ClassifyMoveDirection(const Vector3& facing, const Vector3& travel, bool flag);
  // Queues the step back from the low wall the soldier stands at; true when
  // queued.
  bool StepAwayFromLowWall(const Vector3& fallen_at);

  // The soldier's voice record: the lines it is to speak and the one it
  // speaks.
  CAIVoice voice{this};
  bool IsSpeaking() const;
  void UpdateVoice(float dt) { voice.Update(dt); }
  void StopVoiceLine() { voice.StopLine(); }
  // The character's look direction and the aim direction last asked for.
  Vector3 aim_direction{0.0f, 0.0f, 1.0f};
  // The soldier's own voice-line timers (line hash and seconds it has run).
  uint32_t timed_line = 0;
  float timed_line_seconds = 0.0f;
  void UpdateVOLineTimers(uint32_t line, float dt);
  // The fidgets played and the boredom kneels, for the log and the console.
  uint32_t fidgets_played = 0;
  uint32_t last_fidget_clip = 0;

  uint32_t team_handle = 0;
  // The team the soldier left when it went down (0 for none): a revive or a
  // place order of that team still reaches it.
  uint32_t former_team_handle = 0;
  // The soldier's team, or the team it left when it went down.
  bool BelongsTo(const CAITeam* team) const;
  int32_t fire_team_slot = 0;
  // The character's life state as the AI sees it.
  bool dead = false;
  bool down = false;
  Vector3 view_position{0.0f, 0.0f, 0.0f};
  Vector3 view_direction{0.0f, 0.0f, 0.0f};
  // Near shots heard, and the suppression they left (value 2 of each).
  uint32_t near_shots = 0;
  float near_shot_suppression = 0.0f;

  // The soldier's own state (see InitSoldier).
  uint32_t flag_a = 0;
  uint32_t flag_b = 0;
  // Set while a cinematic-space behaviour holds the soldier (the cinematic
  // manager counts them).
  uint8_t in_cinematic_space = 0;
  // The cinematic commands that claim the soldier at the moment (they run
  // one after the other).
  int8_t cinematic_busy = 0;
  uint8_t reaction_counter = 0;
  Vector3 last_lookup{0.0f, 0.0f, 0.0f};
  float wall_distance = 0.0f;
  float end_distance = 0.0f;
  Vector3 nav_offset{0.0f, 0.0f, 0.0f};
  Vector3 action_vector{0.0f, 0.0f, 0.0f};
  int32_t point_class = 2;
  int16_t stack_index = 0;
  Vector3 stand_point{0.0f, 0.0f, 0.0f};
  Vector3 aim_target{0.0f, 0.0f, 0.0f};
  int32_t cover_state = 0;
  float action_floats[2] = {0.0f, 0.0f};
  float reaction_timer = 1000.0f;
  AIFireZone* fire_zone = nullptr;
  Vector3 fire_point_offset{0.0f, 0.0f, 0.0f};
  AIViewCone sight;
  CGameObject* linked_object = nullptr;
  // -1.5 while it mans the gun of a vehicle, else the shared default 0.0.
  // Set by the character; nothing in the AI reads it yet, so it is not saved.
  float vehicle_value = 0.0f;
  int32_t posture_override = -1;
  // Kept for the actions.
  uint32_t action_words[5] = {};
  int32_t recorded_pose = 2;
  // The team's placing of the soldier in formations and stacks (the team's
  // order word, 3, 2, 1, 0, 4 by slots 4, 3, 2, 1, 5).
  uint16_t order_word = 0;
  // The gestures the soldier's character plays beside what it says.
  CAIHandSignalQueue hand_signals{this};
  float order_delay_timer = 0.0f;
  float laziness_timer = 0.0f;
  float reload_timer = 0.0f;
  float panic_threshold = 0.0f;
  float team_distance_timer = 0.0f;
  float idle_timer = 0.0f;
  float fidget_timer = 0.0f;
  float pending_health_timer = 0.0f;
  int32_t pending_health_state = 0;
  int32_t saved_health_state = 0;
  // The attacker of the pending change, by object id.
  uint32_t pending_attacker_id = 0;
  float incapacitated_time = 0.0f;
  uint32_t urgent_grenade = 0;
  uint32_t turn_tickets[4] = {};
  uint32_t health_cause = 7;
  int32_t self_preservation = 5;
  float countdown = 0.0f;

  // What the soldier's actions and update set and the combat rules read.
  static constexpr uint32_t kStateCoverPosture = 1u << 18;
  // Marks of the state word that the soldier fire action keeps: the first is
  // cleared when a fire action finishes; the soldier engages a unit; it fires
  // standing round a corner (kept across the action and put back at its
  // finish).
  static constexpr uint32_t kStateFireMark = 1u << 0;
  static constexpr uint32_t kStateEngaged = 1u << 1;
  static constexpr uint32_t kStateStandsAtCorner = 1u << 3;
  // A hit while the shooter's weapon timer runs kills (bit 4).
  static constexpr uint32_t kFlagLethalVulnerable = 0x10;
  // The cover level the soldier claims (3 while it fires from cover), 0 for
  // none.
  int32_t cover_level_override = 0;
  // Extra depth of its cover while it fires from cover.
  float protection_depth = 0.0f;
  Vector3 cover_offset{0.0f, 0.0f, 0.0f};
  AIFireSector fire_sector;
  // 2 after construction; 3 the posture the cover rules test.
  int32_t posture = 2;
  // The navigation region it stands in and its nearest cell, kept by its
  // update.
  CNavRegion* nav_region = nullptr;
  CNavCell* nav_cell = nullptr;
  float body_yaw = 0.0f;
  uint32_t state_word = 0;
  uint32_t soldier_flags = 0;
  Vector3 eye_offset{0.0f, 0.0f, 0.0f};
  int32_t movement_state = 0;
  // Whether the movement state is one of a soldier still on its way.
  bool IsOnItsWay() const {
    switch (movement_state) {
      case 4:
      case 5:
      case 6:
      case 7:
      case 12:
      case 13:
        return true;
      default:
        return false;
    }
  }
  uint32_t movement_sets = 0;
  bool attachment_kind10 = false;
  int32_t health_state = 0;
  // The walk: the movement state before the last move, the facing it ends
  // in, and whether the character is on its way.
  int32_t previous_movement_state = 0;
  Vector3 facing_target{0.0f, 0.0f, 0.0f};
  bool walking_path = false;
  // The character carries the linked soldier on its own (no move change).
  bool carry_flag = false;
  // How much of its scan time the threat list spends (1 normally).
  float scan_factor = 1.0f;
  // The soldier's own stance value, handed to its line-of-sight search when
  // it carries one (the search's default otherwise).
  bool has_stance_value = false;
  float stance_value = 0.0f;
  // The character the soldier attends to, by object id (0 for none).
  uint32_t claim_id = 0;
  // The unit that last fired on the soldier (a hostile shot passing near),
  // by object id (0 for none); the self-preservation action clears it once
  // it has ducked for it.
  uint32_t recorded_attacker_id = 0;
  CGameObject* RecordedAttacker() const;
  // The follow state: the unit whose actor the soldier follows and the state
  // word (0 idle). Not saved: no order of a running level sets it yet.
  CGameObject* follow_unit = nullptr;
  uint32_t follow_state = 0;
  // The actor followed while the follow state is not idle, else null.
  CAIActor* FollowedActor() const;
  // The team-fire mark.
  static constexpr uint32_t kFlagTeamFire = 0x10000;
  // The portal mark: the soldier's team covers a doorway or stair opening.
  static constexpr uint32_t kFlagPortal = 0x8000000;

 private:
  bool ReadValues(CBitStream& stream);
  CList<uint32_t> aimers_;
  CList<uint32_t> watchers_;
  TMessageHandler<CAISoldier> health_listener_;
};

// The AI soldier that drives a unit (a game object), or null: the unit's AI
// actor when that is a soldier.
CAISoldier* GetUnitAISoldier(const CSerializable* unit);
// The unit an AI soldier drives, or null.
CSerializable* GetAISoldierUnit(const CAISoldier* soldier);

// The ammunition report of a magazine size and a pool count: the percentage
// (count x 100 + size / 2) / size in integers; out of ammunition at 0 or
// below (or without a size), low below 20 for a soldier without a usable
// weapon; 0 for no report. The percentage (0 to 100) goes to `percent`.
uint32_t AIAmmoReportEvent(int64_t count, int32_t size, bool usable_weapon, int32_t* percent);
